// What a user sees at first sight: every page of the main window, every page of the options frame
// for every export type, the preferences dialog and the progress window, each at the size it opens
// with. No two visible controls of one parent overlap, every control lies whole inside its parent,
// every tab is in sight, and every caption (label, button, check box, radio button, group box, tab)
// fits its control in the fonts installed here.
//
// With VANTORY_WIZARD_SCREENSHOTS set to a folder, each page visited is also saved there as a PNG
// (scripts/wizard-screenshots runs this under Xvfb).
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <sstream>

#include "ExportFormats.h"
#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "fuExportProgress.h"
#include "fuPreferences.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "tbClasses.h"
#include "tbCommon.h"

namespace {

// A caption as it is drawn: mnemonic marks left out, "&&" as "&".
QString Shown(const QString& caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&';
      ++i;
      if (i < caption.size() && caption[i] != '&') out += caption[i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

std::string Name(const QWidget* w) {
  std::string n = w->metaObject()->className();
  if (!w->objectName().isEmpty()) n += " " + w->objectName().toStdString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += " \"" + b->text().toStdString() + "\"";
  if (auto* l = qobject_cast<const QLabel*>(w)) n += " \"" + l->text().toStdString() + "\"";
  if (auto* g = qobject_cast<const QGroupBox*>(w)) n += " \"" + g->title().toStdString() + "\"";
  return n;
}

// Controls whose children are their own business (scroll bars, viewports, editors of a combo box).
bool Composite(const QWidget* w) {
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QToolBar*>(w) ||
         qobject_cast<const QTabBar*>(w) || w->inherits("TkivCustomComboEdit");
}

class LayoutChecker {
 public:
  explicit LayoutChecker(std::string page) : page_(std::move(page)) {}
  std::vector<std::string> Problems;

  void Check(QWidget* w) {
    if (!w->isVisible()) return;
    CheckCaption(w);
    // The main window's pages scroll on a small screen: what they hold is checked at their size.
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widgetResizable() && area->widget()) {
      Check(area->widget());
      return;
    }
    if (Composite(w)) {
      if (auto* bar = qobject_cast<QTabBar*>(w)) CheckTabs(bar);
      return;
    }
    std::vector<QWidget*> children;
    for (QObject* o : w->children()) {
      auto* c = qobject_cast<QWidget*>(o);
      if (c && !c->isWindow() && c->isVisible()) children.push_back(c);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!w->rect().contains(children[i]->geometry())) Add(children[i], "does not lie whole inside " + Name(w));
      for (std::size_t j = i + 1; j < children.size(); ++j)
        if (children[i]->geometry().intersects(children[j]->geometry()))
          Add(children[i], "overlaps " + Name(children[j]));
    }
    for (QWidget* c : children) Check(c);
  }

 private:
  void Add(const QWidget* w, const std::string& what) { Problems.push_back(page_ + ": " + Name(w) + " " + what); }

  void Fits(const QWidget* w, int need, int room, int needH, int roomH) {
    if (need > room || needH > roomH) {
      std::ostringstream s;
      s << "caption needs " << need << " x " << needH << ", has " << room << " x " << roomH;
      Add(w, s.str());
    }
  }

  void CheckCaption(QWidget* w) {
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (qobject_cast<TElidedLabel*>(w) || l->text().isEmpty() || l->textFormat() == Qt::RichText) return;
      const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      const int indent = l->indent() > 0 ? l->indent() : 0;
      if (l->wordWrap()) {
        const QRect need = fm.boundingRect(QRect(0, 0, r.width() - indent, 100000), Qt::TextWordWrap, l->text());
        Fits(w, need.width(), r.width() - indent, need.height(), r.height());
      } else {
        const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, l->text());
        Fits(w, need.width(), r.width() - indent, need.height(), r.height());
      }
      return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      const QString text = Shown(b->text());
      if (text.isEmpty()) return;
      int extra = 0;
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
        extra = w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr,
                                        w) +
                w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                        nullptr, w);
      } else {
        extra = 4;  // the button's frame
        if (!b->icon().isNull()) extra += b->iconSize().width() + 4;
        if (auto* t = qobject_cast<QToolButton*>(w); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
      }
      Fits(w, fm.horizontalAdvance(text) + extra, w->width(), fm.height(), w->height());
      return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (!g->title().isEmpty()) Fits(w, fm.horizontalAdvance(Shown(g->title())) + 8, w->width(), 0, 0);
    }
  }

  void CheckTabs(QTabBar* bar) {
    const QFontMetrics fm(bar->font());
    for (QObject* o : bar->children())
      if (auto* arrow = qobject_cast<QToolButton*>(o); arrow && arrow->isVisible())
        Add(bar, "shows scroll arrows: not every tab is in sight");
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i)) continue;
      const QRect r = bar->tabRect(i);
      const std::string tab = "tab \"" + bar->tabText(i).toStdString() + "\"";
      if (!bar->rect().contains(r)) Add(bar, tab + " is not whole in sight");
      if (fm.horizontalAdvance(Shown(bar->tabText(i))) > r.width()) Add(bar, tab + " is cut");
    }
    if (QWidget* p = bar->parentWidget(); p && !p->rect().contains(bar->geometry()))
      Add(bar, "is wider than its page control");
  }

  std::string page_;
};

// The visible page controls of Scope that no other page control of Scope contains.
std::vector<QTabWidget*> OuterPageControls(QWidget* Scope) {
  std::vector<QTabWidget*> result;
  for (QTabWidget* t : Scope->findChildren<QTabWidget*>()) {
    if (!t->isVisible() || t->tabBar()->isHidden()) continue;
    bool nested = false;
    for (QWidget* p = t->parentWidget(); p && p != Scope; p = p->parentWidget())
      if (qobject_cast<QTabWidget*>(p)) nested = true;
    if (!nested) result.push_back(t);
  }
  return result;
}

class WizardLayout : public WizardTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(Problems.empty()) << [&] {
      std::string all;
      for (const std::string& p : Problems) all += p + "\n";
      return all;
    }();
    WizardTest::TearDown();
  }

  void Look(QWidget* Window, const std::string& Page) {
    QCoreApplication::processEvents();
    ++Looked;
    LayoutChecker c(Page);
    c.Check(Window);
    Problems.insert(Problems.end(), c.Problems.begin(), c.Problems.end());
    const QByteArray folder = qgetenv("VANTORY_WIZARD_SCREENSHOTS");
    if (!folder.isEmpty()) {
      QString file = QString::fromStdString(Page);
      file.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_");
      QDir().mkpath(QString::fromUtf8(folder));
      EXPECT_TRUE(Window->grab().save(QString::fromUtf8(folder) + "/" + file + ".png")) << Page;
    }
  }

  // Looks at the window with every tab of every page control within Scope shown in turn.
  void Tour(QWidget* Window, QWidget* Scope, const std::string& Page) {
    QCoreApplication::processEvents();
    const std::vector<QTabWidget*> controls = OuterPageControls(Scope);
    if (controls.empty()) {
      Look(Window, Page);
      return;
    }
    for (QTabWidget* pages : controls) {
      const int before = pages->currentIndex();
      for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i)) continue;
        pages->setCurrentIndex(i);
        Tour(Window, pages->widget(i), Page + " - " + Shown(pages->tabText(i)).trimmed().toStdString());
      }
      pages->setCurrentIndex(before);
    }
  }

  std::vector<std::string> Problems;
  int Looked = 0;
};

// An item whose names are longer than any list has room for.
std::unique_ptr<TExportTable> LongItem(TWizardOptions& page) {
  auto table = page.NewExportTable("a_database_with_a_rather_long_name",
                                   "public.a_table_whose_name_is_longer_than_the_list_is_wide", nullptr);
  for (const char* name : {"id", "a_field_with_a_long_name_for_the_field_lists", "amount", "notes"}) {
    TExportField& f = table->Fields.Add();
    f.FieldName = name;
    f.Caption = name;
    f.ColType = ectString;
    f.Width = 10;
    f.NotExported = true;
  }
  table->FileName =
      "/home/someone/exports/a_database_with_a_rather_long_name/"
      "public.a_table_whose_name_is_longer_than_the_list_is_wide.xls";
  return table;
}

TEST_F(WizardLayout, EveryPageOfTheMainWindowAtItsStartSize) {
  TfmWizard w;
  TWizardOptions& options = InstallWizardOptionsPage(w);
  TExportListItem* item = options.AddItem("a_database_with_a_rather_long_name.public.a_table_whose_name_is_longer",
                                          liTable, LongItem(options));
  // Items that differ only at the end of their long names.
  for (const char* table : {"public.orders_2023", "public.orders_2024"})
    options.AddItem(std::string("a_database_with_a_rather_long_name.") + table, liTable, LongItem(options));
  // Two fields exported in an order of the user's.
  item->Table()->Fields[0].NotExported = false;
  item->Table()->Fields[2].NotExported = false;
  item->State.ExportOrder = {"amount", "id"};
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QSize start = w.size();
  EXPECT_GE(start.width(), 655);
  EXPECT_GE(start.height(), 480);
  EXPECT_EQ(start, w.StartSize());
  EXPECT_EQ(w.minimumSize(), TfmWizard::MinimumWindowSize.boundedTo(start));
  EXPECT_GT(w.maximumWidth(), start.width()) << "the window can be made larger";

  const char* pages[] = {"Welcome", "Connection", "Source", "Options", "Export"};
  for (int step : {0, 1, 2, 4}) {
    w.GoToStep(step);
    Tour(&w, w.pgWizard->currentWidget(), pages[step]);
  }
  w.AddLogLine("Export started", 1);
  w.AddLogLine(
      "Query_0: destination "
      "/home/someone/exports/a_database_with_a_rather_long_name/Query_0.csv",
      2);
  w.AddLogLine("WARNING: a_database_with_a_rather_long_name.Query_0: FontSize 2147483647 is outside 1-409; 409 used",
               4);
  Look(&w, "Export - log");

  w.pgWizard->setCurrentWidget(w.tsOptions);
  options.lstTables->setCurrentItem(item);
  QCoreApplication::processEvents();
  ASSERT_EQ(options.frExportOptions->AttachedTable(), item->Table());
  for (const TExportFormat& format : ExportFormats()) {
    options.frExportOptions->SetExportType(format.Type);
    Tour(&w, w.tsOptions, std::string("Options ") + format.Name);
  }
  EXPECT_EQ(w.size(), start) << "no page made the window grow";
  EXPECT_GT(Looked, 60);

  // The whole names are there to be seen: the list shortens a long name by the part the names share
  // first, and has the name as tooltip.
  auto* names = qobject_cast<TNameElideDelegate*>(options.lstTables->itemDelegate());
  ASSERT_NE(names, nullptr);
  const int room = options.lstTables->viewport()->width() - 40;  // less the picture and the margins
  for (int i = 1; i < 3; ++i) {
    const QString shown = names->ShownText(options.lstTables->model()->index(i, 0), room);
    EXPECT_TRUE(shown.endsWith(i == 1 ? "orders_2023" : "orders_2024")) << shown.toStdString();
  }
  EXPECT_EQ(item->toolTip(0), item->text(0));
}

TEST_F(WizardLayout, TheFormatButtonsStandInThreeColumns) {
  TfrmExportOptions frame;
  auto* group = frame.findChild<TRadioGroup*>("rgExportType");
  ASSERT_NE(group, nullptr);
  frame.show();
  QCoreApplication::processEvents();
  std::set<int> columns;
  const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
  ASSERT_EQ(static_cast<std::size_t>(buttons.size()), ExportFormats().size());
  for (QRadioButton* b : buttons) columns.insert(b->x());
  EXPECT_EQ(columns.size(), 3u);
  // Filled from top to bottom, then left to right: "MS Excel" above "MS Word", "Text File" (the fifth) at the
  // bottom of the first column, "XML" at the top of the second.
  auto at = [&](int i) { return buttons[i]->geometry(); };
  EXPECT_EQ(at(0).x(), at(4).x());
  EXPECT_LT(at(0).y(), at(1).y());
  EXPECT_GT(at(5).x(), at(0).x());
  EXPECT_EQ(at(5).y(), at(0).y());
}

TEST_F(WizardLayout, ThePreferencesDialogAtItsStartSize) {
  TfmPreferences d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_GE(d.width(), 395);
  EXPECT_GE(d.height(), 300);
  Tour(&d, &d, "Preferences");
}

TEST_F(WizardLayout, TheProgressWindowAtItsStartSize) {
  TfmExportProgress p;
  p.HandleExportEvent(1, 3);
  p.HandleExportEvent(2, std::string("a_database_with_a_rather_long_name."
                                     "public.a_table_whose_name_is_longer_than_"
                                     "the_window_is_wide"));
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  EXPECT_GE(p.width(), 324);
  EXPECT_GE(p.height(), 234);
  Look(&p, "Progress");
  auto* name = p.findChild<TElidedLabel*>("laTableName");
  ASSERT_NE(name, nullptr);
  EXPECT_NE(name->ShownText(), name->text()) << "the long name is elided";
  EXPECT_TRUE(name->ShownText().contains(QString::fromUtf8("…")) || name->ShownText().contains("..."));

  // Failed items: the list below the progress bar.
  p.HandleExportEvent(13, std::string("ERROR:  relation \"public.a_table_whose_name_is_longer_than_the_window_is_wide\" "
                                      "does not exist\nLINE 1: select * from public.a_table_whose_name_is_longer_than_"
                                      "the_window_is_wide\n                      ^\n"));
  p.HandleExportEvent(4);
  p.HandleExportEvent(2, std::string("shop.Query_0"));
  p.HandleExportEvent(13, std::string("division by zero"));
  p.HandleExportEvent(4);
  p.HandleExportEvent(14);
  Look(&p, "Progress - failed items");

  // A stopped run: the message says how far it went and that the file stayed.
  TfmExportProgress stopped;
  stopped.HandleExportEvent(1, 2);
  stopped.HandleExportEvent(2, std::string("a_database_with_a_rather_long_name.public.orders_2024"));
  stopped.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&stopped));
  stopped.HandleRowEvents(9, 1234567);
  stopped.HandleExportEvent(12, 1234567);
  stopped.HandleExportEvent(4);
  stopped.HandleExportEvent(14);
  Look(&stopped, "Progress - stopped");
}

}  // namespace
