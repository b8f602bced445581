// Loading the fields of an export item from the real test server.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include <string>
#include <vector>

#include "PgTestSupport.h"
#include "exceptions.h"
#include "tbClasses.h"
#include "tbServers.h"

namespace {

// Tests that loading an export table item's fields from a live PostgreSQL scratch database gives
// one field per column, with type, alignment, format, width and blob flag, each linked to a
// matching entry in the item's XLS field formats. The fixture builds a fresh scratch database
// holding a plain table, a table with many column types and a table under quoted mixed-case names,
// then connects. Each test sets DatabaseName and either TableName or, for a query item, the SQL
// text, and then calls LoadFields. Reloading keeps each field's settings, matched by name without
// regard to case, drops vanished columns and gives new ones defaults. A failed load raises
// Exception and leaves the fields unchanged.
class LoadFieldsTest : public PgServerTest {
protected:
  void SetUp() override {
    PgServerTest::SetUp();
    // gtest skips the test body after a fatal failure in SetUp, so when the base setup fails Db
    // stays empty and is never dereferenced.
    if (HasFatalFailure()) return;
    Db.emplace(Env);
    // The schema and table names contain a space and capitals, so they only resolve when quoted;
    // the typed table has one column per column type that the loader maps.
    for (const char* sql : {"CREATE TABLE items (id integer, name text)",
                            "CREATE TABLE typed (i2 smallint, i8 bigint, f float8, n numeric(10,2), m money, "
                            "d date, t time, ts timestamp, b boolean, v varchar(12), by bytea)",
                            "CREATE SCHEMA \"Sales Dept\"",
                            "CREATE TABLE \"Sales Dept\".\"Order\" (\"Id\" int, \"Total\" numeric)"})
      Db->Admin.Exec(sql);
    Connect();
  }
  void TearDown() override {
    PgServerTest::TearDown();
    Db.reset();
  }
  // Held in an optional so the scratch database is built only after the base setup succeeds, and
  // is released explicitly in TearDown.
  std::optional<ScratchDatabase> Db;
};

// A query item of the scratch database with its fields loaded.
void LoadQuery(TExportTable& t, const std::string& database, const char* sql) {
  t.DatabaseName = database;
  t.IsQuery = true;
  t.TableName = "q";
  t.SQL.SetText(sql);
  t.LoadFields();
}

// Field names in field order, so a whole load can be compared with one expected list.
std::vector<std::string> Names(const TExportTable& t) {
  std::vector<std::string> v;
  for (int i = 0; i < t.Fields.Count(); ++i) v.push_back(t.Fields[i].FieldName);
  return v;
}

// Fields and XLS formats must be parallel lists of equal length: field i points at format i, the
// names agree, and a fresh format has no aggregate.
void ExpectLinked(const TExportTable& t) {
  ASSERT_EQ(t.XLSFieldFormats().Count(), t.Fields.Count());
  for (int i = 0; i < t.Fields.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.Fields[i].XLSFieldFormat, &t.XLSFieldFormats()[i]);
    EXPECT_EQ(t.XLSFieldFormats()[i].FieldName, t.Fields[i].FieldName);
    EXPECT_EQ(t.XLSFieldFormats()[i].Aggregate, aggNone);
  }
}

// After a failed reload only the name and list membership of each linked format are checked, not
// its index.
void ExpectLinkedByName(const TExportTable& t) {
  ASSERT_EQ(t.XLSFieldFormats().Count(), t.Fields.Count());
  for (int i = 0; i < t.Fields.Count(); ++i) {
    ASSERT_NE(t.Fields[i].XLSFieldFormat, nullptr);
    EXPECT_EQ(t.Fields[i].XLSFieldFormat->FieldName, t.Fields[i].FieldName);
    EXPECT_GE(t.XLSFieldFormats().IndexOfItem(t.Fields[i].XLSFieldFormat), 0);
  }
}

// An integer column gets right alignment, the table's integer format, a 1-based FieldNo, its name
// as caption and width 11; every new field starts as not exported and without a custom format.
TEST_F(LoadFieldsTest, ATableLoadsOneFieldPerColumnInOrder) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "public.items";
  t.LoadFields();
  ASSERT_EQ(Names(t), (std::vector<std::string>{"id", "name"}));
  const TExportField& id = t.Fields[0];
  EXPECT_EQ(id.ColType, ectInteger);
  EXPECT_EQ(id.Align, ecaRight);
  EXPECT_EQ(id.UserFormat, t.IntegerFormat());
  EXPECT_EQ(id.FieldNo, 1);
  EXPECT_EQ(id.Caption, "id");
  EXPECT_EQ(id.Width, 11);
  EXPECT_FALSE(id.IsBlob);
  const TExportField& name = t.Fields[1];
  EXPECT_EQ(name.ColType, ectString);
  EXPECT_EQ(name.Align, ecaLeft);
  EXPECT_EQ(name.UserFormat, "");
  EXPECT_EQ(name.FieldNo, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(t.Fields[i].NotExported);
    EXPECT_FALSE(t.Fields[i].CustomFormat);
    EXPECT_EQ(t.Fields[i].Table, &t);
  }
  ExpectLinked(t);
}

// Formats set before loading are copied in by column type. Bigint, boolean, varchar and bytea take
// no format, numeric maps to float, and only bytea is a blob.
TEST_F(LoadFieldsTest, ColumnTypesGetTheTablesCurrentFormats) {
  TExportTable t(false);
  t.SetIntegerFormat("I");
  t.SetFloatFormat("F");
  t.SetCurrencyFormat("C");
  t.SetDateFormat("D");
  t.SetTimeFormat("T");
  t.SetDateTimeFormat("DT");
  t.DatabaseName = Db->Name;
  t.TableName = "typed";
  t.LoadFields();
  struct Want {
    const char* name;
    TVortaColType type;
    const char* format;
    TVortaColAlign align;
    bool blob;
  };
  const Want want[] = {{"i2", ectInteger, "I", ecaRight, false},  {"i8", ectLargeInt, "", ecaRight, false},
                       {"f", ectFloat, "F", ecaRight, false},     {"n", ectFloat, "F", ecaRight, false},
                       {"m", ectCurrency, "C", ecaRight, false},  {"d", ectDate, "D", ecaLeft, false},
                       {"t", ectTime, "T", ecaLeft, false},       {"ts", ectDateTime, "DT", ecaLeft, false},
                       {"b", ectBoolean, "", ecaLeft, false},     {"v", ectString, "", ecaLeft, false},
                       {"by", ectString, "", ecaLeft, true}};
  ASSERT_EQ(t.Fields.Count(), static_cast<int>(std::size(want)));
  for (int i = 0; i < t.Fields.Count(); ++i) {
    const TExportField& f = t.Fields[i];
    SCOPED_TRACE(f.FieldName);
    EXPECT_EQ(f.FieldName, want[i].name);
    EXPECT_EQ(f.ColType, want[i].type);
    EXPECT_EQ(f.UserFormat, want[i].format);
    EXPECT_EQ(f.Align, want[i].align);
    EXPECT_EQ(f.IsBlob, want[i].blob);
    EXPECT_EQ(f.HasUserFormat(), *want[i].format != 0);
  }
  // IndexOf matches "V" to column v; varchar(12) gives width 12.
  EXPECT_EQ(t.Fields[t.Fields.IndexOf("V")].Width, 12);
  // Later format changes follow into the fields that kept the table's format.
  t.Fields[0].UserFormat = "mine";
  t.Fields[0].CustomFormat = true;
  t.SetIntegerFormat("I2");
  t.SetDateFormat("D2");
  EXPECT_EQ(t.Fields[0].UserFormat, "mine");
  EXPECT_EQ(t.Fields[5].UserFormat, "D2");
  EXPECT_EQ(t.Fields[1].UserFormat, "");
}

// Reloading an unchanged table keeps both the field settings and the XLS format attributes, such
// as the aggregate and font size.
TEST_F(LoadFieldsTest, LoadingAgainKeepsEachFieldsSettingsByName) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "items";
  t.LoadFields();
  t.Fields[0].NotExported = false;
  t.Fields[0].Caption = "Number";
  t.Fields[0].Width = 17;
  t.Fields[0].Align = ecaCenter;
  t.Fields[0].UserFormat = "0000";
  t.Fields[0].CustomFormat = true;
  t.Fields[1].Caption = "Label";
  t.XLSFieldFormats()[0].Aggregate = aggSum;
  t.XLSFieldFormats()[1].Font().Size = 14;
  t.LoadFields();
  ASSERT_EQ(Names(t), (std::vector<std::string>{"id", "name"}));
  EXPECT_FALSE(t.Fields[0].NotExported);
  EXPECT_EQ(t.Fields[0].Caption, "Number");
  EXPECT_EQ(t.Fields[0].Width, 17);
  EXPECT_EQ(t.Fields[0].Align, ecaCenter);
  EXPECT_EQ(t.Fields[0].UserFormat, "0000");
  EXPECT_TRUE(t.Fields[0].CustomFormat);
  EXPECT_TRUE(t.Fields[1].NotExported);
  EXPECT_EQ(t.Fields[1].Caption, "Label");
  ASSERT_EQ(t.XLSFieldFormats().Count(), 2);
  EXPECT_EQ(t.Fields[0].XLSFieldFormat->Aggregate, aggSum);
  EXPECT_EQ(t.Fields[1].XLSFieldFormat->Font().Size, 14);
  EXPECT_EQ(t.Fields[1].XLSFieldFormat->FieldName, "name");
}

// Trace: "ID" picks up the old id's caption Number, and "NAME" picks up Label, exported and
// aggAvg. "gone" is dropped and "fresh" gets float defaults, leaving 3 fields and 3 formats.
TEST_F(LoadFieldsTest, AChangedQueryKeepsTheFieldsThatRemainDropsTheGoneAndDefaultsTheNew) {
  TExportTable t(false);
  LoadQuery(t, Db->Name, "select id, name, 1 as gone from items");
  t.Fields[0].Caption = "Number";
  t.Fields[1].Caption = "Label";
  t.Fields[1].NotExported = false;
  t.Fields[2].Caption = "Gone";
  t.XLSFieldFormats()[1].Aggregate = aggAvg;
  t.SQL.SetText("select 2.5::float8 as fresh, name as \"NAME\", id as \"ID\" from items");
  t.LoadFields();
  // The fields follow the new columns; names match without regard to case.
  ASSERT_EQ(Names(t), (std::vector<std::string>{"fresh", "NAME", "ID"}));
  EXPECT_EQ(t.Fields[0].Caption, "fresh");
  EXPECT_TRUE(t.Fields[0].NotExported);
  EXPECT_EQ(t.Fields[0].Align, ecaRight);
  EXPECT_EQ(t.Fields[0].UserFormat, t.FloatFormat());
  EXPECT_EQ(t.Fields[0].XLSFieldFormat->Aggregate, aggNone);
  EXPECT_EQ(t.Fields[1].Caption, "Label");
  EXPECT_FALSE(t.Fields[1].NotExported);
  EXPECT_EQ(t.Fields[1].XLSFieldFormat->Aggregate, aggAvg);
  EXPECT_EQ(t.Fields[2].Caption, "Number");
  EXPECT_TRUE(t.Fields[2].NotExported);
  ASSERT_EQ(t.XLSFieldFormats().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Fields[i].XLSFieldFormat->FieldName, t.Fields[i].FieldName);
}

// Changing the column from integer to text, a type with no format, clears both the custom flag and
// the format itself.
TEST_F(LoadFieldsTest, AFormatOfItsOwnGoesWhenTheColumnsNewTypeTakesNone) {
  TExportTable t(false);
  LoadQuery(t, Db->Name, "select id from items");
  t.Fields[0].UserFormat = "0000";
  t.Fields[0].CustomFormat = true;
  t.SQL.SetText("select name as id from items");
  t.LoadFields();
  EXPECT_FALSE(t.Fields[0].CustomFormat);
  EXPECT_EQ(t.Fields[0].UserFormat, "");
}

// "Sales Dept.Order" splits at the dot into a schema and a table, each quoted so case and the
// space survive; IndexOf finds "Total" from "total".
TEST_F(LoadFieldsTest, QuotedSchemaAndTableNames) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "Sales Dept.Order";
  t.LoadFields();
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Id", "Total"}));
  EXPECT_EQ(t.Fields.IndexOf("total"), 1);
}

// A label with a space, SQL across several lines and a trailing semicolon all load; id * 2 comes
// back as an integer column.
TEST_F(LoadFieldsTest, AQueryItemLoadsTheColumnsOfItsResult) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.IsQuery = true;
  t.TableName = "My query";
  t.SQL.SetText("select name as \"Label\", id * 2 as twice\nfrom items\nwhere id > 0;");
  t.LoadFields();
  ASSERT_EQ(Names(t), (std::vector<std::string>{"Label", "twice"}));
  EXPECT_EQ(t.Fields[1].ColType, ectInteger);
  ExpectLinked(t);
}

// The server's message names the bad column. The table's fields, captions and format links must
// come through the failed query load untouched.
TEST_F(LoadFieldsTest, ARejectedQueryRaisesTheServersMessageAndLeavesTheFieldsAsTheyWere) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "items";
  t.LoadFields();
  t.Fields[1].Caption = "Label";
  t.XLSFieldFormats()[1].Aggregate = aggMax;
  t.IsQuery = true;
  t.SQL.SetText("select no_such_column from items");
  try {
    t.LoadFields();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Message()).find("no_such_column"), std::string::npos) << e.Message();
  }
  ASSERT_EQ(Names(t), (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(t.Fields[1].Caption, "Label");
  ExpectLinkedByName(t);
  EXPECT_EQ(t.Fields[1].XLSFieldFormat->Aggregate, aggMax);
}

// Both a missing table and a missing database raise before any field is added.
TEST_F(LoadFieldsTest, AMissingTableOrDatabaseRaises) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "public.missing";
  EXPECT_THROW(t.LoadFields(), Exception);
  EXPECT_EQ(t.Fields.Count(), 0);
  t.DatabaseName = Db->Name + "_missing";
  t.TableName = "items";
  EXPECT_THROW(t.LoadFields(), Exception);
  EXPECT_EQ(t.Fields.Count(), 0);
}

}  // namespace
