#include "TemplateKeys.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "inifile.h"
#include "numfmt.h"
#include "text.h"

bool TTemplateKey::ReadBool(const TIniFile& ini, bool current) const { return ini.ReadBool(Section, Key, current); }
const TKeyRange* TTemplateKey::Range() const {
  const TTemplateKey* declared = Declared ? Declared : this;
  for (const TKeyRange& r : TemplateKeys::Ranges)
    if (r.Key == declared) return &r;
  return nullptr;
}

namespace {
std::string NumberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e18) return std::to_string(static_cast<long long>(v));
  return FloatToStr(v);
}

// The value clamped to the key's range; a value outside it is named in notes.
double Clamp(const TTemplateKey& key, double value, const std::string& text, TTemplateNotes* notes) {
  const TKeyRange* r = key.Range();
  if (!r || (value >= r->Lo && value <= r->Hi)) return value;
  const double used = value < r->Lo ? r->Lo : r->Hi;
  if (notes)
    notes->push_back(std::string(key.Key) + " " + text + " is outside " + NumberText(r->Lo) + "-" +
                     NumberText(r->Hi) + "; " + NumberText(used) + " used");
  return used;
}

// A whole number beyond what an int holds, as written; nullopt for any other text.
std::optional<long long> WideInteger(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  if (errno == ERANGE) return v;  // LLONG_MIN or LLONG_MAX: beyond either end all the same
  if (v >= INT_MIN && v <= INT_MAX) return std::nullopt;
  return v;
}
}  // namespace

int TTemplateKey::ReadInteger(const TIniFile& ini, int current, TTemplateNotes* notes) const {
  const int v = ini.ReadInteger(Section, Key, current);
  if (!Range() || !ini.ValueExists(Section, Key)) return v;
  const std::string text = ini.ReadString(Section, Key, "");
  if (std::optional<long long> wide = WideInteger(text))
    return static_cast<int>(Clamp(*this, static_cast<double>(*wide), Trim(text), notes));
  // A text that is no number gives the default whatever it is: the current value stays as it is.
  if (ini.ReadInteger(Section, Key, 0) != ini.ReadInteger(Section, Key, 1)) return current;
  return static_cast<int>(Clamp(*this, v, std::to_string(v), notes));
}
double TTemplateKey::ReadFloat(const TIniFile& ini, double current, TTemplateNotes* notes) const {
  const double v = ini.ReadFloat(Section, Key, current);
  if (std::isnan(v) || !ini.ValueExists(Section, Key)) return std::isnan(v) ? current : v;
  if (ini.ReadFloat(Section, Key, 0) != ini.ReadFloat(Section, Key, 1)) return current;  // no number
  return Clamp(*this, v, FloatToStr(v), notes);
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
