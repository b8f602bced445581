// An item with a non-default value in every option of every format, and the names of the options
// a template keeps for each export type.
#pragma once
#include <string>
#include <vector>

#include "xls/XlsFormats.h"
#include "tbClasses.h"
#include "template_test_util.h"

namespace template_test {

// Sets every option of every format to a value that differs from the item's defaults, and gives
// the fields captions, widths, alignments and user formats. The export type is set first (the
// file name then keeps its extension).
inline void SetEveryOption(TExportTable& t, TAllowedExport type) {
  // Setting the type can rewrite the file name, as the reader tests show a type change adding an
  // extension; assigning FileName afterwards makes the name below the one that stays.
  t.SetExportType(type);
  // The extension comes from the type itself, so the name and the type agree for whichever export
  // type is passed in.
  t.FileName = "/data/out/report." + ExportExtension(type);
  t.SetShowFile(true);
  t.SetPrintFile(true);
  t.SetGoToFirstRecord(false);
  // Three skipped and 250 exported records; these and the flags around them are among the seven
  // general names that StoredProperties keeps for every type.
  t.SetSkipRecCount(3);
  t.SetExportRecCount(250);
  t.SetAllowCaptions(false);
  t.SetIntegerFormat("0000");
  t.SetFloatFormat("#,##0.000");
  t.SetDateFormat("dd.mm.yyyy");
  t.SetTimeFormat("hh:nn:ss");
  t.SetDateTimeFormat("dd.mm.yyyy hh:nn");
  t.SetCurrencyFormat("#,##0.00 EUR");
  t.SetBooleanTrue("yes");
  t.SetBooleanFalse("no");
  t.SetNullString("<null>");
  // The blank line and the embedded '=' check that a template keeps multi-line text and text that
  // looks like an ini key; the configuration tests read templates back as ini files. The footer's
  // semicolon does the same for a separator character.
  t.SetHeader("Report of [today]\n\nkey = value inside");
  t.SetFooter("The end; really");

  // Every member of the RTF default font is changed, and the header font gets a different name,
  // size, colour and style, so a swap of the two fonts would show.
  t.RTFDefaultFont().Name = "Times";
  t.RTFDefaultFont().Size = 13;
  t.RTFDefaultFont().Color = clNavy;
  t.RTFDefaultFont().SetStyle(fsItalic, true);
  t.RTFDefaultFont().Charset = 204;
  t.RTFHeaderFont().Name = "Courier";
  t.RTFHeaderFont().Size = 15;
  t.RTFHeaderFont().Color = 0x123456;
  t.RTFHeaderFont().SetStyle(fsUnderline, true);
  t.Set<&TRTFPageOptions::PageOrientation>(poLandscape);

  t.Set<&TXLSSheetOptions::PageHeader>("&A header");
  t.Set<&TXLSSheetOptions::PageFooter>("page &P");
  t.Set<&TXLSSheetOptions::SheetTitle>("Orders");
  t.Set<&TXLSSheetOptions::StripType>(ssRow);
  t.XLSHeaderFormat().Font().Name = "Verdana";
  t.XLSHeaderFormat().Fill().Pattern = ptSolid;
  t.XLSCaptionFormat().Borders().Bottom().Style = bstThick;
  t.XLSAggregateFormat().Alignment().Horizontal = halRight;
  t.XLSFooterFormat().Font().Size = 7;
  // Three strip formats, each unlike the others: font sizes 8, 9 and 10, and the three colour
  // values that follow clrOrange in TxlsColor.
  for (int i = 0; i < 3; ++i) {
    TxlsFormat& s = t.XLSStripFormats().Add();
    s.Font().Size = 8 + i;
    s.Fill().Background = static_cast<TxlsColor>(clrOrange + i);
  }
  // Fields whose XLSFieldFormat is null are skipped; the others get font size 20 plus their index.
  for (int i = 0; i < t.Fields.Count(); ++i) {
    TxlsFieldFormat* f = t.Fields[i].XLSFieldFormat;
    if (!f) continue;
    f->Font().Size = 20 + i;
    // (i % 4) + 1 cycles through 1 to 4 and never gives 0: index 0 gets 1, index 3 gets 4, and
    // index 4 gets 1 again.
    f->Aggregate = static_cast<TxlsAggregate>((i % 4) + 1);
  }

  t.Set<&THTMLPageOptions::Title>("Orders of the week");
  t.SetHTMLUsingCSS(usExternal);
  t.SetHTMLCSSFileName("/css/site.css");
  t.Set<&THTMLPageOptions::OverwriteCSSFile>(true);
  t.SetHTMLUseMultiFileExport(true);
  t.Set<&THTMLPageSetOptions::FileRecCount>(40);
  t.Set<&THTMLPageSetOptions::GenerateIndex>(false);
  t.Set<&THTMLPageSetOptions::IndexLinkTemplate>("Part_");
  t.Set<&THTMLPageSetOptions::NavigationOnTop>(false);
  t.Set<&THTMLPageSetOptions::NavigationOnBottom>(false);
  t.Set<&THTMLPageSetOptions::IndexLinkTitle>("Contents");
  t.Set<&THTMLPageSetOptions::FirstLinkTitle>("<<");
  t.Set<&THTMLPageSetOptions::PriorLinkTitle>("<");
  t.Set<&THTMLPageSetOptions::NextLinkTitle>(">");
  t.Set<&THTMLPageSetOptions::LastLinkTitle>(">>");
  t.SetHTMLBackgroundColor(0x00EEDDCC);
  t.SetHTMLBackgroundFileName("back.png");
  t.SetHTMLVLinkColor(clPurple);
  t.SetHTMLLinkColor(clBlue);
  t.SetHTMLALinkColor(clRed);
  t.SetHTMLFontName("Georgia");
  t.SetHTMLFontColor(0x00102030);
  t.Set<&THTMLBodyOptions::AdvancedAttributes>("onload=\"init()\"");
  t.Set<&THTMLTableSpacing::CellPadding>(7);
  t.Set<&THTMLTableSpacing::CellSpacing>(0);
  t.Set<&THTMLTableSpacing::Border>(3);
  t.SetHTMLTableBackgroundFileName("table.png");
  t.Set<&THTMLTableLook::AdvancedAttributes>("width=\"100%\"");
  t.SetHTMLOddRowBgColor(clSilver);
  t.SetHTMLHeadersRowFontColor(clYellow);
  t.SetHTMLTableFontColor(clMaroon);
  t.SetHTMLTableBgColor(clAqua);
  t.SetHTMLHeadersRowBgColor(clTeal);

  t.Set<&TXMLDeclaration::StandAlone>(true);
  t.Set<&TXMLDeclaration::Encoding>("ISO-8859-1");

  t.SetSQLTableName("public.archive");
  t.Set<&TSQLOptions::CreateTable>(true);
  t.Set<&TSQLOptions::CommitRecCount>(500);
  t.Set<&TSQLOptions::CommitAfterScript>(false);
  t.Set<&TSQLOptions::CommitStatement>("END;");
  t.Set<&TSQLOptions::StatementTerm>("/");

  t.Set<&TTXTOptions::AutoCalcColWidth>(false);
  t.Set<&TTXTOptions::TXTSpacing>(4);
  t.Set<&TCSVOptions::CSVQuoteStrings>(false);
  t.Set<&TCSVOptions::CSVComma>('\t');
  t.Set<&TCSVOptions::CSVQuote>('\'');

  t.Set<&TPDFTableSpacing::ColSpacing>(4.5);
  t.Set<&TPDFTableSpacing::RowSpacing>(2.5);
  t.Set<&TPDFTableSpacing::GridLineWidth>(2);
  t.SetPDFPageFormat(pfA5);
  t.SetPDFPageUnits(unMillimeter);
  t.SetPDFPageOrientation(poLandscape);
  // The margins are set in dots through the fields directly, while StoredProperties names them
  // PDFPageMarginLeft and so on.
  t.PDFMarginLeftDots = 50;
  t.PDFMarginRightDots = 40;
  t.PDFMarginTopDots = 30;
  t.PDFMarginBottomDots = 20;
  // The four PDF fonts are handled alike by pointer, and the index makes each one distinct.
  TPDFFont* fonts[] = {&t.PDFHeaderFont(), &t.PDFCaptionFont(), &t.PDFDataFont(), &t.PDFFooterFont()};
  for (int i = 0; i < 4; ++i) {
    fonts[i]->BaseFont = static_cast<TPDFFontName>(4 + i);
    fonts[i]->FontEncoding = static_cast<TPDFFontEncoding>(i);
    fonts[i]->FontSize = 9 + i;
    // Only the header font gets a named colour; the others get 0x00ABCDEF plus their index, so the
    // data font (index 2) gets 0x00ABCDF1.
    fonts[i]->FontColor = i == 0 ? clRed : 0x00ABCDEF + i;
  }

  const TVortaColAlign aligns[] = {ecaRight, ecaCenter, ecaLeft};
  for (int i = 0; i < t.Fields.Count(); ++i) {
    TExportField& f = t.Fields[i];
    // Field 1 keeps an empty caption to cover that case; with the fields of DefineFields that is
    // name, while id gets "Caption of id".
    f.Caption = i == 1 ? std::string() : "Caption of " + f.FieldName;
    // Widths grow by three from 5: 5, 8, 11, 14 and 17 for five fields.
    f.Width = 5 + 3 * i;
    // Alignments cycle right, center, left by index, so fields 0 and 3 share ecaRight.
    f.Align = aligns[i % 3];
  }
  // Own formats for the integer and the date field.
  for (int i = 0; i < t.Fields.Count(); ++i) {
    TExportField& f = t.Fields[i];
    // The comma operator keeps both assignments under the if, so CustomFormat is set only for a
    // field that is given its own format.
    if (f.ColType == ectInteger) f.UserFormat = "#0", f.CustomFormat = true;
    if (f.ColType == ectDate) f.UserFormat = "yyyy", f.CustomFormat = true;
  }
}

// The item's properties that a template of the type keeps (read back through the setters).
inline std::vector<std::string> StoredProperties(TAllowedExport type) {
  // These seven names are kept for every export type.
  std::vector<std::string> p = {"ExportType",      "ShowFile",     "PrintFile", "GoToFirstRecord",
                                "ExportRecCount", "SkipRecCount", "AllowCaptions"};
  // The value formats belong to every type except DBF and SQL.
  if (type != aeDBF && type != aeSQL)
    p.insert(p.end(), {"IntegerFormat", "FloatFormat", "DateFormat", "TimeFormat", "DateTimeFormat",
                       "CurrencyFormat", "BooleanTrue", "BooleanFalse", "NullString"});
  // Header and Footer belong to every type except XML and DBF. A DBF template therefore keeps only
  // the first seven names, and a CSV one keeps 7 + 9 + 2 + 3 = 21.
  if (type != aeXML && type != aeDBF) p.insert(p.end(), {"Header", "Footer"});
  switch (type) {
    case aeXLS: p.insert(p.end(), {"XLSPageHeader", "XLSPageFooter", "XLSSheetTitle", "XLSStripType"}); break;
    // Word and RTF items share the RTF page orientation.
    case aeWord:
    case aeRTF: p.insert(p.end(), {"RTFPageOrientation"}); break;
    case aeHTML:
      p.insert(p.end(),
               {"HTMLTitle", "HTMLUsingCSS", "HTMLCSSFileName", "HTMLOverwriteCSSFile", "HTMLUseMultiFileExport",
                "HTMLFileRecCount", "HTMLGenerateIndex", "HTMLIndexLinkTemplate", "HTMLNavigationOnTop",
                "HTMLNavigationOnBottom", "HTMLIndexLinkTitle", "HTMLFirstLinkTitle", "HTMLPriorLinkTitle",
                "HTMLNextLinkTitle", "HTMLLastLinkTitle", "HTMLBackgroundColor", "HTMLBackgroundFileName",
                "HTMLVLinkColor", "HTMLLinkColor", "HTMLALinkColor", "HTMLFontName", "HTMLFontColor",
                "HTMLAdvancedAttributes", "HTMLCellPadding", "HTMLCellSpacing", "HTMLBorder",
                "HTMLTableBackgroundFileName", "HTMLTableAdvancedAttributes", "HTMLOddRowBgColor",
                "HTMLHeadersRowFontColor", "HTMLTableFontColor", "HTMLTableBgColor", "HTMLHeadersRowBgColor"});
      break;
    case aeTXT: p.insert(p.end(), {"TXTAutoCalcColWidth", "TXTSpacing"}); break;
    case aeXML: p.insert(p.end(), {"XMLStandalone", "XMLEncoding"}); break;
    case aePDF:
      p.insert(p.end(), {"PDFColSpacing", "PDFRowSpacing", "PDFGridLineWidth", "PDFPageFormat", "PDFPageUnits",
                         "PDFPageOrientation", "PDFPageWidth", "PDFPageHeight", "PDFPageMarginLeft",
                         "PDFPageMarginRight", "PDFPageMarginTop", "PDFPageMarginBottom"});
      break;
    case aeCSV: p.insert(p.end(), {"CSVQuoteStrings", "CSVComma", "CSVQuote"}); break;
    case aeSQL:
      p.insert(p.end(), {"SQLTableName", "SQLCreateTable", "SQLCommitRecCount", "SQLCommitAfterScript",
                         "SQLCommitStatement", "SQLStatementTerm"});
      break;
    // Types with no case here, DBF among them, add no names of their own.
    default: break;
  }
  return p;
}

}  // namespace template_test
