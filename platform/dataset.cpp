/*
 * Implements field type names and kinds, name lookup, the generic row count and the in-memory data
 * set. A TField holds no value: it reads the current row by calling back into its owning data set
 * with its own index. TMemDataSet stores rows as vectors of optional strings with a zero-based
 * cursor cur_. Each of its cursor and value methods first throws if the set is closed.
 */
#include "dataset.h"

#include "format.h"
#include "text.h"

const char* FieldTypeName(TFieldType t) {
  static const char* const names[] = {
      "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
      "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
      "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
      "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
      "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd"};
  auto i = static_cast<std::size_t>(t);
  // The names follow the enum's order, so a new enum value needs its name at the same place;
  // values past the table read as "ftUnknown".
  return i < sizeof names / sizeof names[0] ? names[i] : "ftUnknown";
}

bool TField::IsBlob() const {
  switch (DataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob:
      return true;
    default:
      return false;
  }
}
// Every memo type is also one of IsBlob's types.
bool TField::IsMemo() const { return DataType == ftMemo || DataType == ftFmtMemo || DataType == ftOraClob; }
std::string TField::AsString() const { return owner_->FieldText(index_); }

void TDataSet::IndexError(int i) { throw EListError(Format("List index out of bounds (%d)", {i})); }
TField* TDataSet::FindField(std::string_view name) const {
  for (const auto& f : fields_)
    if (SameText(f->FieldName, name)) return f.get();
  return nullptr;
}
TField& TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(Format("Field '%s' not found", {std::string(name)}));
  return *f;
}
TField& TDataSet::AddField(std::string name, TFieldType type, int size) {
  // The index is the count before adding, so it equals the field's position in fields_. The
  // unique_ptr keeps TField addresses stable as the vector grows.
  auto f = std::make_unique<TField>(*this, FieldCount());
  f->FieldName = std::move(name);
  f->DataType = type;
  f->Size = size;
  fields_.push_back(std::move(f));
  return *fields_.back();
}

// ---------------------------------------------------------------------------------------------
TField& TMemDataSet::AddFieldDef(std::string name, TFieldType type, int size, int displayWidth) {
  TField& f = AddField(std::move(name), type, size);
  // For example, size 20 with no display width gives 20, and size 0 gives 10.
  f.DisplayWidth = displayWidth > 0 ? displayWidth : (size > 0 ? size : 10);
  if (type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint || type == ftFloat ||
      type == ftCurrency || type == ftBCD || type == ftAutoInc)
    f.Alignment = taRightJustify;
  return f;
}
std::int64_t TDataSet::RowCount() {
  // The bookmark is taken first so that the cursor can return after counting. It is freed on both
  // paths, and a failure is rethrown after freeing.
  const TBookmark mark = GetBookmark();
  std::int64_t count = 0;
  try {
    for (First(); !Eof(); Next()) ++count;
    GotoBookmark(mark);
  } catch (...) {
    FreeBookmark(mark);
    throw;
  }
  FreeBookmark(mark);
  return count;
}

void TMemDataSet::AppendRow(Row row) {
  // Short rows are padded with std::nullopt (NULL) and long ones are cut to the field count, so
  // fields must be defined before rows are appended.
  row.resize(static_cast<std::size_t>(FieldCount()));
  rows_.push_back(std::move(row));
}
void TMemDataSet::CheckActive() const {
  if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}
bool TMemDataSet::IsEmpty() {
  CheckActive();
  return rows_.empty();
}
void TMemDataSet::First() {
  CheckActive();
  cur_ = 0;
}
void TMemDataSet::Next() {
  CheckActive();
  // The cursor stops at RecordCount, the Eof position, however often Next is called.
  if (cur_ < RecordCount()) ++cur_;
}
bool TMemDataSet::Eof() {
  CheckActive();
  return cur_ >= RecordCount();
}
TBookmark TMemDataSet::GetBookmark() {
  CheckActive();
  return cur_;
}
void TMemDataSet::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  // The cursor is not range-checked here; reading a value at an outside position throws "No
  // current record" in Current.
  cur_ = static_cast<int>(bookmark);
}
const TMemDataSet::Row& TMemDataSet::Current() {
  CheckActive();
  if (cur_ < 0 || cur_ >= RecordCount()) throw EDatabaseError("No current record");
  return rows_[static_cast<std::size_t>(cur_)];
}
// at() throws std::out_of_range for an index past the row's values.
bool TMemDataSet::FieldIsNull(int index) { return !Current().at(static_cast<std::size_t>(index)).has_value(); }
std::string TMemDataSet::FieldText(int index) {
  const auto& v = Current().at(static_cast<std::size_t>(index));
  // NULL and an empty string both give empty text; only FieldIsNull tells them apart.
  return v ? *v : std::string();
}
