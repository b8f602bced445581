#include "VortaRTF.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "VortaCommon.h"
#include "VortaMarkup.h"
#include "exceptions.h"
#include "format.h"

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

const char* const kBorders =
    "\\clbrdrl\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10";

// The page's width in twips and the default left and right margins (1800 twips each) that the
// document keeps: what is left is the text width a table must fit into.
constexpr std::int64_t kPortraitWidth = 11906, kLandscapeWidth = 16838, kMargins = 2 * 1800;
constexpr std::int64_t kTableLeft = 36;

}  // namespace

TRTFTableLayout RTFTableLayout(const std::vector<std::int64_t>& widths, int fontSize, bool landscape) {
  TRTFTableLayout r;
  // Five characters of 0.6 em and the 10 twips between cells: a five-character column at 10 pt.
  r.MinWidth = static_cast<std::int64_t>(fontSize > 0 ? fontSize : 10) * 60 + 10;
  const auto count = static_cast<std::int64_t>(widths.size());
  const auto room = [](bool wide) { return (wide ? kLandscapeWidth : kPortraitWidth) - kMargins - kTableLeft; };
  r.Landscape = landscape || count * r.MinWidth > room(false);
  const std::int64_t width = room(r.Landscape);
  r.Widths.reserve(widths.size());
  std::int64_t total = 0;
  for (const std::int64_t w : widths) {
    r.Widths.push_back(std::max(w, r.MinWidth));
    total += r.Widths.back();
  }
  if (total <= width) return r;
  if (count * r.MinWidth > width) {
    // Even at their narrowest the columns are wider than the page: they keep that width.
    for (std::int64_t& w : r.Widths) w = r.MinWidth;
    r.Overflow = count * r.MinWidth - width;
    r.Fitting = width / r.MinWidth;
    return r;
  }
  // Narrowed in proportion; a column that would get narrower than the least width keeps that,
  // and the others share what is left.
  std::vector<bool> least(widths.size(), false);
  for (bool changed = true; changed;) {
    changed = false;
    std::int64_t rest = width, share = 0;
    for (std::size_t i = 0; i < least.size(); ++i) {
      if (least[i]) rest -= r.MinWidth;
      else share += std::max(widths[i], r.MinWidth);
    }
    for (std::size_t i = 0; i < least.size(); ++i) {
      if (least[i]) continue;
      const std::int64_t w = std::max(widths[i], r.MinWidth) * rest / share;
      if (w < r.MinWidth) {
        least[i] = true;
        changed = true;
      }
      r.Widths[i] = w;
    }
  }
  for (std::size_t i = 0; i < least.size(); ++i)
    if (least[i]) r.Widths[i] = r.MinWidth;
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

void TVortaRTF::BeginExport() {
  headWritten_ = false;
  TVortaFormatText::BeginExport();
  WriteHead();
  TVRTFWriter& w = RTFWriter();
  w.FontRef(Options.DefaultFont(), true);
  std::vector<std::int64_t> widths(static_cast<std::size_t>(Columns().Count()));
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int width = Columns().Items(static_cast<int>(i)).Width;
    widths[i] = static_cast<std::int64_t>(width > 0 ? width : 0) * 120 + 10;
  }
  const int fontSize = std::max(Options.DefaultFont().Size, Options.HeaderFont().Size);
  const TRTFTableLayout layout = RTFTableLayout(widths, fontSize, Options.PageOrientation == poLandscape);
  if (layout.Landscape) {
    w.WriteLine("\\landscape");
    w.WriteLine("\\paperw16838");
    w.WriteLine("\\paperh11906");
  } else {
    w.WriteLine("\\paperw11906");
    w.WriteLine("\\paperh16838");
  }
  if (layout.Overflow > 0)
    AddWarning(Format("%d of the %d columns do not fit a landscape page even at their narrowest (%d twips, five "
                      "characters): they run past the right margin; a smaller font or fewer columns would fit",
                      {static_cast<std::int64_t>(layout.Widths.size()) - layout.Fitting,
                       static_cast<std::int64_t>(layout.Widths.size()), layout.MinWidth}));
  for (int i = 0; i < Header.Count(); ++i) {
    w.WriteLine(RTFText(Header[i]));
    w.WritePar();
  }
  w.WritePar();
  // The row definition is written once; every row ends with "\\row" and reuses it.
  w.WriteLine("\\trowd\\trql\\trgaph0\\trleft36");
  std::int64_t right = kTableLeft;
  for (const std::int64_t width : layout.Widths) {
    w.WriteLine(kBorders);
    right += width;
    w.WriteLine("\\cellx" + std::to_string(right));
  }
}

void TVortaRTF::BeforeExport() { RTFWriter().FontRef(Options.DefaultFont(), true); }

void TVortaRTF::EndExport() {
  TVRTFWriter& w = RTFWriter();
  // The document is completed however the export ends: when it stopped before the head was
  // written, the head is written now.
  if (!headWritten_) WriteHead();
  headWritten_ = false;
  w.WriteLine("\\pard");
  w.WritePar();
  for (int i = 0; i < Footer.Count(); ++i) {
    w.WritePar();
    w.WriteLine(RTFText(Footer[i]));
  }
  w.CloseGroup();
  TVortaFormatText::EndExport();
}

void TVortaRTF::WriteCaptionRow() {
  TVRTFWriter& w = RTFWriter();
  w.FontRef(Options.HeaderFont(), true);
  w.WriteLine(GetCaptionRow() + "\\row");
}

TVortaRTF::TVortaRTF() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
}

// The row as GetDataRow(true) and GetColData give it, followed by "\row", composed in pieces. Every
// cell is formatted before any part of the row is written, so that a failing cell leaves no part
// of it in the document.
void TVortaRTF::WriteDataRow() {
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) row[i].PrepareExportValue(true);
  TMarkupRow out(rowText_, &Writer());
  std::string& text = out.Text();
  std::string style = StyleText(Options.DefaultFont());
  if (!style.empty()) style += ' ';
  for (int i = 0; i < row.Count(); ++i) {
    const TVortaCol& cell = row[i];
    const int align = cell.ColIndex >= 0 && cell.ColIndex < Columns().Count() ? Columns().Items(cell.ColIndex).Align
                                                                                : ecaLeft;
    text += "\\pard\\intbl\\li30\\ri30";
    text += RTFAlignment(align);
    text += '{';
    text += style;
    out.AppendEscaped(cell.Text(), AppendRTFText);
    text += "}\\cell";
  }
  text += "\\row\r\n";
  out.Flush();
}

std::string TVortaRTF::GetColCaption(int index) {
  const std::string caption = TVortaFormatText::GetColCaption(index);
  return "\\pard\\intbl\\li30\\ri30{" + StyleText(Options.HeaderFont()) + " " + caption + "}\\cell";
}

std::string TVortaRTF::GetColData(TVortaCol& cell) {
  // The cell's display text as RTF: escaped, its line breaks as "\line".
  const std::string text = RTFText(cell.Text());
  int align = ecaLeft;
  if (cell.ColIndex >= 0 && cell.ColIndex < Columns().Count()) align = Columns().Items(cell.ColIndex).Align;
  std::string style = StyleText(Options.DefaultFont());
  if (!style.empty()) style += ' ';
  return "\\pard\\intbl\\li30\\ri30" + RTFWriter().AlignmentText(align) + "{" + style + text + "}\\cell";
}
