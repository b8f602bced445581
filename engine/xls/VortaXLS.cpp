// The spreadsheet exporter: sheets, the sheet layout and the workbook export loop.
#include "VortaXLS.h"

#include <cmath>

#include "XlsWriter.h"
#include "XlsRecords.h"
#include "datetime.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "numfmt.h"
#include "servernumber.h"
#include "text.h"

namespace {

// ----------------------------------------------------------------------------------------------
// Property table helpers

template <class C, class V, class M>
TPropInfo FieldProp(const char* name, TTypeKind kind, M C::*member) {
  // V is the value type the property table publishes, and M is the member's own type.
  return MemberProp<C, V>(name, kind, member);
}

template <class C>
TPropInfo ListProp(const char* name, TStringList C::*member) {
  return ListMemberProp(name, member);
}

// An owned object: the getter hands out the object, the setter copies the given one into it.
template <class C, class T>
TPropInfo OwnedProp(const char* name, T C::*member) {
  // The getter hands out the member's address, so a caller edits the sheet's own object in place.
  return MakeProp<C, T*>(
      name, TTypeKind::tkClass, [member](const C& o) { return const_cast<T*>(&(o.*member)); },
      [member](C& o, T* value) {
        // A null value, or the member itself, changes nothing. Any other object is copied in with
        // Assign.
        if (value && value != &(o.*member)) (o.*member).Assign(*value);
      });
}

template <class C, class E>
TPropInfo EventProp(const char* name, E C::*member) {
  return EventMemberProp(name, member);
}

// Converts a data cell's number text; false for texts that are no finite number.
bool NumberOf(std::string_view text, double& value) {
  if (!TryStrToFloat(text, value) || !std::isfinite(value)) return false;
  // Negative zero compares equal to 0, so this assignment replaces it with positive zero.
  if (value == 0) value = 0;  // no negative zero
  return true;
}

// The pieces of a header or footer line: the texts before each TAB, a TAB appended to a line
// that does not end with one.
std::vector<std::string> LinePieces(const std::string& line) {
  // Examples: "a\tb" gives {"a","b"}, "a\t" gives {"a"}, "a\t\tb" gives {"a","","b"}, "\t" gives
  // {""}, and an empty line gives no pieces.
  std::vector<std::string> pieces;
  if (line.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      pieces.push_back(line.substr(start));
      break;
    }
    pieces.push_back(line.substr(start, tab - start));
    start = tab + 1;
    // A TAB at the very end closes the line without adding an empty piece.
    if (start >= line.size()) break;
  }
  return pieces;
}

// The number of rows a header or footer writes: the given count, or the number of lines.
int LineCount(const TStringList& lines, int count) { return count != 0 ? count : lines.Count(); }

// What decides the width of a number text's formatted form: its sign, its whole digits, its
// decimals, and whether its whole digits are all nines (rounding may add one). -1 for a text of
// another form (an exponent, very many digits), which is always measured.
constexpr int kWidthKeys = 8192;
// The key's bits are: bit 0 the sign, bit 1 all nines, bits 2–7 the count of whole digits (at most
// 63), and bits 8–12 the count of decimals (at most 31). Every key is therefore below kWidthKeys.
// Example: "-99.5" gives 1 + 2 + (2 << 2) + (1 << 8) = 267.
int NumberWidthKey(std::string_view t, char separator) {
  TServerNumber n;
  // The text is read with the configured decimal separator first, then with '.' when that
  // separator differs.
  if (!ReadServerNumber(t, separator, n) && (separator == '.' || !ReadServerNumber(t, '.', n))) return -1;
  if (!n.Finite() || !n.Exponent.empty()) return -1;
  const std::string_view whole = n.SignificantWhole();
  if (whole.size() > 63 || n.Fraction.size() > 31) return -1;
  const bool nines = whole.find_first_not_of('9') == std::string_view::npos;
  return (n.Negative() ? 1 : 0) | (nines ? 2 : 0) | (static_cast<int>(whole.size()) << 2) |
         (static_cast<int>(n.Fraction.size()) << 8);
}

// What decides the width of a date and time in a pattern: month and weekday (their names), and
// whether day, hour (24 and 12 hours), minute and second have two digits.
int DateWidthKey(TDateTime v) {
  int y = 0, m = 1, d = 1, h = 0, n = 0, sec = 0, ms = 0;
  DecodeDate(v, y, m, d);
  DecodeTime(v, h, n, sec, ms);
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  // A mixed-radix key: month 0–11, then weekday times 12, then each two-digit flag doubling the
  // weight from 84 upward. The largest key is 2687, inside kWidthKeys. Example: month 3, weekday
  // 1, day 15, 9:30:05 gives 2 + 0 + 84 + 672 = 758.
  return (m - 1) + 12 * (DayOfWeek(v) - 1) + 84 * (d >= 10) + 168 * (h >= 10) + 336 * (h12 >= 10) + 672 * (n >= 10) +
         1344 * (sec >= 10);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// TxlsSheet

TxlsSheet::TxlsSheet(TxlsSheets* collection)
    : FieldFormats(this), StripStyles(this), collection_(collection) {
  // Column texts are normalised by the exporter while the sheet belongs to one; a detached sheet
  // leaves them unchanged.
  columns_ = std::make_unique<TVortaColumns>(*this, [this](const std::string& s) {
    TVortaXLS* e = Exporter();
    return e ? e->NormalizeText(s) : s;
  });
  // Each row cell takes its column's Value.
  row_ = std::make_unique<TVortaRow>(*columns_, Formats, [](TVortaCol& c) { return c.Value; });
  // The columns count rows through the sheet's data counter, which the export loop resets and
  // advances.
  columns_->SetRowCounter(&dataCounter_);
}

TxlsSheet::~TxlsSheet() = default;

const TClassInfo& TxlsSheet::StaticClassInfo() {
  using S = TxlsSheet;
  // The property table is built once, on first use, and then shared.
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsSheet", &TObject::StaticClassInfo());
    ci.Add(FieldProp<S, bool>("AutoCalcColWidth", TTypeKind::tkBool, &S::AutoCalcColWidth));
    ci.Add(FieldProp<S, std::string>("Title", TTypeKind::tkString, &S::Title));
    ci.Add(OwnedProp("Options", &S::Options));
    ci.Add(OwnedProp("FieldFormats", &S::FieldFormats));
    ci.Add(OwnedProp("StripStyles", &S::StripStyles));
    ci.Add(FieldProp<S, int>("StripType", TTypeKind::tkEnumeration, &S::StripType));
    ci.Add(FieldProp<S, int>("ExportSource", TTypeKind::tkEnumeration, &S::ExportSource));
    ci.Add(MakeProp<S, TDataSet*>(
        "DataSet", TTypeKind::tkClass, [](const S& s) { return s.DataSet; }, [](S& s, TDataSet* d) { s.DataSet = d; }));
    ci.Add(MakeProp<S, TListView*>(
        "ListView", TTypeKind::tkClass, [](const S& s) { return s.ListView; },
        [](S& s, TListView* v) { s.ListView = v; }));
    ci.Add(MakeProp<S, TDBGrid*>(
        "DBGrid", TTypeKind::tkClass, [](const S& s) { return s.DBGrid; }, [](S& s, TDBGrid* g) { s.DBGrid = g; }));
    ci.Add(MakeProp<S, TStringGrid*>(
        "StringGrid", TTypeKind::tkClass, [](const S& s) { return s.StringGrid; },
        [](S& s, TStringGrid* g) { s.StringGrid = g; }));
    ci.Add(FieldProp<S, int>("HeaderRows", TTypeKind::tkInteger, &S::HeaderRows));
    ci.Add(FieldProp<S, int>("StartDataCol", TTypeKind::tkInteger, &S::StartDataCol));
    ci.Add(FieldProp<S, int>("FooterRows", TTypeKind::tkInteger, &S::FooterRows));
    ci.Add(ListProp("ExportedFields", &S::ExportedFields));
    ci.Add(ListProp("Header", &S::Header));
    ci.Add(ListProp("Captions", &S::Captions));
    ci.Add(ListProp("Footer", &S::Footer));
    ci.Add(OwnedProp("Formats", &S::Formats));
    ci.Add(ListProp("UserFormats", &S::UserFormats));
    ci.Add(ListProp("ColumnsWidth", &S::ColumnsWidth));
    ci.Add(FieldProp<S, bool>("AllowCaptions", TTypeKind::tkBool, &S::AllowCaptions));
    ci.Add(FieldProp<S, bool>("GoToFirstRecord", TTypeKind::tkBool, &S::GoToFirstRecord));
    ci.Add(FieldProp<S, int>("ExportRecCount", TTypeKind::tkInteger, &S::ExportRecCount));
    ci.Add(FieldProp<S, int>("SkipRecCount", TTypeKind::tkInteger, &S::SkipRecCount));
    ci.Add(FieldProp<S, bool>("CurrentRecordOnly", TTypeKind::tkBool, &S::CurrentRecordOnly));
    ci.Add(FieldProp<S, bool>("OnlyVisibleFields", TTypeKind::tkBool, &S::OnlyVisibleFields));
    ci.Add(FieldProp<S, bool>("AutoCalcStrType", TTypeKind::tkBool, &S::AutoCalcStrType));
    ci.Add(FieldProp<S, int>("CaptionRow", TTypeKind::tkInteger, &S::CaptionRow));
    ci.Add(FieldProp<S, bool>("Exported", TTypeKind::tkBool, &S::Exported));
    return ci;
  }();
  return info;
}

void TxlsSheet::Assign(const TObject& source) {
  // Only another TxlsSheet is accepted. Source pointers are copied, so both sheets read the same
  // source, which neither owns. Exported is not copied.
  const auto* s = dynamic_cast<const TxlsSheet*>(&source);
  if (!s) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (s == this) return;
  AutoCalcColWidth = s->AutoCalcColWidth;
  Title = s->Title;
  Options.Assign(s->Options);
  FieldFormats.Assign(s->FieldFormats);
  StripStyles.Assign(s->StripStyles);
  StripType = s->StripType;
  ExportSource = s->ExportSource;
  DataSet = s->DataSet;
  ListView = s->ListView;
  DBGrid = s->DBGrid;
  StringGrid = s->StringGrid;
  HeaderRows = s->HeaderRows;
  StartDataCol = s->StartDataCol;
  FooterRows = s->FooterRows;
  ExportedFields.Assign(s->ExportedFields);
  Header.Assign(s->Header);
  Captions.Assign(s->Captions);
  Footer.Assign(s->Footer);
  Formats.Assign(s->Formats);
  UserFormats.Assign(s->UserFormats);
  ColumnsWidth.Assign(s->ColumnsWidth);
  AllowCaptions = s->AllowCaptions;
  GoToFirstRecord = s->GoToFirstRecord;
  ExportRecCount = s->ExportRecCount;
  SkipRecCount = s->SkipRecCount;
  CurrentRecordOnly = s->CurrentRecordOnly;
  OnlyVisibleFields = s->OnlyVisibleFields;
  AutoCalcStrType = s->AutoCalcStrType;
  CaptionRow = s->CaptionRow;
}

void TxlsSheet::AssignFromExporter() {
  // Throws when the sheet belongs to no exporter. The exporter's settings are copied into the
  // sheet, with the title taken from its options. Exported is left as it is.
  TVortaXLS& e = Owner();
  AutoCalcColWidth = e.AutoCalcColWidth;
  Title = e.Options.SheetTitle();
  Options.Assign(e.Options);
  FieldFormats.Assign(e.FieldFormats);
  StripType = e.StripType;
  StripStyles.Assign(e.StripStyles);
  ExportSource = e.ExportSource;
  DataSet = e.DataSet;
  ListView = e.ListView;
  DBGrid = e.DBGrid;
  StringGrid = e.StringGrid;
  ExportedFields.Assign(e.ExportedFields);
  HeaderRows = e.HeaderRows;
  StartDataCol = e.StartDataCol;
  FooterRows = e.FooterRows;
  Header.Assign(e.Header);
  Captions.Assign(e.Captions);
  Footer.Assign(e.Footer);
  Formats.Assign(e.Formats);
  UserFormats.Assign(e.UserFormats);
  ColumnsWidth.Assign(e.ColumnsWidth);
  AllowCaptions = e.AllowCaptions;
  GoToFirstRecord = e.GoToFirstRecord;
  ExportRecCount = e.ExportRecCount;
  SkipRecCount = e.SkipRecCount;
  CurrentRecordOnly = e.CurrentRecordOnly;
  OnlyVisibleFields = e.OnlyVisibleFields;
  AutoCalcStrType = e.AutoCalcStrType;
  CaptionRow = e.CaptionRow;
}

// An untitled sheet is named by its class.
std::string TxlsSheet::GetDisplayName() const { return Title.empty() ? ClassName() : Title; }

TVortaXLS* TxlsSheet::Exporter() const { return collection_ ? collection_->GetOwner() : nullptr; }

int TxlsSheet::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TVortaXLS& TxlsSheet::Owner() const {
  TVortaXLS* e = Exporter();
  if (!e) throw Exception(Format("Sheet %s belongs to no spreadsheet exporter", {GetDisplayName()}));
  return *e;
}

TVXLSWriter& TxlsSheet::Writer() const { return Owner().XLSWriter(); }

int TxlsSheet::GetXFIndex(std::string_view formatText, const TxlsFormat* format) {
  // Every XF a sheet asks for starts from the font of its data format.
  return Writer().GetXFIndex(formatText, format, Options.DataFormat().Font());
}

// Source access --------------------------------------------------------------------------------

std::string TxlsSheet::SourceAssignedError() const {
  // Returns an empty text when the source is assigned.
  if (!Source().Assigned()) return Format("Export source (%s) is not assigned", {ExportSourceName(ExportSource)});
  return std::string();
}

bool TxlsSheet::SourceIsActive() const { return Source().Active(); }
bool TxlsSheet::SourceIsEmpty() const { return Source().IsEmpty(); }
bool TxlsSheet::SourceEof() const { return Source().Eof(dataCounter_, SkipRecCount, ExportRecCount); }

// Layout ---------------------------------------------------------------------------------------

int TxlsSheet::HeaderLineCount() const { return LineCount(Header, HeaderRows); }
int TxlsSheet::FooterLineCount() const { return LineCount(Footer, FooterRows); }

// Only aggregates of fields that appear among the built columns count, so this must run after
// BuildColumns.
bool TxlsSheet::HasAggregates() const {
  for (int k = 0; k < FieldFormats.Count(); ++k) {
    const TxlsFieldFormat& f = FieldFormats[k];
    if (f.Aggregate != aggNone && columns_->IndexOfName(f.FieldName) >= 0) return true;
  }
  return false;
}

void TxlsSheet::BuildColumns() {
  // The row is rebuilt after the columns, so that its cells match them. CheckSheets calls this,
  // and Prepare calls it again.
  columns_->Clear();
  columns_->Fill(false);
  row_->Rebuild();
}

void TxlsSheet::Prepare() {
  // Resets the counters of a previous run, so a sheet can be exported again.
  rowCounter_ = 0;
  colCount_ = 0;
  dataCounter_ = 0;
  firstDataRow_ = 0;
  BuildColumns();
  if (std::string leftOut = columns_->LeftOutBinaryWarning(); !leftOut.empty()) {
    TVortaXLS& e = Owner();
    // With several sheets, the warning names the sheet it belongs to.
    e.AddWarning(e.Sheets.Count() > 1 ? "sheet \"" + Title + "\": " + leftOut : leftOut);
  }

  const int sheet = Index();
  const int n = columns_->Count();
  // Cut texts are counted per sheet column, including header and before-data columns, so the
  // vector spans every column a sheet has.
  cutTexts_.assign(static_cast<std::size_t>(XlsMaxCols), 0);
  widthKeys_.assign(static_cast<std::size_t>(n), {});
  TXlsFormatRegistry& reg = Writer().Registry();
  // Strip types without strip styles behave as no strip.
  const int styles = StripStyles.Count();
  // A strip type with no strip styles is treated as no strip.
  const int stripType = styles > 0 ? StripType : ssNone;
  if (stripType == ssCol) {
    for (int i = 0; i < n; ++i) {
      // Column strips cycle through the styles: with 3 styles, column 4 takes style 1.
      int xf = GetXFIndex(columns_->Items(i).Format, &StripStyles[i % styles]);
      reg.StripXFs().Add(sheet, i, reg.XFormat(xf));
    }
  } else if (stripType == ssRow) {
    for (int k = 0; k < styles; ++k)
      for (int i = 0; i < n; ++i) {
        int xf = GetXFIndex(columns_->Items(i).Format, &StripStyles[k]);
        // Each column-and-style pair is registered under the key i + 1000k. Column 3 with style 2
        // is stored as 2003.
        reg.StripXFs().Add(sheet, i + 1000 * k, reg.XFormat(xf));
      }
  } else {
    for (int i = 0; i < n; ++i) {
      const TVortaColumn& c = columns_->Items(i);
      int f = FieldFormats.IndexOf(c.Name);
      int xf = GetXFIndex(c.Format, f >= 0 ? &FieldFormats[f] : nullptr);
      // A field whose XF is the default one, or whose name is already registered for this sheet,
      // adds nothing. With duplicate names, the first column's XF is the one kept.
      if (xf != XlsDefaultXF && reg.FieldXFs().IndexOf(sheet, c.Name) < 0)
        reg.FieldXFs().Add(sheet, c.Name, reg.XFormat(xf));
    }
  }

  // The lists do not change while the sheet is written: look each column up once.
  fieldXF_.assign(static_cast<std::size_t>(n), XlsDefaultXF);
  colStripXF_.assign(static_cast<std::size_t>(n), XlsDefaultXF);
  // Row-strip XFs are laid out style by style: style k, column i is entry k × n + i.
  rowStripXF_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(styles), XlsDefaultXF);
  for (int i = 0; i < n; ++i) {
    fieldXF_[static_cast<std::size_t>(i)] = reg.FieldXFs().FindXF(sheet, columns_->Items(i).Name);
    if (stripType == ssCol) colStripXF_[static_cast<std::size_t>(i)] = reg.StripXFs().FindXF(sheet, i);
    if (stripType == ssRow)
      for (int k = 0; k < styles; ++k)
        rowStripXF_[static_cast<std::size_t>(k * n + i)] = reg.StripXFs().FindXF(sheet, i + 1000 * k);
  }
}

void TxlsSheet::WriteText(int row, int col, int xf, std::string_view text) {
  if (!TXlsSharedStrings::IsTooLong(text)) {
    Writer().WriteLabel(row, col, xf, text);
    return;
  }
  // Columns outside the counted range are written cut but not counted.
  if (col >= 0 && static_cast<std::size_t>(col) < cutTexts_.size()) ++cutTexts_[static_cast<std::size_t>(col)];
  // Texts longer than a cell holds are cut to the longest prefix of XlsMaxStringChars UTF-16
  // units.
  Writer().WriteLabel(row, col, xf, text.substr(0, XlsUtf16Prefix(text, XlsMaxStringChars)));
}

void TxlsSheet::ReportCutTexts() {
  TVortaXLS& e = Owner();
  for (std::size_t col = 0; col < cutTexts_.size(); ++col) {
    const int n = cutTexts_[col];
    if (n == 0) continue;
    // Converts a sheet column to a data column. With StartDataCol 2, sheet column 5 is data column
    // 3 and is named by that column; sheet column 0 is reported as "sheet column 1".
    const int q = static_cast<int>(col) - StartDataCol;
    std::string where = q >= 0 && q < columns_->Count() ? "column \"" + columns_->Items(q).Name + "\""
                                                        : Format("sheet column %d", {static_cast<int>(col) + 1});
    if (e.Sheets.Count() > 1) where = "sheet \"" + Title + "\", " + where;
    e.AddWarning(Format("%s: %s cut to the %d UTF-16 units a cell holds",
                        {where, n == 1 ? std::string("1 text was") : Format("%d texts were", {n}),
                         static_cast<int>(XlsMaxStringChars)}));
  }
  // The counts are cleared once reported, so a later run starts from zero.
  cutTexts_.assign(cutTexts_.size(), 0);
}

void TxlsSheet::FitColumn(int q, int xf, std::string_view text, double v) {
  const TVortaColumn& c = columns_->Items(q);
  const bool date = c.ColType == ectDate || c.ColType == ectTime || c.ColType == ectDateTime;
  const int key = date ? DateWidthKey(v) : NumberWidthKey(text, FormatSettings().DecimalSeparator);
  // A value whose key a column has already seen has the same width, so it is not measured again.
  // Key -1 is always measured.
  if (key >= 0) {
    std::vector<bool>& seen = widthKeys_[static_cast<std::size_t>(q)];
    // The seen-keys table is allocated only for a column that is measured at all.
    if (seen.empty()) seen.resize(kWidthKeys);
    if (seen[static_cast<std::size_t>(key)]) return;
    seen[static_cast<std::size_t>(key)] = true;
  }
  // The pattern the cell shows: its XF's number format; without one the spreadsheet's general
  // form, as wide as the number's text.
  TVXLSWriter& w = Writer();
  // Only XFs above the default one are looked up for a number format.
  const TxlsXFormat* x = xf > XlsDefaultXF ? w.Registry().XFormat(xf) : nullptr;
  formatted_.clear();
  if (!x || !x->TextFormat || x->TextFormat->Text == "General") {
    // Under the general format, a date shows its serial number.
    if (date) formatted_ = FloatToStr(v);
    else formatted_.assign(text);
  }
  else if (date) AppendFormatDateTime(formatted_, x->TextFormat->Text, v);
  else AppendFormattedValue(text, x->TextFormat->Text, c.ColType, formatted_, c.DateTexts);
  FitText(q, xf, formatted_);
}

void TxlsSheet::FitText(int q, int xf, std::string_view text) {
  // One character more than the text, so that the cell's margins do not hide a digit; scaled to
  // a font larger than the default one.
  TVXLSWriter& w = Writer();
  // The length is counted in characters, not bytes. Example: a 9-character text gives 10, and at
  // font size 14 that becomes (140 + 9) / 10 = 14.
  int chars = static_cast<int>(Utf8Length(text)) + 1;
  const int size = w.FontSize(xf);
  if (size > 10) chars = (chars * size + 9) / 10;
  w.WidenColumn(StartDataCol + q, chars);
}

void TxlsSheet::WriteLines(const TStringList& lines, int lineCount, TxlsFormat& format,
                           const TGetHeaderFooterParamsEvent& event) {
  const int sheet = Index();
  const int n = LineCount(lines, lineCount);
  for (int i = 0; i < n; ++i) {
    // A line count above the number of lines produces empty lines, which the handler can still
    // fill.
    std::vector<std::string> pieces = LinePieces(i < lines.Count() ? lines[i] : std::string());
    for (int j = 0; j < XlsMaxCols; ++j) {
      std::string s = j < static_cast<int>(pieces.size()) ? pieces[static_cast<std::size_t>(j)] : std::string();
      // The handler is asked for every column of every line, even past the line's pieces, so it
      // can put text anywhere on the row. Empty results leave no cell.
      if (event) event(this, sheet, j, rowCounter_, format, s);
      if (!s.empty()) WriteText(rowCounter_, j, GetXFIndex("General", &format), s);
    }
    // Each line takes a row, even when it writes nothing.
    ++rowCounter_;
  }
}

void TxlsSheet::WriteHeader() { WriteLines(Header, HeaderRows, Options.HeaderFormat(), Owner().OnGetHeaderParams); }

void TxlsSheet::WriteFooter() { WriteLines(Footer, FooterRows, Options.FooterFormat(), Owner().OnGetFooterParams); }

void TxlsSheet::WriteBeforeData() {
  const TGetHeaderFooterParamsEvent& event = Owner().OnGetBeforeDataParams;
  if (!event) return;
  const int sheet = Index();
  // Only the columns left of the data get before-data text. These cells share the current row with
  // the captions or data that follow, so the row is not advanced here.
  for (int i = 0; i < StartDataCol; ++i) {
    // A fresh copy for each column keeps one call's format changes from reaching the next.
    TxlsFormat format(Options.DataFormat());
    std::string s;
    event(this, sheet, i, rowCounter_, format, s);
    if (!s.empty()) WriteText(rowCounter_, i, GetXFIndex("General", &format), s);
  }
}

void TxlsSheet::WriteCaptions() {
  WriteBeforeData();
  TVortaXLS& e = Owner();
  const int sheet = Index();
  for (int i = 0; i < columns_->Count(); ++i) {
    TxlsFormat format(Options.CaptionsFormat());
    std::string caption = columns_->Items(i).Caption;
    // The handler gets the sheet column, not the data column.
    if (e.OnGetCaptionParams) e.OnGetCaptionParams(this, sheet, StartDataCol + i, format, caption);
    if (caption.empty()) continue;
    // An unchanged caption format uses the default XF, so it registers no new one.
    int xf = format.IsDefault() ? XlsDefaultXF : GetXFIndex("General", &format);
    WriteText(rowCounter_, StartDataCol + i, xf, caption);
  }
  ++rowCounter_;
}

void TxlsSheet::FetchSheetRow(bool asView) { columns_->ReadRow(*row_, asView); }

// XF precedence: the field's own XF, then the column strip or row strip, and finally
// OnGetDataParams, which is called for every cell when set.
int TxlsSheet::DataXF(int q) {
  const auto col = static_cast<std::size_t>(q);
  int xf = fieldXF_[col];
  if (xf == XlsDefaultXF) {
    const int styles = StripStyles.Count();
    if (styles > 0 && StripType == ssCol) {
      xf = colStripXF_[col];
    } else if (styles > 0 && StripType == ssRow) {
      // Row strips follow the data counter, which also advances for rows a handler rejected.
      // Example: with 3 styles, counter 4 takes style 1.
      const int k = dataCounter_ % styles;
      xf = rowStripXF_[static_cast<std::size_t>(k * columns_->Count() + q)];
    }
  }
  TVortaXLS& e = Owner();
  if (!e.OnGetDataParams) return xf;
  TxlsFormat format;
  std::string formatText;
  // With no XF of its own, the handler starts from the data format and the general pattern.
  if (xf == XlsDefaultXF) {
    format.Assign(Options.DataFormat());
    formatText = "General";
  } else {
    // The handler sees the cell's look as it stands: a handler that changes nothing leaves it.
    format.Font().Assign(Options.DataFormat().Font());
    if (const TxlsXFormat* x = Writer().Registry().XFormat(xf)) {
      format.AssignFromXF(*x);
      format.Alignment().Assign(x->Alignment);
      if (x->TextFormat) formatText = x->TextFormat->Text;
    }
  }
  e.OnGetDataParams(this, Index(), StartDataCol + q, rowCounter_, format, formatText);
  // A handler that clears the pattern gets the column's own format.
  if (formatText.empty()) formatText = columns_->Items(q).Format;
  return GetXFIndex(formatText, &format);
}

void TxlsSheet::WriteSheetRow() {
  WriteBeforeData();
  TVortaXLS& e = Owner();
  TVXLSWriter& w = Writer();
  const int sheet = Index();
  const int row = rowCounter_;
  for (int q = 0; q < columns_->Count() && q < row_->Count(); ++q) {
    const TVortaColumn& c = columns_->Items(q);
    // The cell's text is read in place; only handlers that may change it get a copy.
    std::string_view text = row_->Items(q).Text();
    if (e.OnGetExportText || e.OnAdvancedGetExportText) {
      // The member buffer is reused from cell to cell to avoid a fresh allocation each time.
      eventText_.assign(text);
      if (e.OnGetExportText) e.OnGetExportText(this, q, eventText_);
      if (e.OnAdvancedGetExportText) e.OnAdvancedGetExportText(this, sheet, q, eventText_);
      text = eventText_;
    }
    const int xf = DataXF(q);
    const int col = StartDataCol + q;
    // An empty text still gets a blank cell, so that the cell's XF shows.
    if (text.empty()) {
      // A NULL shows the NULL text when there is one; otherwise the cell stays empty.
      if (!Formats.NullString().empty() && columns_->IsNull(q)) WriteText(row, col, xf, Formats.NullString());
      else w.WriteBlank(row, col, xf);
      continue;
    }
    // A text equal to the NULL text is written as text, never parsed as a number or date.
    if (text == Formats.NullString()) {
      WriteText(row, col, xf, text);
      continue;
    }
    switch (c.ColType) {
      case ectInteger:
      case ectLargeInt:
      case ectFloat:
      case ectCurrency: {
        double v = 0;
        if (NumberOf(text, v)) {
          w.WriteNumber(row, col, xf, v);
          FitColumn(q, xf, text, v);
        } else {
          WriteText(row, col, xf, text);  // NaN, Infinity, beyond double range: the text
          FitText(q, xf, text);
        }
        break;
      }
      case ectDate:
      case ectTime:
      case ectDateTime: {
        TDateTime v = 0;
        if (!TryStrToDateTime(text, v) || !std::isfinite(v)) {
          WriteText(row, col, xf, text);  // infinity, BC dates, the end of the day: the text
          FitText(q, xf, text);
        } else if (v < 2) {
          // A serial below 1 (before 1900-01-01) shows no real day in the spreadsheet: the text.
          const std::string shown = FormatDateTime(c.Format, v);
          WriteText(row, col, xf, shown);
          FitText(q, xf, shown);
        } else {
          // The spreadsheet's 1900 date system counts a 29 February 1900: days up to 28 February
          // 1900 (with any time of that day) are one lower than the day count.
          w.WriteNumber(row, col, xf, v < 61 ? v - 1 : v);
          FitColumn(q, xf, text, v);
        }
        break;
      }
      case ectString:
        WriteText(row, col, xf, text);
        break;
      case ectBoolean:
        // Besides the configured true text (compared with SameText), the exact text "True" also
        // counts as true. Every other text writes false.
        w.WriteBoolErr(row, col, xf, SameText(text, Formats.BooleanTrue()) || text == "True");
        break;
      // Column types not listed here write no cell at all, not even a blank one.
      default:
        break;
    }
  }
  ++rowCounter_;
}

void TxlsSheet::WriteAggregates() {
  TVortaXLS& e = Owner();
  const int sheet = Index();
  const int n = columns_->Count();
  columns_->ClearAggregates();
  for (int k = 0; k < FieldFormats.Count(); ++k) {
    const TxlsFieldFormat& f = FieldFormats[k];
    if (f.Aggregate == aggNone) continue;
    for (int i = 0; i < n; ++i)
      if (SameText(columns_->Items(i).Name, f.FieldName)) columns_->Items(i).AggregateIndex = k + 1;
  }
  bool any = false;
  for (int i = 0; i < n; ++i) any = any || columns_->Items(i).AggregateIndex > 0;
  if (!any) return;

  TVXLSWriter& w = Writer();
  const int row = rowCounter_;
  // The formula spans the rows from the first data row recorded by MarkFirstDataRow to the last
  // row written. Example: a first data row of 3 and ten data rows give rows 3 to 12.
  const int lastDataRow = rowCounter_ - 1;
  bool written = false;
  for (int i = 0; i < n; ++i) {
    const TVortaColumn& c = columns_->Items(i);
    if (c.AggregateIndex == 0) continue;
    TxlsFormat format(Options.AggregateFormat());
    std::string formatText = c.Format.empty() ? std::string("General") : c.Format;
    std::string value;
    // For aggregate columns, a value the handler returns is not used.
    if (e.OnGetAggregateParams) e.OnGetAggregateParams(this, sheet, i, format, formatText, value);
    if (formatText.empty()) formatText = "General";
    int xf = formatText == "General" && format.IsDefault() ? XlsDefaultXF : GetXFIndex(formatText, &format);
    // Over no data rows there is nothing to compute: an empty cell in the aggregate's format.
    if (lastDataRow < firstDataRow_) w.WriteBlank(row, StartDataCol + i, xf);
    else w.WriteFormula(row, StartDataCol + i, xf, FieldFormats[c.AggregateIndex - 1].Aggregate, firstDataRow_, lastDataRow);
    written = true;
  }
  // Columns without an aggregate can still get a text from the handler on the same row.
  if (e.OnGetAggregateParams) {
    for (int i = 0; i < n; ++i) {
      if (columns_->Items(i).AggregateIndex != 0) continue;
      TxlsFormat format(Options.AggregateFormat());
      std::string formatText = "General";
      std::string value;
      e.OnGetAggregateParams(this, sheet, i, format, formatText, value);
      if (value.empty()) continue;
      WriteText(row, StartDataCol + i, GetXFIndex("General", &format), value);
      written = true;
    }
  }
  // The aggregate row is taken only when some cell went into it.
  if (written) ++rowCounter_;
}

const TClassInfo& TxlsSheets::StaticClassInfo() {
  static const TClassInfo info("TxlsSheets", &TObject::StaticClassInfo());
  return info;
}

TxlsSheet& TxlsSheets::Add() {
  items_.push_back(std::make_unique<TxlsSheet>(this));
  TxlsSheet& s = *items_.back();
  // Each title is numbered by the count after adding, so the third sheet is "Sheet 3". After
  // deletions, titles can repeat.
  s.Title = Format("Sheet %d", {Count()});
  return s;
}

TxlsSheet& TxlsSheets::Items(int i) const {
  // Throws EListError for an index outside 0 to Count() - 1.
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  return *items_[static_cast<std::size_t>(i)];
}

int TxlsSheets::IndexOf(const TxlsSheet* sheet) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == sheet) return static_cast<int>(i);
  return -1;
}

void TxlsSheets::Delete(int i) {
  (void)Items(i);
  items_.erase(items_.begin() + i);
}

void TxlsSheets::Assign(const TObject& source) {
  const auto* s = dynamic_cast<const TxlsSheets*>(&source);
  if (!s) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (s == this) return;
  Clear();
  // Each copy gets its settings, title included, from the source sheet, but not its Exported flag.
  for (const auto& it : s->items_) Add().Assign(*it);
}

// ----------------------------------------------------------------------------------------------
// TVortaXLS

TVortaXLS::TVortaXLS() : FieldFormats(this), StripStyles(this), Sheets(this) {}

TVortaXLS::~TVortaXLS() = default;

TXLSSheetOptions TVortaXLS::SheetOptions() const {
  return {Options.PageHeader, Options.PageFooter, Options.SheetTitle(), static_cast<TxlsStripType>(StripType)};
}

void TVortaXLS::SetSheetOptions(const TXLSSheetOptions& o) {
  Options.PageHeader = o.PageHeader;
  Options.PageFooter = o.PageFooter;
  Options.SetSheetTitle(o.SheetTitle);
  StripType = o.StripType;
}

const TClassInfo& TVortaXLS::StaticClassInfo() {
  using X = TVortaXLS;
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaXLS", &TVortaFormatText::StaticClassInfo());
    // Publishes these two inherited properties in this class's table as well.
    Publish(ci, {"ColumnsWidth", "AutoCalcColWidth"});
    ci.Add(OwnedProp("Options", &X::Options));
    ci.Add(OwnedProp("FieldFormats", &X::FieldFormats));
    ci.Add(OwnedProp("StripStyles", &X::StripStyles));
    ci.Add(FieldProp<X, int>("StripType", TTypeKind::tkEnumeration, &X::StripType));
    ci.Add(OwnedProp("Sheets", &X::Sheets));
    ci.Add(FieldProp<X, int>("HeaderRows", TTypeKind::tkInteger, &X::HeaderRows));
    ci.Add(FieldProp<X, int>("StartDataCol", TTypeKind::tkInteger, &X::StartDataCol));
    ci.Add(FieldProp<X, int>("FooterRows", TTypeKind::tkInteger, &X::FooterRows));
    ci.Add(EventProp("OnAdvancedExportedRecord", &X::OnAdvancedExportedRecord));
    ci.Add(EventProp("OnAdvancedGetExportText", &X::OnAdvancedGetExportText));
    ci.Add(EventProp("OnAdvancedBeforeExportRow", &X::OnAdvancedBeforeExportRow));
    ci.Add(EventProp("OnGetHeaderParams", &X::OnGetHeaderParams));
    ci.Add(EventProp("OnGetCaptionParams", &X::OnGetCaptionParams));
    ci.Add(EventProp("OnGetBeforeDataParams", &X::OnGetBeforeDataParams));
    ci.Add(EventProp("OnGetDataParams", &X::OnGetDataParams));
    ci.Add(EventProp("OnGetAggregateParams", &X::OnGetAggregateParams));
    ci.Add(EventProp("OnGetFooterParams", &X::OnGetFooterParams));
    return ci;
  }();
  return info;
}

std::unique_ptr<TVortaWriter> TVortaXLS::GetWriterClass(TStream& stream) {
  // RunSheets accepts only a TVXLSWriter, so an override that returns another writer makes the
  // export fail.
  return std::make_unique<TVXLSWriter>(*this, stream);
}

TVXLSWriter& TVortaXLS::XLSWriter() const {
  // Valid only while RunSheets runs, which binds the writer and unbinds it on every exit.
  if (!xlsWriter_) throw Exception("No export is running");
  return *xlsWriter_;
}

std::uint32_t TVortaXLS::AddSST(std::string_view text) { return XLSWriter().AddSST(text); }

void TVortaXLS::DataSetFreed(const TDataSet* dataSet) {
  if (!dataSet) return;
  // Clears every reference to the freed data set, on the exporter and on every sheet.
  if (DataSet == dataSet) DataSet = nullptr;
  for (int i = 0; i < Sheets.Count(); ++i)
    if (Sheets[i].DataSet == dataSet) Sheets[i].DataSet = nullptr;
}

std::vector<TxlsSheet*> TVortaXLS::ExportedSheets() const {
  std::vector<TxlsSheet*> v;
  for (int i = 0; i < Sheets.Count(); ++i)
    if (Sheets[i].Exported) v.push_back(&Sheets[i]);
  return v;
}

void TVortaXLS::BeginExport() {
  std::vector<std::string> titles;
  // Titles go in the order of ExportedSheets, which RunSheets also uses to number the sheets in
  // the workbook.
  for (TxlsSheet* s : ExportedSheets()) titles.push_back(s->Title);
  XLSWriter().WriteGlobals(titles, Options.DataFormat().Font());
}

void TVortaXLS::FinishWorkbook() {
  if (xlsWriter_) xlsWriter_->Finish();
}

void TVortaXLS::EndExport() {
  // The workbook is finished before the base class ends its export.
  FinishWorkbook();
  TVortaFormatText::EndExport();
}

// The sheet an export builds from the exporter's own properties when no sheet of Sheets is to be
// exported; it is removed again however the export ends.
class TVortaXLS::TTemporarySheet {
public:
  explicit TTemporarySheet(TVortaXLS& e) : e_(e) {
    // A sheet is added only when no sheet is marked for export. Otherwise the destructor has
    // nothing to remove.
    if (!e.ExportedSheets().empty()) return;
    sheet_ = &e.Sheets.Add();
    sheet_->AssignFromExporter();
  }
  ~TTemporarySheet() {
    if (!sheet_) return;
    // The sheet is found again by address, since the index may have changed while the export ran.
    int i = e_.Sheets.IndexOf(sheet_);
    if (i >= 0) e_.Sheets.Delete(i);
  }
  TTemporarySheet(const TTemporarySheet&) = delete;
  TTemporarySheet& operator=(const TTemporarySheet&) = delete;

private:
  TVortaXLS& e_;
  TxlsSheet* sheet_ = nullptr;
};

void TVortaXLS::CheckSheets() {
  const std::vector<TxlsSheet*> sheets = ExportedSheets();
  // Every source is checked before any column is built or anything is written.
  for (TxlsSheet* s : sheets) {
    std::string err = s->SourceAssignedError();
    if (!err.empty()) throw Exception(Format("Sheet %s define with error: %s", {s->Title, err}));
    if (!s->SourceIsActive())
      throw Exception(Format("Export source (%s) is closed", {ExportSourceName(s->ExportSource)}));
    if (!ExportEmpty && s->SourceIsEmpty())
      throw Exception(Format("Export source (%s) is empty", {ExportSourceName(s->ExportSource)}));
  }
  // What a sheet cannot hold is refused before anything is written.
  for (TxlsSheet* s : sheets) {
    s->BuildColumns();
    const int cols = s->Columns().Count();
    // The data columns must fit to the right of StartDataCol.
    if (cols + s->StartDataCol > XlsMaxCols)
      throw Exception(Format("Sheet %s: %d columns from column %d do not fit, a sheet holds at most %d columns",
                             {s->Title, cols, static_cast<int>(s->StartDataCol) + 1, XlsMaxCols}));
    // Counts the rows that do not come from data. If these alone exceed a sheet, no data row could
    // ever be written.
    const int fixed = s->HeaderLineCount() + (s->AllowCaptions ? 1 : 0) + (s->HasAggregates() ? 1 : 0) +
                      s->FooterLineCount();
    if (fixed > XlsMaxRows)
      throw Exception(Format("Sheet %s: its header, caption, aggregate and footer rows (%d) do not fit, a sheet "
                             "holds at most %d rows",
                             {s->Title, fixed, XlsMaxRows}));
  }
}

void TVortaXLS::Execute() {
  outputPlaced_ = false;
  // The file name is checked before the temporary sheet exists and before the directory is
  // touched.
  if (FileName.empty()) throw Exception("Result file name not present");
  // The temporary sheet lives through the whole call, AfterExecute included.
  TTemporarySheet temporary(*this);
  CheckSheets();
  PrepareOutputDirectory();
  // A full sheet fails the export like any error: the workbook of the rows that fit is not put in
  // place, and the previous file stays.
  RunWithOutputFiles([this] {
    RunSheets(CreateOutputFile(FileName));
    // The limit errors are raised inside the output-file run, so a workbook with missing rows
    // fails as a whole.
    RaiseLimitErrors();
  });
  AfterExecute();
}

void TVortaXLS::ExportToStream(TStream& stream) {
  TTemporarySheet temporary(*this);
  CheckSheets();
  // On a stream the workbook stays written even when limit errors are raised afterwards.
  RunSheets(stream);
  RaiseLimitErrors();
}

void TVortaXLS::RaiseLimitErrors() {
  if (limitErrors_.empty()) return;
  std::string msg;
  // The messages are joined one per line.
  for (const auto& m : limitErrors_) msg += (msg.empty() ? "" : "\n") + m;
  throw Exception(msg);
}

void TVortaXLS::RunSheets(TStream& stream) {
  std::unique_ptr<TVortaWriter> writer = GetWriterClass(stream);
  xlsWriter_ = dynamic_cast<TVXLSWriter*>(writer.get());
  if (!xlsWriter_) throw Exception("The spreadsheet exporter needs a spreadsheet writer");
  struct Unbind {
    TVortaXLS& e;
    // Declared after writer, so this runs first and unbinds the pointer before the writer is
    // destroyed.
    ~Unbind() { e.xlsWriter_ = nullptr; }
  } unbind{*this};

  // The running count, limit errors and warnings restart with each export.
  runningCount_ = 0;
  limitErrors_.clear();
  Warnings.clear();
  const std::vector<TxlsSheet*> sheets = ExportedSheets();
  // BeginExport runs outside the try, so a failure there leaves the workbook unfinished.
  BeginExport();
  // From here on the workbook is always finished, however the export ends. OnEndExport fires
  // when OnBeginExport has fired.
  bool begun = false;
  try {
    BeforeExport();
    if (!Aborted) {
      if (OnBeginExport) OnBeginExport(this);
      begun = true;
      bool complete = true;
      // A sheet that stops on an abort ends the loop. Later sheets and AfterExport are then
      // skipped, but the workbook is still ended.
      for (std::size_t i = 0; i < sheets.size() && complete; ++i)
        complete = ExportSheet(*sheets[i], static_cast<int>(i));
      if (complete) AfterExport();
    }
  } catch (...) {
    // The first error is the one reported; finishing the workbook after it is best effort.
    try {
      // EndExport also finishes the workbook, so exactly one of the two runs.
      if (begun) EndExport(); else FinishWorkbook();
    } catch (...) {
    }
    throw;
  }
  if (begun) EndExport(); else FinishWorkbook();
}

// Where a sheet's loop stands in its source: the data counter counts the rows moved past (skipped
// ones first, then from 0 again the rows exported), and PastEnd that the source had no next row.
struct TVortaXLS::TSheetRows {
  TxlsSheet& Sheet;
  TVortaSourceRef& Source;
  const int SheetIndex;  // the sheet's index in Sheets, as the events name it
  bool PastEnd = false;

  void Next() {
    // The counter advances even when there was no next row. Callers test AtEnd after each step.
    if (!Source.Next()) PastEnd = true;
    Sheet.SetDataCounter(Sheet.DataCounter() + 1);
  }
  bool AtEnd() const {
    // An ExportRecCount of 0 sets no limit.
    return PastEnd || Sheet.SourceEof() || (Sheet.ExportRecCount != 0 && Sheet.DataCounter() >= Sheet.ExportRecCount);
  }
};

bool TVortaXLS::ExportSheet(TxlsSheet& sheet, int workbookSheet) {
  TVortaSourceRef src = sheet.Source();
  // Control updates are held off for the whole sheet and restored on every exit, including
  // exceptions.
  src.DisableControls();
  struct Enable {
    TVortaSourceRef& src;
    ~Enable() { src.EnableControls(); }
  } enable{src};

  TSheetRows rows{sheet, src, sheet.Index()};
  // The sheet is prepared before the report guard exists, so a failing Prepare reports nothing.
  sheet.Prepare();
  // However the sheet ends, its cut texts are reported.
  struct Report {
    TxlsSheet& sheet;
    ~Report() {
      // Reporting runs in a destructor, so its errors are swallowed there.
      try {
        sheet.ReportCutTexts();
      } catch (...) {
      }
    }
  } report{sheet};
  // An abort of an earlier sheet does not carry over to this one.
  Aborted = false;
  if (!BeginSheet(sheet, workbookSheet)) return false;
  if (!SkipSheetRows(rows)) return false;
  ExportSheetRows(rows);
  sheet.WriteAggregates();
  sheet.WriteFooter();
  // Passes the rows used and the column count, leading columns included.
  XLSWriter().EndSheet(sheet.RowCounter(), sheet.colCount_);
  return true;
}

bool TVortaXLS::BeginSheet(TxlsSheet& sheet, int workbookSheet) {
  // This first width calculation fills the widths that BeginSheet receives.
  if (sheet.AutoCalcColWidth) sheet.Columns().CalcColWidths();
  // The column count includes the columns left of the data.
  sheet.colCount_ = sheet.Columns().Count() + sheet.StartDataCol;

  TXlsSheetSetup setup;
  setup.PageHeader = sheet.Options.PageHeader;
  setup.PageFooter = sheet.Options.PageFooter;
  setup.StartDataCol = sheet.StartDataCol;
  for (int i = 0; i < sheet.Columns().Count(); ++i) setup.ColumnWidths.push_back(sheet.Columns()[i].Width);
  XLSWriter().BeginSheet(workbookSheet, setup);
  sheet.WriteHeader();
  // Handlers can set Aborted, so it is checked after each step that calls them.
  if (Aborted) return false;
  if (sheet.AutoCalcColWidth) {
    sheet.Columns().CalcColWidths();
    if (Aborted) return false;
  }
  if (sheet.AllowCaptions) {
    sheet.WriteCaptions();
    if (Aborted) return false;
  }
  return true;
}

bool TVortaXLS::SkipSheetRows(TSheetRows& rows) {
  TxlsSheet& sheet = rows.Sheet;
  // Without GoToFirstRecord, skipping starts from the source's current row.
  if (sheet.GoToFirstRecord) rows.Source.First();
  sheet.SetDataCounter(0);
  for (int k = 0; k < sheet.SkipRecCount; ++k) {
    rows.Next();
    // The event gets the 1-based count of rows skipped so far. Skipping past the end only marks
    // the source as exhausted.
    if (OnSkippedRecord) OnSkippedRecord(this, sheet.DataCounter());
  }
  return !Aborted;
}

void TVortaXLS::ExportSheetRows(TSheetRows& rows) {
  TxlsSheet& sheet = rows.Sheet;
  const int sheetIndex = rows.SheetIndex;
  // Rows the sheet keeps for its aggregate and footer lines.
  const int reserved = (sheet.HasAggregates() ? 1 : 0) + sheet.FooterLineCount();
  // The counter restarts after skipping, so ExportRecCount and the row strips count from the first
  // exported row.
  sheet.SetDataCounter(0);
  sheet.MarkFirstDataRow();
  for (;;) {
    if (rows.AtEnd()) break;
    // An abort ends the loop unless CanContinue allows going on.
    if (Aborted && !CanContinue()) break;
    // Cells are read in place unless a handler may change the row.
    sheet.FetchSheetRow(!OnBeforeExportRow && !OnAdvancedBeforeExportRow);
    bool accept = true;
    if (OnBeforeExportRow) OnBeforeExportRow(this, sheet.Row(), accept);
    if (accept && OnAdvancedBeforeExportRow) OnAdvancedBeforeExportRow(this, sheetIndex, sheet.Row(), accept);
    if (accept) {
      // Leaves room for the reserved rows. With 3 reserved rows and a limit of M, a row is written
      // only while RowCounter is at most M - 4.
      if (sheet.RowCounter() + reserved >= XlsMaxRows) {
        SheetFull(rows);
        break;
      }
      sheet.WriteSheetRow();
    }
    // Exports only the current row, without moving the source.
    if (sheet.CurrentRecordOnly) break;
    rows.Next();
    // Rejected rows also advance runningCount_ and fire both exported-record events. runningCount_
    // runs across all sheets, while the advanced event gets the sheet's own counter.
    ++runningCount_;
    if (OnExportedRecord) OnExportedRecord(this, runningCount_);
    if (OnAdvancedExportedRecord) OnAdvancedExportedRecord(this, sheetIndex, sheet.DataCounter());
  }
}

// The sheet is full at the current row: what stays out is counted, and the sheet is completed.
void TVortaXLS::SheetFull(TSheetRows& rows) {
  // The current row is the first one left out. The rest are counted by moving on to the end
  // without fetching them, so rows a handler would have rejected are counted too.
  int missed = 1;
  if (!rows.Sheet.CurrentRecordOnly) {
    for (;;) {
      rows.Next();
      if (rows.AtEnd()) break;
      ++missed;
    }
  }
  // Only recorded here. The sheet still gets its aggregates and footer, and the error is raised
  // after the workbook is finished.
  limitErrors_.push_back(Format("Sheet %s is full: a sheet holds at most %d rows; %d rows were not exported",
                                {rows.Sheet.Title, XlsMaxRows, missed}));
}
