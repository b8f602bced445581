// The spreadsheet cell-format model: the 40-colour palette, fonts, borders, fills and
// alignments, the cell format `TxlsFormat` that combines them, per-field formats, their
// collections, the option set `TXLSOptions`, and the INI section that is their only text form.
//
// Ordinals of every enumeration are stored in INI files and option templates: keep the order.
// Every published attribute is also a property in the run-time property table (properties.h);
// enumerations travel there as int, font styles as int (the bit set), owned objects as pointers
// whose setters copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VortaGraphics.h"
#include "properties.h"

class TIniFile;

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------

enum TxlsColor {
  clrBlack, clrBrown, clrOliveGreen, clrDarkGreen, clrDarkTeal, clrDarkBlue, clrIndigo,
  clrGray80Percent, clrDarkRed, clrOrange, clrDarkYellow, clrGreen, clrTeal, clrBlue,
  clrBlueGray, clrGray50Percent, clrRed, clrLightOrange, clrLime, clrSeaGreen, clrAqua,
  clrLightBlue, clrViolet, clrGray40Percent, clrPink, clrGold, clrYellow, clrBrightGreen,
  clrTurquoise, clrSkyBlue, clrPlum, clrGray25Percent, clrRose, clrTan, clrLightYellow,
  clrLihtGreen, clrLightTurquoise, clrPaleBlue, clrLavender, clrWhite
};
constexpr int XlsColorCount = 40;

enum TxlsFontStyle { xfsBold, xfsItalic, xfsStrikeOut };
// A set of TxlsFontStyle: bit 0 bold, bit 1 italic, bit 2 strike-out.
using TxlsFontStyles = std::uint8_t;
constexpr TxlsFontStyles XlsStyleBit(TxlsFontStyle s) { return static_cast<TxlsFontStyles>(1u << s); }

enum TxlsFontScript { fscNone, fscSuperscript, fscSubscript };
enum TxlsFontUnderline { fulNone, fulSingle, fulDouble, fulSingleAccounting, fulDoubleAccounting };
enum TxlsHorizontalAlignment { halGeneral, halLeft, halCenter, halRight, halFill };
enum TxlsVerticalAlignment { valTop, valCenter, valBottom, valJustify };
// Ordinals equal the BIFF8 line-style codes 0 to 13.
enum TxlsBorderStyle {
  bstNone, bstThin, bstMedium, bstDashed, bstDotted, bstThick, bstDouble, bstHair,
  bstMediumDashed, bstDashDot, bstMediumDashDot, bstDashDotDot, bstMediumDashDotDot,
  bstSlantedDashDot
};
// Ordinals equal the BIFF8 fill-pattern codes 0 to 18.
enum TxlsPattern {
  ptNone, ptSolid, ptChess, ptWhiteSpots, ptBlackSpots, ptBoldHorizontal, ptBoldVertical,
  ptBoldDiagRight, ptBoldDiagLeft, ptBoldChess, ptRingMail, ptThinGorizontal, ptThinVertical,
  ptThinDiagLeft, ptThinDiagRight, ptCells, ptCrissCross, ptThinSpots, ptThinThinSpots
};
enum TxlsAggregate { aggNone, aggSum, aggAvg, aggMin, aggMax };
enum TxlsStripType { ssNone, ssCol, ssRow };

// Number of values of each enumeration (for range checks of ordinals read from files).
constexpr int XlsFontScriptCount = 3, XlsFontUnderlineCount = 5, XlsHorAlignCount = 5,
              XlsVertAlignCount = 4, XlsBorderStyleCount = 14, XlsPatternCount = 19,
              XlsAggregateCount = 5, XlsStripTypeCount = 3;

// ---------------------------------------------------------------------------------------------
// The palette
// ---------------------------------------------------------------------------------------------

struct TxlsPaletteEntry {
  const char* Name;        // "clrBlack" ...
  TColor Color;            // screen colour, $00BBGGRR
  std::uint8_t BiffIndex;  // colour index in FONT and XF records
};
// The palette entry of a colour; a value outside 0..39 gives the entry of clrBlack.
const TxlsPaletteEntry& XlsPalette(TxlsColor color);
inline TColor XlsScreenColor(TxlsColor color) { return XlsPalette(color).Color; }
inline std::uint8_t XlsBiffColorIndex(TxlsColor color) { return XlsPalette(color).BiffIndex; }

// The INI text of a palette colour: the colour identifier of its screen colour when it has one
// ("clBlack", "clNavy"), else "$" and eight upper-case hexadecimal digits ("$00663300").
std::string XlsColorToString(TxlsColor color);
// The palette colour of a colour text (an identifier without regard to case, or an integer
// text); a colour outside the palette gives clrBlack. A text that is neither raises
// EConvertError "'%s' is not a valid integer value".
TxlsColor StringToXlsColor(std::string_view text);
// The palette colour whose screen colour equals the value, else clrBlack.
TxlsColor ColorToXlsColor(TColor color);

// ---------------------------------------------------------------------------------------------
// Font, borders, fill, alignment
// ---------------------------------------------------------------------------------------------

class TxlsFont : public TObject {
public:
  TxlsFont() { SetDefault(); }
  int Size = 10;                      // points
  TxlsFontStyles Style = 0;
  TxlsColor Color = clrBlack;
  TxlsFontScript Script = fscNone;
  TxlsFontUnderline Underline = fulNone;
  std::uint8_t Charset = 1;
  std::string Name = "adobe-helvetica";
  // The font's number in the workbook; set by the writer when the font is registered.
  std::uint16_t WorkbookIndex = 0;

  void SetDefault();
  bool HasStyle(TxlsFontStyle s) const { return (Style & XlsStyleBit(s)) != 0; }
  void SetStyle(TxlsFontStyle s, bool on);
  // From a TxlsFont: the seven published attributes (not WorkbookIndex). From a TFont: size,
  // bold/italic/strike-out, underline (single or none), the palette colour of one of the 15
  // standard colours (else black), script none, character set and name. Anything else raises
  // EAssignError "Cannot assign a <class> to a TxlsFont".
  void Assign(const TObject& source);
  // Size, Style, Color, Script, Underline, Charset equal and Name equal as exact text.
  bool IsEqual(const TxlsFont& other) const;
  bool operator==(const TxlsFont& other) const { return IsEqual(other); }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TxlsBorder : public TObject {
public:
  TxlsBorderStyle Style = bstNone;
  TxlsColor Color = clrBlack;

  void SetDefault() { Style = bstNone; Color = clrBlack; }
  void Assign(const TObject& source);
  bool IsEqual(const TxlsBorder& o) const { return Style == o.Style && Color == o.Color; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

enum TxlsBorderSide { bsLeft, bsRight, bsTop, bsBottom, bsDiagDown, bsDiagUp };

class TxlsBorders : public TObject {
public:
  TxlsBorder& Left() { return b_[bsLeft]; }
  TxlsBorder& Right() { return b_[bsRight]; }
  TxlsBorder& Top() { return b_[bsTop]; }
  TxlsBorder& Bottom() { return b_[bsBottom]; }
  TxlsBorder& DiagDown() { return b_[bsDiagDown]; }
  TxlsBorder& DiagUp() { return b_[bsDiagUp]; }
  const TxlsBorder& Left() const { return b_[bsLeft]; }
  const TxlsBorder& Right() const { return b_[bsRight]; }
  const TxlsBorder& Top() const { return b_[bsTop]; }
  const TxlsBorder& Bottom() const { return b_[bsBottom]; }
  const TxlsBorder& DiagDown() const { return b_[bsDiagDown]; }
  const TxlsBorder& DiagUp() const { return b_[bsDiagUp]; }
  TxlsBorder& Side(TxlsBorderSide s) { return b_[s]; }
  const TxlsBorder& Side(TxlsBorderSide s) const { return b_[s]; }
  // The setters of the published borders copy the given border's values.
  void SetSide(TxlsBorderSide s, const TxlsBorder& value) { b_[s].Assign(value); }

  void SetDefault();
  void Assign(const TObject& source);
  bool IsEqual(const TxlsBorders& o) const;
  bool AnyStyle() const;  // any of the six has a style other than bstNone

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TxlsBorder b_[6];
};

class TxlsFill : public TObject {
public:
  TxlsColor Background = clrWhite;
  TxlsPattern Pattern = ptNone;
  TxlsColor Foreground = clrBlack;

  void SetDefault() { Background = clrWhite; Pattern = ptNone; Foreground = clrBlack; }
  void Assign(const TObject& source);
  bool IsEqual(const TxlsFill& o) const {
    return Background == o.Background && Pattern == o.Pattern && Foreground == o.Foreground;
  }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TxlsAlignment : public TObject {
public:
  TxlsHorizontalAlignment Horizontal = halGeneral;
  TxlsVerticalAlignment Vertical = valBottom;

  void SetDefault() { Horizontal = halGeneral; Vertical = valBottom; }
  void Assign(const TObject& source);
  bool IsEqual(const TxlsAlignment& o) const { return Horizontal == o.Horizontal && Vertical == o.Vertical; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// ---------------------------------------------------------------------------------------------
// Formats and their collections
// ---------------------------------------------------------------------------------------------

class TxlsFormat;
class TxlsXFormat;  // XlsFormatRegistry.h

// Common part of TxlsFormats and TxlsFieldFormats: the owner and the position of an item.
class TxlsCollectionBase : public TObject {
public:
  explicit TxlsCollectionBase(TObject* owner) : owner_(owner) {}
  TObject* GetOwner() const { return owner_; }
  virtual int Count() const = 0;
  virtual int IndexOfItem(const TxlsFormat* item) const = 0;

private:
  TObject* owner_;
};

class TxlsFormat : public TObject {
public:
  TxlsFormat() { SetDefault(); }
  ~TxlsFormat() override = default;
  TxlsFormat(const TxlsFormat& o) : TObject() { Assign(o); }
  TxlsFormat& operator=(const TxlsFormat& o) { Assign(o); return *this; }

  TxlsFont& Font() { return font_; }
  TxlsBorders& Borders() { return borders_; }
  TxlsFill& Fill() { return fill_; }
  TxlsAlignment& Alignment() { return alignment_; }
  const TxlsFont& Font() const { return font_; }
  const TxlsBorders& Borders() const { return borders_; }
  const TxlsFill& Fill() const { return fill_; }
  const TxlsAlignment& Alignment() const { return alignment_; }
  // The setters copy the given object's values into the owned one (a null font is ignored).
  void SetFont(const TxlsFont* value) { if (value) font_.Assign(*value); }
  void SetBorders(const TxlsBorders& value) { borders_.Assign(value); }
  void SetFill(const TxlsFill& value) { fill_.Assign(value); }
  void SetAlignment(const TxlsAlignment& value) { alignment_.Assign(value); }
  bool Wrap = false;

  virtual void SetDefault();
  // Writes / reads the INI section of the format (keys "FontName" ... "FillForeground").
  virtual void SaveToIni(TIniFile& ini, std::string_view section) const;
  virtual void LoadFromIni(const TIniFile& ini, std::string_view section);
  // From a TxlsFormat (or derived): font, borders, fill, alignment and Wrap.
  virtual void Assign(const TObject& source);
  // "StripStyle_<index>" for an item of a TVortaXLS's strip styles, else the class name.
  virtual std::string GetDisplayName() const;

  // Font (when the XF has one), borders, fill and wrap flag of a registered cell format; the
  // alignment is not copied.
  void AssignFromXF(const TxlsXFormat& xf);
  // True only for the look of the workbook's default cell: "arial" 10, black, no style,
  // no borders, white fill with a white foreground, general/bottom alignment, no wrap.
  bool IsDefault() const;
  bool IsEqual(const TxlsFormat* other) const;

  // The collection the item belongs to (none for a free-standing format) and its position.
  TxlsCollectionBase* Collection() const { return collection_; }
  int Index() const { return collection_ ? collection_->IndexOfItem(this) : -1; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  template <class T> friend class TxlsCollection;
  TxlsFont font_;
  TxlsBorders borders_;
  TxlsFill fill_;
  TxlsAlignment alignment_;
  TxlsCollectionBase* collection_ = nullptr;
};

class TxlsFieldFormat : public TxlsFormat {
public:
  TxlsFieldFormat() { SetDefault(); }
  TxlsFieldFormat(const TxlsFieldFormat& o) : TxlsFormat() { Assign(o); }
  TxlsFieldFormat& operator=(const TxlsFieldFormat& o) { Assign(o); return *this; }

  std::string FieldName;
  int Width = 0;  // carried and copied; the writer does not use it
  TxlsAggregate Aggregate = aggNone;

  void SetDefault() override;
  void SaveToIni(TIniFile& ini, std::string_view section) const override;   // adds "Aggregate"
  void LoadFromIni(const TIniFile& ini, std::string_view section) override;
  void Assign(const TObject& source) override;
  std::string GetDisplayName() const override;  // FieldName when not empty

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// An owning, ordered collection of formats.
template <class T>
class TxlsCollection : public TxlsCollectionBase {
public:
  explicit TxlsCollection(TObject* owner = nullptr) : TxlsCollectionBase(owner) {}
  TxlsCollection(const TxlsCollection&) = delete;
  TxlsCollection& operator=(const TxlsCollection&) = delete;
  ~TxlsCollection() override { Clear(); }

  int Count() const override { return static_cast<int>(items_.size()); }
  T& Add() {
    items_.push_back(std::make_unique<T>());
    items_.back()->collection_ = this;
    return *items_.back();
  }
  T& Items(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const T& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  T& operator[](int index) { return Items(index); }
  const T& operator[](int index) const { return Items(index); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  // Frees the items, last first.
  void Clear() { while (!items_.empty()) items_.pop_back(); }
  int IndexOfItem(const TxlsFormat* item) const override {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  // Replaces the items with copies of the other collection's items.
  void AssignItems(const TxlsCollection& other) {
    if (&other == this) return;
    Clear();
    for (const auto& it : other.items_) Add().Assign(*it);
  }

private:
  std::vector<std::unique_ptr<T>> items_;
};

class TxlsFormats : public TxlsCollection<TxlsFormat> {
public:
  explicit TxlsFormats(TObject* owner = nullptr) : TxlsCollection(owner) {}
  void Assign(const TObject& source);
  // Same count and every pair at the same index equal.
  static bool IsEqual(const TxlsFormats& a, const TxlsFormats& b);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TxlsFieldFormats : public TxlsCollection<TxlsFieldFormat> {
public:
  explicit TxlsFieldFormats(TObject* owner = nullptr) : TxlsCollection(owner) {}
  void Assign(const TObject& source);
  // Index of the first item whose FieldName equals the name without regard to case, else -1.
  int IndexOf(std::string_view fieldName) const;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// SetDefault, then bold.
void MakeCaptionFormat(TxlsFormat& format);

// ---------------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------------

class TXLSOptions : public TObject {
public:
  TXLSOptions();
  TXLSOptions(const TXLSOptions& o) : TXLSOptions() { Assign(o); }
  TXLSOptions& operator=(const TXLSOptions& o) { Assign(o); return *this; }

  std::string PageHeader;
  std::string PageFooter = "Page &P of &N";
  const std::string& SheetTitle() const { return sheetTitle_; }
  // An empty title stores "Sheet1".
  void SetSheetTitle(std::string_view value);

  TxlsFormat& HeaderFormat() { return header_; }
  TxlsFormat& CaptionsFormat() { return captions_; }
  TxlsFormat& DataFormat() { return data_; }
  TxlsFormat& AggregateFormat() { return aggregate_; }
  TxlsFormat& FooterFormat() { return footer_; }
  const TxlsFormat& HeaderFormat() const { return header_; }
  const TxlsFormat& CaptionsFormat() const { return captions_; }
  const TxlsFormat& DataFormat() const { return data_; }
  const TxlsFormat& AggregateFormat() const { return aggregate_; }
  const TxlsFormat& FooterFormat() const { return footer_; }

  // From a TXLSOptions: PageHeader, PageFooter, SheetTitle and the five formats.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  std::string sheetTitle_ = "Sheet 1";
  TxlsFormat header_, captions_, data_, aggregate_, footer_;
};
