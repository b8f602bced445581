// File-name and file-system helpers ("/" is the only path separator).
#pragma once
#include <string>
#include <string_view>

std::string ExtractFilePath(std::string_view fileName);  // up to and including the last "/"
std::string ExtractFileDir(std::string_view fileName);   // before the last "/" ("/" for the root)
std::string ExtractFileName(std::string_view fileName);  // after the last "/"
std::string ExtractFileExt(std::string_view fileName);   // from the last "." after the last "/"
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view dir);
std::string ExcludeTrailingPathDelimiter(std::string_view dir);
bool FileExists(const std::string& fileName);       // a regular file
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);      // creates missing parents; true when it exists after
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& from, const std::string& to);
// The folder for temporary files: TMPDIR, or /tmp.
std::string TemporaryDirectory();
// A new file in TemporaryDirectory(), named prefix and a unique part, and unlinked at once, so that
// nothing is left of it however the program ends: its descriptor, or -1 with errno set.
int CreateUnlinkedTemporary(const std::string& prefix);
// The running program's path (from /proc/self/exe).
std::string ProgramPath();
