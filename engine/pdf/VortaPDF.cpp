// The PDF exporter, its options and page options.
#include "VortaPDF.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "exceptions.h"
#include "format.h"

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

void TVortaPDF::TableRule(int y) {
  if (columnX_.empty()) return;
  Document().DrawLine(GridColor(), columnX_.front(), y, columnX_.back(), y);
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

void TVortaPDF::BeginExport() {
  columnX_.clear();
  cutCells_ = 0;
  documentStarted_ = docBegun_ = false;
  TVortaFormatText::BeginExport();
  const TPDFBox margin = options_.PageOptions().MarginBox();
  currentY_ = tableTop_ = margin.Top;
  const int size = options_.DataFont().FontSize;
  columnX_.push_back(margin.Left);
  for (int i = 0; i < Columns().Count(); ++i) {
    const long long x = static_cast<long long>(columnX_.back()) +
                        PDFAverageWidth(size, Columns()[i].Width + options_.ColSpacing, options_.DataFont().BaseFont);
    columnX_.push_back(static_cast<int>(std::min<long long>(x, 1000000000LL)));
  }
  StartDocument(false);
  WriteHeaderLines();
}

void TVortaPDF::WriteHeaderLines() {
  if (Header.Count() > 0) {
    WriteTextLines(Header, options_.HeaderFont());
    currentY_ -= Half(options_.HeaderFont());
  }
  tableTop_ = currentY_;
}

void TVortaPDF::WriteCaptionRow() {
  TPDFDocument& doc = Document();
  const TPDFFont& font = options_.CaptionFont();
  doc.SetFont(font);
  TableRule(currentY_);
  currentY_ -= Step(font);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  const int top = currentY_ + Step(font), bottom = currentY_ - Half(font);
  for (int i = 0; i < Columns().Count() && i + 1 < static_cast<int>(columnX_.size()); ++i) {
    const std::string caption = PDFUnescapeString(GetColCaption(i));
    const std::size_t k = static_cast<std::size_t>(i);
    DrawCell(k, columnX_[k] + indent, currentY_, doc.TextWidth(caption), bottom, top, caption, font.FontColor);
  }
  currentY_ -= Half(font);
  TableRule(currentY_);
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
  TPDFDocument& doc = Document();
  TRowBatch batch(doc);
  const TPDFFont& font = options_.DataFont();
  const TPDFBox margin = options_.PageOptions().MarginBox();
  const double rs = options_.RowSpacing;
  if (!(doc.Font() == font)) doc.SetFont(font);
  if (currentY_ - Trunc((rs + 1) * font.FontSize) < margin.Bottom) {
    DrawColumnLines(tableTop_, currentY_);
    currentY_ = tableTop_ = margin.Top;
    doc.NewPage();
    doc.SetFillColor(ColorToRGB(font.FontColor, clBlack));
    doc.SetLineColor(GridColor());
    TableRule(currentY_);
  }
  currentY_ -= Step(font);
  const int indent = PDFAverageWidth(font.FontSize, options_.ColSpacing / 2, font.BaseFont);
  const int top = currentY_ + Step(font), bottom = currentY_ - Half(font);
  for (int i = 0; i < Row().Count() && i + 1 < static_cast<int>(columnX_.size()); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // The cell's text is drawn as it stands (the document escapes it while writing); only the
    // cell event sees it escaped, as NormalizeText gives it.
    TVortaCol& cell = Row()[i];
    cell.PrepareExportValue(true, false);
    const std::string_view plain = cell.Text();
    const int colIndex = cell.ColIndex;
    const TVortaColumn* column = colIndex >= 0 && colIndex < Columns().Count() ? &Columns()[colIndex] : nullptr;
    TColor color = font.FontColor;
    TVortaColAlign align = column ? column->Align : ecaLeft;
    if (OnGetCellParams) {
      TFont cellFont;
      cellFont.Color = color;
      TColor background = clWhite;
      DoGetCellParams(RowCounter, i, NormalizeText(std::string(plain)), align, cellFont, background);
      color = cellFont.Color;
      const TColor fill = ColorToRGB(background, clWhite);
      if (fill != clWhite)
        doc.FillRect(fill, columnX_[k], currentY_ - font.FontSize * rs / 2, columnX_[k + 1] - columnX_[k],
                     (rs + 1) * font.FontSize - options_.GridLineWidth / 2.0);
    }
    int x = columnX_[k] + indent;
    const int width = doc.TextWidth(plain);
    if (align == ecaCenter)
      x += (PDFAverageWidth(font.FontSize, column ? column->Width : 0, font.BaseFont) - width) / 2;
    else if (align == ecaRight)
      x = columnX_[k + 1] - indent - width;
    DrawCell(k, x, currentY_, width, bottom, top, plain, color);
  }
  currentY_ -= Half(font);
  TableRule(currentY_);
  batch.End();
}

void TVortaPDF::DrawCell(std::size_t i, int x, int y, int width, int bottom, int top, std::string_view text,
                         TColor color) {
  TPDFDocument& doc = Document();
  const TColor rgb = ColorToRGB(color, clBlack);
  const int left = columnX_[i], right = columnX_[i + 1];
  if (x >= left && static_cast<long long>(x) + width <= right) {
    doc.TextOutText(x, y, text, rgb);
    return;
  }
  // The colour is set outside the saved state, which the clip's end restores.
  if (rgb != doc.FillColor()) doc.SetFillColor(rgb);
  const double half = options_.GridLineWidth / 2.0;
  doc.BeginClip(left + half, bottom + half, std::max(0.0, right - left - 2 * half), std::max(0.0, top - bottom - 2 * half));
  doc.TextOutText(x, y, text, rgb);
  doc.EndClip();
  ++cutCells_;
}

void TVortaPDF::DrawColumnLines(int top, int bottom) {
  TPDFDocument& doc = Document();
  const double half = options_.GridLineWidth / 2.0;
  for (int x : columnX_) doc.DrawLine(GridColor(), x, top + half, x, bottom - half);
}

void TVortaPDF::WriteFooterLines() {
  if (Footer.Count() > 0) WriteTextLines(Footer, options_.FooterFont());
}

void TVortaPDF::WriteTextLines(const TStringList& lines, const TPDFFont& font) {
  TPDFDocument& doc = Document();
  const TPDFBox margin = options_.PageOptions().MarginBox();
  doc.SetFont(font);
  for (int i = 0; i < lines.Count(); ++i) {
    currentY_ -= Step(font);
    if (currentY_ < margin.Bottom) {
      doc.NewPage();
      doc.SetFillColor(ColorToRGB(font.FontColor, clBlack));
      doc.SetLineColor(GridColor());
      currentY_ = margin.Top - Step(font);
    }
    doc.TextOutText(margin.Left, currentY_, lines[i], ColorToRGB(font.FontColor, clBlack));
  }
}

void TVortaPDF::EndExport() {
  if (HasWriter()) {
    // An export that failed before its document was begun still leaves a complete, empty page.
    if (!documentStarted_) {
      currentY_ = tableTop_ = options_.PageOptions().MarginBox().Top;
      StartDocument(true);
    }
    if (currentY_ != options_.PageOptions().MarginBox().Top) DrawColumnLines(tableTop_, currentY_);
    WriteFooterLines();
    documentStarted_ = docBegun_ = false;
    Document().EndDoc();
    if (const std::int64_t missing = Document().MissingGlyphCount(); missing > 0)
      AddWarning(std::to_string(missing) + " characters have no glyph in the installed fonts");
    // Columns that start past the page's right edge stay there, out of print.
    const int pageRight = options_.PageOptions().WidthDots();
    int outside = 0;
    for (std::size_t i = 0; i + 1 < columnX_.size(); ++i)
      if (columnX_[i] >= pageRight) ++outside;
    if (outside > 0)
      AddWarning(std::to_string(outside) + " of " + std::to_string(columnX_.size() - 1) +
                 " columns start past the page's right edge and " + std::to_string(cutCells_) +
                 " cells were cut at their column's edge; choose landscape orientation or a smaller font");
  }
  TVortaFormatText::EndExport();
}
