/*
 * Checks TStringList through its public calls: name=value lookup that ignores case, splitting text
 * on any line break, and sorting that carries each string's attached object along.
 */
#include <gtest/gtest.h>

#include "exceptions.h"
#include "stringlist.h"

TEST(StringList, NameValueAccessIgnoresCase) {
  TStringList l{"Price=R", "name=c=x", "plain"};
  EXPECT_EQ(l.Values("PRICE"), "R");
  EXPECT_EQ(l.Values("NAME"), "c=x");  // the value is everything after the first "="
  EXPECT_EQ(l.Values("plain"), "");    // a line without "=" has no value
  EXPECT_EQ(l.Names(1), "name");
  EXPECT_EQ(l.IndexOfName("plain"), -1);
  // SetValue rewrites the whole line with the name as passed, so "Price=R" becomes "price=L"; an
  // unknown name is appended at the end.
  l.SetValue("price", "L");
  EXPECT_EQ(l[0], "price=L");
  l.SetValue("new", "1");
  EXPECT_EQ(l[3], "new=1");
  l.SetValue("PRICE", "");  // an empty value deletes the entry
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOfName("price"), -1);
}

TEST(StringList, TextUsesLineFeedsAndReadsAnyLineBreak) {
  TStringList l;
  l.SetText("a\r\nb\nc\rd\n");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l[3], "d");
  EXPECT_EQ(l.Text(), "a\nb\nc\nd\n");
  // The empty line between two line feeds stays an entry, while the trailing break above added
  // none.
  l.SetText("x\n\ny");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l[1], "");
}

TEST(StringList, SortKeepsObjectsAndFindSearches) {
  TStringList l;
  l.AddObject("beta", 2);
  l.AddObject("Alpha", 1);
  l.AddObject("gamma", 3);
  l.Sort();
  EXPECT_EQ(l[0], "Alpha");
  EXPECT_EQ(l.Objects(0), 1);
  int i = -1;
  EXPECT_TRUE(l.Find("BETA", i));
  EXPECT_EQ(l.Objects(i), 2);
  EXPECT_FALSE(l.Find("delta", i));
  // A miss leaves in i the place the name would sort to: after Alpha and beta, so 2.
  EXPECT_EQ(i, 2);
  EXPECT_THROW(l[5], EListError);
}
