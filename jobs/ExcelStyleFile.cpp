#include "ExcelStyleFile.h"

#include "TemplateKeys.h"
#include "TemplateSections.h"
#include "xls/XlsFormats.h"
#include "inifile.h"
#include "streams.h"
#include "stringlist.h"
#include "tbClasses.h"
#include "text.h"

namespace {
constexpr std::string_view StylePrefix = TemplateKeys::XLSStyleSectionPrefix;

void ReportStripFormats(TExportTable& item) {
  if (item.OnChangeEx) item.OnChangeEx(&item, "XLSStripFormats");
}
}  // namespace

void WriteXLSStyles(const TxlsFormats& styles, TIniFile& ini) {
  for (int i = 0; i < styles.Count(); ++i) styles[i].SaveToIni(ini, std::string(StylePrefix) + IntToStr(i));
}

void SaveXLSStylesToFile(const TxlsFormats& styles, const std::string& fileName) {
  // Every section the file held is dropped: the new content replaces it whole.
  TIniFile ini;
  WriteXLSStyles(styles, ini);
  WriteFileAtomic(fileName, ini.ToText());
}

void DeleteXLSStyles(TExportTable& item) {
  TxlsFormats& styles = item.XLSStripFormats();
  while (styles.Count() > 0) {
    styles.Delete(styles.Count() - 1);
    ReportStripFormats(item);
  }
}

void AppendXLSStyle(TExportTable& item, const TIniFile& ini, std::string_view section) {
  // Read first, append then: a section that fails leaves no half-read style behind, and the
  // change notice goes out with the style's final look.
  TxlsFormat style;
  ReadXLSFormat(style, ini, section);
  item.XLSStripFormats().Add().Assign(style);
  ReportStripFormats(item);
}

void ReadXLSStyles(TExportTable& item, const TIniFile& ini) {
  DeleteXLSStyles(item);
  TStringList sections;
  ini.ReadSections(sections);
  for (const auto& s : sections)
    if (StartsText(StylePrefix, s.text)) AppendXLSStyle(item, ini, s.text);
}

void LoadXLSStylesFromFile(TExportTable& item, const std::string& fileName) {
  const TIniFile ini(fileName);
  ReadXLSStyles(item, ini);
}
