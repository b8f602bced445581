// The options frame's widgets of the options declared by descriptors: every option of every format
// page has its widget on a page some format shows, the widget shows the item's value, and a change
// the user makes in it reaches the item. Runs without a display.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <tuple>
#include <utility>

#include "ExportFormats.h"
#include "VortaCommon.h"
#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "numfmt.h"

namespace {

// The frame with its colour dialog answered by the test.
class TColorAnsweringFrame : public TfrmExportOptions {
public:
  TColor Answer = clBlack;

protected:
  bool PickColor(TColor& color) override {
    color = Answer;
    return true;
  }
};

// A value of the option other than v that the option allows (a text differs in its first
// character, since some options keep only that).
template <class O>
TOptionValue OtherValue(const TOptionDescriptor<O>& d, const TOptionValue& v) {
  switch (d.Kind) {
    case TOptionKind::Bool:
      return !std::get<bool>(v);
    case TOptionKind::Integer: {
      const int i = std::get<int>(v);
      return i < d.Hi ? i + 1 : i - 1;
    }
    case TOptionKind::Float: {
      const double x = std::get<double>(v);
      return x + 1.5 <= d.Hi ? x + 1.5 : x - 1.5;
    }
    case TOptionKind::Char:
      return std::get<char>(v) == 'x' ? 'y' : 'x';
    case TOptionKind::Text:
      return std::string(std::get<std::string>(v).starts_with('Q') ? "Zq" : "Qz");
    case TOptionKind::Ordinal:
      return (std::get<int>(v) + 1) % d.Count();
    case TOptionKind::Color:
      return std::get<int>(v) == 0x123456 ? 0x654321 : 0x123456;
  }
  return v;
}

std::string TextOf(const TOptionValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const int* i = std::get_if<int>(&v)) return IntToStr(*i);
  if (const double* d = std::get_if<double>(&v)) return FormatFloat("0.0", *d);
  if (const char* c = std::get_if<char>(&v)) return CharToText(*c);
  return std::get<std::string>(v);
}

// The radio buttons of a group box that stands for an enumeration.
QList<QRadioButton*> RadioButtons(QWidget* w) {
  return w->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// The value an option's widget shows.
TOptionValue Shown(QWidget* w, TOptionKind kind) {
  if (kind == TOptionKind::Color) {
    const QColor c(w->property(qobject_cast<QLabel*>(w) ? "sampleText" : "sampleBackground").toString());
    return c.red() | c.green() << 8 | c.blue() << 16;
  }
  if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked();
  if (auto* group = qobject_cast<TRadioGroup*>(w)) return group->ItemIndex();
  if (auto* combo = qobject_cast<QComboBox*>(w))
    return combo->isEditable() ? TOptionValue(combo->currentText().toStdString()) : TOptionValue(combo->currentIndex());
  if (qobject_cast<QGroupBox*>(w)) {
    const QList<QRadioButton*> buttons = RadioButtons(w);
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) return i;
    return -1;
  }
  const std::string text = qobject_cast<QLineEdit*>(w)->text().toStdString();
  double x = 0;
  switch (kind) {
    case TOptionKind::Integer:
      return StrToIntDef(text, -1);
    case TOptionKind::Float:
      return TryStrToFloat(text, x) ? x : -1.0;
    case TOptionKind::Char:
      return TextToChar(text);
    default:
      return text;
  }
}

// Changes the option's widget as a user does (a control the page has switched off for now is
// switched on first: which controls a page enables is not what this looks at).
void Enter(TColorAnsweringFrame& frame, QWidget* w, TOptionKind kind, const TOptionValue& v) {
  w->setEnabled(true);
  auto choose = [](QRadioButton* button) {
    button->setEnabled(true);
    button->click();
  };
  if (kind == TOptionKind::Color) {
    frame.Answer = std::get<int>(v);
    QTest::mouseClick(w, Qt::LeftButton);
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    if (box->isChecked() != std::get<bool>(v)) box->click();
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) combo->setCurrentText(QString::fromStdString(std::get<std::string>(v)));
    else combo->setCurrentIndex(std::get<int>(v));
  } else if (qobject_cast<QGroupBox*>(w)) {
    // A radio group's buttons may sit in a box of their own inside it.
    const QList<QRadioButton*> buttons =
        qobject_cast<TRadioGroup*>(w) ? w->findChildren<QRadioButton*>() : RadioButtons(w);
    choose(buttons.at(std::get<int>(v)));
  } else {
    qobject_cast<QLineEdit*>(w)->setText(QString::fromStdString(TextOf(v)));
  }
}

class OptionWidgets : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureWizardApplication();
    frame = std::make_unique<TColorAnsweringFrame>();
    frame->SetExportTable(&item);
  }

  // The page of the frame's page control that holds the widget.
  QWidget* PageOf(QWidget* w) const {
    auto* pages = frame->findChild<QTabWidget*>("Pages");
    while (w && pages->indexOf(w) < 0) w = w->parentWidget();
    return w;
  }
  // The formats whose pages show the widget.
  std::vector<std::string> FormatsShowing(QWidget* page) {
    std::vector<std::string> formats;
    for (const TExportFormat& format : ExportFormats()) {
      frame->SetExportType(format.Type);
      if (frame->PageShown(page)) formats.emplace_back(format.Name);
    }
    return formats;
  }

  template <class O>
  void CheckEveryOption() {
    for (const TOptionDescriptor<O>& d : O::Options()) {
      SCOPED_TRACE(d.Property);
      QWidget* w = frame->OptionWidget(d.Property);
      QWidget* page = w ? PageOf(w) : nullptr;
      if (!page) {
        ADD_FAILURE() << (w ? "the option's widget is on no page" : "the option has no widget");
        continue;
      }
      EXPECT_FALSE(FormatsShowing(page).empty()) << "no format shows the page " << page->objectName().toStdString();

      // The item's value is shown in the widget ...
      const TOptionValue shown = OtherValue(d, d.Value(item.Options<O>()));
      item.SetOption(d, shown);
      frame->ShowExportTable();
      EXPECT_EQ(Shown(w, d.Kind), shown) << TextOf(shown);
      // ... and a value the user gives there reaches the item.
      const TOptionValue entered = OtherValue(d, shown);
      Enter(*frame, w, d.Kind, entered);
      EXPECT_EQ(d.Value(item.Options<O>()), d.Taken(entered)) << TextOf(entered);
    }
  }
  template <std::size_t... I>
  void CheckEveryStruct(std::index_sequence<I...>) {
    (CheckEveryOption<std::tuple_element_t<I, TfrmExportOptions::TOptionStructs>>(), ...);
  }

  TExportTable item{false};
  std::unique_ptr<TColorAnsweringFrame> frame;
};

TEST_F(OptionWidgets, EveryOptionOfEveryFormatPageIsShownAndEditedInItsWidget) {
  CheckEveryStruct(std::make_index_sequence<std::tuple_size_v<TfrmExportOptions::TOptionStructs>>());
}

}  // namespace
