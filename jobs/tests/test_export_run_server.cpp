// Whole export runs against the test server: the log lines and their kinds, the progress events,
// failed and empty items, confirmed and declined stops, run-ending failures, and the files written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ExportRun.h"
#include "files.h"
#include "jobs_test_util.h"
#include "locale.h"
#include "tbServers.h"

using namespace jobs_test;

namespace {

// One line handed to OnLog, kept together with its kind so that whole logs can be compared with
// ==.
struct LogLine {
  std::string text;
  int kind;
  bool operator==(const LogLine&) const = default;
};

// Lets gtest print a line in failure messages as its kind followed by its quoted text.
std::ostream& operator<<(std::ostream& os, const LogLine& l) { return os << l.kind << " \"" << l.text << "\""; }

// Stands in for the clipboard: each text the clipboard exporter sets is kept, in order.
class RecordingClipboard : public TClipboardTarget {
public:
  void SetText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class ExportRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    // LoadPgEnv fills the connection settings and returns the name of a setting it could not find,
    // or an empty string when all are present. Otherwise the ASSERT ends SetUp here.
    std::string missing = LoadPgEnv(env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); start it with scripts/pg-test-server or run scripts/test";
    db.emplace(env, "runtest");
    // Tables for the cases. items has a value with a comma and a NULL, to show quoting and the
    // null text. empty_t has no rows. big has 50 rows, for stops in mid-item. "Mixed Case" needs
    // quoting.
    db->Exec(
        "CREATE TABLE items (id integer, name text);"
        "INSERT INTO items VALUES (1, 'one'), (2, 'two, with comma'), (3, NULL);"
        "CREATE TABLE empty_t (x integer);"
        "CREATE TABLE big (n integer);"
        "INSERT INTO big SELECT generate_series(1, 50);"
        "CREATE TABLE \"Mixed Case\" (v text);"
        "INSERT INTO \"Mixed Case\" VALUES ('quoted name');");
    // Server objects are set up before the connection is made. TearDown frees them before the
    // scratch database is released.
    InitServerObjects();
    ConnectServer("", env.host, env.port, env.user, "");

    // Every callback only records what it receives; the tests compare these records after the run.
    run.OnLog = [this](const std::string& text, int kind) { log.push_back({text, kind}); };
    run.OnProgress = [this](unsigned code, const TExportProgressValue& value) {
      codes.push_back(code);
      // Each code carries its value in one alternative of the variant. std::get throws
      // bad_variant_access if a code ever carried another alternative.
      if (code == epExporterChosen) chosen.push_back(std::get<TVorta*>(value));
      if (code == epItemStart) captions.push_back(std::get<std::string>(value));
      if (code == epRunStart) total = std::get<int>(value);
      if (code == epItemFailed) causes.push_back(std::get<std::string>(value));
    };
    run.OnRunBegin = [this] { ++begun; };
    run.OnRunEnd = [this] { ++ended; };
    run.OnWaitForClose = [this] { ++waited; };
    // Every call moves the clock on by a quarter of a second.
    run.Clock = [this] {
      TDateTime now = clock;
      // The reading returns the time before this step, so the first reading is the start time.
      // 0.25 / 86400 of a day is 250 ms, since a day has 86400 seconds.
      clock += 0.25 / 86400;
      return now;
    };
  }
  void TearDown() override {
    FreeServerObjects();
    db.reset();
  }

  // An item of the test database.
  TExportTable& Item(const std::string& table, TAllowedExport type, const std::string& file) {
    // Items are held by unique_ptr so that the pointers stored in items stay valid as the vector
    // grows.
    tables.push_back(std::make_unique<TExportTable>(false));
    TExportTable& t = *tables.back();
    t.DatabaseName = db->Name();
    t.TableName = table;
    t.SetExportType(type);
    t.FileName = file;
    // The caption is the database name, a dot and the table: the form that the log lines and
    // progress events show.
    items.push_back({db->Name() + "." + table, &t});
    return t;
  }

  // Drops every occurrence of one code, so the rest of the sequence can be compared exactly
  // however many of that code came.
  std::vector<unsigned> CodesWithout(unsigned left) const {
    std::vector<unsigned> v;
    for (unsigned c : codes)
      if (c != left) v.push_back(c);
    return v;
  }

  // The three lines that open each item in the log. The continuation lines are indented by ten
  // spaces.
  std::vector<LogLine> ItemStart(const std::string& time, const std::string& table, const std::string& file) {
    return {{time + " - Export started", lkItem},
            {"          from " + db->Name() + "." + table, lkItem},
            {"          to " + file, lkItem}};
  }

  PgEnv env;
  std::optional<ScratchDatabase> db;
  ScopedFormatSettings locale{TFormatSettings()};
  TempDir dir;
  TExportComponents components;
  // Declared after components, which it takes by reference, so components are built before it and
  // destroyed after it.
  TExportRun run{components};
  std::vector<std::unique_ptr<TExportTable>> tables;
  std::vector<TExportRunItem> items;
  // The clock's start, ten o'clock, from which every time in the log is counted.
  TDateTime clock = EncodeDate(2024, 1, 2) + EncodeTime(10, 0, 0, 0);

  std::vector<LogLine> log;
  std::vector<unsigned> codes;
  std::vector<TVorta*> chosen;
  std::vector<std::string> captions;
  std::vector<std::string> causes;  // the values of epItemFailed
  // total stays -1 until the run start event arrives.
  int total = -1, begun = 0, ended = 0, waited = 0;
};

// std::type_identity_t keeps the second parameter out of deduction. T comes from the target alone,
// so a braced list can be passed as the second argument.
template <class T>
void Append(std::vector<T>& to, const std::type_identity_t<std::vector<T>>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST_F(ExportRunTest, AFailedItemIsLoggedAndTheRunGoesOnWithTheNext) {
  Item("public.items", aeCSV, dir / "one.csv");
  Item("public.missing", aeCSV, dir / "two.csv");
  Item("public.items", aeCSV, dir / "sub/three.csv");  // its folder is made by the run

  run.RunExport(items);

  // 21 lines: two to start; five for the first item (three opening lines, result, blank); six for
  // the failed item (three opening lines, error, not-written line, blank); five for the last item;
  // three to finish. Index 10 is the error, after 2 + 5 + 3 lines.
  ASSERT_EQ(log.size(), 21u);
  EXPECT_EQ(log[10].kind, lkError);
  // The error names its item; the next line says that the item's file was not written.
  EXPECT_EQ(log[10].text.rfind("ERROR: " + items[1].Caption + ": ", 0), 0u) << log[10].text;
  EXPECT_NE(log[10].text.find("relation \"public.missing\""), std::string::npos) << log[10].text;
  std::vector<LogLine> expected = {{"10:00:00 - Export process started.", lkRun}, {"", lkBlank}};
  Append(expected, ItemStart("10:00:00", "public.items", dir / "one.csv"));
  Append(expected, {{"3 record(s) exported in 250 milliseconds", lkItem}, {"", lkBlank}});
  Append(expected, ItemStart("10:00:00", "public.missing", dir / "two.csv"));
  Append(expected, {log[10], {"Export failed after 0 record(s); " + dir / "two.csv" + " not written", lkError}, {"", lkBlank}});
  // Each clock reading is a quarter second after the one before. The run's 1 seconds 500
  // milliseconds is six readings past its first, and each item's 250 milliseconds is one reading.
  Append(expected, ItemStart("10:00:01", "public.items", dir / "sub/three.csv"));
  Append(expected, {{"3 record(s) exported in 250 milliseconds", lkItem},
                    {"", lkBlank},
                    {"10:00:01 - Export finished in 1 seconds 500 milliseconds.", lkRun},
                    {"1 errors found", lkRun},
                    {"", lkBlank}});
  EXPECT_EQ(log, expected);
  EXPECT_EQ(run.ErrorCount(), 1);
  // The failure's progress event carries its cause.
  ASSERT_EQ(causes.size(), 1u);
  EXPECT_NE(causes[0].find("relation \"public.missing\""), std::string::npos) << causes[0];

  // The first and last items repeat the same stretch of codes. The failed item's stretch in the
  // middle is shorter than theirs.
  EXPECT_EQ(CodesWithout(epFetched),
            (std::vector<unsigned>{1, 2, 3, 5, 9, 9, 9, 6, 4, 2, 3, 5, 6, 13, 4, 2, 3, 5, 9, 9, 9, 6, 4, 14}));
  EXPECT_EQ(total, 3);
  EXPECT_EQ(captions, (std::vector<std::string>{items[0].Caption, items[1].Caption, items[2].Caption}));
  // All three CSV items, the failed one included, are given the same ASCII exporter of the
  // components.
  EXPECT_EQ(chosen, (std::vector<TVorta*>(3, &components.ASCIIExp)));
  EXPECT_EQ(begun, 1);
  // The run waits for closing once, after all items, whatever their results.
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(run.Running());

  // Every value is quoted, lines end in CR LF, and the NULL is written as Null.
  const std::string csv =
      "\"id\",\"name\"\r\n\"1\",\"one\"\r\n\"2\",\"two, with comma\"\r\n\"3\",\"Null\"\r\n";
  EXPECT_EQ(ReadFile(dir / "one.csv"), csv);
  EXPECT_EQ(ReadFile(dir / "sub/three.csv"), csv);
  // The failed item leaves no file behind.
  EXPECT_FALSE(FileExists(dir / "two.csv"));
}

TEST_F(ExportRunTest, AnEmptyTableIsNotExportedAndIsNoError) {
  Item("public.empty_t", aeCSV, dir / "empty.csv");
  run.RunExport(items);
  std::vector<LogLine> expected = {{"10:00:00 - Export process started.", lkRun}, {"", lkBlank}};
  Append(expected, ItemStart("10:00:00", "public.empty_t", dir / "empty.csv"));
  Append(expected, {{"Dataset is empty", lkError},
                    {"", lkBlank},
                    {"10:00:00 - Export finished in 500 milliseconds.", lkRun},
                    {"No errors found", lkRun},
                    {"", lkBlank}});
  EXPECT_EQ(log, expected);
  EXPECT_EQ(run.ErrorCount(), 0);
  // An empty data set writes no file. Its "Dataset is empty" line does not count as an error,
  // although its kind is lkError.
  EXPECT_FALSE(FileExists(dir / "empty.csv"));
  EXPECT_EQ(codes, (std::vector<unsigned>{1, 2, 3, 5, 6, 4, 14}));
}

TEST_F(ExportRunTest, ADeclinedStopGoesOnAndAConfirmedOneEndsTheRunAfterTheItem) {
  Item("public.big", aeCSV, dir / "big.csv");
  // An earlier file stands at the output path, to show that a stopped export leaves it alone.
  WriteFile(dir / "big.csv", "the previous export\n");
  Item("public.items", aeCSV, dir / "after.csv");
  int exported = 0, asked = 0;
  // Asks for a stop on the pump call that follows the 10th and the 20th epExported event.
  run.OnPump = [&] {
    if (!codes.empty() && codes.back() == epExported && (++exported == 10 || exported == 20)) run.RequestStop();
  };
  run.OnConfirmStop = [&] { return ++asked == 2; };  // No the first time, Yes the second

  run.RunExport(items);

  EXPECT_EQ(asked, 2);
  // The item ended at its 20th record, where the second, confirmed stop was asked.
  EXPECT_EQ(run.ItemRecordCount, 20);
  // Ten rows, then the codes of the declined stop, ten more rows, then the codes of the confirmed
  // stop. The second item adds nothing.
  std::vector<unsigned> expectedCodes = {1, 2, 3, 5};
  for (int i = 0; i < 10; ++i) expectedCodes.push_back(9);
  Append(expectedCodes, std::vector<unsigned>{10, 11});
  for (int i = 0; i < 10; ++i) expectedCodes.push_back(9);
  Append(expectedCodes, std::vector<unsigned>{10, 6, 12, 4, 14});
  EXPECT_EQ(CodesWithout(epFetched), expectedCodes);

  ASSERT_GE(log.size(), 9u);
  // The first five lines are the run's start and the item's opening lines. The tail starts with
  // the stopped item's line.
  std::vector<LogLine> tail(log.begin() + 5, log.end());
  std::vector<LogLine> expected = {{"Export stopped after 20 record(s); " + dir / "big.csv" + " was not replaced", lkError},
                                   {"", lkBlank},
                                   {"Process aborted by user.", lkError},
                                   {"", lkBlank},
                                   {"10:00:00 - Export finished in 500 milliseconds.", lkRun},
                                   {"Stopped by user", lkRun},
                                   {"", lkBlank}};
  EXPECT_EQ(tail, expected);
  // The stopped item's file stays as it was, with no part of the stopped export beside it; the item
  // after it is not exported.
  EXPECT_EQ(ReadFile(dir / "big.csv"), "the previous export\n");
  EXPECT_FALSE(FileExists(dir / "after.csv"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.csv"});
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(ended, 1);
}

// A stop asked at any step of an item, not only between its exported rows, is asked about at once
// and, confirmed, ends the run there: before the data set opens, while rows are skipped, during a
// width pass, or after an item's rows (then the next item stops before its first row). The stopped
// item keeps its previous file and the item after it is not exported.
TEST_F(ExportRunTest, AStopAskedAtAnyStepOfAnItemEndsTheRunThere) {
  // skip is the number of rows the first item skips; records is the count named in the stopped
  // line.
  struct Case {
    const char* name;
    unsigned code;  // the progress event at which the stop is asked (the first one of the run)
    int nth;        // which one of them
    TAllowedExport type;
    int skip;
    bool firstPlaced;  // the first item was exported whole before the stop
    int records;       // records of the stopped item
  };
  const Case cases[] = {
      {"before the data set opens", epOpening, 1, aeCSV, 0, false, 0},
      {"while rows are skipped", epSkipped, 3, aeCSV, 10, false, 0},
      {"during the width pass", epFetched, 5, aeTXT, 0, false, 0},
      {"after the first item's rows", epClosed, 1, aeCSV, 0, true, 0},
      {"while the second item opens", epOpening, 2, aeCSV, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    // Each case clears what the previous case left in the fixture. The clock is not reset, as no
    // case here checks times.
    tables.clear();
    items.clear();
    log.clear();
    codes.clear();
    TExportTable& first = Item("public.big", c.type, out / "first.out");
    first.SetSkipRecCount(c.skip);
    first.Set<&TTXTOptions::AutoCalcColWidth>(true);
    Item("public.items", aeCSV, out / "second.out");
    // Both outputs hold earlier text, so a replaced file and a kept one can be told apart.
    WriteFile(out / "first.out", "the previous first\n");
    WriteFile(out / "second.out", "the previous second\n");
    int seen = 0, asked = 0;
    run.OnPump = [&] {
      // The stop is asked on the pump call after the nth event of the case's code.
      if (!codes.empty() && codes.back() == c.code && ++seen == c.nth) run.RequestStop();
    };
    run.OnConfirmStop = [&] {
      ++asked;
      return true;
    };
    run.RunExport(items);

    EXPECT_EQ(asked, 1);
    const std::string stopped = c.firstPlaced ? out / "second.out" : out / "first.out";
    std::vector<std::string> texts;
    for (const LogLine& l : log) texts.push_back(l.text);
    const std::string line =
        "Export stopped after " + std::to_string(c.records) + " record(s); " + stopped + " was not replaced";
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    // The last line is the blank that ends the run, so the line before it is the run's result.
    EXPECT_EQ(texts[texts.size() - 2], "Stopped by user");
    EXPECT_EQ(ReadFile(out / "second.out"), "the previous second\n");
    // The first file differs from its earlier text only when the first item finished before the
    // stop.
    EXPECT_EQ(ReadFile(out / "first.out") != "the previous first\n", c.firstPlaced);
    // The folder holds exactly the two files, so nothing of the stopped export is left.
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"first.out", "second.out"}));
  }
}

TEST_F(ExportRunTest, AStopRequestOutsideAnItemChangesNothing) {
  // A stop asked before the run starts must not carry into it, and one asked after the run ends
  // must change nothing.
  run.RequestStop();
  Item("public.items", aeCSV, dir / "one.csv");
  run.RunExport(items);
  run.RequestStop();
  EXPECT_FALSE(components.ASCIIExp.Aborted);
  EXPECT_EQ(run.ErrorCount(), 0);
  // Index 5 is the single item's result line, after the two run lines and the three opening lines.
  EXPECT_EQ(log[5], (LogLine{"3 record(s) exported in 250 milliseconds", lkItem}));
}

// A session that cannot be opened for an item (its database missing, the server down) fails that item
// like any other failure: its ERROR line, the run going on, and the finishing lines counting it.
TEST_F(ExportRunTest, ADatabaseThatCannotBeSelectedFailsItsItemAndTheRunGoesOn) {
  Item("public.items", aeCSV, dir / "one.csv");
  TExportTable& bad = Item("public.items", aeCSV, dir / "two.csv");
  // Only this item's database is wrong; its table and file are like those of its neighbours.
  bad.DatabaseName = "no_such_database_here";
  Item("public.items", aeCSV, dir / "three.csv");

  run.RunExport(items);

  EXPECT_EQ(ended, 1);
  EXPECT_EQ(waited, 1);
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(run.ErrorCount(), 1);
  ASSERT_EQ(causes.size(), 1u);
  EXPECT_NE(causes[0].find("database \"no_such_database_here\" does not exist"), std::string::npos) << causes[0];
  const auto failed = std::find_if(log.begin(), log.end(), [](const LogLine& l) { return l.kind == lkError; });
  ASSERT_NE(failed, log.end());
  // The caption was built from the scratch database's name when the item was added, before its
  // DatabaseName changed, so the ERROR line starts with that name.
  EXPECT_EQ(failed->text.rfind("ERROR: " + db->Name() + ".public.items: ", 0), 0u) << failed->text;
  // failed[-1] is the line just before the error, the item's "to" line; failed[1] is the line just
  // after it.
  EXPECT_EQ(failed[-1].text, "          to " + dir / "two.csv");
  EXPECT_EQ(failed[1], (LogLine{"Export failed after 0 record(s); " + dir / "two.csv" + " not written", lkError}));
  EXPECT_TRUE(FileExists(dir / "one.csv"));
  EXPECT_FALSE(FileExists(dir / "two.csv"));
  EXPECT_TRUE(FileExists(dir / "three.csv"));
  // Counting from the end: the blank, then the error count, then the finished line.
  EXPECT_EQ(log[log.size() - 2], (LogLine{"1 errors found", lkRun}));
  EXPECT_NE(log[log.size() - 3].text.find(" - Export finished in "), std::string::npos) << log[log.size() - 3].text;
}

TEST_F(ExportRunTest, AQueryRunsAsWrittenAndATableNameIsQuoted) {
  TExportTable& query = Item("my query", aeCSV, dir / "query.csv");
  query.IsQuery = true;
  // The query spans two lines and quotes its own table name; it must run as written.
  query.SQL.SetText("select v || '!' as w\nfrom \"Mixed Case\"");
  Item("public.Mixed Case", aeTXT, dir / "table.txt");

  run.RunExport(items);

  // log[5] is the first item's result or error, printed when the count is wrong.
  EXPECT_EQ(run.ErrorCount(), 0) << log[5].text;
  EXPECT_EQ(ReadFile(dir / "query.csv"), "\"w\"\r\n\"quoted name!\"\r\n");
  EXPECT_NE(ReadFile(dir / "table.txt").find("quoted name"), std::string::npos);
}

TEST_F(ExportRunTest, AnSqlScriptNamesTheTableAsTheServerDoesAndAQueryByItsLabel) {
  // One exporter writes both scripts: the query after the table must not take the table's name.
  Item("\"Mixed Case\"", aeSQL, dir / "table.sql");
  TExportTable& query = Item("my query", aeSQL, dir / "query.sql");
  query.IsQuery = true;
  query.SQL.SetText("select 1 as n");

  run.RunExport(items);

  EXPECT_EQ(run.ErrorCount(), 0);
  EXPECT_NE(ReadFile(dir / "table.sql").find("INSERT INTO public.\"Mixed Case\"\r\n"), std::string::npos)
      << ReadFile(dir / "table.sql");
  // The query's script uses its label, quoted, not the name of the table exported before it.
  EXPECT_NE(ReadFile(dir / "query.sql").find("INSERT INTO \"my query\"\r\n"), std::string::npos)
      << ReadFile(dir / "query.sql");
}

TEST_F(ExportRunTest, EveryFileFormatExportsThroughItsComponent) {
  const std::vector<std::pair<TAllowedExport, std::string>> formats = {
      {aeXLS, "t.xls"},  {aeWord, "t.doc"}, {aeRTF, "t.rtf"}, {aeHTML, "t.html"}, {aeTXT, "t.txt"},
      {aeXML, "t.xml"},  {aeDBF, "t.dbf"},  {aePDF, "t.pdf"}, {aeCSV, "t.csv"},   {aeDIFF, "t.dif"},
      {aeSylk, "t.slk"}, {aeLaTeX, "t.tex"}, {aeSQL, "t.sql"}};
  for (const auto& [type, name] : formats) {
    TExportTable& t = Item("public.items", type, dir / name);
    // Every item gets an SQL table name; only the SQL script is checked for it.
    t.SetSQLTableName("items_copy");
  }
  run.RunExport(items);
  EXPECT_EQ(run.ErrorCount(), 0);
  for (const LogLine& l : log) EXPECT_NE(l.kind, lkError) << l.text;
  for (const auto& [type, name] : formats) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileExists(dir / name));
    EXPECT_GT(ReadFile(dir / name).size(), 0u);
  }
  EXPECT_NE(ReadFile(dir / "t.sql").find("INSERT INTO items_copy"), std::string::npos);
  // One exporter is chosen per item.
  EXPECT_EQ(chosen.size(), formats.size());
}

TEST_F(ExportRunTest, TheClipboardItemGoesToTheClipboardTarget) {
  RecordingClipboard clipboard;
  SetClipboardTarget(&clipboard);
  Item("public.items", aeClipboard, "");
  run.RunExport(items);
  // Cleared while the local clipboard still exists, so no later test can reach it.
  SetClipboardTarget(nullptr);
  EXPECT_EQ(run.ErrorCount(), 0);
  ASSERT_EQ(clipboard.texts.size(), 1u);
  EXPECT_NE(clipboard.texts[0].find("two, with comma"), std::string::npos);
  EXPECT_EQ(chosen, (std::vector<TVorta*>{&components.ClipboardExp}));
}

TEST_F(ExportRunTest, WithoutAClipboardTheClipboardItemFailsAndTheRunGoesOn) {
  SetClipboardTarget(nullptr);
  Item("public.items", aeClipboard, "");
  Item("public.items", aeCSV, dir / "one.csv");
  run.RunExport(items);
  EXPECT_EQ(run.ErrorCount(), 1);
  EXPECT_EQ(log[5], (LogLine{"ERROR: " + items[0].Caption + ": No clipboard available", lkError}));
  // The failed line names no file, as the clipboard item has none.
  EXPECT_EQ(log[6], (LogLine{"Export failed after 0 record(s)", lkError}));
  EXPECT_TRUE(FileExists(dir / "one.csv"));
}

TEST_F(ExportRunTest, AnItemWithoutAFormatIsReportedAsAFailedItem) {
  TExportTable& none = Item("public.items", aeCSV, dir / "none.csv");
  // The item is made with a format and then set to aeNone, so it reaches the run without one.
  none.SetExportType(aeNone);
  Item("public.items", aeCSV, dir / "one.csv");
  run.RunExport(items);
  EXPECT_EQ(run.ErrorCount(), 1);
  EXPECT_EQ(log[5], (LogLine{"ERROR: " + items[0].Caption + ": The item has no export format", lkError}));
  EXPECT_EQ(log[log.size() - 2], (LogLine{"1 errors found", lkRun}));
  EXPECT_TRUE(FileExists(dir / "one.csv"));
  // The item without a format has a much shorter stretch of codes than the CSV item after it.
  EXPECT_EQ(CodesWithout(epFetched), (std::vector<unsigned>{1, 2, 13, 4, 2, 3, 5, 9, 9, 9, 6, 4, 14}));
}

}  // namespace

TEST_F(ExportRunTest, AnItemsWarningsFollowItsResultLineAsWarningEntriesAndCountNoError) {
  Item("public.items", aeCSV, dir / "w.csv");
  Item("public.items", aeCSV, dir / "x.csv");
  int exports = 0;
  // The first export warns twice; the second, on the same component, starts without warnings.
  components.ASCIIExp.OnEndExport = [&exports](TObject* sender) {
    if (exports++ == 0) {
      static_cast<TVorta*>(sender)->AddWarning("2 values were shortened");
      static_cast<TVorta*>(sender)->AddWarning("1 date was written as text");
    }
  };
  run.RunExport(items);
  EXPECT_EQ(run.ErrorCount(), 0);
  std::vector<LogLine> expected = {{"10:00:00 - Export process started.", lkRun}, {"", lkBlank}};
  Append(expected, ItemStart("10:00:00", "public.items", dir / "w.csv"));
  // Warnings follow the result line and come before the blank. Each has the WARNING prefix and the
  // item's caption.
  Append(expected, {{"3 record(s) exported in 250 milliseconds", lkItem},
                    {"WARNING: " + db->Name() + ".public.items: 2 values were shortened", lkWarning},
                    {"WARNING: " + db->Name() + ".public.items: 1 date was written as text", lkWarning},
                    {"", lkBlank}});
  Append(expected, ItemStart("10:00:00", "public.items", dir / "x.csv"));
  Append(expected, {{"3 record(s) exported in 250 milliseconds", lkItem}, {"", lkBlank}});
  ASSERT_GE(log.size(), expected.size());
  // Only the leading lines are compared; the run's finishing lines follow them.
  EXPECT_EQ(std::vector<LogLine>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(log[log.size() - 2], (LogLine{"No errors found", lkRun}));
}

// The lock on an item's output folder, in the log: a wait for another export's lock is said once among
// the item's lines; a folder placed without its lock has its WARNING entry after the result line.
TEST_F(ExportRunTest, AWaitForTheFoldersLockAndAFolderPlacedWithoutItAreLogged) {
  struct Case {
    const char* name;
    mode_t mode;  // of the output folder
    bool heldAWhile;      // the folder's lock is held by another export for a moment
    bool lockFileIsFifo;  // what stands in /tmp for a folder its writers may not read is no file
  };
  // In the held case another descriptor locks the folder for 300 ms. In the drop case the folder
  // is write-only, and a FIFO takes the lock file's path.
  for (const Case c : {Case{"held a while", 0755, true, false}, Case{"a drop folder", 0333, false, true}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    tables.clear();
    items.clear();
    const std::string folder = dir / (std::string("out ") + (c.heldAWhile ? "held" : "drop"));
    // mkdir's mode is masked by the umask, so chmod sets the exact bits.
    ASSERT_EQ(::mkdir(folder.c_str(), c.mode), 0);
    ::chmod(folder.c_str(), c.mode);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The lock file's name is built from the folder's device and inode numbers; the expected
    // warning names the same path.
    const std::string lockFile = "/tmp/vantory-export." + std::to_string(static_cast<unsigned long long>(st.st_dev)) +
                                 "." + std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
    if (c.lockFileIsFifo) {
      // A FIFO where the lock file would be makes opening it fail as not a regular file.
      ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0);
    }
    std::thread letGo;
    if (c.heldAWhile) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // flock is taken on the folder's own descriptor. Closing that descriptor in the thread after
      // 300 ms releases the lock, so the run waits and then goes on.
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      letGo = std::thread([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(fd);
      });
    }
    Item("public.items", aeCSV, folder + "/w.csv");
    run.RunExport(items);
    // The thread is joined before the checks. The FIFO is removed so that no later run finds it.
    if (letGo.joinable()) letGo.join();
    if (c.lockFileIsFifo) ::unlink(lockFile.c_str());
    EXPECT_EQ(run.ErrorCount(), 0);
    EXPECT_NE(ReadFile(folder + "/w.csv").find("two, with comma"), std::string::npos);
    std::vector<LogLine> expected = {{"10:00:00 - Export process started.", lkRun}, {"", lkBlank}};
    Append(expected, ItemStart("10:00:00", "public.items", folder + "/w.csv"));
    // The wait is logged once, between the opening lines and the result.
    if (c.heldAWhile) expected.push_back({"          waiting for another export into " + folder, lkItem});
    expected.push_back({"3 record(s) exported in 250 milliseconds", lkItem});
    if (c.lockFileIsFifo)
      expected.push_back({"WARNING: " + db->Name() + ".public.items: " + folder + " cannot be read, and its lock file " +
                              lockFile + " cannot be opened: not a regular file; its files were put in place "
                                         "without the lock",
                          lkWarning});
    expected.push_back({"", lkBlank});
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<LogLine>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
    // The clock starts over so the next case's lines read 10:00:00 again.
    clock = EncodeDate(2024, 1, 2) + EncodeTime(10, 0, 0, 0);
  }
}
