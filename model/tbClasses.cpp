/*
 * Implements the settings of one export item: its columns, the collection that owns them, and
 * TExportTable with its setters and run-time property table. Each setter goes through Change,
 * ChangeFormat or ChangeDots, which do nothing on an equal value and otherwise store it and call
 * OnChangeEx with the property's name. LoadFields rebuilds the columns from the server's columns,
 * and AddField pairs each one with a new Excel field format. KeepFieldSettings then hands back the
 * settings of same-named old fields, and a failed load restores the old fields and formats. PDF
 * geometry is stored in whole points and converted to PDFPageUnits on every read and write, while
 * StaticClassInfo builds once a table of named properties that use those same readers and setters.
 */
#include "tbClasses.h"

#include <type_traits>
#include <utility>

#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "locale.h"
#include "tbServers.h"
#include "text.h"

// One extension per enumerator: a list of another length does not compile.
const std::array<const char*, AllowedExportCount> ExportExtensions = std::to_array<const char*>(
    {"xls", "doc", "rtf", "html", "txt", "xml", "dbf", "pdf", "csv", "dif", "slk", "tex", "sql", "", ""});

// The bound check covers negative and too-large values alike: 13 (aeClipboard) reads the table's
// own entry, while 15 or -1 returns an empty string without touching the array.
std::string ExportExtension(int type) {
  if (type < 0 || type >= AllowedExportCount) return std::string();
  return ExportExtensions[static_cast<std::size_t>(type)];
}

// Works on a copy and replaces bytes in place, so the length never changes. The cast to unsigned
// char keeps bytes from 0x80 up (parts of multibyte characters) above 0x20, so they survive.
// Example: "a/b\tc" becomes "a_b_c".
std::string SafeFileName(std::string_view name) {
  std::string s(name);
  for (char& ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '/' || b < 0x20 || b == 0x7F) ch = '_';
  }
  return s;
}

// ----------------------------------------------------------------------------------------------
// TExportField

TExportField::TExportField(TExportFields& collection) : Table(collection.Table), collection_(&collection) {}

// A linear search by address; it gives -1 while the field is out of its collection's list, e.g.
// between TakeAll and PutBack.
int TExportField::Index() const { return collection_->IndexOfItem(this); }

void TExportField::AssignFromField(const TField* Field) {
  if (!Field) return;
  // FieldNo counts from 1: the source column at index 0 gives 1.
  FieldNo = Field->Index() + 1;
  FieldName = Field->FieldName;
  Caption = Field->GetDisplayLabel();
  Width = Field->DisplayWidth;
  ColType = FieldTypeToColType(Field);
  // Only right and centre alignments carry over; every other alignment exports as left.
  switch (Field->Alignment) {
    case taRightJustify: Align = ecaRight; break;
    case taCenter: Align = ecaCenter; break;
    default: Align = ecaLeft; break;
  }
  IsBlob = Field->IsBlob();
  // Cleared before the Table check, so a field without a table ends with no format instead of a
  // stale one.
  UserFormat.clear();
  if (!Table) return;
  // The format is the table's current default for the column type, and CustomFormat is left as it
  // is. A field set up here therefore still matches that default, which is what UpdateFieldFormats
  // looks for when the default changes.
  switch (ColType) {
    case ectInteger: UserFormat = Table->IntegerFormat(); break;
    case ectFloat: UserFormat = Table->FloatFormat(); break;
    case ectCurrency: UserFormat = Table->CurrencyFormat(); break;
    case ectDate: UserFormat = Table->DateFormat(); break;
    case ectTime: UserFormat = Table->TimeFormat(); break;
    case ectDateTime: UserFormat = Table->DateTimeFormat(); break;
    default: break;
  }
}

// The same six types that AssignFromField gives a default format; the two lists must stay in step.
bool TExportField::HasUserFormat() const {
  switch (ColType) {
    case ectInteger: case ectFloat: case ectCurrency: case ectDate: case ectTime: case ectDateTime: return true;
    default: return false;
  }
}

// ----------------------------------------------------------------------------------------------
// TExportFields

TExportField& TExportFields::Add() {
  // The new field takes the collection's Table in its constructor, so AssignFromField can read the
  // table's formats.
  items_.push_back(std::make_unique<TExportField>(*this));
  return *items_.back();
}

TExportField& TExportFields::Items(int index) const {
  // Count() is the bound, so on an empty collection every index throws.
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return *items_[static_cast<std::size_t>(index)];
}

// Items is called only for its bound check, so an out-of-range index throws EListError before
// erase could run on a bad iterator.
void TExportFields::Delete(int index) {
  (void)Items(index);
  items_.erase(items_.begin() + index);
}

int TExportFields::IndexOf(std::string_view FieldName) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i]->FieldName, FieldName)) return static_cast<int>(i);
  return -1;
}

int TExportFields::IndexOfItem(const TExportField* field) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == field) return static_cast<int>(i);
  return -1;
}

// std::exchange hands out the whole vector and leaves items_ empty. The fields still point at this
// collection, so PutBack can return them unchanged.
std::vector<std::unique_ptr<TExportField>> TExportFields::TakeAll() { return std::exchange(items_, {}); }

// The fields held now are destroyed when the vector is replaced.
void TExportFields::PutBack(std::vector<std::unique_ptr<TExportField>> Fields) { items_ = std::move(Fields); }

// ----------------------------------------------------------------------------------------------
// TExportTable: construction

TExportTable::TExportTable(bool noAutoExtension)
    : Fields(this), NoAutoExtension(noAutoExtension), xlsFieldFormats_(this), xlsStripFormats_(this) {
  // The locale's settings are read once: later locale changes do not alter these defaults.
  const TFormatSettings& fs = FormatSettings();
  // General and display formats.
  integerFormat_ = "#,###,##0";
  floatFormat_ = "#,###,##0.00";
  dateFormat_ = fs.ShortDateFormat;
  timeFormat_ = fs.ShortTimeFormat;
  dateTimeFormat_ = fs.ShortDateFormat + " " + fs.ShortTimeFormat;
  // Built from the locale: a '.' separator and a currency string "$" give "00.00$".
  currencyFormat_ = "00" + std::string(1, fs.DecimalSeparator) + "00" + fs.CurrencyString;
  booleanTrue_ = "True";
  booleanFalse_ = "False";
  nullString_ = "Null";
  // RTF.
  rtfHeaderFont_.SetStyle(fsBold, true);
  // Excel.
  MakeCaptionFormat(xlsCaptionFormat_);
  // HTML; the colours and the font name come from the classic template.
  SetHTMLTemplate(htClassic);
  // XML.
  std::get<TXMLDeclaration>(options_).StandAlone = false;
  // SQL.
  std::get<TSQLOptions>(options_).CommitAfterScript = true;
  std::get<TSQLOptions>(options_).CommitStatement = "COMMIT;";
  // Text and CSV.
  std::get<TCSVOptions>(options_).CSVComma = ListSeparator();
  // PDF.
  pdfPageUnits_ = unInch;
  pdfPageOrientation_ = poPortrait;
  // The margins are given in inches, which holds only because pdfPageUnits_ was set to unInch just
  // above. ChangeDots rounds each one to whole points, and OnChangeEx is still empty, so nothing
  // is announced during construction.
  SetPDFPageMarginLeft(1.18);
  SetPDFPageMarginBottom(0.79);
  SetPDFPageMarginRight(0.59);
  SetPDFPageMarginTop(0.79);
  // pdfPageFormat_ starts as pfUser, so this is a real change and fills the page width and height
  // in points from the A4 size.
  SetPDFPageFormat(pfA4);
}

TExportTable::~TExportTable() = default;

// ----------------------------------------------------------------------------------------------
// Setters

void TExportTable::Changed(const char* PropName) {
  // Without a handler the change is stored silently.
  if (OnChangeEx) OnChangeEx(this, PropName);
}

template <class T, class V>
void TExportTable::Change(T& field, V&& value, const char* PropName) {
  // Compares before assigning, so a string member set from an equal string_view neither changes
  // nor announces anything.
  if (field == value) return;
  field = std::forward<V>(value);
  Changed(PropName);
}

void TExportTable::ChangeFormat(std::string& field, std::string_view value, TVortaColType colType,
                                const char* PropName) {
  // The fields are moved along before the member is overwritten, because UpdateFieldFormats
  // matches on the old text. For example, when the integer format changes from "#,###,##0" to "0",
  // each integer field without CustomFormat that still shows "#,###,##0" gets "0", and a field
  // with its own format keeps it.
  if (field == value) return;
  std::string newFormat(value);
  UpdateFieldFormats(colType, field, newFormat);
  field = std::move(newFormat);
  Changed(PropName);
}

// #Name gives each notice the property's name, e.g. SetShowFile announces "ShowFile".
#define SIMPLE_SETTER(Name, Type, member) \
  void TExportTable::Set##Name(Type v) { Change(member, v, #Name); }

SIMPLE_SETTER(ShowFile, bool, showFile_)
SIMPLE_SETTER(PrintFile, bool, printFile_)
SIMPLE_SETTER(GoToFirstRecord, bool, goToFirstRecord_)
SIMPLE_SETTER(SkipRecCount, int, skipRecCount_)
SIMPLE_SETTER(ExportRecCount, int, exportRecCount_)
SIMPLE_SETTER(AllowCaptions, bool, allowCaptions_)
SIMPLE_SETTER(BooleanTrue, std::string_view, booleanTrue_)
SIMPLE_SETTER(BooleanFalse, std::string_view, booleanFalse_)
SIMPLE_SETTER(NullString, std::string_view, nullString_)
SIMPLE_SETTER(Header, std::string_view, header_)
SIMPLE_SETTER(Footer, std::string_view, footer_)
SIMPLE_SETTER(HTMLUseMultiFileExport, bool, htmlUseMultiFileExport_)
SIMPLE_SETTER(PDFPageUnits, TVortaUnits, pdfPageUnits_)

#undef SIMPLE_SETTER

void TExportTable::SetIntegerFormat(std::string_view v) { ChangeFormat(integerFormat_, v, ectInteger, "IntegerFormat"); }
void TExportTable::SetFloatFormat(std::string_view v) { ChangeFormat(floatFormat_, v, ectFloat, "FloatFormat"); }
void TExportTable::SetDateFormat(std::string_view v) { ChangeFormat(dateFormat_, v, ectDate, "DateFormat"); }
void TExportTable::SetTimeFormat(std::string_view v) { ChangeFormat(timeFormat_, v, ectTime, "TimeFormat"); }
void TExportTable::SetDateTimeFormat(std::string_view v) {
  ChangeFormat(dateTimeFormat_, v, ectDateTime, "DateTimeFormat");
}
void TExportTable::SetCurrencyFormat(std::string_view v) {
  ChangeFormat(currencyFormat_, v, ectCurrency, "CurrencyFormat");
}

void TExportTable::SetExportType(TAllowedExport v) {
  if (exportType_ == v) return;
  exportType_ = v;
  // The clipboard writes no file; every other type, none included, gives the name its extension.
  if (!NoAutoExtension && !FileName.empty() && v != aeClipboard)
    FileName = ChangeFileExt(FileName, "." + ExportExtension(v));
  // The notice follows the rename, so a handler already sees the new FileName. FileName is a plain
  // field and gets no notice of its own.
  Changed("ExportType");
}

// Works on a copy: the stored options keep their FileRecCount while multi-file export is off, and
// only the returned value shows 0.
THTMLPageSetOptions TExportTable::HTMLPageSet() const {
  THTMLPageSetOptions s = Options<THTMLPageSetOptions>();
  if (!htmlUseMultiFileExport_) s.FileRecCount = 0;
  return s;
}

// The equality check means choosing the current template again does not reapply its colours over
// later edits. When HTMLTemplateRecord gives no record, only the template value changes.
void TExportTable::SetHTMLTemplate(THTMLTemplate v) {
  if (htmlTemplate_ == v) return;
  htmlTemplate_ = v;
  if (const RHTMLTemplate* t = HTMLTemplateRecord(v)) {
    SetHTMLBackgroundColor(t->BackgroundColor);
    SetHTMLLinkColor(t->LinkColor);
    SetHTMLVLinkColor(t->VLinkColor);
    SetHTMLALinkColor(t->ALinkColor);
    SetHTMLFontColor(t->FontColor);
    SetHTMLFontName(t->FontName);
    SetHTMLHeadersRowBgColor(t->HeadersRowBgColor);
    SetHTMLHeadersRowFontColor(t->HeadersRowFontColor);
    SetHTMLTableBgColor(t->TableBgColor);
    SetHTMLTableFontColor(t->TableFontColor);
    SetHTMLOddRowBgColor(t->OddRowBgColor);
  }
  Changed("HTMLTemplate");
}


// The address check keeps a collection from copying itself. After the copy, each field's pointer
// is looked up again by name, so no field keeps pointing at a format of the old contents.
void TExportTable::SetXLSFieldFormats(const TObject& v) {
  if (&v == &xlsFieldFormats_) return;
  xlsFieldFormats_.Assign(v);
  RelinkXLSFieldFormats();
}

// A field whose name has no format in the collection gets a null link.
void TExportTable::RelinkXLSFieldFormats() {
  for (int i = 0; i < Fields.Count(); ++i) {
    TExportField& f = Fields[i];
    int k = xlsFieldFormats_.IndexOf(f.FieldName);
    f.XLSFieldFormat = k >= 0 ? &xlsFieldFormats_[k] : nullptr;
  }
}

// ----------------------------------------------------------------------------------------------
// PDF page geometry

void TExportTable::SetPDFPageFormat(TVortaPageFormat v) {
  // pfUser leaves the stored points as they are, so the width and height setters keep the size
  // just typed.
  if (pdfPageFormat_ == v) return;
  pdfPageFormat_ = v;
  if (v != pfUser) {
    PDFPageWidthDots = InchToDot(PageFormatWidth(v));
    PDFPageHeightDots = InchToDot(PageFormatHeight(v));
  }
  Changed("PDFPageFormat");
}

// The second check skips the notice when the new value rounds to the points already stored.
void TExportTable::ChangeDots(int& dots, double value, const char* PropName) {
  // The value the reader gives is the stored size: writing it back changes nothing (converting it
  // again would lose a point, e.g. 595 points read 8.26 inches, which convert to 594).
  if (DotToUnits(pdfPageUnits_, dots) == value) return;
  int d = UnitsToDot(pdfPageUnits_, value);
  if (d == dots) return;
  dots = d;
  Changed(PropName);
}

// Each reader converts the stored points with the current unit, so switching units changes what is
// read but not what is stored.
double TExportTable::PDFPageWidth() const { return DotToUnits(pdfPageUnits_, PDFPageWidthDots); }
double TExportTable::PDFPageHeight() const { return DotToUnits(pdfPageUnits_, PDFPageHeightDots); }
double TExportTable::PDFPageMarginLeft() const { return DotToUnits(pdfPageUnits_, PDFMarginLeftDots); }
double TExportTable::PDFPageMarginRight() const { return DotToUnits(pdfPageUnits_, PDFMarginRightDots); }
double TExportTable::PDFPageMarginTop() const { return DotToUnits(pdfPageUnits_, PDFMarginTopDots); }
double TExportTable::PDFPageMarginBottom() const { return DotToUnits(pdfPageUnits_, PDFMarginBottomDots); }

// The width is stored first and pfUser set afterwards, so the width notice comes before the format
// notice. The format becomes pfUser even when the points did not change.
void TExportTable::SetPDFPageWidth(double v) {
  ChangeDots(PDFPageWidthDots, v, "PDFPageWidth");
  SetPDFPageFormat(pfUser);
}

void TExportTable::SetPDFPageHeight(double v) {
  ChangeDots(PDFPageHeightDots, v, "PDFPageHeight");
  SetPDFPageFormat(pfUser);
}

void TExportTable::SetPDFPageMarginLeft(double v) { ChangeDots(PDFMarginLeftDots, v, "PDFPageMarginLeft"); }
void TExportTable::SetPDFPageMarginRight(double v) { ChangeDots(PDFMarginRightDots, v, "PDFPageMarginRight"); }
void TExportTable::SetPDFPageMarginTop(double v) { ChangeDots(PDFMarginTopDots, v, "PDFPageMarginTop"); }
void TExportTable::SetPDFPageMarginBottom(double v) { ChangeDots(PDFMarginBottomDots, v, "PDFPageMarginBottom"); }

void TExportTable::SetPDFPageOrientation(TVortaPageOrientation v) {
  if (pdfPageOrientation_ == v) return;
  pdfPageOrientation_ = v;
  // Runs only on a real change, so setting the same orientation twice turns the page once.
  TurnPage(v, PDFPageWidthDots, PDFPageHeightDots, PDFMarginLeftDots, PDFMarginRightDots, PDFMarginTopDots,
           PDFMarginBottomDots);
  Changed("PDFPageOrientation");
}

// ----------------------------------------------------------------------------------------------
// Fields

void TExportTable::UpdateFieldFormats(TVortaColType ColType, const std::string& OldFormat,
                                      const std::string& NewFormat) {
  // Fields with CustomFormat, fields of another type and fields already on another format are left
  // alone.
  for (int i = 0; i < Fields.Count(); ++i) {
    TExportField& f = Fields[i];
    if (!f.CustomFormat && f.ColType == ColType && f.UserFormat == OldFormat) f.UserFormat = NewFormat;
  }
}

void TExportTable::LoadFields() {
  // The fields so far, with the position of each one's Excel format: the new fields of the same
  // names take their settings, and a failed load puts them back.
  std::vector<int> oldFormat;
  // Positions are saved instead of pointers because the formats are cleared below; the restore
  // path and KeepFieldSettings index by them.
  for (int i = 0; i < Fields.Count(); ++i) oldFormat.push_back(xlsFieldFormats_.IndexOfItem(Fields[i].XLSFieldFormat));
  // The old fields leave the collection so that AddField builds the new list from empty, while
  // they stay alive for the restore or for copying their settings.
  std::vector<std::unique_ptr<TExportField>> old = Fields.TakeAll();
  TxlsFieldFormats oldFormats(this);
  oldFormats.Assign(xlsFieldFormats_);
  xlsFieldFormats_.Clear();
  try {
    // Each column the server reports becomes a field and an Excel format through AddField, keeping
    // the two lists in the same order.
    TFieldListEvent onField = [this](TField& f) { AddField(f); };
    if (IsQuery) GetQueryFields(DatabaseName, SQL, onField);
    else GetTableFields(DatabaseName, TableName, onField);
  } catch (...) {
    // The fields added so far are dropped, and the old fields, formats and links are restored.
    // Links are rebuilt by saved position with a bound check, and the error is passed on.
    Fields.PutBack(std::move(old));
    xlsFieldFormats_.Assign(oldFormats);
    for (int i = 0; i < Fields.Count(); ++i) {
      const int k = oldFormat[static_cast<std::size_t>(i)];
      Fields[i].XLSFieldFormat = k >= 0 && k < xlsFieldFormats_.Count() ? &xlsFieldFormats_[k] : nullptr;
    }
    throw;
  }
  // Runs only after a successful load; the old fields are destroyed when old goes out of scope
  // afterwards.
  KeepFieldSettings(old, oldFormat, oldFormats);
}

// Matching takes the first old field of the same name not yet used, so duplicates pair in order:
// two old "ID" fields go to the first and second new "ID". FieldNo, ColType and IsBlob stay those
// of the new column. An own format comes back only while the new type takes one, so a formerly
// integer column that is now text loses it.
void TExportTable::KeepFieldSettings(const std::vector<std::unique_ptr<TExportField>>& Old,
                                     const std::vector<int>& OldFormat, const TxlsFieldFormats& OldFormats) {
  std::vector<bool> taken(Old.size(), false);
  for (int i = 0; i < Fields.Count(); ++i) {
    TExportField& f = Fields[i];
    std::size_t j = 0;
    while (j < Old.size() && (taken[j] || !SameText(Old[j]->FieldName, f.FieldName))) ++j;
    if (j == Old.size()) continue;
    taken[j] = true;
    const TExportField& o = *Old[j];
    f.Caption = o.Caption;
    f.Width = o.Width;
    f.Align = o.Align;
    f.NotExported = o.NotExported;
    if (o.CustomFormat && f.HasUserFormat()) {
      f.CustomFormat = true;
      f.UserFormat = o.UserFormat;
    }
    const int k = OldFormat[j];
    // The new field's Excel format, created in AddField, gets a copy of the old one. Its name is
    // set again after the copy so that it carries the new column's spelling.
    if (f.XLSFieldFormat && k >= 0 && k < OldFormats.Count()) {
      f.XLSFieldFormat->Assign(OldFormats[k]);
      f.XLSFieldFormat->FieldName = f.FieldName;
    }
  }
}

// Each field gets a format of its own, appended at the same position as the field, and is linked
// to it.
void TExportTable::AddField(TField& Field) {
  TExportField& f = Fields.Add();
  f.AssignFromField(&Field);
  TxlsFieldFormat& format = xlsFieldFormats_.Add();
  format.FieldName = Field.FieldName;
  f.XLSFieldFormat = &format;
}

// ----------------------------------------------------------------------------------------------
// Property table

namespace {

using T = TExportTable;

// A value property read and written through the table's reader and setter; V is the type the
// value travels as (int for enumerations and colours).
template <class V, class G, class S>
TPropInfo Prop(const char* name, TTypeKind kind, G get, S set) {
  return MakeProp<T, V>(name, kind, get, set);
}

// An owned object: the reader hands out the object, the setter copies the given one into it
// (a missing object changes nothing).
template <class O, class G, class S>
TPropInfo ObjectProp(const char* name, G get, S set) {
  // The reader returns the owned object itself through a pointer, with const removed for the
  // property interface. A null value passed to the writer is ignored.
  return MakeProp<T, O*>(
      name, TTypeKind::tkClass, [get](const T& t) { return const_cast<O*>(&get(t)); },
      [set](T& t, O* value) {
        if (value) set(t, *value);
      });
}

}  // namespace

// An option's property: its value travels as V (int for ordinals and colours).
template <class V, class O>
TPropInfo OptionProp(const TOptionDescriptor<O>& d, TTypeKind kind) {
  return Prop<V>(
      d.Property, kind, [&d](const T& t) { return std::get<V>(d.Value(t.OptionValues(d))); },
      [&d](T& t, V v) { t.SetOption(d, TOptionValue(v)); });
}

// The options of a struct, each a property by its descriptor.
template <class O>
void AddOptionProps(std::vector<TPropInfo>& props) {
  // Properties are added in the order of the struct's descriptors. Integer and colour options both
  // travel as int with tkInteger, and ordinals travel as int with tkEnumeration.
  for (const TOptionDescriptor<O>& d : O::Options()) {
    switch (d.Kind) {
      case TOptionKind::Bool: props.push_back(OptionProp<bool>(d, TTypeKind::tkBool)); break;
      case TOptionKind::Integer:
      case TOptionKind::Color: props.push_back(OptionProp<int>(d, TTypeKind::tkInteger)); break;
      case TOptionKind::Ordinal: props.push_back(OptionProp<int>(d, TTypeKind::tkEnumeration)); break;
      case TOptionKind::Float: props.push_back(OptionProp<double>(d, TTypeKind::tkFloat)); break;
      case TOptionKind::Char: props.push_back(OptionProp<char>(d, TTypeKind::tkChar)); break;
      case TOptionKind::Text: props.push_back(OptionProp<std::string>(d, TTypeKind::tkString)); break;
    }
  }
}

#define BOOL_PROP(Name) \
  Prop<bool>(#Name, TTypeKind::tkBool, [](const T& t) { return t.Name(); }, [](T& t, bool v) { t.Set##Name(v); })
#define INT_PROP(Name) \
  Prop<int>(#Name, TTypeKind::tkInteger, [](const T& t) { return t.Name(); }, [](T& t, int v) { t.Set##Name(v); })
#define STR_PROP(Name)                                                                     \
  Prop<std::string>(#Name, TTypeKind::tkString, [](const T& t) { return t.Name(); }, \
                    [](T& t, std::string v) { t.Set##Name(v); })
#define ENUM_PROP(Name, E)                                                                         \
  Prop<int>(#Name, TTypeKind::tkEnumeration, [](const T& t) { return static_cast<int>(t.Name()); }, \
            [](T& t, int v) { t.Set##Name(static_cast<E>(v)); })
#define FLOAT_PROP(Name)                                                                    \
  Prop<double>(#Name, TTypeKind::tkFloat, [](const T& t) { return t.Name(); }, \
               [](T& t, double v) { t.Set##Name(v); })
#define OBJECT_PROP(Name, O) \
  ObjectProp<O>(#Name, [](const T& t) -> const O& { return t.Name(); }, [](T& t, const O& v) { t.Set##Name(v); })

// Built once, on the first call, as a function-local static. The order of the published properties
// is the order in which this vector is filled: general and format properties first, then each
// output format's group.
const TClassInfo& TExportTable::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TExportTable", &TObject::StaticClassInfo());
    std::vector<TPropInfo> props{
             BOOL_PROP(ShowFile),
             BOOL_PROP(PrintFile),
             ENUM_PROP(ExportType, TAllowedExport),
             BOOL_PROP(GoToFirstRecord),
             INT_PROP(SkipRecCount),
             INT_PROP(ExportRecCount),
             BOOL_PROP(AllowCaptions),
             STR_PROP(IntegerFormat),
             STR_PROP(FloatFormat),
             STR_PROP(DateFormat),
             STR_PROP(TimeFormat),
             STR_PROP(DateTimeFormat),
             STR_PROP(CurrencyFormat),
             STR_PROP(BooleanTrue),
             STR_PROP(BooleanFalse),
             STR_PROP(NullString),
             STR_PROP(Header),
             STR_PROP(Footer),
             OBJECT_PROP(RTFDefaultFont, TFont),
             OBJECT_PROP(RTFHeaderFont, TFont)};
    AddOptionProps<TRTFPageOptions>(props);
    AddOptionProps<TXLSSheetOptions>(props);
    props.insert(props.end(), {
             OBJECT_PROP(XLSFieldFormats, TxlsFieldFormats),
             OBJECT_PROP(XLSHeaderFormat, TxlsFormat),
             OBJECT_PROP(XLSCaptionFormat, TxlsFormat),
             OBJECT_PROP(XLSAggregateFormat, TxlsFormat),
             OBJECT_PROP(XLSFooterFormat, TxlsFormat),
             OBJECT_PROP(XLSStripFormats, TxlsFormats)});
    AddOptionProps<THTMLPageOptions>(props);
    props.push_back(BOOL_PROP(HTMLUseMultiFileExport));
    AddOptionProps<THTMLPageSetOptions>(props);
    props.insert(props.end(), {
             ENUM_PROP(HTMLTemplate, THTMLTemplate)});
    AddOptionProps<THTMLBodyOptions>(props);
    AddOptionProps<THTMLTableSpacing>(props);
    AddOptionProps<THTMLTableLook>(props);
    AddOptionProps<TXMLDeclaration>(props);
    AddOptionProps<TSQLOptions>(props);
    AddOptionProps<TTXTOptions>(props);
    AddOptionProps<TCSVOptions>(props);
    props.insert(props.end(), {
             OBJECT_PROP(PDFHeaderFont, TPDFFont),
             OBJECT_PROP(PDFCaptionFont, TPDFFont),
             OBJECT_PROP(PDFDataFont, TPDFFont),
             OBJECT_PROP(PDFFooterFont, TPDFFont)});
    AddOptionProps<TPDFTableSpacing>(props);
    props.insert(props.end(), {
             ENUM_PROP(PDFPageFormat, TVortaPageFormat),
             FLOAT_PROP(PDFPageWidth),
             FLOAT_PROP(PDFPageHeight),
             ENUM_PROP(PDFPageUnits, TVortaUnits),
             ENUM_PROP(PDFPageOrientation, TVortaPageOrientation),
             FLOAT_PROP(PDFPageMarginLeft),
             FLOAT_PROP(PDFPageMarginRight),
             FLOAT_PROP(PDFPageMarginTop),
             FLOAT_PROP(PDFPageMarginBottom),
             MakeProp<T, TetExNotifyEvent>(
                 "OnChangeEx", TTypeKind::tkMethod, [](const T& t) { return t.OnChangeEx; },
                 [](T& t, TetExNotifyEvent e) { t.OnChangeEx = std::move(e); }),
         });
    // Properties are added to the class info in the order they were gathered.
    for (TPropInfo& p : props) ci.Add(std::move(p));
    return ci;
  }();
  return info;
}
