// The markup exporters (HTML, XML, RTF, LaTeX, SQL) write each row in one pass, escaping the cells
// straight into the output and long values in pieces; what they write is what the general path
// (GetColData, GetDataRow, the escape functions on the whole value) gives, byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "html/VortaHTML.h"
#include "latex/VortaLaTeX.h"
#include "VortaMarkup.h"
#include "rtf/VortaRTF.h"
#include "rtf/RtfList.h"
#include "sql/VortaSQL.h"
#include "xml/VortaXML.h"
#include "dataset.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"

using namespace textexport;

namespace {

// A text of about n bytes whose pieces meet at awkward places: every escaped character of the
// formats, a line break CR LF and characters of two to four bytes across each 64 KiB boundary.
std::string LongValue(std::size_t n) {
  const std::string pattern = "ab<&>\"'`|\\{}#$%^_~--,,[*\t\x01\x7f caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n";
  std::string s;
  while (s.size() < n) s += pattern;
  for (std::size_t at = kMarkupPieceBytes - 1; at + 4 < s.size(); at += kMarkupPieceBytes) {
    s.replace(at, 2, "\r\n");
    if (at + 2 * kMarkupPieceBytes / 3 + 3 < s.size()) s.replace(at + 2 * kMarkupPieceBytes / 3, 3, "\xe2\x82\xac");
  }
  return s;
}

// ID (integer), TXT (string), NOTE (memo: a LaTeX paragraph column), NUM (float): short awkward
// values, NULLs, empty texts and long values.
std::unique_ptr<TMemDataSet> MarkupTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("TXT", ftString, 40, 12);
  ds->AddFieldDef("NOTE", ftMemo, 0, 6);
  ds->AddFieldDef("NUM", ftFloat, 0, 10);
  const std::nullopt_t null = std::nullopt;
  const std::string invalid = "\xc3 \xa9 \xc0\xad \xed\xa0\x80 \xef\xbf\xbe";  // bytes that are no (valid) UTF-8
  ds->AppendRow({"1", "say \"hi\" & <b>", "line1\r\nline2\nline3\r[x]", "1234.5"});
  ds->AppendRow({"2", null, null, null});
  ds->AppendRow({"3", "", "", "-0.001"});
  ds->AppendRow({"4", invalid, "  * starred -- and ,, " + invalid, "NaN"});
  ds->AppendRow({"5", LongValue(3 * kMarkupPieceBytes + 100), LongValue(2 * kMarkupPieceBytes), "0.5"});
  ds->AppendRow({"6", "a\tb\x1f" "c", std::string(200, 'w') + " " + std::string(5000, 'x'), "1e+20"});
  ds->Open();
  return ds;
}

// Before each row is written, the rows as GetDataRow composes them (whole) and the cells' texts
// as GetExportValue and GetColData give them; the raw values are put back for the write.
struct RowTexts {
  std::string Output;
  std::vector<std::string> Rows;
  std::vector<std::vector<std::string>> Cells;
  std::vector<std::vector<std::optional<std::string>>> Raw;  // the source values (NULL: none)
  std::vector<int> Widths;                                    // the columns' widths
};

RowTexts ExportAskingForRows(TVorta& e, bool formatted, const std::string& nullText) {
  auto ds = MarkupTable();
  e.DataSet = ds.get();
  e.Formats.SetNullString(nullText);
  RowTexts r;
  e.OnBeforeExportRow = [&](TObject*, TVortaRow& row, bool&) {
    std::vector<std::string> raw;
    for (int i = 0; i < row.Count(); ++i) raw.push_back(row[i].Value);
    r.Rows.push_back(e.GetDataRow(formatted));
    std::vector<std::string> cells;
    for (int i = 0; i < row.Count(); ++i) {
      row[i].Value = raw[static_cast<std::size_t>(i)];
      cells.push_back(row[i].GetExportValue(formatted));
      row[i].Value = raw[static_cast<std::size_t>(i)];
    }
    r.Cells.push_back(cells);
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < row.Count(); ++i) {
      if (e.Columns().IsNull(i)) values.emplace_back();
      else values.emplace_back(raw[static_cast<std::size_t>(i)]);
    }
    r.Raw.push_back(values);
    r.Widths.clear();
    for (int i = 0; i < e.Columns().Count(); ++i) r.Widths.push_back(e.Columns()[i].Width);
  };
  TMemoryStream m;
  e.ExportToStream(m);
  r.Output = m.DataString();
  return r;
}

// The output of an export that asks for nothing before the rows: its cells are views of the data
// set's texts, where ExportAskingForRows copies them.
std::string PlainOutput(TVorta& e, const std::string& nullText) {
  auto ds = MarkupTable();
  e.DataSet = ds.get();
  e.Formats.SetNullString(nullText);
  TMemoryStream m;
  e.ExportToStream(m);
  return m.DataString();
}

// The rows, each framed, one after another somewhere in the output.
void ExpectRowsInOutput(const RowTexts& r, const std::string& before, const std::string& after) {
  std::string rows;
  for (const std::string& row : r.Rows) rows += before + row + after;
  EXPECT_NE(r.Output.find(rows), std::string::npos);
}

class MarkupRows : public ::testing::TestWithParam<std::string> {
protected:
  ScopedFormatSettings locale_{PlainSettings()};
};

TEST_P(MarkupRows, HTMLRowsWithoutCellEventsAreTheRowsGetColDataGives) {
  auto exportPage = [&](bool withEvent) {
    TVortaHTML e;
    auto ds = MarkupTable();
    e.DataSet = ds.get();
    e.Formats.SetNullString(GetParam());
    if (withEvent) e.OnGetCellParams = [](TObject*, int, int, const std::string&, TVortaColAlign&, TFont&, TColor&) {};
    TMemoryStream m;
    e.ExportToStream(m);
    return m.DataString();
  };
  const std::string plain = exportPage(false);
  EXPECT_EQ(plain, exportPage(true));
  EXPECT_NE(plain.find("<td class=\"TrOdd\" align=Right>1</td>"), std::string::npos);
  EXPECT_NE(plain.find("say &quot;hi&quot; &amp; &lt;b&gt;"), std::string::npos);
}

TEST_P(MarkupRows, XMLRowsAreTheAttributesOfTheCellsTexts) {
  TVortaXML e, plain;
  const RowTexts r = ExportAskingForRows(e, true, GetParam());
  EXPECT_EQ(PlainOutput(plain, GetParam()), r.Output);
  ASSERT_EQ(r.Rows.size(), 6u);
  ExpectRowsInOutput(r, "<ROW ", "/>\r\n");
  const char* names[] = {"ID", "TXT", "NOTE", "NUM"};
  for (std::size_t k = 0; k < r.Rows.size(); ++k) {
    std::string row;
    for (std::size_t i = 0; i < r.Cells[k].size(); ++i) {
      // A NULL without a NULL text is no attribute.
      if (GetParam().empty() && k == 1 && i > 0) continue;
      row += std::string(row.empty() ? "" : " ") + names[i] + "=\"" + r.Cells[k][i] + "\"";
    }
    EXPECT_EQ(r.Rows[k], row) << "row " << k;
  }
}

TEST_P(MarkupRows, RTFRowsAreTheCellsGetColDataGives) {
  TVortaRTF e, plain;
  const RowTexts r = ExportAskingForRows(e, true, GetParam());
  EXPECT_EQ(PlainOutput(plain, GetParam()), r.Output);
  ASSERT_EQ(r.Rows.size(), 6u);
  ExpectRowsInOutput(r, "", "\\row\r\n");
  for (std::size_t k = 0; k < r.Rows.size(); ++k) {
    std::string cells;
    for (const std::string& c : r.Cells[k]) cells += c;
    EXPECT_EQ(r.Rows[k], cells) << "row " << k;
  }
  EXPECT_NE(r.Rows[4].find(RTFText(LongValue(3 * kMarkupPieceBytes + 100))), std::string::npos);
}

TEST_P(MarkupRows, LaTeXRowsAreTheCellsTextsAndTheParagraphPieces) {
  TVortaLaTeX e, plain;
  const RowTexts r = ExportAskingForRows(e, true, GetParam());
  EXPECT_EQ(PlainOutput(plain, GetParam()), r.Output);
  ASSERT_EQ(r.Rows.size(), 6u);
  ExpectRowsInOutput(r, "", "\r\n\\\\\r\n\\hline\r\n");
  const std::string specials = e.GetSpecialCharacters();
  for (std::size_t k = 0; k < r.Rows.size(); ++k) {
    // The first line holds every cell, the numbers (ID, NUM) in boxes at the right of their columns;
    // the paragraph cells (TXT, NOTE) go on in lines of their own.
    const auto paragraph = [&](std::size_t i) {
      return LaTeXParagraphPieces(r.Raw[k][i] ? *r.Raw[k][i] : GetParam(), specials, r.Widths[i], true);
    };
    const std::vector<std::string> txt = paragraph(1), note = paragraph(2);
    auto cell = [&](std::size_t i) { return r.Cells[k][i].substr(0, r.Cells[k][i].size() - 3); };  // without " & "
    auto number = [&](std::size_t i) { return "\\makebox[\\linewidth][r]{" + cell(i) + "}"; };
    std::string row;
    for (std::size_t p = 0; p < std::max(txt.size(), note.size()); ++p) {
      if (p > 0) row += "\r\n\\\\\r\n";
      row += (p == 0 ? number(0) : "") + " & " + (p < txt.size() ? txt[p] : "") + " & " +
             (p < note.size() ? note[p] : "") + " & " + (p == 0 ? number(3) : "");
    }
    EXPECT_EQ(r.Rows[k], row) << "row " << k;
  }
}

TEST_P(MarkupRows, SQLStatementsAreTheCellsLiterals) {
  TVortaSQL e, plain;
  e.TableName = plain.TableName = "t";
  const RowTexts r = ExportAskingForRows(e, false, GetParam());
  EXPECT_EQ(PlainOutput(plain, GetParam()), r.Output);
  ASSERT_EQ(r.Rows.size(), 6u);
  ExpectRowsInOutput(r, "", "\r\n\r\n");
  for (std::size_t k = 0; k < r.Rows.size(); ++k) {
    std::string cells;
    for (const std::string& c : r.Cells[k]) cells += c;
    cells.pop_back();
    EXPECT_EQ(r.Rows[k], "INSERT INTO t\r\n  (\"ID\",\"TXT\",\"NOTE\",\"NUM\")\r\nVALUES(" + cells + ");") << "row " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(NullTexts, MarkupRows, ::testing::Values(std::string(), std::string("<null> & {x}")));

// Long texts are escaped in slices cut where the escape of the parts is the escape of the whole.
TEST(MarkupSlices, EveryFormatsEscapeOfTheSlicesIsTheEscapeOfTheWhole) {
  const std::string text = LongValue(5 * kMarkupPieceBytes);
  auto sliced = [&](auto escape) {
    std::string whole, pieces, written;
    escape(whole, text);
    TMemoryStream m;
    TVortaHTML owner;
    TVortaWriter w(owner, m);
    TMarkupRow row(pieces, &w);
    row.AppendEscaped(text, escape);
    row.Flush();
    EXPECT_EQ(m.DataString(), whole);
  };
  sliced(AppendHTMLText);
  sliced(AppendRTFText);
  sliced([](std::string& o, std::string_view t) { AppendXMLAttributeText(o, t); });
}

TEST(MarkupSlices, ACutFallsBeforeACharacterAndBetweenLineBreaks) {
  struct Case {
    std::string text;
    std::size_t from, cut;
  };
  const Case cases[] = {
      {"abc", 1, 1},
      {"a\xc3\xa9z", 2, 3},                // not inside a two-byte character
      {"a\xf0\x9f\x98\x80z", 2, 5},        // nor inside a four-byte one
      {"a\r\nz", 2, 3},                    // nor between CR and LF
      {"a\r\rz", 2, 2},                    // two breaks may part
      {"\xe2\x82\xac", 1, 3},              // no place left: the end
      {"a\x80\x80\x80\x80\x80z", 2, 6},    // stray continuation bytes stay with what they follow
  };
  for (const Case& c : cases) EXPECT_EQ(MarkupSliceEnd(c.text, c.from), c.cut) << ::testing::PrintToString(c.text);
}

// The escapes of single values, exact bytes (control characters, bytes that are no UTF-8, the
// characters each format escapes).
TEST(MarkupEscapes, ExactBytesOfEachFormat) {
  struct Case {
    std::string in, html, xml, rtf, latex;
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text", "plain text", "plain text"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;&quot;c'", "a<b>&\"c'",
       "a$<$b$>$\\&\\textquotedbl{}c\\textquotesingle{}"},
      {"x\r\ny\rz\n", "x<br>y<br>z<br>", "x&#13;&#10;y&#13;z&#10;", "x\\line y\\line z\\line ",
       "\\begin{tabular}[t]{@{}l@{}}x\\\\y\\\\z\\\\\\end{tabular}"},
      {"t\tu\x01v\x7f", "t\tu\xe2\x90\x81v\x7f", "t&#9;u\xe2\x90\x81v\x7f", "t\\tab u\\u9217?v\\u9249?",
       "t u\\textasciicircum{}\\textasciicircum{}01v\\textasciicircum{}\\textasciicircum{}7f"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80",
       "caf\\u233? \\u-10179?\\u-8704?", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      // A lone byte stands for its Latin-1 character; an overlong "-" is a "-".
      {"\xe9-\xc0\xad", "\xe9-\xc0\xad", "\xc3\xa9--", "\\u233?-\\u45?", "\xc3\xa9-{}-"},
      {"{\\}#$%^_~", "{\\}#$%^_~", "{\\}#$%^_~", "\\{\\\\\\}#$%^_~",
       "\\{\\textbackslash{}\\}\\#\\$\\%\\textasciicircum{}\\_\\textasciitilde{}"},
  };
  for (const Case& c : cases) {
    std::string html;
    AppendHTMLText(html, c.in);
    EXPECT_EQ(html, c.html) << ::testing::PrintToString(c.in);
    EXPECT_EQ(XMLAttributeText(c.in), c.xml) << ::testing::PrintToString(c.in);
    EXPECT_EQ(RTFText(c.in), c.rtf) << ::testing::PrintToString(c.in);
    EXPECT_EQ(LaTeXText(c.in, "#$%&\\^_{}~"), c.latex) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
