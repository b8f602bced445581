/*
 * Reads the format parts of an option template into an exporter's options, with each key's default
 * being the exporter's current value, so an absent key changes nothing. ReadRTFOptions,
 * ReadHTMLOptions, ReadXMLOptions and ReadPDFOptions each take the template context (its INI file
 * and data set) and write straight into the exporter they are given. The PDF reader passes
 * spacings, the grid line width, page sizes, margins and font sizes through ReadBounded, so a
 * value out of range leaves the current one in place instead of reaching the layout's arithmetic.
 */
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

namespace K = TemplateKeys;

namespace {

// The PDF layout adds and multiplies these values in whole points: values that no page can use
// keep the current value, so that no template can overflow the layout's arithmetic. A page is 3 to
// 14400 points long on each side (the limits of PDF readers).
constexpr int kMinPageSize = 3, kMaxPageSize = 14400, kMaxFontSize = 1000;
constexpr double kMaxSpacing = 1000;

int ReadBounded(const TIniFile& ini, const TTemplateKey& key, int current, int lo, int hi) {
  int v = key.ReadInteger(ini, current);
  // A value out of range keeps the current value rather than moving to the nearest limit: with lo
  // 3 and hi 14400, a page width of 2 or of 20000 leaves the width as it was.
  return v >= lo && v <= hi ? v : current;
}

double ReadBounded(const TIniFile& ini, const TTemplateKey& key, double current, double hi) {
  // The floating overload's lower limit is always 0, so a spacing of -5 keeps the current spacing.
  double v = key.ReadFloat(ini, current);
  return v >= 0 && v <= hi ? v : current;  // also false for NaN
}

// A list kept in a template as one text (its lines split at line breaks).
void ReadListText(const TIniFile& ini, const TTemplateKey& key, const TStringList& current, TStringList& into) {
  // The current list joined into one text is the default, so a template without the key gives the
  // same lines back.
  into.SetText(key.ReadString(ini, current.Text()));
}

void ReadPDFFont(const TIniFile& ini, const char* section, TPDFFont& f) {
  // The ordinal counts bound each enumeration: a font number at or past PDFFontNameCount keeps the
  // current font, and the font size is held to 1..1000.
  f.BaseFont = static_cast<TPDFFontName>(K::PDFFontName.In(section).ReadOrdinal(ini, f.BaseFont, PDFFontNameCount));
  f.FontEncoding = static_cast<TPDFFontEncoding>(
      K::PDFFontEncoding.In(section).ReadOrdinal(ini, f.FontEncoding, PDFFontEncodingCount));
  f.FontSize = ReadBounded(ini, K::PDFFontSize.In(section), f.FontSize, 1, kMaxFontSize);
  f.FontColor = K::PDFFontColor.In(section).ReadColor(ini, f.FontColor);
}

}  // namespace

void ReadRTFOptions(TVortaRTF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, K::WidthSection, c.DataSet, e.ColumnsWidth);
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);
  // The current font is copied first, so the copy supplies the defaults while the exporter's own
  // font object is being loaded over.
  const TFont defaultFont = e.Options.DefaultFont();
  LoadFontFromIni(e.Options.DefaultFont(), defaultFont, ini, K::RTFDefaultFontSection);
  const TFont headerFont = e.Options.HeaderFont();
  LoadFontFromIni(e.Options.HeaderFont(), headerFont, ini, K::RTFHeaderFontSection);
  // poLandscape + 1 is the number of orientations accepted; a stored ordinal past landscape keeps
  // the current orientation.
  e.Options.PageOrientation = static_cast<TVortaPageOrientation>(
      K::RTFPageOrientation.ReadOrdinal(ini, e.Options.PageOrientation, poLandscape + 1));
}

void ReadHTMLOptions(TVortaHTML& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);

  e.Title = K::HTMLTitle.ReadString(ini, e.Title);
  e.UsingCSS = static_cast<TUsingCSS>(K::HTMLUsingCSS.ReadOrdinal(ini, e.UsingCSS, usExternal + 1));
  e.CSSFileName = K::HTMLCSSFileName.ReadString(ini, e.CSSFileName);
  e.OverwriteCSSFile = K::HTMLOverwriteCSSFile.ReadBool(ini, e.OverwriteCSSFile);
  e.SetMaxRecords(K::HTMLFileRecCount.ReadInteger(ini, e.MaxRecords()));
  e.GenerateIndex = K::HTMLGenerateIndex.ReadBool(ini, e.GenerateIndex);

  TVortaHTMLNavigation& n = e.Navigation();
  n.IndexLinkTemplate = K::HTMLIndexLinkTemplate.ReadString(ini, n.IndexLinkTemplate);
  n.OnTop = K::HTMLNavigationOnTop.ReadBool(ini, n.OnTop);
  n.OnBottom = K::HTMLNavigationOnBottom.ReadBool(ini, n.OnBottom);
  n.IndexLinkTitle = K::HTMLIndexLinkTitle.ReadString(ini, n.IndexLinkTitle);
  n.FirstLinkTitle = K::HTMLFirstLinkTitle.ReadString(ini, n.FirstLinkTitle);
  n.PriorLinkTitle = K::HTMLPriorLinkTitle.ReadString(ini, n.PriorLinkTitle);
  n.NextLinkTitle = K::HTMLNextLinkTitle.ReadString(ini, n.NextLinkTitle);
  n.LastLinkTitle = K::HTMLLastLinkTitle.ReadString(ini, n.LastLinkTitle);

  THTMLOptions& h = e.HTMLOptions();
  h.SetFontName(K::HTMLFontName.ReadString(ini, h.TextFont().Name));
  h.SetFontColor(K::HTMLFontColor.ReadColor(ini, h.TextFont().Color));
  h.SetBackgroundFileName(K::HTMLBackgroundFile.ReadString(ini, h.BackgroundFileName()));
  h.SetBackgroundColor(K::HTMLBackgroundColor.ReadColor(ini, h.BackgroundColor()));
  // One list serves both advanced-attribute texts; ReadListText sets it anew from the table's
  // attributes before its second use.
  TStringList lines;
  ReadListText(ini, K::HTMLBodyAdvanced, h.AdvancedAttributes(), lines);
  h.SetAdvancedAttributes(&lines);
  h.SetLinkColor(K::HTMLLinkColor.ReadColor(ini, h.LinkColor()));
  h.SetVLinkColor(K::HTMLVLinkColor.ReadColor(ini, h.VLinkColor()));
  h.SetALinkColor(K::HTMLALinkColor.ReadColor(ini, h.ALinkColor()));

  TTableOptions& t = e.TableOptions();
  t.SetCellPadding(K::HTMLCellPadding.ReadInteger(ini, t.CellPadding()));
  t.SetCellSpacing(K::HTMLCellSpacing.ReadInteger(ini, t.CellSpacing()));
  t.SetBorder(K::HTMLBorderWidth.ReadInteger(ini, t.Border()));
  t.SetBackgroundFileName(K::HTMLTableBackground.ReadString(ini, t.BackgroundFileName()));
  ReadListText(ini, K::HTMLTableAdvanced, t.AdvancedAttributes(), lines);
  t.SetAdvancedAttributes(&lines);
  t.SetHeadersRowBgColor(K::HTMLHeadBackgroundColor.ReadColor(ini, t.HeadersRowBgColor()));
  t.SetHeadersRowFontColor(K::HTMLHeadFontColor.ReadColor(ini, t.HeadersRowFontColor()));
  t.SetOddRowBgColor(K::HTMLOddRowBackgroundColor.ReadColor(ini, t.OddRowBgColor()));
  t.SetTableBgColor(K::HTMLEvenRowBackgroundColor.ReadColor(ini, t.TableBgColor()));
  t.SetTableFontColor(K::HTMLDataFontColor.ReadColor(ini, t.TableFontColor()));
}

void ReadXMLOptions(TVortaXML& e, const TTemplateContext& c) {
  e.Options.StandAlone = K::XMLStandalone.ReadBool(c.Ini, e.Options.StandAlone);
  e.Options.Encoding = K::XMLEncoding.ReadString(c.Ini, e.Options.Encoding);
}

void ReadPDFOptions(TVortaPDF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  TPDFOptions& o = e.Options();
  TVortaPDFPageOptions& p = o.PageOptions();
  // The units are set to points first, so every page value below is read, bounded and stored in
  // whole points.
  p.Units = unDot;
  // Spacings use the floating overload (0 to 1000); the grid line width uses the integer one, up
  // to a page's greatest length.
  o.ColSpacing = ReadBounded(ini, K::PDFColSpacing, o.ColSpacing, kMaxSpacing);
  o.RowSpacing = ReadBounded(ini, K::PDFRowSpacing, o.RowSpacing, kMaxSpacing);
  o.GridLineWidth = ReadBounded(ini, K::PDFGridLineWidth, o.GridLineWidth, 0, kMaxPageSize);
  // Whole points; the wizard writes the size with its orientation applied, so the page is exactly
  // this size and its orientation stays portrait.
  auto points = [&](const TTemplateKey& key, double current, int lo) {
    // The current value, turned into points, is the default, so a missing or rejected key leaves
    // the page as it was; widths and heights under 3 points are rejected, while margins may be 0.
    return ReadBounded(ini, key, UnitsToDot(unDot, current), lo, kMaxPageSize);
  };
  p.SetWidth(points(K::PDFPageWidth, p.Width(), kMinPageSize));
  p.SetHeight(points(K::PDFPageHeight, p.Height(), kMinPageSize));
  p.SetMarginLeft(points(K::PDFPageMarginLeft, p.MarginLeft(), 0));
  p.SetMarginRight(points(K::PDFPageMarginRight, p.MarginRight(), 0));
  p.SetMarginTop(points(K::PDFPageMarginTop, p.MarginTop(), 0));
  p.SetMarginBottom(points(K::PDFPageMarginBottom, p.MarginBottom(), 0));

  // The four fonts are each read from their own section with the same keys and limits.
  ReadPDFFont(ini, K::PDFHeaderFontSection, o.HeaderFont());
  ReadPDFFont(ini, K::PDFCaptionFontSection, o.CaptionFont());
  ReadPDFFont(ini, K::PDFDataFontSection, o.DataFont());
  ReadPDFFont(ini, K::PDFFooterFontSection, o.FooterFont());
}
