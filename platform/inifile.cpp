#include "inifile.h"

#include "files.h"
#include "numfmt.h"
#include "streams.h"
#include "text.h"

namespace {
// The lines of a multi-line value joined with one blank.
std::string OneLine(std::string_view v) {
  if (v.find_first_of("\r\n") == std::string_view::npos) return std::string(v);
  TStringList lines;
  lines.SetText(v);
  return lines.Join(" ");
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// True for a value whose first or last character the reader's trim would take away.
bool HasBlankEdge(std::string_view v) { return !v.empty() && (IsBlank(v.front()) || IsBlank(v.back())); }

// True for a stored value in double quotes whose inside begins or ends with a blank: the form the
// writer gives to a value with blank ends. Every other stored value is the value itself.
bool IsQuotedBlankEdge(std::string_view v) {
  return v.size() >= 2 && v.front() == '"' && v.back() == '"' && HasBlankEdge(v.substr(1, v.size() - 2));
}

// The value as it is read back: one pair of double quotes removed from the writer's quoted form.
std::string StoredToValue(std::string_view stored) {
  if (IsQuotedBlankEdge(stored)) return std::string(stored.substr(1, stored.size() - 2));
  return std::string(stored);
}

// The value as it is written: in double quotes when it has blank ends, which the reader would trim.
void AppendStoredValue(std::string_view value, std::string& out) {
  const bool quote = HasBlankEdge(value);
  if (quote) out += '"';
  out += value;
  if (quote) out += '"';
}
}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (FileExists(fileName_)) LoadFromText(ReadFileText(fileName_));
}

void TIniFile::LoadFromText(std::string_view text) {
  sections_.clear();
  // A leading UTF-8 byte order mark is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TStringList lines;
  lines.SetText(text);
  Section* cur = nullptr;
  for (const auto& item : lines) {
    std::string line = Trim(item.text);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
      // The last occurrence of a section counts: an earlier one is dropped.
      for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (SameText(it->name, name)) {
          sections_.erase(it);
          break;
        }
      sections_.push_back({name, {}});
      cur = &sections_.back();
      continue;
    }
    if (!cur) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = StoredToValue(Trim(std::string_view(line).substr(eq + 1)));
    bool found = false;
    for (auto& e : cur->entries)
      if (SameText(e.key, key)) {
        e.value = value;
        found = true;
        break;
      }
    if (!found) cur->entries.push_back({key, value});
  }
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const auto& s : sections_) {
    out += '[';
    out += s.name;
    out += "]\n";
    for (const auto& e : s.entries) {
      out += e.key;
      out += '=';
      AppendStoredValue(e.value, out);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

void TIniFile::UpdateFile(unsigned mode) { WriteFileAtomic(fileName_, ToText(), mode); }

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}
TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  for (auto& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries)
      if (SameText(e.key, key)) return e.value;
  return std::string(def);
}
int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  std::string v = ReadString(section, key, "");
  int r;
  return TryStrToInt(v, r) ? r : def;
}
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}
double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  std::string v = ReadString(section, key, "");
  double r;
  return TryStrToFloat(v, r) ? r : def;
}
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  std::string v = OneLine(value);
  for (auto& e : s->entries)
    if (SameText(e.key, key)) {
      e.value = std::move(v);
      return;
    }
  s->entries.push_back({std::string(key), std::move(v)});
}
void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}
void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToStr(value));
}
bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }
bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries)
      if (SameText(e.key, key)) return true;
  return false;
}
void TIniFile::ReadSection(std::string_view section, TStringList& keys) const {
  keys.Clear();
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries) keys.Add(e.key);
}
void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  for (const auto& s : sections_) sections.Add(s.name);
}
void TIniFile::ReadSectionValues(std::string_view section, TStringList& values) const {
  values.Clear();
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries) values.Add(e.key + "=" + e.value);
}
void TIniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameText(it->name, section)) {
      sections_.erase(it);
      return;
    }
}
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (Section* s = FindSection(section))
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
      if (SameText(it->key, key)) {
        s->entries.erase(it);
        return;
      }
}
void TIniFile::Clear() { sections_.clear(); }
