// Templates written by the wizard's writer, read into an exporter as the console reads them: the
// exporter must end with the settings of the item the template was written from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTemplate.h"
#include "Vorta.h"
#include "text/VortaASCII.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "xls/VortaXLS.h"
#include "xml/VortaXML.h"
#include "exporter_template_util.h"
#include "template_fixtures.h"
#include "template_test_util.h"

using namespace template_test;

namespace {

// Returns the list's Text, so a whole list compares as one string with a newline after each entry,
// e.g. "price\nid\nNote\n".
std::string Lines(const TStringList& l) { return l.Text(); }

// "field=value" lines of every field of the item, in field order.
std::string FieldLines(const TExportTable& t, std::string (*value)(const TExportField&)) {
  // Builds one "name=value" line for every field of the item, exported or not, so the console's
  // caption, width and alignment lists must cover all fields rather than only the three chosen
  // below.
  std::string s;
  for (int i = 0; i < t.Fields.Count(); ++i) s += t.Fields[i].FieldName + "=" + value(t.Fields[i]) + "\n";
  return s;
}

// Anything other than ecaCenter or ecaRight is written as "Left", the word form the console's
// ColumnsAlign lines are expected to hold.
std::string AlignName(const TExportField& f) {
  return f.Align == ecaCenter ? "Center" : f.Align == ecaRight ? "Right" : "Left";
}

// Parameterised by export type; each type listed in INSTANTIATE_TEST_SUITE_P runs the whole round
// trip once.
class TemplateReadByConsole : public ::testing::TestWithParam<TAllowedExport> {};

TEST_P(TemplateReadByConsole, GivesTheConsolesExporterTheItemsSettings) {
  const TAllowedExport type = GetParam();
  TScratchDir dir;
  TMemDataSet ds;
  DefineFields(ds);
  TExportTable t(false);
  AddFields(t, ds);
  // The expectations below read every value back from t, so they hold whatever values this helper
  // sets for the type.
  SetEveryOption(t, type);
  TOptionTemplateView view = TemplateViewOf(t);
  // Fields 2, 0 and 4 are taken out of field order, so the check on ExportedFields proves the
  // template keeps the view's order: "price\nid\nNote\n".
  view.ExportedFields = {&t.Fields[2], &t.Fields[0], &t.Fields[4]};
  // The chosen fields are marked exported, so each field's flag agrees with the view's list before
  // the template is saved.
  for (TExportField* f : view.ExportedFields) f->NotExported = false;
  SaveOptionTemplate(t, view, dir.File("t.exp"));

  // Reads the template back as the console does, for the same type, with the same data set and a
  // table name.
  std::unique_ptr<TVorta> e = ReadTemplateIntoExporter(dir.File("t.exp"), ds, type, "public.orders");
  // ASSERT rather than EXPECT, because every check below dereferences e and the per-type cases
  // cast it.
  ASSERT_TRUE(e) << "no console exporter for type " << type;

  // The general part.
  EXPECT_EQ(e->GoToFirstRecord, t.GoToFirstRecord());
  EXPECT_EQ(e->ExportRecCount, t.ExportRecCount());
  EXPECT_EQ(e->SkipRecCount, t.SkipRecCount());
  // AllowCaptions is compared only for exporters whose class derives from TVortaFormatText.
  if (e->ClassInfo().InheritsFrom(TVortaFormatText::StaticClassInfo())) {
    EXPECT_EQ(e->AllowCaptions, t.AllowCaptions());
  }
  // Formats are expected only for types that show the formats page; for the others the template is
  // not required to carry them.
  if (FormatsPageShown(type)) {
    EXPECT_EQ(e->Formats.IntegerFormat(), t.IntegerFormat());
    EXPECT_EQ(e->Formats.FloatFormat(), t.FloatFormat());
    EXPECT_EQ(e->Formats.DateFormat(), t.DateFormat());
    EXPECT_EQ(e->Formats.TimeFormat(), t.TimeFormat());
    EXPECT_EQ(e->Formats.DateTimeFormat(), t.DateTimeFormat());
    EXPECT_EQ(e->Formats.CurrencyFormat(), t.CurrencyFormat());
    EXPECT_EQ(e->Formats.BooleanTrue(), t.BooleanTrue());
    EXPECT_EQ(e->Formats.BooleanFalse(), t.BooleanFalse());
    EXPECT_EQ(e->Formats.NullString(), t.NullString());
    // Only two user formats are expected, in this order, so only those two fields of the item hold
    // a custom format.
    EXPECT_EQ(Lines(e->UserFormats), "id=#0\nborn=yyyy\n");
  }
  EXPECT_EQ(Lines(e->ExportedFields), "price\nid\nNote\n");
  if (HeaderFooterPageShown(type)) {
    // The item keeps header and footer as single texts; splitting them with SetText puts both
    // sides in the same line-list form before comparing.
    TStringList header, footer;
    header.SetText(t.Header());
    footer.SetText(t.Footer());
    EXPECT_EQ(Lines(e->Header), Lines(header));
    EXPECT_EQ(Lines(e->Footer), Lines(footer));
  }
  if (CaptionsPageShown(type)) {
    EXPECT_EQ(Lines(e->Captions), FieldLines(t, [](const TExportField& f) { return f.Caption; }));
  }
  // Computed once for all types, though only the XLS, RTF/Word and TXT cases compare them.
  const std::string widths = FieldLines(t, [](const TExportField& f) { return std::to_string(f.Width); });
  const std::string aligns = FieldLines(t, &AlignName);

  // Per-type settings; a type without a case here, such as aeDBF or aeLaTeX, is checked only on
  // the general part above.
  switch (type) {
    case aeXLS: {
      auto& x = static_cast<TVortaXLS&>(*e);
      EXPECT_EQ(Lines(x.ColumnsWidth), widths);
      EXPECT_EQ(x.Options.PageHeader, t.Get<&TXLSSheetOptions::PageHeader>());
      EXPECT_EQ(x.Options.PageFooter, t.Get<&TXLSSheetOptions::PageFooter>());
      EXPECT_EQ(x.Options.SheetTitle(), t.Get<&TXLSSheetOptions::SheetTitle>());
      EXPECT_EQ(x.StripType, t.XLSStripType());
      // Counts must match first; each field's format is then found by name with IndexOf, so the
      // order of the exporter's list does not matter.
      ASSERT_EQ(x.FieldFormats.Count(), t.Fields.Count());
      for (int i = 0; i < t.Fields.Count(); ++i) {
        const TxlsFieldFormat* mine = t.Fields[i].XLSFieldFormat;
        const int k = x.FieldFormats.IndexOf(t.Fields[i].FieldName);
        ASSERT_GE(k, 0) << t.Fields[i].FieldName;
        EXPECT_TRUE(x.FieldFormats[k].IsEqual(mine)) << i;
        // Aggregate is also compared directly, so it is checked regardless of what IsEqual covers.
        EXPECT_EQ(x.FieldFormats[k].Aggregate, mine->Aggregate) << i;
      }
      EXPECT_TRUE(x.Options.HeaderFormat().IsEqual(&t.XLSHeaderFormat()));
      EXPECT_TRUE(x.Options.CaptionsFormat().IsEqual(&t.XLSCaptionFormat()));
      EXPECT_TRUE(x.Options.AggregateFormat().IsEqual(&t.XLSAggregateFormat()));
      EXPECT_TRUE(x.Options.FooterFormat().IsEqual(&t.XLSFooterFormat()));
      EXPECT_TRUE(TxlsFormats::IsEqual(x.StripStyles, t.XLSStripFormats()));
      break;
    }
    // Word and RTF share one exporter class, so both are checked as TVortaRTF.
    case aeWord:
    case aeRTF: {
      auto& r = static_cast<TVortaRTF&>(*e);
      EXPECT_EQ(Lines(r.ColumnsWidth), widths);
      EXPECT_EQ(Lines(r.ColumnsAlign), aligns);
      EXPECT_TRUE(r.Options.DefaultFont() == t.RTFDefaultFont());
      EXPECT_TRUE(r.Options.HeaderFont() == t.RTFHeaderFont());
      EXPECT_EQ(r.Options.PageOrientation, t.Get<&TRTFPageOptions::PageOrientation>());
      break;
    }
    case aeHTML: {
      auto& h = static_cast<TVortaHTML&>(*e);
      EXPECT_EQ(Lines(h.ColumnsAlign), aligns);
      EXPECT_EQ(h.Title, t.Get<&THTMLPageOptions::Title>());
      EXPECT_EQ(h.UsingCSS, t.HTMLUsingCSS());
      EXPECT_EQ(h.CSSFileName, t.Get<&THTMLPageOptions::CSSFileName>());
      EXPECT_EQ(h.OverwriteCSSFile, t.Get<&THTMLPageOptions::OverwriteCSSFile>());
      // The exporter's per-file record limit must equal the page set's FileRecCount.
      EXPECT_EQ(h.MaxRecords(), t.Get<&THTMLPageSetOptions::FileRecCount>());
      EXPECT_EQ(h.GenerateIndex, t.HTMLGenerateIndex());
      EXPECT_EQ(h.Navigation().IndexLinkTemplate, t.Get<&THTMLPageSetOptions::IndexLinkTemplate>());
      EXPECT_EQ(h.Navigation().OnTop, t.HTMLNavigationOnTop());
      EXPECT_EQ(h.Navigation().OnBottom, t.HTMLNavigationOnBottom());
      EXPECT_EQ(h.Navigation().IndexLinkTitle, t.Get<&THTMLPageSetOptions::IndexLinkTitle>());
      EXPECT_EQ(h.Navigation().FirstLinkTitle, t.Get<&THTMLPageSetOptions::FirstLinkTitle>());
      EXPECT_EQ(h.Navigation().PriorLinkTitle, t.Get<&THTMLPageSetOptions::PriorLinkTitle>());
      EXPECT_EQ(h.Navigation().NextLinkTitle, t.Get<&THTMLPageSetOptions::NextLinkTitle>());
      EXPECT_EQ(h.Navigation().LastLinkTitle, t.Get<&THTMLPageSetOptions::LastLinkTitle>());
      const THTMLOptions& b = h.HTMLOptions();
      EXPECT_EQ(b.BackgroundColor(), t.HTMLBackgroundColor());
      EXPECT_EQ(b.BackgroundFileName(), t.Get<&THTMLBodyOptions::BackgroundFileName>());
      EXPECT_EQ(b.VLinkColor(), t.HTMLVLinkColor());
      EXPECT_EQ(b.LinkColor(), t.HTMLLinkColor());
      EXPECT_EQ(b.ALinkColor(), t.HTMLALinkColor());
      EXPECT_EQ(b.TextFont().Name, t.HTMLFontName());
      EXPECT_EQ(b.TextFont().Color, t.HTMLFontColor());
      // The exporter holds attributes as a list; joining them with newlines matches the item's
      // single text.
      EXPECT_EQ(b.AdvancedAttributes().Join("\n"), t.Get<&THTMLBodyOptions::AdvancedAttributes>());
      const TTableOptions& o = h.TableOptions();
      EXPECT_EQ(o.CellPadding(), t.Get<&THTMLTableSpacing::CellPadding>());
      EXPECT_EQ(o.CellSpacing(), t.Get<&THTMLTableSpacing::CellSpacing>());
      EXPECT_EQ(o.Border(), t.Get<&THTMLTableSpacing::Border>());
      EXPECT_EQ(o.BackgroundFileName(), t.HTMLTableBackgroundFileName());
      EXPECT_EQ(o.AdvancedAttributes().Join("\n"), t.Get<&THTMLTableLook::AdvancedAttributes>());
      EXPECT_EQ(o.OddRowBgColor(), t.HTMLOddRowBgColor());
      EXPECT_EQ(o.HeadersRowFontColor(), t.HTMLHeadersRowFontColor());
      EXPECT_EQ(o.TableFontColor(), t.HTMLTableFontColor());
      EXPECT_EQ(o.TableBgColor(), t.HTMLTableBgColor());
      EXPECT_EQ(o.HeadersRowBgColor(), t.HTMLHeadersRowBgColor());
      break;
    }
    case aeTXT: {
      auto& a = static_cast<TVortaASCII&>(*e);
      EXPECT_EQ(Lines(a.ColumnsWidth), widths);
      EXPECT_EQ(Lines(a.ColumnsAlign), aligns);
      EXPECT_EQ(a.AutoCalcColWidth, t.Get<&TTXTOptions::AutoCalcColWidth>());
      EXPECT_EQ(a.TXTSpacing, t.Get<&TTXTOptions::TXTSpacing>());
      break;
    }
    case aeCSV: {
      // CSV uses the same ASCII exporter class as TXT but is checked only on its quoting and
      // separator settings.
      auto& a = static_cast<TVortaASCII&>(*e);
      EXPECT_EQ(a.CSVQuoteStrings, t.Get<&TCSVOptions::CSVQuoteStrings>());
      EXPECT_EQ(a.CSVComma, t.Get<&TCSVOptions::CSVComma>());
      EXPECT_EQ(a.CSVQuote, t.Get<&TCSVOptions::CSVQuote>());
      break;
    }
    case aeXML: {
      auto& x = static_cast<TVortaXML&>(*e);
      EXPECT_EQ(x.Options.StandAlone, t.Get<&TXMLDeclaration::StandAlone>());
      EXPECT_EQ(x.Options.Encoding, t.Get<&TXMLDeclaration::Encoding>());
      break;
    }
    case aePDF: {
      auto& p = static_cast<TVortaPDF&>(*e);
      const TPDFOptions& o = p.Options();
      EXPECT_EQ(o.ColSpacing, t.Get<&TPDFTableSpacing::ColSpacing>());
      EXPECT_EQ(o.RowSpacing, t.Get<&TPDFTableSpacing::RowSpacing>());
      EXPECT_EQ(o.GridLineWidth, t.Get<&TPDFTableSpacing::GridLineWidth>());
      const TVortaPDFPageOptions& g = o.PageOptions();
      // Page sizes and margins are compared in dots: each exporter value is converted from its own
      // Units by UnitsToDot, so the check holds whatever unit the template wrote them in.
      EXPECT_EQ(UnitsToDot(g.Units, g.Width()), t.PDFPageWidthDots);
      EXPECT_EQ(UnitsToDot(g.Units, g.Height()), t.PDFPageHeightDots);
      EXPECT_EQ(UnitsToDot(g.Units, g.MarginLeft()), t.PDFMarginLeftDots);
      EXPECT_EQ(UnitsToDot(g.Units, g.MarginRight()), t.PDFMarginRightDots);
      EXPECT_EQ(UnitsToDot(g.Units, g.MarginTop()), t.PDFMarginTopDots);
      EXPECT_EQ(UnitsToDot(g.Units, g.MarginBottom()), t.PDFMarginBottomDots);
      // Pairs each item font with the exporter's matching font, so all four fonts get the same
      // four checks.
      for (auto [mine, theirs] : {std::pair{&t.PDFHeaderFont(), &o.HeaderFont()}, {&t.PDFCaptionFont(), &o.CaptionFont()},
                                  {&t.PDFDataFont(), &o.DataFont()}, {&t.PDFFooterFont(), &o.FooterFont()}}) {
        EXPECT_EQ(theirs->BaseFont, mine->BaseFont);
        EXPECT_EQ(theirs->FontEncoding, mine->FontEncoding);
        EXPECT_EQ(theirs->FontSize, mine->FontSize);
        EXPECT_EQ(theirs->FontColor, mine->FontColor);
      }
      break;
    }
    case aeSQL: {
      auto& s = static_cast<TVortaSQL&>(*e);
      EXPECT_EQ(s.TableName, t.Get<&TSQLOptions::TableName>());
      EXPECT_EQ(s.CreateTable, t.Get<&TSQLOptions::CreateTable>());
      EXPECT_EQ(s.CommitRecCount, t.Get<&TSQLOptions::CommitRecCount>());
      EXPECT_EQ(s.CommitAfterScript, t.Get<&TSQLOptions::CommitAfterScript>());
      EXPECT_EQ(s.CommitStatement, t.Get<&TSQLOptions::CommitStatement>());
      // The exporter keeps the terminator as one char, so the item's StatementTerm must be exactly
      // that one character to compare equal.
      EXPECT_EQ(std::string(1, s.StatementTerm), t.Get<&TSQLOptions::StatementTerm>());
      break;
    }
    default: break;
  }
}

// Thirteen types are listed; aeDBF, aeDIFF, aeSylk and aeLaTeX reach the default case.
INSTANTIATE_TEST_SUITE_P(EveryConsoleType, TemplateReadByConsole,
                         ::testing::Values(aeXLS, aeWord, aeRTF, aeHTML, aeTXT, aeXML, aeDBF, aePDF, aeCSV, aeDIFF,
                                           aeSylk, aeLaTeX, aeSQL));

}  // namespace
