// The export options frame: a two-way editor of one export item (TExportTable). The wizard attaches
// an item; the frame shows every option of it and hands every edit at once to the item through
// the item's setters. The frame stores nothing of its own beyond the values it last showed.
//
// Every option is a property of the frame: a getter and a setter, or, for an option declared by a
// descriptor, Get and Set by its member. A setter given the value the frame already holds does
// nothing; otherwise it stores the value, shows it in its control and, with an item attached, sets
// the same option of the item.
#pragma once
#include <QGroupBox>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TemplateKeys.h"  // TTemplateNotes
#include "kivControls.h"
#include "tbClasses.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QToolButton;
class QTreeWidgetItem;
class TfrmExportOptions;
enum class TFormatPage : std::uint8_t;

// A field list of the frame: drags and drops go to the frame's drop handler.
class TFieldListView : public QListWidget {
  Q_OBJECT
public:
  explicit TFieldListView(QWidget* parent);
  std::function<void(TFieldListView* source, const QPoint& pos)> OnDropItem;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// Draws blob fields of the available list with their mark.
class TAvailableFieldsDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The overlay editors of the width and alignment cells of the captions grid.
class TCaptionsDelegate : public QStyledItemDelegate {
public:
  TCaptionsDelegate(TfrmExportOptions* frame, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
  TfrmExportOptions* frame_;
};

// The item's field that holds a PDF page size or margin in points, by the property's name
// ("PDFPageWidth", "PDFPageHeight", "PDFPageMarginLeft", ... "PDFPageMarginBottom"); nullptr for
// any other name. Sizes are handed on as these points: a size read in inches or millimetres is
// rounded, and converting it back could lose a point.
int TExportTable::*PDFGeometryDots(const std::string& PropName);

// What the wizard keeps beside an item's settings: the order of its exported fields as the user set
// it (the names of the exported-field list; fields it does not name follow in field order) and the
// warnings of the option template last read into it (numbers clamped to their key's range).
struct TExportItemState {
  std::vector<std::string> ExportOrder;
  TTemplateNotes TemplateNotes;
};

class TfrmExportOptions : public QWidget, public TFormatOptionAccess<TfrmExportOptions> {
  Q_OBJECT
public:
  // Pictures of list entries (the image index of the list item).
  enum { imgAvailableField = 0, imgExportedField = 1, imgUserFormat = 2, imgXLSOption = 3 };
  static constexpr int ImageRole = Qt::UserRole + 1;  // int: the picture index
  static constexpr int DataRole = Qt::UserRole;       // void*: the object the entry refers to

  explicit TfrmExportOptions(QWidget* parent = nullptr);
  ~TfrmExportOptions() override;
  // Room for the largest page of any export type.
  QSize minimumSizeHint() const override;

  // --- Attachment ---
  TExportTable* AttachedTable() const { return attached_; }
  // Attaches the item and shows it; attaching the attached item again does nothing. With a state,
  // the exported fields are shown in its order, every change of the exported-field list is kept in
  // it, and a template loaded into the item leaves its warnings there.
  void SetExportTable(TExportTable* table, TExportItemState* state = nullptr);
  // Fills every control from the attached item; without one, empties every list that showed the
  // objects of an item (fields, formats, styles, fonts).
  void ShowExportTable();
  bool ShowingTable() const { return showingTable_; }

  void AssignFromHTMLOptions(const THTMLOptions& options);
  void AssignFromTableOptions(const TTableOptions& options);
  void AssignToHTMLOptions(THTMLOptions& options) const;
  void AssignToTableOptions(TTableOptions& options) const;

  // --- General ---
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v);
  bool ShowFile() const { return showFile_; }
  void SetShowFile(bool v);
  bool PrintFile() const { return printFile_; }
  void SetPrintFile(bool v);
  TAllowedExport ExportType() const { return exportType_; }
  void SetExportType(TAllowedExport v);
  bool GoToFirstRecord() const { return goToFirstRecord_; }
  void SetGoToFirstRecord(bool v);
  int SkipRecCount() const { return skipRecCount_; }
  void SetSkipRecCount(int v);
  int ExportRecCount() const { return exportRecCount_; }
  void SetExportRecCount(int v);
  bool AllowCaptions() const { return allowCaptions_; }
  void SetAllowCaptions(bool v);

  // --- Display formats, header and footer ---
  const std::string& IntegerFmt() const { return integerFmt_; }
  void SetIntegerFmt(const std::string& v);
  const std::string& FloatFmt() const { return floatFmt_; }
  void SetFloatFmt(const std::string& v);
  const std::string& DateFmt() const { return dateFmt_; }
  void SetDateFmt(const std::string& v);
  const std::string& TimeFmt() const { return timeFmt_; }
  void SetTimeFmt(const std::string& v);
  const std::string& DateTimeFmt() const { return dateTimeFmt_; }
  void SetDateTimeFmt(const std::string& v);
  const std::string& CurrencyFmt() const { return currencyFmt_; }
  void SetCurrencyFmt(const std::string& v);
  const std::string& BooleanTrue() const { return booleanTrue_; }
  void SetBooleanTrue(const std::string& v);
  const std::string& BooleanFalse() const { return booleanFalse_; }
  void SetBooleanFalse(const std::string& v);
  const std::string& NullString() const { return nullString_; }
  void SetNullString(const std::string& v);
  const std::string& Header() const { return header_; }
  void SetHeader(const std::string& v);
  const std::string& Footer() const { return footer_; }
  void SetFooter(const std::string& v);

  // --- Word and RTF (the fonts are the attached item's own objects; none without an item) ---
  TFont* RTFDefaultFont() const { return rtfDefaultFont_; }
  TFont* RTFHeaderFont() const { return rtfHeaderFont_; }

  // --- The options of the formats declared by descriptors, as the frame shows them (one option by
  // its member: Set<&TCSVOptions::CSVComma>(';'), read by Get<&TCSVOptions::CSVComma>()) ---
  template <class O>
  const O& Options() const { return OptionsOf<O>(); }

  // --- HTML ---
  bool HTMLUseMultiFileExport() const { return htmlUseMultiFileExport_; }
  void SetHTMLUseMultiFileExport(bool v);
  THTMLTemplate HTMLTemplate() const { return htmlTemplate_; }
  void SetHTMLTemplate(THTMLTemplate v);

  // --- PDF (page size and margins are kept in points and read and written in PDFPageUnits) ---
  TVortaPageFormat PDFPageFormat() const { return pdfPageFormat_; }
  void SetPDFPageFormat(TVortaPageFormat v);
  double PDFPageWidth() const;
  void SetPDFPageWidth(double v);
  double PDFPageHeight() const;
  void SetPDFPageHeight(double v);
  TVortaUnits PDFPageUnits() const { return pdfPageUnits_; }
  void SetPDFPageUnits(TVortaUnits v);
  TVortaPageOrientation PDFPageOrientation() const { return pdfPageOrientation_; }
  void SetPDFPageOrientation(TVortaPageOrientation v);
  double PDFPageMarginLeft() const;
  void SetPDFPageMarginLeft(double v);
  double PDFPageMarginRight() const;
  void SetPDFPageMarginRight(double v);
  double PDFPageMarginTop() const;
  void SetPDFPageMarginTop(double v);
  double PDFPageMarginBottom() const;
  void SetPDFPageMarginBottom(double v);
  // The page geometry in whole points.
  int PDFPageWidthDots() const { return pageWidthDots_; }
  int PDFPageHeightDots() const { return pageHeightDots_; }
  int PDFMarginLeftDots() const { return marginLeftDots_; }
  int PDFMarginRightDots() const { return marginRightDots_; }
  int PDFMarginTopDots() const { return marginTopDots_; }
  int PDFMarginBottomDots() const { return marginBottomDots_; }
  // "0.00" for inches, "0" for millimetres and points.
  std::string PDFNumberFormat() const;

  // --- Operations ---
  void UpdateFileExtension();
  int AvailableFieldInsertIndex(QListWidgetItem* item) const;
  void SyncXLSFieldList();
  void FillCaptionsGrid();
  void UpdateUserFormatButtons();
  void UpdateActions();
  void UpdateHTMLMultiFileControls();
  void ShowHTMLColors();
  void ResetHTMLTemplateToCustom();
  void FillPDFFontsTree();
  void ShowPDFFont();
  void ShowPDFFontSample();
  void NotifyPDFFontChanged();
  QListWidgetItem* SelectedPDFFontItem() const { return selectedPDFFontItem_; }
  // The font names the Excel font list and the HTML font box offer (the screen's fonts); the
  // values shown stay as they are.
  void FillFontNames(const QStringList& names);
  // The structs of options declared by descriptors that the pages edit, one value of each.
  using TOptionStructs = ::TOptionStructs;
  // The widget an option declared by descriptors is edited in, by its property's name ("HTMLTitle"):
  // its box, radio group, group box, edit or combo box, or a colour's first sample part; nullptr for
  // a name no bound option has.
  QWidget* OptionWidget(std::string_view property) const;
  // Whether a sheet of the frame (or of the Excel format lists) is shown.
  bool PageShown(const QWidget* page) const;
  void SetPageShown(QWidget* page, bool shown);
  // The sheet of a format's own option page (as the table of formats names it); nullptr for none.
  QWidget* FormatPage(TFormatPage page) const;
  // The filter and default extension the destination dialog gets for a type (empty for none).
  static QString ExportFilter(TAllowedExport type);
  // The captions grid's columns of a type: the alignment is column 2 where the type has one, the width
  // follows it (column 2 without alignments); -1 where the type has none.
  static int CaptionsAlignColumn(TAllowedExport type);
  static int CaptionsWidthColumn(TAllowedExport type);

  // --- Handlers (bound to the controls; callable for scripted use) ---
  void rgExportTypeClick();
  void bBrowseClick();
  void bSaveOptionsClick();
  void bLoadOptionsClick();
  void rbExportAllRecordsClick();
  void rbExportOnlyClick();
  void bAddOneExportedFieldClick();
  void bAddAllExportedFieldClick();
  void bDelOneExportedFieldClick();
  void bDelAllExportedFieldClick();
  // A drop on one of the field lists: on the item at row targetRow (-1: none) of target.
  void FieldListDragDrop(QListWidget* target, QListWidget* source, int targetRow);
  void cbxFormatFieldsChange();
  void edFormatChange();
  void actAddUserFormatExecute();
  void actEditUserFormatExecute();
  void actDelUserFormatExecute();
  void actClearUserFormatsExecute();
  // A cell of the captions grid got a new text.
  void sgrCaptionsCellChanged(int row, int column);
  // What the grid's overlay editor of a cell is: 'A' alignment, 'W' width, 0 the grid's own.
  char CaptionCellEditor(int column) const;
  void edPDFPageWidthExit();
  void edPDFPageHeightExit();
  void edPDFPageMarginLeftExit();
  void edPDFPageMarginRightExit();
  void edPDFPageMarginTopExit();
  void edPDFPageMarginBottomExit();
  void lstPDFFontsSelect(QListWidgetItem* item);
  void cbPDFFontNameChange();
  void cbPDFFontEncodingChange();
  void edPDFFontSizeChange();
  void sbPDFFontColorClick();
  void bRTFDefaultFontClick();
  void bRTFHeaderFontClick();
  void cbxHTMLTemplateChange();
  // The HTML colour template file ("htf", an INI file): the ten colours and the font name.
  // Saving updates an existing file; loading keeps the frame's value for every missing key.
  void SaveHTMLTemplate(const std::string& fileName) const;
  void LoadHTMLTemplate(const std::string& fileName);
  void bHTMLSaveTemplateClick();
  void bHTMLLoadTemplateClick();
  // Colour edits of the HTML sample page, by the property's name ("HTMLBackgroundColor", ...).
  void EditHTMLColor(const std::string& propName);

  // --- Excel format lists and the attribute controls ---
  // The list of the active sheet of the Excel format lists (fields, options or styles), or none.
  QListWidget* ActiveXLSList() const;
  QListWidgetItem* CurrentXLSItem() const { return currentXLSItem_; }
  static TxlsFormat* FormatOfItem(const QListWidgetItem* item);
  void lstXLSFieldsChange(QListWidget* list, QListWidgetItem* item);
  void pcXLSFormatsChange();
  void ShowXLSFormat(QListWidgetItem* item);
  void ShowSelectedFormats();
  // Calls copy(from the current item's format, to the format) for every other selected item.
  void ForEachSelectedFormat(const std::function<void(const TxlsFormat& from, TxlsFormat& to)>& copy);
  void ResetFormatItem(QListWidgetItem* item);
  void ResetAllFormats();
  void NotifyXLSFormatChanged();
  int AddXLSStyle(int index);
  void DeleteXLSStyle(int index);
  void RenumberStyles();
  void UpdateStyleButtons();
  void MoveXLSStyle(int delta);
  void SaveXLSStylesToFile(const std::string& fileName);
  void LoadXLSStylesFromFile(const std::string& fileName);
  // Attribute handlers of the Excel format pages.
  void cbxXLSFontChange();
  void cbxXLSFontSizeChange();
  void btnFontColorClick();
  void FontStyleClick(TxlsFontStyle style, bool down);
  void UnderlineClick(TxlsFontUnderline kind, bool down);
  void HorAlignmentClick(TxlsHorizontalAlignment kind, bool down);
  void VertAlignmentClick(TxlsVerticalAlignment kind);
  void BorderColorClick(TxlsBorderSide side);
  void BorderStyleChange(TxlsBorderSide side);
  void BorderButtonClick(TxlsBorderSide side);
  void btnFillBackgroundClick();
  void btnFillForegroundClick();
  void cmbPatternChange();
  void rgXLSFunctionClick();
  void btnXLSResetItemClick();
  void btnXLSResetAllClick();

  // Option template files ("exp"): every option of the attached item together with what the
  // frame shows of it (exported-field order, user formats, captions grid). Without an item
  // nothing happens.
  void SaveOptionsToFile(const std::string& fileName);
  void LoadOptionsFromFile(const std::string& fileName);

protected:
  // Dialogs; overridable so that scripted use needs no user. Each returns true when confirmed.
  virtual bool ExecuteFileDialog(QFileDialog& dialog, QString& fileName);
  virtual bool PickColor(TColor& color);
  virtual bool PickFont(TFont& font);
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value);
  // The spreadsheet palette's colour picker; returns index when cancelled.
  virtual TxlsColor PickXLSColor(TxlsColor index);

  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TCaptionsDelegate;
  friend class TFormatOptionAccess<TfrmExportOptions>;
  void BuildGeneral();
  void BuildFields();
  void BuildFormats();
  void BuildCaptions();
  void BuildHeaderFooter();
  void BuildRTF();
  void BuildXML();
  void BuildSQL();
  void BuildHTML();
  void BuildXLS();
  void BuildASCII();
  void BuildPDF();
  void BuildXLSFormatPages(QWidget* dataFormat);
  void EditXLSAttribute(const std::function<void(TxlsFormat&)>& set,
                        const std::function<void(const TxlsFormat&, TxlsFormat&)>& copy, bool repaint = true,
                        bool notify = true);
  QToolButton* XLSButton(QWidget* parent, const char* name, const QString& text);
  void RepaintXLS();
  QWidget* AddPage(QTabWidget* pages, const char* name, const QString& caption);
  QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text = QString());
  QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, bool checked);
  void NumberKeys(QLineEdit* edit);
  // An edit whose text stands for a value: Apply gets each text the user makes and returns false for
  // one that is no value yet (empty or partial), which changes nothing; the frame does not rewrite
  // the edit while the user types in it, and the edit shows the value's text (Shown) again when it
  // loses the focus.
  void BindTyped(QLineEdit* edit, std::function<bool(const QString&)> apply, std::function<std::string()> shown);
  // A whole-number edit of a template key: an empty text is no value yet; a number outside the range
  // the key allows (TTemplateKey::Range; else what an int holds) is clamped to it, the edit shows the
  // number used and a tooltip at the edit says so.
  void BindNumber(QLineEdit* edit, const TTemplateKey& key, void (TfrmExportOptions::*set)(int),
                  int (TfrmExportOptions::*get)() const);
  void BindNumber(QLineEdit* edit, const TKeyRange& range, std::function<void(int)> set, std::function<int()> get);
  // The whole number typed into a number edit, clamped to lo-hi: a number outside is replaced in the
  // edit by the number used, and a tooltip at the edit says so ("5000 is outside 0-1000; 1000
  // used"). No value for an empty text.
  static std::optional<int> TypedNumber(QLineEdit* edit, const QString& text, double lo, double hi);
  // The widths a column of the captions grid takes: those of the option template's width key.
  static TKeyRange ColumnWidthRange();

  // The options of a format declared by descriptors (VortaOptions.h): each one's edit is named "ed"
  // and its item property. An option that changes is shown in its edit (a colour in its sample
  // parts) and set in the attached item.
  template <class O>
  void SetOption(O& values, const TOptionDescriptor<O>& d, const TOptionValue& v) {
    if (d.Holds(values, v)) return;
    d.Assign(values, v);
    ShowOption(d.Property, v);
    if (attached_) attached_->SetOption(d, d.Taken(v));
  }
  template <class O>
  void SetOptions(O& values, const O& v) {
    for (const TOptionDescriptor<O>& d : O::Options()) SetOption(values, d, d.Value(v));
  }
  template <class O>
  O& OptionsOf() { return std::get<O>(options_); }
  template <class O>
  const O& OptionsOf() const { return std::get<O>(options_); }
  template <class O>
  void SetOption(const TOptionDescriptor<O>& d, const TOptionValue& v) { SetOption(OptionsOf<O>(), d, v); }
  template <class O>
  void SetOptions(const O& v) { SetOptions(OptionsOf<O>(), v); }
  // Binds each option of the struct to its widget, found by the option's property name: "ch" and
  // the name for a flag's box; "rg" and it for an enumeration's radio group, "cb" and it for its
  // combo box (the chosen index) or "gb" and it for a group box whose radio buttons stand for its
  // values in order; "ed" and it for a character's, a text's or a number's edit, "cbx" and it for a
  // text's editable combo box; the sample parts of a colour carry its name in their "htmlColor"
  // property (a click picks the colour, EditHTMLColor; a label shows it as its text's colour, any
  // other part as its background, and they show the starting colour at once). A whole number's
  // edit is clamped to its range as it is typed; with clamp false any text is read as a number
  // (one that is none keeps the value). An option that finds no widget is a programming error: it
  // is logged (and stops a debug build) and the option stays unbound.
  template <class O>
  void BindOptions(bool clamp = true);
  // An option declared by descriptors as the frame edits it, whatever its struct.
  struct TOptionAccess {
    const char* Property;
    TOptionKind Kind;
    int Count;       // an enumeration's number of values
    double Lo, Hi;   // a number's range
    std::function<TOptionValue()> Get;             // the frame's value
    std::function<void(const TOptionValue&)> Set;  // sets it through the frame's setter rule
  };
  // An option bound to its widget: how the widget shows a value.
  struct TBoundOption {
    TOptionAccess Access;
    QWidget* Widget;
    std::function<void(const TOptionValue&)> Show;
  };
  void BindOption(TOptionAccess access, bool clamp);
  void BindOptionEdit(QLineEdit* edit, const TOptionAccess& access, bool clamp);
  // Paints a colour's sample parts: a label's text, any other part's background.
  void PaintColorSamples(const std::vector<QWidget*>& samples, TColor color);
  const TBoundOption* BoundOption(std::string_view property) const;
  // What else changes on the page with an option's value (controls it enables).
  void OptionShown(const char* property, const TOptionValue& v);
  // Shows a value in the option's bound widget, then what else changes with it.
  void ShowOption(const char* property, const TOptionValue& v);
  // A new edit for each option of the struct, in the order of its descriptors, bound as BindOptions
  // binds them: whole numbers clamped to their option's range as they are typed, or, with clamp
  // false, any text read as a number.
  template <class O>
  std::vector<QLineEdit*> OptionEdits(QWidget* parent, bool clamp);
  // A character edit (the character, or "#" and its code): empty or other texts are no value yet.
  void BindCharacter(QLineEdit* edit, std::function<void(char)> set, std::function<char()> get);

  void MoveToExported(QListWidgetItem* item, int position);
  void MoveToAvailable(QListWidgetItem* item);
  QListWidgetItem* NewFieldItem(TExportField* field, int picture);
  void SelectAfterRemoval(QListWidget* list, int oldRow);
  TExportField* FieldOf(QListWidgetItem* item) const;
  TExportField* FieldByName(const std::string& name) const;
  void ShowPDFSizes();
  void PDFSizeExit(QLineEdit* edit, double (TfrmExportOptions::*get)() const,
                   void (TfrmExportOptions::*set)(double));
  void SetStringFormat(std::string& field, const std::string& v, const std::string& def, QLineEdit* edit,
                       void (TExportTable::*set)(std::string_view));
  void ForgetTable();
  void SetPDFDots(int& dots, double v, QLineEdit* edit, const char* propName,
                  double (TfrmExportOptions::*get)() const);
  void DrawFontSample(QWidget* sample);
  std::string DefaultFormatOf(TVortaColType type) const;

  TExportTable* attached_ = nullptr;
  TExportItemState* attachedState_ = nullptr;
  // Keeps the exported-field list's order in the attached item's state.
  void StoreExportOrder();
  QSize largestMinimum_;
  // The typed edits and how each shows its value (BindTyped).
  std::vector<std::pair<QLineEdit*, std::function<std::string()>>> typedEdits_;
  // Every option declared by descriptors, by its property's name (BindOptions).
  std::map<std::string, TBoundOption, std::less<>> boundOptions_;
  bool showingTable_ = false;
  QListWidgetItem* selectedPDFFontItem_ = nullptr;

  // backing fields, starting as the controls show them
  std::string fileName_;
  bool showFile_ = false, printFile_ = false;
  TAllowedExport exportType_ = aeNone;
  bool goToFirstRecord_ = true;
  int skipRecCount_ = 0, exportRecCount_ = 0;
  bool allowCaptions_ = true;
  std::string integerFmt_, floatFmt_, dateFmt_, timeFmt_, dateTimeFmt_, currencyFmt_;
  std::string booleanTrue_, booleanFalse_, nullString_, header_, footer_;
  TFont* rtfDefaultFont_ = nullptr;
  TFont* rtfHeaderFont_ = nullptr;
  bool htmlUseMultiFileExport_ = false;
  THTMLTemplate htmlTemplate_ = htCustom;
  // Each format's options declared by descriptors, one struct each, as the page shows them.
  TOptionStructs options_{THTMLTableSpacing{0, 0, 0},
                          TPDFTableSpacing{0, 0, 0},
                          TCSVOptions{},
                          TTXTOptions{},
                          TXLSSheetOptions{"", "", "", ssNone},
                          TRTFPageOptions{},
                          THTMLPageOptions{},
                          THTMLPageSetOptions{0, false, "", false, false, "", "", "", "", ""},
                          THTMLBodyOptions{clWhite, "", clBlack, clBlack, clBlack, "", clBlack, ""},
                          THTMLTableLook{"", "", clWhite, clBlack, clBlack, clWhite, clWhite},
                          TXMLDeclaration{false, {}},
                          TSQLOptions{{}, false, 0, false, {}, ";"}};
  TVortaPageFormat pdfPageFormat_ = pfUser;
  TVortaUnits pdfPageUnits_ = unInch;
  TVortaPageOrientation pdfPageOrientation_ = poPortrait;
  int pageWidthDots_ = 0, pageHeightDots_ = 0;
  int marginLeftDots_ = 0, marginRightDots_ = 0, marginTopDots_ = 0, marginBottomDots_ = 0;

  // controls
  QWidget* paFileName = nullptr;
  QLabel* laFileName = nullptr;
  QLineEdit* edFileName = nullptr;
  QPushButton* bBrowse = nullptr;
  QCheckBox *chShowFile = nullptr, *chPrintFile = nullptr;
  QTabWidget* Pages = nullptr;
  QWidget *tshExportType = nullptr, *tshFields = nullptr, *tshFormats = nullptr, *tshHeaderFooter = nullptr,
          *tshCaptions = nullptr, *tshRTF = nullptr, *tshXML = nullptr, *tshSQL = nullptr, *tshHTML = nullptr,
          *tshXLS = nullptr, *tshASCII = nullptr, *tshPDF = nullptr;
  TRadioGroup* rgExportType = nullptr;
  QCheckBox* chGoToFirstRecord = nullptr;
  QLineEdit *edSkipRecCount = nullptr, *edExportRecCount = nullptr;
  QRadioButton *rbExportAllRecords = nullptr, *rbExportOnly = nullptr;
  QLabel* laExportRecCount_02 = nullptr;
  TFieldListView *lstAvailableFields = nullptr, *lstExportedFields = nullptr;
  QFileDialog *sdExportFile = nullptr, *sdOptions = nullptr, *odOptions = nullptr;
  // formats
  QLineEdit *edIntegerFormat = nullptr, *edFloatFormat = nullptr, *edDateFormat = nullptr, *edTimeFormat = nullptr,
            *edDateTimeFormat = nullptr, *edCurrencyFormat = nullptr, *edBooleanTrue = nullptr,
            *edBooleanFalse = nullptr, *edNullString = nullptr;
  QGroupBox* gbUserFormat = nullptr;
  QComboBox *cbxFormatFields = nullptr, *cbxUserFormats = nullptr;
  QTreeWidget* lstUserFormats = nullptr;
  QAction *actAddUserFormat = nullptr, *actEditUserFormat = nullptr, *actDelUserFormat = nullptr,
          *actClearUserFormats = nullptr;
  // captions, header and footer
  QCheckBox* chAllowCaptions = nullptr;
  QTableWidget* sgrCaptions = nullptr;
  QPlainTextEdit *memHeader = nullptr, *memFooter = nullptr;
  // RTF
  QWidget *pbRTFDefaultFont = nullptr, *pbRTFHeaderFont = nullptr;
  TRadioGroup* rgRTFPageOrientation = nullptr;
  // XML, SQL, ASCII
  QCheckBox* chXMLStandalone = nullptr;
  QLineEdit* edXMLEncoding = nullptr;
  QLineEdit *edSQLTableName = nullptr, *edSQLCommitRecCount = nullptr, *edSQLCommitStatement = nullptr,
            *edSQLNullString = nullptr, *edSQLStatementTerm = nullptr;
  QCheckBox *chSQLCreateTable = nullptr, *chSQLCommitAfterScript = nullptr;
  QCheckBox *chTXTAutoCalcColWidth = nullptr, *chCSVQuoteStrings = nullptr;
  QLineEdit *edTXTSpacing = nullptr, *edCSVComma = nullptr, *edCSVQuote = nullptr;
  // HTML
  QComboBox *cbxHTMLTemplate = nullptr, *cbxHTMLFontName = nullptr;
  QLineEdit *edHTMLTitle = nullptr, *edHTMLCSSFileName = nullptr, *edHTMLFileRecCount = nullptr,
            *edHTMLIndexLinkTemplate = nullptr, *edHTMLIndexLinkTitle = nullptr, *edHTMLFirstLinkTitle = nullptr,
            *edHTMLPriorLinkTitle = nullptr, *edHTMLNextLinkTitle = nullptr, *edHTMLLastLinkTitle = nullptr,
            *edHTMLBackgroundFileName = nullptr, *edHTMLAdvancedAttributes = nullptr,
            *edHTMLTableBackgroundFileName = nullptr,
            *edHTMLTableAdvancedAttributes = nullptr;
  QLabel* laHTMLCSSFileName = nullptr;
  QPushButton* btnHTMLCSSFileName = nullptr;
  QCheckBox *chHTMLOverwriteCSSFile = nullptr, *chHTMLUseMultiFileExport = nullptr, *chHTMLGenerateIndex = nullptr,
            *chHTMLNavigationOnTop = nullptr, *chHTMLNavigationOnBottom = nullptr;
  std::vector<QWidget*> htmlMultiControls_, htmlIndexTemplateControls_, htmlIndexTitleControls_,
      htmlNavControls_;
  // Excel
  QTabWidget* pcXLSFormats = nullptr;
  QTabWidget* pcXLSDataFormat = nullptr;
  QWidget *tshXLSFields = nullptr, *tshXLSOptions = nullptr, *tshXLSStyles = nullptr;
  QListWidget *lstXLSFields = nullptr, *lstXLSOptions = nullptr, *lstXLSStyles = nullptr;
  TRadioGroup* rgXLSStripType = nullptr;
  QListWidgetItem* currentXLSItem_ = nullptr;
  bool updatingXLS_ = false;
  QComboBox *cbxXLSFont = nullptr, *cbxXLSFontSize = nullptr;
  QToolButton *btnFontBold = nullptr, *btnFontItalic = nullptr, *btnFontStrikeOut = nullptr;
  std::vector<std::pair<QToolButton*, TxlsFontUnderline>> underlineButtons_;
  std::vector<std::pair<QToolButton*, TxlsHorizontalAlignment>> horizontalButtons_;
  std::vector<std::pair<QToolButton*, TxlsVerticalAlignment>> verticalButtons_;
  QToolButton* borderButtons_[4] = {};
  QComboBox* borderLists_[4] = {};
  QComboBox* cmbPattern = nullptr;
  TRadioGroup* rgXLSFunction = nullptr;
  QWidget* tshXLSAggregate = nullptr;
  QWidget* pbXLSCell = nullptr;
  std::vector<QWidget*> xlsColorStrips_;
  QPushButton *btnXLSResetItem = nullptr;
  QToolButton *tbtDelXLSStyle = nullptr, *tbtUpXLSStyle = nullptr, *tbtDownXLSStyle = nullptr,
              *tbtSaveXLSStyle = nullptr;
  QLineEdit *edXLSPageHeader = nullptr, *edXLSPageFooter = nullptr, *edXLSSheetTitle = nullptr;
  // PDF
  QListWidget* lstPDFFonts = nullptr;
  QComboBox *cbPDFFontName = nullptr, *cbPDFFontEncoding = nullptr;
  QLineEdit* edPDFFontSize = nullptr;
  QLabel* paPDFSample = nullptr;
  QLineEdit *edPDFPageWidth = nullptr, *edPDFPageHeight = nullptr, *edPDFPageMarginLeft = nullptr,
            *edPDFPageMarginRight = nullptr, *edPDFPageMarginTop = nullptr, *edPDFPageMarginBottom = nullptr;
  QComboBox *cbPDFPageFormat = nullptr, *cbPDFPageUnits = nullptr, *cbPDFPageOrientation = nullptr;
};
