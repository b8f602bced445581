// INI files: "[section]" lines and name=value lines.
//  - sections and keys are found without regard to case;
//  - on reading, blank lines and lines beginning with ";" are skipped; blanks around names,
//    values and the first "=" are trimmed; where a section occurs more than once its last
//    occurrence counts, and within a section the last occurrence of a key counts;
//  - a missing file reads as empty; a leading UTF-8 byte order mark is skipped;
//  - written with LF line ends and an empty line after each section;
//  - a value never holds a line break: the lines of a multi-line value are joined with one blank.
// Booleans are written "1"/"0" and read as true for any integer but 0; integers are decimal
// (read also with "$" or "0x"); floats use the locale's number format. A value that does not
// convert reads as the default.
// A value with blanks at its ends keeps them: the writer puts such a value in double quotes, and
// the reader removes one pair of double quotes from a value that begins and ends with one and whose
// inside begins or ends with a blank; every other value reads as written (trimmed).
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "stringlist.h"

class TIniFile {
public:
  TIniFile() = default;                       // an empty INI not bound to a file
  explicit TIniFile(std::string fileName);    // loads fileName when it exists
  const std::string& FileName() const { return fileName_; }

  void LoadFromText(std::string_view text);
  std::string ToText() const;
  // Writes the whole content to FileName (temporary file, then rename). mode: see WriteFileAtomic.
  void UpdateFile(unsigned mode = 0644);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of a section, in file order.
  void ReadSection(std::string_view section, TStringList& keys) const;
  // Section names, in file order.
  void ReadSections(TStringList& sections) const;
  // "key=value" lines of a section, in file order.
  void ReadSectionValues(std::string_view section, TStringList& values) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  void Clear();

private:
  struct Entry { std::string key, value; };
  struct Section { std::string name; std::vector<Entry> entries; };
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  std::string fileName_;
  std::vector<Section> sections_;
};
