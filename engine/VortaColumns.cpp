// The column model, rows and cells.
#include <algorithm>
#include <any>

#include "Vorta.h"
#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

// The value of the first line of list whose name equals name (without regard to case).
bool FindEntry(const TStringList& list, std::string_view name, std::string& value) {
  // A missing name returns false and leaves value as it was, so callers keep whatever default they
  // set before the lookup.
  int i = list.IndexOfName(name);
  if (i < 0) return false;
  value = list.ValueFromIndex(i);
  return true;
}

// Reads a published property of owner through its getter: it succeeds only when the property
// exists, has a getter and the returned std::any holds exactly T, since std::any_cast does no
// conversion. On any failure out is left untouched.
template <class T>
bool ReadSetting(const TObject& owner, const char* name, T& out) {
  const TPropInfo* p = GetPropInfo(owner, name);
  if (!p || !p->Get) return false;
  std::any v = p->Get(owner);
  if (const T* t = std::any_cast<T>(&v)) {
    out = *t;
    return true;
  }
  return false;
}

void ReadList(const TObject& owner, const char* name, TStringList& out) {
  // Clearing first means a missing, mistyped or null list property yields an empty list instead of
  // entries left over from an earlier read.
  out.Clear();
  TStringList* list = nullptr;
  if (ReadSetting(owner, name, list) && list) out.Assign(*list);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Source access

TDataSet* TVortaSourceRef::RowDataSet() const {
  // Only the dataset and data grid kinds have rows in a TDataSet; list views and string grids get
  // nullptr, which the other methods use to choose their index-based path.
  switch (Kind) {
    case esDataSet: return DataSet;
    case esDBGrid: return DBGrid ? DBGrid->DataSet() : nullptr;
    default: return nullptr;
  }
}

bool TVortaSourceRef::Assigned() const {
  switch (Kind) {
    case esDataSet: return DataSet != nullptr;
    case esListView: return ListView != nullptr;
    // A data grid without a dataset counts as unassigned, so CalcColWidths skips measuring rows
    // for it.
    case esDBGrid: return DBGrid && DBGrid->DataSet();
    case esStringGrid: return StringGrid != nullptr;
    default: return false;
  }
}

bool TVortaSourceRef::Active() const {
  // List views and string grids have no open or closed state, so they count as active even when
  // their pointer is null.
  if (Kind == esListView || Kind == esStringGrid) return true;
  TDataSet* ds = RowDataSet();
  return ds && ds->Active();
}

bool TVortaSourceRef::IsEmpty() const {
  if (Kind == esListView || Kind == esStringGrid) return RowCount() == 0;
  TDataSet* ds = RowDataSet();
  return !ds || ds->IsEmpty();
}

// Only list views and string grids count rows here; a string grid's fixed rows are left out (10
// rows with 1 fixed gives 9). Datasets answer 0 and rely on Eof instead.
int TVortaSourceRef::RowCount() const {
  if (Kind == esListView) return ListView ? static_cast<int>(ListView->Items.size()) : 0;
  if (Kind == esStringGrid) return StringGrid ? StringGrid->RowCount() - StringGrid->FixedRows : 0;
  return 0;
}

// For index-based sources the end is reached when counter equals the rows left after skipping,
// capped by exportRecCount when positive: 9 rows, skip 2, export 5 gives min(7, 5) = 5. A skip
// larger than the row count gives 0, so counter 0 is already the end. Datasets ignore all three
// arguments.
bool TVortaSourceRef::Eof(int counter, int skipRecCount, int exportRecCount) const {
  if (Kind == esListView || Kind == esStringGrid) {
    int rows = RowCount() - skipRecCount;
    if (exportRecCount > 0) rows = std::min(rows, exportRecCount);
    return counter == std::max(0, rows);
  }
  TDataSet* ds = RowDataSet();
  return !ds || ds->Eof();
}

// A string grid has no dataset, so for it neither this nor EnableControls does anything.
void TVortaSourceRef::DisableControls() {
  if (Kind == esListView) {
    if (ListView) ListView->BeginUpdate();
  } else if (TDataSet* ds = RowDataSet()) {
    ds->DisableControls();
  }
}

void TVortaSourceRef::EnableControls() {
  if (Kind == esListView) {
    if (ListView) ListView->EndUpdate();
  } else if (TDataSet* ds = RowDataSet()) {
    ds->EnableControls();
  }
}

// A list view selects item 0, or -1 when it has no items; a string grid goes to its first
// non-fixed row; a dataset moves only when active.
void TVortaSourceRef::First() {
  switch (Kind) {
    case esListView:
      if (ListView) ListView->ItemIndex = ListView->Items.empty() ? -1 : 0;
      break;
    case esStringGrid:
      if (StringGrid) StringGrid->Row = StringGrid->FixedRows;
      break;
    default:
      if (TDataSet* ds = RowDataSet(); ds && ds->Active()) ds->First();
      break;
  }
}

// Returns whether another row is current. A list view always says yes and leaves the end to Eof
// with the counter; a string grid on its last row returns false without moving.
bool TVortaSourceRef::Next() {
  switch (Kind) {
    case esListView: return true;  // the counter picks the item
    case esStringGrid:
      if (!StringGrid || StringGrid->Row >= StringGrid->RowCount() - 1) return false;
      ++StringGrid->Row;
      return true;
    default: {
      TDataSet* ds = RowDataSet();
      if (!ds) return false;
      ds->Next();
      return !ds->Eof();
    }
  }
}

// For list views and string grids the bookmark is the item index or row itself; a list view with
// no selection gives 0.
TBookmark TVortaSourceRef::GetBookmark() {
  switch (Kind) {
    case esListView: return ListView && ListView->ItemIndex >= 0 ? ListView->ItemIndex : 0;
    case esStringGrid: return StringGrid ? StringGrid->Row : 0;
    default: {
      TDataSet* ds = RowDataSet();
      return ds ? ds->GetBookmark() : 0;
    }
  }
}

// A list view ignores a bookmark outside its items, while a string grid's row is set without a
// range check.
void TVortaSourceRef::GotoBookmark(TBookmark bookmark) {
  switch (Kind) {
    case esListView:
      if (ListView && bookmark >= 0 && bookmark < static_cast<TBookmark>(ListView->Items.size()))
        ListView->ItemIndex = static_cast<int>(bookmark);
      break;
    case esStringGrid:
      if (StringGrid) StringGrid->Row = static_cast<int>(bookmark);
      break;
    default:
      if (TDataSet* ds = RowDataSet()) ds->GotoBookmark(bookmark);
      break;
  }
}

// Index bookmarks hold nothing, so only a dataset frees one.
void TVortaSourceRef::FreeBookmark(TBookmark bookmark) {
  if (Kind == esListView || Kind == esStringGrid) return;
  if (TDataSet* ds = RowDataSet()) ds->FreeBookmark(bookmark);
}

// ----------------------------------------------------------------------------------------------
// Columns

TVortaColumns::TVortaColumns(TObject& owner, TNormalizeFunc normalize)
    : owner_(&owner), normalize_(std::move(normalize)) {}

// Every setting is reset to its default before it is read, because ReadSetting leaves its target
// unchanged when the owner lacks the property or it has another type.
void TVortaColumns::ReadOwnerSettings() {
  const TObject& o = *owner_;
  ReadList(o, "ExportedFields", ExportedFields);
  ExportSource = esDataSet;
  ReadSetting(o, "ExportSource", ExportSource);
  // The source is rebuilt from scratch so that pointers read by an earlier call do not outlive a
  // change of ExportSource.
  source_ = TVortaSourceRef{};
  source_.Kind = ExportSource;
  ReadSetting(o, "DataSet", source_.DataSet);
  ReadSetting(o, "ListView", source_.ListView);
  ReadSetting(o, "DBGrid", source_.DBGrid);
  ReadSetting(o, "StringGrid", source_.StringGrid);
  // dataSet_ is set only for a plain dataset: ReadRow and CalcColWidths take the field path just
  // then, and a data grid's dataset is reached through source_ and its fields instead.
  dataSet_ = ExportSource == esDataSet ? source_.DataSet : nullptr;
  // Cleared here because AddGridColumn refills it in step with the columns it adds.
  gridFields_.clear();
  OnlyVisibleFields = false;
  ReadSetting(o, "OnlyVisibleFields", OnlyVisibleFields);
  Formats = nullptr;
  TVortaFormats* formats = nullptr;
  if (ReadSetting(o, "Formats", formats)) Formats = formats;
  AutoCalcStrType = false;
  ReadSetting(o, "AutoCalcStrType", AutoCalcStrType);
  CaptionRow = -1;
  ReadSetting(o, "CaptionRow", CaptionRow);
  ReadList(o, "UserFormats", UserFormats);
  ReadList(o, "ColumnsWidth", ColumnsWidth);
  ReadList(o, "Captions", Captions);
  ReadList(o, "ColumnsAlign", ColumnsAlign);
  SkipRecCount = 0;
  ReadSetting(o, "SkipRecCount", SkipRecCount);
  ExportRecCount = 0;
  ReadSetting(o, "ExportRecCount", ExportRecCount);
  ReadList(o, "ColumnsLength", ColumnsLength);
  OnFetchedRecord = nullptr;
  ReadSetting(o, "OnFetchedRecord", OnFetchedRecord);
}

// With ExportedFields set, columns follow that list's order and names the dataset lacks are
// skipped; otherwise every field in dataset order is taken.
void TVortaColumns::Fill(bool includeBlobs) {
  LeftOutBinary.clear();
  ReadOwnerSettings();
  if (ExportSource != esDataSet) {
    FillOther();
    return;
  }
  if (!dataSet_) return;
  TDataSet& ds = *dataSet_;
  const bool named = ExportedFields.Count() > 0;
  const int n = named ? ExportedFields.Count() : ds.FieldCount();
  for (int i = 0; i < n; ++i) {
    TField* field = nullptr;
    if (named) {
      field = ds.FindField(ExportedFields[i]);
    } else {
      field = i < ds.FieldCount() ? &ds.Fields(i) : nullptr;
      // Binary large objects are left out unless named; memo fields hold text and stay.
      if (field && !includeBlobs && field->IsBlob() && !field->IsMemo()) {
        LeftOutBinary.push_back(field->FieldName);
        field = nullptr;
      }
    }
    // OnlyVisibleFields drops hidden fields even when they are named in ExportedFields.
    if (!field || (OnlyVisibleFields && !field->Visible)) continue;

    TVortaColumn& c = Add();
    c.Index = field->Index();
    c.Name = field->FieldName;
    c.ColType = FieldTypeToColType(field);
    c.Caption = CaptionOr(c.Name, field->GetDisplayLabel());
    // A ColumnsWidth entry wins over the field's DisplayWidth.
    if (!WidthFromSettings(c)) c.Width = field->DisplayWidth;
    FinishFieldColumn(c, *field);
    c.IsGenerated = field->Generated;
    c.IsIdentityAlways = field->IdentityAlways;
    c.OwnsSequence = field->OwnsSequence;
  }
}

// Lists the names quoted and comma-separated: two names a and b give binary columns "a", "b" left
// out. Empty when nothing was left out.
std::string TVortaColumns::LeftOutBinaryWarning() const {
  if (LeftOutBinary.empty()) return std::string();
  std::string names;
  for (const std::string& name : LeftOutBinary) names += (names.empty() ? "\"" : ", \"") + name + "\"";
  return (LeftOutBinary.size() == 1 ? "binary column " : "binary columns ") + names + " left out";
}

// The format comes from Formats by column type and is replaced by a UserFormats entry of the
// column's name. Alignment stays left unless the owner publishes ColumnsAlign.
void TVortaColumns::SetFormatAndAlign(TVortaColumn& c) const {
  std::string entry;
  c.Format = Formats ? Formats->FormatForColType(c.ColType) : std::string();
  if (FindEntry(UserFormats, c.Name, entry)) c.Format = entry;
  c.Align = ecaLeft;
  if (IsPublishedProp(*owner_, "ColumnsAlign")) {
    if (FindEntry(ColumnsAlign, c.Name, entry)) {
      // The first letter is upper-cased by clearing bit 0x20, so "r" and "right" both give R; an
      // empty entry, or any letter other than C or R, gives left.
      char a = entry.empty() ? 'L' : static_cast<char>(entry[0] & ~0x20);
      c.Align = a == 'C' ? ecaCenter : a == 'R' ? ecaRight : ecaLeft;
    } else if (c.ColType <= ectCurrency) {
      c.Align = ecaRight;
    } else if (c.ColType == ectBoolean) {
      c.Align = ecaCenter;
    }
  }
}

namespace {

// A grid column is exported when it shows a field (not a binary large object where blobsOut), and
// with onlyVisible when both the column and its field are visible.
bool GridColumnPasses(const TDBGrid& grid, int k, bool blobsOut, bool onlyVisible) {
  const TField* f = grid.ColumnField(k);
  if (!f) return false;
  if (blobsOut && f->IsBlob() && !f->IsMemo()) return false;
  // Memo fields pass even with blobsOut; with onlyVisible the grid column and its field must both
  // be visible.
  return !onlyVisible || (f->Visible && grid.Columns[static_cast<std::size_t>(k)].Visible);
}

// The source column an exported field names, or -1: the last list view column of that caption,
// the last passing grid column of that field, or the string grid column of that number.
int ListViewColumnNamed(const TListView& lv, std::string_view name) {
  int p = -1;
  for (std::size_t k = 0; k < lv.Columns.size(); ++k)
    if (SameText(lv.Columns[k].Caption, name)) p = static_cast<int>(k);
  return p;
}

int GridColumnNamed(const TDBGrid& grid, std::string_view name, bool onlyVisible) {
  // blobsOut is false here, so a binary field named in ExportedFields is exported, as on the
  // dataset path.
  int p = -1;
  for (std::size_t k = 0; k < grid.Columns.size(); ++k)
    if (GridColumnPasses(grid, static_cast<int>(k), false, onlyVisible) && SameText(grid.Columns[k].FieldName, name))
      p = static_cast<int>(k);
  return p;
}

int StringGridColumnNumbered(const TStringGrid& sg, std::string_view name) {
  // The name is a column number as text, trimmed: " 3 " gives 3 when the grid has more than 3
  // columns; anything else gives -1.
  int k;
  return TryStrToInt(Trim(name), k) && k >= 0 && k < sg.ColCount() ? k : -1;
}

}  // namespace

// A list view, data grid or string grid: a column for each of the source's columns (a data grid's
// that pass), or for each exported field that names one.
void TVortaColumns::FillOther() {
  const TVortaSourceRef& src = source_;
  TListView* lv = ExportSource == esListView ? src.ListView : nullptr;
  TDBGrid* grid = ExportSource == esDBGrid ? src.DBGrid : nullptr;
  TStringGrid* sg = ExportSource == esStringGrid ? src.StringGrid : nullptr;
  // This early return is what makes the sg dereference below reached only with a string grid.
  if (!lv && !grid && !sg) return;
  const bool named = ExportedFields.Count() > 0;
  const int sourceColumns = lv ? static_cast<int>(lv->Columns.size())
                            : grid ? static_cast<int>(grid->Columns.size())
                                   : sg->ColCount();
  const int n = named ? ExportedFields.Count() : sourceColumns;
  for (int i = 0; i < n; ++i) {
    int p = i;
    if (named) {
      const std::string& name = ExportedFields[i];
      p = lv ? ListViewColumnNamed(*lv, name)
             : grid ? GridColumnNamed(*grid, name, OnlyVisibleFields) : StringGridColumnNumbered(*sg, name);
    } else if (grid && !GridColumnPasses(*grid, i, true, OnlyVisibleFields)) {
      p = -1;
    }
    if (p < 0) continue;
    if (grid) AddGridColumn(*grid, p);
    else if (lv) AddListViewColumn(*lv, p);
    else AddStringGridColumn(*sg, p);
  }
}

// An entry that is not a number gives width 0 yet still counts as set, so the source's own width
// is not used: "abc" gives 0.
bool TVortaColumns::WidthFromSettings(TVortaColumn& c) const {
  std::string entry;
  if (!FindEntry(ColumnsWidth, c.Name, entry)) return false;
  c.Width = StrToIntDef(Trim(entry), 0);
  c.WidthSet = true;
  return true;
}

std::string TVortaColumns::CaptionOr(const std::string& name, const std::string& fallback) const {
  std::string entry;
  return FindEntry(Captions, name, entry) ? entry : fallback;
}

TVortaColType TVortaColumns::GuessedColType(std::string_view text) const {
  // The boolean words come from Formats when present, else from the defaults, so guessed booleans
  // match how values are written.
  return Formats ? GuessColType(text, Formats->BooleanTrue(), Formats->BooleanFalse())
                 : GuessColType(text, TVortaFormats::DefaultBooleanTrue(), TVortaFormats::DefaultBooleanFalse());
}

void TVortaColumns::FinishFieldColumn(TVortaColumn& c, const TField& field) const {
  SetFormatAndAlign(c);
  c.SQLType = FieldSQLType(&field);
  c.IsString = c.ColType == ectString;
  // String length is the field size capped at 254: size 1000 gives 254, size 30 gives 30.
  c.Length = c.IsString ? (field.Size > 254 ? 254 : field.Size) : 0;
  // Both flags rely on the type enumeration's order: types up to ectDateTime are numeric, up to
  // ectCurrency digital.
  c.IsNumeric = c.ColType <= ectDateTime;
  c.IsDigital = c.ColType <= ectCurrency;
  c.IsBlob = field.IsBlob();
  c.IsMemo = field.IsMemo();
  c.IsVisible = field.Visible;
}

void TVortaColumns::FinishTextColumn(TVortaColumn& c) const {
  SetFormatAndAlign(c);
  c.SQLType = ColTypeSQLType(c);
  c.IsString = c.ColType == ectString;
  if (c.IsString) {
    std::string entry;
    // A ColumnsLength entry sets the length with no cap; an entry that is not a number falls back
    // to 254.
    c.Length = FindEntry(ColumnsLength, c.Name, entry) ? StrToIntDef(Trim(entry), 254) : 254;
  }
  c.IsNumeric = c.ColType <= ectDateTime;
  c.IsDigital = c.ColType <= ectCurrency;
}

void TVortaColumns::AddGridColumn(const TDBGrid& grid, int p) {
  TVortaColumn& c = Add();
  // The field is not null here, because both paths into this method first checked that ColumnField
  // gives one.
  TField* field = grid.ColumnField(p);
  const TGridColumn& gc = grid.Columns[static_cast<std::size_t>(p)];
  c.Index = p;
  c.Name = field->FieldName;
  c.ColType = FieldTypeToColType(field);
  c.Caption = CaptionOr(c.Name, gc.Title);
  // Grid widths are in pixels and divided by a letter's width: 120 pixels at 8 a letter gives 15.
  if (!WidthFromSettings(c)) c.Width = gc.Width / LetterWidth(grid.Canvas);
  FinishFieldColumn(c, *field);
  // Resizing to Count keeps gridFields_ indexed by column position, which GridField relies on when
  // reading values.
  gridFields_.resize(static_cast<std::size_t>(Count()), nullptr);
  gridFields_.back() = field;
}

void TVortaColumns::AddListViewColumn(const TListView& lv, int p) {
  TVortaColumn& c = Add();
  const TListColumn& lc = lv.Columns[static_cast<std::size_t>(p)];
  c.Index = p;
  c.Name = lc.Caption;
  c.DateTexts = TDateTexts::Typed;
  c.ColType = ectString;
  // The type is guessed from the first item's text alone; a list view with no items gives
  // ectInteger.
  if (AutoCalcStrType) c.ColType = lv.Items.empty() ? ectInteger : GuessedColType(lv.ItemText(0, p));
  c.Caption = CaptionOr(c.Name, lc.Caption);
  if (!WidthFromSettings(c)) c.Width = lc.Width / LetterWidth(lv.Canvas);  // 8 pixels a letter without a canvas
  FinishTextColumn(c);
}

void TVortaColumns::AddStringGridColumn(const TStringGrid& sg, int p) {
  TVortaColumn& c = Add();
  c.Index = p;
  // The name is the column number as text, so Captions, ColumnsWidth and UserFormats entries are
  // keyed by number.
  c.Name = std::to_string(p);
  c.DateTexts = TDateTexts::Typed;
  c.ColType = AutoCalcStrType ? GuessedColType(sg.Cell(p, sg.Row)) : ectString;
  std::string entry;
  if (FindEntry(Captions, c.Name, entry)) c.Caption = entry;
  else c.Caption = CaptionRow >= 0 ? sg.Cell(p, CaptionRow) : "ColNo_" + std::to_string(p);
  if (!WidthFromSettings(c)) c.Width = sg.ColWidth(p) / LetterWidth(sg.Canvas);
  FinishTextColumn(c);
}

void TVortaColumns::ReadOtherSourceValue(int i, std::string& out) const {
  const TVortaColumn& c = Items(i);
  switch (ExportSource) {
    case esDBGrid:
      if (TField* f = GridField(i)) f->ReadText(out);
      else out.clear();
      break;
    case esListView:
      // The list view item is SkipRecCount plus the current row counter; with no counter installed
      // it is the first item after the skipped ones.
      out = source_.ListView ? source_.ListView->ItemText(SkipRecCount + (rowCounter_ ? *rowCounter_ : 0), c.Index)
                             : std::string();
      break;
    case esStringGrid:
      // A string grid is read at its current row, which Next advances.
      out = source_.StringGrid ? source_.StringGrid->Cell(c.Index, source_.StringGrid->Row) : std::string();
      break;
    default: out.clear(); break;
  }
}

std::string TVortaColumns::GetSourceValue(int i) const {
  std::string out;
  ReadSourceValue(i, out);
  return out;
}

// Only as many cells as both the row and the columns have are filled. For a dataset, asView lets a
// cell keep a view of the dataset's text instead of a copy.
void TVortaColumns::ReadRow(TVortaRow& row, bool asView) const {
  const int n = std::min(Count(), row.Count());
  if (dataSet_) {
    for (int i = 0; i < n; ++i) row.Items(i).Fetch(*dataSet_, Items(i).Index, asView);
    return;
  }
  for (int i = 0; i < n; ++i) {
    TVortaCol& cell = row.Items(i);
    ReadSourceValue(i, cell.Value);
    cell.TakeValue();
  }
}

void TVortaColumns::CalcColWidths() {
  // Widths start at least as long as the captions and then grow to the longest value measured.
  for (auto& c : items_) {
    int len = static_cast<int>(Utf8Length(c->Caption));
    if (len > c->Width) c->Width = len;
  }
  if (!source_.Assigned()) return;
  TVortaSourceRef src = source_;
  // The pass counts rows with its own counter (a list view's item is picked by it).
  int counter = 0;
  // A counter of this pass is installed so ReadOtherSourceValue picks list view items by it, and
  // the previous one is put back on both the normal and failing paths.
  const int* loopCounter = rowCounter_;
  rowCounter_ = &counter;
  // The bookmark brings the source back to where it was before measuring.
  TBookmark mark = src.GetBookmark();
  try {
    src.First();
    TDataSet* const ds = src.RowDataSet();
    // A dataset already at its end has no rows; index-based sources start with more set and rely
    // on Eof with the counter.
    bool more = !(ds && ds->Eof());  // a row to read
    // For a list view Next always succeeds without moving, so its skip is applied through
    // SkipRecCount in Eof and ReadOtherSourceValue instead.
    for (int k = 0; k < SkipRecCount && more; ++k) more = src.Next();
    std::string scratch, shown;  // reused from cell to cell
    // The ExportRecCount test is needed for datasets, whose Eof ignores the counter: with 3, the
    // loop stops once counter reaches 3.
    while (more && !src.Eof(counter, SkipRecCount, ExportRecCount) && (ExportRecCount == 0 || ExportRecCount > counter)) {
      for (int i = 0; i < Count(); ++i) {
        TVortaColumn& c = *items_[static_cast<std::size_t>(i)];
        std::string_view text;
        bool notNull = true;
        if (dataSet_)
          notNull = dataSet_->ReadFieldValue(c.Index, text, scratch);
        else
          text = SourceText(i, scratch);
        const std::string* formatted = nullptr;
        std::string_view measured = text;
        // MeasureShown measures text as written: nulls as the null string, empty without Formats;
        // integers through dates and times after formatting; other types as they are.
        if (MeasureShown) {
          if (!notNull) {
            measured = Formats ? std::string_view(Formats->NullString()) : std::string_view();
          } else if (c.ColType >= ectInteger && c.ColType <= ectDateTime) {
            shown.clear();
            try {
              AppendFormattedValue(text, c.Format, c.ColType, shown, c.DateTexts);
              measured = shown;
              formatted = &shown;
            } catch (...) {
              // a value no format reads fails where its row is written
            }
          }
        }
        const int len = static_cast<int>(Utf8Length(measured));
        if (len > c.Width) c.Width = len;
        // The callback runs only for dataset sources; formatted is null when the value was not
        // formatted.
        if (OnMeasuredCell && dataSet_) OnMeasuredCell(i, text, formatted);
      }
      more = src.Next();
      ++counter;
      // The counter is raised before the callback, so it receives the number of rows measured so
      // far, starting at 1.
      if (OnFetchedRecord) OnFetchedRecord(owner_, counter);
    }
  } catch (...) {
    // On failure the counter is restored and the bookmark is returned to and freed, each in its
    // own cleanup call, before the exception is rethrown.
    rowCounter_ = loopCounter;
    CleanUpAfterFailure([&] { src.GotoBookmark(mark); });
    CleanUpAfterFailure([&] { src.FreeBookmark(mark); });
    throw;
  }
  rowCounter_ = loopCounter;
  src.GotoBookmark(mark);
  src.FreeBookmark(mark);
}

int TVortaColumns::IndexOfName(std::string_view name) const {
  // The first column whose name matches wins; -1 when none does.
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

void TVortaColumns::ClearAggregates() {
  for (auto& c : items_) c->AggregateIndex = 0;
}

bool TVortaColumns::HasMemo() const {
  for (const auto& c : items_)
    if (c->IsMemo) return true;
  return false;
}

TVortaColumn& TVortaColumns::Add() {
  // Columns are held by unique_ptr, so the reference returned stays valid when items_ grows.
  items_.push_back(std::make_unique<TVortaColumn>());
  return *items_.back();
}

void TVortaColumns::IndexError(int i) { throw EListError(Format("List index out of bounds (%d)", {i})); }

// ----------------------------------------------------------------------------------------------
bool TVortaCol::PrepareExportValue(bool formatted, bool normalized) {
  // Returns true only for a null value. A null state read by Fetch is used once and then
  // forgotten, so a later call without Fetch asks the columns again.
  TVortaRow& row = *row_;
  TVortaColumns& cols = row.Columns();
  // An empty function stands in when not normalizing, so normalize can bind to a reference either
  // way.
  static const TNormalizeFunc none;
  const TNormalizeFunc& normalize = normalized ? cols.Normalize() : none;
  const bool isNull = nullKnown_ ? null_ : cols.IsNull(ColIndex);
  nullKnown_ = false;
  if (isNull) {
    viewing_ = false;
    const std::string& null = row.Formats().NullString();
    // A null is written as the formats' null string, normalized when asked.
    if (normalize)
      Value = normalize(null);
    else
      Value = null;
    return true;
  }
  if (formatted && ColIndex >= 0 && ColIndex < cols.Count()) {
    const TVortaColumn& c = cols[ColIndex];
    // With normalization every type is formatted; without it only integers through dates and times
    // are, and other values stay as fetched.
    if (normalize) {
      Value = FormatValue(Text(), c.Format, c.ColType, normalize, c.DateTexts);
      viewing_ = false;
    } else if (c.ColType >= ectInteger && c.ColType <= ectDateTime) {
      // Numbers, dates and times (other texts show as they are) are written into the scratch text,
      // which is swapped in: neither allocates once a few rows have passed.
      scratch_.clear();
      AppendFormattedValue(Text(), c.Format, c.ColType, scratch_, c.DateTexts);
      Value.swap(scratch_);
      viewing_ = false;
    }
  }
  return false;
}

void TVortaCol::Fetch(TDataSet& dataSet, int field, bool asView) {
  std::string_view text;
  // The dataset may write the text into Value itself; null is recorded from whether it read a
  // value.
  null_ = !dataSet.ReadFieldValue(field, text, Value);
  nullKnown_ = true;
  if (asView) {
    view_ = text;
    viewing_ = true;
    return;
  }
  viewing_ = false;
  // When the text already is Value's own contents the copy is skipped.
  if (text.data() != Value.data() || text.size() != Value.size()) Value.assign(text);
}

std::string TVortaCol::GetExportValue(bool formatted) {
  PrepareExportValue(formatted);
  const TGetColDataFunc& getColData = row_->GetColData();
  // A GetColData callback, when set, decides the exported text; otherwise the prepared Value is
  // returned.
  return getColData ? getColData(*this) : Value;
}

TVortaRow::TVortaRow(TVortaColumns& columns, const TVortaFormats& formats, TGetColDataFunc getColData)
    : columns_(&columns), formats_(&formats), getColData_(std::move(getColData)) {}

TVortaCol& TVortaRow::AddCol(std::string_view name, int colIndex) {
  // Cells are held by unique_ptr so the reference returned stays valid as cells are added.
  auto cell = std::make_unique<TVortaCol>(*this);
  cell->Name = Trim(name);
  cell->ColIndex = colIndex;
  cells_.push_back(std::move(cell));
  return *cells_.back();
}

void TVortaRow::SetValue(std::string_view name, std::string_view text) {
  int i;
  // Names are looked up in the sorted index, whose objects hold cell positions; an unknown name is
  // ignored.
  if (!index_.Find(name, i)) return;
  SetValueAt(static_cast<int>(index_.Objects(i)), text);
}

void TVortaRow::SetValueAt(int i, std::string_view text) {
  // An out-of-range position is ignored rather than reported.
  if (i < 0 || i >= Count()) return;
  TVortaCol& cell = *cells_[static_cast<std::size_t>(i)];
  cell.Value = text;
  cell.TakeValue();
}

void TVortaRow::IndexError(int i) { throw EListError(Format("List index out of bounds (%d)", {i})); }

void TVortaRow::Delete(int i) {
  (void)Items(i);
  cells_.erase(cells_.begin() + i);
}

// One cell per column, in column order, with the name index sorted afterwards so that SetValue can
// find names.
void TVortaRow::Rebuild() {
  Clear();
  for (int i = 0; i < columns_->Count(); ++i) {
    AddCol(columns_->Items(i).Name, i);
    index_.AddObject(columns_->Items(i).Name, i);
  }
  index_.Sort();
}

void TVortaRow::Clear() {
  while (!cells_.empty()) cells_.pop_back();
  index_.Clear();
}
