/*
 * Tests of the ASCII exporter in its four kinds, TXT, CSV, DIF and SYLK. The tests compare whole
 * files with golden files and with what outside readers parse back. They also cover the escapes,
 * NULL and empty texts, record counting, stops and errors, saved settings, long values written in
 * pieces, and the width pass that formats values ahead of the rows. Each test builds an in-memory
 * data set, sets exporter properties, exports through Export, ExportToStream or Execute, and
 * compares bytes or cells. The fixture holds PlainSettings while each test runs, so grouping and
 * decimal separators are fixed unless a test installs others in an inner scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/VortaASCII.h"
#include "VortaCommon.h"
#include "inifile.h"
#include "locale.h"
#include "streams.h"
#include "text.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// Exports into a file named name in dir and returns its path.
std::string RunToFile(TVortaASCII& e, TDataSet& ds, const std::string& dir, const std::string& name) {
  e.DataSet = &ds;
  e.FileName = dir + "/" + name;
  // Execute is the call that writes to FileName, where the other helpers export to a stream. The
  // returned path is the key under which ReadCells reports a file's cells.
  e.Execute();
  return e.FileName;
}

// Maps a kind to its file suffix. The suffix also names the parameterised instances, golden files
// and trace labels. A value outside the four kinds gives an empty suffix.
const char* Extension(TVortaASCIIType t) {
  switch (t) {
    case etTXT: return "txt";
    case etCSV: return "csv";
    case etDIF: return "dif";
    case etSYLK: return "slk";
  }
  return "";
}

class ASCIITest : public ::testing::Test {
protected:
  // Every test of this fixture formats under PlainSettings. Tests that need other separators
  // install them in a nested scope.
  ScopedFormatSettings locale_{PlainSettings()};
};

// The awkward fixture's export settings: NULL shown as NULL, a caption with a quote and separators.
void SetUpAwkward(TVortaASCII& e, TVortaASCIIType type) {
  // The kind is set first because SetExportType can reset other settings, such as
  // AutoCalcColWidth. The caption entry renames column TXT in name=value form, and its quote,
  // semicolon and comma reach the quoting of CSV and the semicolon doubling of SYLK.
  e.SetExportType(type);
  e.Formats.SetNullString("NULL");
  e.Captions.Add("TXT=Text \"q\"; a,b");
}

// ------------------------------------------------------------------------------------------------
// Whole files

class ASCIISampleTest : public ASCIITest, public ::testing::WithParamInterface<TVortaASCIIType> {};

TEST_P(ASCIISampleTest, WholeFileOfTheTwoRowSample) {
  auto ds = SampleTable();
  TVortaASCII e;
  e.SetExportType(GetParam());
  // The golden name is built from the kind, for example ascii/sample.csv for etCSV.
  ExpectGolden(Export(e, *ds), std::string("ascii/sample.") + Extension(GetParam()));
}

TEST_P(ASCIISampleTest, WholeFileOfTheAwkwardFixture) {
  auto ds = AwkwardTable();
  TVortaASCII e;
  SetUpAwkward(e, GetParam());
  ExpectGolden(Export(e, *ds), std::string("ascii/awkward.") + Extension(GetParam()));
}

// The name generator makes each instance end in its suffix, for example .../csv, so a failure
// names the kind.
INSTANTIATE_TEST_SUITE_P(Kinds, ASCIISampleTest, ::testing::Values(etTXT, etCSV, etDIF, etSYLK),
                         [](const auto& info) { return std::string(Extension(info.param)); });

TEST_F(ASCIITest, CSVWithoutQuotingQuotesOnlyValuesThatWouldBreakTheFile) {
  auto ds = AwkwardTable();
  TVortaASCII e;
  SetUpAwkward(e, etCSV);
  // With CSVQuoteStrings off, values go out bare unless a quote, separator or line break in them
  // would split the record. The golden file holds those quoted ones.
  e.CSVQuoteStrings = false;
  ExpectGolden(Export(e, *ds), "ascii/awkward_bare.csv");
}

TEST_F(ASCIITest, DIFAndSQLNumbersDoNotDependOnTheLocaleSeparators) {
  std::string plain, german;
  {
    // The fixture's number texts use the decimal separator passed here. The German block below
    // builds them with ',' and formats under German separators, and both exports must give the
    // same bytes.
    auto ds = AwkwardTable('.');
    TVortaASCII e;
    SetUpAwkward(e, etDIF);
    plain = Export(e, *ds);
  }
  {
    ScopedFormatSettings de(GermanSeparators());
    auto ds = AwkwardTable(',');
    TVortaASCII e;
    SetUpAwkward(e, etDIF);
    german = Export(e, *ds);
  }
  EXPECT_EQ(german, plain);
  // A DIF numeric tuple is "0,<value>" followed by the line "V", written with '.' and no grouping
  // whatever the locale.
  EXPECT_NE(plain.find("0,1234.50\r\nV\r\n"), std::string::npos);
  // The largest 64-bit integer has to come through in full, without grouping and without passing
  // through a double.
  EXPECT_NE(plain.find("0,9223372036854775807\r\nV\r\n"), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Readers written elsewhere

struct CSVVariant {
  // The first three fields configure the exporter. The last two tell the reader which delimiter
  // and quote character to split on.
  const char* name;
  char comma;
  char quote;
  bool quoteStrings;
  char readerDelim;
  char readerQuote;
};

TEST_F(ASCIITest, PythonsCsvModuleReadsEveryValueBack) {
  // "comma0" gives the exporter a comma of code 0. The reader splits on ',', so the file must use
  // ',' and must not hold a NUL byte. "tab_noquote" turns quoting off through a quote of code 0.
  const CSVVariant variants[] = {
      {"default", ',', '"', true, ',', '"'},        {"bare", ',', '"', false, ',', '"'},
      {"semicolon", ';', '\'', true, ';', '\''},    {"tab_noquote", '\t', '\0', true, '\t', '"'},
      {"comma0", '\0', '"', true, ',', '"'},        {"pipe_bare", '|', '\'', false, '|', '\''},
  };
  const std::string dir = NewTempDir("csv");
  const auto expected = AwkwardTexts();
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    auto ds = AwkwardTable();
    TVortaASCII e;
    SetUpAwkward(e, etCSV);
    e.CSVComma = v.comma;
    e.CSVQuote = v.quote;
    e.CSVQuoteStrings = v.quoteStrings;
    const std::string path = RunToFile(e, *ds, dir, std::string(v.name) + ".csv");
    const std::string bytes = ReadBytes(path);
    // A separator or quote of code 0 must never put a NUL byte into the file.
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    // ReadCells runs the reader with these arguments and returns, per path, the cells keyed by
    // (row, column).
    auto files = ReadCells({"csv", std::string(1, v.readerDelim), std::string(1, v.readerQuote), path});
    const Cells& cells = files[path];
    std::size_t nonEmpty = 0;
    for (std::size_t r = 0; r < expected.size(); ++r)
      for (std::size_t c = 0; c < expected[r].size(); ++c) {
        const auto it = cells.find({static_cast<int>(r), static_cast<int>(c)});
        // A cell the reader did not report counts as empty, so empty expected texts match absent
        // cells.
        const std::string got = it == cells.end() ? std::string() : it->second;
        EXPECT_EQ(got, expected[r][c]) << "row " << r << " column " << c;
        if (!expected[r][c].empty()) ++nonEmpty;
      }
    // The reader reports only non-empty cells. Matching their number with the non-empty expected
    // texts catches extra cells, such as a record split in two by a stray line break.
    EXPECT_EQ(cells.size(), nonEmpty) << "cells outside the table";
  }
  // The temporary folder is kept when the test failed, so the written files can be inspected.
  RemoveTempDirUnlessFailed(dir);
}

// Compares a spreadsheet reader's cells with the expected texts: numbers numerically (readers
// store doubles), everything else exactly.
void ExpectSheetCells(const Cells& cells, const std::vector<std::vector<std::string>>& expected,
                      const std::vector<bool>& numericColumn) {
  // Row 0 holds the captions and is always compared as text. A cell is compared numerically only
  // when its column is marked numeric and its expected text is a plain number.
  std::size_t nonEmpty = 0;
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      const std::string& want = expected[r][c];
      if (!want.empty()) ++nonEmpty;
      const auto it = cells.find({static_cast<int>(r), static_cast<int>(c)});
      const std::string got = it == cells.end() ? std::string() : it->second;
      char* end = nullptr;
      const bool wantIsNumber = r > 0 && numericColumn[c] && IsPlainNumber(want);
      if (wantIsNumber) {
        const double wantNumber = std::strtod(want.c_str(), nullptr);
        const double gotNumber = std::strtod(got.c_str(), &end);
        // strtod on an empty text returns 0 with end at the terminator, so the emptiness check is
        // what catches a missing cell.
        EXPECT_TRUE(*end == '\0' && !got.empty()) << "row " << r << " column " << c << ": " << got;
        // The tolerance is relative: for 1234 it is about 1.2e-11. For an expected 0 it is 0, so
        // only an exact zero passes.
        EXPECT_NEAR(gotNumber, wantNumber, std::fabs(wantNumber) * 1e-14) << "row " << r << " column " << c;
      } else {
        EXPECT_EQ(got, want) << "row " << r << " column " << c;
      }
    }
  EXPECT_EQ(cells.size(), nonEmpty) << "cells outside the table";
}

// The awkward fixture as DIF holds numbers in plain form; strings lose their line breaks to blanks.
std::vector<std::vector<std::string>> AwkwardDIFTexts() {
  auto t = AwkwardTexts();
  // Row 0 holds the captions and is left alone. Columns 0 and 2 are the numeric ones, read back as
  // plain numbers without grouping, so "1,234.50" becomes "1234.50".
  for (std::size_t r = 1; r < t.size(); ++r) {
    for (std::size_t c : {0u, 2u}) {
      std::string plain;
      for (char ch : t[r][c])
        if (ch != ',') plain += ch;
      t[r][c] = plain;
    }
  }
  // Each line break of that value is written as one blank in DIF, so the three lines join with
  // spaces.
  t[3][1] = "line1 line2 line3";
  return t;
}

// As SYLK every cell is text; LibreOffice shows line breaks as LF.
std::vector<std::vector<std::string>> AwkwardSYLKTexts() {
  auto t = AwkwardTexts();
  // SYLK keeps each line break as an escape, and the reader turns each one into LF, including the
  // CR LF pair.
  t[3][1] = "line1\nline2\nline3";
  return t;
}

TEST_F(ASCIITest, LibreOfficeReadsDIFAndSYLKBackIntoTheSameCells) {
  const std::string dir = NewTempDir("sheets");
  std::vector<std::string> files;
  // Order matters: files[0..3] below are the sample DIF, the awkward DIF, the sample SYLK and the
  // awkward SYLK, in the order this loop pushes them.
  for (TVortaASCIIType type : {etDIF, etSYLK}) {
    auto sample = SampleTable();
    TVortaASCII s;
    s.SetExportType(type);
    // Distinct base names: the reader names its output after them.
    files.push_back(RunToFile(s, *sample, dir, std::string("sample_") + Extension(type) + "." + Extension(type)));
    auto awkward = AwkwardTable();
    TVortaASCII a;
    SetUpAwkward(a, type);
    files.push_back(RunToFile(a, *awkward, dir, std::string("awkward_") + Extension(type) + "." + Extension(type)));
  }
  // A single reader run converts all four files into the "lo" subfolder and reports the cells of
  // each.
  std::vector<std::string> args = {"soffice", dir + "/lo"};
  args.insert(args.end(), files.begin(), files.end());
  auto read = ReadCells(args);
  const std::vector<std::vector<std::string>> difSample = {{"ID", "NAME"}, {"1234", "pen"}, {"7", "ink"}};
  // SYLK writes every value as a quoted string (K"1,234"), so the reader keeps the grouped text
  // instead of a number.
  const std::vector<std::vector<std::string>> slkSample = {{"ID", "NAME"}, {"1,234", "pen"}, {"7", "ink"}};
  {
    SCOPED_TRACE("sample.dif");
    ExpectSheetCells(read[files[0]], difSample, {true, false});
  }
  {
    SCOPED_TRACE("awkward.dif");
    // Columns 0 and 2 are compared as numbers, the rest as exact text.
    ExpectSheetCells(read[files[1]], AwkwardDIFTexts(), {true, false, true, false, false});
  }
  {
    SCOPED_TRACE("sample.slk");
    ExpectSheetCells(read[files[2]], slkSample, {false, false});
  }
  {
    SCOPED_TRACE("awkward.slk");
    ExpectSheetCells(read[files[3]], AwkwardSYLKTexts(), {false, false, false, false, false});
  }
  RemoveTempDirUnlessFailed(dir);
}

TEST_F(ASCIITest, GnumericReadsTheSampleDIFAndSYLKBackIntoTheSameCells) {
  const std::string dir = NewTempDir("gnumeric");
  auto a = SampleTable();
  TVortaASCII dif;
  dif.SetExportType(etDIF);
  const std::string difPath = RunToFile(dif, *a, dir, "sample.dif");
  auto b = SampleTable();
  TVortaASCII slk;
  slk.SetExportType(etSYLK);
  const std::string slkPath = RunToFile(slk, *b, dir, "sample.slk");
  // The second reader gets the sample files only, with the same expectations as the first reader
  // has for them.
  auto read = ReadCells({"ssconvert", dir + "/gn", difPath, slkPath});
  ExpectSheetCells(read[difPath], {{"ID", "NAME"}, {"1234", "pen"}, {"7", "ink"}}, {true, false});
  ExpectSheetCells(read[slkPath], {{"ID", "NAME"}, {"1,234", "pen"}, {"7", "ink"}}, {false, false});
  RemoveTempDirUnlessFailed(dir);
}

// ------------------------------------------------------------------------------------------------
// Escapes

TEST(ASCIIEscapes, DIFAndSYLKStringsNeverHoldARecordBreak) {
  struct Case {
    const char* text;
    const char* dif;
    const char* sylk;
  };
  // DIF doubles quotes and leaves semicolons alone. SYLK doubles semicolons and leaves quotes
  // alone. A CR LF pair, a lone CR and a lone LF each become one blank in DIF and one escape
  // sequence in SYLK, so "\r\n\r\n" gives two of each. An empty text stays empty.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a\"b", "a\"\"b", "a\"b"},
      {"\"", "\"\"", "\""},
      {"a;b", "a;b", "a;;b"},
      {"x\r\ny", "x y", "x\x1b :y"},
      {"x\ny\rz", "x y z", "x\x1b :y\x1b :z"},
      {"\r\n\r\n", "  ", "\x1b :\x1b :"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DIFString(c.text), c.dif) << c.text;
    EXPECT_EQ(SYLKString(c.text), c.sylk) << c.text;
  }
}

// ------------------------------------------------------------------------------------------------
// Edge cases

TEST_F(ASCIITest, CSVQuoteOffWritesBareValuesAndCaptions) {
  // Turning quoting off through a quote of code 0, or through CSVQuoteStrings false, must give the
  // same bare file.
  for (bool quoteOff : {true, false}) {
    auto ds = SampleTable();
    TVortaASCII e;
    e.SetExportType(etCSV);
    // The integer format "0" drops the grouping, so 1234 is written as "1234" rather than the
    // "1,234" of the other tests.
    e.Formats.SetIntegerFormat("0");
    if (quoteOff) e.CSVQuote = '\0';
    else e.CSVQuoteStrings = false;
    EXPECT_EQ(Export(e, *ds), "ID,NAME\r\n1234,pen\r\n7,ink\r\n");
  }
}

TEST_F(ASCIITest, CSVWithAnEmptyNullTextTellsNullFromTheEmptyString) {
  struct Case {
    const char* name;
    const char* nullString;
    bool quoteStrings;
    const char* expected;
  };
  // With quoting on and an empty NULL text, the NULL row is written as nothing and the empty
  // string as "". A non-empty NULL text is quoted like any other value. Without quoting, the two
  // cases cannot be told apart.
  const Case cases[] = {
      {"quoted strings: NULL bare, empty string quoted", "", true, "\"N\"\r\n\r\n\"\"\r\n\"a\"\r\n"},
      {"a NULL text is quoted like any value", "NULL", true, "\"N\"\r\n\"NULL\"\r\n\"\"\r\n\"a\"\r\n"},
      {"without quotes both are empty", "", false, "N\r\n\r\n\r\na\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("N", ftString, 5);
    // The three rows are NULL, the empty string and a plain value, in that order. The expected
    // texts follow the caption line.
    ds->AppendRow({std::nullopt});
    ds->AppendRow({""});
    ds->AppendRow({"a"});
    ds->Open();
    TVortaASCII e;
    e.SetExportType(etCSV);
    e.Formats.SetNullString(c.nullString);
    e.CSVQuoteStrings = c.quoteStrings;
    EXPECT_EQ(Export(e, *ds), c.expected);
  }
}

TEST_F(ASCIITest, DIFCountsTheValuesWhoseLineBreaksBecomeBlanks) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("NOTE", ftMemo);
  ds->AddFieldDef("NAME", ftString, 20);
  ds->AppendRow({"1", "a\r\nb\nc", "x"});
  ds->AppendRow({"2", "one line", "y"});
  ds->AppendRow({"3", "d\re", std::nullopt});
  ds->Open();
  TVortaASCII e;
  e.SetExportType(etDIF);
  const std::string dif = Export(e, *ds);
  // The CR LF, LF and CR of row 1 each become one blank.
  EXPECT_NE(dif.find("\"a b c\"\r\n"), std::string::npos) << dif;
  // Rows 1 and 3 of NOTE hold line breaks, so the count is 2. The NULL in NAME has no bearing on
  // it.
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"column \"NOTE\": 2 values hold line breaks, each written as a blank"});
  // The other formats keep the line breaks and say nothing.
  for (TVortaASCIIType type : {etTXT, etCSV, etSYLK}) {
    // The exporter and data set are reused. Each export starts its Warnings over, so an empty list
    // here shows that these kinds added none.
    e.SetExportType(type);
    Export(e, *ds);
    EXPECT_TRUE(e.Warnings.empty()) << Extension(type);
  }
}

TEST_F(ASCIITest, CSVHeaderAndFooterLinesEndWithTheSeparator) {
  auto ds = SampleTable();
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.CSVComma = ';';
  e.Header.Add("head");
  e.Footer.Add("foot");
  // Header and footer lines end with the CSV separator, here ';', while captions and values are
  // quoted and grouped.
  EXPECT_EQ(Export(e, *ds), "head;\r\n\"ID\";\"NAME\"\r\n\"1,234\";\"pen\"\r\n\"7\";\"ink\"\r\nfoot;\r\n");
}

TEST_F(ASCIITest, WithoutCaptionsSYLKStartsAtRowOneAndDIFRightAfterTheHeader) {
  auto a = SampleTable();
  TVortaASCII slk;
  slk.SetExportType(etSYLK);
  slk.AllowCaptions = false;
  // Without captions, SYLK's first row of cells is Y1. Each value is a K record with a quoted
  // string.
  EXPECT_EQ(Export(slk, *a), "ID;PVASCIIEXPORT\r\nC;X1;Y1;K\"1,234\"\r\nC;X2;Y1;K\"pen\"\r\nC;X1;Y2;K\"7\"\r\n"
                          "C;X2;Y2;K\"ink\"\r\nE\r\n");
  auto b = SampleTable();
  TVortaASCII dif;
  dif.SetExportType(etDIF);
  dif.AllowCaptions = false;
  const std::string out = Export(dif, *b);
  // Without captions, the first BOT after DATA starts the first data row, and its first value is
  // the numeric tuple "0,1234".
  EXPECT_NE(out.find("DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n0,1234\r\nV\r\n"), std::string::npos) << out;
}

TEST_F(ASCIITest, TXTSpacingZeroAndLongValuesPushTheLine) {
  auto ds = SampleTable();
  TVortaASCII e;
  e.ColumnsWidth.Add("ID=0");
  e.ColumnsWidth.Add("NAME=0");
  e.TXTSpacing = 0;
  // Widths 0 are computed from the texts including captions. ID is 5 wide ("1,234") and NAME is 4
  // wide ("NAME"). With no spacing the fields touch: "   ID" then "NAME", and "pen" is padded to
  // "pen ".
  EXPECT_EQ(Export(e, *ds), "   IDNAME\r\n1,234pen \r\n    7ink \r\n");
}

TEST_F(ASCIITest, TXTPadsByCharactersSoUTF8TextLinesUp) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("W", ftString, 10);
  ds->AddFieldDef("N", ftInteger);
  ds->AppendRow({"caf\xc3\xa9", "1"});
  ds->AppendRow({"\xe6\x97\xa5\xe6\x9c\xac", "22"});
  ds->AppendRow({"ab", "3"});
  ds->Open();
  TVortaASCII e;
  e.ColumnsAlign.Add("W=C");
  e.ColumnsWidth.Add("W=0");
  e.ColumnsWidth.Add("N=0");
  // Padding counts characters, not bytes. W is 4 wide from the 4-character value. The 2-character
  // value centred in 4 gets one blank on each side, and the 1-character caption gets one blank on
  // the left and two on the right, so the odd blank goes right. N is 2 wide from "22",
  // right-aligned, and every field is followed by one blank of spacing.
  EXPECT_EQ(Export(e, *ds), " W    N \r\ncaf\xc3\xa9  1 \r\n \xe6\x97\xa5\xe6\x9c\xac  22 \r\n ab   3 \r\n");
}

TEST_F(ASCIITest, TXTTitleBlockAndHeaderAndFooterLines) {
  auto ds = SampleTable();
  TVortaASCII e;
  e.ColumnsWidth.Add("ID=0");
  e.ColumnsWidth.Add("NAME=0");
  e.Title = "Stock";
  e.Header.Add("h1");
  e.Footer.Add("f1");
  e.AllowCaptions = false;
  // The title block is the title line, 80 dashes and an empty line. The header line follows, then
  // the rows without captions, then the footer line.
  EXPECT_EQ(Export(e, *ds), "Stock\r\n" + std::string(80, '-') + "\r\n\r\nh1\r\n1,234 pen  \r\n    7 ink  \r\nf1\r\n");
}

TEST_F(ASCIITest, DIFTitleIsTheEscapedTableName) {
  auto ds = SampleTable();
  TVortaASCII e;
  e.SetExportType(etDIF);
  e.Title = "My \"list\"\r\nsecond";
  // The title becomes the DIF table name: quotes are doubled and the CR LF becomes a blank. rfind
  // with position 0 tests that the file begins with this block.
  EXPECT_EQ(Export(e, *ds).rfind("TABLE\r\n0,1\r\n\"My \"\"list\"\" second\"\r\nVECTORS\r\n", 0), 0u);
}

TEST_F(ASCIITest, EmptySourceGivesDIFWithNoTuplesAndTheCaptionTuple) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  ds->Open();
  TVortaASCII e;
  e.SetExportType(etDIF);
  // An empty source still writes a well-formed file: TUPLES counts 0, VECTORS counts the one
  // column, and the caption tuple is present.
  EXPECT_EQ(Export(e, *ds),
            "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,1\r\n\"\"\r\nTUPLES\r\n0,0\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"ID\"\r\n-1,0\r\nEOD\r\n");
}

// Takes the line after "TUPLES\r\n" (8 bytes), for example "0,3". The result is empty when the
// file has no TUPLES section.
std::string TupleCountLine(const std::string& dif) {
  const std::size_t p = dif.find("TUPLES\r\n");
  return p == std::string::npos ? std::string() : dif.substr(p + 8, dif.find("\r\n", p + 8) - p - 8);
}

TEST_F(ASCIITest, DIFTupleCountIsTheNumberOfRowsTheLoopWrites) {
  struct Case {
    const char* name;
    int skip, count;
    bool goFirst, currentOnly;
    int startRow;
  };
  // Every case uses three rows. "skip and limit" writes 1 row, "skip past the end" writes none,
  // and the current-row cases start at the row set by SetRecNo. The test requires only that the
  // header's count, DIFRowCount and the rows actually written agree.
  const Case cases[] = {
      {"all", 0, 0, true, false, 0},          {"limit above size", 0, 10, true, false, 0},
      {"skip one", 1, 0, true, false, 0},     {"negative limit", 0, -1, true, false, 0},
      {"skip and limit", 1, 1, true, false, 0}, {"from the current row", 0, 0, false, false, 1},
      {"current row only", 0, 0, false, true, 2}, {"current row only from first", 0, 0, true, true, 2},
      {"skip past the end", 5, 0, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeRows(3);
    ds->SetRecNo(c.startRow);
    TVortaASCII e;
    e.SetExportType(etDIF);
    e.SkipRecCount = c.skip;
    e.ExportRecCount = c.count;
    e.GoToFirstRecord = c.goFirst;
    e.CurrentRecordOnly = c.currentOnly;
    const std::string out = Export(e, *ds);
    // Each tuple begins with BOT, and one of them belongs to the captions.
    const int written = CountOf(out, "BOT\r\n") - 1;  // less the caption tuple
    EXPECT_EQ(TupleCountLine(out), "0," + std::to_string(written));
    EXPECT_EQ(e.DIFRowCount(), written);
  }
}

// Rows that count how often the data set moves to a next row.
class TCountingMoves : public TMemDataSet {
public:
  // Counts every move to a next row, so the test can see how many passes go through the rows.
  int Moves = 0;
  void Next() override {
    ++Moves;
    TMemDataSet::Next();
  }
};

TEST_F(ASCIITest, DIFCountsFromTheDataSetWithoutGoingThroughItsRows) {
  // From the first row the data set tells the number; the pass still reports each row and asks for
  // a stop as it goes. From the current row the pass goes through the rows.
  for (bool goFirst : {true, false}) {
    SCOPED_TRACE(goFirst ? "from the first row" : "from the current row");
    TCountingMoves ds;
    ds.AddFieldDef("ID", ftInteger);
    // Six rows, one skipped, leaves five tuples.
    for (int i = 0; i < 6; ++i) ds.AppendRow({std::to_string(i)});
    ds.Open();
    TVortaASCII e;
    e.SetExportType(etDIF);
    e.GoToFirstRecord = goFirst;
    e.SkipRecCount = 1;
    std::vector<int> fetched;
    e.OnFetchedRecord = [&](TObject*, int n) { fetched.push_back(n); };
    const std::string out = Export(e, ds);
    EXPECT_EQ(TupleCountLine(out), "0,5");
    // The five written rows are each reported once as fetched, whichever counting mode was used.
    EXPECT_EQ(fetched, (std::vector<int>{1, 2, 3, 4, 5}));
    // Skipping moves once in each pass, and every row the loop writes moves once.
    EXPECT_EQ(ds.Moves, goFirst ? 1 + 1 + 5 : 1 + 5 + 1 + 5);
  }
}

TEST_F(ASCIITest, SetTypeToCSVAndBackToTXTTurnsAutoCalcColWidthOn) {
  TVortaASCII e;
  EXPECT_TRUE(e.AutoCalcColWidth);
  e.SetExportType(etCSV);
  e.AutoCalcColWidth = false;
  e.SetExportType(etTXT);
  EXPECT_TRUE(e.AutoCalcColWidth);
  // Setting the property by name goes through the same setter as SetExportType. An int holding the
  // enum value is accepted.
  SetPropValue(e, "ExportType", std::any(static_cast<int>(etSYLK)));
  EXPECT_EQ(e.ExportType(), etSYLK);
}

TEST_F(ASCIITest, SkippedRowsFireTwiceForDIFAndOnceForTheOthers) {
  for (TVortaASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
    auto ds = MakeRows(5);
    TVortaASCII e;
    e.SetExportType(type);
    e.SkipRecCount = 2;
    std::vector<int> skipped;
    e.OnSkippedRecord = [&](TObject*, int n) { skipped.push_back(n); };
    Export(e, *ds);
    // DIF skips in its counting pass and again in its writing pass, so rows 1 and 2 are reported
    // twice. The other kinds skip once.
    const std::vector<int> expected =
        type == etDIF ? std::vector<int>{1, 2, 1, 2} : std::vector<int>{1, 2};
    EXPECT_EQ(skipped, expected) << Extension(type);
  }
}

// A stop or an error ends every kind with its closing lines written once.
TEST_F(ASCIITest, StopAndErrorStillEndTheFileOnce) {
  for (TVortaASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
    for (bool error : {false, true}) {
      SCOPED_TRACE(std::string(Extension(type)) + (error ? " error" : " stop"));
      auto ds = MakeRows(4);
      TVortaASCII e;
      e.SetExportType(type);
      e.Footer.Add("end");
      // After the first row is exported, the handler either aborts or throws. Either way the
      // footer or closing record must appear exactly once.
      e.OnExportedRecord = [&](TObject*, int n) {
        if (n == 1) {
          if (error) throw std::runtime_error("boom");
          e.Abort();
        }
      };
      e.DataSet = ds.get();
      TMemoryStream m;
      if (error) EXPECT_THROW(e.ExportToStream(m), std::runtime_error);
      else e.ExportToStream(m);
      const std::string out = m.DataString();
      switch (type) {
        case etTXT: EXPECT_EQ(CountOf(out, "end\r\n"), 1); break;
        case etCSV: EXPECT_EQ(CountOf(out, "end,\r\n"), 1); break;
        case etDIF: EXPECT_EQ(CountOf(out, "-1,0\r\nEOD\r\n"), 1); break;
        case etSYLK: EXPECT_EQ(CountOf(out, "\r\nE\r\n"), 1); break;
      }
      EXPECT_EQ(CountOf(out, "\r\n\r\n"), 0) << "no stray empty lines";
      // Every kind must end with its closing line: the footer for TXT, the footer with its
      // separator for CSV, EOD for DIF and E for SYLK.
      const std::string tail = type == etTXT ? "end\r\n" : type == etCSV ? "end,\r\n" : type == etDIF ? "EOD\r\n" : "E\r\n";
      EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0) << out;
    }
  }
}

TEST_F(ASCIITest, StopWhileCountingDIFRowsLeavesAWellFormedEmptyTable) {
  auto ds = MakeRows(4);
  TVortaASCII e;
  e.SetExportType(etDIF);
  // Aborting while DIF counts the rows leaves a count of 0. The file has no tuples at all, not
  // even the captions, yet it still ends with EOD.
  e.OnFetchedRecord = [&](TObject*, int n) {
    if (n == 2) e.Abort();
  };
  EXPECT_EQ(Export(e, *ds),
            "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,0\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
            "-1,0\r\nEOD\r\n");
}

TEST_F(ASCIITest, AStopWithdrawnWhileCountingKeepsCounting) {
  auto ds = MakeRows(4);
  TVortaASCII e;
  e.SetExportType(etDIF);
  e.OnFetchedRecord = [&](TObject*, int n) {
    if (n == 2) e.Abort();
  };
  // The stop handler withdraws the abort, so counting continues. All four rows are counted and
  // written, and with the caption tuple that makes five BOT lines.
  e.OnStopExport = [](TObject*, bool& canContinue) { canContinue = true; };
  const std::string out = Export(e, *ds);
  EXPECT_EQ(TupleCountLine(out), "0,4");
  EXPECT_EQ(CountOf(out, "BOT\r\n"), 5);
}

TEST_F(ASCIITest, SettingsSaveAndLoadThroughTheINISections) {
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.CSVComma = '\t';
  e.CSVQuote = '\'';
  e.CSVQuoteStrings = false;
  e.TXTSpacing = 3;
  e.AutoCalcColWidth = false;
  e.ColumnsAlign.Add("ID=R");
  e.ColumnsWidth.Add("ID=7");
  TIniFile ini;
  // Settings go to the ASCII section, a tab comma is written as "#9", booleans as "0" or "1", and
  // the align and width lists as numbered lines in their own sections.
  e.SaveProperties(ini);
  EXPECT_EQ(ini.ReadString("ASCII", "ExportType", ""), "1");
  EXPECT_EQ(ini.ReadString("ASCII", "Comma", ""), "#9");
  EXPECT_EQ(ini.ReadString("ASCII", "Quote", ""), "'");
  EXPECT_EQ(ini.ReadString("ASCII", "QuoteStrings", ""), "0");
  EXPECT_EQ(ini.ReadString("ASCII", "Spacing", ""), "3");
  EXPECT_EQ(ini.ReadString("ALIGN", "line0", ""), "ID=R");
  EXPECT_EQ(ini.ReadString("WIDTH", "line0", ""), "ID=7");

  TIniFile text;
  // Loading goes through the text form, so the values must survive being written out and parsed
  // back.
  text.LoadFromText(ini.ToText());
  TVortaASCII f;
  f.LoadProperties(text);
  EXPECT_EQ(f.ExportType(), etCSV);
  EXPECT_EQ(f.CSVComma, '\t');
  EXPECT_EQ(f.CSVQuote, '\'');
  EXPECT_FALSE(f.CSVQuoteStrings);
  EXPECT_EQ(f.TXTSpacing, 3);
  EXPECT_FALSE(f.AutoCalcColWidth);
  ASSERT_EQ(f.ColumnsAlign.Count(), 1);
  EXPECT_EQ(f.ColumnsAlign[0], "ID=R");
  ASSERT_EQ(f.ColumnsWidth.Count(), 1);
  EXPECT_EQ(f.ColumnsWidth[0], "ID=7");

  // Quote code 0 and the double quote survive the file.
  e.CSVQuote = '\0';
  e.CSVComma = '"';
  // Saving again into the same file overwrites the earlier values. The reload must then restore a
  // quote of code 0 and a double quote as the comma, which could otherwise be lost or confused
  // with quoting in the file's text.
  e.SaveProperties(ini);
  text.LoadFromText(ini.ToText());
  f.LoadProperties(text);
  EXPECT_EQ(f.CSVQuote, '\0');
  EXPECT_EQ(f.CSVComma, '"');
}

TEST_F(ASCIITest, PublishesItsSettingsButNotTheTitle) {
  TVortaASCII e;
  for (const char* name : {"FileName", "Header", "Footer", "AllowCaptions", "Captions", "Formats", "UserFormats",
                           "ColumnsWidth", "ColumnsAlign", "AutoCalcColWidth", "OnFetchedRecord", "ExportType",
                           "CSVComma", "CSVQuote", "CSVQuoteStrings", "TXTSpacing"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  // Title is a plain property, not a published one, while the export settings listed above are
  // published.
  EXPECT_FALSE(IsPublishedProp(e, "Title"));
  EXPECT_EQ(GetProp<char>(e, "CSVComma"), ',');
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Long values are written to the file in pieces; the bytes are those of the whole value.

namespace {

// A text longer than several pieces, with a CR LF across the first piece boundary (64 KiB) and
// quotes, separators and line breaks throughout.
std::string LongValue() {
  // 65535 bytes put the CR LF at bytes 65535 and 65536, astride the 64 KiB piece boundary. The
  // repeated tail brings quotes, separators and every kind of line break up to at least 300000
  // bytes.
  std::string v(65535, 'a');
  v += "\r\n";
  while (v.size() < 300000) v += "x\"y;z,w\r\nq\rr\n";
  return v;
}

// Doubles each quote, as CSV quoting does inside a quoted value.
std::string DoubledQuotes(const std::string& v) {
  std::string r;
  for (char c : v) {
    r += c;
    if (c == '"') r += '"';
  }
  return r;
}

std::unique_ptr<TMemDataSet> LongValueTable(const std::string& text) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("T", ftMemo);
  ds->AddFieldDef("N", ftInteger);
  // The long text sits in a memo column ahead of an integer column, with a short second row after
  // it.
  ds->AppendRow({text, "7"});
  ds->AppendRow({"s", "8"});
  ds->Open();
  return ds;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search continues after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

TEST_F(ASCIITest, LongValuesKeepEveryByteInEveryFormat) {
  const std::string v = LongValue();
  {
    auto ds = LongValueTable(v);
    TVortaASCII e;
    e.SetExportType(etCSV);
    EXPECT_EQ(Export(e, *ds), "\"T\",\"N\"\r\n\"" + DoubledQuotes(v) + "\",\"7\"\r\n\"s\",\"8\"\r\n");
  }
  {
    auto ds = LongValueTable(v);
    TVortaASCII e;
    e.SetExportType(etCSV);
    e.CSVQuoteStrings = false;
    // Without quoting of strings, the long value is still quoted because it holds quotes,
    // separators and line breaks. Captions and the short values stay bare.
    EXPECT_EQ(Export(e, *ds), "T,N\r\n\"" + DoubledQuotes(v) + "\",7\r\ns,8\r\n");
  }
  {
    auto ds = LongValueTable(v);
    TVortaASCII e;
    const std::string pad(v.size() - 1, ' ');
    const std::string n(9, ' ');  // the number column is 10 wide and right-aligned
    // In TXT, the T column is as wide as the value (all one-byte characters), so "T" and "s" are
    // padded by v.size()-1 blanks. The number column is 10 wide and right-aligned, and each field
    // is followed by one blank.
    EXPECT_EQ(Export(e, *ds), "T" + pad + " " + n + "N \r\n" + v + " " + n + "7 \r\ns" + pad + " " + n + "8 \r\n");
  }
  // DIF and SYLK: the file of a short stand-in value with the escaped long value in its place.
  for (TVortaASCIIType type : {etDIF, etSYLK}) {
    auto longTable = LongValueTable(v);
    // The file of the one-character value is the template: its quoted "P" is replaced by the long
    // value's escape, and every other byte must match.
    auto shortTable = LongValueTable("P");
    TVortaASCII a, b;
    a.SetExportType(type);
    b.SetExportType(type);
    std::string expected = Export(b, *shortTable);
    ReplaceAll(expected, "\"P\"", "\"" + (type == etDIF ? DIFString(v) : SYLKString(v)) + "\"");
    EXPECT_EQ(Export(a, *longTable), expected) << Extension(type);
  }
}

namespace {

// A memory stream that notes the largest piece written to it at once.
class TLargestWriteStream : public TMemoryStream {
public:
  std::size_t Largest = 0;
  // Records the largest count a single Write call receives, while still writing all bytes.
  std::size_t Write(const void* buffer, std::size_t count) override {
    Largest = std::max(Largest, count);
    return TMemoryStream::Write(buffer, count);
  }
};

}  // namespace

// A value of many pieces (and its column's width in TXT) goes to the file piece by piece: a row
// takes no buffer of its value's size, whatever quoting or escapes make of the value.
TEST_F(ASCIITest, ALongValueIsWrittenInPiecesOfAtMost64KiB) {
  const std::string v = LongValue();
  for (TVortaASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
    auto ds = LongValueTable(v);
    TVortaASCII e;
    e.SetExportType(type);
    e.DataSet = ds.get();
    TLargestWriteStream m;
    e.ExportToStream(m);
    // The file is larger than the value, so the whole value is in it. Each single write is at most
    // 65536 bytes.
    EXPECT_GT(m.Size(), static_cast<std::int64_t>(v.size())) << Extension(type);
    EXPECT_LE(m.Largest, std::size_t{1} << 16) << Extension(type);
  }
}

// TXT fields of one column of width 6 by alignment and spacing: texts narrower, as wide as and wider
// than the column, in characters of one to three bytes. A row with a value wider than a piece after
// the field (a column of width 1) gives the same field, followed by the value and the spacing.
TEST_F(ASCIITest, TXTFieldsPadToTheColumnAsItIsAligned) {
  const std::vector<std::string> values = {
      "", "a", "abcdef", "abcdefgh", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "x y", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"};
  // 70000 bytes is more than one 64 KiB piece, so the X field is written in several pieces after
  // V's field.
  const std::string wide(70000, 'x');
  auto exportRows = [&](char align, int spacing, bool withWide) {
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("V", ftString, 20);
    if (withWide) ds->AddFieldDef("X", ftMemo);
    for (const std::string& v : values) {
      if (withWide) ds->AppendRow({v, wide});
      else ds->AppendRow({v});
    }
    ds->Open();
    TVortaASCII e;
    e.AllowCaptions = false;
    e.AutoCalcColWidth = false;
    e.ColumnsWidth.Add("V=6");
    // X is given width 1, so the wide value is never padded and is followed only by the spacing.
    e.ColumnsWidth.Add("X=1");
    e.ColumnsAlign.Add(std::string("V=") + align);
    e.TXTSpacing = spacing;
    return Export(e, *ds);
  };
  struct Case {
    char Align;
    int Spacing;
    std::string Lines;  // the file of the values alone, a line each
  };
  // Texts wider than the column (8 one-byte characters, or 7 two-byte ones) are written whole,
  // with no padding. Centring puts the odd blank on the right: "a" in 6 gives 2 blanks before and
  // 3 after. The 4-character text gets 1 blank on each side.
  const std::vector<Case> cases = {
      {'L', 0, "      \r\na     \r\nabcdef\r\nabcdefgh\r\ncaf\xc3\xa9  \r\n\xe6\x97\xa5\xe6\x9c\xac    \r\nx y   \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r\n"},
      {'L', 1, "       \r\na      \r\nabcdef \r\nabcdefgh \r\ncaf\xc3\xa9   \r\n\xe6\x97\xa5\xe6\x9c\xac     \r\nx y    \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \r\n"},
      {'L', 3, "         \r\na        \r\nabcdef   \r\nabcdefgh   \r\ncaf\xc3\xa9     \r\n\xe6\x97\xa5\xe6\x9c\xac       \r\nx y      \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9   \r\n"},
      {'C', 0, "      \r\n  a   \r\nabcdef\r\nabcdefgh\r\n caf\xc3\xa9 \r\n  \xe6\x97\xa5\xe6\x9c\xac  \r\n x y  \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r\n"},
      {'C', 1, "       \r\n  a    \r\nabcdef \r\nabcdefgh \r\n caf\xc3\xa9  \r\n  \xe6\x97\xa5\xe6\x9c\xac   \r\n x y   \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \r\n"},
      {'C', 3, "         \r\n  a      \r\nabcdef   \r\nabcdefgh   \r\n caf\xc3\xa9    \r\n  \xe6\x97\xa5\xe6\x9c\xac     \r\n x y     \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9   \r\n"},
      {'R', 0, "      \r\n     a\r\nabcdef\r\nabcdefgh\r\n  caf\xc3\xa9\r\n    \xe6\x97\xa5\xe6\x9c\xac\r\n   x y\r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r\n"},
      {'R', 1, "       \r\n     a \r\nabcdef \r\nabcdefgh \r\n  caf\xc3\xa9 \r\n    \xe6\x97\xa5\xe6\x9c\xac \r\n   x y \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \r\n"},
      {'R', 3, "         \r\n     a   \r\nabcdef   \r\nabcdefgh   \r\n  caf\xc3\xa9   \r\n    \xe6\x97\xa5\xe6\x9c\xac   \r\n   x y   \r\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9   \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exportRows(c.Align, c.Spacing, false), c.Lines) << c.Align << c.Spacing;
    std::string withWide = c.Lines;
    // Each line of the narrow file gains the wide value and its spacing before the CR LF, which is
    // the line the two-column table must give.
    ReplaceAll(withWide, "\r\n", wide + std::string(static_cast<std::size_t>(c.Spacing), ' ') + "\r\n");
    EXPECT_EQ(exportRows(c.Align, c.Spacing, true), withWide) << c.Align << c.Spacing;
  }
}

namespace {

// Numbers, dates and times of every kind the formats treat, NULLs, texts no format reads and a
// number text too long to be kept with its formatted value.
std::unique_ptr<TMemDataSet> FormattedValuesTable(char decimalSeparator = '.') {
  // Turns a number written with '.' into the fixture's decimal separator, so the tables for both
  // locales hold the same values.
  auto num = [&](std::string s) { return NumberText(std::move(s), decimalSeparator); };
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("I", ftLargeint, 0, 20);
  ds->AddFieldDef("F", ftFloat, 0, 10);
  ds->AddFieldDef("C", ftCurrency, 0, 10);
  ds->AddFieldDef("D", ftDate, 0, 10);
  ds->AddFieldDef("T", ftTime, 0, 8);
  ds->AddFieldDef("DT", ftDateTime, 0, 19);
  ds->AddFieldDef("S", ftString, 20, 20);
  const std::nullopt_t null = std::nullopt;
  // A 1 followed by 1500 zeros, far longer than any formatted number the pass keeps with its
  // value.
  const std::string longNumber = "1" + std::string(1500, '0');
  ds->AppendRow({"1", num("1234.5"), num("-0.5"), "2024-02-29", "00:00:01", "2024-01-01 00:00:01.5", "a"});
  // The rows hold the smallest 64-bit integer, NaN and Infinity, a date before the year 1, a time
  // with microseconds, an infinite timestamp, a non-ASCII text, a row of NULLs, an integer text
  // that is no number, and repeated values in the last two rows.
  ds->AppendRow({"-9223372036854775808", "NaN", num("12345678.125"), "0044-03-15 BC", "23:59:59.999999",
                 "infinity", "caf\xc3\xa9"});
  ds->AppendRow({null, null, null, null, null, null, null});
  ds->AppendRow({"42", longNumber, "1e+20", "2000-01-01", "12:30:00", "1999-12-31 23:59:59", ""});
  ds->AppendRow({"not a number", num("-0.001"), "0", "2024-02-29", "00:00:00", "1999-12-31 23:59:59", "z"});
  ds->AppendRow({"42", "Infinity", "-1", "2000-01-01", "12:30:00", "1999-12-31 23:59:59", "same again"});
  ds->Open();
  return ds;
}

// A table whose third row holds a date no format reads.
std::unique_ptr<TMemDataSet> BadDateTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger, 0, 5);
  ds->AddFieldDef("D", ftDate, 0, 10);
  ds->AppendRow({"1", "2024-02-29"});
  ds->AppendRow({"2", "2024-03-01"});
  // Only the third row holds the unreadable date, so exports that stop before it must succeed.
  ds->AppendRow({"3", "not a date"});
  ds->Open();
  return ds;
}

std::string ExportTXT(TDataSet& ds, bool withRowHandler, bool fromFirst = true) {
  TVortaASCII e;
  e.Formats.SetNullString("NULL");
  // With fromFirst false the export starts at the data set's current row.
  e.GoToFirstRecord = fromFirst;
  // A handler that may change the rows makes every value be formatted as the row is written.
  if (withRowHandler) e.OnBeforeExportRow = [](TObject*, TVortaRow&, bool&) {};
  return Export(e, ds);
}

}  // namespace

// The width pass formats the values of the rows to come; the file is the same as when every value
// is formatted as its row is written.
TEST_F(ASCIITest, TXTValuesFormattedInTheWidthPassAreTheValuesOfTheRows) {
  for (const TFormatSettings& settings : {PlainSettings(), GermanSeparators()}) {
    ScopedFormatSettings locale(settings);
    auto ds = FormattedValuesTable(settings.DecimalSeparator);
    // The per-row path, with the handler, is the reference. The width-pass path must give the same
    // bytes under both plain and German separators.
    const std::string general = ExportTXT(*ds, true);
    EXPECT_EQ(ExportTXT(*ds, false), general);
  }
  auto ds = FormattedValuesTable();
  const std::string out = ExportTXT(*ds, false);
  // The float is grouped with two decimals, currency gets a sign and a symbol, and times are cut
  // to hours and minutes. The NULL text appears where values are NULL.
  EXPECT_NE(out.find(" 1,234.50                          -$0.50 2024-02-29    00:00    2024-01-01 00:00    a"
                     "                    \r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\r\n-9,223,372,036,854,775,808 "), std::string::npos);
  // 12345678.125 is written as 12,345,678.13 with two decimals. NaN, the date before the year 1
  // and the infinite timestamp keep their texts.
  EXPECT_NE(out.find(" NaN                  $12,345,678.13 0044-03-15 BC 23:59    infinity            caf\xc3\xa9"
                     "                 \r\n"),
            std::string::npos);
  // The 1501-digit number is written grouped in full.
  EXPECT_NE(out.find(" 1,000,000,000,000,000,000,000,000,000,000,000,"), std::string::npos);
}

// The widths are those of the texts written (grouped, with a currency sign, the NULL text), so every
// line of the table is as wide as the others, whether or not the pass's values are kept for the rows.
TEST_F(ASCIITest, TXTEveryLineOfATableOfFormattedValuesIsEquallyWide) {
  for (bool withRowHandler : {false, true}) {
    auto ds = FormattedValuesTable();
    const std::string out = ExportTXT(*ds, withRowHandler);
    std::vector<std::size_t> widths;
    // Splits the file at each CR LF and measures every line in UTF-8 characters, so the two-byte
    // character counts once.
    for (std::size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
      widths.push_back(Utf8Length(std::string_view(out).substr(at, end - at)));
    // The file has seven lines: captions plus six rows.
    ASSERT_EQ(widths.size(), 7u) << out;
    for (std::size_t w : widths) EXPECT_EQ(w, widths[0]) << withRowHandler << "\n" << out;
  }
}

TEST_F(ASCIITest, TXTRowsOtherThanTheMeasuredOnesAreFormattedAsTheyCome) {
  auto ds = FormattedValuesTable();
  // The width pass measures from the first row, the rows are written from the current one.
  ds->First();
  ds->Next();
  ds->Next();
  const std::string general = ExportTXT(*ds, true, false);
  ds->First();
  ds->Next();
  ds->Next();
  // The rows are written from the third row on, while the width pass measures from the first.
  // Equality with the per-row path shows each written row gets its own values, not those of the
  // row at the same position in the pass.
  EXPECT_EQ(ExportTXT(*ds, false, false), general);
  // The output holds the captions and rows three to six.
  EXPECT_EQ(CountOf(general, "\r\n"), 5);  // the captions and four rows
}

// A value no format reads fails the export where its row is written, as it always did: the rows
// before it are in the file, and an export that does not reach it succeeds.
TEST_F(ASCIITest, TXTValueNoFormatReadsFailsWhereItsRowIsWritten) {
  for (bool withRowHandler : {true, false}) {
    auto ds = BadDateTable();
    TVortaASCII e;
    if (withRowHandler) e.OnBeforeExportRow = [](TObject*, TVortaRow&, bool&) {};
    e.DataSet = ds.get();
    TMemoryStream m;
    // The export fails only when it writes the third row. The width pass does not fail on the bad
    // date, since the captions and first two rows are already in the stream.
    EXPECT_THROW(e.ExportToStream(m), std::exception);
    // N is 5 wide and D is 10 wide, measured from the readable values. Each field is right- or
    // left-aligned by type and followed by one blank.
    EXPECT_EQ(m.DataString(), "    N D          \r\n    1 2024-02-29 \r\n    2 2024-03-01 \r\n") << withRowHandler;
    TVortaASCII f;
    if (withRowHandler) f.OnBeforeExportRow = [](TObject*, TVortaRow&, bool&) {};
    // Stopping after two rows never reaches the bad date, so this export succeeds with the same
    // bytes.
    f.ExportRecCount = 2;
    EXPECT_EQ(Export(f, *ds), "    N D          \r\n    1 2024-02-29 \r\n    2 2024-03-01 \r\n") << withRowHandler;
  }
}

TEST_F(ASCIITest, TXTWithoutATemporaryFileFormatsEveryValueAsItsRowIsWritten) {
  auto ds = FormattedValuesTable();
  const std::string general = ExportTXT(*ds, true);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // TMPDIR is pointed at a folder that does not exist, so the width pass cannot create its
  // temporary file. The export must then format every value as its row is written and still give
  // the per-row file.
  setenv("TMPDIR", "/nonexistent-folder-for-this-test", 1);
  const std::string out = ExportTXT(*ds, false);
  // The earlier TMPDIR, or its absence, is restored before the comparison.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(out, general);
}
