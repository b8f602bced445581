// The export options frame: the Excel format pages (font, borders, fill, aggregate) over the
// field, option and style lists. Several field formats can be edited at once: the controls show
// what they share and an edit of one attribute reaches every selected format.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "xls/XlsPreview.h"
#include "VortaXLSPreviewBox.h"
#include "fruExportOptions.h"
#include "fuXLSColorEditor.h"
#include "kivDialogs.h"
#include "text.h"
#include "ExcelStyleFile.h"

namespace {

// The sides in the order the Borders page lays out its rows and the show and edit loops visit
// them. Each side's value also indexes per-side arrays, such as sameBorder in ShowSelectedFormats.
const TxlsBorderSide Sides[] = {bsTop, bsBottom, bsLeft, bsRight};
// Gives the word that builds each side's object names and captions, such as "btnBorderTop",
// "cmbBorderTop" and "pbBorderTop". Any value other than the first three gives "Right". The
// pressed-button table in BuildXLSFormatPages finds widgets by these names, so the two must stay
// in step.
const char* SideName(TxlsBorderSide side) {
  switch (side) {
    case bsTop: return "Top";
    case bsBottom: return "Bottom";
    case bsLeft: return "Left";
    default: return "Right";
  }
}

// The format the owner-drawn lists show: the selected item's of the active Excel list.
const TxlsFormat* ShownFormat(const TfrmExportOptions* frame) {
  // Returns null when no Excel list page is active, when the list has no current item, or when
  // that item is not selected. The delegates then paint nothing at all.
  QListWidget* list = frame->ActiveXLSList();
  QListWidgetItem* item = list ? list->currentItem() : nullptr;
  return item && item->isSelected() ? TfrmExportOptions::FormatOfItem(item) : nullptr;
}

// Entries of a border style list: the line of each style in the side's colour.
class TBorderStyleDelegate : public QStyledItemDelegate {
public:
  // The side picks which border colour the lines are drawn in. The frame is read at paint time, so
  // the entries always follow the currently shown format.
  TBorderStyleDelegate(const TfrmExportOptions* frame, TxlsBorderSide side, QObject* parent)
      : QStyledItemDelegate(parent), frame_(frame), side_(side) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // With no shown format, the entry stays unpainted, including its background.
    const TxlsFormat* f = ShownFormat(frame_);
    if (!f) return;
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->fillRect(r, highlighted ? option.palette.highlight() : option.palette.base());
    TPreviewCanvas canvas(ScreenTextMeasure());
    // A highlighted entry draws its line in white over the highlight. Other entries use the side's
    // own border colour, so a colour edit shows here once the list repaints.
    canvas.Pen.Color = highlighted ? clWhite : XlsColorToColor(f->Borders().Side(side_).Color);
    canvas.Font.Color = canvas.Pen.Color;
    // Row i is drawn as style i. This holds because the list is filled with exactly
    // XlsBorderStyleCount entries in style order.
    DrawBorderStyle(static_cast<TxlsBorderStyle>(index.row()), canvas, {0, 0, r.width(), r.height()});
    // The canvas works in item-local coordinates from 0,0. Its recorded operations are replayed
    // shifted to the item's place in the popup.
    PaintPreview(*painter, canvas.Ops(), r.left(), r.top());
  }

private:
  const TfrmExportOptions* frame_;
  TxlsBorderSide side_;
};

// Entries of the pattern list: each pattern in the format's fill colours.
class TPatternDelegate : public QStyledItemDelegate {
public:
  // Reads the shown format at paint time, like the border delegate, so the swatches follow the
  // current background and foreground colours.
  TPatternDelegate(const TfrmExportOptions* frame, QObject* parent) : QStyledItemDelegate(parent), frame_(frame) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TxlsFormat* f = ShownFormat(frame_);
    if (!f) return;
    const QRect r = option.rect;
    TPreviewCanvas canvas(ScreenTextMeasure());
    const TPreviewRect box{0, 0, r.width(), r.height()};
    // Row 0 is the no-pattern entry. It shows the word centred on white. For example, in a 100 by
    // 20 box, text 30 by 12 starts at (35, 4).
    if (index.row() == 0) {
      canvas.Brush.Color = clWhite;
      canvas.FillRect(box);
      canvas.Font.Color = clBlack;
      const TPreviewSize size = canvas.TextExtent("None");
      canvas.TextOut((box.Width() - size.Width) / 2, (box.Height() - size.Height) / 2, "None");
    } else {
      // The background colour fills the box first. The pattern cells are then stroked with the
      // foreground colour as the pen.
      canvas.Brush.Color = XlsColorToColor(f->Fill().Background);
      canvas.Pen.Color = XlsColorToColor(f->Fill().Foreground);
      canvas.FillRect(box);
      // Tiles the box with 4-pixel pattern cells. Rows stop four pixels before Bottom, so the last
      // started row still fits inside the box.
      for (int y = 0; y <= box.Bottom - 4; y += 4)
        for (int x = 0; x <= box.Right; x += 4) DrawPatternCell(canvas, static_cast<TxlsPattern>(index.row()), x, y);
    }
    PaintPreview(*painter, canvas.Ops(), r.left(), r.top());
  }

private:
  const TfrmExportOptions* frame_;
};

}  // namespace

// Items hold a plain pointer to their format under DataRole. The item does not own it. A null
// item, or an item without that data, gives null, and every caller checks for this.
TxlsFormat* TfrmExportOptions::FormatOfItem(const QListWidgetItem* item) {
  return item ? static_cast<TxlsFormat*>(item->data(DataRole).value<void*>()) : nullptr;
}

// Returns the colour picked in the dialog, given the current one. Only the font colour handler
// compares the result with the old value to skip an unchanged pick.
TxlsColor TfrmExportOptions::PickXLSColor(TxlsColor index) { return ChooseXLSColor(index, this); }

// Every attribute toggle is a checkable tool button whose tooltip repeats its caption. Exclusive
// groups such as underline and alignment are kept by the click handlers, not by Qt.
QToolButton* TfrmExportOptions::XLSButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(text);
  b->setCheckable(true);
  return b;
}

// dataFormat must already carry a box layout: the static cast assumes one, and the whole format
// column is appended to it with stretch 1. The handlers below rely on every widget built here,
// including pbXLSCell used by RepaintXLS.
void TfrmExportOptions::BuildXLSFormatPages(QWidget* dataFormat) {
  auto* right = new QVBoxLayout;
  static_cast<QBoxLayout*>(dataFormat->layout())->addLayout(right, 1);
  pcXLSDataFormat = new QTabWidget(dataFormat);
  pcXLSDataFormat->setObjectName("pcXLSDataFormat");
  right->addWidget(pcXLSDataFormat, 1);
  QWidget* font = AddPage(pcXLSDataFormat, "tshXLSFont", "   &Font");
  QWidget* borders = AddPage(pcXLSDataFormat, "tshXLSBorders", "   &Borders");
  QWidget* fill = AddPage(pcXLSDataFormat, "tshXLSFill", "   F&ill");
  tshXLSAggregate = AddPage(pcXLSDataFormat, "tshXLSAggregate", "   &Aggregate");

  // Makes a colour swatch for one attribute and registers it in xlsColorStrips_, so RepaintXLS
  // refreshes it after every edit.
  auto strip = [this](QWidget* parent, const char* name, const std::function<TxlsColor(const TxlsFormat&)>& color) {
    auto* box = new TPreviewPaintBox(parent);
    box->setObjectName(name);
    box->setMinimumSize(40, 6);
    box->OnPaint = [this, color](TPreviewBox& b) {
      QListWidget* list = ActiveXLSList();
      QListWidgetItem* shown = currentXLSItem_;
      // With exactly one selected item, the swatch shows that item. Otherwise it shows
      // currentXLSItem_, the format multi-selection edits copy from.
      if (list && list->selectedItems().size() == 1) shown = list->selectedItems().first();
      if (const TxlsFormat* f = FormatOfItem(shown)) PaintXlsColor(b, color(*f));
    };
    xlsColorStrips_.push_back(box);
    return box;
  };

  // Font page.
  auto* fl = new QGridLayout(font);
  cbxXLSFont = new QComboBox(font);
  cbxXLSFont->setObjectName("cbxXLSFont");
  cbxXLSFontSize = new QComboBox(font);
  cbxXLSFontSize->setObjectName("cbxXLSFontSize");
  cbxXLSFontSize->setEditable(true);
  // The box is editable, so any text can be typed. cbxXLSFontSizeChange parses it and falls back
  // to 10 when the text is not a number.
  cbxXLSFontSize->addItems(
      {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
  auto* btnFontColor = new QPushButton("Font color", font);
  btnFontColor->setObjectName("btnFontColor");
  fl->addWidget(new QLabel("Font", font), 0, 0);
  fl->addWidget(cbxXLSFont, 0, 1, 1, 3);
  fl->addWidget(new QLabel("Size", font), 1, 0);
  fl->addWidget(cbxXLSFontSize, 1, 1);
  fl->addWidget(btnFontColor, 1, 2);
  fl->addWidget(strip(font, "pbFontColor", [](const TxlsFormat& f) { return f.Font().Color; }), 1, 3);
  auto* styles = new QHBoxLayout;
  fl->addLayout(styles, 2, 0, 1, 4);
  btnFontBold = XLSButton(font, "btnFontBold", "Bold");
  btnFontItalic = XLSButton(font, "btnFontItalic", "Italic");
  btnFontStrikeOut = XLSButton(font, "btnFontStrikeOut", "Strike Out");
  for (QToolButton* b : {btnFontBold, btnFontItalic, btnFontStrikeOut}) styles->addWidget(b);
  auto* underline = new QHBoxLayout;
  fl->addLayout(underline, 3, 0, 1, 4);
  // Each button is paired with the underline kind it sets. UnderlineClick unchecks the others,
  // which makes the row behave as one choice with "none" reachable by unchecking.
  underlineButtons_ = {{XLSButton(font, "btnUnderlineSingle", "Single"), fulSingle},
                       {XLSButton(font, "btnUnderlineSingleAccounting", "Single Accounting"), fulSingleAccounting},
                       {XLSButton(font, "btnUnderlineDouble", "Double"), fulDouble},
                       {XLSButton(font, "btnUnderlineDoubleAccounting", "Double Accounting"), fulDoubleAccounting}};
  auto* horizontal = new QHBoxLayout;
  fl->addLayout(horizontal, 4, 0, 1, 4);
  horizontalButtons_ = {{XLSButton(font, "btnHorizontalLeft", "Left"), halLeft},
                        {XLSButton(font, "btnHorizontalCenter", "Center"), halCenter},
                        {XLSButton(font, "btnHorizontalRight", "Right"), halRight},
                        {XLSButton(font, "btnHorizontalFill", "Fill"), halFill}};
  auto* vertical = new QHBoxLayout;
  fl->addLayout(vertical, 5, 0, 1, 4);
  verticalButtons_ = {{XLSButton(font, "btnVerticalTop", "Top"), valTop},
                      {XLSButton(font, "btnVerticalCenter", "Center"), valCenter},
                      {XLSButton(font, "btnVerticalBottom", "Bottom"), valBottom}};
  // The kind is copied into the lambda by init-capture, because structured bindings cannot be
  // captured directly before C++20.
  for (auto& [b, kind] : underlineButtons_) {
    underline->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, k = kind](bool down) { UnderlineClick(k, down); });
  }
  for (auto& [b, kind] : horizontalButtons_) {
    horizontal->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, k = kind](bool down) { HorAlignmentClick(k, down); });
  }
  for (auto& [b, kind] : verticalButtons_) {
    vertical->addWidget(b);
    // Vertical alignment has no unset state. The handler ignores the checked flag, and
    // VertAlignmentClick re-checks the clicked button.
    connect(b, &QToolButton::clicked, this, [this, k = kind] { VertAlignmentClick(k); });
  }
  // activated fires only on a user choice. Size uses currentTextChanged, which also fires on
  // programmatic changes, so the show methods block its signals while filling it.
  connect(cbxXLSFont, &QComboBox::activated, this, [this] { cbxXLSFontChange(); });
  connect(cbxXLSFontSize, &QComboBox::currentTextChanged, this, [this] { cbxXLSFontSizeChange(); });
  connect(btnFontColor, &QPushButton::clicked, this, [this] { btnFontColorClick(); });
  connect(btnFontBold, &QToolButton::clicked, this, [this](bool down) { FontStyleClick(xfsBold, down); });
  connect(btnFontItalic, &QToolButton::clicked, this, [this](bool down) { FontStyleClick(xfsItalic, down); });
  connect(btnFontStrikeOut, &QToolButton::clicked, this, [this](bool down) { FontStyleClick(xfsStrikeOut, down); });

  // Borders page.
  auto* bl = new QGridLayout(borders);
  // Grid row of the side being laid out. Each side takes one row of toggle, style list, colour
  // button and swatch.
  int row = 0;
  for (TxlsBorderSide side : Sides) {
    const QString n = SideName(side);
    auto* toggle = XLSButton(borders, ("btnBorder" + n).toUtf8().constData(), n + " Border");
    auto* list = new QComboBox(borders);
    list->setObjectName("cmbBorder" + n);
    // The entry texts are never seen, because the delegate paints each row. Only the row number
    // matters, as the style value.
    for (int i = 0; i < XlsBorderStyleCount; ++i) list->addItem(QString::number(i));
    auto* color = new QPushButton(n + " Border Color", borders);
    color->setObjectName("btnBorder" + n + "Color");
    // The delegate is parented to the combo box, so it is destroyed with it.
    list->setItemDelegate(new TBorderStyleDelegate(this, side, list));
    borderButtons_[side] = toggle;
    borderLists_[side] = list;
    bl->addWidget(toggle, row, 0);
    bl->addWidget(list, row, 1);
    bl->addWidget(color, row, 2);
    bl->addWidget(strip(borders, ("pbBorder" + n).toUtf8().constData(),
                        [side](const TxlsFormat& f) { return f.Borders().Side(side).Color; }),
                  row, 3);
    ++row;
    connect(toggle, &QToolButton::clicked, this, [this, side] { BorderButtonClick(side); });
    connect(list, &QComboBox::activated, this, [this, side] { BorderStyleChange(side); });
    connect(color, &QPushButton::clicked, this, [this, side] { BorderColorClick(side); });
  }

  // Fill page.
  auto* il = new QGridLayout(fill);
  auto* btnFillBackground = new QPushButton("Background Color", fill);
  btnFillBackground->setObjectName("btnFillBackground");
  auto* btnFillForeground = new QPushButton("Foreground Color", fill);
  btnFillForeground->setObjectName("btnFillForeground");
  cmbPattern = new QComboBox(fill);
  cmbPattern->setObjectName("cmbPattern");
  // As with borders, row i stands for pattern i, and row 0 stands for no pattern, matching the
  // delegate.
  for (int i = 0; i < XlsPatternCount; ++i) cmbPattern->addItem(QString::number(i));
  cmbPattern->setItemDelegate(new TPatternDelegate(this, cmbPattern));
  il->addWidget(btnFillBackground, 0, 0);
  il->addWidget(strip(fill, "pbFillBackground", [](const TxlsFormat& f) { return f.Fill().Background; }), 0, 1);
  il->addWidget(cmbPattern, 1, 0, 1, 2);
  il->addWidget(btnFillForeground, 2, 0);
  il->addWidget(strip(fill, "pbFillForeground", [](const TxlsFormat& f) { return f.Fill().Foreground; }), 2, 1);
  connect(btnFillBackground, &QPushButton::clicked, this, [this] { btnFillBackgroundClick(); });
  connect(btnFillForeground, &QPushButton::clicked, this, [this] { btnFillForegroundClick(); });
  connect(cmbPattern, &QComboBox::activated, this, [this] { cmbPatternChange(); });

  // Aggregate page.
  rgXLSFunction = new TRadioGroup("Function", {"None", "SUM", "AVG", "MIN", "MAX"}, tshXLSAggregate);
  rgXLSFunction->setObjectName("rgXLSFunction");
  (new QVBoxLayout(tshXLSAggregate))->addWidget(rgXLSFunction);
  connect(rgXLSFunction, &TRadioGroup::Click, this, [this] { rgXLSFunctionClick(); });

  // Sample cell and reset buttons.
  right->addWidget(new QLabel(" Sample Cell", dataFormat));
  auto* cell = new TPreviewPaintBox(dataFormat);
  cell->setObjectName("pbXLSCell");
  cell->setMinimumHeight(40);
  // Uses the same shown-item rule as the colour swatches: the single selected item, or else
  // currentXLSItem_.
  cell->OnPaint = [this](TPreviewBox& b) {
    QListWidget* list = ActiveXLSList();
    QListWidgetItem* shown = currentXLSItem_;
    if (list && list->selectedItems().size() == 1) shown = list->selectedItems().first();
    if (const TxlsFormat* f = FormatOfItem(shown)) DrawXlsFormatSample(b, *f);
  };
  pbXLSCell = cell;
  right->addWidget(cell);
  auto* resets = new QHBoxLayout;
  right->addLayout(resets);
  btnXLSResetItem = new QPushButton("Reset Item", dataFormat);
  btnXLSResetItem->setObjectName("btnXLSResetItem");
  auto* btnXLSResetAll = new QPushButton("Reset All", dataFormat);
  btnXLSResetAll->setObjectName("btnXLSResetAll");
  resets->addWidget(btnXLSResetItem);
  resets->addWidget(btnXLSResetAll);
  connect(btnXLSResetItem, &QPushButton::clicked, this, [this] { btnXLSResetItemClick(); });
  connect(btnXLSResetAll, &QPushButton::clicked, this, [this] { btnXLSResetAllClick(); });
  // A colour strip follows its pressed button.
  const std::pair<const char*, const char*> pressed[] = {
      {"btnFontColor", "pbFontColor"},         {"btnBorderTopColor", "pbBorderTop"},
      {"btnBorderBottomColor", "pbBorderBottom"}, {"btnBorderLeftColor", "pbBorderLeft"},
      {"btnBorderRightColor", "pbBorderRight"}, {"btnFillBackground", "pbFillBackground"},
      {"btnFillForeground", "pbFillForeground"}};
  // Pairs each colour button with its swatch by the object names set above. A pair that is not
  // found is skipped, so renaming one side silently drops the pressed look.
  for (const auto& [button, box] : pressed) {
    auto* b = dataFormat->findChild<QPushButton*>(button);
    QWidget* w = dataFormat->findChild<QWidget*>(box);
    if (!b || !w) continue;
    connect(b, &QPushButton::pressed, this, [w] { PressPaintBox(w); });
    connect(b, &QPushButton::released, this, [w] { ReleasePaintBox(w); });
  }
  // The pages stay disabled until lstXLSFieldsChange receives an item that carries a format.
  pcXLSDataFormat->setEnabled(false);
}

// Refills both the Excel and the HTML font boxes from one list, keeping each box's shown font.
// Signals are blocked so the refill is not taken as a font edit.
void TfrmExportOptions::FillFontNames(const QStringList& names) {
  {
    QSignalBlocker block(cbxXLSFont);
    const QString shown = cbxXLSFont->currentText();
    cbxXLSFont->clear();
    cbxXLSFont->addItems(names);
    // Matching is case-insensitive. A font missing from the new list leaves the box blank (index
    // -1).
    cbxXLSFont->setCurrentIndex(cbxXLSFont->findText(shown, Qt::MatchFixedString));
  }
  QSignalBlocker block(cbxHTMLFontName);
  const QString text = cbxHTMLFontName->currentText();
  cbxHTMLFontName->clear();
  cbxHTMLFontName->addItems(names);
  cbxHTMLFontName->setCurrentText(text);
}

// Maps the visible page of pcXLSFormats to its list. Any other page, or no tab widget, gives null,
// and then every edit and show path does nothing.
QListWidget* TfrmExportOptions::ActiveXLSList() const {
  QWidget* page = pcXLSFormats ? pcXLSFormats->currentWidget() : nullptr;
  if (page == tshXLSFields) return lstXLSFields;
  if (page == tshXLSOptions) return lstXLSOptions;
  if (page == tshXLSStyles) return lstXLSStyles;
  return nullptr;
}

// Schedules repaints only. The swatches and the sample cell read the shown format when they next
// paint.
void TfrmExportOptions::RepaintXLS() {
  for (QWidget* w : xlsColorStrips_) w->update();
  pbXLSCell->update();
}

// Entry point after any selection or page change. It picks currentXLSItem_, enables the pages, and
// fills the controls either for one format or for what the selection shares.
void TfrmExportOptions::lstXLSFieldsChange(QListWidget* list, QListWidgetItem* item) {
  // While a table is being shown, the lists are being filled, and this handler does nothing.
  if (showingTable_) return;
  if (!item || !FormatOfItem(item)) {
    pcXLSDataFormat->setEnabled(false);
    return;
  }
  pcXLSDataFormat->setEnabled(true);
  const QList<QListWidgetItem*> selected = list->selectedItems();
  const int n = static_cast<int>(selected.size());
  if (n == 0) {
    currentXLSItem_ = nullptr;
  } else if (n == 1) {
    currentXLSItem_ = item;
  } else if (!currentXLSItem_ || currentXLSItem_->listWidget() != list || !currentXLSItem_->isSelected()) {
    currentXLSItem_ = nullptr;
    for (int i = 0; i < list->count() && !currentXLSItem_; ++i)
      if (list->item(i)->isSelected()) currentXLSItem_ = list->item(i);
  }
  // With nothing selected, neither show method runs, and the controls keep their last values.
  if (n == 1) ShowXLSFormat(item);
  else if (n > 1) ShowSelectedFormats();
  UpdateStyleButtons();
}

// The Aggregate page is shown only for field formats. After a page switch, the new list's current
// item is shown as if it had just been chosen.
void TfrmExportOptions::pcXLSFormatsChange() {
  const bool fields = pcXLSFormats->currentWidget() == tshXLSFields;
  const int i = pcXLSDataFormat->indexOf(tshXLSAggregate);
  pcXLSDataFormat->setTabVisible(i, fields);
  if (QListWidget* list = ActiveXLSList()) lstXLSFieldsChange(list, list->currentItem());
}

// Fills every control from one format. updatingXLS_ makes EditXLSAttribute and the click handlers
// return at once, so showing values never writes them back.
void TfrmExportOptions::ShowXLSFormat(QListWidgetItem* item) {
  const TxlsFormat* f = FormatOfItem(item);
  if (!f) return;
  updatingXLS_ = true;
  btnXLSResetItem->setText("Reset Item");
  {
    QSignalBlocker b1(cbxXLSFont), b2(cbxXLSFontSize);
    // The font name is matched case-insensitively. A name not in the list shows a blank box.
    cbxXLSFont->setCurrentIndex(cbxXLSFont->findText(QString::fromStdString(f->Font().Name), Qt::MatchFixedString));
    cbxXLSFontSize->setCurrentText(QString::number(f->Font().Size));
  }
  btnFontBold->setChecked(f->Font().HasStyle(xfsBold));
  btnFontItalic->setChecked(f->Font().HasStyle(xfsItalic));
  btnFontStrikeOut->setChecked(f->Font().HasStyle(xfsStrikeOut));
  for (auto& [b, kind] : underlineButtons_) b->setChecked(f->Font().Underline == kind);
  for (auto& [b, kind] : horizontalButtons_) b->setChecked(f->Alignment().Horizontal == kind);
  for (auto& [b, kind] : verticalButtons_) b->setChecked(f->Alignment().Vertical == kind);
  for (TxlsBorderSide side : Sides) {
    // A side's toggle is checked whenever its style is anything but bstNone. The style list shows
    // the style value as its row.
    borderButtons_[side]->setChecked(f->Borders().Side(side).Style != bstNone);
    QSignalBlocker b(borderLists_[side]);
    borderLists_[side]->setCurrentIndex(f->Borders().Side(side).Style);
  }
  {
    QSignalBlocker b(cmbPattern);
    cmbPattern->setCurrentIndex(f->Fill().Pattern);
  }
  const auto* field = dynamic_cast<const TxlsFieldFormat*>(f);
  // The aggregate shows only for field formats on the fields list. Any other format clears the
  // group with -1.
  rgXLSFunction->SetItemIndex(field && item->listWidget() == lstXLSFields ? static_cast<int>(field->Aggregate) : -1);
  updatingXLS_ = false;
  RepaintXLS();
}

// Shows what the selected formats share. Font name, size, pattern, per-side border style and
// aggregate are compared against the current item's format, and a difference shows as a blank
// control. The on/off attributes simply show the current format's state.
void TfrmExportOptions::ShowSelectedFormats() {
  QListWidget* list = ActiveXLSList();
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!list || !cur) return;
  updatingXLS_ = true;
  btnXLSResetItem->setText("Reset selected");
  bool sameName = true, sameSize = true, samePattern = true, sameAggregate = true;
  // Indexed by the side value, one flag per border side.
  bool sameBorder[4] = {true, true, true, true};
  const auto* curField = dynamic_cast<const TxlsFieldFormat*>(cur);
  for (QListWidgetItem* it : list->selectedItems()) {
    const TxlsFormat* f = FormatOfItem(it);
    if (!f) continue;
    sameName = sameName && SameText(f->Font().Name, cur->Font().Name);
    sameSize = sameSize && f->Font().Size == cur->Font().Size;
    samePattern = samePattern && f->Fill().Pattern == cur->Fill().Pattern;
    for (TxlsBorderSide side : Sides)
      sameBorder[side] = sameBorder[side] && f->Borders().Side(side).Style == cur->Borders().Side(side).Style;
    const auto* field = dynamic_cast<const TxlsFieldFormat*>(f);
    // Any selected format that is not a field format makes the aggregate count as differing.
    sameAggregate = sameAggregate && field && curField && field->Aggregate == curField->Aggregate;
  }
  {
    QSignalBlocker b1(cbxXLSFont), b2(cbxXLSFontSize);
    cbxXLSFont->setCurrentIndex(
        sameName ? cbxXLSFont->findText(QString::fromStdString(cur->Font().Name), Qt::MatchFixedString) : -1);
    // An empty size text is set while signals are blocked, so it does not trigger a size edit.
    cbxXLSFontSize->setCurrentText(sameSize ? QString::number(cur->Font().Size) : QString());
  }
  btnFontBold->setChecked(cur->Font().HasStyle(xfsBold));
  btnFontItalic->setChecked(cur->Font().HasStyle(xfsItalic));
  btnFontStrikeOut->setChecked(cur->Font().HasStyle(xfsStrikeOut));
  for (auto& [b, kind] : underlineButtons_) b->setChecked(cur->Font().Underline == kind);
  for (auto& [b, kind] : horizontalButtons_) b->setChecked(cur->Alignment().Horizontal == kind);
  for (auto& [b, kind] : verticalButtons_) b->setChecked(cur->Alignment().Vertical == kind);
  for (TxlsBorderSide side : Sides) {
    QSignalBlocker b(borderLists_[side]);
    borderLists_[side]->setCurrentIndex(sameBorder[side] ? static_cast<int>(cur->Borders().Side(side).Style) : -1);
  }
  {
    QSignalBlocker b(cmbPattern);
    cmbPattern->setCurrentIndex(samePattern ? static_cast<int>(cur->Fill().Pattern) : -1);
  }
  rgXLSFunction->SetItemIndex(sameAggregate && curField ? static_cast<int>(curField->Aggregate) : -1);
  // The group is re-enabled so a single aggregate can be applied to the whole selection.
  rgXLSFunction->setEnabled(true);
  updatingXLS_ = false;
  RepaintXLS();
}

// Copies one attribute from the current item's format to every other selected format, through the
// given copy function. The current item itself is skipped, and so are items without a format.
void TfrmExportOptions::ForEachSelectedFormat(
    const std::function<void(const TxlsFormat& from, TxlsFormat& to)>& copy) {
  QListWidget* list = ActiveXLSList();
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!list || !cur) return;
  for (QListWidgetItem* it : list->selectedItems()) {
    if (it == currentXLSItem_) continue;
    if (TxlsFormat* f = FormatOfItem(it)) copy(*cur, *f);
  }
}

// Every attribute edit goes through here. set changes the current item's format, and copy then
// spreads that value to the rest of the selection. The order matters, because copy reads from the
// already edited current format. Calls passing only two functions use the declared defaults for
// repaint and notify.
void TfrmExportOptions::EditXLSAttribute(const std::function<void(TxlsFormat&)>& set,
                                         const std::function<void(const TxlsFormat&, TxlsFormat&)>& copy,
                                         bool repaint, bool notify) {
  // Values written by the show methods must not come back as edits.
  if (updatingXLS_) return;
  QListWidget* list = ActiveXLSList();
  if (!list || list->selectedItems().isEmpty()) return;
  TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!cur) return;
  set(*cur);
  // Example: three items selected and size changed to 12. The current format gets 12 from set,
  // then the other two copy 12 from it.
  if (list->selectedItems().size() > 1) ForEachSelectedFormat(copy);
  if (repaint) RepaintXLS();
  if (notify) NotifyXLSFormatChanged();
}

// Tells the attached owner which property changed. Styles report the whole strip collection.
// Option rows 0 to 3 report the header, caption, aggregate or footer format. The fields list
// reports nothing here.
void TfrmExportOptions::NotifyXLSFormatChanged() {
  if (!attached_ || !attached_->OnChangeEx) return;
  QListWidget* list = ActiveXLSList();
  if (list == lstXLSStyles) {
    attached_->OnChangeEx(attached_, "XLSStripFormats");
  } else if (list == lstXLSOptions) {
    static const char* const names[] = {"XLSHeaderFormat", "XLSCaptionFormat", "XLSAggregateFormat",
                                        "XLSFooterFormat"};
    QListWidgetItem* item = list->currentItem();
    // Only the current row is reported, and only if it is selected. Example: row 2 selected
    // reports "XLSAggregateFormat". Any row past 3 reports nothing.
    const int i = item && item->isSelected() ? list->row(item) : -1;
    if (i >= 0 && i < 4) attached_->OnChangeEx(attached_, names[i]);
  }
}

// --- Attribute handlers ---

void TfrmExportOptions::cbxXLSFontChange() {
  // A blank box (index -1) means the selection has mixed fonts, so no font edit is made.
  if (cbxXLSFont->currentIndex() < 0) return;
  const std::string name = cbxXLSFont->currentText().toStdString();
  EditXLSAttribute([&](TxlsFormat& f) { f.Font().Name = name; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Font().Name = from.Font().Name; });
}

void TfrmExportOptions::cbxXLSFontSizeChange() {
  int size = 10;
  // Text that is not a number, including an emptied box, gives size 10.
  if (!TryStrToInt(cbxXLSFontSize->currentText().toStdString(), size)) size = 10;
  EditXLSAttribute([&](TxlsFormat& f) { f.Font().Size = size; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Font().Size = from.Font().Size; });
}

void TfrmExportOptions::btnFontColorClick() {
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  // Checks the guard before the dialog opens, so no picker appears while controls are being
  // filled.
  if (!cur || updatingXLS_) return;
  const TxlsColor c = PickXLSColor(cur->Font().Color);
  // An unchanged colour makes no edit, so nothing is repainted or reported.
  if (c == cur->Font().Color) return;
  EditXLSAttribute([&](TxlsFormat& f) { f.Font().Color = c; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Font().Color = from.Font().Color; });
}

void TfrmExportOptions::FontStyleClick(TxlsFontStyle style, bool down) {
  // The other selected formats copy the current format's resulting flag, so a mixed selection ends
  // up uniform.
  EditXLSAttribute([&](TxlsFormat& f) { f.Font().SetStyle(style, down); },
                   [style](const TxlsFormat& from, TxlsFormat& to) {
                     to.Font().SetStyle(style, from.Font().HasStyle(style));
                   });
}

void TfrmExportOptions::UnderlineClick(TxlsFontUnderline kind, bool down) {
  // Keeps at most one underline button checked. Example: Double is checked and Single is clicked,
  // so Double unchecks and Single applies. Clicking Single again gives down false, and the value
  // becomes fulNone.
  for (auto& [b, k] : underlineButtons_)
    if (k != kind) b->setChecked(false);
  const TxlsFontUnderline value = down ? kind : fulNone;
  EditXLSAttribute([&](TxlsFormat& f) { f.Font().Underline = value; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Font().Underline = from.Font().Underline; });
}

void TfrmExportOptions::HorAlignmentClick(TxlsHorizontalAlignment kind, bool down) {
  for (auto& [b, k] : horizontalButtons_)
    if (k != kind) b->setChecked(false);
  // Unchecking the checked alignment button falls back to halGeneral rather than leaving the
  // alignment unset.
  const TxlsHorizontalAlignment value = down ? kind : halGeneral;
  EditXLSAttribute([&](TxlsFormat& f) { f.Alignment().Horizontal = value; },
                   [](const TxlsFormat& from, TxlsFormat& to) {
                     to.Alignment().Horizontal = from.Alignment().Horizontal;
                   });
}

void TfrmExportOptions::VertAlignmentClick(TxlsVerticalAlignment kind) {
  // Re-checks the clicked button even when it was already checked, so there is always exactly one
  // vertical alignment.
  for (auto& [b, k] : verticalButtons_) b->setChecked(k == kind);
  EditXLSAttribute([&](TxlsFormat& f) { f.Alignment().Vertical = kind; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Alignment().Vertical = from.Alignment().Vertical; });
}

void TfrmExportOptions::BorderColorClick(TxlsBorderSide side) {
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!cur || updatingXLS_) return;
  // There is no equality check here, so picking the same colour still edits and reports.
  const TxlsColor c = PickXLSColor(cur->Borders().Side(side).Color);
  EditXLSAttribute([&](TxlsFormat& f) { f.Borders().Side(side).Color = c; },
                   [side](const TxlsFormat& from, TxlsFormat& to) {
                     to.Borders().Side(side).Color = from.Borders().Side(side).Color;
                   });
  // The style list draws its lines in this side's colour, so it must repaint to show the new
  // colour.
  borderLists_[side]->update();
}

void TfrmExportOptions::BorderStyleChange(TxlsBorderSide side) {
  const int index = borderLists_[side]->currentIndex();
  // Row 0 turns the side's toggle off, and any higher row turns it on. A blank list (-1, mixed
  // styles) also unchecks the toggle but edits nothing.
  borderButtons_[side]->setChecked(index > 0);
  if (index < 0) return;
  EditXLSAttribute([&](TxlsFormat& f) { f.Borders().Side(side).Style = static_cast<TxlsBorderStyle>(index); },
                   [side](const TxlsFormat& from, TxlsFormat& to) {
                     to.Borders().Side(side).Style = from.Borders().Side(side).Style;
                   });
}

void TfrmExportOptions::BorderButtonClick(TxlsBorderSide side) {
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!cur || updatingXLS_) return;
  // Whether the side is on is judged from the current format only, even with several formats
  // selected.
  const bool wasOff = cur->Borders().Side(side).Style == bstNone;
  {
    QSignalBlocker block(borderLists_[side]);
    // An off side turns on with the style in row 1. An on side turns off with row 0. The list is
    // set silently and the edit then runs explicitly through BorderStyleChange.
    borderLists_[side]->setCurrentIndex(wasOff ? 1 : 0);
  }
  RepaintXLS();
  BorderStyleChange(side);  // the style changes as through the list
  // Only the top side opens the style list after being switched on, and only when the list is on
  // screen.
  if (side == bsTop && wasOff && borderLists_[side]->isVisible()) borderLists_[side]->showPopup();
}

void TfrmExportOptions::btnFillBackgroundClick() {
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!cur || updatingXLS_) return;
  const TxlsColor c = PickXLSColor(cur->Fill().Background);
  EditXLSAttribute([&](TxlsFormat& f) { f.Fill().Background = c; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Fill().Background = from.Fill().Background; });
  cmbPattern->update();
  // A coloured background over no pattern would not show, so the pattern becomes solid across the
  // whole selection. Only the colour edit reports a change. The re-show then updates the pattern
  // list.
  if (c != clrWhite && cur->Fill().Pattern == ptNone) {
    EditXLSAttribute([](TxlsFormat& f) { f.Fill().Pattern = ptSolid; },
                     [](const TxlsFormat& from, TxlsFormat& to) { to.Fill().Pattern = from.Fill().Pattern; }, true,
                     false);
    QListWidget* list = ActiveXLSList();
    if (list) lstXLSFieldsChange(list, currentXLSItem_);
  }
}

void TfrmExportOptions::btnFillForegroundClick() {
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (!cur || updatingXLS_) return;
  const TxlsColor c = PickXLSColor(cur->Fill().Foreground);
  EditXLSAttribute([&](TxlsFormat& f) { f.Fill().Foreground = c; },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Fill().Foreground = from.Fill().Foreground; });
  // The pattern entries are drawn in the fill colours, so they must repaint.
  cmbPattern->update();
}

void TfrmExportOptions::cmbPatternChange() {
  const int index = cmbPattern->currentIndex();
  const TxlsFormat* cur = FormatOfItem(currentXLSItem_);
  if (index < 0 || !cur || updatingXLS_) return;
  EditXLSAttribute([&](TxlsFormat& f) { f.Fill().Pattern = static_cast<TxlsPattern>(index); },
                   [](const TxlsFormat& from, TxlsFormat& to) { to.Fill().Pattern = from.Fill().Pattern; });
  // Choosing no pattern resets a non-white background to white for the whole selection. For
  // example, pattern None on a format with a coloured background gives a white background, and the
  // controls are re-shown to match.
  if (index == ptNone && cur->Fill().Background != clrWhite) {
    EditXLSAttribute([](TxlsFormat& f) { f.Fill().Background = clrWhite; },
                     [](const TxlsFormat& from, TxlsFormat& to) { to.Fill().Background = from.Fill().Background; },
                     true, false);
    QListWidget* list = ActiveXLSList();
    if (list) lstXLSFieldsChange(list, currentXLSItem_);
  }
}

void TfrmExportOptions::rgXLSFunctionClick() {
  const int index = rgXLSFunction->ItemIndex();
  // A cleared group (-1) makes no edit.
  if (index < 0) return;
  EditXLSAttribute(
      [&](TxlsFormat& f) {
        // Formats that are not field formats keep their own state. The edit neither repaints nor
        // reports.
        if (auto* field = dynamic_cast<TxlsFieldFormat*>(&f)) field->Aggregate = static_cast<TxlsAggregate>(index);
      },
      [](const TxlsFormat& from, TxlsFormat& to) {
        const auto* a = dynamic_cast<const TxlsFieldFormat*>(&from);
        auto* b = dynamic_cast<TxlsFieldFormat*>(&to);
        if (a && b) b->Aggregate = a->Aggregate;
      },
      false, false);
}

// --- Reset ---

void TfrmExportOptions::ResetFormatItem(QListWidgetItem* item) {
  TxlsFormat* f = FormatOfItem(item);
  if (!f) return;
  // Field formats keep their field name and width across the reset.
  if (auto* field = dynamic_cast<TxlsFieldFormat*>(f)) {
    // The field's name links the format to its field: it survives the reset.
    const std::string name = field->FieldName;
    const int width = field->Width;
    field->SetDefault();
    field->FieldName = name;
    field->Width = width;
  } else if (attached_ && f == &attached_->XLSCaptionFormat()) {
    MakeCaptionFormat(*f);
  } else {
    f->SetDefault();
  }
}

// Resets the current format and then every selected one. Afterwards it re-shows the result through
// lstXLSFieldsChange.
void TfrmExportOptions::btnXLSResetItemClick() {
  QListWidget* list = ActiveXLSList();
  if (!list || !currentXLSItem_) return;
  ResetFormatItem(currentXLSItem_);
  if (list->selectedItems().size() > 1)
    for (QListWidgetItem* it : list->selectedItems()) ResetFormatItem(it);
  lstXLSFieldsChange(list, currentXLSItem_);
}

// Resets every format in the active list, then reselects the row that was current (row 0 if there
// was none).
void TfrmExportOptions::ResetAllFormats() {
  QListWidget* list = ActiveXLSList();
  if (!list) return;
  const int index = currentXLSItem_ ? list->row(currentXLSItem_) : 0;
  // Painting is held off while every item resets, so the list redraws once at the end.
  list->setUpdatesEnabled(false);
  if (currentXLSItem_) ResetFormatItem(currentXLSItem_);
  for (int i = 0; i < list->count(); ++i) ResetFormatItem(list->item(i));
  {
    // Signals are blocked during the reselection, so the change handler runs only once, explicitly
    // at the end, for the final state.
    QSignalBlocker block(list);
    list->clearSelection();
    if (index >= 0 && index < list->count()) {
      list->setCurrentRow(index);
      list->item(index)->setSelected(true);
    }
  }
  list->setUpdatesEnabled(true);
  // currentXLSItem_ is set directly because the blocked signals did not update it.
  if (index >= 0 && index < list->count()) currentXLSItem_ = list->item(index);
  lstXLSFieldsChange(list, currentXLSItem_);
}

void TfrmExportOptions::btnXLSResetAllClick() {
  QListWidget* list = ActiveXLSList();
  // An empty list makes no prompt. The reset runs only on a Yes answer.
  if (!list || list->count() == 0) return;
  if (MessageDlg("All field formats will be reset the default values.\r\nAre you sure?", mtWarning, mbYes | mbNo,
                 this) == mrYes)
    ResetAllFormats();
}

// --- Styles ---

int TfrmExportOptions::AddXLSStyle(int index) {
  // A negative index appends a new style to the collection. An index in range adds an entry for an
  // existing style. Anything else adds nothing and returns -1. On success, the new row is
  // returned.
  if (!attached_) return -1;
  TxlsFormats& styles = attached_->XLSStripFormats();
  TxlsFormat* format = nullptr;
  if (index < 0) format = &styles.Add();
  else if (index < styles.Count()) format = &styles[index];
  if (!format) return -1;
  // Captions number from 1 by list position. Example: the third entry is "STYLE_3".
  auto* item = new QListWidgetItem("STYLE_" + QString::number(lstXLSStyles->count() + 1));
  item->setData(DataRole, QVariant::fromValue<void*>(format));
  item->setData(ImageRole, imgUserFormat);
  lstXLSStyles->addItem(item);
  lstXLSStyles->setCurrentItem(item);
  UpdateStyleButtons();
  // Filling the list for a shown item adds nothing to the item: no change to report then.
  if (!showingTable_ && attached_->OnChangeEx) attached_->OnChangeEx(attached_, "XLSStripFormats");
  return lstXLSStyles->row(item);
}

void TfrmExportOptions::DeleteXLSStyle(int index) {
  if (attached_ && index >= 0 && index < lstXLSStyles->count() && index < attached_->XLSStripFormats().Count()) {
    // The current item is cleared before its entry is deleted, so no stale pointer to the entry
    // remains.
    if (currentXLSItem_ == lstXLSStyles->item(index)) currentXLSItem_ = nullptr;
    {
      QSignalBlocker block(lstXLSStyles);
      // Signals are blocked so the removal does not run the selection handler while the entry and
      // its style are out of step.
      delete lstXLSStyles->takeItem(index);
    }
    attached_->XLSStripFormats().Delete(index);
    // Selects the entry now at the same row, or the last entry when the deleted one was last.
    if (lstXLSStyles->count() > 0)
      lstXLSStyles->setCurrentRow(index < lstXLSStyles->count() ? index : lstXLSStyles->count() - 1);
    RenumberStyles();
    if (lstXLSStyles->isVisible()) lstXLSStyles->setFocus();
    UpdateStyleButtons();
  }
  // This report is sent even when the index was out of range and nothing was deleted.
  if (attached_ && attached_->OnChangeEx) attached_->OnChangeEx(attached_, "XLSStripFormats");
}

// Rewrites captions from positions, keeping the current entry selected. Example: after deleting
// STYLE_2 of three, the old STYLE_3 becomes STYLE_2.
void TfrmExportOptions::RenumberStyles() {
  QListWidgetItem* selected = lstXLSStyles->currentItem();
  lstXLSStyles->setUpdatesEnabled(false);
  for (int i = 0; i < lstXLSStyles->count(); ++i) lstXLSStyles->item(i)->setText("STYLE_" + QString::number(i + 1));
  lstXLSStyles->setUpdatesEnabled(true);
  if (selected) {
    lstXLSStyles->setCurrentItem(selected);
    selected->setSelected(true);
  }
}

void TfrmExportOptions::UpdateStyleButtons() {
  // Without the style toolbar there is nothing to update. The other three buttons are used on the
  // same basis as this one.
  if (!tbtDelXLSStyle) return;
  QListWidgetItem* item = lstXLSStyles->currentItem();
  const bool selected = item && item->isSelected();
  const int row = selected ? lstXLSStyles->row(item) : -1;
  const int count = lstXLSStyles->count();
  tbtDelXLSStyle->setEnabled(selected);
  // Up needs a selected entry that is not first. Down needs one that is not last. Saving needs at
  // least one style.
  tbtUpXLSStyle->setEnabled(selected && count > 1 && row > 0);
  tbtDownXLSStyle->setEnabled(selected && count > 1 && row < count - 1);
  tbtSaveXLSStyle->setEnabled(count > 0);
}

void TfrmExportOptions::MoveXLSStyle(int delta) {
  QListWidgetItem* item = lstXLSStyles->currentItem();
  if (!attached_ || !item || !item->isSelected()) return;
  const int row = lstXLSStyles->row(item);
  const int other = row + delta;
  TxlsFormats& styles = attached_->XLSStripFormats();
  // The move is refused if either row falls outside the list or outside the collection. Example:
  // row 0 with delta -1 does nothing.
  if (other < 0 || other >= lstXLSStyles->count() || other >= styles.Count() || row >= styles.Count()) return;
  // The entries keep their captions and refer to the same places of the collection: the styles
  // themselves change places.
  TxlsFormat kept(styles[row]);
  // A three-way swap through a copy. The selection then moves to the other row, following the
  // moved style.
  styles[row].Assign(styles[other]);
  styles[other].Assign(kept);
  lstXLSStyles->setFocus();
  lstXLSStyles->setCurrentRow(other);
  UpdateStyleButtons();
}

void TfrmExportOptions::SaveXLSStylesToFile(const std::string& fileName) {
  // Without an attached owner, nothing is saved.
  if (attached_) ::SaveXLSStylesToFile(attached_->XLSStripFormats(), fileName);
}

void TfrmExportOptions::LoadXLSStylesFromFile(const std::string& fileName) {
  if (!attached_) return;
  // The entries refer to the styles the load replaces: they go first.
  if (currentXLSItem_ && currentXLSItem_->listWidget() == lstXLSStyles) currentXLSItem_ = nullptr;
  lstXLSStyles->setUpdatesEnabled(false);
  {
    QSignalBlocker block(lstXLSStyles);
    lstXLSStyles->clear();
  }
  // The destructor runs when the function is left by any path, including an exception from the
  // load, so the list is always rebuilt from the owner's collection.
  struct TRefill {
    TfrmExportOptions* frame;
    ~TRefill() {
      // The list follows the item's styles, also when reading stopped part way.
      QListWidget* list = frame->lstXLSStyles;
      const bool showing = frame->showingTable_;
      frame->showingTable_ = true;  // refilling reports nothing of its own
      // Each existing style gets an entry by index. showingTable_ keeps AddXLSStyle from reporting
      // every entry. Its earlier value is restored afterwards.
      for (int i = 0; i < frame->attached_->XLSStripFormats().Count(); ++i) frame->AddXLSStyle(i);
      frame->showingTable_ = showing;
      list->setUpdatesEnabled(true);
      if (list->count() > 0) {
        list->setFocus();
        list->setCurrentRow(0);
      }
      frame->UpdateStyleButtons();
    }
  } refill{this};
  ::LoadXLSStylesFromFile(*attached_, fileName);
}
