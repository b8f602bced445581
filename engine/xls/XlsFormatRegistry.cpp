/*
 * Turns number-format texts into spreadsheet format codes and registers each distinct cell format
 * of an export as an XF record, sharing fonts and format codes between XFs. GetXFIndex is the
 * entry point: it builds a probe XF on the stack, returns the number of an equal registered XF, or
 * registers a copy with newly numbered font and format entries where needed. The three counters
 * number new entries from where Clear leaves them. The Append methods then emit the FORMAT, FONT
 * and XF records in registration order. Clear resets everything between workbooks.
 */
#include "XlsFormatRegistry.h"

#include <cctype>
#include <cstring>

#include "XlsRecords.h"
#include "exceptions.h"
#include "text.h"

namespace {

// The bytes of XF 15, the template of every registered XF.
const std::uint8_t kCellXFTemplate[20] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};

// The most XF records a BIFF8 workbook may hold.
constexpr int kMaxXFNo = 4049;

// ---- number-format translation --------------------------------------------------------------

bool IsLiteralSafe(unsigned char c) { return c == ' ' || std::strchr("$-+/():!^&'~{}<>=.,", c) != nullptr; }

// A literal character (one UTF-8 character starting at s[i]) in a format code.
void AppendLiteral(std::string& out, std::string_view ch) {
  // A single safe punctuation character or space goes out as is; anything else, including
  // multi-byte UTF-8 characters, letters and digits, is backslash-escaped.
  if (ch.size() == 1 && IsLiteralSafe(static_cast<unsigned char>(ch[0]))) {
    out += ch;
    return;
  }
  if (ch == "\"") {
    out += "\\\"";
    return;
  }
  out += '\\';
  out += ch;
}

// Empty text adds nothing. An embedded double quote closes the quoted run, adds an escaped quote
// and reopens it, so a"b becomes "a"\""b".
void AppendQuoted(std::string& out, std::string_view text) {
  if (text.empty()) return;
  out += '"';
  for (char c : text) {
    if (c == '"')
      out += "\"\\\"\"";
    else
      out += c;
  }
  out += '"';
}

// Counts the characters from i on that equal s[i] ignoring case, so "dDdx" at 0 gives 3. Callers
// guarantee i < s.size().
std::size_t RunLength(std::string_view s, std::size_t i) {
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  std::size_t n = 0;
  while (i + n < s.size() && std::tolower(static_cast<unsigned char>(s[i + n])) == c) ++n;
  return n;
}

// depth limits nesting. Expanding a settings pattern that itself holds 'c', 't' or a long 'd' run
// stops after three nested levels, so it cannot recurse without end.
void TranslateDateTime(std::string& out, std::string_view p, const TFormatSettings& fs, int depth) {
  auto expand = [&](const std::string& pattern) {
    if (depth < 3) TranslateDateTime(out, pattern, fs, depth + 1);
  };
  std::size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Quoted text is copied in double quotes; an unterminated quote runs to the end of the
    // pattern.
    if (c == '"' || c == '\'') {
      std::size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) end = p.size();
      AppendQuoted(out, p.substr(i + 1, end - i - 1));
      i = end < p.size() ? end + 1 : end;
      continue;
    }
    // Only am/pm, ampm and a/p (any case) are markers; any other 'a' is an escaped literal.
    if (lc == 'a') {
      if (p.size() - i >= 5 && SameText(p.substr(i, 5), "am/pm")) {
        out += "AM/PM";
        i += 5;
      } else if (p.size() - i >= 4 && SameText(p.substr(i, 4), "ampm")) {
        out += "AM/PM";
        i += 4;
      } else if (p.size() - i >= 3 && SameText(p.substr(i, 3), "a/p")) {
        out += "A/P";
        i += 3;
      } else {
        AppendLiteral(out, p.substr(i, 1));
        ++i;
      }
      continue;
    }
    std::size_t n = 1;
    switch (lc) {
      case 'c':
        expand(fs.ShortDateFormat);
        out += ' ';
        expand(fs.LongTimeFormat);
        break;
      case 'd':
        // One to four d's map to the same count; five expand the short date format and six or more
        // the long one. At most six are consumed, so seven d's give the long date followed by a
        // lone d.
        n = RunLength(p, i);
        if (n <= 4)
          out.append(n, 'd');
        else if (n == 5)
          expand(fs.ShortDateFormat);
        else
          expand(fs.LongDateFormat);
        n = std::min<std::size_t>(n, 6);
        break;
      case 'm':
        // Runs beyond the cap start a new token, so "mmmmm" gives "mmmm" then "m".
        n = std::min<std::size_t>(RunLength(p, i), 4);
        out.append(n, 'm');
        break;
      case 'y':
        // One or two y's give "yy", three or four "yyyy"; "yyy" therefore becomes "yyyy".
        n = RunLength(p, i);
        out += n <= 2 ? "yy" : "yyyy";
        n = std::min<std::size_t>(n, 4);
        break;
      case 'h':
        n = std::min<std::size_t>(RunLength(p, i), 2);
        out.append(n, 'h');
        break;
      // 'n' is the minute token; it is written as 'm'.
      case 'n':
        n = std::min<std::size_t>(RunLength(p, i), 2);
        out.append(n, 'm');
        break;
      case 's':
        n = std::min<std::size_t>(RunLength(p, i), 2);
        out.append(n, 's');
        break;
      case 'z':
        // Always three zeros. A run shorter than three consumes one 'z', so "zz" yields "000000".
        n = RunLength(p, i) >= 3 ? 3 : 1;
        out += "000";
        break;
      case 't':
        n = std::min<std::size_t>(RunLength(p, i), 2);
        expand(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
        break;
      // Separators come from the settings and pass through AppendLiteral, so a letter separator is
      // escaped.
      case '/':
        AppendLiteral(out, std::string(1, fs.DateSeparator));
        break;
      case ':':
        AppendLiteral(out, std::string(1, fs.TimeSeparator));
        break;
      default:
        n = Utf8CharLen(p, i);
        AppendLiteral(out, p.substr(i, n));
        break;
    }
    i += n;
  }
}

}  // namespace

// Quoted text is skipped, and an unterminated quote ends the scan. The first 0 or # outside quotes
// makes a number pattern even after date letters, so "0.0 h" is a number pattern while "dd/mm/yy"
// is a date pattern.
bool XlsIsDateTimePattern(std::string_view p) {
  bool token = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '"' || c == '\'') {
      std::size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    if (c == '0' || c == '#') return false;  // digit placeholders: a number pattern
    if (std::strchr("cdmyhnsztCDMYHNSZT", c) && c != '\0') token = true;
  }
  return token;
}

// Empty text or "General" (any case) maps to "General"; date/time patterns are translated token by
// token with the format settings.
std::string XlsNumberFormatCode(std::string_view pattern, const TFormatSettings& fs) {
  if (pattern.empty() || SameText(pattern, "General")) return "General";
  if (!XlsIsDateTimePattern(pattern)) {
    // Number patterns pass through; text quoted with apostrophes is quoted the spreadsheet's way.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '"') {
        std::size_t end = pattern.find('"', i + 1);
        // An unterminated double quote copies the rest of the pattern unchanged.
        if (end == std::string_view::npos) end = pattern.size() - 1;
        out.append(pattern.substr(i, end - i + 1));
        i = end;
      } else if (pattern[i] == '\'') {
        std::size_t end = pattern.find('\'', i + 1);
        if (end == std::string_view::npos) end = pattern.size();
        AppendQuoted(out, pattern.substr(i + 1, end - i - 1));
        i = end;
      } else {
        out += pattern[i];
      }
    }
    return out;
  }
  std::string out;
  TranslateDateTime(out, pattern, fs, 0);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

int TxlsFontList::IndexOf(const TxlsFont& font) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->IsEqual(font)) return static_cast<int>(i);
  return -1;
}

TxlsFont& TxlsFontList::Add(std::unique_ptr<TxlsFont> font) {
  items_.push_back(std::move(font));
  return *items_.back();
}

int TxlsTextFormatList::IndexOf(std::string_view text) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Text == text) return static_cast<int>(i);
  return -1;
}

TxlsTextFormat& TxlsTextFormatList::Add(std::unique_ptr<TxlsTextFormat> format) {
  items_.push_back(std::move(format));
  return *items_.back();
}

// Text formats compare by Text, fonts by TxlsFont::IsEqual; a missing font or text format equals
// only another missing one.
bool TxlsXFormat::IsEqual(const TxlsXFormat& o) const {
  if ((TextFormat == nullptr) != (o.TextFormat == nullptr)) return false;
  if (TextFormat && TextFormat->Text != o.TextFormat->Text) return false;
  if ((Font == nullptr) != (o.Font == nullptr)) return false;
  if (Font && !Font->IsEqual(*o.Font)) return false;
  return Borders.IsEqual(o.Borders) && Fill.IsEqual(o.Fill) && Alignment.IsEqual(o.Alignment) && Wrap == o.Wrap;
}

// Starts from the template bytes and overwrites fields. Each part ORs its own bit into the word
// read from offset 8, which is written back at the end.
void TxlsXFormat::BuildXFRecord(TBiffRecord& r) const {
  r.Start(xlsrec::XF).Bytes(kCellXFTemplate, sizeof kCellXFTemplate);
  std::uint16_t used = r.GetWord(8);
  // Fill: a solid fill shows the background colour; a pattern draws the foreground colour over
  // the background colour.
  used |= 0x4000;
  std::uint16_t fore = XlsBiffColorIndex(Fill.Background), back = XlsBiffColorIndex(Fill.Foreground);
  if (Fill.Pattern >= ptChess) std::swap(fore, back);
  // Two 7-bit colour indices share the word: the first in bits 0-6, the second in bits 7-13.
  r.PutWord(18, static_cast<std::uint16_t>((fore & 0x7F) | ((back & 0x7F) << 7)));
  // An out-of-range pattern becomes 0. The pattern occupies the top six bits of the long at offset
  // 14, which also collects the border colours below.
  int pattern = (Fill.Pattern >= 0 && Fill.Pattern < XlsPatternCount) ? Fill.Pattern : 0;
  std::uint32_t l14 = static_cast<std::uint32_t>(pattern) << 26;
  if (Font) {
    used |= 0x0800;
    r.PutWord(0, Font->WorkbookIndex);
  }
  if (TextFormat) r.PutWord(2, TextFormat->FormatNo);
  std::uint16_t w10 = r.GetWord(10), w12 = r.GetWord(12);
  // With no border style set, the template words at 10 and 12 stay as they are.
  if (Borders.AnyStyle()) {
    used |= 0x2000;
    w10 = 0;
    auto style = [](const TxlsBorder& b) -> std::uint32_t {
      return (b.Style >= 0 && b.Style < XlsBorderStyleCount) ? static_cast<std::uint32_t>(b.Style) : 0u;
    };
    auto color = [](const TxlsBorder& b) -> std::uint32_t { return XlsBiffColorIndex(b.Color) & 0x7F; };
    if (Borders.Left().Style != bstNone) {
      w10 |= style(Borders.Left());
      w12 |= color(Borders.Left());
    }
    if (Borders.Right().Style != bstNone) {
      w10 |= style(Borders.Right()) << 4;
      w12 |= color(Borders.Right()) << 7;
    }
    if (Borders.Top().Style != bstNone) {
      w10 |= style(Borders.Top()) << 8;
      l14 |= color(Borders.Top());
    }
    if (Borders.Bottom().Style != bstNone) {
      w10 |= style(Borders.Bottom()) << 12;
      l14 |= color(Borders.Bottom()) << 7;
    }
    // With both diagonals set, both flag bits are on but the down diagonal's colour and style are
    // the ones written.
    const TxlsBorder* diag = nullptr;
    if (Borders.DiagDown().Style != bstNone) {
      w12 |= 0x4000;
      diag = &Borders.DiagDown();
    }
    if (Borders.DiagUp().Style != bstNone) {
      w12 |= 0x8000;
      if (!diag) diag = &Borders.DiagUp();
    }
    if (diag) l14 |= (color(*diag) << 14) | (style(*diag) << 21);
  }
  r.PutWord(10, w10);
  r.PutWord(12, w12);
  r.PutLong(14, l14);
  used |= 0x1000;
  int hor = (Alignment.Horizontal >= 0 && Alignment.Horizontal < XlsHorAlignCount) ? Alignment.Horizontal : 0;
  // An out-of-range horizontal value falls back to 0 and an out-of-range vertical value to
  // valBottom. Bits 0-2 hold horizontal, bit 3 wrap and bits 4-6 vertical.
  int ver = (Alignment.Vertical >= 0 && Alignment.Vertical < XlsVertAlignCount) ? Alignment.Vertical : valBottom;
  r.PutWord(6, static_cast<std::uint16_t>((hor & 7) | (Wrap ? 8 : 0) | ((ver & 7) << 4)));
  r.PutWord(8, used);
}

// Returns the matching XF's number, not its position; PositionOf maps a number back to a position.
int TxlsXFormatList::IndexOf(const TxlsXFormat& xf) const {
  for (const auto& it : items_)
    if (it->IsEqual(xf)) return it->XFNo;
  return -1;
}

int TxlsXFormatList::PositionOf(int xfNo) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->XFNo == xfNo) return static_cast<int>(i);
  return -1;
}

const TxlsXFormat* TxlsXFormatList::FindByNumber(int xfNo) const {
  int pos = PositionOf(xfNo);
  return pos < 0 ? nullptr : items_[static_cast<std::size_t>(pos)].get();
}

TxlsXFormat& TxlsXFormatList::Add(std::unique_ptr<TxlsXFormat> xf) {
  items_.push_back(std::move(xf));
  return *items_.back();
}

// Duplicates are not checked; lookups take the first entry added.
void TxlsXFormatFieldList::Add(int sheet, std::string_view fieldName, const TxlsXFormat* xf) {
  items_.push_back({sheet, std::string(fieldName), xf});
}

// A missing entry or one without an XF gives the default XF.
int TxlsXFormatFieldList::FindXF(int sheet, std::string_view fieldName) const {
  for (const auto& it : items_)
    if (it.Sheet == sheet && SameText(it.FieldName, fieldName)) return it.XF ? it.XF->XFNo : XlsDefaultXF;
  return XlsDefaultXF;
}

int TxlsXFormatFieldList::IndexOf(int sheet, std::string_view fieldName) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Sheet == sheet && SameText(items_[i].FieldName, fieldName))
      return items_[i].XF ? static_cast<int>(i) : -1;
  return -1;
}

void TxlsXFormatColRowList::Add(int sheet, int key, const TxlsXFormat* xf) { items_.push_back({sheet, key, xf}); }

int TxlsXFormatColRowList::FindXF(int sheet, int key) const {
  for (const auto& it : items_)
    if (it.Sheet == sheet && it.Key == key) return it.XF ? it.XF->XFNo : XlsDefaultXF;
  return XlsDefaultXF;
}

// ---------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------

int TXlsFormatRegistry::GetXFIndex(std::string_view formatText, const TxlsFormat* format, const TxlsFont& dataFont) {
  // "General" with no cell format needs no XF of its own and registers nothing.
  if (formatText.empty()) formatText = "General";
  if (formatText == "General" && !format) return XlsDefaultXF;

  TxlsTextFormat text;
  TxlsFont font;
  TxlsXFormat xf;
  // The probe points at these locals only for the lookup; the registered copy below gets pointers
  // into the registry's own lists.
  if (formatText != "General") {
    text.Text = std::string(formatText);
    xf.TextFormat = &text;
  }
  if (format) {
    // A font equal to the data font is left out, so such formats compare equal to font-less ones.
    if (!format->Font().IsEqual(dataFont)) {
      font.Assign(format->Font());
      xf.Font = &font;
    }
    xf.Borders.Assign(format->Borders());
    xf.Fill.Assign(format->Fill());
    xf.Alignment.Assign(format->Alignment());
    xf.Wrap = format->Wrap;
  }
  int found = xformats_.IndexOf(xf);
  if (found >= 0) return found;
  // Checked only when a new XF is needed, so reuse of existing formats still works at the limit;
  // the highest number handed out is 4049.
  if (lastXFNo_ >= kMaxXFNo) throw Exception("More than 4050 cell formats in the workbook");

  auto reg = std::make_unique<TxlsXFormat>();
  reg->Borders.Assign(xf.Borders);
  reg->Fill.Assign(xf.Fill);
  reg->Alignment.Assign(xf.Alignment);
  reg->Wrap = xf.Wrap;
  if (xf.Font) {
    // Fonts and format texts are shared between XFs; only new ones take the next number. After
    // Clear the first new font is 5, the first format 50 and the first XF 16.
    int pos = fonts_.IndexOf(font);
    if (pos >= 0) {
      reg->Font = &fonts_.Items(pos);
    } else {
      auto f = std::make_unique<TxlsFont>();
      f->Assign(font);
      f->WorkbookIndex = static_cast<std::uint16_t>(++lastFontNo_);
      reg->Font = &fonts_.Add(std::move(f));
    }
  }
  if (xf.TextFormat) {
    int pos = formats_.IndexOf(text.Text);
    if (pos >= 0) {
      reg->TextFormat = &formats_.Items(pos);
    } else {
      auto t = std::make_unique<TxlsTextFormat>();
      t->Text = text.Text;
      // The code is translated once, with the registry's format settings at registration time.
      t->Code = XlsNumberFormatCode(text.Text, fs_);
      t->FormatNo = static_cast<std::uint16_t>(++lastFormatNo_);
      reg->TextFormat = &formats_.Add(std::move(t));
    }
  }
  reg->XFNo = static_cast<std::uint16_t>(++lastXFNo_);
  return xformats_.Add(std::move(reg)).XFNo;
}

// Records go out in registration order, one record buffer reused for each.
void TXlsFormatRegistry::AppendFormatRecords(std::vector<std::uint8_t>& out) const {
  TBiffRecord r;
  for (int i = 0; i < formats_.Count(); ++i) {
    BuildFormat(r, formats_.Items(i).FormatNo, formats_.Items(i).Code);
    r.AppendTo(out);
  }
}

void TXlsFormatRegistry::AppendFontRecords(std::vector<std::uint8_t>& out) const {
  TBiffRecord r;
  for (int i = 0; i < fonts_.Count(); ++i) {
    BuildFont(r, fonts_.Items(i));
    r.AppendTo(out);
  }
}

void TXlsFormatRegistry::AppendXFRecords(std::vector<std::uint8_t>& out) const {
  TBiffRecord r;
  for (int i = 0; i < xformats_.Count(); ++i) {
    xformats_.Items(i).BuildXFRecord(r);
    r.AppendTo(out);
  }
}

// The field and strip lists hold XF pointers, so they are emptied along with the XFs. The counters
// restart so numbering matches a fresh workbook.
void TXlsFormatRegistry::Clear() {
  fieldXFs_.Clear();
  stripXFs_.Clear();
  xformats_.Clear();
  formats_.Clear();
  fonts_.Clear();
  lastFormatNo_ = 49;
  lastFontNo_ = 4;
  lastXFNo_ = 15;
}
