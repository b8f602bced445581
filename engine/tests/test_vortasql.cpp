/*
 * Tests the SQL script exporter TVortaSQL by building small in-memory data sets, setting exporter
 * properties and comparing the text that Export returns against golden files or exact strings. The
 * cases cover the literal written for each field type, quoting of column and table names, computed
 * columns, how often commits appear, stopping part way, and which properties are published. Each
 * SQLTest-based test runs with the plain format settings that the fixture holds. One exporter can
 * be reused across several exports, and the tests rely on every Export reading the current
 * properties and the current data set afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/VortaSQL.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// The locale_ member lives exactly as long as each test object, so every test body runs under
// PlainSettings unless it opens a narrower ScopedFormatSettings of its own.
class SQLTest : public ::testing::Test {
protected:
  ScopedFormatSettings locale_{PlainSettings()};
};

// ID (integer) and NAME (string 20), one row (7, it's).
// Rows of a data set that names the table they come from, as a server's data set does (none when the
// name is empty).
class TTableRows : public TMemDataSet {
public:
  explicit TTableRows(std::string relation) : relation_(std::move(relation)) {}
  // When TableName is empty, the exporter takes the table it names in its statements from this
  // override; the SQLTableNames cases show that it wins over SourceTableName.
  std::string SourceRelation() const override { return relation_; }

private:
  std::string relation_;
};

// Field definitions and rows are added before Open, the same order every fixture in these tests
// follows. With the default empty relation, the data set reports no source table.
std::unique_ptr<TMemDataSet> OneRow(const std::string& relation = "") {
  auto ds = std::make_unique<TTableRows>(relation);
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("NAME", ftString, 20);
  ds->AppendRow({"7", "it's"});
  ds->Open();
  return ds;
}

// The whole script, including CREATE TABLE and the closing commit, must match the golden file byte
// for byte.
TEST_F(SQLTest, WholeScriptOfTheOneRowExample) {
  auto ds = OneRow();
  TVortaSQL e;
  e.TableName = "T";
  e.CreateTable = true;
  e.CommitAfterScript = true;
  ExpectGolden(Export(e, *ds), "sql/sample.sql");
}

// Both awkward golden scripts share these settings so that they differ only in the CREATE TABLE
// part. A CommitRecCount of 3 puts commit lines in among the inserts.
void SetUpAwkward(TVortaSQL& e, bool createTable) {
  e.TableName = "vt_schema.awkward";
  e.CreateTable = createTable;
  e.CommitAfterScript = true;
  e.CommitRecCount = 3;
  e.Header.Add("-- header");
  e.Footer.Add("-- footer");
}

TEST_F(SQLTest, WholeScriptsOfTheAwkwardFixture) {
  // Each pass builds a new data set and a new exporter, so nothing from the first script can carry
  // into the second.
  for (bool create : {false, true}) {
    auto ds = AwkwardTable();
    TVortaSQL e;
    SetUpAwkward(e, create);
    ExpectGolden(Export(e, *ds), create ? "sql/awkward_create.sql" : "sql/awkward.sql");
  }
}

// The expected script is made under plain settings, then made again under German separators with
// the fixture built for a decimal comma. The SQL text must not depend on the locale, so "1234.5,"
// must appear, with a point inside the number and a comma separating the VALUES items.
TEST_F(SQLTest, TheSameScriptUnderDecimalCommaAndPointGrouping) {
  auto plain = AwkwardTable('.');
  TVortaSQL a;
  SetUpAwkward(a, true);
  const std::string expected = Export(a, *plain);
  ScopedFormatSettings de(GermanSeparators());
  auto german = AwkwardTable(',');
  TVortaSQL b;
  SetUpAwkward(b, true);
  EXPECT_EQ(Export(b, *german), expected);
  EXPECT_NE(expected.find("1234.5,"), std::string::npos);
}

// One value of each kind, as the VALUES list shows it.
struct ValueCase {
  const char* name;
  TFieldType type;
  // std::nullopt makes the field NULL rather than an empty string.
  std::optional<std::string> text;
  // Passed to Formats.SetNullString. The cases show that both an empty text and "NULL" give NULL,
  // while any other text such as "nil" is written verbatim.
  const char* nullString;
  const char* expected;
};

// Numbers that parse stay bare, while integer text that is not a number, negative zero in every
// form, NaN and Infinity are quoted. Quotes are doubled and backslashes are left alone. Booleans
// give true only for "TRUE" or "True" and false for anything else. Dates and times keep their
// text, even outside the usual range.
TEST_F(SQLTest, ValuesAreWrittenAsLiteralsThatReload) {
  const ValueCase cases[] = {
      {"integer", ftInteger, "42", "", "42"},
      {"negative bigint", ftLargeint, "-9223372036854775808", "", "-9223372036854775808"},
      {"integer that is no number", ftInteger, "1); DROP TABLE x; --", "", "'1); DROP TABLE x; --'"},
      {"float", ftFloat, "1234.5", "", "1234.5"},
      {"float exponent", ftFloat, "1e+20", "", "1e+20"},
      {"negative zero", ftFloat, "-0", "", "'-0'"},
      {"negative zero with decimals", ftFloat, "-0.000", "", "'-0.000'"},
      {"negative zero with exponent", ftFloat, "-0e+15", "", "'-0e+15'"},
      {"zero", ftFloat, "0", "", "0"},
      {"small negative", ftFloat, "-0.001", "", "-0.001"},
      {"negative exponent form", ftFloat, "-1e-05", "", "-1e-05"},
      {"NaN", ftFloat, "NaN", "", "'NaN'"},
      {"Infinity", ftFloat, "-Infinity", "", "'-Infinity'"},
      {"numeric", ftBCD, "12345678901234567.891", "", "12345678901234567.891"},
      {"currency", ftCurrency, "-3.50", "", "-3.50"},
      {"string with quote", ftString, "it's", "", "'it''s'"},
      {"string with backslash", ftString, "a\\b", "", "'a\\b'"},
      {"memo with line break", ftMemo, "a\r\nb", "", "'a\r\nb'"},
      {"empty string", ftString, "", "", "''"},
      {"NULL, empty NULL text", ftString, std::nullopt, "", "NULL"},
      {"NULL with NULL text", ftInteger, std::nullopt, "NULL", "NULL"},
      {"NULL with other text", ftInteger, std::nullopt, "nil", "nil"},
      {"boolean TRUE", ftBoolean, "TRUE", "", "true"},
      {"boolean True", ftBoolean, "True", "", "true"},
      {"boolean other", ftBoolean, "yes", "", "false"},
      {"date", ftDate, "2024-02-29", "", "'2024-02-29'"},
      {"infinite date", ftDate, "infinity", "", "'infinity'"},
      {"BC date", ftDate, "0044-03-15 BC", "", "'0044-03-15 BC'"},
      {"date after 9999", ftDate, "10000-01-02", "", "'10000-01-02'"},
      {"stamp after 9999", ftDateTime, "12000-05-06 07:08:09+00", "", "'12000-05-06 07:08:09+00'"},
      {"end of the day", ftTime, "24:00:00", "", "'24:00:00'"},
      {"time with zone", ftTime, "23:59:59.5-05:30", "", "'23:59:59.5-05:30'"},
      {"time", ftTime, "12:30:00.123456", "", "'12:30:00.123456'"},
      {"timestamp with zone", ftDateTime, "2024-01-02 03:04:05+01", "", "'2024-01-02 03:04:05+01'"},
      {"unknown", ftBytes, "a'b", "", "'a''b'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = std::make_unique<TMemDataSet>();
    // Only ftString gets a size of 20; every other type is defined with size 0.
    ds->AddFieldDef("v", c.type, c.type == ftString ? 20 : 0);
    ds->AppendRow({c.text});
    ds->Open();
    TVortaSQL e;
    e.TableName = "t";
    e.Formats.SetNullString(c.nullString);
    // Every statement is three CRLF lines (INSERT INTO, the indented column list, VALUES) followed
    // by an empty line. No commit appears here because CommitRecCount and CommitAfterScript keep
    // their defaults.
    EXPECT_EQ(Export(e, *ds), std::string("INSERT INTO t\r\n  (v)\r\nVALUES(") + c.expected + ");\r\n\r\n");
  }
}

// A blob's text is written as a quoted string exactly as it stands, a NULL blob becomes NULL, and
// the Warnings list must stay empty.
TEST_F(SQLTest, BinaryColumnsAreWrittenAsTheirHexTextWithoutAWarning) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("bin", ftBlob);
  ds->AddFieldDef("other", ftBlob);
  ds->AppendRow({"1", "\\x00ff27", std::nullopt});
  ds->Open();
  TVortaSQL e;
  e.TableName = "t";
  EXPECT_EQ(Export(e, *ds), "INSERT INTO t\r\n  (id,bin,other)\r\nVALUES(1,'\\x00ff27',NULL);\r\n\r\n");
  EXPECT_TRUE(e.Warnings.empty());
}

// id (identity GENERATED ALWAYS), name, len (generated), one row.
std::unique_ptr<TMemDataSet> ComputedColumns() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AddFieldDef("len", ftInteger);
  ds->Fields(0).IdentityAlways = true;
  ds->Fields(2).Generated = true;
  ds->AppendRow({"3", "abc", "3"});
  ds->Open();
  return ds;
}

// Exporting into an existing table leaves the generated column len out of the column list. The
// identity column stays in, but only with OVERRIDING SYSTEM VALUE between the column list and
// VALUES.
TEST_F(SQLTest, ComputedColumnsInsertedIntoTheirOwnTable) {
  auto ds = ComputedColumns();
  TVortaSQL e;
  e.TableName = "t";
  EXPECT_EQ(Export(e, *ds), "INSERT INTO t\r\n  (id,name)\r\nOVERRIDING SYSTEM VALUE\r\nVALUES(3,'abc');\r\n\r\n");
  // A generated column alone needs no override.
  ds->Fields(0).IdentityAlways = false;
  // The same exporter and data set are reused after the flag change, which shows that the field
  // flags are read again on each export.
  EXPECT_EQ(Export(e, *ds), "INSERT INTO t\r\n  (id,name)\r\nVALUES(3,'abc');\r\n\r\n");
}

// When the script creates the table itself, all three columns are ordinary: len is inserted and no
// override line appears.
TEST_F(SQLTest, ComputedColumnsAreOrdinaryColumnsOfATableTheScriptCreates) {
  auto ds = ComputedColumns();
  TVortaSQL e;
  e.TableName = "t";
  e.CreateTable = true;
  const std::string script = Export(e, *ds);
  EXPECT_NE(script.find("INSERT INTO t\r\n  (id,name,len)\r\nVALUES(3,'abc',3);"), std::string::npos) << script;
}

// The locale's short date puts the day first, and the exporter reorders the values into
// year-month-day text. The 12-hour time "1:02:03 PM" becomes "13:02:03".
TEST_F(SQLTest, DatesInTheLocaleShortFormBecomeISOText) {
  TFormatSettings fs = PlainSettings();
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.DateSeparator = '.';
  ScopedFormatSettings local(fs);
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("d", ftDate);
  ds->AddFieldDef("ts", ftDateTime);
  ds->AddFieldDef("tm", ftTime);
  ds->AppendRow({"02.01.2024", "02.01.2024 13:14:15", "1:02:03 PM"});
  ds->Open();
  TVortaSQL e;
  e.TableName = "t";
  EXPECT_EQ(Export(e, *ds),
            "INSERT INTO t\r\n  (d,ts,tm)\r\nVALUES('2024-01-02','2024-01-02 13:14:15','13:02:03');\r\n\r\n");
}

// Columns stay bare only if they are lower-case, start with a letter or underscore, hold only
// letters, digits, "_" or "$", and are not reserved ("time" is not reserved). Anything else is
// double-quoted, with inner quotes doubled, and an empty name becomes "".
TEST_F(SQLTest, NamesAreQuotedUnlessTheyReloadBare) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case columns[] = {{"id", "id"},           {"ID", "\"ID\""},       {"_x1$", "_x1$"},
                          {"1abc", "\"1abc\""},   {"select", "\"select\""}, {"User", "\"User\""},
                          {"a\"b", "\"a\"\"b\""}, {"my col", "\"my col\""}, {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
                          {"time", "time"},       {"", "\"\""}};
  for (const auto& c : columns) EXPECT_EQ(SQLIdentifier(c.name), c.expected) << c.name;
  // Table names are split at their first dot only, and each part is quoted on its own
  // ("public.dot.ted" gives public."dot.ted"). An empty table name stays empty instead of becoming
  // "".
  const Case tables[] = {{"public.t", "public.t"}, {"Public.T", "\"Public\".\"T\""}, {"s.user", "s.\"user\""},
                         {"t", "t"},               {"", ""},                         {"a b", "\"a b\""},
                         {"public.dot.ted", "public.\"dot.ted\""}};
  for (const auto& c : tables) EXPECT_EQ(SQLTableName(c.name), c.expected) << c.name;
}

// With five rows and CommitRecCount 2, commits follow row 1, then rows 3 and 5. The counting
// restarts after the first row.
TEST_F(SQLTest, CommitsFollowTheFirstRowAndEveryNthAfterIt) {
  auto ds = MakeRows(5);
  TVortaSQL e;
  e.TableName = "t";
  e.CommitRecCount = 2;
  const std::string out = Export(e, *ds);
  std::vector<int> after;
  int row = 0;
  std::size_t start = 0;
  // Lines are cut at each CRLF and start moves past both bytes. Any text after the last CRLF is
  // not examined.
  for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = out.substr(start, end - start);
    // Each VALUES line is one row, so the counter holds the number of rows written when a commit
    // line is met.
    if (line.rfind("VALUES(", 0) == 0) ++row;
    if (line == "COMMIT WORK;") after.push_back(row);
  }
  EXPECT_EQ(after, (std::vector<int>{1, 3, 5}));
}

// A table name the user gave is written as given; without one the statements name the item's
// relation as the server named it, or else its table, split at its first dot and each part quoted
// as needed.
struct TableNameCase {
  // The TableName the user gave, which the exporter uses unchanged when it is not empty.
  const char* tableName;
  const char* sourceTableName;
  const char* written;
  // Empty means the data set reports no relation of its own.
  const char* sourceRelation = "";
};

class SQLTableNames : public SQLTest, public ::testing::WithParamInterface<TableNameCase> {};

// The script must begin with CREATE TABLE for the expected name, and the INSERT statements must
// name the same table.
TEST_P(SQLTableNames, CreateTableAndInsertNameTheSameTable) {
  const TableNameCase& c = GetParam();
  auto ds = OneRow(c.sourceRelation);
  TVortaSQL e;
  e.TableName = c.tableName;
  e.SourceTableName = c.sourceTableName;
  e.CreateTable = true;
  const std::string out = Export(e, *ds);
  EXPECT_EQ(out.rfind(std::string("CREATE TABLE ") + c.written + "(\r\n", 0), 0u) << out;
  EXPECT_NE(out.find(std::string("INSERT INTO ") + c.written + "\r\n"), std::string::npos) << out;
}

// The cases run as follows: a given TableName is written as it stands, even when already quoted.
// Without one, SourceTableName is split and quoted ("Query_0" is quoted for its capitals). A
// relation from the data set beats SourceTableName, but not a given TableName.
INSTANTIATE_TEST_SUITE_P(
    Names, SQLTableNames,
    ::testing::Values(TableNameCase{"\"Odd.Name\"", "public.t", "\"Odd.Name\""},
                      TableNameCase{"MyTable", "public.t", "MyTable"}, TableNameCase{"s.t", "", "s.t"},
                      TableNameCase{"", "public.dot.ted", "public.\"dot.ted\""},
                      TableNameCase{"", "Sales.Order Items", "\"Sales\".\"Order Items\""},
                      TableNameCase{"", "public.plain", "public.plain"},
                      TableNameCase{"", "Query_0", "\"Query_0\""},
                      TableNameCase{"", "\"sales\".\"Order Details\"", "sales.\"Order Details\"",
                                    "sales.\"Order Details\""},
                      TableNameCase{"MyTable", "\"sales\".\"T\"", "MyTable", "sales.\"T\""}));

// One exporter serves item after item: each script names its own item's table, never the one the
// previous item's data set named.
TEST_F(SQLTest, EachExportNamesTheTableItsOwnDataSetNames) {
  // The exporter is reused on purpose: the second export must not keep the relation name that the
  // first data set reported.
  TVortaSQL e;
  e.SourceTableName = "public.t";
  auto named = OneRow("sales.\"Order Details\"");
  EXPECT_NE(Export(e, *named).find("INSERT INTO sales.\"Order Details\"\r\n"), std::string::npos);
  auto query = OneRow();
  // The second data set reports no relation, so SourceTableName "my query" is used, and it is
  // quoted for its space.
  e.SourceTableName = "my query";
  const std::string script = Export(e, *query);
  EXPECT_NE(script.find("INSERT INTO \"my query\"\r\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("Order Details"), std::string::npos) << script;
}

// Without any table name the CREATE TABLE statement is left out completely, and the inserts name
// an empty table.
TEST_F(SQLTest, CreateTableNeedsATableName) {
  auto ds = OneRow();
  TVortaSQL e;
  e.CreateTable = true;
  const std::string out = Export(e, *ds);
  EXPECT_EQ(out.find("CREATE TABLE"), std::string::npos);
  EXPECT_EQ(out.rfind("INSERT INTO \r\n", 0), 0u);
}

// StatementTerm '\0' leaves statements without a terminator. An empty CommitStatement writes no
// commit line, even with CommitAfterScript set and a commit due after every row. The ID and NAME
// columns are quoted because they are upper-case.
TEST_F(SQLTest, StatementTermZeroAndEmptyCommitStatementWriteNothing) {
  auto ds = OneRow();
  TVortaSQL e;
  e.TableName = "t";
  e.StatementTerm = '\0';
  e.CommitStatement = "";
  e.CommitAfterScript = true;
  e.CommitRecCount = 1;
  EXPECT_EQ(Export(e, *ds), "INSERT INTO t\r\n  (\"ID\",\"NAME\")\r\nVALUES(7,'it''s')\r\n\r\n");
}

// Calling Abort from the handler when n is 1 still leaves 'row2' as the last insert, and 'row3'
// never appears. The script still ends with the commit and then the footer.
TEST_F(SQLTest, StopEndsAfterTheLastCompleteStatementWithCommitAndFooter) {
  auto ds = MakeRows(4);
  TVortaSQL e;
  e.TableName = "t";
  e.CommitAfterScript = true;
  e.Footer.Add("-- end");
  e.OnExportedRecord = [&](TObject*, int n) {
    if (n == 1) e.Abort();
  };
  const std::string out = Export(e, *ds);
  EXPECT_EQ(out.find("'row3'"), std::string::npos);
  const std::string tail = "VALUES(2,'row2');\r\n\r\nCOMMIT WORK;\r\n-- end\r\n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Formats and captions are not published for this exporter. The defaults read through the property
// table are the "COMMIT WORK;" commit statement and ';' as the terminator.
TEST_F(SQLTest, PublishesItsSettingsButNoFormatsOrCaptions) {
  TVortaSQL e;
  for (const char* name : {"FileName", "Header", "Footer", "TableName", "CommitRecCount", "CommitAfterScript",
                           "CommitStatement", "CreateTable", "StatementTerm"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  for (const char* name : {"Formats", "Captions", "AllowCaptions"}) EXPECT_FALSE(IsPublishedProp(e, name)) << name;
  EXPECT_EQ(GetProp<std::string>(e, "CommitStatement"), "COMMIT WORK;");
  EXPECT_EQ(GetProp<char>(e, "StatementTerm"), ';');
}

// The lookup ignores case ("FROM" counts as reserved). Words that are keywords but can still be
// used as names, such as "values", "time" and "int", are not reserved.
TEST(SQLReservedWords, CoverTheWordsPostgreSQLReserves) {
  for (const char* w : {"select", "FROM", "user", "table", "order", "column", "left", "verbose", "system_user"})
    EXPECT_TRUE(IsSQLReservedWord(w)) << w;
  for (const char* w : {"id", "name", "time", "value", "values", "type", "text", "int"})
    EXPECT_FALSE(IsSQLReservedWord(w)) << w;
}

}  // namespace
