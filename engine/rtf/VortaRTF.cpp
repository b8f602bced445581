#include "VortaRTF.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <exception>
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
// What a cell takes beside its text: the paragraph's indents (\li30\ri30) and the rules between
// the cells.
constexpr std::int64_t kCellPadding = 60 + 20;

// Twips of a width in thousandths of the font size, rounded up.
std::int64_t Twips(std::int64_t thousandths, int size) { return (thousandths * size + 49) / 50; }

// Whether the text holds a character written from right to left (Hebrew, Arabic, Syriac, Thaana,
// N'Ko, Samaritan, Mandaic and their presentation forms, and the right-to-left scripts beyond the BMP).
bool HoldsRightToLeft(std::string_view utf8) {
  bool lead = false;
  for (const char ch : utf8)
    if (static_cast<unsigned char>(ch) >= 0xD6) {
      lead = true;
      break;
    }
  if (!lead) return false;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t cp = Utf8DecodeNext(utf8, i);
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
        (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF))
      return true;
  }
  return false;
}

// For a font selection "\f<n>\fs<size>", the opening of a run that holds right-to-left characters:
// "\rtlch\af<n>\afs<size>\ltrch\f<n>\fs<size> ". A word processor sets the scripts written from
// right to left in the run's associated font and size (12 pt where the run names none); the run
// itself stays left to right in the font it had.
std::string RightToLeftRun(const std::string& ref) {
  const std::size_t size = ref.find("\\fs");
  if (ref.rfind("\\f", 0) != 0 || size == std::string::npos) return std::string();
  return "\\rtlch\\af" + ref.substr(2, size - 2) + "\\afs" + ref.substr(size + 3) + "\\ltrch" + ref + " ";
}

}  // namespace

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

std::int64_t TVortaRTF::NumberNeed(std::string_view text) {
  const std::int64_t own = Twips(dataMetrics_->Width(text), dataSize_);
  return own + kCellPadding + own / 50 + 20;
}

// Where nothing but the exporter reads the rows (no row event, which may look at the data set's
// current record), every cell is kept as it is shown and the rows are read back from there: no value
// is read or formatted twice.
void TVortaRTF::MeasureRows(std::vector<TColumnWidths>& widths, const std::vector<char>& measured,
                            std::int64_t limit) {
  if (Columns().DataSet() && !OnBeforeExportRow) shownRows_ = std::make_unique<TShownRows>(Row().Count(), "vantory-rtf");
  TShownRows* const shown = shownRows_.get();
  const bool replay = TWidthPass(*this, shown, "the document").Run([&] {
    TVortaFormatText::FetchRow();
    return MeasureRow(widths, measured, limit);
  });
  if (replay) ReplayRows(shown);
  else shownRows_.reset();
}

bool TVortaRTF::MeasureRow(std::vector<TColumnWidths>& widths, const std::vector<char>& measured, std::int64_t limit) {
  TVortaColumns& columns = Columns();
  TShownRows* const shown = shownRows_.get();
  TVortaRow& row = Row();
  int i = 0;
  try {
    for (; i < row.Count(); ++i) {
      TVortaCol& cell = row[i];
      const bool isNull = cell.PrepareExportValue(true);
      const std::string_view text = cell.Text();
      const int c = cell.ColIndex;
      const bool known = c >= 0 && c < columns.Count();
      std::int64_t need = -1;
      if (known && columns[c].IsNumeric && !isNull) {
        need = NumberNeed(text);
        TColumnWidths& w = widths[static_cast<std::size_t>(c)];
        w.Widest = std::max(w.Widest, need);
        if (need <= limit) w.Within = std::max(w.Within, need);
      } else if (known && measured[static_cast<std::size_t>(c)]) {
        std::int64_t word = 0;
        const std::int64_t own = dataMetrics_->Width(text, word);
        TColumnWidths& w = widths[static_cast<std::size_t>(c)];
        w.Widest = std::max(w.Widest, Twips(own, dataSize_) + kCellPadding);
        w.Word = std::max(w.Word, Twips(word, dataSize_) + kCellPadding);
      }
      if (shown) shown->Add(text, static_cast<int>(std::min<std::int64_t>(need, INT_MAX)));
    }
  } catch (const EConvertError&) {
    // A value no format reads fails where its row is written: the pass ends with the widths of the
    // rows before it, and the row read back fails there with the same error.
    if (shown) {
      for (; i < row.Count(); ++i) shown->Add(std::string_view(), -1);
      failure_ = std::current_exception();
      failedRow_ = RowCounter;
    }
    return false;
  }
  return true;
}

void TVortaRTF::FetchRow() {
  if (!ReplaysRows()) {
    TVortaFormatText::FetchRow();
    return;
  }
  if (failure_ && RowCounter == failedRow_) std::rethrow_exception(failure_);
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) row[i].TakePreparedView(shownRows_->Shown(i));
}

// Every column is measured in the fonts the document names: its values in the data font, its
// caption in the header font; a width the user set is kept (120 twips a character). The fitter
// decides the page, the widths and the bands.
void TVortaRTF::MeasureColumns() {
  TVortaColumns& columns = Columns();
  const std::size_t n = static_cast<std::size_t>(columns.Count());
  const TFont& data = Options.DefaultFont();
  const TFont& head = Options.HeaderFont();
  dataMetrics_ = std::make_unique<TFontMetrics>(data.Name, data.HasStyle(fsBold), data.HasStyle(fsItalic));
  dataSize_ = data.Size > 0 ? data.Size : 10;
  const int headSize = head.Size > 0 ? head.Size : 10;
  // No column is narrower than five characters of 0.6 em of the larger font, with the 10 twips
  // between cells (610 twips at 10 pt).
  const std::int64_t least = static_cast<std::int64_t>(std::max(dataSize_, headSize)) * 60 + 10;
  const bool turned = Options.PageOrientation == poLandscape;
  TColumnPage page;
  page.Landscape = static_cast<int>(kLandscapeWidth - kMargins - kTableLeft);
  page.Portrait = turned ? page.Landscape : static_cast<int>(kPortraitWidth - kMargins - kTableLeft);
  page.MayTurn = !turned;
  page.InProportion = true;

  std::vector<char> measured(n, 0);
  bool pass = false;
  for (std::size_t i = 0; i < n; ++i) {
    const TVortaColumn& c = columns[static_cast<int>(i)];
    measured[i] = !c.WidthSet;
    pass = pass || !c.WidthSet || c.IsDigital;
  }
  std::vector<TColumnWidths> widths(n);
  if (pass && n > 0) MeasureRows(widths, measured, page.NumberLimit());

  const auto clampInt = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX / 4)); };
  std::vector<TColumnMeasure> measures(n);
  std::unique_ptr<TFontMetrics> headMetrics;
  if (AllowCaptions) headMetrics = std::make_unique<TFontMetrics>(head.Name, head.HasStyle(fsBold), head.HasStyle(fsItalic));
  const std::int64_t fill = NumberNeed("###");
  for (std::size_t i = 0; i < n; ++i) {
    const TVortaColumn& c = columns[static_cast<int>(i)];
    TColumnMeasure& m = measures[i];
    const TColumnWidths& w = widths[i];
    m.Number = c.IsNumeric;
    m.Least = clampInt(least);
    if (c.WidthSet) {
      const std::int64_t set = std::max<std::int64_t>(static_cast<std::int64_t>(std::max(c.Width, 0)) * 120 + 10, least);
      if (m.Number) {
        m.UserWidth = clampInt(set);
        m.Natural = clampInt(w.Widest);
      } else {
        m.Natural = clampInt(set);
      }
      continue;
    }
    m.Natural = clampInt(std::max(w.Widest, least));
    m.LongestWord = clampInt(w.Word);
    m.Within = w.Within > 0 ? clampInt(std::max(w.Within, least)) : 0;
    // Only a number shows "###"; a date or time keeps its width.
    m.Fill = c.IsDigital ? clampInt(std::max(fill, least)) : m.Natural;
    if (headMetrics) {
      std::int64_t word = 0;
      const std::int64_t own = headMetrics->Width(c.Caption, word);
      m.Caption = clampInt(Twips(own, headSize) + kCellPadding);
      m.CaptionWord = clampInt(Twips(word, headSize) + kCellPadding);
    }
  }
  const TTableFit fit = FitTable(measures, page);
  layout_ = TRTFTableLayout();
  layout_.Landscape = turned || fit.Landscape;
  layout_.NumberRoom.assign(n, INT64_MAX);
  for (const TColumnBand& band : fit.Bands) {
    layout_.Bands.emplace_back();
    layout_.Widths.emplace_back();
    for (const TFittedColumn& f : band) {
      layout_.Bands.back().push_back(f.Column);
      layout_.Widths.back().push_back(f.Width);
      std::int64_t& room = layout_.NumberRoom[static_cast<std::size_t>(f.Column)];
      room = std::min<std::int64_t>(room, f.Width);
    }
  }
  layout_.Filled.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) layout_.Filled[i] = columns[static_cast<int>(i)].IsDigital && fit.Filled[i];
}

void TVortaRTF::BeginExport() {
  headWritten_ = false;
  tableBegun_ = false;
  hiddenCount_ = 0;
  bands_.reset();
  shownRows_.reset();
  failure_ = nullptr;
  TVortaFormatText::BeginExport();
  WriteHead();
  TVRTFWriter& w = RTFWriter();
  rtlFont_ = RightToLeftRun(w.FontRef(Options.DefaultFont(), true));
  MeasureColumns();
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
                      {static_cast<std::int64_t>(Columns().Count()), static_cast<std::int64_t>(layout_.Bands.size()),
                       Columns().Items(0).Caption}));
    bands_ = std::make_unique<TRecordSpool>("vantory-rtf", "the table's further bands",
                                            static_cast<int>(layout_.Bands.size()) - 1);
    bandTexts_.assign(layout_.Bands.size() - 1, std::string());
  }
  for (int i = 0; i < Header.Count(); ++i) {
    w.WriteLine(HoldsRightToLeft(Header[i]) ? "{" + rtlFont_ + RTFText(Header[i]) + "}" : RTFText(Header[i]));
    w.WritePar();
  }
  w.WritePar();
  WriteRowDefinition(0);
  tableBegun_ = true;
}

// The row definition is written once for a band; every row ends with "\\row" and reuses it.
void TVortaRTF::WriteRowDefinition(std::size_t band) {
  TVRTFWriter& w = RTFWriter();
  w.WriteLine("\\trowd\\trql\\trgaph0\\trleft36");
  std::int64_t right = kTableLeft;
  if (band >= layout_.Widths.size()) return;
  for (const std::int64_t width : layout_.Widths[band]) {
    w.WriteLine(kBorders);
    right += width;
    w.WriteLine("\\cellx" + std::to_string(right));
  }
}

void TVortaRTF::WriteCaptions(std::size_t band) {
  TVRTFWriter& w = RTFWriter();
  headerRtlFont_ = RightToLeftRun(w.FontRef(Options.HeaderFont(), true));
  std::string line;
  if (band < layout_.Bands.size())
    for (const int i : layout_.Bands[band]) line += GetColCaption(i);
  w.WriteLine(line + "\\row");
}

void TVortaRTF::WriteFurtherBands() {
  TVRTFWriter& w = RTFWriter();
  for (std::size_t b = 1; b < layout_.Bands.size(); ++b) {
    // A paragraph ends the table before; the band begins on a new page.
    w.WriteLine("\\pard");
    w.WritePar();
    w.WriteLine("\\page");
    WriteRowDefinition(b);
    if (AllowCaptions) WriteCaptions(b);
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
  ReplayRows(nullptr);
  shownRows_.reset();
  failure_ = nullptr;
  if (hiddenCount_ > 0)
    AddWarning(Format("%d numbers do not fit their columns and show \"###\"", {hiddenCount_}));
  w.WriteLine("\\pard");
  w.WritePar();
  for (int i = 0; i < Footer.Count(); ++i) {
    w.WritePar();
    w.WriteLine(HoldsRightToLeft(Footer[i]) ? "{" + rtlFont_ + RTFText(Footer[i]) + "}" : RTFText(Footer[i]));
  }
  w.CloseGroup();
  TVortaFormatText::EndExport();
}

void TVortaRTF::WriteCaptionRow() { WriteCaptions(0); }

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
  const bool replayed = ReplaysRows();
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    // A replayed cell holds its text as shown already, and the width its number asks for.
    std::int64_t need = -1;
    bool isNull = false;
    if (replayed) need = shownRows_->Width(i);
    else isNull = cell.PrepareExportValue(true);
    if (ShowsFill(cell, isNull || (replayed && need < 0), need)) {
      hidden_[static_cast<std::size_t>(i)] = 1;
      ++hiddenCount_;
    }
  }
  TMarkupRow out(rowText_, &Writer());
  ComposeBand(0, out);
  out.Flush();
  if (!bands_) return;
  for (std::size_t b = 1; b < layout_.Bands.size(); ++b) {
    TMarkupRow part(bandTexts_[b - 1], nullptr);
    ComposeBand(b, part);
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

void TVortaRTF::ComposeBand(std::size_t bandIndex, TMarkupRow& out) {
  static const std::vector<int> none;
  const std::vector<int>& band = bandIndex < layout_.Bands.size() ? layout_.Bands[bandIndex] : none;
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
    // Right-to-left text at the size of the rest (a word processor sets its script apart).
    const bool rtl = HoldsRightToLeft(value);
    if (value.size() > kMarkupPieceBytes || rtl) {
      text.resize(used);
      text += opening;
      if (rtl) text += rtlFont_;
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
  const bool rtl = index >= 0 && index < Columns().Count() && HoldsRightToLeft(Columns().Items(index).Caption);
  return "\\pard\\intbl\\li30\\ri30{" + StyleText(Options.HeaderFont()) + " " + (rtl ? headerRtlFont_ : std::string()) +
         caption + "}\\cell";
}

bool TVortaRTF::ShowsFill(const TVortaCol& cell, bool isNull, std::int64_t need) {
  const int col = cell.ColIndex;
  if (isNull || col < 0 || static_cast<std::size_t>(col) >= layout_.Filled.size() ||
      !layout_.Filled[static_cast<std::size_t>(col)])
    return false;
  if (need < 0) need = NumberNeed(cell.Text());
  return need > layout_.NumberRoom[static_cast<std::size_t>(col)];
}

std::string TVortaRTF::GetColData(TVortaCol& cell) {
  // The cell's display text as RTF: escaped, its line breaks as "\line"; a number wider than its
  // cell as the fill the document shows.
  const bool fill = ShowsFill(cell, Columns().IsNull(cell.ColIndex), -1);
  const std::string text = fill ? "###" : RTFText(cell.Text());
  int align = ecaLeft;
  if (cell.ColIndex >= 0 && cell.ColIndex < Columns().Count()) align = Columns().Items(cell.ColIndex).Align;
  std::string style = StyleText(Options.DefaultFont());
  if (!style.empty()) style += ' ';
  if (!fill && HoldsRightToLeft(cell.Text())) style += rtlFont_;
  return DataCellOpening(align, style) + text + "}\\cell";
}
