// Values as the server stores them, exported through the Tabrun program: texts with blanks, tabs, line
// breaks and control characters read back exactly with Python's csv module, and SQL scripts load with
// psql into an empty database as the same rows in columns of the same types.
#include <gtest/gtest.h>

#include <algorithm>

#include "console_test_util.h"

using namespace console_test;

namespace {

// Two tables feed the exports. "dot.ted" has a dotted name that must be quoted, and texts with
// edge blanks, tabs, CR LF and control bytes. Its character(5) columns are padded by the server,
// and blank_code is NULL in row 2. all_types has one column per type: row 1 holds ordinary and
// boundary values, row 2 holds NULLs only, and row 3 holds zeros, empties, infinities and a BC
// date. The mood enum exists only in the source database.
const char* const kFixture = R"SQL(
CREATE TABLE "dot.ted" (
  id integer,
  lead text,
  tabbed text,
  breaks text,
  ctrl text,
  code character(5),
  name varchar(12),
  blank_code character(5)
);
INSERT INTO "dot.ted" VALUES
 (1, '  two blanks before', E'\tTab\tinside\t', E'ends with a line break\n', E'\x01\x02\x1f\x7f', 'ab', ' v ', '  '),
 (2, 'trail  ', ' ', E'\r\nboth\r\n', E' \x01 ', 'abcde', 'x  ', NULL);
CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy');
CREATE TABLE all_types (
  id integer, b boolean, i2 smallint, i4 integer, i8 bigint, o oid, x xid, c cid, f4 real, f8 double precision,
  n numeric(20,3), nn numeric, m money, d date, t time, t3 time(3), tz time with time zone, ts timestamp,
  ts3 timestamp(3), tstz timestamp with time zone, vc varchar(10), bp character(5), tx text, vu varchar,
  bu bpchar, js json, jb jsonb, xm xml, nm name, u uuid, ine inet, ci cidr, mac macaddr, iv interval,
  ivy interval year to month, ar integer[], tar varchar(4)[], en mood, rg int4range, tr tstzrange, bt bit(3),
  vb bit varying(8)
);
INSERT INTO all_types VALUES
 (1, true, -32768, 2147483647, 9007199254740993, 4000000000, '123', '5', 1.1, 0.1, 12345678901234567.891,
  1e-30, -1234.56, '2024-02-29', '13:45:10.123456', '01:02:03.456', '23:59:59+05:30', '2024-02-01 10:20:30.123456',
  '1999-12-31 23:59:59.999', '2024-06-30 23:59:58.5+02', ' edged ', 'ab', E' text\n', 'plain', 'pad  ',
  '{"k": [1, "ü"]}', '{"a": null}', '<a b="1">x</a>', 'a name', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
  '192.168.0.1/24', '10.0.0.0/8', '08:00:2b:01:02:03', '1 year 2 mons 3 days 04:05:06.789', '1 year 2 mons',
  '{1,NULL,3}', '{"a b","c,d",NULL}', 'happy', '[1,10)', '["2024-01-01 00:00:00+00","2024-01-02 00:00:00+01")',
  B'101', B'1101'),
 (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL),
 (3, false, 0, -1, -9223372036854775808, 0, '0', '0', 'NaN', '-Infinity', -0.001, 'NaN', 0, 'infinity',
  '00:00:00', '24:00:00', '00:00:00-12', '-infinity', '0044-03-15 12:00:00 BC', '2000-01-01 00:00:00+00', '',
  '', '', '', '', '[]', '[]', '', '', '00000000-0000-0000-0000-000000000000', '::1', '::/0',
  'ff:ff:ff:ff:ff:ff', '-00:00:01', '-1 years', '{}', '{}', 'sad', 'empty', 'empty', B'000', B'');
)SQL";

// NullString=NULL makes a NULL come out as the four letters NULL, which is why row 2's blank_code
// reads back as "NULL" and not as an empty field.
const char* const kCsvTemplate =
    "[GENERAL]\nExportType=8\n[FORMATS]\nInteger=0\nNullString=NULL\n[CSV]\nQuoteStrings=1\nComma=,\nQuote=\"\n";

// An empty tableName writes no TableName key, so the script names the item's own table. Otherwise
// the name goes in exactly as given: "s.t" gives "TableName=s.t" and a script with INSERT INTO
// s.t.
std::string SqlTemplate(const std::string& tableName) {
  return "[GENERAL]\nExportType=12\n[SQL]\nCreateTable=1\nCommitAfterScript=1\n" +
         (tableName.empty() ? std::string() : "TableName=" + tableName + "\n");
}

// Each test gets a fresh source database loaded with kFixture, plus a temporary folder for
// templates, the job and the output.
class ConsoleValues : public ::testing::Test {
protected:
  void SetUp() override {
    env_ = ServerEnv();
    // A fatal assertion in SetUp keeps the test body from running, so nothing runs without a
    // configured server.
    ASSERT_FALSE(env_.host.empty());
    source_ = std::make_unique<TestDatabase>(env_, "tabrun_values_src");
    source_->Exec(kFixture);
  }

  std::string Connection() const {
    return ConnectionSection(env_, "\n");
  }

  // One line per row: the hex of the row's text with the given columns, sorted.
  std::vector<std::string> RowTexts(const std::string& db, const std::string& table, const std::string& columns) {
    // Casting row(...) to text gives the server's composite literal, which quotes and escapes
    // every field. Hex of its UTF-8 bytes compares trailing blanks and control bytes exactly.
    // ORDER BY 1 makes the comparison independent of load order.
    return PsqlRows(env_, db,
                    "SELECT encode(convert_to(row(" + columns + ")::text, 'UTF8'), 'hex') FROM " + table + " ORDER BY 1");
  }

  // "name type" of every column of a table, in order.
  std::vector<std::string> ColumnTypes(const std::string& db, const std::string& table) {
    // format_type with atttypmod keeps lengths and precisions, for example "code character(5)" or
    // "n numeric(20,3)". attnum > 0 leaves out system columns, and dropped columns are excluded.
    return PsqlRows(env_, db,
                    "SELECT attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" +
                        table + "'::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum");
  }

  PgEnv env_;
  std::unique_ptr<TestDatabase> source_;
  TempDir dir_;
};

// Keeps the text before the first blank of each entry, joined by ", ". For example, {"id integer",
// "lead text"} gives "id, lead".
std::string ColumnList(const std::vector<std::string>& nameTypes) {
  std::string list;
  for (const auto& nt : nameTypes) list += (list.empty() ? "" : ", ") + nt.substr(0, nt.find(' '));
  return list;
}

}  // namespace

TEST_F(ConsoleValues, TextsAndTypesSurviveCsvAndSqlScripts) {
  const std::string d = dir_.Path();
  const std::string db = source_->Name();
  WriteFile(dir_ / "tpl/csv.exp", kCsvTemplate);
  WriteFile(dir_ / "tpl/sql.exp", SqlTemplate(""));
  WriteFile(dir_ / "tpl/odd.exp", SqlTemplate("\"Odd.Name\""));
  WriteFile(dir_ / "tpl/my.exp", SqlTemplate("MyTable"));
  WriteFile(dir_ / "tpl/st.exp", SqlTemplate("s.t"));
  // Six items: t0 is the CSV of "dot.ted"; t1 and t2 are SQL scripts under the tables' own names;
  // t3 to t5 export "dot.ted" again under three given names.
  WriteFile(dir_ / "job.cfg", Connection() +
                                  "[Tables]\nt0=public.dot.ted\nt1=public.dot.ted\nt2=public.all_types\n"
                                  "t3=public.dot.ted\nt4=public.dot.ted\nt5=public.dot.ted\n"
                                  "[Databases]\nt0=" + db + "\nt1=" + db + "\nt2=" + db + "\nt3=" + db + "\nt4=" +
                                  db + "\nt5=" + db + "\n"
                                  "[Files]\nt0=" + d + "/out/dotted.csv\nt1=" + d + "/out/dotted.sql\nt2=" + d +
                                  "/out/all.sql\nt3=" + d + "/out/odd.sql\nt4=" + d + "/out/my.sql\nt5=" + d +
                                  "/out/st.sql\n"
                                  "[Templates]\nt0=" + d + "/tpl/csv.exp\nt1=" + d + "/tpl/sql.exp\nt2=" + d +
                                  "/tpl/sql.exp\nt3=" + d + "/tpl/odd.exp\nt4=" + d + "/tpl/my.exp\nt5=" + d +
                                  "/tpl/st.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A run can end with status 0 and still print an item's error, so the output is searched as
  // well.
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;

  // Python's csv module reads every text as stored; character(5) comes without its padding.
  RunResult csv = ReadBack("csv", d + "/out/dotted.csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  // blank_code '  ' becomes "" because character padding is dropped, and 'ab' in code comes back
  // without its three padding blanks.
  EXPECT_EQ(Lines(csv.out),
            (std::vector<std::string>{
                JsonList({"id", "lead", "tabbed", "breaks", "ctrl", "code", "name", "blank_code"}),
                JsonList({"1", "  two blanks before", "\tTab\tinside\t", "ends with a line break\n",
                          "\x01\x02\x1f\x7f", "ab", " v ", ""}),
                JsonList({"2", "trail  ", " ", "\r\nboth\r\n", " \x01 ", "abcde", "x  ", "NULL"})}));

  // The scripts name the tables as given, or the item's table quoted as needed.
  EXPECT_NE(ReadFile(d + "/out/dotted.sql").find("INSERT INTO public.\"dot.ted\"\r\n"), std::string::npos);
  // A given name is used verbatim, quotes included; the item's own dotted table is quoted by the
  // exporter itself. Every script line ends with CR LF.
  EXPECT_NE(ReadFile(d + "/out/odd.sql").find("CREATE TABLE \"Odd.Name\"(\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(d + "/out/odd.sql").find("INSERT INTO \"Odd.Name\"\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(d + "/out/my.sql").find("INSERT INTO MyTable\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(d + "/out/st.sql").find("INSERT INTO s.t\r\n"), std::string::npos);

  // Both scripts load into an empty database as the same rows, in columns of the source's types.
  TestDatabase target(env_, "tabrun_values_dst");
  // Both scripts load into the same empty database; they create their tables first, so each must
  // be loadable on its own.
  for (const char* script : {"/out/dotted.sql", "/out/all.sql"}) {
    RunResult load = PsqlScript(env_, target.Name(), d + script);
    ASSERT_EQ(load.status, 0) << script << "\n" << load.err;
  }
  const std::vector<std::string> dottedTypes = ColumnTypes(db, "\"dot.ted\"");
  EXPECT_EQ(ColumnTypes(target.Name(), "\"dot.ted\""), dottedTypes);
  const std::string dottedColumns = ColumnList(dottedTypes);
  // Comparing the composite text of every column catches any change in value, padding or escaping.
  EXPECT_EQ(RowTexts(target.Name(), "\"dot.ted\"", dottedColumns), RowTexts(db, "\"dot.ted\"", dottedColumns));

  // Every column of the all-types table keeps its type, except the enum, which does not exist in
  // the empty database and arrives as text.
  std::vector<std::string> allTypes = ColumnTypes(db, "all_types");
  // The target has no mood type, so its column is expected as text; every other "name type" entry
  // must match exactly.
  std::replace(allTypes.begin(), allTypes.end(), std::string("en mood"), std::string("en text"));
  EXPECT_EQ(ColumnTypes(target.Name(), "all_types"), allTypes);
  const std::string allColumns = ColumnList(allTypes);
  EXPECT_EQ(RowTexts(target.Name(), "all_types", allColumns), RowTexts(db, "all_types", allColumns));
}
