// Names in the wizard's lists shortened so that what tells two items apart stays readable: the part
// the list's names share gives way first.
#include <QTreeWidget>

#include "WizardTestSupport.h"
#include "kivControls.h"

namespace {

const QChar Ellipsis(0x2026);

class NameListTest : public WizardTest {};

}  // namespace

TEST_F(NameListTest, TheSharedPrefixEndsAtADot) {
  struct Case {
    QStringList names;
    int prefix;
  };
  const Case cases[] = {
      {{}, 0},
      {{"plain"}, 0},
      {{"db.public.t"}, 10},  // a single name keeps its last part
      {{"x.y", "x.y"}, 2},
      {{"db.a", "db.b"}, 3},
      {{"db.t", "db.t2"}, 3},  // never within a name's last part
      {{"shop.public.orders", "shop.public.order_lines"}, 12},
      {{"a.t", "b.t"}, 0},
      {{"shop.public.orders", "shop.Query_0", "shop.public.items"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.join(", ").toStdString());
    EXPECT_EQ(CommonNamePrefix(c.names), c.prefix);
  }
}

// A name that fits stays whole; one that does not gives up the middle of the shared part while the
// rest fits beside an ellipsis; after that, the shared part goes and the rest loses its middle.
TEST_F(NameListTest, TheSharedPrefixGivesWayFirst) {
  const QFontMetrics fm(QApplication::font());
  const QString prefix = "a_database_with_a_rather_long_name.public.";
  const QString rest = "orders_2024";
  const QString name = prefix + rest;
  auto w = [&](const QString& s) { return fm.horizontalAdvance(s); };
  struct Case {
    const char* what;
    int width;
    bool whole, keepsRest, keepsStart;
  };
  const Case cases[] = {
      {"room for all", w(name), true, true, true},
      {"room for the rest and some of the shared part", w(rest) + w(Ellipsis) + w("a_data") + w("ic."), false, true,
       true},
      {"room for the rest and an ellipsis", w(rest) + w(Ellipsis), false, true, false},
      {"less room than the rest needs", w(rest) - 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = ElideName(name, static_cast<int>(prefix.size()), fm, c.width);
    EXPECT_LE(w(shown), c.width) << shown.toStdString();
    EXPECT_EQ(shown == name, c.whole) << shown.toStdString();
    EXPECT_EQ(shown.endsWith(rest), c.keepsRest) << shown.toStdString();
    EXPECT_EQ(shown.startsWith("a_d"), c.keepsStart) << shown.toStdString();
    if (!c.whole) {
      EXPECT_TRUE(shown.contains(Ellipsis)) << shown.toStdString();
    }
    // Once the rest is shortened, nothing of the shared part is left.
    if (!c.keepsRest) {
      EXPECT_FALSE(shown.contains("public")) << shown.toStdString();
    }
  }
  // Without a shared part the name loses its middle.
  const QString shown = ElideName(name, 0, fm, w(name) / 2);
  EXPECT_TRUE(shown.startsWith("a_d")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("24")) << shown.toStdString();
}

// In a list narrower than its names, two items of one database that differ only at their end are shown
// with their different ends; the shared part follows the list's items as they come and go.
TEST_F(NameListTest, AListShowsWhatTellsItsItemsApart) {
  QTreeWidget list;
  list.setColumnCount(1);
  auto* delegate = new TNameElideDelegate(&list);
  list.setItemDelegate(delegate);
  const QString db = "a_database_with_a_rather_long_name.public.";
  for (const char* table : {"orders_2023", "orders_2024"}) list.addTopLevelItem(new QTreeWidgetItem({db + table}));
  const int width = QFontMetrics(list.font()).horizontalAdvance("orders_2023") * 3 / 2;
  const QString first = delegate->ShownText(list.model()->index(0, 0), width);
  const QString second = delegate->ShownText(list.model()->index(1, 0), width);
  EXPECT_TRUE(first.endsWith("orders_2023")) << first.toStdString();
  EXPECT_TRUE(second.endsWith("orders_2024")) << second.toStdString();
  EXPECT_EQ(delegate->SharedPrefix(), db.size());

  list.addTopLevelItem(new QTreeWidgetItem({QString("another_database.Query_0")}));
  EXPECT_EQ(delegate->SharedPrefix(), 0);
  delete list.takeTopLevelItem(2);
  EXPECT_EQ(delegate->SharedPrefix(), db.size());
  list.topLevelItem(1)->setText(0, "a_database_with_a_rather_long_name.other.t");
  EXPECT_EQ(delegate->SharedPrefix(), QString("a_database_with_a_rather_long_name.").size());
}
