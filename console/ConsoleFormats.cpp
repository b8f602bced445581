#include "ConsoleFormats.h"

#include "ConsoleExport.h"
#include "PdfDocument.h"
#include "TemplateKeys.h"
#include "VortaCommon.h"
#include "VortaHTML.h"
#include "VortaPDF.h"
#include "VortaPage.h"
#include "VortaRTF.h"
#include "VortaXML.h"
#include "inifile.h"

int ReadOrdinal(const TIniFile& ini, std::string_view section, std::string_view key, int current, int count) {
  int v = ini.ReadInteger(section, key, current);
  return v >= 0 && v < count ? v : current;
}

TColor ReadColor(const TIniFile& ini, std::string_view section, std::string_view key, TColor current) {
  return TextToColor(ini.ReadString(section, key, ColorToText(current)));
}

namespace K = TemplateKeys;

namespace {

// The PDF layout adds and multiplies these values in whole points: values that no page can use
// keep the current value, so that no template can overflow the layout's arithmetic. A page is 3 to
// 14400 points long on each side (the limits of PDF readers).
constexpr int kMinPageSize = 3, kMaxPageSize = 14400, kMaxFontSize = 1000;
constexpr double kMaxSpacing = 1000;

int ReadBounded(const TIniFile& ini, std::string_view section, std::string_view key, int current, int lo, int hi) {
  int v = ini.ReadInteger(section, key, current);
  return v >= lo && v <= hi ? v : current;
}

double ReadBounded(const TIniFile& ini, std::string_view section, std::string_view key, double current, double hi) {
  double v = ini.ReadFloat(section, key, current);
  return v >= 0 && v <= hi ? v : current;  // also false for NaN
}

// A list kept in a template as one text (its lines split at line breaks).
void ReadListText(const TIniFile& ini, std::string_view section, std::string_view key, const TStringList& current,
                  TStringList& into) {
  into.SetText(ini.ReadString(section, key, current.Text()));
}

void ReadPDFFont(const TIniFile& ini, std::string_view section, TPDFFont& f) {
  f.BaseFont = static_cast<TPDFFontName>(ReadOrdinal(ini, section, K::PDFFontName.Key, f.BaseFont, PDFFontNameCount));
  f.FontEncoding =
      static_cast<TPDFFontEncoding>(ReadOrdinal(ini, section, K::PDFFontEncoding.Key, f.FontEncoding, PDFFontEncodingCount));
  f.FontSize = ReadBounded(ini, section, K::PDFFontSize.Key, f.FontSize, 1, kMaxFontSize);
  f.FontColor = ReadColor(ini, section, K::PDFFontColor.Key, f.FontColor);
}

}  // namespace

void ReadRTFOptions(TVortaRTF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, "WIDTH", c.DataSet, e.ColumnsWidth);
  ReadFieldLines(ini, "ALIGN", c.DataSet, e.ColumnsAlign);
  const TFont defaultFont = e.Options.DefaultFont();
  LoadFontFromIni(e.Options.DefaultFont(), defaultFont, ini, "RTF_DefaultFont");
  const TFont headerFont = e.Options.HeaderFont();
  LoadFontFromIni(e.Options.HeaderFont(), headerFont, ini, "RTF_HeaderFont");
  e.Options.PageOrientation = static_cast<TVortaPageOrientation>(
      ReadOrdinal(ini, K::RTFPageOrientation.Section, K::RTFPageOrientation.Key, e.Options.PageOrientation, poLandscape + 1));
}

void ReadHTMLOptions(TVortaHTML& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  const std::string_view s = "HTML";
  ReadFieldLines(ini, "ALIGN", c.DataSet, e.ColumnsAlign);

  e.Title = ini.ReadString(s, "Title", e.Title);
  e.UsingCSS = static_cast<TUsingCSS>(ReadOrdinal(ini, s, "CSS", e.UsingCSS, usExternal + 1));
  e.CSSFileName = ini.ReadString(s, "CSSFile", e.CSSFileName);
  e.OverwriteCSSFile = ini.ReadBool(s, "OverwriteCSSFile", e.OverwriteCSSFile);
  e.SetMaxRecords(ini.ReadInteger(s, "FileRecCount", e.MaxRecords()));
  e.GenerateIndex = ini.ReadBool(s, "GenerateIndex", e.GenerateIndex);

  TVortaHTMLNavigation& n = e.Navigation();
  n.IndexLinkTemplate = ini.ReadString(s, "IndexLinkTemplate", n.IndexLinkTemplate);
  n.OnTop = ini.ReadBool(s, "NavigationOnTop", n.OnTop);
  n.OnBottom = ini.ReadBool(s, "NavigationOnBottom", n.OnBottom);
  n.IndexLinkTitle = ini.ReadString(s, "IndexLinkTitle", n.IndexLinkTitle);
  n.FirstLinkTitle = ini.ReadString(s, "FirstLinkTitle", n.FirstLinkTitle);
  n.PriorLinkTitle = ini.ReadString(s, "PriorLinkTitle", n.PriorLinkTitle);
  n.NextLinkTitle = ini.ReadString(s, "NextLinkTitle", n.NextLinkTitle);
  n.LastLinkTitle = ini.ReadString(s, "LastLinkTitle", n.LastLinkTitle);

  THTMLOptions& h = e.HTMLOptions();
  h.SetFontName(ini.ReadString(s, "FontName", h.TextFont().Name));
  h.SetFontColor(ReadColor(ini, s, "FontColor", h.TextFont().Color));
  h.SetBackgroundFileName(ini.ReadString(s, "BackgroundFile", h.BackgroundFileName()));
  h.SetBackgroundColor(ReadColor(ini, s, "BackgroundColor", h.BackgroundColor()));
  TStringList lines;
  ReadListText(ini, s, "BodyAdvanced", h.AdvancedAttributes(), lines);
  h.SetAdvancedAttributes(&lines);
  h.SetLinkColor(ReadColor(ini, s, "LinkColor", h.LinkColor()));
  h.SetVLinkColor(ReadColor(ini, s, "VLinkColor", h.VLinkColor()));
  h.SetALinkColor(ReadColor(ini, s, "ALinkColor", h.ALinkColor()));

  TTableOptions& t = e.TableOptions();
  t.SetCellPadding(ini.ReadInteger(s, "CellPadding", t.CellPadding()));
  t.SetCellSpacing(ini.ReadInteger(s, "CellSpacing", t.CellSpacing()));
  t.SetBorder(ini.ReadInteger(s, "BorderWidth", t.Border()));
  t.SetBackgroundFileName(ini.ReadString(s, "TableBackground", t.BackgroundFileName()));
  ReadListText(ini, s, "TableAdvanced", t.AdvancedAttributes(), lines);
  t.SetAdvancedAttributes(&lines);
  t.SetHeadersRowBgColor(ReadColor(ini, s, "HeadBackgroundColor", t.HeadersRowBgColor()));
  t.SetHeadersRowFontColor(ReadColor(ini, s, "HeadFontColor", t.HeadersRowFontColor()));
  t.SetOddRowBgColor(ReadColor(ini, s, "OddRowBackgroundColor", t.OddRowBgColor()));
  t.SetTableBgColor(ReadColor(ini, s, "EvenRowBackgroundColor", t.TableBgColor()));
  t.SetTableFontColor(ReadColor(ini, s, "DataFontColor", t.TableFontColor()));
}

void ReadXMLOptions(TVortaXML& e, const TTemplateContext& c) {
  e.Options.StandAlone = K::XMLStandalone.ReadBool(c.Ini, e.Options.StandAlone);
  e.Options.Encoding = K::XMLEncoding.ReadString(c.Ini, e.Options.Encoding);
}

void ReadPDFOptions(TVortaPDF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  TPDFOptions& o = e.Options();
  TVortaPDFPageOptions& p = o.PageOptions();
  p.Units = unDot;
  o.ColSpacing = ReadBounded(ini, K::PDFColSpacing.Section, K::PDFColSpacing.Key, o.ColSpacing, kMaxSpacing);
  o.RowSpacing = ReadBounded(ini, K::PDFRowSpacing.Section, K::PDFRowSpacing.Key, o.RowSpacing, kMaxSpacing);
  o.GridLineWidth = ReadBounded(ini, K::PDFGridLineWidth.Section, K::PDFGridLineWidth.Key, o.GridLineWidth, 0, kMaxPageSize);
  // Whole points; the wizard writes the size with its orientation applied, so the page is exactly
  // this size and its orientation stays portrait.
  auto points = [&](const TTemplateKey& key, double current, int lo) {
    return ReadBounded(ini, key.Section, key.Key, UnitsToDot(unDot, current), lo, kMaxPageSize);
  };
  p.SetWidth(points(K::PDFPageWidth, p.Width(), kMinPageSize));
  p.SetHeight(points(K::PDFPageHeight, p.Height(), kMinPageSize));
  p.SetMarginLeft(points(K::PDFPageMarginLeft, p.MarginLeft(), 0));
  p.SetMarginRight(points(K::PDFPageMarginRight, p.MarginRight(), 0));
  p.SetMarginTop(points(K::PDFPageMarginTop, p.MarginTop(), 0));
  p.SetMarginBottom(points(K::PDFPageMarginBottom, p.MarginBottom(), 0));

  ReadPDFFont(ini, K::PDFHeaderFontSection, o.HeaderFont());
  ReadPDFFont(ini, K::PDFCaptionFontSection, o.CaptionFont());
  ReadPDFFont(ini, K::PDFDataFontSection, o.DataFont());
  ReadPDFFont(ini, K::PDFFooterFontSection, o.FooterFont());
}
