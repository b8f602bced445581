// The column model, rows and cells.
#include <any>

#include "Vorta.h"
#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

// The value of the first line of list whose name equals name (without regard to case).
bool FindEntry(const TStringList& list, std::string_view name, std::string& value) {
  int i = list.IndexOfName(name);
  if (i < 0) return false;
  value = list.ValueFromIndex(i);
  return true;
}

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
  out.Clear();
  TStringList* list = nullptr;
  if (ReadSetting(owner, name, list) && list) out.Assign(*list);
}

}  // namespace

TVortaColumns::TVortaColumns(TObject& owner, TNormalizeFunc normalize)
    : owner_(&owner), normalize_(std::move(normalize)) {}

void TVortaColumns::ReadOwnerSettings() {
  const TObject& o = *owner_;
  ReadList(o, "ExportedFields", ExportedFields);
  ExportSource = esDataSet;
  ReadSetting(o, "ExportSource", ExportSource);
  dataSet_ = nullptr;
  ReadSetting(o, "DataSet", dataSet_);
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

void TVortaColumns::Fill(bool includeBlobs) {
  ReadOwnerSettings();
  // Only data sets are sources here; the other kinds have no columns.
  if (ExportSource != esDataSet || !dataSet_) return;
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
      if (field && !includeBlobs && field->IsBlob() && !field->IsMemo()) field = nullptr;
    }
    if (!field || (OnlyVisibleFields && !field->Visible)) continue;

    TVortaColumn& c = Add();
    c.Index = field->Index();
    c.Name = field->FieldName;
    c.ColType = FieldTypeToColType(field);
    std::string entry;
    c.Caption = FindEntry(Captions, c.Name, entry) ? entry : field->GetDisplayLabel();
    if (FindEntry(ColumnsWidth, c.Name, entry)) c.Width = StrToIntDef(Trim(entry), 0);
    else c.Width = field->DisplayWidth;
    c.Format = Formats ? Formats->FormatForColType(c.ColType) : std::string();
    if (FindEntry(UserFormats, c.Name, entry)) c.Format = entry;
    c.Align = ecaLeft;
    if (IsPublishedProp(*owner_, "ColumnsAlign")) {
      if (FindEntry(ColumnsAlign, c.Name, entry)) {
        char a = entry.empty() ? 'L' : static_cast<char>(entry[0] & ~0x20);
        c.Align = a == 'C' ? ecaCenter : a == 'R' ? ecaRight : ecaLeft;
      } else if (c.ColType <= ectCurrency) {
        c.Align = ecaRight;
      } else if (c.ColType == ectBoolean) {
        c.Align = ecaCenter;
      }
    }
    c.SQLType = FieldSQLType(field);
    c.IsString = c.ColType == ectString;
    c.Length = c.IsString ? (field->Size > 254 ? 254 : field->Size) : 0;
    c.IsNumeric = c.ColType <= ectDateTime;
    c.IsDigital = c.ColType <= ectCurrency;
    c.IsBlob = field->IsBlob();
    c.IsMemo = field->IsMemo();
    c.IsVisible = field->Visible;
  }
}

std::string TVortaColumns::GetSourceValue(int i) const {
  std::string out;
  ReadSourceValue(i, out);
  return out;
}

void TVortaColumns::CalcColWidths() {
  for (auto& c : items_) {
    int len = static_cast<int>(Utf8Length(c->Caption));
    if (len > c->Width) c->Width = len;
  }
  if (!dataSet_) return;
  TDataSet& ds = *dataSet_;
  TBookmark mark = ds.GetBookmark();
  try {
    ds.First();
    for (int k = 0; k < SkipRecCount && !ds.Eof(); ++k) ds.Next();
    int counter = 0;
    while (!ds.Eof() && (ExportRecCount == 0 || ExportRecCount > counter)) {
      for (int i = 0; i < Count(); ++i) {
        int len = static_cast<int>(Utf8Length(GetSourceValue(i)));
        if (len > items_[static_cast<std::size_t>(i)]->Width) items_[static_cast<std::size_t>(i)]->Width = len;
      }
      ds.Next();
      ++counter;
      if (OnFetchedRecord) OnFetchedRecord(owner_, counter);
    }
  } catch (...) {
    ds.GotoBookmark(mark);
    ds.FreeBookmark(mark);
    throw;
  }
  ds.GotoBookmark(mark);
  ds.FreeBookmark(mark);
}

int TVortaColumns::IndexOfName(std::string_view name) const {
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
  items_.push_back(std::make_unique<TVortaColumn>());
  return *items_.back();
}

void TVortaColumns::IndexError(int i) { throw EListError(Format("List index out of bounds (%d)", {i})); }

// ----------------------------------------------------------------------------------------------
bool TVortaCol::PrepareExportValue(bool formatted) {
  TVortaRow& row = *row_;
  TVortaColumns& cols = row.Columns();
  const TNormalizeFunc& normalize = cols.Normalize();
  if (cols.IsNull(ColIndex)) {
    const std::string& null = row.Formats().NullString();
    if (normalize)
      Value = normalize(null);
    else
      Value = null;
    return true;
  }
  if (formatted && ColIndex >= 0 && ColIndex < cols.Count()) {
    const TVortaColumn& c = cols[ColIndex];
    if (normalize) {
      Value = FormatValue(Value, c.Format, c.ColType, normalize);
    } else if (c.ColType >= ectInteger && c.ColType <= ectDateTime) {
      // Numbers, dates and times (other texts show as they are) are written into the scratch text,
      // which is swapped in: neither allocates once a few rows have passed.
      scratch_.clear();
      AppendFormattedValue(Value, c.Format, c.ColType, scratch_);
      Value.swap(scratch_);
    }
  }
  return false;
}

std::string TVortaCol::GetExportValue(bool formatted) {
  PrepareExportValue(formatted);
  const TGetColDataFunc& getColData = row_->GetColData();
  return getColData ? getColData(*this) : Value;
}

TVortaRow::TVortaRow(TVortaColumns& columns, const TVortaFormats& formats, TGetColDataFunc getColData)
    : columns_(&columns), formats_(&formats), getColData_(std::move(getColData)) {}

TVortaCol& TVortaRow::AddCol(std::string_view name, int colIndex) {
  auto cell = std::make_unique<TVortaCol>(*this);
  cell->Name = Trim(name);
  cell->ColIndex = colIndex;
  cells_.push_back(std::move(cell));
  return *cells_.back();
}

void TVortaRow::SetValue(std::string_view name, std::string_view text) {
  int i;
  if (!index_.Find(name, i)) return;
  SetValueAt(static_cast<int>(index_.Objects(i)), text);
}

void TVortaRow::SetValueAt(int i, std::string_view text) {
  if (i < 0 || i >= Count()) return;
  cells_[static_cast<std::size_t>(i)]->Value = Trim(text);
}

void TVortaRow::IndexError(int i) { throw EListError(Format("List index out of bounds (%d)", {i})); }

void TVortaRow::Delete(int i) {
  (void)Items(i);
  cells_.erase(cells_.begin() + i);
}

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
