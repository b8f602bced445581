// The declarations of the option template's keys: what they fill on the export item, and how a key
// reads an ordinal or a colour.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TemplateKeys.h"
#include "exceptions.h"
#include "inifile.h"
#include "properties.h"
#include "tbClasses.h"

namespace {

TTypeKind KindOf(TTemplateValue type) {
  switch (type) {
    case TTemplateValue::Bool: return TTypeKind::tkBool;
    case TTemplateValue::Integer: return TTypeKind::tkInteger;
    case TTemplateValue::Float: return TTypeKind::tkFloat;
    case TTemplateValue::Text: return TTypeKind::tkString;
    case TTemplateValue::Char: return TTypeKind::tkChar;
    case TTemplateValue::Ordinal: return TTypeKind::tkEnumeration;
    case TTemplateValue::Color: return TTypeKind::tkInteger;  // TColor
  }
  return TTypeKind::tkClass;
}

// Every property a declaration names is a published property of the export item, of the kind the
// key's value is stored as.
TEST(TemplateKeyDeclarations, NamePublishedPropertiesOfTheItemWithTheirType) {
  TExportTable item(false);
  int named = 0;
  for (const TTemplateKey* key : TemplateKeys::All) {
    if (!key->Property) continue;
    ++named;
    const TPropInfo* p = GetPropInfo(item, key->Property);
    ASSERT_NE(p, nullptr) << key->Key << " names " << key->Property;
    EXPECT_EQ(p->Kind, KindOf(key->Type)) << key->Key << " names " << key->Property;
    EXPECT_TRUE(p->Set) << key->Property << " is read-only";
  }
  EXPECT_GT(named, 60);
}

TEST(TemplateKeyDeclarations, EachSectionAndKeyIsDeclaredOnce) {
  std::set<std::pair<std::string, std::string>> seen;
  std::set<std::string> properties;
  for (const TTemplateKey* key : TemplateKeys::All) {
    EXPECT_TRUE(seen.insert({key->Section ? key->Section : "", key->Key}).second) << key->Key;
    if (key->Property) {
      EXPECT_TRUE(properties.insert(key->Property).second) << key->Property;
    }
  }
}

TEST(TemplateKeyReading, OrdinalsOutsideTheirTypeKeepTheCurrentValue) {
  const TTemplateKey key{"S", "K", TTemplateValue::Ordinal, nullptr};
  const std::pair<const char*, int> cases[] = {{"0", 0},  {"3", 3},   {"4", 9}, {"-1", 9},
                                               {"x", 9},  {"", 9},    {"$2", 2}, {"1.0", 9}};
  for (const auto& [text, expected] : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[S]\nK=") + text + "\n");
    EXPECT_EQ(key.ReadOrdinal(ini, 9, 4), expected) << text;
  }
  TIniFile empty;
  EXPECT_EQ(key.ReadOrdinal(empty, 2, 4), 2);
}

TEST(TemplateKeyReading, ColoursAreColourTexts) {
  const TTemplateKey key{"S", "C", TTemplateValue::Color, nullptr};
  const std::pair<const char*, TColor> cases[] = {
      {"clWhite", clWhite},      {"$00FFFFFF", clWhite}, {"16777215", clWhite}, {"CLRED", clRed},
      {"clred", clRed},          {"$00FF0000", clBlue},  {"255", clRed},        {"clDefault", clDefault},
      {"clNone", clNone},        {"clBtnFace", -2},      {"0x0000FF", clRed},   {"-7", -7}};
  for (const auto& [text, expected] : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[S]\nC=") + text + "\n");
    EXPECT_EQ(key.ReadColor(ini, clGreen), expected) << text;
  }
  TIniFile empty;
  EXPECT_EQ(key.ReadColor(empty, clGreen), clGreen);
  EXPECT_EQ(key.ReadColor(empty, 0x123456), 0x123456);
  for (const char* bad : {"clWhitish", "white", "#FFFFFF", "$GG"}) {
    TIniFile ini;
    ini.LoadFromText(std::string("[S]\nC=") + bad + "\n");
    EXPECT_THROW(key.ReadColor(ini, clGreen), EConvertError) << bad;
  }
}

}  // namespace

// Numbers of a key with a range: clamped, with one warning naming the key, the value as written, the
// range and the value used; a value that is no number keeps the current value with a warning, a
// missing one without a word.
TEST(TemplateKeyReading, NumbersOutsideTheKeysRangeAreClampedWithAWarning) {
  const TTemplateKey size = TemplateKeys::PDFFontSize.In("PDF_OPTION_DATA");
  const struct {
    const char* line;
    int expected;
    const char* note;
  } cases[] = {
      {"FontSize=12\n", 12, nullptr},
      {"FontSize=409\n", 409, nullptr},
      {"FontSize=410\n", 409, "FontSize 410 is outside 1-409; 409 used"},
      {"FontSize=0\n", 1, "FontSize 0 is outside 1-409; 1 used"},
      {"FontSize=2147483647\n", 409, "FontSize 2147483647 is outside 1-409; 409 used"},
      {"FontSize=-99999999999999999999\n", 1, "FontSize -99999999999999999999 is outside 1-409; 1 used"},
      {"FontSize=big\n", 500, "FontSize \"big\" is not a whole number; 500 used"},
      {"FontSize=\n", 500, nullptr},
      {"Other=1\n", 500, nullptr},
  };
  for (const auto& c : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[PDF_OPTION_DATA]\n") + c.line);
    TTemplateNotes notes;
    EXPECT_EQ(size.ReadInteger(ini, 500, &notes), c.expected) << c.line;
    EXPECT_EQ(notes, c.note ? TTemplateNotes{c.note} : TTemplateNotes{}) << c.line;
  }
  // Every numeric key has a range: an HTML table attribute too.
  TIniFile ini;
  ini.LoadFromText("[HTML]\nCellPadding=-7\n");
  TTemplateNotes notes;
  EXPECT_EQ(TemplateKeys::HTMLCellPadding.ReadInteger(ini, 4, &notes), 0);
  EXPECT_EQ(notes, TTemplateNotes{"CellPadding -7 is outside 0-1000; 0 used"});
  for (const TTemplateKey* key : TemplateKeys::All)
    if (key->Type == TTemplateValue::Integer || key->Type == TTemplateValue::Float) {
      EXPECT_NE(key->Range(), nullptr) << key->Key;
    }
}
