// End-to-end runs of Tabrun writing PDF tables whose columns are sized by what they print: every
// column and every value is on the pages, every glyph between its column's rules (read back with
// pdfminer, tools/pdfcells.py), a number too wide for its column shown as "###", and the page turned
// by the orientation alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "console_test_util.h"

using namespace console_test;

namespace {

// A table shaped as a music store's tracks (texts declared far wider than they are), numbers at the
// limits of their types, and the fixture of the page tests.
const char* const kFixture = R"SQL(
CREATE TABLE track (
  track_id integer PRIMARY KEY,
  name varchar(200) NOT NULL,
  album_id integer,
  media_type_id integer NOT NULL,
  genre_id integer,
  composer varchar(220),
  milliseconds integer NOT NULL,
  bytes integer,
  unit_price numeric(10,2) NOT NULL
);
INSERT INTO track VALUES
 (1, 'For Those About To Rock (We Salute You)', 1, 1, 1, 'Angus Young, Malcolm Young, Brian Johnson', 343719, 11170334, 0.99),
 (2, 'Balls to the Wall', 2, 2, 1, NULL, 342562, 5510424, 0.99),
 (3, 'Through the Looking Glass and What Alice Found There, a Suite in Seven Movements for a Very Long Name '
     'That Goes On', 3, 2, 1, 'Wolfgang Amadeus Mozart, Johann Sebastian Bach, Ludwig van Beethoven, Franz '
     'Schubert, Frédéric Chopin, Pyotr Ilyich Tchaikovsky, Antonín Dvořák and friends', 5286953, 1059546140, 1.99),
 (4, 'Überlänge', 4, 1, 25, 'Ötzi', 1, 2147483647, 99999999.99);

CREATE TABLE limits (n numeric(12,2), i integer, b bigint, r real, d double precision, q numeric);
INSERT INTO limits VALUES
 (-9999999999.99, -2147483648, -9223372036854775808, -3.4028235e38, -1.7976931348623157e308, 123456789012.50),
 (9999999999.99, 2147483647, 9223372036854775807, 3.4028235e38, 1.7976931348623157e308, -0.50),
 (-0.50, 0, -1, -1.5, 2.25, 0);

CREATE TABLE small (id integer, amount numeric(12,2), note varchar(40));
INSERT INTO small VALUES (1, -1234567.89, 'short'), (2, 12.50, 'a little longer note');
)SQL";

struct Cell {
  int page = 0, column = 0;
  double y = 0;
  bool inside = false;
  std::string text;
};

struct Page {
  double width = 0, height = 0;
  std::vector<double> rules;
};

struct PdfCells {
  std::vector<Page> pages;
  std::vector<Cell> cells;
};

// The pages and cells of a PDF as pdfminer reads them.
PdfCells ReadCells(const std::string& pdf) {
  RunResult r = RunShell("/", "/usr/bin/python3 " + ShellQuote(std::string(CONSOLE_TEST_TOOLS) + "/pdfcells.py") +
                                  " " + ShellQuote(pdf));
  EXPECT_EQ(r.status, 0) << r.err;
  PdfCells result;
  for (const std::string& line : Lines(r.out)) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) f.push_back(part);
    if (f.size() >= 4 && f[0] == "page") {
      Page p;
      p.width = std::stod(f[2]);
      p.height = std::stod(f[3]);
      if (f.size() > 4) {
        std::stringstream rules(f[4]);
        for (std::string x; std::getline(rules, x, ',');) p.rules.push_back(std::stod(x));
      }
      result.pages.push_back(p);
    } else if (f.size() >= 5 && f[0] == "cell") {
      result.cells.push_back(Cell{std::stoi(f[1]), std::stoi(f[2]), std::stod(f[3]), f[4] == "1", f.size() > 5 ? f[5] : ""});
    }
  }
  return result;
}

std::string WithoutBlanks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
  return s;
}

// The text of every column of every page, its cells from the top down joined without blanks (a
// wrapped value reads as one).
std::vector<std::string> ColumnTexts(const PdfCells& pdf) {
  std::map<std::pair<int, int>, std::string> columns;
  for (const Cell& c : pdf.cells) columns[{c.page, c.column}] += WithoutBlanks(c.text) + "|";
  std::vector<std::string> texts;
  for (auto& [key, text] : columns) texts.push_back(text);
  return texts;
}

bool InSomeColumn(const std::vector<std::string>& columns, const std::string& value) {
  const std::string v = WithoutBlanks(value);
  return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) {
    // A wrapped value's lines are joined by "|" there.
    std::string joined = c;
    joined.erase(std::remove(joined.begin(), joined.end(), '|'), joined.end());
    return joined.find(v) != std::string::npos;
  });
}

class ConsolePdfColumns : public TabrunPdfTest {
protected:
  ConsolePdfColumns() : TabrunPdfTest("tabrun_pdf_columns", kFixture, NamedByPrefix) {}
};

// Every glyph lies on its page, between two rules of its column.
void ExpectEveryGlyphInItsColumn(const PdfCells& pdf) {
  ASSERT_FALSE(pdf.pages.empty());
  for (const Cell& c : pdf.cells) {
    const Page& page = pdf.pages[static_cast<std::size_t>(c.page - 1)];
    EXPECT_TRUE(c.inside) << "page " << c.page << " column " << c.column << ": " << c.text;
    EXPECT_GE(c.column, 0) << c.text;
    ASSERT_FALSE(page.rules.empty());
    EXPECT_LE(page.rules.back(), page.width) << "page " << c.page;
  }
}

}  // namespace

TEST_F(ConsolePdfColumns, EveryColumnAndEveryValueOfAWideTableIsOnThePages) {
  RunResult r = ExportTable("track", "track");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("###"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("cut"), std::string::npos) << r.out;
  const PdfCells pdf = ReadCells(PdfPath("track"));
  ExpectEveryGlyphInItsColumn(pdf);
  const std::vector<std::string> columns = ColumnTexts(pdf);
  const std::vector<std::string> values = {
      "track_id", "name", "album_id", "media_type_id", "genre_id", "composer", "milliseconds", "bytes", "unit_price",
      "For Those About To Rock (We Salute You)", "Angus Young, Malcolm Young, Brian Johnson", "Balls to the Wall",
      "Through the Looking Glass and What Alice Found There, a Suite in Seven Movements for a Very Long Name That "
      "Goes On",
      "Wolfgang Amadeus Mozart, Johann Sebastian Bach, Ludwig van Beethoven, Franz Schubert, Frédéric Chopin, Pyotr "
      "Ilyich Tchaikovsky, Antonín Dvořák and friends",
      "Überlänge", "Ötzi", "343,719", "11,170,334", "5,286,953", "1,059,546,140", "2,147,483,647", "0.99", "1.99",
      "99,999,999.99", "25"};
  for (const std::string& v : values) EXPECT_TRUE(InSomeColumn(columns, v)) << v;
  // The text layer holds them too, in reading order.
  RunResult text = RunShell("/", "pdftotext " + ShellQuote(PdfPath("track")) + " -");
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* v : {"milliseconds", "unit_price", "Ötzi", "1,059,546,140", "99,999,999.99"})
    EXPECT_NE(text.out.find(v), std::string::npos) << v << "\n" << text.out;
}

TEST_F(ConsolePdfColumns, ATableOfTooManyColumnsContinuesInBandsThatRepeatTheFirstColumn) {
  // Six columns of 60-character words at 24 points: no two of them fit a page side by side.
  RunResult r = ExportTable("track", "bands", "[PDF_OPTION_DATA]\nFontSize=24\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("bands"), std::string::npos) << r.out;
  const PdfCells pdf = ReadCells(PdfPath("bands"));
  ExpectEveryGlyphInItsColumn(pdf);
  const std::vector<std::string> columns = ColumnTexts(pdf);
  for (const char* v : {"unit_price", "99,999,999.99", "milliseconds", "5,286,953", "Ötzi"})
    EXPECT_TRUE(InSomeColumn(columns, v)) << v;
  // The identifiers are in the first column of more than one band.
  int firstColumnsWithIds = 0;
  std::map<int, std::string> firstColumn;
  for (const Cell& c : pdf.cells)
    if (c.column == 0) firstColumn[c.page] += c.text + "|";
  for (auto& [page, text] : firstColumn)
    if (text.find("track_id") != std::string::npos) ++firstColumnsWithIds;
  EXPECT_GE(firstColumnsWithIds, 2);
}

namespace {

// The numbers of the limits table as the default formats print them (a double's extremes have over
// 400 characters: no page holds them, they show "###").
const std::vector<std::string> kLimits = {
    "-9,999,999,999.99", "9,999,999,999.99", "-2,147,483,648", "2,147,483,647", "-9,223,372,036,854,775,808",
    "9,223,372,036,854,775,807", "-340,282,350,000,000,000,000,000,000,000,000,000,000.00",
    "340,282,350,000,000,000,000,000,000,000,000,000,000.00", "123,456,789,012.50", "-0.50", "-1.50", "2.25"};

class LimitsUnderFont : public ConsolePdfColumns, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(LimitsUnderFont, EveryNumberLiesWholeBetweenItsColumnsRules) {
  RunResult r = ExportTable("limits", "limits", GetParam());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Only the two extremes of double precision do not fit a page.
  EXPECT_NE(r.out.find("WARNING: public.limits: 2 numbers wider than their column are shown as ###"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("cut"), std::string::npos) << r.out;
  const PdfCells pdf = ReadCells(PdfPath("limits"));
  ExpectEveryGlyphInItsColumn(pdf);
  std::vector<std::string> texts;
  for (const Cell& c : pdf.cells) texts.push_back(c.text);
  for (const std::string& v : kLimits)
    EXPECT_NE(std::find(texts.begin(), texts.end(), v), texts.end()) << v;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "###"), 2);
  // No cell shows a part of a number: each is a whole value, a caption, or the fill.
  for (const std::string& t : texts) {
    if (t == "###" || t.find_first_of("0123456789") == std::string::npos) continue;
    const bool whole = std::find(kLimits.begin(), kLimits.end(), t) != kLimits.end() || t == "0" || t == "-1" ||
                       t == "0.00";
    EXPECT_TRUE(whole) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LimitsUnderFont,
                         ::testing::Values("", "[PDF_OPTION_DATA]\nFontName=4\n[PDF_OPTION_CAPTION]\nFontName=4\n"),
                         [](const auto& info) { return info.index == 0 ? "Helvetica" : "Courier"; });

TEST_F(ConsolePdfColumns, AWidthSetTooNarrowShowsNoPartOfANumber) {
  RunResult r = ExportTable("small", "narrow", "[WIDTH]\namount=4\n[ALIGN]\nnote=Right\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("WARNING: public.small: 2 numbers wider than their column are shown as ###"),
            std::string::npos)
      << r.out;
  const PdfCells pdf = ReadCells(PdfPath("narrow"));
  ExpectEveryGlyphInItsColumn(pdf);
  int fills = 0;
  for (const Cell& c : pdf.cells) {
    if (c.text == "###") ++fills;
    EXPECT_EQ(c.text.find("89"), std::string::npos) << c.text;
    EXPECT_EQ(c.text.find("50"), std::string::npos) << c.text;
  }
  EXPECT_EQ(fills, 2);
  // The note column is aligned as the template says: its short value ends at the column's right.
  const Page& page = pdf.pages.front();
  for (const Cell& c : pdf.cells)
    if (c.text == "short") {
      EXPECT_EQ(c.column, static_cast<int>(page.rules.size()) - 2);
    }
}

TEST_F(ConsolePdfColumns, TheOrientationAloneTurnsThePageFormat) {
  struct Case {
    const char* exp;
    double width, height;
  };
  // The page box ends a point inside the size (0 to width - 1).
  for (const Case& c : {Case{"[PDF]\nPageOrientation=1\n", 840, 594},
                        Case{"[PDF]\nPageOrientation=1\nPageFormat=0\n", 791, 611},
                        Case{"[PDF]\nPageFormat=0\nPageOrientation=1\n", 791, 611},
                        Case{"[PDF]\nPageFormat=0\n", 611, 791},
                        Case{"[PDF]\nPageOrientation=1\nPageWidth=600\nPageHeight=400\n", 599, 399},
                        Case{"[PDF]\nPageOrientation=1\nPageWidth=400\nPageHeight=600\n", 399, 599}}) {
    RunResult r = ExportTable("small", "turned", c.exp);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult info = RunShell("/", "pdfinfo " + ShellQuote(PdfPath("turned")));
    std::ostringstream size;
    size << " " << c.width << " x " << c.height << " pts";
    EXPECT_NE(info.out.find(size.str()), std::string::npos) << c.exp << "\n" << info.out;
  }
  // The margins turn with the page: the table starts 56 points from the left of a landscape A4.
  RunResult r = ExportTable("small", "margins", "[PDF]\nPageOrientation=1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const PdfCells pdf = ReadCells(PdfPath("margins"));
  ASSERT_FALSE(pdf.pages.empty());
  ASSERT_FALSE(pdf.pages.front().rules.empty());
  EXPECT_EQ(pdf.pages.front().rules.front(), 56);
}

TEST_F(ConsolePdfColumns, WidthsThatAreTheFieldsOwnAreMeasuredAsIfNoneWereGiven) {
  // The wizard writes every field's width; those it has not changed are the fields' display widths.
  RunResult plain = ExportTable("track", "plain");
  RunResult own = ExportTable("track", "own",
                         "[WIDTH]\ntrack_id=11\nname=200\ncomposer=220\nunit_price=10\n"
                         "[ALIGN]\ntrack_id=Right\nname=Left\n");
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  ASSERT_EQ(own.status, 0) << own.out << own.err;
  EXPECT_EQ(ReadFile(PdfPath("own")), ReadFile(PdfPath("plain")));
}
