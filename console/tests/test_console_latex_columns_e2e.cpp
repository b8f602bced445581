// End-to-end runs of Tabrun writing LaTeX tables whose columns are sized by what they print: typeset
// by xelatex and pdflatex, every column and every value is in the PDF's text (pdftotext), nothing
// runs past the line (TeX's overfull boxes), and a table of too many columns goes on in bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "console_test_util.h"

using namespace console_test;

namespace {

// A music store's tracks, their texts declared far wider than they are, with numbers and dates; and
// a table of thirty number columns.
const char* const kFixture = R"SQL(
CREATE TABLE track (
  track_id integer PRIMARY KEY,
  name varchar(200) NOT NULL,
  album_id integer,
  composer varchar(220),
  milliseconds integer NOT NULL,
  bytes integer,
  unit_price numeric(10,2) NOT NULL,
  released date,
  genre_id integer
);
INSERT INTO track VALUES
 (1, 'For Those About To Rock (We Salute You)', 1, 'Angus Young, Malcolm Young, Brian Johnson', 343719, 11170334,
  0.99, '1981-11-23', 1),
 (2, 'Balls to the Wall', 2, NULL, 342562, 5510424, 0.99, '1983-12-05', 1),
 (3, 'Through the Looking Glass and What Alice Found There, a Suite in Seven Movements for a Very Long Name '
     'That Goes On', 3, 'Wolfgang Amadeus Mozart, Johann Sebastian Bach, Ludwig van Beethoven, Franz '
     'Schubert, Frederic Chopin, Pyotr Ilyich Tchaikovsky, Antonin Dvorak and friends', 5286953, 1059546140, 1.99,
  '2009-01-31', 24),
 (4, 'Fast As a Shark', 3, 'F. Baltes, S. Kaufman, U. Dirkscneider & W. Hoffman', 230619, 3990994, 99999999.99,
  NULL, 1),
 (5, 'http://example.com/a/very/long/address/without/any/blank/that/must/still/break/in/its/cell.mp3',
  347, 'Ozzy', 1, 2147483647, -99999999.99, '2024-02-29', 25);

CREATE TABLE many AS
  SELECT r AS c01, r + 1000000 AS c02, r + 2000000 AS c03, r + 3000000 AS c04, r + 4000000 AS c05,
         r + 5000000 AS c06, r + 6000000 AS c07, r + 7000000 AS c08, r + 8000000 AS c09, r + 9000000 AS c10,
         r + 10000000 AS c11, r + 11000000 AS c12, r + 12000000 AS c13, r + 13000000 AS c14, r + 14000000 AS c15,
         r + 15000000 AS c16, r + 16000000 AS c17, r + 17000000 AS c18, r + 18000000 AS c19, r + 19000000 AS c20,
         r + 20000000 AS c21, r + 21000000 AS c22, r + 22000000 AS c23, r + 23000000 AS c24, r + 24000000 AS c25,
         r + 25000000 AS c26, r + 26000000 AS c27, r + 27000000 AS c28, r + 28000000 AS c29, r + 29000000 AS c30
  FROM generate_series(101, 160) r;
)SQL";

// The text without blanks, line breaks and hyphens: a word wrapped over lines of its cell, hyphenated
// or broken anywhere, reads as one.
std::string Squeezed(const std::string& text) {
  std::string r;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-') r += c;
  return r;
}

// The words of value (split at blanks) are in text in their order: a long value runs on in rows of
// its own, with the other cells of its first row between.
bool HasInOrder(const std::string& text, const std::string& value) {
  std::istringstream in(value);
  std::size_t at = 0;
  for (std::string word; in >> word;) {
    at = text.find(Squeezed(word), at);
    if (at == std::string::npos) return false;
  }
  return true;
}

// The widest overfull box a TeX log reports, in points (0 without any).
double WidestOverfullBox(const std::string& log) {
  double widest = 0;
  for (std::size_t p = log.find("Overfull \\hbox ("); p != std::string::npos; p = log.find("Overfull \\hbox (", p + 1))
    widest = std::max(widest, std::stod(log.substr(p + 16)));
  return widest;
}

struct Typeset {
  std::string text;  // pdftotext -raw: the cells in the order TeX set them, a cell's lines together
  std::string log;
  std::string info;  // pdfinfo
};

class ConsoleLaTeXColumns : public TabrunDatabaseTest {
protected:
  ConsoleLaTeXColumns() : TabrunDatabaseTest("tabrun_tex_columns", kFixture, NamedByPrefix) {}

  // Exports the table to <name>.tex; returns Tabrun's result.
  RunResult ExportTable(const std::string& table, const std::string& name) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / (name + ".exp"), "");
    WriteFile(dir_ / (name + ".cfg"), Connection() + "[Tables]\nt=public." + table + "\n[Files]\nt=" + d + "/" +
                                          name + ".tex\n[Templates]\nt=" + d + "/" + name + ".exp\n");
    return RunTabrun(d, {name + ".cfg"});
  }

  // Typesets <name>.tex twice (longtable settles its widths in the second run).
  Typeset Compile(const std::string& name, const std::string& engine) {
    Typeset r;
    for (int run = 0; run < 2; ++run) {
      RunResult tex = RunShell(dir_.Path(), "/usr/bin/" + engine + " -interaction=nonstopmode -halt-on-error " +
                                                "-no-shell-escape " + ShellQuote(name + ".tex"));
      EXPECT_EQ(tex.status, 0) << engine << "\n" << tex.out.substr(tex.out.size() > 3000 ? tex.out.size() - 3000 : 0);
      if (tex.status != 0) return r;
    }
    r.log = ReadFile(dir_ / (name + ".log"));
    r.text = RunShell(dir_.Path(), "/usr/bin/pdftotext -raw -enc UTF-8 " + ShellQuote(name + ".pdf") + " -").out;
    r.info = RunShell(dir_.Path(), "/usr/bin/pdfinfo " + ShellQuote(name + ".pdf")).out;
    return r;
  }
};

class TrackUnderEngine : public ConsoleLaTeXColumns, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(TrackUnderEngine, EveryColumnAndEveryValueOfAWideTableIsInTheTypesetText) {
  RunResult r = ExportTable("track", "track");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("5 records exported"), std::string::npos) << r.out;
  // Its texts keep their words whole (up to a third of the page each): the table goes on in two bands,
  // and that is its only warning.
  EXPECT_NE(r.out.find("WARNING: public.track: the table is wider than the page: its columns continue in 2 bands"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("WARNING"), r.out.rfind("WARNING")) << r.out;
  const Typeset t = Compile("track", GetParam());
  ASSERT_FALSE(t.text.empty());
  EXPECT_LE(WidestOverfullBox(t.log), 10.0) << t.log;
  const std::string text = Squeezed(t.text);
  const std::vector<std::string> values = {
      "track_id", "name", "album_id", "composer", "milliseconds", "bytes", "unit_price", "released", "genre_id",
      "For Those About To Rock (We Salute You)", "Angus Young, Malcolm Young, Brian Johnson", "343,719",
      "11,170,334", "0.99", "1981-11-23", "Balls to the Wall", "342,562", "5,510,424", "1983-12-05",
      "Through the Looking Glass and What Alice Found There, a Suite in Seven Movements for a Very Long Name That "
      "Goes On",
      "Wolfgang Amadeus Mozart, Johann Sebastian Bach, Ludwig van Beethoven, Franz Schubert, Frederic Chopin, Pyotr "
      "Ilyich Tchaikovsky, Antonin Dvorak and friends",
      "5,286,953", "1,059,546,140", "1.99", "2009-01-31", "Fast As a Shark", "230,619", "3,990,994", "99,999,999.99",
      "http://example.com/a/very/long/address/without/any/blank/that/must/still/break/in/its/cell.mp3",
      "347", "Ozzy", "2,147,483,647", "-99,999,999.99", "2024-02-29"};
  for (const std::string& v : values) EXPECT_TRUE(HasInOrder(text, v)) << v << "\n" << t.text;
  // One table (no warning of bands above), on turned pages.
  EXPECT_NE(t.info.find("Page rot:        90"), std::string::npos) << t.info;
}

INSTANTIATE_TEST_SUITE_P(Engines, TrackUnderEngine, ::testing::Values("xelatex", "pdflatex"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ConsoleLaTeXColumns, ATableOfTooManyColumnsContinuesInBandsThatRepeatTheFirstColumn) {
  RunResult r = ExportTable("many", "many");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Thirty columns of ten characters: about eight to a landscape line.
  const std::string warning = "WARNING: public.many: the table is wider than the page: its columns continue in ";
  const std::size_t at = r.out.find(warning);
  ASSERT_NE(at, std::string::npos) << r.out;
  const int bands = std::stoi(r.out.substr(at + warning.size()));
  EXPECT_GE(bands, 3);
  EXPECT_NE(r.out.find(std::to_string(bands) + " bands, one after the other, each repeating the first column where it "
                       "leaves room"),
            std::string::npos)
      << r.out;
  const Typeset t = Compile("many", "xelatex");
  ASSERT_FALSE(t.text.empty());
  EXPECT_LE(WidestOverfullBox(t.log), 10.0) << t.log;
  // Every value once, the first column's in every band.
  std::map<std::string, int> words;
  std::istringstream in(t.text);
  for (std::string word; in >> word;) ++words[word];
  for (int row = 101; row <= 160; ++row) {
    EXPECT_EQ(words[std::to_string(row)], bands) << row;
    for (int c = 2; c <= 30; ++c) {
      const std::string value = std::to_string(c - 1) + ",000," + std::to_string(row);
      EXPECT_EQ(words[value], 1) << value;
    }
  }
  EXPECT_GE(CountOf(t.text, "c01"), bands);
  for (int c = 2; c <= 30; ++c) EXPECT_GE(CountOf(t.text, (c < 10 ? "c0" : "c") + std::to_string(c)), 1) << c;
}
