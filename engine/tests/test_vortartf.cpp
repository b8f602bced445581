// The RTF exporter: exact documents, escapes of every cell, options, stops and errors, and
// documents read back by LibreOffice.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "own_file_export.h"
#include "pdf/PdfDocument.h"
#include "rtf/VortaRTF.h"
#include "exceptions.h"
#include "format.h"
#include "locale.h"
#include "text.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// One border group for each cell of a row definition: single left, right, top and bottom rules of
// width 10. Doc::Text repeats it before every "\cellx", so a row of n columns carries n copies.
const std::string kBorders =
    "\\clbrdrl\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10\r\n";

// The two-column table of the format's own example: "id" (integer, right-aligned) and "name".
std::unique_ptr<TMemDataSet> IdNameTable(const std::vector<std::pair<std::string, std::string>>& rows) {
  // The table is opened only after its field definitions and rows are added. The column widths the
  // exact documents expect ("id=10", "name=20") come from SetUpIdName and not from these
  // definitions.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger, 0, 10);
  ds->AddFieldDef("name", ftString, 20, 20);
  // Rows keep the order of the vector. An empty vector gives an open table with no rows, which
  // EmptySourceWritesTheCaptionRowOnly relies on.
  for (const auto& r : rows) ds->AppendRow({r.first, r.second});
  ds->Open();
  return ds;
}

// Values RTF must escape: control words, braces, backslashes, tabs, characters beyond the BMP.
std::unique_ptr<TMemDataSet> MarkupTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger, 0, 4);
  ds->AddFieldDef("T", ftString, 40, 30);
  // Unescaped, this value would end the paragraph, close the cell's group early and start bold
  // text. The markup golden file and the read-back test both expect it as literal text.
  ds->AppendRow({"1", "\\par }{\\b bold?} \\'41"});
  ds->AppendRow({"2", "C:\\dir\\file.txt"});
  ds->AppendRow({"3", "a\tb"});
  ds->AppendRow({"4", "smile \xf0\x9f\x98\x80 \xe2\x82\xac \xce\xa9"});
  ds->AppendRow({"5", "}"});
  ds->AppendRow({"6", "{"});
  // Mixed line ends. The read-back test expects each of "\r\n" and a lone "\r" to become one line
  // break: "x\ny\nz".
  ds->AppendRow({"7", "x\r\ny\rz"});
  ds->Open();
  return ds;
}

// count integer columns C1, C2, ... of display width 6, two rows of numbers ("100,001", "-20,001").
std::unique_ptr<TMemDataSet> WideTable(int count) {
  auto ds = std::make_unique<TMemDataSet>();
  TMemDataSet::Row first, second;
  // Column i holds 100000 + i and -20000 - i, so column 1 shows "100,001" and "-20,001" with
  // thousands separators. Every column's widest value has the same length, so all columns come out
  // equally wide.
  for (int i = 1; i <= count; ++i) {
    ds->AddFieldDef("C" + std::to_string(i), ftInteger, 0, 6);
    first.push_back(std::to_string(100000 + i));
    second.push_back(std::to_string(-20000 - i));
  }
  ds->AppendRow(first);
  ds->AppendRow(second);
  ds->Open();
  return ds;
}

// The widths of the row definition's cells in twips: each "\cellx" less the one before (the
// first less the table's left edge, 36).
std::vector<long> CellWidths(const std::string& doc) {
  std::vector<long> r;
  // The row definition starts at "\trleft36", so the first cell's width is its right edge less 36.
  // For the default document, rights {1246, 3656} give widths {1210, 2410}.
  long last = 36;
  for (std::size_t p = doc.find("\\cellx"); p != std::string::npos; p = doc.find("\\cellx", p + 1)) {
    // "\cellx" is six characters, so the number starts at p + 6. std::stol stops at the "\r\n"
    // after it.
    const long right = std::stol(doc.substr(p + 6));
    r.push_back(right - last);
    last = right;
  }
  return r;
}

// The export writes straight to dir/name. The returned path is what the caller adds to the list of
// files to read back.
std::string RunToFile(TVortaRTF& e, TDataSet& ds, const std::string& dir, const std::string& name) {
  e.DataSet = &ds;
  e.FileName = dir + "/" + name;
  e.Execute();
  return e.FileName;
}

// The same into the test's own file, which keeps what a failed export wrote.
std::string RunIntoOwnFile(TVortaRTF& e, TDataSet& ds, const std::string& dir, const std::string& name) {
  e.DataSet = &ds;
  e.FileName = dir + "/" + name;
  // Unlike RunToFile, a throwing export still leaves its partial document on disk. The failed and
  // early cases in the read-back test read that document.
  ExportIntoOwnFile(e);
  return e.FileName;
}

// Braces outside escapes balance to zero, never go below zero, and close only at the very end.
void ExpectOneClosedGroup(const std::string& doc) {
  int depth = 0;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(doc[i]);
    ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "non-ASCII byte at " << i;
    if (c == '\\') {
      // A backslash escapes the next byte. Skipping it keeps "\{", "\}" and "\\" out of the brace
      // count, and "\\" is consumed whole, so "\\{" still counts its brace.
      ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
      ASSERT_GE(depth, 0) << "at byte " << i;
      if (depth == 0) {
        // The outermost group may only close on the last byte. A "}" in data that escaped escaping
        // would end the document early and fail here.
        ASSERT_EQ(i + 1, doc.size()) << "the document's group closes before its end";
      }
    }
  }
  EXPECT_EQ(depth, 0);
  // rfind with position 0 checks that the document starts with exactly this header line.
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\deff0\\deftab720\r\n", 0), 0u);
}

class RTFTest : public ::testing::Test {
protected:
  // Every RTFTest runs under fixed format settings. The expected texts assume ',' as the thousands
  // separator and '.' as the decimal point, as in "1,234.50".
  ScopedFormatSettings locale_{PlainSettings()};
};

// ------------------------------------------------------------------------------------------------
// Exact documents

// Pieces of the documents the cases below expect.
struct Doc {
  // Font 0 is the header font and font 1 the data font; both are Arial by default. "\f0\fs20"
  // selects font 0 at 20 half-points, that is 10 pt.
  std::string fonts = "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n";
  std::string defaultFont = "\\f0\\fs20\r\n";
  std::string captionFont = "\\f0\\fs20\r\n";
  std::string page = "\\paperw11906\r\n\\paperh16838\r\n";
  std::string header = "\\par\r\n";
  // Right edges of the cells in twips: 36 + (10 * 120 + 10) = 1246, then 1246 + (20 * 120 + 10) =
  // 3656. Each character is 120 twips at 10 pt, plus 10 twips per cell.
  std::vector<int> rights = {1246, 3656};
  std::string captions = "\\pard\\intbl\\li30\\ri30{\\b id}\\cell\\pard\\intbl\\li30\\ri30{\\b name}\\cell\\row\r\n";
  std::string rows = "\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\pard\\intbl\\li30\\ri30\\ql{abc}\\cell\\row\r\n";
  std::string footer;

  std::string Text() const {
    // The pieces join in the fixed order the exporter writes: header, font table, color table,
    // data font, page, header lines, row definition, caption row, data rows, table end, footer,
    // then the closing brace.
    std::string s = "{\\rtf1\\ansi\\deff0\\deftab720\r\n" + fonts + "{\\colortbl\\red0\\green0\\blue0;}\r\n" +
                    defaultFont + page + header + "\\trowd\\trql\\trgaph0\\trleft36\r\n";
    for (int r : rights) s += kBorders + "\\cellx" + std::to_string(r) + "\r\n";
    // Without captions, the font switch before them is left out as well, not just the caption row.
    if (!captions.empty()) s += captionFont + captions;
    s += defaultFont + rows + "\\pard\r\n\\par\r\n" + footer + "}";
    return s;
  }
};

void SetUpIdName(TVortaRTF& e) {
  e.ColumnsWidth.Add("id=10");
  e.ColumnsWidth.Add("name=20");
}

// The exact text and the stored golden file must both match, so a change to either shows up.
TEST_F(RTFTest, TheTwoColumnExampleDocument) {
  auto ds = IdNameTable({{"1", "abc"}});
  TVortaRTF e;
  SetUpIdName(e);
  const std::string doc = Export(e, *ds);
  EXPECT_EQ(doc, Doc().Text());
  ExpectGolden(doc, "rtf/sample.rtf");
}

struct VariantCase {
  const char* name;
  std::function<void(TVortaRTF&)> setUp;
  std::function<void(Doc&)> expect;
};

class RTFVariantTest : public RTFTest, public ::testing::WithParamInterface<VariantCase> {};

// Each case changes the exporter through setUp and the expected Doc through expect. Everything not
// changed must come out as in the default document.
TEST_P(RTFVariantTest, WritesExactlyTheExpectedDocument) {
  auto ds = IdNameTable({{"1", "abc"}});
  TVortaRTF e;
  SetUpIdName(e);
  GetParam().setUp(e);
  Doc d;
  // The expectation is built before the export runs, so it cannot depend on anything the export
  // does.
  GetParam().expect(d);
  const std::string doc = Export(e, *ds);
  EXPECT_EQ(doc, d.Text());
  ExpectOneClosedGroup(doc);
}

// TFontStyles is a bit set; 0 means no style.
TFont Font(const std::string& name, int size, TFontStyles style = 0) {
  TFont f;
  f.Name = name;
  f.Size = size;
  f.Style = style;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RTFVariantTest,
    ::testing::Values(
        VariantCase{"landscape", [](TVortaRTF& e) { e.Options.PageOrientation = poLandscape; },
                    [](Doc& d) { d.page = "\\landscape\r\n\\paperw16838\r\n\\paperh11906\r\n"; }},
        // The text width between the default margins is 11906 - 3600 twips (16838 - 3600 in
        // landscape); the table starts at 36. Wider columns are narrowed in proportion.
        VariantCase{"columns_that_just_fit",
                    [](TVortaRTF& e) {
                      // Widths of 30 and 38 characters give 3610 + 4570 = 8180 twips. That is
                      // within 8306 - 36 = 8270, so nothing is narrowed and the rights are 3646
                      // and 8216.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=30");
                      e.ColumnsWidth.Add("name=38");
                    },
                    [](Doc& d) { d.rights = {3646, 8216}; }},
        VariantCase{"columns_wider_than_the_page",
                    [](TVortaRTF& e) {
                      // id needs 7210 twips (right edge 7246) and keeps it. name would need 9610,
                      // but only 8306 - 7246 = 1060 twips remain, so its right edge is the text
                      // width, 8306.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=60");
                      e.ColumnsWidth.Add("name=80");
                    },
                    // The number column keeps its width; the text column gives way.
                    [](Doc& d) { d.rights = {7246, 8306}; }},
        VariantCase{"columns_wider_than_the_landscape_page",
                    [](TVortaRTF& e) {
                      // In landscape the text width is 16838 - 3600 = 13238. id still ends at
                      // 7246, and name shrinks to 13238 - 7246 = 5992 twips.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=60");
                      e.ColumnsWidth.Add("name=80");
                      e.Options.PageOrientation = poLandscape;
                    },
                    [](Doc& d) {
                      d.page = "\\landscape\r\n\\paperw16838\r\n\\paperh11906\r\n";
                      d.rights = {7246, 13238};
                    }},
        VariantCase{"courier_default_font",
                    [](TVortaRTF& e) { e.Options.SetDefaultFont(Font("Courier", 10)); },
                    [](Doc& d) {
                      // A data font with another name gets its own entry as f1, while the header
                      // font stays f0.
                      d.fonts = "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Courier;}}\r\n";
                      d.defaultFont = "\\f1\\fs20\r\n";
                    }},
        VariantCase{"same_font_name_in_other_case_and_size",
                    [](TVortaRTF& e) { e.Options.SetDefaultFont(Font("ARIAL", 9)); },
                    [](Doc& d) {
                      // The name comparison keeps "ARIAL" as a separate entry in the font table.
                      // The size still follows the font: 9 pt gives "\fs18".
                      d.fonts = "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil ARIAL;}}\r\n";
                      d.defaultFont = "\\f0\\fs18\r\n";
                    }},
        VariantCase{"header_font_styles",
                    [](TVortaRTF& e) {
                      e.Options.SetHeaderFont(
                          Font("Times New Roman", 12, fsBold | fsItalic | fsUnderline | fsStrikeOut));
                    },
                    [](Doc& d) {
                      d.fonts = "{\\fonttbl{\\f0\\fnil Times New Roman;}{\\f1\\fnil Arial;}}\r\n";
                      d.defaultFont = "\\f1\\fs20\r\n";
                      d.captionFont = "\\f0\\fs24\r\n";
                      d.captions =
                          "\\pard\\intbl\\li30\\ri30{\\b\\i\\ul\\strike id}\\cell"
                          "\\pard\\intbl\\li30\\ri30{\\b\\i\\ul\\strike name}\\cell\\row\r\n";
                    }},
        VariantCase{"plain_header_font_and_empty_caption",
                    [](TVortaRTF& e) {
                      // With no style, the caption group opens with a bare space. An empty caption
                      // still writes a group holding that space, so the cell is not dropped.
                      e.Options.SetHeaderFont(Font("Arial", 10));
                      e.Captions.Add("name=");
                    },
                    [](Doc& d) {
                      d.captions =
                          "\\pard\\intbl\\li30\\ri30{ id}\\cell\\pard\\intbl\\li30\\ri30{ }\\cell\\row\r\n";
                    }},
        VariantCase{"styled_default_font",
                    [](TVortaRTF& e) { e.Options.SetDefaultFont(Font("Arial", 10, fsBold | fsItalic)); },
                    [](Doc& d) {
                      // Data font styles go into every data cell's group, in the same order as for
                      // captions.
                      d.rows =
                          "\\pard\\intbl\\li30\\ri30\\qr{\\b\\i 1}\\cell\\pard\\intbl\\li30\\ri30\\ql{\\b\\i abc}"
                          "\\cell\\row\r\n";
                    }},
        VariantCase{"alignments",
                    [](TVortaRTF& e) {
                      // Both a one-letter code ("C") and a full word ("right") are accepted. They
                      // override the default alignment by type: numbers right, text left.
                      e.ColumnsAlign.Add("id=C");
                      e.ColumnsAlign.Add("name=right");
                    },
                    [](Doc& d) {
                      d.rows =
                          "\\pard\\intbl\\li30\\ri30\\qc{1}\\cell\\pard\\intbl\\li30\\ri30\\qr{abc}\\cell\\row\r\n";
                    }},
        VariantCase{"zero_widths",
                    [](TVortaRTF& e) {
                      // Zero widths fall to the least width of five characters, 5 * 120 + 10 = 610
                      // twips, so the rights are 36 + 610 = 646 and 646 + 610 = 1256.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=0");
                      e.ColumnsWidth.Add("name=0");
                    },
                    // No column is narrower than five characters: 5 * 120 + 10 twips at 10 pt.
                    [](Doc& d) { d.rights = {646, 1256}; }},
        VariantCase{"negative_width_counts_as_zero",
                    [](TVortaRTF& e) {
                      // -5 is treated like 0, and 1 is below the five-character least width, so
                      // both columns get 610 twips, as in zero_widths.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=-5");
                      e.ColumnsWidth.Add("name=1");
                    },
                    [](Doc& d) { d.rights = {646, 1256}; }},
        VariantCase{"narrow_columns_keep_five_characters_when_the_table_is_narrowed",
                    [](TVortaRTF& e) {
                      // id at 100 characters needs 12010 twips, and name rises to the 610-twip
                      // least width. 12620 exceeds the 8270 of a portrait page, so the page turns
                      // landscape, and 36 + 12620 = 12656 fits within 13238.
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=100");
                      e.ColumnsWidth.Add("name=1");
                    },
                    // 12010 and 610 twips: the number column is never narrowed, so the page
                    // turns to landscape, where both fit.
                    [](Doc& d) {
                      d.page = "\\landscape\r\n\\paperw16838\r\n\\paperh11906\r\n";
                      d.rights = {12046, 12656};
                    }},
        VariantCase{"least_width_follows_the_larger_font",
                    [](TVortaRTF& e) {
                      // A 20-pt header font doubles the least width to 5 * 240 + 10 = 1210 twips,
                      // which beats id's 2 * 120 + 10. name's set width of 12 characters still
                      // counts at 120 twips per character: 1450.
                      e.Options.SetHeaderFont(Font("Arial", 20, fsBold));
                      e.ColumnsWidth.Clear();
                      e.ColumnsWidth.Add("id=2");
                      e.ColumnsWidth.Add("name=12");
                    },
                    [](Doc& d) {
                      d.captionFont = "\\f0\\fs40\r\n";
                      d.rights = {36 + 1210, 36 + 1210 + 1450};
                    }},
        VariantCase{"header_lines",
                    [](TVortaRTF& e) {
                      // Each header line is followed by "\par". One more "\par" separates the
                      // header lines from the table.
                      e.Header.Add("A");
                      e.Header.Add("B");
                    },
                    [](Doc& d) { d.header = "A\r\n\\par\r\nB\r\n\\par\r\n\\par\r\n"; }},
        VariantCase{"header_and_footer_lines_are_text",
                    [](TVortaRTF& e) {
                      e.Header.Add("Report {x} \\b caf\xc3\xa9");
                      e.Footer.Add("F1");
                      e.Footer.Add("}");
                    },
                    [](Doc& d) {
                      d.header = "Report \\{x\\} \\\\b caf\\u233?\r\n\\par\r\n\\par\r\n";
                      d.footer = "\\par\r\nF1\r\n\\par\r\n\\}\r\n";
                    }},
        VariantCase{"without_captions", [](TVortaRTF& e) { e.AllowCaptions = false; },
                    [](Doc& d) { d.captions.clear(); }},
        VariantCase{"caption_text_escaped",
                    [](TVortaRTF& e) { e.Captions.Add("id=\\N{o}\xc2\xb0"); },
                    [](Doc& d) {
                      d.captions =
                          "\\pard\\intbl\\li30\\ri30{\\b \\\\N\\{o\\}\\u176?}\\cell"
                          "\\pard\\intbl\\li30\\ri30{\\b name}\\cell\\row\r\n";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RTFTest, TheAwkwardFixtureDocument) {
  auto ds = AwkwardTable();
  TVortaRTF e;
  // The NULL text and the caption with quotes, braces and a backslash cover escaping in both the
  // data and caption rows. The golden file holds the exact result.
  e.Formats.SetNullString("NULL");
  e.Captions.Add("TXT=Text \"q\" {b} \\x");
  e.Header.Add("Awkward \xe2\x82\xac");
  e.Footer.Add("end");
  const std::string doc = Export(e, *ds);
  ExpectOneClosedGroup(doc);
  ExpectGolden(doc, "rtf/awkward.rtf");
}

TEST_F(RTFTest, TheMarkupFixtureDocument) {
  auto ds = MarkupTable();
  TVortaRTF e;
  const std::string doc = Export(e, *ds);
  ExpectOneClosedGroup(doc);
  ExpectGolden(doc, "rtf/markup.rtf");
}

// One single-column table per case, so each escape is checked for that column type's formatted
// text.
TEST_F(RTFTest, EveryCellIsEscapedWhateverItsColumnType) {
  struct Case {
    TFieldType type;
    std::string value;
    std::string format;
    std::string cell;
  };
  const Case cases[] = {
      {ftString, "a\\b{c}", "", "a\\\\b\\{c\\}"},
      {ftString, "x\r\ny", "", "x\\line y"},
      {ftString, "x\ny", "", "x\\line y"},
      {ftMemo, "caf\xc3\xa9\r\n\xf0\x9f\x98\x80", "", "caf\\u233?\\line \\u-10179?\\u-8704?"},
      {ftInteger, "1234", "\\{#,##0}", "\\\\\\{1,234\\}"},
      {ftFloat, "2.5", "0.00 \xe2\x82\xac", "2.50 \\u8364?"},
      {ftFloat, "NaN", "", "NaN"},
      {ftDate, "2024-02-29", "dd\\mm", "29\\\\02"},
      {ftBoolean, "True", "", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("V", c.type, 20, 5);
    ds->AppendRow({c.value});
    ds->Open();
    TVortaRTF e;
    e.AllowCaptions = false;
    // Forcing left alignment gives every case the same "\ql{" prefix to search for, whatever its
    // type.
    e.ColumnsAlign.Add("V=L");
    // User formats run before escaping. A backslash or brace that formatting produces is escaped
    // like one in the data, as "\{#,##0}" shows.
    if (!c.format.empty()) e.UserFormats.Add("V=" + c.format);
    const std::string doc = Export(e, *ds);
    // The search covers the whole cell, so extra or missing escapes around the value fail the
    // case.
    EXPECT_NE(doc.find("\\pard\\intbl\\li30\\ri30\\ql{" + c.cell + "}\\cell\\row\r\n"), std::string::npos) << doc;
    ExpectOneClosedGroup(doc);
  }
}

TEST_F(RTFTest, NullIsTheNullTextAndDistinctFromEmpty) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("V", ftString, 10, 5);
  // std::nullopt is a NULL cell; the next row holds an empty string.
  ds->AppendRow({std::nullopt});
  ds->AppendRow({""});
  ds->Open();
  TVortaRTF e;
  e.AllowCaptions = false;
  e.Formats.SetNullString("{null}");
  const std::string doc = Export(e, *ds);
  // The two rows must be adjacent: the NULL row shows the escaped NULL text, and the empty row
  // right after it shows an empty group.
  EXPECT_NE(doc.find("\\ql{\\{null\\}}\\cell\\row\r\n\\pard\\intbl\\li30\\ri30\\ql{}\\cell\\row\r\n"), std::string::npos)
      << doc;
}

TEST_F(RTFTest, EmptySourceWritesTheCaptionRowOnly) {
  auto ds = IdNameTable({});
  TVortaRTF e;
  SetUpIdName(e);
  Doc d;
  // With no data rows, only the caption row lies between the row definition and the table end.
  d.rows.clear();
  EXPECT_EQ(Export(e, *ds), d.Text());
}

TEST_F(RTFTest, OnGetCellParamsIsPublishedButNotFired) {
  auto ds = IdNameTable({{"1", "abc"}});
  TVortaRTF e;
  SetUpIdName(e);
  int calls = 0;
  // A handler is assigned, yet the document equals the default one and the counter stays 0.
  e.OnGetCellParams = [&](TObject*, int, int, const std::string&, TVortaColAlign&, TFont&, TColor&) { ++calls; };
  EXPECT_EQ(Export(e, *ds), Doc().Text());
  EXPECT_EQ(calls, 0);
}

// Right-to-left text (Hebrew, Arabic) is set at the size and in the font of the Latin beside it:
// its run names them as its associated font, which word processors use for those scripts. Other text
// is written as it was.
TEST_F(RTFTest, RightToLeftRunsNameTheirFontAndSize) {
  // Three rows: right-to-left text alone, plain Latin, and Latin followed by right-to-left text.
  // Only the first and third get right-to-left runs.
  auto ds = IdNameTable({{"1", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}, {"2", "abc"}, {"3", "x \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"}});
  TVortaRTF e;
  e.Options.SetDefaultFont(Font("Courier New", 9));
  e.Options.SetHeaderFont(Font("Arial", 12, fsBold));
  e.Captions.Add("name=\xD7\xA9\xD7\x9D");
  e.Header.Add("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 report");
  e.Footer.Add("plain");
  const std::string doc = Export(e, *ds);
  ExpectOneClosedGroup(doc);
  // \af1 and \afs18 name the data font and its size, 9 pt as half-points. The header line is
  // written in the data font.
  EXPECT_NE(doc.find("{\\rtlch\\af1\\afs18\\ltrch\\f1\\fs18 \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? report}\r\n"),
            std::string::npos);
  // Caption runs name font 0 at 12 pt ("\afs24"), inside the bold caption group.
  EXPECT_NE(doc.find("{\\b \\rtlch\\af0\\afs24\\ltrch\\f0\\fs24 \\u1513?\\u1501?}\\cell"), std::string::npos);
  EXPECT_NE(doc.find("\\ql{\\rtlch\\af1\\afs18\\ltrch\\f1\\fs18 \\u1513?\\u1500?\\u1493?\\u1501?}\\cell"),
            std::string::npos);
  EXPECT_NE(doc.find("\\ql{\\rtlch\\af1\\afs18\\ltrch\\f1\\fs18 x \\u1605?"), std::string::npos);
  EXPECT_NE(doc.find("\\ql{abc}\\cell"), std::string::npos);
  EXPECT_NE(doc.find("{\\b id}\\cell"), std::string::npos);
  // Exactly four runs: the header line, the caption, and two data cells. The "abc" cell, the "id"
  // caption and the footer get none.
  EXPECT_EQ(CountOf(doc, "\\rtlch"), 4);
}

TEST_F(RTFTest, AnExporterRunsAgainWithFreshTables) {
  TVortaRTF e;
  SetUpIdName(e);
  auto a = IdNameTable({{"1", "abc"}});
  // The second run on the same exporter must equal the first. Nothing from the first export, such
  // as its font or column tables, may carry over.
  const std::string first = Export(e, *a);
  auto b = IdNameTable({{"1", "abc"}});
  EXPECT_EQ(Export(e, *b), first);
}

// ------------------------------------------------------------------------------------------------
// Stops and errors

struct EndCase {
  const char* name;
  // Each kind ends the export a different way: stop, stop then withdrawn, a throw from a row
  // handler or from the begin handler, or a value that cannot be converted.
  enum { stop, stopWithdrawn, errorInRow, errorInBegin, badValue } kind;
};

class RTFEndTest : public RTFTest, public ::testing::WithParamInterface<EndCase> {};

// The document is complete however the export ends, its closing lines written once.
TEST_P(RTFEndTest, TheDocumentEndsOnce) {
  const EndCase c = GetParam();
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 5);
  ds->AddFieldDef("V", ftFloat, 0, 8);
  // In the badValue case, only row 2's float value is "x"; the other rows hold "1.5".
  for (int i = 0; i < 4; ++i) ds->AppendRow({std::to_string(i), c.kind == EndCase::badValue && i == 2 ? "x" : "1.5"});
  ds->Open();
  TVortaRTF e;
  e.Footer.Add("end");
  e.OnExportedRecord = [&](TObject*, int n) {
    // The handler acts only at n == 1. The expected count of 1 + 2 rows shows that the row for n
    // == 1 is already in the document when it stops or throws.
    if (n != 1) return;
    if (c.kind == EndCase::errorInRow) throw std::runtime_error("boom");
    if (c.kind == EndCase::stop || c.kind == EndCase::stopWithdrawn) e.Abort();
  };
  // OnStopExport setting its flag to true withdraws the stop, and all four rows are written.
  if (c.kind == EndCase::stopWithdrawn) e.OnStopExport = [](TObject*, bool& can) { can = true; };
  if (c.kind == EndCase::errorInBegin) e.OnBeginExport = [](TObject*) { throw std::runtime_error("early"); };
  e.DataSet = ds.get();
  TMemoryStream m;
  switch (c.kind) {
    case EndCase::errorInRow:
    // The exception leaves the export, but the document in the stream is still checked below for
    // its closing lines.
    case EndCase::errorInBegin: EXPECT_THROW(e.ExportToStream(m), std::runtime_error); break;
    case EndCase::badValue: EXPECT_THROW(e.ExportToStream(m), EConvertError); break;
    default: e.ExportToStream(m);
  }
  const std::string doc = m.DataString();
  ExpectOneClosedGroup(doc);
  // End of table, a blank paragraph, the footer and the closing brace. It must appear once and
  // last, however the export ended.
  const std::string ending = "\\pard\r\n\\par\r\n\\par\r\nend\r\n}";
  EXPECT_EQ(CountOf(doc, ending), 1);
  EXPECT_EQ(doc.substr(doc.size() - ending.size()), ending);
  const int rows = CountOf(doc, "\\row\r\n");
  switch (c.kind) {
    case EndCase::stop:
    case EndCase::errorInRow:
    // Stopping or failing during the third record leaves the caption row and the first two data
    // rows.
    case EndCase::badValue: EXPECT_EQ(rows, 1 + 2); break;
    case EndCase::stopWithdrawn: EXPECT_EQ(rows, 1 + 4); break;
    case EndCase::errorInBegin:
      EXPECT_EQ(rows, 0);
      // A throw from the begin handler leaves only the header, font table and color table before
      // the ending. No page size, data font or header lines are written.
      EXPECT_EQ(doc,
                "{\\rtf1\\ansi\\deff0\\deftab720\r\n{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
                "{\\colortbl\\red0\\green0\\blue0;}\r\n" +
                    ending);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RTFEndTest,
                         ::testing::Values(EndCase{"stop", EndCase::stop},
                                           EndCase{"stop_withdrawn", EndCase::stopWithdrawn},
                                           EndCase{"error_in_row", EndCase::errorInRow},
                                           EndCase{"error_in_begin", EndCase::errorInBegin},
                                           EndCase{"bad_value", EndCase::badValue}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Options and properties

// The widths of every band's row definition ("\\trowd" and its "\\cellx" lines), band by band.
std::vector<std::vector<long>> BandWidths(const std::string& doc) {
  std::vector<std::vector<long>> r;
  for (std::size_t p = doc.find("\\trowd"); p != std::string::npos;) {
    const std::size_t next = doc.find("\\trowd", p + 1);
    r.push_back(CellWidths(doc.substr(p, next == std::string::npos ? std::string::npos : next - p)));
    p = next;
  }
  return r;
}

// The width of an ASCII text in Arial (the metrics of Helvetica) at 10 pt, in twips.
long ArialTwips(std::string_view text, bool bold = false) {
  // The width table gives each byte's advance in thousandths of an em in WinAnsi encoding.
  const std::array<int, 256>& widths = PDFFontWidths(bold ? poHelveticaBold : poHelvetica, poWinAnsiEncoding);
  long thousandths = 0;
  for (unsigned char ch : text) thousandths += widths[ch];
  // At 10 pt an em is 200 twips, so thousandths * 200 / 1000 = thousandths / 5. For example, a
  // total of 3614 thousandths gives 722 twips; integer division rounds down.
  return thousandths * 10 / 50;
}

// A number's cell holds its text in the data font with the cell's indents (60 twips), and the rules
// and a little room for rounding, not much more.
void ExpectHolds(long cell, std::string_view number) {
  // The 60 twips are the two 30-twip indents "\li30\ri30". The upper bound allows up to 120 more
  // twips for rules and rounding.
  EXPECT_GE(cell, ArialTwips(number) + 60) << number;
  EXPECT_LE(cell, ArialTwips(number) + 60 + 120) << number;
}

// Tables wider than the page: the number columns are as wide as their widest value in Arial
// ("100,001", about 840 twips with its cell's room) and keep that width; the page turns to landscape
// when they do not fit a portrait page (8270 twips: 9 columns); beyond a landscape page (13202: 15
// columns) the columns continue in bands that each fit it, each beginning with the first column, and
// a warning says so.
TEST_F(RTFTest, WideTablesTurnToLandscapeAndContinueInBandsThatFitThePage) {
  struct Case {
    int columns;
    bool landscape;
    std::size_t bands;
  };
  const Case cases[] = {
      {9, false, 1},
      {10, true, 1},
      {15, true, 1},
      {16, true, 2},  // the first column and 14 others in a band
      {60, true, 5},
  };
  // Each case exports a fresh table with a fresh exporter, so its warnings belong to that export
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    auto ds = WideTable(c.columns);
    TVortaRTF e;
    const std::string doc = Export(e, *ds);
    ExpectOneClosedGroup(doc);
    EXPECT_EQ(doc.find("\\landscape\r\n\\paperw16838\r\n\\paperh11906\r\n") != std::string::npos, c.landscape);
    EXPECT_EQ(doc.find("\\paperw11906\r\n\\paperh16838\r\n") != std::string::npos, !c.landscape);
    const std::vector<std::vector<long>> bands = BandWidths(doc);
    ASSERT_EQ(bands.size(), c.bands);
    std::size_t cells = 0;
    for (const std::vector<long>& band : bands) {
      long total = 0;
      for (long w : band) {
        // Every column, in every band, has the width of the first column.
        EXPECT_EQ(w, bands[0][0]);
        total += w;
      }
      // 8270 = 11906 - 3600 - 36 and 13202 = 16838 - 3600 - 36: the text width less the table's
      // left edge.
      EXPECT_LE(total, c.landscape ? 13202 : 8270);
      cells += band.size();
    }
    ExpectHolds(bands[0][0], "100,001");
    // Every column once, the first in every band.
    EXPECT_EQ(cells, static_cast<std::size_t>(c.columns) + c.bands - 1);
    EXPECT_EQ(CountOf(doc, "\\pard\r\n\\par\r\n\\page\r\n"), static_cast<int>(c.bands) - 1);
    EXPECT_EQ(CountOf(doc, "{\\b C1}\\cell"), static_cast<int>(c.bands));
    EXPECT_EQ(CountOf(doc, "{100,001}\\cell"), static_cast<int>(c.bands));
    // Widths are computed from the values, so no number is replaced by the fill.
    EXPECT_EQ(CountOf(doc, "###"), 0);
    if (c.bands == 1) EXPECT_TRUE(e.Warnings.empty());
    else
      EXPECT_EQ(e.Warnings,
                std::vector<std::string>{Format("the %d columns do not fit the width of a landscape page: they continue "
                                                "in %d bands of columns, one after another on new pages, each beginning "
                                                "with the first column (C1)",
                                                {c.columns, static_cast<int>(c.bands)})});
  }
}

// amount (numeric), n (bigint), label (varchar(200)): numbers at their types' limits, a NULL.
std::unique_ptr<TMemDataSet> LimitsTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("amount", ftBCD, 0, 10);
  ds->AddFieldDef("n", ftLargeint, 0, 20);
  ds->AddFieldDef("label", ftString, 200, 200);
  // The extremes of a numeric(12,2)-like value and of a 64-bit integer, formatted with separators,
  // are the widest texts of their columns.
  ds->AppendRow({"-9999999999.99", "-9223372036854775808", "short"});
  ds->AppendRow({"1.5", "12", "a somewhat longer text"});
  // A NULL amount shows the NULL text even in a number column.
  ds->AppendRow({std::nullopt, "123456", "x"});
  ds->Open();
  return ds;
}

// Columns without a width set are as wide as the widest text they show, the formatted values and
// the caption; a number wider than a width the user set shows "###" (a NULL shows its text), and
// one warning counts such cells.
TEST_F(RTFTest, NumbersNeverWrapAndThoseWiderThanASetWidthShowAFill) {
  auto ds = LimitsTable();
  struct Case {
    std::string widths;  // "n=<characters>" or empty
    long n;              // the width of n's cells; 0: as wide as its widest value
    std::vector<std::string> shown;  // in the document, in order
    int hidden;
  };
  const Case cases[] = {
      {"", 0, {"{-9,999,999,999.99}", "{-9,223,372,036,854,775,808}", "{123,456}"}, 0},
      // 8 characters: 970 twips hold "123,456" in Arial, the others not
      {"n=8", 970, {"{-9,999,999,999.99}", "{###}", "{12}", "{123,456}"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widths);
    TVortaRTF e;
    e.Formats.SetNullString("NULL");
    if (!c.widths.empty()) e.ColumnsWidth.Add(c.widths);
    const std::string doc = Export(e, *ds);
    const std::vector<long> cells = CellWidths(doc);
    ASSERT_EQ(cells.size(), 3u);
    ExpectHolds(cells[0], "-9,999,999,999.99");
    if (c.n == 0) ExpectHolds(cells[1], "-9,223,372,036,854,775,808");
    else EXPECT_EQ(cells[1], c.n);
    EXPECT_GE(cells[2], ArialTwips("a somewhat longer text") + 60);
    std::size_t at = 0;
    for (const std::string& piece : c.shown) {
      // Each piece is searched from the last match, so the pieces must appear in the given order.
      at = doc.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece;
    }
    EXPECT_NE(doc.find("{NULL}"), std::string::npos);
    EXPECT_EQ(CountOf(doc, "{###}"), c.hidden);
    if (c.hidden == 0) EXPECT_TRUE(e.Warnings.empty());
    else EXPECT_EQ(e.Warnings, std::vector<std::string>{"1 numbers do not fit their columns and show \"###\""});
  }
}

// The rows and cells a caller asks for while the rows are written (GetDataRow, GetColData) are what
// the document shows: "###" for a number wider than its cell, a NULL as its text.
TEST_F(RTFTest, CellsAskedForShowTheFillTheDocumentShows) {
  auto ds = LimitsTable();
  TVortaRTF e;
  e.Formats.SetNullString("NULL");
  e.ColumnsWidth.Add("n=8");
  std::vector<std::string> rows, cells;
  // The handler reads the row as the document will show it. GetDataRow and GetExportValue are
  // called on the row about to be written.
  e.OnBeforeExportRow = [&](TObject*, TVortaRow& row, bool&) {
    std::vector<std::string> raw;
    for (int i = 0; i < row.Count(); ++i) raw.push_back(row[i].Value);
    // The raw values are put back after GetDataRow, so the row written and the cells asked for
    // next start from the unformatted values again.
    rows.push_back(e.GetDataRow(true));
    for (int i = 0; i < row.Count(); ++i) row[i].Value = raw[static_cast<std::size_t>(i)];
    for (int i = 0; i < 2; ++i) {
      cells.push_back(row[i].GetExportValue(true));
      // Restoring after each cell keeps every GetExportValue call working from the raw value.
      row[i].Value = raw[static_cast<std::size_t>(i)];
    }
  };
  const std::string doc = Export(e, *ds);
  ASSERT_EQ(rows.size(), 3u);
  for (const std::string& row : rows) EXPECT_NE(doc.find(row + "\\row\r\n"), std::string::npos) << row;
  const std::string number = "\\pard\\intbl\\li30\\ri30\\qr{";
  // Three rows times two number columns, in row order. n's -9,223,... shows "###" because it
  // exceeds the 970 twips of "n=8", while 12 and 123,456 fit.
  EXPECT_EQ(cells, (std::vector<std::string>{number + "-9,999,999,999.99}\\cell", number + "###}\\cell",
                                             number + "1.50}\\cell", number + "12}\\cell",
                                             number + "NULL}\\cell", number + "123,456}\\cell"}));
  EXPECT_EQ(CountOf(doc, "{###}"), 1);
}

TEST(RTFOptions, DefaultsAssignAndPublishedProperties) {
  TRTFOptions o;
  EXPECT_EQ(o.DefaultFont().Name, "Arial");
  EXPECT_EQ(o.DefaultFont().Size, 10);
  EXPECT_EQ(o.DefaultFont().Style, 0);
  EXPECT_EQ(o.HeaderFont().Name, "Arial");
  EXPECT_EQ(o.HeaderFont().Size, 10);
  EXPECT_EQ(o.HeaderFont().Style, fsBold);
  EXPECT_EQ(o.PageOrientation, poPortrait);
  // The published property gives the enumeration as its ordinal: portrait is 0.
  EXPECT_EQ(GetProp<int>(o, "PageOrientation"), 0);

  TRTFOptions p;
  p.SetDefaultFont(Font("Courier", 9, fsItalic));
  p.HeaderFont().Name = "Times";
  // 1 selects landscape. 9 lies outside the enumeration and leaves the value unchanged.
  SetPropValue(p, "PageOrientation", std::any(1));
  EXPECT_EQ(p.PageOrientation, poLandscape);
  SetPropValue(p, "PageOrientation", std::any(9));
  EXPECT_EQ(p.PageOrientation, poLandscape) << "values outside the enumeration are ignored";
  o.Assign(p);
  EXPECT_EQ(o.DefaultFont(), p.DefaultFont());
  EXPECT_EQ(o.HeaderFont().Name, "Times");
  EXPECT_EQ(o.PageOrientation, poLandscape);
  // Assign copies the fonts into o's own font objects instead of sharing p's.
  EXPECT_NE(&o.DefaultFont(), &p.DefaultFont());

  TFont f = Font("Verdana", 8);
  SetPropValue(o, "HeaderFont", std::any(&f));
  EXPECT_EQ(o.HeaderFont(), f);
  EXPECT_NE(GetProp<TFont*>(o, "HeaderFont"), &f) << "the setter copies into the owned font";
  // Assign accepts only another options object; a font raises EAssignError.
  EXPECT_THROW(o.Assign(f), EAssignError);
}

TEST(RTFExporter, PublishesItsSettings) {
  TVortaRTF e;
  // These names must be published properties of the exporter.
  for (const char* name : {"FileName", "Header", "Footer", "AllowCaptions", "Captions", "UserFormats", "Formats",
                           "Options", "ColumnsWidth", "ColumnsAlign", "OnGetCellParams"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  for (const char* name : {"Title", "AutoCalcColWidth", "ColumnsLength", "OnFetchedRecord"})
    EXPECT_FALSE(IsPublishedProp(e, name)) << name;
  TRTFOptions o;
  o.PageOrientation = poLandscape;
  // Setting Options through the property copies into the exporter's own object, so reading it back
  // gives &e.Options, not &o.
  SetPropValue(e, "Options", std::any(&o));
  EXPECT_EQ(e.Options.PageOrientation, poLandscape);
  EXPECT_EQ(GetProp<TRTFOptions*>(e, "Options"), &e.Options);
}

// ------------------------------------------------------------------------------------------------
// Read back by LibreOffice

// What the reader saw in one document.
struct ReadDoc {
  // Paragraphs outside any table, empty ones included; Texts filters the empties.
  std::vector<std::string> paragraphs;               // outside tables, in order
  std::map<std::pair<int, int>, std::string> cells;  // table 0: (row, column) -> text
  std::map<std::tuple<int, int, int>, std::string> allCells;  // (table, row, column) -> text
  int tables = 0;
};

std::map<std::string, ReadDoc> ReadRTF(const std::string& outDir, const std::vector<std::string>& files) {
  // The reader script gets the output directory first, then each file path. stderr is merged into
  // the output, so any reader error lands in the parsed lines.
  std::string cmd = "/usr/bin/python3 " + ShellQuote(DataPath("../tools/read_rtf.py")) + " " + ShellQuote(outDir);
  for (const auto& f : files) cmd += " " + ShellQuote(f);
  const std::string out = RunCommand(cmd + " 2>&1");
  std::map<std::string, ReadDoc> result;
  std::istringstream in(out);
  std::string line;
  ReadDoc* current = nullptr;
  // "-" stands for empty text; every other field is hex-encoded text.
  auto text = [](const std::string& hex) { return hex == "-" ? std::string() : FromHex(hex); };
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "file") {
      // substr(5) skips "file " to get the path. Later "p" and "c" lines belong to that file until
      // the next "file" line.
      current = &result[line.substr(5)];
    } else if (kind == "p" && current) {
      std::string hex;
      f >> hex;
      current->paragraphs.push_back(text(hex));
    } else if (kind == "c" && current) {
      int t = 0, r = 0, c = 0;
      std::string hex;
      f >> t >> r >> c >> hex;
      // The table count is one more than the highest table index seen, so a document whose table
      // has no cells counts 0 tables.
      current->tables = std::max(current->tables, t + 1);
      if (t == 0) current->cells[{r, c}] = text(hex);
      current->allCells[{t, r, c}] = text(hex);
    } else {
      // Any line that is not a known record, or comes before the first "file" line, fails the test
      // and shows the reader's text.
      ADD_FAILURE() << "reader said: " << line;
    }
  }
  return result;
}

void ExpectCells(const ReadDoc& doc, const std::vector<std::vector<std::string>>& expected) {
  // Only one table may be present, and ExpectCells compares table 0 alone.
  EXPECT_EQ(doc.tables, 1);
  std::size_t count = 0;
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      ++count;
      const auto it = doc.cells.find({static_cast<int>(r), static_cast<int>(c)});
      ASSERT_NE(it, doc.cells.end()) << "row " << r << " column " << c;
      // LibreOffice's import shows each blank at a cell's ends as a six-per-em space and a blank.
      EXPECT_EQ(StringReplaceAll(it->second, "\xE2\x80\x86", ""), expected[r][c]) << "row " << r << " column " << c;
    }
  // Matching counts mean table 0 has no cell beyond the expected grid.
  EXPECT_EQ(doc.cells.size(), count) << "cells outside the table";
}

// Non-empty paragraphs outside the table.
std::vector<std::string> Texts(const ReadDoc& doc) {
  // Blank paragraphs, such as the ones around the table, are dropped so only written text is
  // compared.
  std::vector<std::string> r;
  for (const auto& p : doc.paragraphs)
    if (!p.empty()) r.push_back(p);
  return r;
}

TEST_F(RTFTest, LibreOfficeReadsEveryCellBack) {
  // All documents go into one directory, and the reader runs once for all of them. The order of
  // the files vector decides the files[i] indices below.
  const std::string dir = NewTempDir("rtf");
  std::vector<std::string> files;

  auto sample = IdNameTable({{"1", "abc"}, {"-20", "x y"}});
  TVortaRTF s;
  SetUpIdName(s);
  files.push_back(RunToFile(s, *sample, dir, "sample.rtf"));

  auto awkward = AwkwardTable();
  TVortaRTF a;
  a.Formats.SetNullString("NULL");
  a.Captions.Add("TXT=Text \"q\" {b} \\x");
  a.Header.Add("Awkward \xe2\x82\xac {1}");
  a.Header.Add("C:\\temp");
  a.Footer.Add("end \xf0\x9f\x98\x80");
  a.Options.PageOrientation = poLandscape;
  // The file name ends in ".doc", but the content is the same RTF, as ExpectOneClosedGroup checks
  // below.
  files.push_back(RunToFile(a, *awkward, dir, "awkward.doc"));

  auto markup = MarkupTable();
  TVortaRTF k;
  k.Options.SetDefaultFont(Font("Courier New", 9, fsBold));
  files.push_back(RunToFile(k, *markup, dir, "markup.rtf"));

  auto stopped = MakeRows(5);
  TVortaRTF st;
  st.Footer.Add("stopped");
  st.OnExportedRecord = [&](TObject*, int n) {
    if (n == 1) st.Abort();
  };
  // Stopping at record 1 leaves two data rows and still writes the footer "stopped".
  files.push_back(RunToFile(st, *stopped, dir, "stopped.rtf"));

  auto failing = MakeRows(5);
  TVortaRTF er;
  er.Footer.Add("failed");
  er.OnExportedRecord = [&](TObject*, int n) {
    if (n == 2) throw std::runtime_error("boom");
  };
  // The throw at n == 2 leaves three data rows. The footer "failed" is still written into the kept
  // file.
  EXPECT_THROW(RunIntoOwnFile(er, *failing, dir, "failed.rtf"), std::runtime_error);
  files.push_back(dir + "/failed.rtf");

  auto early = MakeRows(2);
  TVortaRTF ea;
  ea.Header.Add("never written");
  ea.OnBeginExport = [](TObject*) { throw std::runtime_error("early"); };
  EXPECT_THROW(RunIntoOwnFile(ea, *early, dir, "early.rtf"), std::runtime_error);
  files.push_back(dir + "/early.rtf");

  auto controls = std::make_unique<TMemDataSet>();
  controls->AddFieldDef("T", ftString, 20);
  // The literal is split so each "\x" escape ends before the next letter. The explicit length of 8
  // keeps all the control bytes in the string.
  controls->AppendRow({std::string("a\x01" "b\x1f" "c\x7f" "d\x1b", 8)});
  controls->Open();
  TVortaRTF ct;
  files.push_back(RunToFile(ct, *controls, dir, "controls.rtf"));

  auto wide = WideTable(42);
  TVortaRTF wd;
  files.push_back(RunToFile(wd, *wide, dir, "wide.rtf"));

  auto noColumns = MakeRows(2);
  TVortaRTF nc;
  // The only exported field does not exist, so the document has no table, only the footer.
  nc.ExportedFields.Add("MISSING");
  nc.Footer.Add("no columns");
  files.push_back(RunToFile(nc, *noColumns, dir, "nocolumns.rtf"));

  for (const auto& f : files) {
    SCOPED_TRACE(f);
    // Each file on disk must be a complete, ASCII-only document before the reader sees it.
    ExpectOneClosedGroup(ReadBytes(f));
  }
  auto read = ReadRTF(dir + "/lo", files);
  // One reading per file. A file the reader could not open would shorten the map.
  ASSERT_EQ(read.size(), files.size());

  {
    SCOPED_TRACE("sample");
    // The sample document has only its table: no header or footer paragraphs.
    ExpectCells(read[files[0]], {{"id", "name"}, {"1", "abc"}, {"-20", "x y"}});
    EXPECT_TRUE(Texts(read[files[0]]).empty());
  }
  {
    SCOPED_TRACE("awkward");
    ExpectCells(read[files[1]],
                {
                    {"ID", "Text \"q\" {b} \\x", "NUM", "FLAG", "DAY"},
                    {"1", "say \"hi\"", "1,234.50", "True", "2024-02-29"},
                    {"9,223,372,036,854,775,807", "a,b;c", "NaN", "False", "NULL"},
                    {"-9,223,372,036,854,775,808", "line1\nline2\nline3", "0.00", "NULL", "1999-12-31"},
                    {"NULL", "", "NULL", "True", "2000-01-01"},
                    {"42", "NULL", "Infinity", "False", "2024-01-02"},
                    {"0", "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's", "100,000,000,000,000,000,000.00",
                     "True", "2024-01-03"},
                    {"-5", "  padded  ", "0.50", "False", "2024-12-31"},
                });
    EXPECT_EQ(Texts(read[files[1]]),
              (std::vector<std::string>{"Awkward \xe2\x82\xac {1}", "C:\\temp", "end \xf0\x9f\x98\x80"}));
  }
  {
    SCOPED_TRACE("markup");
    ExpectCells(read[files[2]], {{"N", "T"},
                                 {"1", "\\par }{\\b bold?} \\'41"},
                                 {"2", "C:\\dir\\file.txt"},
                                 {"3", "a\tb"},
                                 {"4", "smile \xf0\x9f\x98\x80 \xe2\x82\xac \xce\xa9"},
                                 {"5", "}"},
                                 {"6", "{"},
                                 {"7", "x\ny\nz"}});
  }
  {
    SCOPED_TRACE("stopped");
    // Two data rows, as in the stopped EndCase; the footer is the only text outside the table.
    ExpectCells(read[files[3]], {{"ID", "NAME"}, {"1", "row1"}, {"2", "row2"}});
    EXPECT_EQ(Texts(read[files[3]]), std::vector<std::string>{"stopped"});
  }
  {
    SCOPED_TRACE("failed");
    // Three data rows from the throw at n == 2, then the footer.
    ExpectCells(read[files[4]], {{"ID", "NAME"}, {"1", "row1"}, {"2", "row2"}, {"3", "row3"}});
    EXPECT_EQ(Texts(read[files[4]]), std::vector<std::string>{"failed"});
  }
  {
    SCOPED_TRACE("early");
    // A throw in the begin handler leaves no table and no header text in the kept file.
    EXPECT_EQ(read[files[5]].tables, 0);
    EXPECT_TRUE(Texts(read[files[5]]).empty());
  }
  {
    SCOPED_TRACE("controls");
    // U+2401, U+241F, U+2421 and U+241B: the control pictures.
    ExpectCells(read[files[6]], {{"T"}, {"a\xe2\x90\x81" "b\xe2\x90\x9f" "c\xe2\x90\xa1" "d\xe2\x90\x9b"}});
  }
  {
    SCOPED_TRACE("42 columns");
    // Bands of the first column and 14 others: the tables side by side give every row whole.
    std::vector<std::vector<std::string>> rows(3), joined(3);
    for (int i = 1; i <= 42; ++i) {
      // i is zero-padded to three digits after the separator: i = 7 gives "100,007", and i = 42
      // gives "-20,042".
      const std::string three = (i < 10 ? "00" : "0") + std::to_string(i);
      rows[0].push_back("C" + std::to_string(i));
      rows[1].push_back("100," + three);
      rows[2].push_back("-20," + three);
    }
    const ReadDoc& doc = read[files[7]];
    EXPECT_EQ(doc.tables, 3);
    // allCells is ordered by (table, row, column). Cells of later tables therefore append after
    // earlier ones, in column order, row by row.
    for (const auto& [key, value] : doc.allCells) {
      const auto [t, r, c] = key;
      const std::string text = StringReplaceAll(value, "\xE2\x80\x86", "");
      ASSERT_LT(r, 3);
      if (c == 0) EXPECT_EQ(text, rows[static_cast<std::size_t>(r)][0]) << t;
      else joined[static_cast<std::size_t>(r)].push_back(text);
      // Column 0 repeats C1 in every table, so it is checked against the first column but joined
      // only once, from table 0.
      if (t == 0 && c == 0) joined[static_cast<std::size_t>(r)].insert(joined[static_cast<std::size_t>(r)].begin(), text);
    }
    // Joined across the three bands, every row has all 42 columns in order: 15 from the first
    // table and 14 from each of the other two.
    EXPECT_EQ(joined, rows);
  }
  {
    SCOPED_TRACE("no columns");
    // With no columns there is no table, yet the footer is still written.
    EXPECT_EQ(read[files[8]].tables, 0);
    EXPECT_EQ(Texts(read[files[8]]), std::vector<std::string>{"no columns"});
  }
  // The directory stays in place when any check failed, so the documents and the reader's output
  // can be inspected.
  RemoveTempDirUnlessFailed(dir);
}

}  // namespace
