#include "TemplateKeys.h"

#include "inifile.h"

bool TTemplateKey::ReadBool(const TIniFile& ini, bool current) const { return ini.ReadBool(Section, Key, current); }
int TTemplateKey::ReadInteger(const TIniFile& ini, int current) const {
  return ini.ReadInteger(Section, Key, current);
}
double TTemplateKey::ReadFloat(const TIniFile& ini, double current) const {
  return ini.ReadFloat(Section, Key, current);
}
std::string TTemplateKey::ReadString(const TIniFile& ini, std::string_view current) const {
  return ini.ReadString(Section, Key, current);
}
int TTemplateKey::ReadOrdinal(const TIniFile& ini, int current, int count) const {
  const int v = ini.ReadInteger(Section, Key, current);
  return v >= 0 && v < count ? v : current;
}
TColor TTemplateKey::ReadColor(const TIniFile& ini, TColor current) const {
  return TextToColor(ini.ReadString(Section, Key, ColorToText(current)));
}
bool TTemplateKey::Exists(const TIniFile& ini) const { return ini.ValueExists(Section, Key); }
void TTemplateKey::WriteBool(TIniFile& ini, bool value) const { ini.WriteBool(Section, Key, value); }
void TTemplateKey::WriteInteger(TIniFile& ini, int value) const { ini.WriteInteger(Section, Key, value); }
void TTemplateKey::WriteString(TIniFile& ini, std::string_view value) const { ini.WriteString(Section, Key, value); }
void TTemplateKey::WriteColor(TIniFile& ini, TColor value) const { ini.WriteString(Section, Key, ColorToText(value)); }
