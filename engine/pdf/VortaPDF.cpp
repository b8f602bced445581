// The PDF exporter, its options and page options.
#include "VortaPDF.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "PdfLines.h"
#include "VortaColumnFit.h"
#include "VortaPagedWidths.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "text.h"
#include "threads.h"

namespace {

template <class C, class T>
TPropInfo OwnedProp(const char* name, T& (C::*get)(), void (C::*set)(const T&)) {
  return MakeProp<C, T*>(
      name, TTypeKind::tkClass, [get](const C& o) { return &(const_cast<C&>(o).*get)(); },
      [set](C& o, T* value) {
        if (value) (o.*set)(*value);
      });
}

template <class C>
TPropInfo FloatProp(const char* name, double (C::*get)() const, void (C::*set)(double)) {
  return MakeProp<C, double>(
      name, TTypeKind::tkFloat, [get](const C& o) { return (o.*get)(); }, [set](C& o, double v) { (o.*set)(v); });
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

// ----------------------------------------------------------------------------------------------
// Page options

TVortaPDFPageOptions::TVortaPDFPageOptions() {
  Units = unInch;
  orientation_ = poPortrait;
  SetMarginLeft(1.18);
  SetMarginBottom(0.79);
  SetMarginRight(0.59);
  SetMarginTop(0.79);
  SetFormat(pfA4);
}

void TVortaPDFPageOptions::SetFormat(TVortaPageFormat value) {
  if (value == format_) return;
  format_ = value;
  if (value != pfUser) {
    width_ = InchToDot(PageFormatWidth(value));
    height_ = InchToDot(PageFormatHeight(value));
  }
}

void TVortaPDFPageOptions::SetWidth(double value) {
  width_ = UnitsToDot(Units, value);
  SetFormat(pfUser);
}

void TVortaPDFPageOptions::SetHeight(double value) {
  height_ = UnitsToDot(Units, value);
  SetFormat(pfUser);
}

void TVortaPDFPageOptions::SetOrientation(TVortaPageOrientation value) {
  if (value == orientation_) return;
  orientation_ = value;
  TurnPage(value, width_, height_, marginLeft_, marginRight_, marginTop_, marginBottom_);
}

const TPDFBox& TVortaPDFPageOptions::PageBox() {
  pageBox_ = TPDFBox(0, 0, width_ - 1, height_ - 1);
  return pageBox_;
}

const TPDFBox& TVortaPDFPageOptions::MarginBox() {
  marginBox_ = TPDFBox(marginLeft_, marginBottom_, width_ - marginRight_ - 1, height_ - marginTop_ - 1);
  return marginBox_;
}

void TVortaPDFPageOptions::Assign(const TObject& source) {
  const auto* p = dynamic_cast<const TVortaPDFPageOptions*>(&source);
  if (!p) throw EAssignError(::Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  Units = p->Units;
  format_ = p->format_;
  width_ = p->width_;
  height_ = p->height_;
  orientation_ = p->orientation_;
  marginLeft_ = p->marginLeft_;
  marginRight_ = p->marginRight_;
  marginTop_ = p->marginTop_;
  marginBottom_ = p->marginBottom_;
}

const TClassInfo& TVortaPDFPageOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TVortaPDFPageOptions;
    TClassInfo ci("TVortaPDFPageOptions", &TObject::StaticClassInfo());
    ci.Add(MakeProp<C, int>(
        "Units", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.Units); },
        [](C& o, int v) {
          if (v >= unInch && v <= unDot) o.Units = static_cast<TVortaUnits>(v);
        }));
    ci.Add(MakeProp<C, int>(
        "Format", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.Format()); },
        [](C& o, int v) {
          if (v >= pfLetter && v <= pfUser) o.SetFormat(static_cast<TVortaPageFormat>(v));
        }));
    ci.Add(FloatProp<C>("Width", &C::Width, &C::SetWidth));
    ci.Add(FloatProp<C>("Height", &C::Height, &C::SetHeight));
    ci.Add(MakeProp<C, int>(
        "Orientation", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.Orientation()); },
        [](C& o, int v) {
          if (v == poPortrait || v == poLandscape) o.SetOrientation(static_cast<TVortaPageOrientation>(v));
        }));
    ci.Add(FloatProp<C>("MarginLeft", &C::MarginLeft, &C::SetMarginLeft));
    ci.Add(FloatProp<C>("MarginRight", &C::MarginRight, &C::SetMarginRight));
    ci.Add(FloatProp<C>("MarginTop", &C::MarginTop, &C::SetMarginTop));
    ci.Add(FloatProp<C>("MarginBottom", &C::MarginBottom, &C::SetMarginBottom));
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
// Options

TPDFOptions::TPDFOptions() = default;

void TPDFOptions::Assign(const TObject& source) {
  const auto* o = dynamic_cast<const TPDFOptions*>(&source);
  if (!o) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (o == this) return;
  headerFont_.Assign(o->headerFont_);
  captionFont_.Assign(o->captionFont_);
  dataFont_.Assign(o->dataFont_);
  footerFont_.Assign(o->footerFont_);
  pageOptions_.Assign(o->pageOptions_);
  RowSpacing = o->RowSpacing;
  ColSpacing = o->ColSpacing;
  GridLineWidth = o->GridLineWidth;
  GridLineColor = o->GridLineColor;
}

const TClassInfo& TPDFOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TPDFOptions;
    TClassInfo ci("TPDFOptions", &TObject::StaticClassInfo());
    ci.Add(OwnedProp<C, TPDFFont>("HeaderFont", &C::HeaderFont, &C::SetHeaderFont));
    ci.Add(OwnedProp<C, TPDFFont>("CaptionFont", &C::CaptionFont, &C::SetCaptionFont));
    ci.Add(OwnedProp<C, TPDFFont>("DataFont", &C::DataFont, &C::SetDataFont));
    ci.Add(OwnedProp<C, TPDFFont>("FooterFont", &C::FooterFont, &C::SetFooterFont));
    ci.Add(OwnedProp<C, TVortaPDFPageOptions>("PageOptions", &C::PageOptions, &C::SetPageOptions));
    ci.Add(MakeProp<C, double>("RowSpacing", TTypeKind::tkFloat, [](const C& o) { return o.RowSpacing; },
                               [](C& o, double v) { o.RowSpacing = v; }));
    ci.Add(MakeProp<C, double>("ColSpacing", TTypeKind::tkFloat, [](const C& o) { return o.ColSpacing; },
                               [](C& o, double v) { o.ColSpacing = v; }));
    ci.Add(MakeProp<C, int>("GridLineWidth", TTypeKind::tkInteger, [](const C& o) { return o.GridLineWidth; },
                            [](C& o, int v) { o.GridLineWidth = v; }));
    ci.Add(MakeProp<C, TColor>("GridLineColor", TTypeKind::tkInteger, [](const C& o) { return o.GridLineColor; },
                               [](C& o, TColor v) { o.GridLineColor = v; }));
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
// Exporter

const TClassInfo& TVortaPDF::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TVortaPDF;
    TClassInfo ci("TVortaPDF", &TVortaFormatText::StaticClassInfo());
    Publish(ci, {"ColumnsWidth", "ColumnsAlign", "OnGetCellParams"});
    ci.Add(OwnedProp<C, TPDFOptions>("Options", &C::Options, &C::SetOptions));
    return ci;
  }();
  return info;
}

std::unique_ptr<TVortaWriter> TVortaPDF::GetWriterClass(TStream& stream) {
  return std::make_unique<TVPDFWriter>(*this, stream);
}

TPDFDocument& TVortaPDF::Document() const { return static_cast<TVPDFWriter&>(Writer()).Document(); }

int TVortaPDF::Step(const TPDFFont& f) const { return Trunc((options_.RowSpacing / 2 + 1) * f.FontSize); }

int TVortaPDF::Half(const TPDFFont& f) const { return Trunc(f.FontSize * options_.RowSpacing / 2); }

TColor TVortaPDF::GridColor() const { return ColorToRGB(options_.GridLineColor, clBlack); }

std::string TVortaPDF::NormalizeText(const std::string& text) { return PDFEscapeString(text); }

void TVortaPDF::TableRule(TPen& pen, int y) {
  if (columnX_.empty() || pen.Dry) return;
  pen.Doc->DrawLine(GridColor(), columnX_.front(), y, columnX_.back(), y);
}

void TVortaPDF::StartDocument(bool tolerant) {
  TVortaPDFPageOptions& page = options_.PageOptions();
  TPDFDocument& doc = Document();
  if (!docBegun_) {
    doc.SetMediaBox(page.PageBox());
    doc.SetTrimBox(page.MarginBox());
    doc.BeginDoc();
    docBegun_ = true;
  }
  // The fonts are held by reference until EndDoc; their objects follow in this order. When the
  // document is being finished after a failure, a font that is already there is left as it is.
  for (TPDFFont* f : {&options_.DataFont(), &options_.CaptionFont(), &options_.HeaderFont(), &options_.FooterFont()}) {
    if (!tolerant) {
      doc.AddFont(*f);
      continue;
    }
    try {
      doc.AddFont(*f);
    } catch (const Exception&) {
    }
  }
  if (doc.PageCount() == 0) doc.NewPage();
  doc.LineWidth = options_.GridLineWidth;
  doc.LineSpacing = options_.RowSpacing;
  doc.SetLineColor(GridColor());
  documentStarted_ = true;
}

namespace {

// What a number too wide for its column shows instead of a part of it.
constexpr std::string_view kFill = "###";
// A width the width pass kept with this bit: its text was laid out (it has a character the data
// font's encoding lacks).
constexpr int kLaidOut = 1 << 30;
// The narrowest a column of text is made, in average characters, before the columns after it move
// on to another band.
constexpr double kNarrowestText = 10;

}  // namespace

void TVortaPDF::BeginExport() {
  columnX_.clear();
  bandColumns_.clear();
  bands_.clear();
  band_ = 0;
  workers_.reset();
  pen_ = TPen{};
  bandMarked_ = false;
  documentStarted_ = docBegun_ = false;
  preparedRows_.reset();
  shownRows_.reset();
  TVortaFormatText::BeginExport();
  margin_ = options_.PageOptions().MarginBox();
  pen_.Doc = &Document();
  pen_.CurrentY = pen_.TableTop = options_.PageOptions().MarginBox().Top;
  StartDocument(false);
  PlanColumns();
  UseBand(0);
  WriteHeaderLines();
}

void TVortaPDF::PlanColumns() {
  TPDFDocument& doc = Document();
  const TPDFFont& data = options_.DataFont();
  const TPDFFont& captionFont = options_.CaptionFont();
  const int n = Columns().Count();
  const std::size_t count = static_cast<std::size_t>(n);
  // Every width with the cell's padding, and a point more for the glyphs' fractions (the widths are
  // truncated).
  const int pad = 2 * PDFAverageWidth(data.FontSize, options_.ColSpacing / 2, data.BaseFont) + 1;
  const int captionPad = 2 * PDFAverageWidth(captionFont.FontSize, options_.ColSpacing / 2, captionFont.BaseFont) + 1;
  const auto padded = [](long long width, int padding) {
    return static_cast<int>(std::clamp<long long>(width + padding, 0, 1000000000LL));
  };
  const TPDFBox margin = options_.PageOptions().MarginBox();
  TColumnPage page;
  page.Portrait = page.Landscape = margin.Right - margin.Left;  // the page turns by its orientation alone
  std::vector<TColumnMeasure> measures(count);
  std::vector<bool> measured(count, false);
  numberColumn_.assign(count, false);
  bool measuring = false;
  for (int i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const TVortaColumn& c = Columns()[i];
    numberColumn_[k] = measures[k].Number = c.IsDigital;
    // A width the user gave is kept: a number that does not fit it shows "###".
    if (const int user = UserColumnWidth(Columns().ColumnsWidth, Columns(), c); user > 0) {
      measures[k].UserWidth = std::max(0, PDFAverageWidth(data.FontSize, user + options_.ColSpacing, data.BaseFont));
      continue;
    }
    measured[k] = measuring = true;
    if (!c.IsDigital)
      measures[k].Least = PDFAverageWidth(data.FontSize, kNarrowestText + options_.ColSpacing, data.BaseFont);
  }
  if (measuring) {
    TMeasuredColumns found;
    found.Measured = measured;
    found.Widest.assign(count, 0);
    found.Words.assign(count, 0);
    found.WordCap = std::max(page.Portrait / 3 - pad, 0);
    // A number column's values no wider than the widest a number column can be, for the column whose
    // widest numbers cannot fit.
    const int limit = page.NumberLimit() - pad;
    found.Numbers.resize(count);
    for (std::size_t k = 0; k < count; ++k)
      if (measured[k] && numberColumn_[k]) found.Numbers[k] = TShownWidths(limit);
    MeasureRows(found);
    const std::vector<int>& widest = found.Widest;
    const std::vector<int>& words = found.Words;
    const std::vector<TShownWidths>& numbers = found.Numbers;
    const int fill = doc.TextWidth(kFill);
    if (AllowCaptions) doc.SetFont(captionFont);
    for (std::size_t k = 0; k < count; ++k) {
      if (!measured[k]) continue;
      TColumnMeasure& m = measures[k];
      m.Natural = padded(widest[k], pad);
      m.LongestWord = padded(words[k], pad);
      if (m.Number) {
        m.Fill = padded(fill, pad);
        const int within = numbers[k].WidestUpTo(limit);
        m.Within = within >= 0 ? padded(within, pad) : 0;
      }
      // The caption on one line, and its widest word (parts of it ended by a blank, "_", "-" or "/").
      if (!AllowCaptions) continue;
      const std::string caption = PDFUnescapeString(GetColCaption(static_cast<int>(k)));
      m.Caption = padded(doc.TextWidth(caption), captionPad);
      for (std::size_t at = 0; at < caption.size();) {
        std::size_t end = caption.find_first_of(" _-/", at);
        end = end == std::string::npos ? caption.size() : end + 1;
        m.CaptionWord =
            std::max(m.CaptionWord, padded(doc.TextWidth(std::string_view(caption).substr(at, end - at)), captionPad));
        at = end;
      }
    }
  }
  for (const TColumnBand& band : FitTable(measures, page).Bands) {
    bands_.emplace_back();
    for (const TFittedColumn& c : band) bands_.back().emplace_back(c.Column, c.Width);
  }
}

void TVortaPDF::MeasureRows(TMeasuredColumns& found) {
  TPDFDocument& doc = Document();
  doc.SetFont(options_.DataFont());
  // The values the pass formats and the widths it measures are kept for the rows, which then need
  // not format or measure them again (unless a handler may change the rows before they are written).
  // Where nothing but the exporter reads the rows (no row or cell event, which may look at the data
  // set's current record), the pass keeps every cell as it is shown and the rows are read back from
  // there, so that the data set need not keep them for a second pass.
  if (Columns().DataSet() && !OnBeforeExportRow && !OnGetCellParams)
    shownRows_ = std::make_unique<TShownRows>(Row().Count(), "vantory-pdf");
  if (!shownRows_ && Columns().DataSet() && !OnBeforeExportRow)
    preparedRows_ = std::make_unique<TPreparedRows>(Row().Count(), "vantory-pdf", true);
  TShownRows* const shown = shownRows_.get();
  const bool replay = TWidthPass(*this, shown, "the PDF").Run([&] {
    FetchRow();
    TVortaRow& row = Row();
    for (int i = 0; i < row.Count(); ++i) MeasureCell(row[i], found);
    return true;
  });
  if (replay) ReplayRows(shown);
  else shownRows_.reset();
}

void TVortaPDF::MeasureCell(TVortaCol& cell, TMeasuredColumns& found) {
  const int c = cell.ColIndex;
  TShownRows* const shown = shownRows_.get();
  std::string_view source;
  if (c < 0 || static_cast<std::size_t>(c) >= found.Measured.size() || !found.Measured[static_cast<std::size_t>(c)]) {
    if (shown) {
      cell.PrepareExportValue(true, false);
      shown->Add(cell.Text(), -1);
    } else if (preparedRows_) {
      preparedRows_->Add(source, nullptr);
    }
    return;
  }
  // The row is read as views of the data set's texts, which stay while the row does.
  const bool fetched = cell.FetchedValue(source);
  cell.PrepareExportValue(true, false);
  const std::size_t k = static_cast<std::size_t>(c);
  const std::string_view text = cell.Text();
  TPDFDocument& doc = Document();
  bool laidOut = false;
  int width, word = 0;
  // A text column's widest word (a line breaks at its blanks), until one reaches the cap.
  const bool words = !numberColumn_[k] && found.Words[k] < found.WordCap;
  if (words) width = doc.TextWidth(text, laidOut, word);
  else width = doc.TextWidth(text, laidOut);
  const int kept = width >= 0 && width < kLaidOut ? (laidOut ? width | kLaidOut : width) : -1;
  if (shown) {
    shown->Add(text, kept);
  } else if (preparedRows_) {
    const TVortaColType type = Columns()[c].ColType;
    const bool formatted = fetched && type >= ectInteger && type <= ectDateTime;
    preparedRows_->Add(source, formatted ? &cell.Value : nullptr, fetched ? kept : -1);
  }
  found.Widest[k] = std::max(found.Widest[k], width);
  if (numberColumn_[k]) found.Numbers[k].Add(width);
  else if (words && width > found.Words[k]) found.Words[k] = std::max(found.Words[k], word);
}

void TVortaPDF::FetchRow() {
  if (!ReplaysRows()) TVortaFormatText::FetchRow();
  else if (!workers_) TakeShownRow();  // rows handed to the workers are taken from the kept row
}

void TVortaPDF::TakeShownRow() {
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) row[i].TakePreparedView(shownRows_->Shown(i));
}

void TVortaPDF::UseBand(std::size_t b) {
  band_ = b;
  bandColumns_.clear();
  bandAlign_.clear();
  bandNumber_.clear();
  columnX_.assign(1, options_.PageOptions().MarginBox().Left);
  if (b >= bands_.size()) return;
  for (const auto& [column, width] : bands_[b]) {
    bandColumns_.push_back(column);
    columnX_.push_back(columnX_.back() + width);
    const int colIndex = column < Row().Count() ? Row()[column].ColIndex : -1;
    const bool known = colIndex >= 0 && colIndex < Columns().Count();
    bandAlign_.push_back(known ? Columns()[colIndex].Align : ecaLeft);
    bandNumber_.push_back(known && static_cast<std::size_t>(colIndex) < numberColumn_.size() &&
                          numberColumn_[static_cast<std::size_t>(colIndex)]);
  }
}

void TVortaPDF::BeforeExport() {
  // The later bands read the rows again from here.
  if (bands_.size() > 1 && !ReplaysRows()) {
    bandMark_ = GetBookmark();
    bandMarked_ = true;
  }
  // Rows whose look the exporter alone decides, from values the width pass kept, are drawn on other
  // threads (not in the symbolic fonts, whose letters are drawn from laid-out texts).
  const TPDFFontName base = options_.DataFont().BaseFont;
  int threads = DrawingThreads;
  if (threads < 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 5u)) - 1;
  if (threads > 0 && (preparedRows_ || ReplaysRows()) && !OnGetCellParams && !OnBeforeExportRow && base != poSymbol &&
      base != poZapfDingbats && !bandColumns_.empty()) {
    try {
      workers_ = std::make_unique<TRowWorkers>(*this, threads);
    } catch (const std::system_error&) {
      // No thread to be had: the rows are drawn here.
    }
  }
}

void TVortaPDF::AfterExport() {
  FinishRows();
  const TPDFBox margin = options_.PageOptions().MarginBox();
  for (std::size_t b = 1; b < bands_.size() && (bandMarked_ || ReplaysRows()) && !Aborted; ++b) {
    FinishRows();
    // Each band begins on a page of its own, as the first began.
    if (pen_.CurrentY != pen_.TableTop) DrawColumnLines(pen_, pen_.TableTop, pen_.CurrentY);
    UseBand(b);
    TPDFDocument& doc = Document();
    doc.NewPage();
    pen_.CurrentY = pen_.TableTop = margin.Top;
    doc.SetFillColor(ColorToRGB(options_.DataFont().FontColor, clBlack));
    doc.SetLineColor(GridColor());
    if (AllowCaptions) WriteCaptionRow();
    if (ReplaysRows()) First();
    else GotoBookmark(bandMark_);
    for (int k = 0; k < SkipRecCount && !EndOfFile(); ++k) Next();
    RowCounter = 0;
    for (;;) {
      if (EndOfFile() || (ExportRecCount != 0 && RowCounter >= ExportRecCount)) break;
      if (Aborted && !CanContinue()) break;
      bool accept = true;
      FetchRow();
      if (OnBeforeExportRow) OnBeforeExportRow(this, Row(), accept);
      if (accept) WriteDataRow();
      if (CurrentRecordOnly) break;
      Next();
    }
  }
  FinishRows();
}

void TVortaPDF::WriteHeaderLines() {
  if (Header.Count() > 0) {
    WriteTextLines(Header, options_.HeaderFont());
    pen_.CurrentY -= Half(options_.HeaderFont());
  }
  pen_.TableTop = pen_.CurrentY;
}

void TVortaPDF::WriteCaptionRow() {
  FinishRows();
  TPDFDocument& doc = Document();
  const TPDFFont& font = options_.CaptionFont();
  doc.SetFont(font);
  TableRule(pen_, pen_.CurrentY);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  const std::size_t n = bandColumns_.size();
  captions_.resize(n);
  rowCells_.resize(n);
  for (std::size_t k = 0; k < n; ++k) captions_[k] = PDFUnescapeString(GetColCaption(bandColumns_[k]));
  for (std::size_t k = 0; k < n; ++k) {
    TRowCell& cell = rowCells_[k];
    cell.Align = ecaLeft;  // captions are placed at the left
    cell.Color = font.FontColor;
    cell.Background = clWhite;
    SetCellText(pen_, cell, captions_[k], false, columnX_[k + 1] - columnX_[k] - 2 * indent);
    cell.Align = ecaLeft;
  }
  DrawRow(pen_, rowCells_, font, false);
}

namespace {

// A row's bytes go to the file in one piece; what a failed row drew is still written.
class TRowBatch {
public:
  explicit TRowBatch(TPDFDocument& doc) : doc_(doc) { doc_.BeginBatch(); }
  ~TRowBatch() {
    if (!ended_) {
      try {
        doc_.EndBatch();
      } catch (...) {
      }
    }
  }
  TRowBatch(const TRowBatch&) = delete;
  TRowBatch& operator=(const TRowBatch&) = delete;
  void End() {
    ended_ = true;
    doc_.EndBatch();
  }

private:
  TPDFDocument& doc_;
  bool ended_ = false;
};

}  // namespace

void TVortaPDF::WriteDataRow() {
  if (workers_) CollectRow();
  else DrawDataRow(false);
}

void TVortaPDF::DrawDataRow(bool cellsPrepared) {
  TPDFDocument& doc = Document();
  TRowBatch batch(doc);
  const TPDFFont& font = options_.DataFont();
  if (!(doc.Font() == font)) doc.SetFont(font);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  const std::size_t n = bandColumns_.size();
  rowCells_.resize(n);
  const bool prepared = !cellsPrepared && preparedRows_ && preparedRows_->NextRow();
  for (std::size_t k = 0; k < n; ++k) {
    TRowCell& rc = rowCells_[k];
    rc.Lines.clear();
    rc.Filled = rc.RightToLeft = false;
    rc.Background = clWhite;
    const int i = bandColumns_[k];
    if (i >= Row().Count()) continue;
    // The cell's text is drawn as it stands (the document escapes it while writing); only the
    // cell event sees it escaped, as NormalizeText gives it.
    TVortaCol& cell = Row()[i];
    const int measured = cellsPrepared ? measuredInRow_[k] : PrepareCell(i, cell, prepared);
    const std::string_view plain = cell.Text();
    const int colIndex = cell.ColIndex;
    const TVortaColumn* column = colIndex >= 0 && colIndex < Columns().Count() ? &Columns()[colIndex] : nullptr;
    rc.Color = font.FontColor;
    rc.Align = column ? column->Align : ecaLeft;
    if (OnGetCellParams) {
      TFont cellFont;
      cellFont.Color = rc.Color;
      TColor background = clWhite;
      DoGetCellParams(RowCounter, i, NormalizeText(std::string(plain)), rc.Align, cellFont, background);
      rc.Color = cellFont.Color;
      rc.Background = ColorToRGB(background, clWhite);
    }
    const bool number = column && static_cast<std::size_t>(colIndex) < numberColumn_.size() &&
                        numberColumn_[static_cast<std::size_t>(colIndex)];
    SetCellText(pen_, rc, plain, number, columnX_[k + 1] - columnX_[k] - 2 * indent, measured);
  }
  DrawRow(pen_, rowCells_, font, true);
  batch.End();
}

int TVortaPDF::PrepareCell(int position, TVortaCol& cell, bool prepared, bool* laidOut) {
  std::string_view text, shown;
  int width = -1;
  if (ReplaysRows())
    width = shownRows_->Width(position);  // the cell holds its text as shown
  else if (prepared && cell.FetchedValue(text) && preparedRows_->Find(position, text, shown, width))
    cell.TakePrepared(shown);
  else
    cell.PrepareExportValue(true, false);
  if (laidOut) *laidOut = width >= 0 && (width & kLaidOut) != 0;
  return width >= 0 ? width & ~kLaidOut : width;
}

void TVortaPDF::SetCellText(TPen& pen, TRowCell& cell, std::string_view text, bool number, int inner, int measured) {
  TPDFDocument& doc = *pen.Doc;
  cell.Lines.clear();
  cell.Filled = false;
  cell.RightToLeft = !number && TPDFDocument::StartsRightToLeft(text);
  const int width = measured >= 0 ? measured : doc.TextWidth(text);
  if (width <= inner) {  // the usual cell
    cell.Lines.push_back({text, width});
    return;
  }
  if (number) {
    cell.Lines.push_back({kFill, doc.TextWidth(kFill)});
    cell.Filled = true;
    ++pen.FilledCells;
    return;
  }
  PDFBreakLines(doc, text, inner, cell.Lines);
}

void TVortaPDF::BreakPage(TPen& pen, const TPDFFont& font) {
  if (pen.Dry) {
    // The content stream's length object and the next page's stream.
    pen.Objects += 2;
    pen.Broke = true;
    pen.CurrentY = pen.TableTop = margin_.Top;
    return;
  }
  TPDFDocument& doc = *pen.Doc;
  DrawColumnLines(pen, pen.TableTop, pen.CurrentY);
  pen.CurrentY = pen.TableTop = margin_.Top;
  doc.NewPage();
  doc.SetFillColor(ColorToRGB(font.FontColor, clBlack));
  doc.SetLineColor(GridColor());
  TableRule(pen, pen.CurrentY);
}

void TVortaPDF::DrawRow(TPen& pen, std::span<const TRowCell> cells, const TPDFFont& font, bool mayBreak) {
  const TPDFBox& margin = margin_;
  const double rs = options_.RowSpacing;
  const int step = Step(font), half = Half(font);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  std::size_t lines = 1;
  for (const TRowCell& c : cells) lines = std::max(lines, c.Lines.size());
  if (mayBreak) {
    // A row goes to the next page when its first line does not fit, or when all of it would fit
    // there and not here.
    const long long first = Trunc((rs + 1) * font.FontSize);
    const long long all = first + static_cast<long long>(lines - 1) * step;
    if (pen.CurrentY - first < margin.Bottom ||
        (pen.CurrentY - all < margin.Bottom && pen.CurrentY != pen.TableTop && margin.Top - all >= margin.Bottom))
      BreakPage(pen, font);
  }
  std::vector<bool>& cut = pen.CutInRow;
  if (pen.Dry) {
    // Every line of every cell in the band is drawn somewhere.
    for (std::size_t k = 0; k < cells.size() && k + 1 < columnX_.size(); ++k)
      if (!cells[k].Lines.empty()) pen.DrewText = true;
  } else {
    cut.assign(cells.size(), false);
  }
  for (std::size_t line = 0;;) {
    // The lines of this page: as many as fit, at least one.
    std::size_t m = lines - line;
    if (mayBreak && step > 0) {
      const long long fit = (static_cast<long long>(pen.CurrentY) - half - margin.Bottom) / step;
      m = static_cast<std::size_t>(std::clamp<long long>(fit, 1, static_cast<long long>(m)));
    }
    const int top = pen.CurrentY;
    const int bottom = pen.CurrentY - static_cast<int>(m) * step - half;
    const int lastBaseline = pen.CurrentY - static_cast<int>(m) * step;
    for (std::size_t j = 0; j < m; ++j) {
      pen.CurrentY -= step;
      for (std::size_t k = 0; k < cells.size() && k + 1 < columnX_.size() && !pen.Dry; ++k) {
        const TRowCell& cell = cells[k];
        const int left = columnX_[k], right = columnX_[k + 1];
        if (j == 0 && cell.Background != clWhite)
          pen.Doc->FillRect(cell.Background, left, lastBaseline - font.FontSize * rs / 2, right - left,
                            (rs + 1) * font.FontSize - options_.GridLineWidth / 2.0 + static_cast<double>(m - 1) * step);
        if (line + j >= cell.Lines.size()) continue;
        const TPDFLine& text = cell.Lines[line + j];
        const int x = PDFLineX(cell.Align, cell.RightToLeft, left, right, indent, text.Width);
        // A cell counts once however many of its lines are cut.
        if (DrawCell(pen, k, x, pen.CurrentY, text.Width, bottom, top, text.Text, cell.Color) && !cell.Filled &&
            !cut[k]) {
          cut[k] = true;
          ++pen.CutCells;
        }
      }
    }
    pen.CurrentY -= half;
    TableRule(pen, pen.CurrentY);
    line += m;
    if (line >= lines) break;
    BreakPage(pen, font);
  }
}

bool TVortaPDF::DrawCell(TPen& pen, std::size_t i, int x, int y, int width, int bottom, int top, std::string_view text,
                         TColor color) {
  TPDFDocument& doc = *pen.Doc;
  const TColor rgb = ColorToRGB(color, clBlack);
  const int left = columnX_[i], right = columnX_[i + 1];
  if (x >= left && static_cast<long long>(x) + width <= right) {
    doc.TextOutText(x, y, text, rgb);
    return false;
  }
  // The colour is set outside the saved state, which the clip's end restores.
  if (rgb != doc.FillColor()) doc.SetFillColor(rgb);
  const double half = options_.GridLineWidth / 2.0;
  doc.BeginClip(left + half, bottom + half, std::max(0.0, right - left - 2 * half), std::max(0.0, top - bottom - 2 * half));
  doc.TextOutText(x, y, text, rgb);
  doc.EndClip();
  return true;
}

void TVortaPDF::DrawColumnLines(TPen& pen, int top, int bottom) {
  if (pen.Dry) return;
  const double half = options_.GridLineWidth / 2.0;
  for (int x : columnX_) pen.Doc->DrawLine(GridColor(), x, top + half, x, bottom - half);
}

// ----------------------------------------------------------------------------------------------
// Rows drawn on other threads

namespace {

// Rows a group holds: some pages' worth, so that a group's part of the file is composed in one go;
// fewer where their texts reach kGroupBytes. A row of more than kHandedRowBytes of text is drawn on
// the export thread, which needs no copy of it.
constexpr int kGroupRows = 256;
constexpr std::size_t kGroupBytes = 256 * 1024;
constexpr std::size_t kHandedRowBytes = 64 * 1024;

}  // namespace

// The export thread hands the rows over in groups: each cell's text (copied), its measured width,
// alignment and kind; a text that takes laid-out glyphs is broken into lines and laid out on the
// export thread already, in the order drawing it there would, since its glyphs get their codes as
// they first appear. A worker breaks the other cells into lines, waits until the group before has
// been placed on the pages, places its rows from there (a dry run: only the place on the page and the
// objects of the pages begun), lets the next group go on from that place, and then draws its rows into
// a part of the document. The export thread adds the parts to the document in order.
class TVortaPDF::TRowWorkers {
public:
  struct TCell {
    std::uint32_t At = 0, Size = 0;  // the text in the group's Text
    int Measured = -1;
    TVortaColAlign Align = ecaLeft;
    bool Present = false;   // the row has the column
    bool Number = false;
    bool Laid = false;      // broken into lines by the export thread
    bool Filled = false, RightToLeft = false;
    std::uint32_t FirstLine = 0, LineCount = 0;  // of a laid cell, in Lines
  };
  struct TLine {
    std::uint32_t At = 0, Size = 0;  // in the group's Text; Size 0 with Fill: "###"
    int Width = 0;
    bool Fill = false;
  };
  // Where a group begins and ends on the pages, and the document's state there.
  struct TPlace {
    int CurrentY = 0, TableTop = 0, Objects = 0;
    TColor Fill = 0, Line = 0;
  };
  struct TGroup {
    std::int64_t Number = 0;  // in the order the groups were handed over
    int Rows = 0;
    std::string Text;
    std::vector<TCell> Cells;  // Rows x columns
    std::vector<TLine> Lines;
    std::vector<TPDFDocument::TLayout> Layouts;
    TPlace Start, End;
    TMemoryStream Stream;
    std::unique_ptr<TPDFDocument> Part;
    std::int64_t CutCells = 0, FilledCells = 0;
    std::exception_ptr Error;
    bool Done = false;
    void Clear() {
      Rows = 0;
      Text.clear();
      Cells.clear();
      Lines.clear();
      Layouts.clear();
      CutCells = FilledCells = 0;
      Error = nullptr;
      Done = false;
    }
  };

  // std::system_error where not even one thread can be started.
  TRowWorkers(TVortaPDF& owner, int threads) : owner_(owner) {
    threads_.reserve(static_cast<std::size_t>(threads));
    try {
      for (int k = 0; k < threads; ++k) threads_.push_back(StartSignalFreeThread([this] { Work(); }));
    } catch (const std::system_error&) {
      if (!threads_.empty()) return;  // fewer threads draw
      throw;
    }
  }
  ~TRowWorkers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    placedCv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TRowWorkers(const TRowWorkers&) = delete;
  TRowWorkers& operator=(const TRowWorkers&) = delete;

  // The group being collected.
  TGroup& Collecting() {
    if (!collecting_) {
      if (spare_.empty()) {
        collecting_ = std::make_unique<TGroup>();
      } else {
        collecting_ = std::move(spare_.back());
        spare_.pop_back();
      }
      collecting_->Clear();
    }
    return *collecting_;
  }

  // Hands the group being collected to the workers; the first after the rows were finished goes on
  // from where the document is now.
  void Submit() {
    if (!collecting_ || collecting_->Rows == 0) return;
    TGroup* g = collecting_.get();
    {
      std::lock_guard lock(mutex_);
      if (inFlight_.empty() && queue_.empty()) {
        const TPDFDocument& doc = *owner_.pen_.Doc;
        placed_ = {owner_.pen_.CurrentY, owner_.pen_.TableTop, doc.ObjNumber(), doc.FillColor(), doc.LineColor()};
        placedUpTo_ = next_;
      }
      g->Number = next_++;
      queue_.push_back(g);
      inFlight_.push_back(std::move(collecting_));
    }
    wake_.notify_one();
  }

  // Adds the groups drawn, in order, to the document; waits for the first where more than a few
  // groups are out (or where all must be in).
  void Merge(bool all) {
    const std::size_t most = all ? 0 : threads_.size() + 1;
    while (!inFlight_.empty()) {
      TGroup& g = *inFlight_.front();
      {
        std::unique_lock lock(mutex_);
        if (!g.Done && inFlight_.size() <= most) return;
        waiting_ = true;
        done_.wait(lock, [&] { return g.Done; });
        waiting_ = false;
      }
      std::unique_ptr<TGroup> taken = std::move(inFlight_.front());
      inFlight_.pop_front();
      if (g.Error) std::rethrow_exception(g.Error);
      TPen& pen = owner_.pen_;
      if (g.Start.CurrentY != pen.CurrentY || g.Start.TableTop != pen.TableTop)
        throw std::logic_error("rows drawn apart were placed from another place on the page");
      pen.Doc->AppendPart(*g.Part);
      pen.CurrentY = g.End.CurrentY;
      pen.TableTop = g.End.TableTop;
      pen.CutCells += g.CutCells;
      pen.FilledCells += g.FilledCells;
      spare_.push_back(std::move(taken));
    }
  }

private:
  void Work() {
    // A worker's own cells, lines and measuring document (a part, never written).
    std::vector<TRowCell> cells;
    TMemoryStream scratch;
    std::unique_ptr<TPDFDocument> measurer = TPDFDocument::NewPart(scratch);
    for (;;) {
      TGroup* g = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        g = queue_.front();
        queue_.pop_front();
      }
      bool placed = false;
      try {
        Draw(*g, cells, *measurer, placed);
      } catch (...) {
        g->Error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        // The groups after one that was not placed cannot know their place.
        if (!placed) placedFailed_ = true;
        g->Done = true;
        if (waiting_) done_.notify_one();
      }
      if (!placed) placedCv_.notify_all();
    }
  }

  void Draw(TGroup& g, std::vector<TRowCell>& cells, TPDFDocument& measurer, bool& placed) {
    TVortaPDF& o = owner_;
    const TPDFFont& font = o.options_.DataFont();
    const std::size_t n = o.bandColumns_.size();
    const int indent = PDFAverageWidth(font.FontSize, o.options_.ColSpacing / 2, font.BaseFont);
    // The cells' lines.
    measurer.SetFont(font);
    TPen measuring;
    measuring.Doc = &measurer;
    cells.resize(static_cast<std::size_t>(g.Rows) * n);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const TCell& gc = g.Cells[c];
      TRowCell& rc = cells[c];
      rc.Lines.clear();
      rc.Filled = rc.RightToLeft = false;
      rc.Background = clWhite;
      rc.Color = font.FontColor;
      rc.Align = gc.Align;
      if (!gc.Present) continue;
      const std::string_view text(g.Text.data() + gc.At, gc.Size);
      if (!gc.Laid) {
        const std::size_t k = c % n;
        o.SetCellText(measuring, rc, text, gc.Number, o.columnX_[k + 1] - o.columnX_[k] - 2 * indent, gc.Measured);
        continue;
      }
      rc.Filled = gc.Filled;
      rc.RightToLeft = gc.RightToLeft;
      for (std::uint32_t l = 0; l < gc.LineCount; ++l) {
        const TLine& line = g.Lines[gc.FirstLine + l];
        rc.Lines.push_back({line.Fill ? kFill : std::string_view(g.Text.data() + line.At, line.Size), line.Width});
      }
    }
    // The place: after the group before.
    TPlace start;
    {
      std::unique_lock lock(mutex_);
      placedCv_.wait(lock, [&] { return placedUpTo_ == g.Number || placedFailed_ || stopping_; });
      if (placedUpTo_ != g.Number || placedFailed_) throw std::logic_error("rows drawn apart lost their place");
      start = placed_;
    }
    TPen dry;
    dry.Dry = true;
    dry.CurrentY = start.CurrentY;
    dry.TableTop = start.TableTop;
    dry.Objects = start.Objects;
    for (int r = 0; r < g.Rows; ++r)
      o.DrawRow(dry, std::span<const TRowCell>(cells.data() + static_cast<std::size_t>(r) * n, n), font, true);
    TPlace end{dry.CurrentY, dry.TableTop, dry.Objects, start.Fill, o.GridColor()};
    if (dry.DrewText || dry.Broke) end.Fill = ColorToRGB(font.FontColor, clBlack);
    g.Start = start;
    g.End = end;
    {
      std::lock_guard lock(mutex_);
      placed_ = end;
      placedUpTo_ = g.Number + 1;
      placed = true;
    }
    placedCv_.notify_all();
    // The drawing, into the group's part.
    if (!g.Part) g.Part = TPDFDocument::NewPart(g.Stream);
    TPDFDocument& part = *g.Part;
    part.BeginPart(font, start.Fill, start.Line, o.options_.GridLineWidth, start.Objects);
    part.TakeLayouts(g.Layouts);
    part.BeginBatch();
    TPen pen;
    pen.Doc = &part;
    pen.CurrentY = start.CurrentY;
    pen.TableTop = start.TableTop;
    for (int r = 0; r < g.Rows; ++r)
      o.DrawRow(pen, std::span<const TRowCell>(cells.data() + static_cast<std::size_t>(r) * n, n), font, true);
    part.EndBatch();
    if (pen.CurrentY != end.CurrentY || pen.TableTop != end.TableTop || part.ObjNumber() != end.Objects ||
        part.FillColor() != end.Fill || part.LineColor() != end.Line)
      throw std::logic_error("rows drawn apart ended elsewhere than they were placed");
    g.CutCells = pen.CutCells;
    g.FilledCells = measuring.FilledCells;
  }

  TVortaPDF& owner_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, placedCv_, done_;
  bool stopping_ = false;
  bool waiting_ = false;  // the export thread waits for a group to be drawn
  std::deque<TGroup*> queue_;                      // handed over, not yet taken by a worker
  std::deque<std::unique_ptr<TGroup>> inFlight_;   // handed over, not yet in the document, in order
  std::vector<std::unique_ptr<TGroup>> spare_;
  std::unique_ptr<TGroup> collecting_;
  std::int64_t next_ = 0;        // the next group's number
  std::int64_t placedUpTo_ = 0;  // the groups before this one are placed
  bool placedFailed_ = false;
  TPlace placed_;                // where the last group placed ends
};

TVortaPDF::TVortaPDF() { FetchesViews = true; }

TVortaPDF::~TVortaPDF() = default;

void TVortaPDF::CollectRow() {
  TPDFDocument& doc = Document();
  const TPDFFont& font = options_.DataFont();
  if (!(doc.Font() == font)) doc.SetFont(font);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  const std::size_t n = bandColumns_.size();
  const int cells = Row().Count();
  measuredInRow_.assign(n, -1);
  laidInRow_.assign(n, false);
  textInRow_.assign(n, std::string_view());
  std::size_t bytes = 0;
  if (ReplaysRows()) {
    // Straight from the kept row: the cells are filled only where the row is drawn here.
    for (std::size_t k = 0; k < n; ++k) {
      const int i = bandColumns_[k];
      if (i >= cells) continue;
      textInRow_[k] = shownRows_->Shown(i);
      const int width = shownRows_->Width(i);
      measuredInRow_[k] = width >= 0 ? width & ~kLaidOut : width;
      laidInRow_[k] = width >= 0 && (width & kLaidOut) != 0;
      bytes += textInRow_[k].size();
    }
  } else {
    const bool prepared = preparedRows_ && preparedRows_->NextRow();
    for (std::size_t k = 0; k < n; ++k) {
      const int i = bandColumns_[k];
      if (i >= cells) continue;
      TVortaCol& cell = Row()[i];
      bool laidOut = false;
      measuredInRow_[k] = PrepareCell(i, cell, prepared, &laidOut);
      laidInRow_[k] = laidOut;
      textInRow_[k] = cell.Text();
      bytes += textInRow_[k].size();
    }
  }
  if (bytes > kHandedRowBytes) {
    // A row of long texts is drawn here, after the rows before it, and not copied.
    FinishRows();
    if (ReplaysRows()) TakeShownRow();
    DrawDataRow(true);
    return;
  }
  TRowWorkers::TGroup& g = workers_->Collecting();
  const std::size_t first = g.Cells.size();
  g.Cells.resize(first + n);
  bool laid = false;
  rowCells_.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    TRowWorkers::TCell& gc = g.Cells[first + k];
    const int i = bandColumns_[k];
    if (i >= cells) continue;
    const std::string_view plain = textInRow_[k];
    gc.Present = true;
    gc.Measured = measuredInRow_[k];
    gc.Align = bandAlign_[k];
    gc.Number = bandNumber_[k];
    gc.At = static_cast<std::uint32_t>(g.Text.size());
    gc.Size = static_cast<std::uint32_t>(plain.size());
    g.Text.append(plain);
    // The width pass found out, where it measured the text.
    if (gc.Measured >= 0 ? !laidInRow_[k] : !doc.NeedsLayout(plain)) continue;
    // Measured and broken here, as the row would be drawn here.
    TRowCell& rc = rowCells_[k];
    SetCellText(pen_, rc, plain, gc.Number, columnX_[k + 1] - columnX_[k] - 2 * indent, gc.Measured);
    gc.Laid = laid = true;
    gc.Filled = rc.Filled;
    gc.RightToLeft = rc.RightToLeft;
    gc.FirstLine = static_cast<std::uint32_t>(g.Lines.size());
    gc.LineCount = static_cast<std::uint32_t>(rc.Lines.size());
    for (const TPDFLine& line : rc.Lines) {
      if (rc.Filled) g.Lines.push_back({0, 0, line.Width, true});
      else g.Lines.push_back({gc.At + static_cast<std::uint32_t>(line.Text.data() - plain.data()),
                              static_cast<std::uint32_t>(line.Text.size()), line.Width, false});
    }
  }
  if (laid) {
    // Its lines laid out in the order they are drawn: line by line across the cells.
    std::size_t lines = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (g.Cells[first + k].Laid) lines = std::max<std::size_t>(lines, g.Cells[first + k].LineCount);
    for (std::size_t j = 0; j < lines; ++j) {
      for (std::size_t k = 0; k < n && k + 1 < columnX_.size(); ++k) {
        const TRowWorkers::TCell& gc = g.Cells[first + k];
        if (!gc.Laid || j >= gc.LineCount) continue;
        const TRowWorkers::TLine& line = g.Lines[gc.FirstLine + j];
        const std::string_view text = line.Fill ? kFill : std::string_view(g.Text.data() + line.At, line.Size);
        if (doc.NeedsLayout(text)) doc.LayOut(text, g.Layouts);
      }
    }
  }
  if (++g.Rows >= kGroupRows || g.Text.size() >= kGroupBytes) {
    workers_->Submit();
    workers_->Merge(false);
  }
}

void TVortaPDF::FinishRows() {
  if (!workers_) return;
  workers_->Submit();
  workers_->Merge(true);
}

void TVortaPDF::WriteFooterLines() {
  if (Footer.Count() > 0) WriteTextLines(Footer, options_.FooterFont());
}

void TVortaPDF::WriteTextLines(const TStringList& lines, const TPDFFont& font) {
  TPDFDocument& doc = Document();
  const TPDFBox margin = options_.PageOptions().MarginBox();
  doc.SetFont(font);
  // A line wider than the space between the margins wraps inside it.
  const int width = margin.Right - margin.Left;
  std::vector<TPDFLine> parts;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    parts.clear();
    if (doc.TextWidth(line) <= width) parts.push_back({line, 0});
    else PDFBreakLines(doc, line, width, parts);
    for (const TPDFLine& part : parts) {
      pen_.CurrentY -= Step(font);
      if (pen_.CurrentY < margin.Bottom) {
        doc.NewPage();
        doc.SetFillColor(ColorToRGB(font.FontColor, clBlack));
        doc.SetLineColor(GridColor());
        pen_.CurrentY = margin.Top - Step(font);
      }
      doc.TextOutText(margin.Left, pen_.CurrentY, part.Text, ColorToRGB(font.FontColor, clBlack));
    }
  }
}

void TVortaPDF::EndExport() {
  // Rows handed to the drawing threads are drawn, as they would have been on this one.
  std::exception_ptr failure;
  if (HasWriter()) {
    try {
      FinishRows();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  workers_.reset();
  if (HasWriter() && !failure) {
    // An export that failed before its document was begun still leaves a complete, empty page.
    if (!documentStarted_) {
      pen_.CurrentY = pen_.TableTop = options_.PageOptions().MarginBox().Top;
      StartDocument(true);
    }
    if (pen_.CurrentY != options_.PageOptions().MarginBox().Top) DrawColumnLines(pen_, pen_.TableTop, pen_.CurrentY);
    WriteFooterLines();
    documentStarted_ = docBegun_ = false;
    Document().EndDoc();
    if (const std::int64_t missing = Document().MissingGlyphCount(); missing > 0)
      AddWarning(std::to_string(missing) + " characters have no glyph in the installed fonts");
    if (pen_.FilledCells > 0)
      AddWarning(std::to_string(pen_.FilledCells) + " numbers wider than their column are shown as ###");
    if (pen_.CutCells > 0) AddWarning(std::to_string(pen_.CutCells) + " cells were cut at their column's edge");
    if (bands_.size() > 1)
      AddWarning("the table is wider than the page: its columns continue in " + std::to_string(bands_.size()) +
                 " bands, one after the other, each repeating the first column where it leaves room");
  }
  if (bandMarked_) {
    bandMarked_ = false;
    FreeBookmark(bandMark_);
  }
  ReplayRows(nullptr);
  preparedRows_.reset();
  shownRows_.reset();
  TVortaFormatText::EndExport();
  if (failure) std::rethrow_exception(failure);
}
