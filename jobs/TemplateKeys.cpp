/*
 * Reads and writes single template keys against a TIniFile, and lists the template entries that no
 * declared key accounts for. Each reader checks that the key is present, trims the value, parses
 * it, and keeps the caller's current value when the value is empty or cannot be parsed. Numbers
 * are clamped to the range that Range() finds. Problems go into the optional notes list as one
 * text each, so a bad value never stops the read. UnknownEntries checks sections and keys against
 * TemplateKeys::All, and the writers pass values straight to the INI file.
 */
#include "TemplateKeys.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "inifile.h"
#include "locale.h"
#include "stringlist.h"
#include "numfmt.h"
#include "text.h"

const TKeyRange* TTemplateKey::Range() const {
  // A copy made by In() has its own address, which never appears in Ranges, so the lookup goes
  // through Declared. For example, PDFFontSize.In("PDF_OPTION_DATA") finds the 1-409 entry of
  // PDFFontSize.
  const TTemplateKey* declared = Declared ? Declared : this;
  // The default Bounds {0, -1} has Lo greater than Hi, which marks a key that is not a format
  // option and has no range of its own.
  if (declared->Bounds.Lo <= declared->Bounds.Hi) return &declared->Bounds;
  for (const TKeyRange& r : TemplateKeys::Ranges)
    if (r.Key == declared) return &r;
  return nullptr;
}

namespace {
std::string NumberText(double v) {
  // Whole values print with no fraction, so 14400.0 becomes "14400" in a note. Other values go
  // through FloatToStr.
  if (v == std::floor(v) && std::fabs(v) < 1e18) return std::to_string(static_cast<long long>(v));
  return FloatToStr(v);
}

// The value clamped to the key's range; a value outside it is named in notes.
double Clamp(const TTemplateKey& key, std::string_view name, double value, const std::string& text,
             TTemplateNotes* notes) {
  const TKeyRange* r = key.Range();
  // A key with no range gives back the value unchanged and adds no note. For example, a [WIDTH]
  // value of 1500 against 0-1000 gives 1000 and the note "Width 1500 is outside 0-1000; 1000
  // used".
  if (!r || (value >= r->Lo && value <= r->Hi)) return value;
  const double used = value < r->Lo ? r->Lo : r->Hi;
  if (notes)
    notes->push_back(std::string(name) + " " + text + " is outside " + NumberText(r->Lo) + "-" +
                     NumberText(r->Hi) + "; " + NumberText(used) + " used");
  return used;
}

// A value that the key cannot take, named in notes with what is used instead.
void NotANumber(std::string_view name, const std::string& text, const char* what, const std::string& used,
                TTemplateNotes* notes) {
  if (notes) notes->push_back(std::string(name) + " \"" + EscapeControls(text) + "\" is not " + what + "; " + used + " used");
}

// A whole number beyond what an int holds, as written; nullopt for any other text.
std::optional<long long> WideInteger(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // Text with anything after the digits, such as "12px", is not a wide integer, so the caller's
  // own parse reports it.
  if (*end != '\0') return std::nullopt;
  if (errno == ERANGE) return v;  // LLONG_MIN or LLONG_MAX: beyond either end all the same
  // Values that fit an int are left to TryStrToInt, so only "3000000000" and larger values come
  // back from this function.
  if (v >= INT_MIN && v <= INT_MAX) return std::nullopt;
  return v;
}
}  // namespace

bool TTemplateKey::ReadBool(const TIniFile& ini, bool current, TTemplateNotes* notes) const {
  if (!ini.ValueExists(Section, Key)) return current;
  const std::string text = Trim(ini.ReadString(Section, Key, ""));
  int v = 0;
  // Any whole number is accepted: "2" reads as true and "0" as false.
  if (TryStrToInt(text, v)) return v != 0;
  // An empty value keeps current and adds no note. Only non-empty text that is not a number is
  // reported.
  if (!text.empty()) NotANumber(Key, text, "0 or 1", current ? "1" : "0", notes);
  return current;
}
int TTemplateKey::ReadInteger(const TIniFile& ini, int current, TTemplateNotes* notes) const {
  if (!ini.ValueExists(Section, Key)) return current;
  return IntegerValue(Key, ini.ReadString(Section, Key, ""), current, notes);
}
int TTemplateKey::IntegerValue(std::string_view name, const std::string& value, int current,
                               TTemplateNotes* notes) const {
  const std::string text = Trim(value);
  if (text.empty()) return current;  // a key without a value keeps the current value
  // A value too large for an int can still be clamped when the key has a range. For example,
  // ExportRecCount "5000000000" becomes 2147483647 with a note.
  if (std::optional<long long> wide = WideInteger(text)) {
    if (!Range()) {
      NotANumber(name, text, "a whole number an int holds", NumberText(current), notes);
      return current;
    }
    return static_cast<int>(Clamp(*this, name, static_cast<double>(*wide), text, notes));
  }
  int v = 0;
  if (!TryStrToInt(text, v)) {
    NotANumber(name, text, "a whole number", NumberText(current), notes);
    return current;
  }
  // The note shows the parsed number, not the raw text.
  return static_cast<int>(Clamp(*this, name, v, std::to_string(v), notes));
}
double TTemplateKey::ReadFloat(const TIniFile& ini, double current, TTemplateNotes* notes) const {
  if (!ini.ValueExists(Section, Key)) return current;
  const std::string text = Trim(ini.ReadString(Section, Key, ""));
  if (text.empty()) return current;
  double v = 0;
  // NaN is refused here because both range comparisons in Clamp are false for NaN.
  if (!TryStrToFloat(text, v) || std::isnan(v)) {
    // The locale's decimal separator is the one read: "0.8" is no number where it is ",".
    const std::string what = std::string("a number with the decimal separator \"") + FormatSettings().DecimalSeparator + "\"";
    NotANumber(Key, text, what.c_str(), NumberText(current), notes);
    return current;
  }
  return Clamp(*this, Key, v, FloatToStr(v), notes);
}
std::string TTemplateKey::ReadString(const TIniFile& ini, std::string_view current) const {
  // No existence check is needed, because a missing key returns current as the INI default.
  return ini.ReadString(Section, Key, current);
}
int TTemplateKey::ReadOrdinal(const TIniFile& ini, int current, int count, TTemplateNotes* notes) const {
  if (!ini.ValueExists(Section, Key)) return current;
  const std::string text = Trim(ini.ReadString(Section, Key, ""));
  if (text.empty()) return current;
  int v = 0;
  // For a count of 3, only "0" to "2" are taken. A value of "3" or "-1" keeps current and adds the
  // note "is not a number from 0 to 2".
  if (TryStrToInt(text, v) && v >= 0 && v < count) return v;
  NotANumber(Key, text, ("a number from 0 to " + std::to_string(count - 1)).c_str(), std::to_string(current), notes);
  return current;
}
TColor TTemplateKey::ReadColor(const TIniFile& ini, TColor current) const {
  // A missing key round-trips current through its own colour text. Text that TextToColor cannot
  // read raises an exception that passes to the caller.
  return TextToColor(ini.ReadString(Section, Key, ColorToText(current)));
}
std::vector<std::string> TemplateKeys::UnknownEntries(const TIniFile& ini) {
  using namespace TemplateKeys;
  // Sections whose keys are names of fields, lines, or the keys of a format read whole.
  static const char* const kFree[] = {UserFormatsSection, FieldsSection, HeaderSection, FooterSection, CaptionsSection,
                                      AlignSection, WidthSection, RTFDefaultFontSection, RTFHeaderFontSection};
  // Font sections hold the keys declared without a section, so their keys are checked against
  // those keys and not against section names.
  static const char* const kFonts[] = {PDFHeaderFontSection, PDFCaptionFontSection, PDFDataFontSection,
                                       PDFFooterFontSection};
  std::vector<std::string> unknown;
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string& section = sections[i];
    auto named = [&](const char* name) { return SameText(section, name); };
    // Excel's format sections: a field's, a strip style's, and those of the sheet's four parts.
    const bool xlsFormat = StartsText(XLSFieldSectionPrefix, section) || StartsText(XLSStyleSectionPrefix, section) ||
                           named(XLSHeaderFormatSection) || named(XLSCaptionFormatSection) ||
                           named(XLSAggregateFormatSection) || named(XLSFooterFormatSection);
    // Free-form sections and Excel format sections are skipped whole, so none of their keys are
    // checked.
    if (std::any_of(std::begin(kFree), std::end(kFree), named) || xlsFormat) continue;
    const bool font = std::any_of(std::begin(kFonts), std::end(kFonts), named);
    bool known = font;
    // A section is known when any declaration in All names it. The comparison ignores case.
    for (const TTemplateKey* k : All) known = known || (k->Section && SameText(section, k->Section));
    if (!known) {
      unknown.push_back("section [" + EscapeControls(section) + "] is unknown; it is ignored");
      continue;
    }
    TStringList keys;
    ini.ReadSection(section, keys);
    for (int j = 0; j < keys.Count(); ++j) {
      bool keyKnown = false;
      for (const TTemplateKey* k : All)
        keyKnown = keyKnown || ((font ? !k->Section : k->Section && SameText(section, k->Section)) && SameText(keys[j], k->Key));
      if (!keyKnown)
        unknown.push_back("key " + EscapeControls(keys[j]) + " of [" + EscapeControls(section) +
                          "] is unknown; it is ignored");
    }
  }
  return unknown;
}

bool TTemplateKey::Exists(const TIniFile& ini) const { return ini.ValueExists(Section, Key); }
void TTemplateKey::WriteBool(TIniFile& ini, bool value) const { ini.WriteBool(Section, Key, value); }
void TTemplateKey::WriteInteger(TIniFile& ini, int value) const { ini.WriteInteger(Section, Key, value); }
void TTemplateKey::WriteString(TIniFile& ini, std::string_view value) const { ini.WriteString(Section, Key, value); }
// The colour is written as text so that ReadColor's TextToColor reads it back.
void TTemplateKey::WriteColor(TIniFile& ini, TColor value) const { ini.WriteString(Section, Key, ColorToText(value)); }
