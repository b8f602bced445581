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
// The running program's path (from /proc/self/exe).
std::string ProgramPath();
