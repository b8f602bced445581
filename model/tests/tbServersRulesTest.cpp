// The rules behind the catalogue routines that need no server: quoting, version texts, the field-list
// fallback text, the catalogue statements, connection parameters, type mapping and value texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PgConnection.h"
#include "PgQuery.h"
#include "PgTypes.h"
#include "tbServers.h"

namespace {

// One row of the quoting table: the name as typed, whether a leading schema part may be split off,
// and the exact text QuoteTableNameFor must return for it.
struct QuoteCase {
  std::string name;
  bool schemas;
  std::string quoted;
};

// GoogleTest finds this overload by argument lookup and uses it to print a failing case, so the
// report shows the name and the schemas flag instead of the struct's raw bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name << (c.schemas ? " with schemas" : ""); }

class QuoteTableNameRule : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTableNameRule, QuotesEachPartAndDoublesInnerQuotes) {
  const QuoteCase& c = GetParam();
  // With schemas the name splits at its first dot only, and a dotted name gets both parts quoted
  // even when they are plain, while a lone plain identifier such as orders or Orders_2$ stays
  // bare. A leading digit, a space, an empty name or a non-ASCII letter forces quotes. Each inner
  // quote is doubled, so the injection-shaped names stay a single identifier. Without schemas the
  // whole text is quoted, dots included.
  EXPECT_EQ(QuoteTableNameFor(c.name, c.schemas), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTableNameRule,
    ::testing::Values(
        QuoteCase{"public.orders", true, "\"public\".\"orders\""},
        QuoteCase{"a.b.c", true, "\"a\".\"b.c\""},  // only the first dot separates
        QuoteCase{"orders", true, "orders"},
        QuoteCase{"Orders_2$", true, "Orders_2$"},
        QuoteCase{"_x", true, "_x"},
        QuoteCase{"2abc", true, "\"2abc\""},
        QuoteCase{"my table", true, "\"my table\""},
        QuoteCase{"", true, "\"\""},
        QuoteCase{"bäume", true, "\"bäume\""},
        QuoteCase{"x\"; drop table victim; --", true, "\"x\"\"; drop table victim; --\""},
        QuoteCase{"public.x\"; drop table victim; --", true, "\"public\".\"x\"\"; drop table victim; --\""},
        QuoteCase{"s\"q.t\"q", true, "\"s\"\"q\".\"t\"\"q\""},
        QuoteCase{"orders", false, "\"orders\""},
        QuoteCase{"a.\"b", false, "\"a.\"\"b\""},
        // As psql writes names: quoted parts taken exactly, "" for a quote, unquoted parts as written.
        QuoteCase{"\"Sales\".\"Order Details\"", true, "\"Sales\".\"Order Details\""},
        QuoteCase{"Sales.\"Order Details\"", true, "\"Sales\".\"Order Details\""},
        QuoteCase{"\"Order Details\"", true, "\"Order Details\""},
        QuoteCase{"\"a.b\".\"c\"\"d\"", true, "\"a.b\".\"c\"\"d\""},
        // Not of psql's form: read literally as before.
        QuoteCase{"\"a\"b", true, "\"\"\"a\"\"b\""},
        QuoteCase{"\"open", true, "\"\"\"open\""},
        QuoteCase{"\"a\".\"b\".\"c\"", true, "\"\"\"a\"\"\".\"\"\"b\"\".\"\"c\"\"\""}));

// A listed table's name: as the catalogue holds it where that reads back to the same table, else with
// the parts that would be misread double-quoted as psql writes them.
struct ListedNameCase {
  // The schema and the name as the catalogue holds them, and the text TableNameFor must write for
  // them.
  std::string schema, name, written;
};

void PrintTo(const ListedNameCase& c, std::ostream* os) { *os << c.schema << " / " << c.name; }

class TableNameForRule : public ::testing::TestWithParam<ListedNameCase> {};

TEST_P(TableNameForRule, ReadsBackAsTheSameSchemaAndName) {
  const ListedNameCase& c = GetParam();
  EXPECT_EQ(TableNameFor(c.schema, c.name), c.written);
  // The round trip is the rule. Reading the written text back with schemas must give the schema
  // and the name, each quoted on its own. So a schema holding a dot is quoted ("my.schema" gives
  // "my.schema".t), because the first dot would split it. A name holding a dot, like a.b, can stay
  // bare after public. A name "x" in quotes has its quotes doubled, because public."x" would be
  // read in psql's form as plain x.
  EXPECT_EQ(QuoteTableNameFor(c.written, true), QuoteIdentifier(c.schema) + "." + QuoteIdentifier(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableNameForRule,
    ::testing::Values(ListedNameCase{"public", "orders", "public.orders"},
                      ListedNameCase{"Sales", "Order Details", "Sales.Order Details"},
                      ListedNameCase{"public", "a.b", "public.a.b"},
                      ListedNameCase{"public", "a\"b", "public.a\"b"},
                      ListedNameCase{"public", "\"a\"b", "public.\"a\"b"},
                      ListedNameCase{"public", "\"x\"", "public.\"\"\"x\"\"\""},
                      ListedNameCase{"public", "\"x\".\"y\"", "public.\"x\".\"y\""},
                      ListedNameCase{"\"s\"", "t", "\"\"\"s\"\"\".t"},
                      ListedNameCase{"my.schema", "t", "\"my.schema\".t"},
                      ListedNameCase{"my.schema", "a\"b", "\"my.schema\".\"a\"\"b\""}));

TEST(ServerVersionRule, TextRuleKeepsTheExamples) {
  struct {
    const char* text;
    int version;
  } cases[] = {
      {"PostgreSQL 7.4.1 on i686-pc-linux-gnu, compiled by GCC 2.96", 704},
      {"PostgreSQL 7.2.3 on i686-pc-linux-gnu", 702},
      {"PostgreSQL 8.0.1 on i686-pc-linux-gnu", 800},
      {"PostgreSQL 10.5 on x86_64-pc-linux-gnu", 1005},
      {"PostgreSQL 15.4 (Debian 15.4-1) on x86_64-pc-linux-gnu", 1504},
      {"PostgreSQL 9.6.1", 906},   // a single digit at the very end gets no "0"
      {"PostgreSQL 16devel on x86_64-pc-linux-gnu", 16},  // the misreading the version number avoids
      {"no digits at all", 0},
      {"", 0},
  };
  // Each text is streamed into the failure message so the failing row is named. Texts without
  // digits, and the empty text, give 0. In the other rows the major and minor numbers combine as
  // major times 100 plus minor: 7.4.1 gives 704 and 10.5 gives 1005.
  for (const auto& c : cases) EXPECT_EQ(ServerVersionFromText(c.text), c.version) << c.text;
}

TEST(ServerVersionRule, NumberGivesMajorTimesHundredPlusMinor) {
  struct {
    int number;
    int version;
  } cases[] = {{70401, 704}, {70203, 702}, {80001, 800}, {90624, 906}, {100005, 1005},
               {150004, 1504}, {160000, 1600}, {0, 0}};
  // The rows show two splits of the number. Below 100000 the minor is the middle two digits: 90624
  // is 9 and 06, giving 906. From 100000 on it is the last digits: 100005 is 10 and 5, giving
  // 1005, and 160000 gives 1600.
  for (const auto& c : cases) EXPECT_EQ(ServerVersionFromNumber(c.number), c.version) << c.number;
}

TEST(ServerVersionRule, CodeForTheConnection) {
  // The code is major times ten plus minor, taken from the hundreds form: 704 gives 7*10+4 = 74,
  // and 1005 gives 10*10+5 = 105.
  EXPECT_EQ(ServerVersionCode(703), 73);
  EXPECT_EQ(ServerVersionCode(704), 74);
  EXPECT_EQ(ServerVersionCode(800), 80);
  EXPECT_EQ(ServerVersionCode(1005), 105);
}

TEST(FieldListSqlRule, CutsTheTextAsDescribed) {
  struct {
    std::vector<std::string> lines;
    std::string sent;
  } cases[] = {
      {{"select * from t where a > 1"}, "select * from t \n where 1 = 0"},
      {{"select a from t union select b from u"}, "select a from t \n where 1 = 0"},
      {{"select * from t;"}, "select * from t\n where 1 = 0"},
      {{"select * from t limit 10"}, "select * from t \n where 1 = 0"},
      {{"SELECT * FROM t WHERE a > 1"}, "SELECT * FROM t WHERE a > 1\n where 1 = 0"},
      {{"select * from t order by a"}, "select * from t order by a\n where 1 = 0"},
      {{"select x from somewhere"}, "select x from some\n where 1 = 0"},
      {{"select a from t limit 5 union select b from u;"}, "select a from t \n where 1 = 0"},
      {{"select a", "from t;", "select 2"}, "select a\nfrom t\n where 1 = 0"},
      {{}, " where 1 = 0"},
  };
  // The joined lines are cut before a lowercase where, union, limit or semicolon, even inside a
  // word, as somewhere shows. Uppercase WHERE and order by are kept. A semicolon on a middle line
  // drops the lines after it. Then " where 1 = 0" is appended after a line break, except for an
  // empty list, which yields the clause alone.
  for (const auto& c : cases) {
    TStringList lines;
    for (const auto& l : c.lines) lines.Add(l);
    EXPECT_EQ(FieldListSql(lines), c.sent);
  }
}

TEST(TablesSqlRule, StatementTexts) {
  // By position: the first flag joins pg_namespace and returns nspname, the second lifts the
  // system filter, and the third adds views and materialized views ('v', 'm'). In this row the
  // system schemas and the pg_temp_ schemas are filtered out.
  EXPECT_EQ(TablesSql(true, false, true),
            "SELECT c.relname, n.nspname, c.relkind FROM pg_class c, pg_namespace n WHERE "
            "c.relkind IN ('r', 'p', 'f', 'v', 'm') AND c.relnamespace = n.oid AND "
            "n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND n.nspname !~ '^pg_temp_' "
            "ORDER BY c.relkind IN ('v', 'm'), n.nspname, c.relname");
  // The system filter is lifted, so no schema condition appears, and with the third flag false
  // only 'r', 'p' and 'f' are listed.
  EXPECT_EQ(TablesSql(true, true, false),
            "SELECT c.relname, n.nspname, c.relkind FROM pg_class c, pg_namespace n WHERE "
            "c.relkind IN ('r', 'p', 'f') AND c.relnamespace = n.oid ORDER BY c.relkind IN ('v', 'm'), "
            "n.nspname, c.relname");
  // The optional fourth flag adds NOT c.relispartition, so partitions drop out of the list. The
  // rest of the text matches the first row.
  EXPECT_EQ(TablesSql(true, false, true, true),
            "SELECT c.relname, n.nspname, c.relkind FROM pg_class c, pg_namespace n WHERE "
            "c.relkind IN ('r', 'p', 'f', 'v', 'm') AND NOT c.relispartition AND c.relnamespace = n.oid AND "
            "n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND n.nspname !~ '^pg_temp_' "
            "ORDER BY c.relkind IN ('v', 'm'), n.nspname, c.relname");
  // Without the namespace join, the system filter becomes a name pattern on relname. Ordering by
  // the boolean relkind IN ('v', 'm') puts tables first, since false sorts before true.
  EXPECT_EQ(TablesSql(false, false, false),
            "SELECT c.relname, c.relkind FROM pg_class c WHERE c.relkind IN ('r', 'p', 'f') AND relname !~'^pg_' "
            "ORDER BY c.relkind IN ('v', 'm'), c.relname");
  EXPECT_EQ(TablesSql(false, true, true),
            "SELECT c.relname, c.relkind FROM pg_class c WHERE c.relkind IN ('r', 'p', 'f', 'v', 'm') "
            "ORDER BY c.relkind IN ('v', 'm'), c.relname");
}

TEST(ConnectParamsRule, LocalhostIsTheUnixSocketOtherHostsAreTcp) {
  struct {
    std::string host, port;
    const char* wantHost;  // nullptr: no keyword
    const char* wantPort;
  } cases[] = {
      {"localhost", "/run/pg", "/run/pg", nullptr},
      {"LocalHost", "5433", nullptr, "5433"},
      {"localhost", "", nullptr, nullptr},
      {"127.0.0.1", "5433", "127.0.0.1", "5433"},
      {"db.example.org", "", "db.example.org", nullptr},
      {"", "", nullptr, nullptr},
  };
  // The host test ignores case (LocalHost). For localhost a port text such as /run/pg becomes the
  // host keyword with no port, while 5433 stays a port with no host. Any other host is passed as
  // host. Empty host and empty port add no keyword at all.
  for (const auto& c : cases) {
    TPgConnectParams p = BuildConnectParams(c.host, c.port, "u", "pw", "db");
    const std::string* h = p.Find("host");
    const std::string* port = p.Find("port");
    if (c.wantHost) {
      ASSERT_NE(h, nullptr) << c.host;
      EXPECT_EQ(*h, c.wantHost);
    } else {
      EXPECT_EQ(h, nullptr) << c.host << " " << c.port;
    }
    if (c.wantPort) {
      ASSERT_NE(port, nullptr) << c.host;
      EXPECT_EQ(*port, c.wantPort);
    } else {
      EXPECT_EQ(port, nullptr) << c.host << " " << c.port;
    }
    // Every row must leave hostaddr unset and set client_encoding to UTF8, whatever the host and
    // port.
    EXPECT_EQ(p.Find("hostaddr"), nullptr);
    ASSERT_NE(p.Find("client_encoding"), nullptr);
    EXPECT_EQ(*p.Find("client_encoding"), "UTF8");
  }
}

TEST(ConnectParamsRule, EmptyLoginAndPasswordAreLeftOutNothingIsPasted) {
  // Empty login and password add no user or password entry. Values are kept verbatim as separate
  // entries, so a quote, a space or an equals sign in them needs no escaping.
  TPgConnectParams p = BuildConnectParams("h", "1", "", "", "db name with 'quote");
  EXPECT_EQ(p.Find("user"), nullptr);
  EXPECT_EQ(p.Find("password"), nullptr);
  ASSERT_NE(p.Find("dbname"), nullptr);
  EXPECT_EQ(*p.Find("dbname"), "db name with 'quote");

  TPgConnectParams q = BuildConnectParams("h", "1", "me", "se cret=x", "d");
  ASSERT_NE(q.Find("password"), nullptr);
  EXPECT_EQ(*q.Find("password"), "se cret=x");
  EXPECT_EQ(*q.Find("user"), "me");
}

TEST(DefaultLoginRule, IsTheUserVariable) {
  // DefaultLogin is a shared value that starts as the USER variable. ReadDefaultLogin reads it
  // again, and an unset USER gives an empty login. The test changes the process environment and
  // then restores USER.
  const char* user = std::getenv("USER");
  EXPECT_EQ(DefaultLogin, user ? user : "");
  std::string saved = user ? user : "";
  setenv("USER", "someone", 1);
  ReadDefaultLogin();
  EXPECT_EQ(DefaultLogin, "someone");
  unsetenv("USER");
  ReadDefaultLogin();
  EXPECT_EQ(DefaultLogin, "");
  if (user) setenv("USER", saved.c_str(), 1);
  ReadDefaultLogin();
  // ClearDefaultLogin empties the value even right after a read has filled it.
  ClearDefaultLogin();
  EXPECT_EQ(DefaultLogin, "");
}

TEST(MessageRule, TrailingLineBreaksAreRemoved) {
  // Only trailing line breaks go, both \n and \r\n. A break inside the message stays, as a\nb
  // shows.
  EXPECT_EQ(TrimMessage("FATAL:  password authentication failed\n"), "FATAL:  password authentication failed");
  EXPECT_EQ(TrimMessage("a\nb\r\n\n"), "a\nb");
  EXPECT_EQ(TrimMessage(""), "");
}

TEST(CursorTextRule, TrailingBlanksAndSemicolonsAreRemoved) {
  // Trailing blanks and semicolons are stripped together until neither is left, so a text of only
  // those becomes empty.
  EXPECT_EQ(TPgQuery::CursorText("select 1;\n"), "select 1");
  EXPECT_EQ(TPgQuery::CursorText("select 1 ; ;\t\r\n  "), "select 1");
  // The text ends in a quote, so the semicolon inside the literal is never reached.
  EXPECT_EQ(TPgQuery::CursorText("select ';'"), "select ';'");
  EXPECT_EQ(TPgQuery::CursorText(" ;\n"), "");
}

// The expected mapping for one column: the field type, the storage size, the display width and the
// alignment.
struct TypeCase {
  unsigned oid;
  int typmod;
  TFieldType type;
  int size;
  int width;
  TAlignment align;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << "oid " << c.oid << " typmod " << c.typmod; }

class PgTypeMapping : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PgTypeMapping, GivesTypeSizeWidthAndAlignment) {
  const TypeCase& c = GetParam();
  TPgFieldInfo info = MapPgType(c.oid, c.typmod);
  // Types are compared by name so a mismatch prints readable type names.
  EXPECT_EQ(FieldTypeName(info.DataType), std::string(FieldTypeName(c.type))) << c.oid;
  EXPECT_EQ(info.Size, c.size) << c.oid;
  EXPECT_EQ(info.DisplayWidth, c.width) << c.oid;
  EXPECT_EQ(info.Alignment, c.align) << c.oid;
  // No case may map to ftUnknown or ftFixedChar, including the unknown oid 99999.
  EXPECT_NE(info.DataType, ftUnknown);
  EXPECT_NE(info.DataType, ftFixedChar);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PgTypeMapping,
    ::testing::Values(TypeCase{16, -1, ftBoolean, 0, 5, taLeftJustify},
                      TypeCase{21, -1, ftSmallint, 0, 6, taRightJustify},
                      TypeCase{23, -1, ftInteger, 0, 11, taRightJustify},
                      TypeCase{20, -1, ftLargeint, 0, 20, taRightJustify},
                      TypeCase{26, -1, ftLargeint, 0, 20, taRightJustify},
                      TypeCase{28, -1, ftLargeint, 0, 20, taRightJustify},
                      TypeCase{29, -1, ftLargeint, 0, 20, taRightJustify},
                      TypeCase{700, -1, ftFloat, 0, 10, taRightJustify},
                      TypeCase{701, -1, ftFloat, 0, 10, taRightJustify},
                      TypeCase{1700, 655366, ftBCD, 0, 10, taRightJustify},
                      TypeCase{790, -1, ftCurrency, 0, 10, taRightJustify},
                      TypeCase{1082, -1, ftDate, 0, 10, taLeftJustify},
                      TypeCase{1083, -1, ftTime, 0, 8, taLeftJustify},
                      TypeCase{1266, -1, ftTime, 0, 8, taLeftJustify},
                      TypeCase{1114, -1, ftDateTime, 0, 19, taLeftJustify},
                      TypeCase{1184, -1, ftDateTime, 0, 19, taLeftJustify},
                      TypeCase{1043, 14, ftString, 10, 10, taLeftJustify},
                      TypeCase{1042, 9, ftString, 5, 5, taLeftJustify},
                      TypeCase{1043, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{1042, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{25, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{114, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{3802, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{142, -1, ftMemo, 0, 20, taLeftJustify},
                      TypeCase{19, -1, ftString, 63, 63, taLeftJustify},
                      TypeCase{2950, -1, ftString, 36, 36, taLeftJustify},
                      TypeCase{869, -1, ftString, 43, 43, taLeftJustify},
                      TypeCase{650, -1, ftString, 43, 43, taLeftJustify},
                      TypeCase{829, -1, ftString, 17, 17, taLeftJustify},
                      TypeCase{1186, -1, ftString, 255, 20, taLeftJustify},
                      TypeCase{1007, -1, ftString, 255, 20, taLeftJustify},
                      TypeCase{99999, -1, ftString, 255, 20, taLeftJustify},
                      TypeCase{17, -1, ftBlob, 0, 20, taLeftJustify}));

// The type a column is declared with where a script recreates it: the built-in type with its
// modifier, text for types that exist only in the source database.
struct SQLTypeCase {
  // An oid and typmod with the column type text a script writes, where SQLType is read from
  // MapPgType's result.
  unsigned oid;
  int typmod;
  const char* sqlType;
};

class PgSQLTypeName : public ::testing::TestWithParam<SQLTypeCase> {};

TEST_P(PgSQLTypeName, NamesTheTypeWithItsModifier) {
  EXPECT_EQ(MapPgType(GetParam().oid, GetParam().typmod).SQLType, GetParam().sqlType);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PgSQLTypeName,
    ::testing::Values(SQLTypeCase{1043, 14, "character varying(10)"}, SQLTypeCase{1043, -1, "character varying"},
                      SQLTypeCase{1042, 9, "character(5)"}, SQLTypeCase{1042, -1, "bpchar"},
                      SQLTypeCase{1700, (20 << 16 | 3) + 4, "numeric(20,3)"}, SQLTypeCase{1700, -1, "numeric"},
                      SQLTypeCase{1184, -1, "timestamp with time zone"},
                      SQLTypeCase{1184, 3, "timestamp(3) with time zone"}, SQLTypeCase{1266, 0, "time(0) with time zone"},
                      SQLTypeCase{1114, 6, "timestamp(6)"}, SQLTypeCase{790, -1, "money"},
                      SQLTypeCase{1186, -1, "interval"}, SQLTypeCase{1186, (6 << 16) | 0xFFFF, "interval year to month"},
                      SQLTypeCase{1186, (0x1C08 << 16) | 3, "interval day to second(3)"},
                      SQLTypeCase{1007, -1, "integer[]"}, SQLTypeCase{1015, 8, "character varying(4)[]"},
                      SQLTypeCase{1185, -1, "timestamp with time zone[]"}, SQLTypeCase{3904, -1, "int4range"},
                      SQLTypeCase{28, -1, "xid"}, SQLTypeCase{1560, 3, "bit(3)"}, SQLTypeCase{18, -1, "\"char\""},
                      SQLTypeCase{99999, -1, "text"}));

TEST(PgFieldTextRule, ConvertsServerTexts) {
  struct {
    TPgTextKind kind;
    const char* server;
    char sep;
    const char* text;
  } cases[] = {
      {TPgTextKind::Boolean, "t", '.', "True"},
      {TPgTextKind::Boolean, "f", ',', "False"},
      {TPgTextKind::Number, "12345678901234567.891", '.', "12345678901234567.891"},
      {TPgTextKind::Number, "-0.285", ',', "-0,285"},
      {TPgTextKind::Number, "1e+100", ',', "1e+100"},
      {TPgTextKind::Number, "NaN", ',', "NaN"},
      {TPgTextKind::Number, "-Infinity", ',', "-Infinity"},
      {TPgTextKind::Money, "-$1,234.56", '.', "-1234.56"},
      {TPgTextKind::Money, "$92,233,720,368,547,758.07", ',', "92233720368547758,07"},
      {TPgTextKind::Money, "$0.00", '.', "0.00"},
      {TPgTextKind::Plain, "2024-02-01 03:04:05.123456", ',', "2024-02-01 03:04:05.123456"},
      {TPgTextKind::Plain, "\\x00ff", ',', "\\x00ff"},
      {TPgTextKind::Plain, "  edged  ", '.', "  edged  "},
      {TPgTextKind::Padded, " ab  ", '.', " ab"},
      {TPgTextKind::Padded, "     ", '.', ""},
  };
  // Booleans become True and False. Numbers swap their decimal point for the separator and keep
  // NaN and exponents. Money drops the dollar sign and the grouping commas but keeps the sign.
  // Plain texts pass through untouched. Padded texts lose only their trailing blanks, so an
  // all-blank value becomes empty.
  for (const auto& c : cases) EXPECT_EQ(PgFieldText(c.kind, c.server, c.sep), c.text) << c.server;
}

}  // namespace
