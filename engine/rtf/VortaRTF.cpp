#include "VortaRTF.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>

#include "VortaColumnFit.h"
#include "VortaCommon.h"
#include "VortaMarkup.h"
#include "VortaPreparedRows.h"
#include "exceptions.h"
#include "format.h"
#include "text.h"

// ----------------------------------------------------------------------------------------------
// Writer

TVRTFWriter::TVRTFWriter(TVorta& owner, TStream& stream)
    : TVortaWriter(owner, stream), header_(1, "ansi", 0, 720) {}

namespace {

std::string_view RTFAlignment(int align) {
  switch (align) {
    case ecaLeft: return "\\ql";
    case ecaCenter: return "\\qc";
    case ecaRight: return "\\qr";
    default: return {};
  }
}

}  // namespace

std::string TVRTFWriter::AlignmentText(int align) const { return std::string(RTFAlignment(align)); }

void TVRTFWriter::WriteHeader() {
  Write("\\rtf" + std::to_string(header_.Version) + "\\" + header_.CharSet + "\\deff" +
        std::to_string(header_.DefaultFont));
  WriteLine("\\deftab" + std::to_string(header_.DefaultTab));
}

void TVRTFWriter::WriteFontTable() {
  Write("{\\fonttbl");
  for (int i = 0; i < fonts_.Count(); ++i) Write(fonts_.Items(i).Text());
  WriteLine("}");
}

void TVRTFWriter::WriteColorTable() {
  Write("{\\colortbl");
  for (int i = 0; i < colors_.Count(); ++i) Write(colors_.Items(i).Text());
  WriteLine("}");
}

std::string TVRTFWriter::FontRef(const TFont& font, bool writeIt) {
  int number;
  const int pos = fonts_.IndexOfName(font.Name);
  if (pos >= 0) {
    number = fonts_.Items(pos).Index;
  } else {
    // The place of the font table's closing brace, from the table before the addition.
    const std::int64_t offset = header_.HeaderTextLength() + fonts_.TextLength() - 1;
    auto item = std::make_unique<TRTFFontTableItem>(fonts_.NextIndex(), "nil", font.Name);
    const std::string text = item->Text();
    number = item->Index;
    AddFont(std::move(item));
    InsertText(offset, text);
  }
  const std::string ref = "\\f" + std::to_string(number) + "\\fs" + std::to_string(2 * static_cast<std::int64_t>(font.Size));
  if (writeIt) WriteLine(ref);
  return ref;
}

std::string TVRTFWriter::ColorRef(TColor color, bool background) {
  const TColor rgb = ColorToRGB(color, background ? clWhite : clBlack);
  int number = colors_.IndexOfColor(rgb);
  if (number < 0) {
    // The place of the colour table's closing brace, from the tables before the addition.
    const std::int64_t offset = header_.HeaderTextLength() + fonts_.TextLength() + colors_.TextLength();
    auto item = std::make_unique<TRTFColorTableItem>(rgb);
    const std::string text = item->Text();
    AddColor(std::move(item));
    InsertText(offset, text);
    number = colors_.LastIndex();
  }
  return (background ? "\\cbpat" : "\\cf") + std::to_string(number);
}

void TVRTFWriter::InsertText(std::int64_t offset, std::string_view text) { InsertStreamText(Stream(), offset, text); }

// ----------------------------------------------------------------------------------------------
// Options

TRTFOptions::TRTFOptions() {
  defaultFont_.Name = "Arial";
  defaultFont_.Size = 10;
  headerFont_.Assign(defaultFont_);
  headerFont_.SetStyle(fsBold, true);
}

void TRTFOptions::Assign(const TObject& source) {
  const auto* o = dynamic_cast<const TRTFOptions*>(&source);
  if (!o) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (o == this) return;
  defaultFont_.Assign(o->defaultFont_);
  headerFont_.Assign(o->headerFont_);
  PageOrientation = o->PageOrientation;
}

const TClassInfo& TRTFOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TRTFOptions;
    TClassInfo ci("TRTFOptions", &TObject::StaticClassInfo());
    ci.Add(MakeProp<C, TFont*>(
        "DefaultFont", TTypeKind::tkClass, [](const C& o) { return const_cast<TFont*>(&o.defaultFont_); },
        [](C& o, TFont* f) {
          if (f) o.SetDefaultFont(*f);
        }));
    ci.Add(MakeProp<C, TFont*>(
        "HeaderFont", TTypeKind::tkClass, [](const C& o) { return const_cast<TFont*>(&o.headerFont_); },
        [](C& o, TFont* f) {
          if (f) o.SetHeaderFont(*f);
        }));
    ci.Add(MakeProp<C, int>(
        "PageOrientation", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.PageOrientation); },
        [](C& o, int v) {
          if (v == poPortrait || v == poLandscape) o.PageOrientation = static_cast<TVortaPageOrientation>(v);
        }));
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
// Exporter

namespace {

// "\b", "\i", "\ul", "\strike" for the font's styles, in that order.
std::string StyleText(const TFont& font) {
  std::string s;
  if (font.HasStyle(fsBold)) s += "\\b";
  if (font.HasStyle(fsItalic)) s += "\\i";
  if (font.HasStyle(fsUnderline)) s += "\\ul";
  if (font.HasStyle(fsStrikeOut)) s += "\\strike";
  return s;
}

// A data cell's beginning up to its text: paragraph, indents, alignment and the style's group.
std::string DataCellOpening(int align, const std::string& style) {
  std::string s = "\\pard\\intbl\\li30\\ri30";
  s += RTFAlignment(align);
  s += '{';
  s += style;
  return s;
}

const char* const kBorders =
    "\\clbrdrl\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10";

// The page's width in twips and the default left and right margins (1800 twips each) that the
// document keeps: what is left is the text width a table must fit into.
constexpr std::int64_t kPortraitWidth = 11906, kLandscapeWidth = 16838, kMargins = 2 * 1800;
constexpr std::int64_t kTableLeft = 36;

}  // namespace

TRTFTableLayout RTFTableLayout(const std::vector<TRTFColumnNeed>& columns, int fontSize, bool landscape) {
  TRTFTableLayout r;
  // Five characters of 0.6 em and the 10 twips between cells: a five-character column at 10 pt.
  r.MinWidth = static_cast<std::int64_t>(fontSize > 0 ? fontSize : 10) * 60 + 10;
  const int least = static_cast<int>(r.MinWidth);
  std::vector<TColumnFit> fit(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    fit[i].Natural = static_cast<int>(std::clamp<std::int64_t>(columns[i].Width, r.MinWidth, INT_MAX));
    fit[i].Flexible = !columns[i].Keeps;
    fit[i].Minimum = fit[i].Flexible ? least : fit[i].Natural;
  }
  const auto room = [](bool wide) { return static_cast<int>((wide ? kLandscapeWidth : kPortraitWidth) - kMargins - kTableLeft); };
  r.Landscape = landscape || !FitsOneBand(fit, room(false));
  TColumnFitRules rules;
  rules.InProportion = rules.CappedBands = true;
  rules.BandMinimum = least;
  r.Widths.assign(columns.size(), 0);
  for (const TColumnBand& band : FitColumns(fit, room(r.Landscape), rules)) {
    r.Bands.emplace_back();
    for (const TFittedColumn& c : band) {
      r.Bands.back().push_back(c.Column);
      r.Widths[static_cast<std::size_t>(c.Column)] = c.Width;
    }
  }
  return r;
}

const TClassInfo& TVortaRTF::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TVortaRTF;
    TClassInfo ci("TVortaRTF", &TVortaFormatText::StaticClassInfo());
    ci.Add(MakeProp<C, TRTFOptions*>(
        "Options", TTypeKind::tkClass, [](const C& x) { return const_cast<TRTFOptions*>(&x.Options); },
        [](C& x, TRTFOptions* o) {
          if (o) x.SetOptions(*o);
        }));
    Publish(ci, {"ColumnsWidth", "ColumnsAlign", "OnGetCellParams"});
    return ci;
  }();
  return info;
}

std::unique_ptr<TVortaWriter> TVortaRTF::GetWriterClass(TStream& stream) {
  return std::make_unique<TVRTFWriter>(*this, stream);
}

TVRTFWriter& TVortaRTF::RTFWriter() const { return static_cast<TVRTFWriter&>(Writer()); }

// The first line, the font table with the header and the default font, and the colour table with
// black. Both fonts are registered here, so later font selections never insert into the table.
void TVortaRTF::WriteHead() {
  TVRTFWriter& w = RTFWriter();
  w.OpenGroup();
  headWritten_ = true;
  w.WriteHeader();
  w.AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", Options.HeaderFont().Name));
  w.AddFont(std::make_unique<TRTFFontTableItem>(1, "nil", Options.DefaultFont().Name));
  w.WriteFontTable();
  w.AddColor(std::make_unique<TRTFColorTableItem>(clBlack));
  w.WriteColorTable();
}

// Numbers are measured at 0.6 em a character (the widest digit of the common fonts, and every
// character of a monospaced one); the width of a number cell in characters is told by the digits
// of a proportional font, 0.56 em.
void TVortaRTF::MeasureColumns() {
  TVortaColumns& columns = Columns();
  std::vector<int> set(static_cast<std::size_t>(columns.Count()), -1);
  bool measure = false;
  for (int i = 0; i < columns.Count(); ++i) {
    TVortaColumn& c = columns[i];
    if (c.WidthSet) {
      set[static_cast<std::size_t>(i)] = c.Width;
    } else {
      c.Width = 0;
      measure = true;
    }
  }
  if (!measure) return;
  columns.MeasureShown = true;
  // The values the pass formats are kept for the rows, unless a handler may change the rows before
  // they are written.
  if (columns.DataSet() && !OnBeforeExportRow) {
    preparedRows_ = std::make_unique<TPreparedRows>(columns.Count(), "vantory-rtf");
    columns.OnMeasuredCell = [this](int, std::string_view text, const std::string* formatted) {
      preparedRows_->Add(text, formatted);
    };
  }
  columns.CalcColWidths();
  columns.OnMeasuredCell = nullptr;
  for (int i = 0; i < columns.Count(); ++i)
    if (set[static_cast<std::size_t>(i)] >= 0) columns[i].Width = set[static_cast<std::size_t>(i)];
}

void TVortaRTF::BeginExport() {
  headWritten_ = false;
  tableBegun_ = false;
  hiddenCount_ = 0;
  bands_.reset();
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  TVortaFormatText::BeginExport();
  WriteHead();
  TVRTFWriter& w = RTFWriter();
  w.FontRef(Options.DefaultFont(), true);
  MeasureColumns();
  const int fontSize = std::max(Options.DefaultFont().Size, Options.HeaderFont().Size);
  const std::int64_t unit = 12 * static_cast<std::int64_t>(fontSize > 0 ? fontSize : 10);  // 0.6 em
  std::vector<TRTFColumnNeed> needs(static_cast<std::size_t>(Columns().Count()));
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const TVortaColumn& c = Columns().Items(static_cast<int>(i));
    const std::int64_t chars = c.Width > 0 ? c.Width : 0;
    // A width the user set keeps its 120 twips a character; a measured one holds its text and
    // the cell's indents (60 twips) with the 10 between cells.
    needs[i].Width = c.WidthSet ? chars * 120 + 10 : chars * unit + 70;
    needs[i].Keeps = c.IsNumeric;
  }
  layout_ = RTFTableLayout(needs, fontSize, Options.PageOrientation == poLandscape);
  const int dataSize = Options.DefaultFont().Size > 0 ? Options.DefaultFont().Size : 10;
  const std::string fontName = UpperCase(Options.DefaultFont().Name);
  const bool monospaced = fontName.find("COURIER") != std::string::npos || fontName.find("MONO") != std::string::npos;
  // 0.6 em or 0.56 em in twips, times ten
  const std::int64_t digit = static_cast<std::int64_t>(dataSize) * (monospaced ? 120 : 112);
  numberChars_.assign(needs.size(), -1);
  for (std::size_t i = 0; i < needs.size(); ++i)
    if (Columns().Items(static_cast<int>(i)).IsDigital)
      numberChars_[i] = static_cast<int>(std::max<std::int64_t>(0, layout_.Widths[i] - 70) * 10 / digit);
  if (layout_.Landscape) {
    w.WriteLine("\\landscape");
    w.WriteLine("\\paperw16838");
    w.WriteLine("\\paperh11906");
  } else {
    w.WriteLine("\\paperw11906");
    w.WriteLine("\\paperh16838");
  }
  if (layout_.Bands.size() > 1) {
    AddWarning(Format("the %d columns do not fit the width of a landscape page: they continue in %d bands of "
                      "columns, one after another on new pages, each beginning with the first column (%s)",
                      {static_cast<std::int64_t>(layout_.Widths.size()), static_cast<std::int64_t>(layout_.Bands.size()),
                       Columns().Items(0).Caption}));
    bands_ = std::make_unique<TRecordSpool>("vantory-rtf", "the table's further bands",
                                            static_cast<int>(layout_.Bands.size()) - 1);
    bandTexts_.assign(layout_.Bands.size() - 1, std::string());
  }
  for (int i = 0; i < Header.Count(); ++i) {
    w.WriteLine(RTFText(Header[i]));
    w.WritePar();
  }
  w.WritePar();
  WriteRowDefinition(layout_.Bands.front());
  tableBegun_ = true;
}

// The row definition is written once for a band; every row ends with "\\row" and reuses it.
void TVortaRTF::WriteRowDefinition(const std::vector<int>& band) {
  TVRTFWriter& w = RTFWriter();
  w.WriteLine("\\trowd\\trql\\trgaph0\\trleft36");
  std::int64_t right = kTableLeft;
  for (const int i : band) {
    w.WriteLine(kBorders);
    right += layout_.Widths[static_cast<std::size_t>(i)];
    w.WriteLine("\\cellx" + std::to_string(right));
  }
}

void TVortaRTF::WriteCaptions(const std::vector<int>& band) {
  TVRTFWriter& w = RTFWriter();
  w.FontRef(Options.HeaderFont(), true);
  std::string line;
  for (const int i : band) line += GetColCaption(i);
  w.WriteLine(line + "\\row");
}

void TVortaRTF::WriteFurtherBands() {
  TVRTFWriter& w = RTFWriter();
  for (std::size_t b = 1; b < layout_.Bands.size(); ++b) {
    // A paragraph ends the table before; the band begins on a new page.
    w.WriteLine("\\pard");
    w.WritePar();
    w.WriteLine("\\page");
    WriteRowDefinition(layout_.Bands[b]);
    if (AllowCaptions) WriteCaptions(layout_.Bands[b]);
    w.FontRef(Options.DefaultFont(), true);
    for (std::int64_t k = 0; k < bands_->Count(); ++k) {
      bands_->Load(k);
      std::string_view text;
      bands_->Field(static_cast<int>(b) - 1, text);
      w.Write(text);
    }
  }
}

void TVortaRTF::BeforeExport() { RTFWriter().FontRef(Options.DefaultFont(), true); }

void TVortaRTF::EndExport() {
  TVRTFWriter& w = RTFWriter();
  // The document is completed however the export ends: when it stopped before the head was
  // written, the head is written now.
  if (!headWritten_) WriteHead();
  headWritten_ = false;
  if (tableBegun_ && bands_) WriteFurtherBands();
  tableBegun_ = false;
  bands_.reset();
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  if (hiddenCount_ > 0)
    AddWarning(Format("%d numbers do not fit their columns and show \"###\"", {hiddenCount_}));
  w.WriteLine("\\pard");
  w.WritePar();
  for (int i = 0; i < Footer.Count(); ++i) {
    w.WritePar();
    w.WriteLine(RTFText(Footer[i]));
  }
  w.CloseGroup();
  TVortaFormatText::EndExport();
}

void TVortaRTF::WriteCaptionRow() { WriteCaptions(layout_.Bands.front()); }

TVortaRTF::~TVortaRTF() = default;

TVortaRTF::TVortaRTF() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
}

// The row as GetDataRow(true) and GetColData give it, followed by "\\row", composed in pieces; in
// a table of several bands the first band's part goes to the document and the others' parts to
// the spool that EndExport copies. Every cell is formatted before any part of the row is written,
// so that a failing cell leaves no part of it in the document. A number wider than its cell shows
// "###".
void TVortaRTF::WriteDataRow() {
  TVortaRow& row = Row();
  hidden_.assign(static_cast<std::size_t>(row.Count()), 0);
  const bool prepared = preparedRows_ && preparedRows_->NextRow();
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    bool isNull = false;
    if (!(prepared && preparedRows_->Take(cell))) isNull = cell.PrepareExportValue(true);
    if (ShowsFill(cell, isNull)) {
      hidden_[static_cast<std::size_t>(i)] = 1;
      ++hiddenCount_;
    }
  }
  TMarkupRow out(rowText_, &Writer());
  ComposeBand(layout_.Bands.front(), out);
  out.Flush();
  if (!bands_) return;
  for (std::size_t b = 1; b < layout_.Bands.size(); ++b) {
    TMarkupRow part(bandTexts_[b - 1], nullptr);
    ComposeBand(layout_.Bands[b], part);
  }
  bands_->Append([this](int i, std::string_view& value) {
    value = bandTexts_[static_cast<std::size_t>(i)];
    return true;
  });
}

inline const std::string& TVortaRTF::CellOpening(int column) {
  const bool known = column >= 0 && column < Columns().Count();
  const int align = known ? Columns().Items(column).Align : ecaLeft;
  TCellOpening& opening = cellOpenings_[known ? static_cast<std::size_t>(column) + 1 : 0];
  if (opening.Align != align) {
    opening.Align = align;
    opening.Text = DataCellOpening(align, cellStyle_);
  }
  return opening.Text;
}

void TVortaRTF::ComposeBand(const std::vector<int>& band, TMarkupRow& out) {
  TVortaRow& row = Row();
  std::string& text = out.Text();
  std::string style = StyleText(Options.DefaultFont());
  if (!style.empty()) style += ' ';
  if (style != cellStyle_ || cellOpenings_.size() != static_cast<std::size_t>(Columns().Count()) + 1) {
    cellStyle_ = style;
    cellOpenings_.assign(static_cast<std::size_t>(Columns().Count()) + 1, TCellOpening());
  }
  static constexpr char kClosing[] = "}\\cell";
  static constexpr char kRowEnd[] = "\\row\r\n";
  // The cells are written straight into room made for the most their texts can make; a text too
  // long for a piece goes through the markup row, which writes it in slices.
  std::size_t used = text.size();
  const auto write = [&](std::string_view piece) {
    std::memcpy(text.data() + used, piece.data(), piece.size());
    used += piece.size();
  };
  for (const int i : band) {
    if (i >= row.Count()) continue;
    const TVortaCol& cell = row[i];
    const std::string& opening = CellOpening(cell.ColIndex);
    const std::string_view value = hidden_[static_cast<std::size_t>(i)] ? std::string_view("###") : cell.Text();
    if (value.size() > kMarkupPieceBytes) {
      text.resize(used);
      text += opening;
      out.AppendEscaped(value, AppendRTFText);
      text += kClosing;
      used = text.size();
      continue;
    }
    const std::size_t most = used + opening.size() + kRTFTextMostPerByte * value.size() + sizeof kClosing + sizeof kRowEnd;
    if (text.size() < most) text.resize(std::max(most, 2 * text.size()));
    write(opening);
    used = static_cast<std::size_t>(WriteRTFText(text.data() + used, value) - text.data());
    write(kClosing);
  }
  text.resize(used);
  text += kRowEnd;
}

std::string TVortaRTF::GetColCaption(int index) {
  const std::string caption = TVortaFormatText::GetColCaption(index);
  return "\\pard\\intbl\\li30\\ri30{" + StyleText(Options.HeaderFont()) + " " + caption + "}\\cell";
}

bool TVortaRTF::ShowsFill(const TVortaCol& cell, bool isNull) const {
  const int col = cell.ColIndex;
  return !isNull && col >= 0 && static_cast<std::size_t>(col) < numberChars_.size() &&
         numberChars_[static_cast<std::size_t>(col)] >= 0 &&
         Utf8Length(cell.Text()) > static_cast<std::size_t>(numberChars_[static_cast<std::size_t>(col)]);
}

std::string TVortaRTF::GetColData(TVortaCol& cell) {
  // The cell's display text as RTF: escaped, its line breaks as "\line"; a number wider than its
  // cell as the fill the document shows.
  const std::string text = ShowsFill(cell, Columns().IsNull(cell.ColIndex)) ? "###" : RTFText(cell.Text());
  int align = ecaLeft;
  if (cell.ColIndex >= 0 && cell.ColIndex < Columns().Count()) align = Columns().Items(cell.ColIndex).Align;
  std::string style = StyleText(Options.DefaultFont());
  if (!style.empty()) style += ' ';
  return DataCellOpening(align, style) + text + "}\\cell";
}
