// End-to-end runs of the Tabrun program against the test server for RTF tables measured in the fonts
// they name: LibreOffice converts the written documents to PDF, and pdftotext's text of its pages
// shows what a reader sees: every number whole on one line of its cell in a monospaced data font, and
// every ordinary word of a table of texts whole where the page turns and the columns go on in bands.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "console_test_util.h"

using namespace console_test;

namespace {

// 14 columns of numeric(14,2), negative and positive, 30 rows: 420 numbers. A track table of a music
// store: 9 columns of texts, codes and numbers, 120 rows.
std::string Fixture() {
  std::string columns, values;
  for (int i = 1; i <= 14; ++i) {
    columns += (i > 1 ? ", n" : "n") + std::to_string(i) + " numeric(14,2)";
    values += (i > 1 ? ", " : "") + std::string("(CASE WHEN (g + ") + std::to_string(i) +
              ") % 2 = 0 THEN -1 ELSE 1 END) * (987654321098.76 - g * 1000003.01 - " + std::to_string(i) + ")";
  }
  std::string sql = "CREATE TABLE amounts (" + columns + ");\nINSERT INTO amounts SELECT " + values +
                    " FROM generate_series(1, 30) g;\n";
  sql +=
      "CREATE TABLE track (track_id integer, name text, album text, media_type varchar(10), genre text, "
      "composer text, milliseconds integer, bytes integer, unit_price numeric(4,2));\n"
      "INSERT INTO track SELECT g, (ARRAY['For Those About To Rock (We Salute You)', 'Balls to the Wall', "
      "'Fast As a Shark', 'Restless and Wild', 'Princess of the Dawn', 'Put The Finger On You'])[g % 6 + 1], "
      "(ARRAY['Album of the Year', 'Restless and Wild', 'Let There Be Rock', 'Big Ones'])[g % 4 + 1], "
      "(ARRAY['MIXED', 'AAC', 'MPEG', 'PROTECTED'])[g % 4 + 1], "
      "(ARRAY['Rock', 'Jazz', 'Metal', 'Alternative & Punk', 'Rock And Roll'])[g % 5 + 1], "
      "(ARRAY['Angus Young, Malcolm Young, Brian Johnson', "
      "'F. Baltes, S. Kaufman, U. Dirkschneider & W. Hoffman', "
      "'Deaffy & R.A. Smith-Diesel', "
      "'Steven Tyler, Joe Perry, Jack Blades, Tommy Shaw and the people who sang along'])[g % 4 + 1], "
      "200000 + g * 1237, 6000000 + g * 40013, 0.99 FROM generate_series(1, 120) g;\n";
  return sql;
}

class ConsoleRtfFonts : public TabrunDatabaseTest {
protected:
  ConsoleRtfFonts() : TabrunDatabaseTest("tabrun_rtff_", nullptr, NamedByPrefix) {}

  void SetUp() override {
    TabrunDatabaseTest::SetUp();
    db_->Exec(Fixture().c_str());
  }

  // Exports the table into <name>.rtf with the template text; the result lines.
  RunResult Export(const std::string& table, const std::string& name, const std::string& exp, int rows) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / (name + ".exp"), "[GENERAL]\nExportType=2\n\n" + exp);
    WriteFile(dir_ / (name + ".cfg"), Connection() + "[Tables]\nt=" + table + "\n[Files]\nt=" + d + "/" + name +
                                          ".rtf\n[Templates]\nt=" + d + "/" + name + ".exp\n");
    RunResult r = RunTabrun(d, {name + ".cfg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(table + ": " + std::to_string(rows) + " records exported to " + d + "/" + name + ".rtf"),
              std::string::npos)
        << r.out;
    return r;
  }

  // LibreOffice's PDF of the document (set in the machine's fonts), and pdftotext's text of it (in
  // its layout, or as it reads).
  std::string Text(const std::string& name, bool layout) {
    std::string pdf = dir_ / ("lo/" + name + ".pdf");
    if (!std::filesystem::exists(pdf)) pdf = LibreOfficeConvert(dir_ / (name + ".rtf"), dir_ / "lo", "pdf", ReaderFonts::Machine);
    return PdfText(pdf, layout);
  }
};

class ConsoleRtfNumberFonts : public ConsoleRtfFonts, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleRtfNumberFonts, EveryNumberStaysWholeOnOneLine) {
  const std::string font = GetParam();
  std::string name = font;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  const RunResult r = Export("amounts", name, "[RTF_DefaultFont]\nFontName=" + font + "\n", 30);
  EXPECT_EQ(r.out.find("###"), std::string::npos) << r.out;
  const std::string layout = Text(name, true);
  // Every value whole on a line (those of the first column on every band's pages), and no piece of
  // a number anywhere: a minus sign alone, or digits parted from the rest of their number.
  std::set<std::string> numbers;
  for (int g = 1; g <= 30; ++g)
    for (int i = 1; i <= 14; ++i) {
      const long long cents = (98765432109876LL - g * 100000301LL - 100LL * i) * ((g + i) % 2 == 0 ? -1 : 1);
      const std::string number = GroupedCents(cents);
      EXPECT_GE(WholeOnALine(layout, number), 1) << number << "\n" << layout.substr(0, 3000);
      numbers.insert(number);
    }
  EXPECT_EQ(numbers.size(), 420u);
  std::istringstream in(layout);
  int pieces = 0;
  for (std::string w; in >> w;)
    if (w.find_first_not_of("-0123456789,.") == std::string::npos && !numbers.count(w)) {
      ADD_FAILURE() << "a piece of a number: " << w;
      if (++pieces > 10) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConsoleRtfNumberFonts, ::testing::Values("DejaVu Sans Mono", "Courier New"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST_F(ConsoleRtfFonts, TheWordsOfATableOfTextsStayWhole) {
  Export("track", "track", "", 120);
  const std::string rtf = ReadFile(dir_ / "track.rtf");
  EXPECT_NE(rtf.find("\\landscape"), std::string::npos);
  // The words of the table's texts and captions, and its numbers.
  std::set<std::string> words;
  const auto addWords = [&](const std::string& text) {
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
  };
  for (const char* t :
       {"track_id name album media_type genre composer milliseconds bytes unit_price",
        "For Those About To Rock (We Salute You) Balls to the Wall Fast As a Shark Restless and Wild",
        "Princess of the Dawn Put The Finger On You Album of the Year Let There Be Rock Big Ones",
        "MIXED AAC MPEG PROTECTED Jazz Metal Alternative & Punk Rock And Roll",
        "Angus Young, Malcolm Young, Brian Johnson F. Baltes, S. Kaufman, U. Dirkschneider & W. Hoffman",
        "Deaffy & R.A. Smith-Diesel Steven Tyler, Joe Perry, Jack Blades, Tommy Shaw and the people who sang along",
        "0.99"})
    addWords(t);
  // Smith-Diesel may break after its hyphen.
  words.insert("Smith-");
  words.insert("Diesel");
  for (int g = 1; g <= 120; ++g) {
    words.insert(std::to_string(g));
    words.insert(GroupedCents((200000LL + g * 1237) * 100).substr(0, GroupedCents((200000LL + g * 1237) * 100).size() - 3));
    words.insert(GroupedCents((6000000LL + g * 40013) * 100).substr(0, GroupedCents((6000000LL + g * 40013) * 100).size() - 3));
  }
  // Every word the pages show is one of them: a word broken inside shows as two pieces that are not.
  const std::string text = Text("track", false);
  std::istringstream in(text);
  std::map<std::string, int> broken;
  for (std::string w; in >> w;)
    if (!words.count(w) && w != "\f") ++broken[w];
  EXPECT_TRUE(broken.empty()) << [&] {
    std::string s;
    for (const auto& [w, n] : broken) s += w + " (" + std::to_string(n) + ") ";
    return s;
  }();
  EXPECT_GE(WholeOnALine(Text("track", true), "MIXED"), 30);
}

}  // namespace
