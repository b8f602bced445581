/*
 * Splits and joins path strings at the last "/" and wraps the POSIX stat, mkdir, unlink, rename,
 * readlink and mkstemp calls; each returns a string or a success flag and none of them throws. The
 * name helpers take string_view and copy only the piece they return. ChangeFileExt and
 * ForceDirectories are built on the name helpers.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The result keeps the trailing "/", so "a/b.txt" gives "a/" and a bare "b.txt" gives an empty
// string.
std::string ExtractFilePath(std::string_view f) {
  std::size_t p = f.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(f.substr(0, p + 1));
}
std::string ExtractFileDir(std::string_view f) {
  std::size_t p = f.rfind('/');
  if (p == std::string_view::npos) return std::string();
  // A file directly under the root, such as "/x", gives "/" rather than an empty string.
  if (p == 0) return "/";
  return std::string(f.substr(0, p));
}
std::string ExtractFileName(std::string_view f) {
  std::size_t p = f.rfind('/');
  return std::string(p == std::string_view::npos ? f : f.substr(p + 1));
}
std::string ExtractFileExt(std::string_view f) {
  std::size_t dot = f.rfind('.');
  std::size_t slash = f.rfind('/');
  // A dot before the last slash belongs to a directory name, so "a.d/file" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string();
  return std::string(f.substr(dot));
}
std::string ChangeFileExt(std::string_view f, std::string_view ext) {
  std::string e = ExtractFileExt(f);
  // The removed extension includes its dot, so "a/b.txt" with ".csv" gives "a/b.csv"; a name
  // without an extension just gets ext appended.
  return std::string(f.substr(0, f.size() - e.size())) + std::string(ext);
}
std::string IncludeTrailingPathDelimiter(std::string_view d) {
  std::string r(d);
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}
std::string ExcludeTrailingPathDelimiter(std::string_view d) {
  // One "/" is left, so the root stays "/" instead of becoming empty.
  std::string r(d);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}
bool FileExists(const std::string& f) {
  struct stat st;
  return !f.empty() && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool DirectoryExists(const std::string& d) {
  struct stat st;
  return !d.empty() && ::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool ForceDirectories(const std::string& dir) {
  std::string d = ExcludeTrailingPathDelimiter(dir);
  if (d.empty()) return false;
  if (DirectoryExists(d)) return true;
  std::string parent = ExtractFileDir(d);
  // Missing parents are created first, from the top down through the recursion. EEXIST from mkdir
  // counts as success, and the final check decides the result.
  if (!parent.empty() && parent != d && !DirectoryExists(parent)) ForceDirectories(parent);
  if (::mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) return false;
  return DirectoryExists(d);
}
bool DeleteFile(const std::string& f) { return ::unlink(f.c_str()) == 0; }
bool RenameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
std::string ProgramPath() {
  char buf[4096];
  // One byte of the buffer is held back, and the length comes from readlink's count, because
  // readlink does not terminate the text.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

int CreateUnlinkedTemporary(const std::string& prefix) {
  std::string path = TemporaryDirectory() + "/" + prefix + ".XXXXXX";
  const int fd = ::mkstemp(path.data());
  // After the unlink, the open descriptor is the only reference to the file.
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}
