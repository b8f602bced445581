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

class LoadFieldsTest : public PgServerTest {
protected:
  void SetUp() override {
    PgServerTest::SetUp();
    if (HasFatalFailure()) return;
    Db.emplace(Env);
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
  std::optional<ScratchDatabase> Db;
};

std::vector<std::string> Names(const TExportTable& t) {
  std::vector<std::string> v;
  for (int i = 0; i < t.Fields.Count(); ++i) v.push_back(t.Fields[i].FieldName);
  return v;
}

void ExpectLinked(const TExportTable& t) {
  ASSERT_EQ(t.XLSFieldFormats().Count(), t.Fields.Count());
  for (int i = 0; i < t.Fields.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.Fields[i].XLSFieldFormat, &t.XLSFieldFormats()[i]);
    EXPECT_EQ(t.XLSFieldFormats()[i].FieldName, t.Fields[i].FieldName);
    EXPECT_EQ(t.XLSFieldFormats()[i].Aggregate, aggNone);
  }
}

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

TEST_F(LoadFieldsTest, LoadingTwiceStartsAgain) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "items";
  t.LoadFields();
  t.Fields[0].NotExported = false;
  t.Fields[0].Caption = "Number";
  t.XLSFieldFormats()[0].Aggregate = aggSum;
  t.LoadFields();
  ASSERT_EQ(Names(t), (std::vector<std::string>{"id", "name"}));
  EXPECT_TRUE(t.Fields[0].NotExported);
  EXPECT_EQ(t.Fields[0].Caption, "id");
  ExpectLinked(t);
}

TEST_F(LoadFieldsTest, QuotedSchemaAndTableNames) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "Sales Dept.Order";
  t.LoadFields();
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Id", "Total"}));
  EXPECT_EQ(t.Fields.IndexOf("total"), 1);
}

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

TEST_F(LoadFieldsTest, ARejectedQueryRaisesTheServersMessageAndLeavesNoFields) {
  TExportTable t(false);
  t.DatabaseName = Db->Name;
  t.TableName = "items";
  t.LoadFields();
  t.IsQuery = true;
  t.SQL.SetText("select no_such_column from items");
  try {
    t.LoadFields();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Message()).find("no_such_column"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(t.Fields.Count(), 0);
  EXPECT_EQ(t.XLSFieldFormats().Count(), 0);
}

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
