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
  void FillOther();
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

  // Virtual operations.
  virtual std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream);
  virtual void BeginExport();
  virtual void BeforeExport() {}
  virtual void AfterExport() {}
  virtual void EndExport();
  virtual bool EndOfFile();
  virtual std::string GetCaptionRow();
  virtual void WriteCaptionRow() {}
  // Reads the current row into the cells (as views when FetchesViews allows).
  virtual void FetchRow();
  virtual std::string GetDataRow(bool formatted);
  virtual void WriteDataRow() {}
  virtual std::string GetColCaption(int index);
  virtual std::string GetColData(TVortaCol& cell);
  virtual std::string GetSpecialCharacters() { return std::string(); }
  virtual void SaveProperties(TIniFile& ini);
  virtual void LoadProperties(TIniFile& ini);
  virtual void Execute() {}
  // Records a stop request; the loop ends at its next check and the normal end path runs.
  virtual void Abort() { Aborted = true; }
  virtual std::string NormalizeText(const std::string& text) { return text; }

  // The export into stream (the spreadsheet exporter runs its own sheet loop here).
  virtual void ExportToStream(TStream& stream);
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
