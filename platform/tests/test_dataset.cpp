/*
 * Tests TMemDataSet navigation, NULL handling and field lookup, a row count taken by walking the
 * rows, and published properties found through a class-info chain that includes inherited
 * properties.
 */
#include <gtest/gtest.h>

#include "dataset.h"
#include "properties.h"

TEST(MemDataSet, NavigationNullsAndFields) {
  TMemDataSet ds;
  ds.AddFieldDef("ID", ftInteger);
  ds.AddFieldDef("Name", ftString, 20);
  ds.AddFieldDef("Notes", ftMemo);
  ds.AppendRow({"1", "a", std::nullopt});
  ds.AppendRow({"2", "", "memo"});
  // A data set that is not yet open refuses IsEmpty with EDatabaseError.
  EXPECT_THROW(ds.IsEmpty(), EDatabaseError);
  ds.Open();
  EXPECT_FALSE(ds.IsEmpty());
  // The field lookup ignores case ("name" finds "Name"); FieldByName throws where FindField is
  // only compared as a pointer.
  EXPECT_EQ(ds.FindField("name"), &ds.Fields(1));
  EXPECT_THROW(ds.FieldByName("nope"), EDatabaseError);
  EXPECT_TRUE(ds.Fields(2).IsBlob());
  EXPECT_TRUE(ds.Fields(2).IsMemo());
  EXPECT_TRUE(ds.Fields(2).IsNull());
  EXPECT_EQ(ds.Fields(2).AsString(), "");
  // The bookmark is taken on the first row; after Eof, GotoBookmark must return to the row whose
  // ID is "1".
  TBookmark b = ds.GetBookmark();
  ds.Next();
  EXPECT_FALSE(ds.Fields(1).IsNull());  // empty text is not NULL
  EXPECT_EQ(ds.Fields(2).AsString(), "memo");
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.Fields(0).AsString(), "1");
}

TEST(DataSet, RowCountByGoingThroughTheRowsKeepsTheCurrentRow) {
  // The general count (what a data set without a count of its own gives) against the rows held.
  for (int rows : {0, 1, 5}) {
    TMemDataSet ds;
    ds.AddFieldDef("ID", ftInteger);
    for (int i = 0; i < rows; ++i) ds.AppendRow({std::to_string(i)});
    ds.Open();
    // at is 0, 0 and 2 for 0, 1 and 5 rows. The qualified TDataSet::RowCount call forces the base
    // count, and RecNo afterwards shows that counting restored the current row.
    const int at = rows / 2;
    ds.SetRecNo(at);
    EXPECT_EQ(ds.TDataSet::RowCount(), rows);
    EXPECT_EQ(ds.RowCount(), rows);
    EXPECT_EQ(ds.RecNo(), at);
  }
}

namespace {
class TSample : public TObject {
public:
  int Count = 3;
  std::string Name = "x";
  static const TClassInfo& StaticClassInfo() {
    // The static initializer builds the class info once, and its parent pointer links it to
    // TObject's info.
    static const TClassInfo info = [] {
      TClassInfo ci("TSample", &TObject::StaticClassInfo());
      ci.Add(MakeProp<TSample, int>("Count", TTypeKind::tkInteger, [](const TSample& s) { return s.Count; },
                                    [](TSample& s, int v) { s.Count = v; }));
      return ci;
    }();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};
class TDerived : public TSample {
public:
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      TClassInfo ci("TDerived", &TSample::StaticClassInfo());
      ci.Add(MakeProp<TDerived, std::string>("Name", TTypeKind::tkString, [](const TDerived& s) { return s.Name; },
                                             [](TDerived& s, std::string v) { s.Name = v; }));
      return ci;
    }();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};
}  // namespace

TEST(Properties, PublishedByClassWithInheritance) {
  TSample base;
  TDerived derived;
  // Property lookup ignores case, and the base class does not see Name, which only TDerived adds.
  EXPECT_TRUE(IsPublishedProp(base, "count"));
  EXPECT_FALSE(IsPublishedProp(base, "Name"));
  EXPECT_TRUE(IsPublishedProp(derived, "COUNT"));
  EXPECT_TRUE(IsPublishedProp(derived, "name"));
  SetPropValue(derived, "Count", std::any(9));
  EXPECT_EQ(GetProp<int>(derived, "count"), 9);
  EXPECT_EQ(derived.ClassName(), "TDerived");
  auto props = derived.ClassInfo().Props();
  // Props lists both the inherited Count and TDerived's own Name, with Count first.
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0]->Name, "Count");
  EXPECT_THROW(GetPropValue(base, "Name"), Exception);
}
