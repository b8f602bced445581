// The exporter base: export source, column model, rows and cells, display formats, the writer,
// the export loop, and the file exporter classes every format derives from.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VortaGraphics.h"
#include "controls.h"
#include "dataset.h"
#include "inifile.h"
#include "properties.h"
#include "streams.h"
#include "stringlist.h"

class TVorta;
class TVortaRow;
class TVortaCol;

// ----------------------------------------------------------------------------------------------
// Enumerations

// The enumerations have a fixed underlying type: a value read from a file or set by a program may
// lie outside the named ones and is then handled as the rules say (left alignment, "Unknown").
enum TVortaSource : int { esDataSet, esListView, esDBGrid, esStringGrid };
// "DataSet", "ListView", "DBGrid" or "StringGrid".
std::string ExportSourceName(int source);

enum TVortaColType : int {
  ectInteger, ectLargeInt, ectFloat, ectCurrency, ectDate, ectTime, ectDateTime, ectString, ectBoolean, ectUnknown
};
// The type's name by the low seven bits of the value; every value above 8 there is "Unknown".
std::string ColTypeName(int colType);

enum TVortaColAlign : int { ecaLeft, ecaCenter, ecaRight };

// ----------------------------------------------------------------------------------------------
// Display formats

class TVortaFormats : public TObject {
public:
  TVortaFormats();  // every format at its default, NullString empty

  // Defaults, taken from the locale settings.
  static std::string DefaultIntegerFormat() { return "#,###,##0"; }
  static std::string DefaultFloatFormat() { return "#,###,##0.00"; }
  static std::string DefaultDateFormat();
  static std::string DefaultTimeFormat();
  static std::string DefaultDateTimeFormat();
  // By the locale's currency position; the symbol is quoted when it holds pattern characters.
  static std::string DefaultCurrencyFormat();
  static std::string DefaultBooleanTrue() { return "true"; }
  static std::string DefaultBooleanFalse() { return "false"; }

  const std::string& IntegerFormat() const { return integer_; }
  const std::string& FloatFormat() const { return float_; }
  const std::string& DateFormat() const { return date_; }
  const std::string& TimeFormat() const { return time_; }
  const std::string& DateTimeFormat() const { return dateTime_; }
  const std::string& CurrencyFormat() const { return currency_; }
  const std::string& BooleanTrue() const { return true_; }
  const std::string& BooleanFalse() const { return false_; }
  const std::string& NullString() const { return null_; }
  // An empty text restores the default; any other text is taken unchanged.
  void SetIntegerFormat(std::string_view v);
  void SetFloatFormat(std::string_view v);
  void SetDateFormat(std::string_view v);
  void SetTimeFormat(std::string_view v);
  void SetDateTimeFormat(std::string_view v);
  void SetCurrencyFormat(std::string_view v);
  void SetBooleanTrue(std::string_view v);
  void SetBooleanFalse(std::string_view v);
  // Stored without surrounding blanks and control characters.
  void SetNullString(std::string_view v);

  // The first eight formats back to their defaults; NullString stays.
  void ResetFormats();
  // Copies all nine texts through the setters; EAssignError from anything but TVortaFormats.
  void Assign(const TObject& source);
  // The format a column of that type uses (empty for types without one).
  std::string FormatForColType(TVortaColType type) const;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  std::string integer_, float_, date_, time_, dateTime_, currency_, true_, false_, null_;
};

using TNormalizeFunc = std::function<std::string(const std::string&)>;

TVortaColType FieldTypeToColType(const TField* field);
TVortaColType GuessColType(std::string_view text, std::string_view trueText, std::string_view falseText);
std::string FieldSQLType(const TField* field);
class TVortaColumn;
std::string ColTypeSQLType(const TVortaColumn& column);
// Where a column's date and time texts come from: a data set's fields, which hold the server's own
// texts (read by the server's reader alone: a value to format, a text kept as it is, or no date), or
// the texts a user typed into a list view or string grid (read by the general parser under the
// locale's formats).
enum class TDateTexts : char { Server, Typed };
// The display text of a raw cell text under its column's type and format.
std::string FormatValue(std::string_view text, const std::string& format, TVortaColType colType,
                        const TNormalizeFunc& normalize, TDateTexts dates = TDateTexts::Server);
// The same without normalization, appended to out.
void AppendFormattedValue(std::string_view text, const std::string& format, TVortaColType colType,
                          std::string& out, TDateTexts dates = TDateTexts::Server);

// ----------------------------------------------------------------------------------------------
// Events

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TExportedRecordEvent = std::function<void(TObject* Sender, int RecNo)>;
using TVortaStopEvent = std::function<void(TObject* Sender, bool& CanContinue)>;
// A line telling what the export waits for, given once as the wait begins.
using TVortaWaitEvent = std::function<void(TObject* Sender, const std::string& Line)>;
using TGetExportTextEvent = std::function<void(TObject* Sender, int ColNo, std::string& Text)>;
using TBeforeExportRowEvent = std::function<void(TObject* Sender, TVortaRow& Row, bool& Accept)>;
using TGetCellParamsEvent = std::function<void(TObject* Sender, int RecNo, int ColNo, const std::string& Value,
                                               TVortaColAlign& Align, TFont& AFont, TColor& Background)>;

// ----------------------------------------------------------------------------------------------
// Export sources

// Where the rows of an export come from: the kind and the component of each kind. The rows of a
// list view are its items; those of a string grid are its rows below the fixed ones; a list view
// and a string grid end by a counter of rows visited after the skipped ones.
struct TVortaSourceRef {
  int Kind = esDataSet;
  TDataSet* DataSet = nullptr;
  TListView* ListView = nullptr;
  TDBGrid* DBGrid = nullptr;
  TStringGrid* StringGrid = nullptr;

  // The data set the rows are read from: the data set, or the data grid's; nullptr for the others.
  TDataSet* RowDataSet() const;
  bool Assigned() const;
  bool Active() const;
  bool IsEmpty() const;
  // Rows of a list view or string grid (0 for the other kinds).
  int RowCount() const;
  // counter: rows visited after the skipped ones.
  bool Eof(int counter, int skipRecCount, int exportRecCount) const;
  void DisableControls();
  void EnableControls();
  void First();
  // Moves to the next row; false when there is none to move to (a string grid at its last row, a
  // data set at its end): the rows end there, whatever the counter says.
  bool Next();
  TBookmark GetBookmark();
  void GotoBookmark(TBookmark bookmark);
  void FreeBookmark(TBookmark bookmark);
};

// ----------------------------------------------------------------------------------------------
// Columns

class TVortaColumn {
public:
  int Index = 0;
  TVortaColType ColType = ectString;
  TDateTexts DateTexts = TDateTexts::Server;
  std::string Name;
  std::string Caption;
  int Width = 0;
  bool WidthSet = false;  // Width comes from the owner's ColumnsWidth entry
  TVortaColAlign Align = ecaLeft;
  std::string Format;
  std::string SQLType;
  int Length = 0;
  int AggregateIndex = 0;
  bool IsNumeric = false;
  bool IsDigital = false;
  bool IsString = false;
  bool IsBlob = false;
  bool IsMemo = false;
  bool IsVisible = true;
  // The source table computes it (TField::Generated, TField::IdentityAlways).
  bool IsGenerated = false;
  bool IsIdentityAlways = false;
  bool OwnsSequence = false;  // TField::OwnsSequence
};

class TVortaColumns {
public:
  // owner: the exporter or sheet whose published settings the model reads.
  TVortaColumns(TObject& owner, TNormalizeFunc normalize);

  // Appends the columns of the current export from the owner's settings and the source. Without
  // named fields, binary large objects are left out unless includeBlobs (listed in LeftOutBinary).
  void Fill(bool includeBlobs);
  // The warning that names the binary columns Fill left out; empty when it left out none.
  std::string LeftOutBinaryWarning() const;
  // The width pass: widens columns to their captions and the texts of the rows to export, raw or,
  // with MeasureShown, as a display shows them.
  void CalcColWidths();
  // The source's value of column i at its current row is NULL (data sets and data grids only).
  bool IsNull(int i) const {
    if (i < 0 || i >= Count()) return false;
    if (dataSet_) return dataSet_->Fields(items_[static_cast<std::size_t>(i)]->Index).IsNull();
    const TField* f = GridField(i);
    return f && f->IsNull();
  }
  int IndexOfName(std::string_view name) const;
  void ClearAggregates();
  bool HasMemo() const;
  TVortaColumn& Add();
  // EListError outside the list.
  TVortaColumn& Items(int i) const {
    if (i < 0 || i >= Count()) IndexError(i);
    return *items_[static_cast<std::size_t>(i)];
  }
  TVortaColumn& operator[](int i) const { return Items(i); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

  TObject& Owner() const { return *owner_; }
  const TNormalizeFunc& Normalize() const { return normalize_; }
  // An empty function leaves texts as they are.
  void SetNormalize(TNormalizeFunc normalize) { normalize_ = std::move(normalize); }
  TDataSet* DataSet() const { return dataSet_; }
  // The raw text of column i at the source's current row (NULL gives the empty text).
  std::string GetSourceValue(int i) const;
  // The same into out, reusing its storage.
  void ReadSourceValue(int i, std::string& out) const {
    if (dataSet_) {
      dataSet_->Fields(Items(i).Index).ReadText(out);
      return;
    }
    ReadOtherSourceValue(i, out);
  }
  // Fills the row's cells by position from the source's current row (so columns of equal names
  // keep their own values), as given, blanks and control characters included; asView: a data
  // set's texts are read in place.
  void ReadRow(TVortaRow& row, bool asView) const;
  // The same as a view: of the data set's own text where it can, else of scratch (filled then).
  std::string_view SourceText(int i, std::string& scratch) const {
    if (dataSet_) {
      std::string_view text;
      dataSet_->ReadFieldValue(Items(i).Index, text, scratch);
      return text;
    }
    ReadOtherSourceValue(i, scratch);
    return scratch;
  }
  // The field behind column i of a data-grid source, or nullptr.
  TField* GridField(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < gridFields_.size() ? gridFields_[static_cast<std::size_t>(i)]
                                                                       : nullptr;
  }
  // The counter of rows visited that picks the list view's item (the exporter's RowCounter).
  void SetRowCounter(const int* counter) { rowCounter_ = counter; }
  const TVortaSourceRef& Source() const { return source_; }

  // Copies of the owner's settings taken by Fill.
  TStringList ExportedFields, UserFormats, ColumnsWidth, Captions, ColumnsAlign, ColumnsLength;
  // The source's binary columns that the last Fill left out, in source order.
  std::vector<std::string> LeftOutBinary;
  int ExportSource = esDataSet;
  bool OnlyVisibleFields = false;
  bool AutoCalcStrType = false;
  int CaptionRow = -1;
  int SkipRecCount = 0;
  int ExportRecCount = 0;
  const TVortaFormats* Formats = nullptr;
  TExportedRecordEvent OnFetchedRecord;
  // The width pass measures what a display shows: the NULL text for NULL, numbers, dates and times
  // formatted by their column's display format.
  bool MeasureShown = false;
  // Called by the width pass over a data set for every cell it measures, column by column and row
  // by row: the column, the cell's text and, where the pass formatted it (MeasureShown), its
  // formatted text (else nullptr).
  std::function<void(int column, std::string_view text, const std::string* formatted)> OnMeasuredCell;

private:
  void ReadOwnerSettings();
  void ReadOtherSourceValue(int i, std::string& out) const;
  // Fill for a list view, data grid or string grid, a column at a time.
  void FillOther();
  void AddGridColumn(const TDBGrid& grid, int p);
  void AddListViewColumn(const TListView& lv, int p);
  void AddStringGridColumn(const TStringGrid& sg, int p);
  // The column's width from its ColumnsWidth entry; false (Width unchanged) without one.
  bool WidthFromSettings(TVortaColumn& c) const;
  // The column's Captions entry, else fallback.
  std::string CaptionOr(const std::string& name, const std::string& fallback) const;
  // The type a typed text suggests, with the display formats' boolean texts.
  TVortaColType GuessedColType(std::string_view text) const;
  // The rest of a column whose name, type, caption and width are set: of a field's traits, or of a
  // list view's or string grid's texts.
  void FinishFieldColumn(TVortaColumn& c, const TField& field) const;
  void FinishTextColumn(TVortaColumn& c) const;
  void SetFormatAndAlign(TVortaColumn& c) const;
  [[noreturn]] static void IndexError(int i);
  TObject* owner_;
  TNormalizeFunc normalize_;
  TVortaSourceRef source_;
  TDataSet* dataSet_ = nullptr;  // set for a data-set source only
  std::vector<TField*> gridFields_;  // by column, for a data-grid source
  const int* rowCounter_ = nullptr;
  std::vector<std::unique_ptr<TVortaColumn>> items_;
};

// ----------------------------------------------------------------------------------------------
// Rows and cells

using TGetColDataFunc = std::function<std::string(TVortaCol& cell)>;

class TVortaCol {
public:
  explicit TVortaCol(TVortaRow& row) : row_(&row) {}
  std::string Name;
  std::string Value;
  int ColIndex = -1;
  TVortaRow& Row() const { return *row_; }
  // The cell's export text; replaces Value with it (so ask once per row).
  std::string GetExportValue(bool formatted);
  // Replaces Value with the cell's display text (the NULL text, or the value in its column's format
  // when formatted) without passing it to the exporter's GetColData. True when the source value is
  // NULL. normalized false: the text does not pass through the exporter's NormalizeText either
  // (for an exporter that escapes while it writes).
  bool PrepareExportValue(bool formatted, bool normalized = true);
  // The cell's text: Value, or, in a row fetched as views (TVorta::FetchesViews), the data set's own
  // text of a value that PrepareExportValue left as it is. Valid until the row moves or the cell
  // changes.
  std::string_view Text() const { return viewing_ ? view_ : std::string_view(Value); }
  // Fills the cell from the data set's current row: as a view of the data set's text (Value is not
  // set), or copied into Value. The NULL state read here serves the next PrepareExportValue.
  void Fetch(TDataSet& dataSet, int field, bool asView);
  // The text of a value fetched from a data set and not NULL (what PrepareExportValue formats);
  // false for a NULL value or a text given otherwise.
  bool FetchedValue(std::string_view& text) const {
    if (!nullKnown_ || null_) return false;
    text = Text();
    return true;
  }
  // Takes text as the cell's value where it is what PrepareExportValue would make of it.
  void TakePrepared(std::string_view text) {
    Value.assign(text);
    viewing_ = false;
    nullKnown_ = false;
  }
  // Takes text, kept elsewhere while the row stays, as the cell's text where it is what
  // PrepareExportValue would make of the value.
  void TakePreparedView(std::string_view text) {
    view_ = text;
    viewing_ = true;
    nullKnown_ = false;
  }
  // The cell's text was given as Value (by a source other than a data set, or by a program).
  void TakeValue() {
    viewing_ = false;
    nullKnown_ = false;
  }

private:
  TVortaRow* row_;
  std::string scratch_;   // the formatted text is built here, then swapped into Value
  std::string_view view_; // the data set's text while viewing_
  bool viewing_ = false;
  bool nullKnown_ = false;  // null_ holds the NULL state of the fetched value
  bool null_ = false;
};

class TVortaRow {
public:
  TVortaRow(TVortaColumns& columns, const TVortaFormats& formats, TGetColDataFunc getColData);
  TVortaCol& AddCol(std::string_view name, int colIndex);
  // The cell of the column named name (without regard to case) gets text as given.
  void SetValue(std::string_view name, std::string_view text);
  // The cell at position i gets text as given.
  void SetValueAt(int i, std::string_view text);
  // EListError outside the row.
  TVortaCol& Items(int i) const {
    if (i < 0 || i >= Count()) IndexError(i);
    return *cells_[static_cast<std::size_t>(i)];
  }
  TVortaCol& operator[](int i) const { return Items(i); }
  int Count() const { return static_cast<int>(cells_.size()); }
  void Delete(int i);
  void Clear();
  // Clears the row and gives it one cell per column of its column model, with the name index.
  void Rebuild();
  TStringList& NameIndex() { return index_; }
  TVortaColumns& Columns() const { return *columns_; }
  const TVortaFormats& Formats() const { return *formats_; }
  const TGetColDataFunc& GetColData() const { return getColData_; }

private:
  [[noreturn]] static void IndexError(int i);
  TVortaColumns* columns_;
  const TVortaFormats* formats_;
  TGetColDataFunc getColData_;
  TStringList index_;
  std::vector<std::unique_ptr<TVortaCol>> cells_;
};

// ----------------------------------------------------------------------------------------------
// Writer

class TVortaWriter {
public:
  TVortaWriter(TVorta& owner, TStream& stream) : owner_(&owner), stream_(&stream) {}
  virtual ~TVortaWriter() = default;
  TVortaWriter(const TVortaWriter&) = delete;
  TVortaWriter& operator=(const TVortaWriter&) = delete;

  TStream& Stream() const { return *stream_; }
  TVorta& Owner() const { return *owner_; }

  virtual std::string AlignmentText(int align) const;
  void Write(std::string_view s) { stream_->WriteBuffer(s.data(), s.size()); }
  void WriteLine(std::string_view s);
  void EmptyLine() { WriteLine({}); }
  void CharLine(char ch, int count);
  // Fill to len characters (UTF-8 code points); never shortens a text.
  static std::string PadLeft(std::string_view s, char ch, int len);
  static std::string PadRight(std::string_view s, char ch, int len);
  static std::string PadCenter(std::string_view s, char ch, int len);

private:
  TVorta* owner_;
  TStream* stream_;
};

// ----------------------------------------------------------------------------------------------
// The exporter base

// The rows of an export as an exporter kept them in a pass of its own, read back instead of the
// source's: from the place the pass began (the first row, or the current one), the rows it skipped
// and then the rows it read.
class TVortaRowReplay {
public:
  virtual ~TVortaRowReplay() = default;
  // Back to where the pass began; false where it found no row there.
  virtual bool First() = 0;
  // On to the next row; false past the last.
  virtual bool Next() = 0;
};

class TVorta : public TObject {
public:
  TVorta();
  ~TVorta() override;
  TVorta(const TVorta&) = delete;
  TVorta& operator=(const TVorta&) = delete;

  // Settings (which class publishes which is in its property table).
  int ExportSource = esDataSet;
  TDataSet* DataSet = nullptr;
  TListView* ListView = nullptr;
  TDBGrid* DBGrid = nullptr;
  TStringGrid* StringGrid = nullptr;
  TStringList ExportedFields;
  bool CurrentRecordOnly = false;
  bool GoToFirstRecord = true;
  int ExportRecCount = 0;
  int SkipRecCount = 0;
  bool OnlyVisibleFields = false;
  bool AutoCalcStrType = false;
  int CaptionRow = -1;
  bool ExportEmpty = true;
  std::string FileName;
  TStringList Header, Footer;
  bool AllowCaptions = true;
  TStringList Captions, UserFormats;
  TVortaFormats Formats;
  std::string Title;
  bool AutoCalcColWidth = false;
  TStringList ColumnsWidth, ColumnsAlign, ColumnsLength;

  // Events.
  TNotifyEvent OnBeginExport, OnEndExport;
  TExportedRecordEvent OnSkippedRecord, OnExportedRecord, OnFetchedRecord;
  TVortaStopEvent OnStopExport;
  // The files wait for another export's lock on their folder before they are put in place.
  TVortaWaitEvent OnWaiting;
  TGetExportTextEvent OnGetExportText;
  TBeforeExportRowEvent OnBeforeExportRow;
  TGetCellParamsEvent OnGetCellParams;

  // Run-time state.
  TVortaColumns& Columns() { return *columns_; }
  TVortaRow& Row() { return *row_; }
  int RowCounter = 0;
  bool Aborted = false;
  TVortaWriter& Writer() const;
  bool HasWriter() const { return writer_ != nullptr; }
  // What the last export wrote in a nearest form or left out while still succeeding, one text per
  // warning (the caller shows each as "WARNING: <item>: <text>"). Cleared when an export begins.
  std::vector<std::string> Warnings;
  void AddWarning(std::string text) { Warnings.push_back(std::move(text)); }

  // ---- Overridable operations, in the order an export calls them ----
  //
  // Execute -> ExportToStream -> GetWriterClass, then the loop (DoExport): BeginExport, the width
  // pass (AutoCalcColWidth), WriteCaptionRow (AllowCaptions), First (GoToFirstRecord), BeforeExport,
  // the skipped rows, then for each row EndOfFile, FetchRow, OnBeforeExportRow and, for a row it
  // accepts, WriteDataRow; then AfterExport and EndExport.
  //
  // A new format overrides GetWriterClass when it has a writer of its own, BeginExport and EndExport
  // for the head and the end of its file, WriteCaptionRow and WriteDataRow for the rows, and the
  // text operations (GetColCaption, GetColData, NormalizeText) for how a text is written. An override
  // of a loop operation calls the base's where the base does something (BeginExport, EndExport,
  // FetchRow). Any of them may raise: the export then fails; from BeginExport on, EndExport still
  // runs once, and a file exporter leaves the previous file as it was. A stop (Abort) seen after
  // BeginExport, the width pass, WriteCaptionRow, BeforeExport or the skipped rows leads straight to
  // EndExport.

  // Called by the program: the whole export into the exporter's target. A file exporter
  // (TVortaText) checks the source, exports into a temporary file through ExportToStream and puts it
  // in place; the clipboard exporter exports into memory. Override to check settings before any
  // file is touched, or to write more than one file. The base does nothing.
  virtual void Execute() {}
  // The export into stream: clears Warnings, makes the writer (GetWriterClass), runs the loop and
  // drops the writer however the loop ends. Override to wrap the stream (then call the base's), or,
  // as the spreadsheet exporter does, to run a loop of one's own that calls these operations itself.
  virtual void ExportToStream(TStream& stream);
  // Once, before BeginExport: the writer of this format over stream, which Writer() returns until
  // ExportToStream ends. Override to give a TVortaWriter descendant of the format's own.
  virtual std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream);
  // First in the loop, after the source was checked and its controls disabled; no row has been read.
  // The base builds Columns() from the settings and the source and Row() with a cell for each
  // column, clears Aborted and fires OnBeginExport. An override calls it first, then plans its
  // output from Columns() and writes the head of the file. A pass of its own over the rows (to size
  // fields, say) puts the source and RowCounter back as it found them.
  virtual void BeginExport();
  // With AllowCaptions, after BeginExport and the width pass (Columns() widened to their texts),
  // before the source moves to its first row: writes the caption row, usually from GetCaptionRow or
  // GetColCaption. The base writes nothing.
  virtual void WriteCaptionRow() {}
  // After the source moved to its first row (GoToFirstRecord), before the skipped rows: the last
  // step before the rows, to open the body of the file or mark where the rows begin. The base does
  // nothing.
  virtual void BeforeExport() {}
  // Before each row, and in an exporter's own passes over the rows: true ends the rows. The base
  // asks the source (or the rows being replayed, ReplayRows); the loop also ends at ExportRecCount.
  virtual bool EndOfFile();
  // Once for each row the loop reaches, before OnBeforeExportRow: reads the source's current row
  // into Row()'s cells (as views when FetchesViews allows). An exporter that replays the rows of a
  // pass of its own (ReplaysRows) gives the texts it kept instead.
  virtual void FetchRow();
  // For each row that OnBeforeExportRow accepted, after FetchRow; OnExportedRecord follows and the
  // loop then moves the source itself. Writes Row(), through GetDataRow or cell by cell through
  // TVortaCol::PrepareExportValue and TVortaCol::Text. The base writes nothing.
  virtual void WriteDataRow() {}
  // After the rows, when they ran to their end or a stop confirmed in the loop ended them; not after
  // an error, nor after a stop before the rows. Writes what closes the rows (a table's end, totals).
  // The base does nothing.
  virtual void AfterExport() {}
  // Last, exactly once when BeginExport was entered, however the export ends: after AfterExport,
  // after a stop, and after an error (then its own errors are dropped: the first one is reported).
  // Finishes the file so that it stays whole (elements still open closed, counts written back). An
  // override does its work, then calls the base's, which fires OnEndExport.
  virtual void EndExport();

  // Texts, called from the writing operations above rather than by the loop itself.
  // The caption row as one text: the base joins GetColCaption of every column.
  virtual std::string GetCaptionRow();
  // The caption of column index as the format writes it: the base gives Caption through
  // NormalizeText.
  virtual std::string GetColCaption(int index);
  // The current row as one text: the base joins each cell's TVortaCol::GetExportValue(formatted),
  // which replaces its Value with its display text through NormalizeText, then GetColData.
  virtual std::string GetDataRow(bool formatted);
  // One cell as the format writes it (quoted, escaped, followed by a separator...), from its display
  // text cell.Text(); called by TVortaCol::GetExportValue for every cell of GetDataRow. The base
  // gives the text as it is.
  virtual std::string GetColData(TVortaCol& cell);
  // A text made safe for the format (its GetSpecialCharacters escaped). Captions pass through it in
  // GetColCaption; every cell's display text, the NULL text included, in
  // TVortaCol::PrepareExportValue, unless the exporter cleared the column model's normalize function
  // (Columns().SetNormalize(nullptr)) because it escapes while it writes. Runs for every cell: keep
  // it cheap. The base gives text unchanged.
  virtual std::string NormalizeText(const std::string& text) { return text; }
  // The characters the format escapes (for XML: " & < >), read by its own escaping. The base has none.
  virtual std::string GetSpecialCharacters() { return std::string(); }

  // At any moment of an export, from an event handler (the wizard's Stop): records a stop request
  // in Aborted. The loop ends at its next check, where OnStopExport may take the request back
  // (CanContinue), and the normal end path runs.
  virtual void Abort() { Aborted = true; }

  // No part of an export: the settings written into an INI file and read back. An override calls
  // the base's, then writes or reads its own keys.
  virtual void SaveProperties(TIniFile& ini);
  virtual void LoadProperties(TIniFile& ini);

  bool CanContinue();
  void DoGetCellParams(int recNo, int colNo, const std::string& value, TVortaColAlign& align, TFont& font,
                       TColor& background);

  // Source functions.
  // Raises when the source is not assigned, not active, or empty while ExportEmpty is off.
  void CheckSource();
  bool SourceIsActive();
  bool SourceIsEmpty();
  bool SourceEof();
  void DisableControls();
  void EnableControls();
  void First();
  void Next();
  void SkipRecords();
  TBookmark GetBookmark();
  void GotoBookmark(TBookmark bookmark);
  void FreeBookmark(TBookmark bookmark);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Adds the named settings of TVorta to a descendant's property table.
  static void Publish(TClassInfo& info, std::initializer_list<const char*> names);

protected:
  void DoExport();
  // Set by an exporter that reads its cells through TVortaCol::Text after PrepareExportValue (never
  // Value): FetchRow then gives a data set's cells as views of its texts, without copying them, as
  // long as no OnBeforeExportRow handler may read or change Value.
  bool FetchesViews = false;
  // Set by an exporter that writes binary columns (as their texts) where no fields are named; the
  // others leave them out and say so in a warning.
  bool WritesBinaryColumns = false;
  // Set by an exporter that treats the columns the source table computes apart: the data set is
  // asked for them when the export begins.
  bool LearnsComputedColumns = false;

  // The current source as ExportSource selects it.
  TVortaSourceRef Source() const { return TVortaSourceRef{ExportSource, DataSet, ListView, DBGrid, StringGrid}; }

  // From here on First, Next and the end of the rows go to replay (standing on the place where its
  // pass began, as GotoBookmark would), and the source stays where the pass left it; nullptr goes
  // back to the source.
  void ReplayRows(TVortaRowReplay* replay);
  bool ReplaysRows() const { return replay_ != nullptr; }

private:
  void CheckSourceAssigned();
  bool sourcePastEnd_ = false;  // Next found no row to move to (First and GotoBookmark clear it)
  TVortaRowReplay* replay_ = nullptr;
  std::unique_ptr<TVortaColumns> columns_;
  std::unique_ptr<TVortaRow> row_;
  std::unique_ptr<TVortaWriter> writer_;
};

// ----------------------------------------------------------------------------------------------
// File exporters

// Raised to end an export that the user asked to stop: like any failure it leaves the previous
// files as they were.
class EExportStopped : public Exception {
public:
  using Exception::Exception;
};

class TVortaText : public TVorta {
public:
  // Checks the source, creates the output file (and its folder), exports into it and puts it in
  // place; after an error the previous file stays as it was.
  void Execute() override;
  // The last Execute put its output in place (it ended normally); false after a failure or a stop
  // that left the previous files as they were.
  bool OutputPlaced() const { return outputPlaced_; }
  // The last Execute failed while it copied its output over the previous file: that file was written
  // in place and is incomplete.
  bool OutputIncomplete() const { return outputIncomplete_; }
  virtual void AfterExecute() {}
  virtual std::string GetResultFileName() { return FileName; }
  virtual std::string GetResultFileNameEx() { return FileName; }
  void SaveProperties(TIniFile& ini) override;
  void LoadProperties(TIniFile& ini) override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
  // Creates the folder of FileName when it is missing (the message names it when it cannot).
  void PrepareOutputDirectory();
  // Runs body with a set of output files: they replace their final names when body ends normally;
  // after a failure or a stop the user asked for (EExportStopped) they are removed and the previous
  // files stay.
  void RunWithOutputFiles(const std::function<void()>& body);
  // A file of the running output (inside RunWithOutputFiles: a temporary file put in place at the
  // end; outside: the file itself, created or truncated). The exporter owns the stream only until
  // the output ends.
  TFileStream& CreateOutputFile(const std::string& fileName);
  // Where the bytes of an output file are being written (to read them back).
  std::string OutputFilePath(const std::string& fileName) const;
  // fileName is no part of this output: a file of that name is deleted when the output is put in place.
  void RemoveOutputFile(const std::string& fileName);
  // The writer only ever appends to its output files and never reads them back, so that a pipe or a
  // device can take them as they are written; a writer that goes back has its files written whole
  // first.
  virtual bool WritesForwardOnly() const { return true; }

  bool outputPlaced_ = false;  // cleared by every Execute first
  bool outputIncomplete_ = false;

private:
  TOutputFiles* outputFiles_ = nullptr;
  std::vector<std::unique_ptr<TFileStream>> directFiles_;
};

class TVortaAdvancedText : public TVortaText {
public:
  void SaveProperties(TIniFile& ini) override;
  void LoadProperties(TIniFile& ini) override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TVortaFormatText : public TVortaAdvancedText {
public:
  void SaveProperties(TIniFile& ini) override;
  void LoadProperties(TIniFile& ini) override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Writes a list into an INI section as key prefix + entry number (the section is erased first),
// and reads it back in file order.
void SaveListToIni(TIniFile& ini, std::string_view section, std::string_view keyPrefix, const TStringList& list);
void LoadListFromIni(TIniFile& ini, std::string_view section, TStringList& list);
