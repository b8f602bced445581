#include "VortaLaTeX.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VortaColumnFit.h"
#include "VortaCommon.h"
#include "VortaMarkup.h"
#include "VortaPagedWidths.h"
#include "VortaPreparedRows.h"
#include "exceptions.h"
#include "format.h"
#include "spool.h"
#include "text.h"

namespace {

// The code point at i (an ASCII byte inline, else as Utf8Decode reads it); i moves past it.
char32_t NextChar(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  return Utf8DecodeNext(s, i);
}

// Eight bytes at a time: the word at p, and whether a word holds a given byte or one of 0x80 or
// above.
std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
constexpr std::uint64_t kLowBits = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
bool HasByte(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ (kLowBits * b);
  return ((x - kLowBits) & ~x & kHighBits) != 0;
}

// The bytes that stand for themselves in a line whatever follows them.
using TPlainBytes = std::array<bool, 256>;

TPlainBytes PlainBytes(std::string_view specials) {
  TPlainBytes plain{};
  for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
  for (char c : std::string_view("<>|\"'`-,")) plain[static_cast<unsigned char>(c)] = false;
  for (char c : specials) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}

bool IsLaTeXControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// TeX refuses control characters in its input: each is shown as TeX itself shows one, "^^" and its
// two hex digits ("^^1c"), in characters that print as themselves whatever follows them.
void AppendLaTeXControl(std::string& r, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  r += "\\textasciicircum{}\\textasciicircum{}";
  r += kHex[(c >> 4) & 0xF];
  r += kHex[c & 0xF];
}

// One character of a line; next is the character after it (0 at the line's end).
void AppendChar(std::string& r, char32_t c, char32_t next, std::string_view specials) {
  if (c < 0x80 && specials.find(static_cast<char>(c)) != std::string_view::npos) {
    switch (c) {
      // The text-mode forms: "\backslash" is for math mode, and "\^", "\~" are accents that
      // would sit on the next character.
      case '\\': r += "\\textbackslash{}"; break;
      case '^': r += "\\textasciicircum{}"; break;
      case '~': r += "\\textasciitilde{}"; break;
      default:
        r += '\\';
        r += static_cast<char>(c);
        break;
    }
  } else if (c == '<') {
    r += "$<$";
  } else if (c == '>') {
    r += "$>$";
  } else if (c == '|') {
    r += "\\textbar{}";  // a bare "|" prints as a dash in the standard text font
  } else if (c == '"') {
    r += "\\textquotedbl{}";  // else a closing curly quote, or a shorthand of some languages
  } else if (c == '\'') {
    r += "\\textquotesingle{}";
  } else if (c == '`') {
    r += "\\textasciigrave{}";
  } else if ((c == '-' || c == ',') && next == c) {
    // "--" and ",," are ligatures (a dash, a low quote): an empty group keeps them apart.
    r += static_cast<char>(c);
    r += "{}";
  } else if (c == '\t') {
    r += ' ';
  } else if (IsLaTeXControl(c)) {
    AppendLaTeXControl(r, c);
  } else if (c < 0x80) {
    r += static_cast<char>(c);
  } else {
    Utf8Append(r, c);
  }
}

// The length of the character at i when it has several bytes that decode and encode back to
// themselves (no overlong form), else 0. Such a character stands for itself in a line.
std::size_t WholeCharLength(std::string_view line, std::size_t i) {
  const auto lead = static_cast<unsigned char>(line[i]);
  if (lead < 0xC2) return 0;
  const std::size_t n = Utf8CharLen(line, i);
  if (n < 2) return 0;
  const auto second = static_cast<unsigned char>(line[i + 1]);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90)) return 0;
  return n;
}

// One line of a cell (no line breaks in it).
void AppendLine(std::string& r, std::string_view line, std::string_view specials, const TPlainBytes& bytes) {
  std::size_t run = 0;  // the start of the bytes not yet appended, which stand for themselves
  for (std::size_t i = 0; i < line.size();) {
    if (bytes[static_cast<unsigned char>(line[i])]) {
      ++i;
      continue;
    }
    if (const std::size_t n = WholeCharLength(line, i)) {
      i += n;
      continue;
    }
    r.append(line.data() + run, i - run);
    const char32_t c = NextChar(line, i);
    char32_t next = 0;
    if (i < line.size()) {
      std::size_t j = i;
      next = NextChar(line, j);
    }
    AppendChar(r, c, next, specials);
    run = i;
  }
  r.append(line.data() + run, line.size() - run);
}

// ------------------------------------------------------------------------------------------------
// Right-to-left runs and break points: a step around the escaping of a line, which escapes each
// piece of the line with AppendLine and adds the marks between them.

// Hebrew, Arabic and the other scripts written from right to left.
bool IsRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Characters that take their direction from the text around them: blanks, ASCII punctuation and
// symbols, the punctuation and symbol blocks. Digits count apart (they may end a right-to-left run).
bool IsNeutral(char32_t c) {
  if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  return (c >= 0x00A0 && c <= 0x00BF) || c == 0x00D7 || c == 0x00F7 || (c >= 0x2000 && c <= 0x2BFF) ||
         (c >= 0x3000 && c <= 0x3003);
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Marks that sit on the character before them, and the joiners: no break point before them.
bool IsJoinedToPrevious(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05C7) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x3099 && c <= 0x309A) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Arabic letters join their neighbours: a break point between two of them would cut the joining.
bool IsJoiningLetter(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

// Han, Kana, Hangul and the full-width forms take about two characters' room.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::size_t CharWidth(char32_t c) { return IsWide(c) ? 2 : 1; }

// The room a character takes where it breaks a run: a control character's picture is four
// characters ("^^1c").
std::size_t RunWidth(char32_t c) {
  if (c < 0x80) return IsLaTeXControl(c) ? 4 : 1;
  return CharWidth(c);
}

// A run without a blank wider than its column gets break points, one after every this many
// characters' width of it.
constexpr std::size_t kBreakEvery = 4;
// The mark of a break point: a line may end there, with nothing added.
constexpr std::string_view kBreakPoint = "\\discretionary{}{}{}";
// Set right to left: the document's preamble defines it (under xelatex, \beginR ... \endR).
constexpr std::string_view kRightToLeft = "\\VortaRL{";

struct TLineMarks {
  bool RightToLeft = false;  // right-to-left runs in kRightToLeft
  bool BreakPoints = false;  // break points in long runs without a blank
  std::size_t LongRun = 0;   // with BreakPoints: the widest run without them (the column's width)
};

// The line with break points in its runs wider than longRun characters without a blank.
void AppendBrokenLine(std::string& r, std::string_view line, std::string_view specials, const TPlainBytes& bytes,
                      std::size_t longRun) {
  // A run takes no more room than it has bytes unless it holds a control character (a wide
  // character has at least two): a line as short as longRun without one has no run to break.
  if (line.size() <= longRun &&
      std::none_of(line.begin(), line.end(), [](char ch) { return IsLaTeXControl(static_cast<unsigned char>(ch)); })) {
    AppendLine(r, line, specials, bytes);
    return;
  }
  std::size_t start = 0;  // the start of the piece not yet appended
  for (std::size_t i = 0; i < line.size();) {
    // The run from i: its length in characters.
    std::size_t end = i, length = 0;
    while (end < line.size()) {
      const auto b = static_cast<unsigned char>(line[end]);
      if (b < 0x80) {
        if (b == ' ' || b == '\t') break;
        ++end;
        length += RunWidth(b);
        continue;
      }
      const char32_t c = Utf8DecodeNext(line, end);
      length += RunWidth(c);
    }
    if (length > longRun) {
      std::size_t at = i, count = 0;
      char32_t previous = 0;
      while (at < end) {
        std::size_t next = at;
        const char32_t c = NextChar(line, next);
        if (count >= kBreakEvery && !IsJoinedToPrevious(c) && !(IsJoiningLetter(previous) && IsJoiningLetter(c))) {
          AppendLine(r, line.substr(start, at - start), specials, bytes);
          r += kBreakPoint;
          start = at;
          count = 0;
        }
        previous = c;
        count += RunWidth(c);
        at = next;
      }
    }
    // Past the run and the blank after it.
    i = end;
    if (i < line.size()) NextChar(line, i);
  }
  AppendLine(r, line.substr(start), specials, bytes);
}

// Right-to-left letters are two-byte characters from lead byte D6 on (U+0590) and three- and
// four-byte ones with lead byte E0 (up to U+08FF), EF (U+FB1D on) or F0 (U+10800 on).
bool MayHoldRightToLeft(std::string_view s) {
  const char* const end = s.data() + s.size();
  for (const char* p = s.data(); p != end; ++p) {
    while (end - p >= 8 && (Word(p) & kHighBits) == 0) p += 8;
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p);
    if ((b >= 0xD6 && b <= 0xE0) || b == 0xEF || b == 0xF0) return true;
  }
  return false;
}

// The right-to-left run that begins at i, if one does; i moves past the character there otherwise.
// A run begins with a right-to-left letter and goes on over blanks, punctuation and digits up to
// the last right-to-left letter or digit before a letter of another script (digits after
// right-to-left words are read with them); end is set past it. In LaTeX source (source) TeX's
// special characters end a run.
bool RightToLeftRun(std::string_view line, std::size_t& i, std::size_t& end, bool source) {
  std::size_t next = i;
  if (!IsRightToLeft(NextChar(line, next))) {
    i = next;
    return false;
  }
  end = next;
  for (std::size_t j = next; j < line.size();) {
    const char32_t c = NextChar(line, j);
    if (IsRightToLeft(c) || IsDigit(c)) end = j;
    else if (!IsNeutral(c) || (source && c < 0x80 && std::string_view("\\{}%#&$^_~").find(static_cast<char>(c)) !=
                                                          std::string_view::npos))
      break;
  }
  return true;
}

// The line's pieces through appendPiece, each right-to-left run in kRightToLeft.
template <class AppendPiece>
void AppendMarkedRuns(std::string& r, std::string_view line, bool source, AppendPiece&& appendPiece) {
  std::size_t start = 0;  // the start of the piece not yet appended
  for (std::size_t i = 0; i < line.size();) {
    std::size_t end = i;
    if (!RightToLeftRun(line, i, end, source)) continue;
    appendPiece(line.substr(start, i - start));
    r += kRightToLeft;
    appendPiece(line.substr(i, end - i));
    r += '}';
    start = i = end;
  }
  appendPiece(line.substr(start));
}

void AppendMarkedLine(std::string& r, std::string_view line, std::string_view specials, const TPlainBytes& bytes,
                      TLineMarks marks) {
  const auto appendPiece = [&](std::string_view piece) {
    if (marks.BreakPoints) AppendBrokenLine(r, piece, specials, bytes, marks.LongRun);
    else AppendLine(r, piece, specials, bytes);
  };
  if (!marks.RightToLeft || !MayHoldRightToLeft(line)) {
    appendPiece(line);
    return;
  }
  AppendMarkedRuns(r, line, false, appendPiece);
}

bool StartsWithOptionMark(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const char32_t c = NextChar(line, i);
    if (c == ' ' || c == '\t') continue;
    return c == '[' || c == '*';
  }
  return false;
}

// The lines of a text are split at line breaks (CR LF, CR or LF, each counting once); a text has
// at least one line. The line from pos, pos moved past its line break; done is set with the last line.
// CR and LF are never part of another character (the decoder takes a byte below 0x80 for itself),
// so the bytes are searched for them.
void NextLine(std::string_view text, std::size_t& pos, bool& done, std::string_view& line) {
  const std::size_t start = pos;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data() + pos; p != end; ++p) {
    while (end - p >= 8 && !HasByte(Word(p), '\r') && !HasByte(Word(p), '\n')) p += 8;
    if (p == end) break;
    if (*p != '\r' && *p != '\n') continue;
    line = text.substr(start, static_cast<std::size_t>(p - text.data()) - start);
    pos = static_cast<std::size_t>(p - text.data()) + 1;
    if (*p == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    return;
  }
  pos = text.size();
  line = text.substr(start);
  done = true;
}

// The plain bytes of the last specials asked for (the exporter's, every time).
const TPlainBytes& PlainBytesFor(std::string_view specials) {
  thread_local std::string last;
  thread_local TPlainBytes bytes = PlainBytes(last);
  if (specials != last) {
    last = std::string(specials);
    bytes = PlainBytes(last);
  }
  return bytes;
}

// A text that is its own LaTeX source: plain bytes, and "-" or "," not doubled.
bool IsPlain(std::string_view text, std::string_view specials, const TPlainBytes& bytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (bytes[static_cast<unsigned char>(ch)]) continue;
    if ((ch == '-' || ch == ',') && !(i + 1 < text.size() && text[i + 1] == ch) &&
        specials.find(ch) == std::string_view::npos)
      continue;
    return false;
  }
  return true;
}

// A paragraph cell is written in pieces of about this many lines of its column, one table row
// each, so that a long text can run on over the next pages.
constexpr int kMemoPieceLines = 10;

}  // namespace

void AppendLaTeXText(std::string& r, std::string_view text, std::string_view specials) {
  AppendLaTeXCell(r, text, specials, false);
}

void AppendLaTeXCell(std::string& r, std::string_view text, std::string_view specials, bool rightToLeft) {
  const TPlainBytes& bytes = PlainBytesFor(specials);
  if (IsPlain(text, specials, bytes)) {
    r += text;
    return;
  }
  const TLineMarks marks{rightToLeft, false};
  std::size_t pos = 0;
  bool done = false;
  std::string_view line;
  NextLine(text, pos, done, line);
  if (done) {
    AppendMarkedLine(r, line, specials, bytes, marks);
    return;
  }
  // Several lines stack in a nested table, top-aligned with the row.
  r += "\\begin{tabular}[t]{@{}l@{}}";
  AppendMarkedLine(r, line, specials, bytes, marks);
  while (!done) {
    NextLine(text, pos, done, line);
    r += "\\\\";
    if (StartsWithOptionMark(line)) r += "{}";  // "[" or "*" would be read as an option of "\\"
    AppendMarkedLine(r, line, specials, bytes, marks);
  }
  r += "\\end{tabular}";
}

std::string LaTeXSourceLine(std::string_view line, bool rightToLeft) {
  std::string r;
  r.reserve(line.size());
  const auto appendPiece = [&r](std::string_view piece) {
    for (const char ch : piece) {
      const auto c = static_cast<unsigned char>(ch);
      if (IsLaTeXControl(c) && c != '\t' && c != '\r' && c != '\n') AppendLaTeXControl(r, c);
      else r += ch;
    }
  };
  if (!rightToLeft || !MayHoldRightToLeft(line)) {
    appendPiece(line);
    return r;
  }
  AppendMarkedRuns(r, line, true, appendPiece);
  return r;
}

std::string LaTeXText(std::string_view text, std::string_view specials) {
  std::string r;
  r.reserve(text.size() + 8);
  AppendLaTeXText(r, text, specials);
  return r;
}

void TLaTeXPieces::Reset(std::string_view text, std::string_view specials, int width, bool rightToLeft) {
  text_ = text;
  rightToLeft_ = rightToLeft;
  if (!plainReady_ || specials != specials_) {
    specials_ = std::string(specials);
    plain_ = PlainBytes(specials_);
    plainReady_ = true;
  }
  width_ = static_cast<std::size_t>(std::max(width, 1));
  maxChars_ = width_ * kMemoPieceLines;
  pos_ = 0;
  done_ = false;
  inLine_ = false;
}

bool TLaTeXPieces::AppendNext(std::string& out) {
  if (!inLine_) {
    if (done_) return false;
    NextLine(text_, pos_, done_, line_);
    inLine_ = true;
    chars_ = Utf8Length(line_);
  }
  std::string_view piece;
  if (chars_ > maxChars_) {
    // maxChars characters, or up to the last blank among them (the blank stays with the piece).
    std::size_t i = 0, end = std::string_view::npos, used = maxChars_;
    for (std::size_t n = 0; n < maxChars_; ++n) {
      const char32_t c = NextChar(line_, i);
      if (c == ' ' || c == '\t') {
        end = i;
        used = n + 1;
      }
    }
    if (end == std::string_view::npos) end = i;
    piece = line_.substr(0, end);
    line_.remove_prefix(end);
    chars_ -= used;
  } else {
    piece = line_;
    inLine_ = false;
  }
  // A piece begins a table row: "[" or "*" would be read as an option of the "\\" before it.
  if (StartsWithOptionMark(piece)) out += "{}";
  // A run without a blank may break anywhere in the column, so that it stays inside it.
  AppendMarkedLine(out, piece, specials_, plain_, TLineMarks{rightToLeft_, true, width_});
  return true;
}

std::vector<std::string> LaTeXParagraphPieces(std::string_view text, std::string_view specials, int width,
                                              bool rightToLeft) {
  std::vector<std::string> r;
  TLaTeXPieces pieces(text, specials, width, rightToLeft);
  for (std::string s; pieces.AppendNext(s); s.clear()) r.push_back(s);
  return r;
}

std::string LaTeXDocumentClass(int style) {
  switch (style) {
    case dsArticle: return "article";
    case dsBook: return "book";
    default: return std::string();
  }
}

// ------------------------------------------------------------------------------------------------
// Options

void TLaTeXOptions::Assign(const TObject& source) {
  const auto* o = dynamic_cast<const TLaTeXOptions*>(&source);
  if (!o) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (o == this) return;
  DocumentStyle = o->DocumentStyle;
  DocumentParams = o->DocumentParams;
  LaTeXVersion = o->LaTeXVersion;
  Languages = o->Languages;
  SetCodePage(o->codePage_);
}

const TClassInfo& TLaTeXOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TLaTeXOptions", &TObject::StaticClassInfo());
    using C = TLaTeXOptions;
    ci.Add(MakeProp<C, int>(
        "LaTeXVersion", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.LaTeXVersion); },
        [](C& o, int v) { o.LaTeXVersion = static_cast<TLaTeXVersion>(v); }));
    ci.Add(MakeProp<C, int>(
        "DocumentStyle", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.DocumentStyle); },
        [](C& o, int v) { o.DocumentStyle = static_cast<TLaTeXDocStyle>(v); }));
    ci.Add(MakeProp<C, std::string>(
        "DocumentParams", TTypeKind::tkString, [](const C& o) { return o.DocumentParams; },
        [](C& o, const std::string& v) { o.DocumentParams = v; }));
    ci.Add(MakeProp<C, int>(
        "CodePage", TTypeKind::tkInteger, [](const C& o) { return o.CodePage(); },
        [](C& o, int v) { o.SetCodePage(v); }));
    ci.Add(MakeProp<C, std::string>(
        "Languages", TTypeKind::tkString, [](const C& o) { return o.Languages; },
        [](C& o, const std::string& v) { o.Languages = v; }));
    return ci;
  }();
  return info;
}

// ------------------------------------------------------------------------------------------------
// Writer

namespace {
std::string CodePageEncoding(int codePage) { return codePage == 0 ? std::string() : "CP" + std::to_string(codePage); }
}  // namespace

TVLaTeXWriter::TVLaTeXWriter(TVorta& owner, TStream& stream, int codePage)
    : TEncodedOutput(stream, CodePageEncoding(codePage), [](char32_t) { return std::string("?"); }),
      TVortaWriter(owner, OutputStream()) {}

void TVLaTeXWriter::BeginEnvironment(std::string_view name, std::string_view param) {
  std::string s = "\\begin{" + std::string(name) + "}";
  if (!param.empty()) s += "{" + std::string(param) + "}";
  WriteLine(s);
}

void TVLaTeXWriter::EndEnvironment(std::string_view name) { WriteLine("\\end{" + std::string(name) + "}"); }

void TVLaTeXWriter::UsePackage(std::string_view name) { WriteLine("\\usepackage{" + std::string(name) + "}"); }

void TVLaTeXWriter::UsePackage(std::string_view name, std::string_view packageOptions) {
  WriteLine("\\usepackage[" + std::string(packageOptions) + "]{" + std::string(name) + "}");
}

// ------------------------------------------------------------------------------------------------
// Page width

namespace {

// The standard classes' page for their font size option (10, 11 or 12 pt; A4 or letter paper give
// the same line), in hundredths of a point: the em, the line of a portrait page, the line of a
// landscape page (pdflscape's, the text height) and the indent before the table.
struct TLaTeXPage {
  int Em, Portrait, Landscape, Indent;
};

TLaTeXPage LaTeXPage(const std::string& documentParams) {
  const std::string params = UpperCase(documentParams);
  if (params.find("12PT") != std::string::npos) return {1200, 39000, 59200, 1800};
  if (params.find("11PT") != std::string::npos) return {1095, 36000, 59580, 1700};
  return {1000, 34500, 59800, 1500};
}

// TeX sets the text, so its widths are not known here; they are taken at the widest of the fonts
// the document asks for (DejaVu Serif under xelatex, Latin Modern under pdflatex), in thousandths of
// an em. A number's digits at 0.65 em (DejaVu Serif's are 0.636 em, Latin Modern's 0.5 em), its
// separators at 0.35 em, its sign at 0.4 em, anything else at 0.8 em; other text at 0.6 em a
// character, which wraps where it is wider.
int NumberTextWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextChar(text, i);
    width += c >= '0' && c <= '9' ? 650 : c == ',' || c == '.' || c == ' ' || c == '\'' ? 350 : c == '-' ? 400 : 800;
  }
  return width;
}
constexpr int kTextChar = 600;
// Every column adds its two gaps (\tabcolsep, 6 pt) and the rule at its right (0.4 pt); the table
// its rule at the left.
constexpr int kColumnGaps = 1240, kRule = 40;
// The narrowest a text column is made, in characters, before the columns after it move on to
// another band.
constexpr int kNarrowestText = 10;
// The width the width pass keeps with a cell it could not format (its text kept as it came); it
// keeps no other width.
constexpr int kUnformatted = 1;

// The characters of a text's widest line as TeX shows them (Han, Kana, Hangul and full-width forms
// counting two, a control character's picture four) and of its widest word (a run without a blank,
// where TeX breaks a line), each kept in line and word where it is wider.
void LaTeXTextWidths(std::string_view text, int& line, int& word) {
  // A line's width only grows until the next line begins: the widest is taken at each line's end.
  int width = 0, run = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++width;
      ++i;
      if (b != ' ') {
        ++run;
        continue;
      }
      word = std::max(word, run);
      run = 0;
      continue;
    }
    const char32_t c = NextChar(text, i);
    if (c == '\r' || c == '\n') {
      line = std::max(line, width);
      width = 0;
    } else {
      width += static_cast<int>(RunWidth(c));
      if (c != '\t') {
        run += static_cast<int>(RunWidth(c));
        continue;
      }
    }
    word = std::max(word, run);
    run = 0;
  }
  line = std::max(line, width);
  word = std::max(word, run);
}

// thousandths of an em as hundredths of a point, rounded up
int EmPoints(long long thousandths, int em) { return static_cast<int>((thousandths * em + 999) / 1000); }

// A length of hundredths of a point as TeX reads it ("12.34pt").
std::string Points(int hundredths) {
  const std::string cents = std::to_string(100 + hundredths % 100);
  return std::to_string(hundredths / 100) + "." + cents.substr(1) + "pt";
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Exporter

const TClassInfo& TVortaLaTeX::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaLaTeX", &TVortaFormatText::StaticClassInfo());
    ci.Add(MakeProp<TVortaLaTeX, TLaTeXOptions*>(
        "Options", TTypeKind::tkClass,
        [](const TVortaLaTeX& x) { return const_cast<TLaTeXOptions*>(&x.Options); },
        [](TVortaLaTeX& x, TLaTeXOptions* v) {
          if (v && v != &x.Options) x.Options.Assign(*v);
        }));
    ci.Add(MakeProp<TVortaLaTeX, TStringList*>(
        "Preambula", TTypeKind::tkClass, [](const TVortaLaTeX& x) { return const_cast<TStringList*>(&x.Preambula); },
        [](TVortaLaTeX& x, TStringList* v) {
          if (!v) x.Preambula.Clear();
          else if (v != &x.Preambula) x.Preambula.Assign(*v);
        }));
    return ci;
  }();
  return info;
}

TVLaTeXWriter& TVortaLaTeX::LaTeXWriter() const { return static_cast<TVLaTeXWriter&>(Writer()); }

void TVortaLaTeX::CheckOptions() const {
  const int cp = Options.CodePage();
  if (cp != 0 && (cp < 0 || !EncodingSupported(CodePageEncoding(cp))))
    throw Exception(Format("Code page %d is not supported", {cp}));
}

void TVortaLaTeX::Execute() {
  // Before the output file is created, so that a wrong option never empties a file.
  CheckOptions();
  TVortaFormatText::Execute();
}

std::unique_ptr<TVortaWriter> TVortaLaTeX::GetWriterClass(TStream& stream) {
  CheckOptions();
  return std::make_unique<TVLaTeXWriter>(*this, stream, Options.CodePage());
}

std::string TVortaLaTeX::TableEnvironment() const {
  return Options.LaTeXVersion == LaTeX2e ? "longtable" : "tabular";
}

void TVortaLaTeX::BeginExport() {
  documentBegun_ = false;
  tableBegun_ = false;
  landscape_ = landscapeBegun_ = false;
  filledCells_ = 0;
  bands_.clear();
  preparedRows_.reset();
  shownRows_.reset();
  bandRows_.reset();
  TVortaFormatText::BeginExport();
  em_ = LaTeXPage(Options.DocumentParams).Em;
  PlanColumns();
  TVLaTeXWriter& w = LaTeXWriter();
  const std::string cls = LaTeXDocumentClass(Options.DocumentStyle);
  const std::string& params = Options.DocumentParams;
  if (Options.LaTeXVersion == LaTeX2e) {
    w.WriteLine(params.empty() ? "\\documentclass{" + cls + "}" : "\\documentclass[" + params + "]{" + cls + "}");
    // pdflatex sets Western text in Type 1 fonts of the T1 encoding, whose quotes and dashes are
    // the characters typed; other engines (xelatex for other scripts) read the UTF-8 text with a
    // Unicode font.
    w.UsePackage("iftex");
    w.WriteLine("\\ifPDFTeX");
    w.UsePackage("fontenc", "T1");
    // Text is UTF-8 unless a code page is set (the writer then converts it).
    w.UsePackage("inputenc", Options.CodePage() == 0 ? std::string("utf8") : "cp" + std::to_string(Options.CodePage()));
    w.UsePackage("lmodern");
    w.WriteLine("\\else");
    w.UsePackage("fontspec");
    w.WriteLine("\\IfFontExistsTF{DejaVu Serif}{\\setmainfont{DejaVu Serif}}{}");
    w.WriteLine("\\fi");
    WriteScriptFonts(w);
    w.UsePackage("babel", Options.Languages);
    // The table breaks across pages; it starts where a paragraph would, as a plain table does.
    w.UsePackage("array");
    w.UsePackage("longtable");
    w.WriteLine("\\setlength{\\LTleft}{\\parindent}");
    w.WriteLine("\\setlength{\\LTright}{\\fill}");
    if (landscape_) w.UsePackage("pdflscape");
    if (Preambula.Count() > 0) {
      for (int i = 0; i < Preambula.Count(); ++i) w.WriteLine(LaTeXSourceLine(Preambula[i]));
      w.EmptyLine();
    }
  } else {
    w.WriteLine(params.empty() ? "\\documentstyle{" + cls + "}" : "\\documentstyle[" + params + "]{" + cls + "}");
  }
  w.BeginEnvironment("document", "");
  documentBegun_ = true;
  if (UpperCase(Options.Languages).find("RUSSIAN") != std::string::npos) w.WriteLine("\\Rus");
  w.EmptyLine();
  if (landscape_) {
    w.BeginEnvironment("landscape", "");
    landscapeBegun_ = true;
  }
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(LaTeXSourceLine(Header[i], RightToLeftRuns()));
  w.WriteLine("\\par\\bigskip");
  BeginTable(bands_.front());
  // The rows above "\endhead" open every page of the table.
  if (!AllowCaptions) EndHead();
  if (bands_.size() > 1) {
    bandRows_ = std::make_unique<TRecordSpool>("vantory-tex", "the table's further bands",
                                               static_cast<int>(bands_.size()) - 1);
    bandTexts_.assign(bands_.size() - 1, std::string());
  }
}

void TVortaLaTeX::PlanColumns() {
  TVortaColumns& columns = Columns();
  const int n = columns.Count();
  const auto count = static_cast<std::size_t>(n);
  // Every column is measured: its caption and the texts its rows show, a number column's values by
  // their characters' widths. The pass over a data set keeps the values it formats for the written
  // rows, unless a handler may change the rows. A width the user set in ColumnsWidth is kept (in
  // characters of 0.6 em): a number wider than it shows "###".
  std::vector<int> user(count, 0);
  for (int i = 0; i < n; ++i) {
    user[static_cast<std::size_t>(i)] = UserColumnWidth(ColumnsWidth, columns, columns[i]);
    columns[i].Width = 0;
  }
  const TLaTeXPage page = LaTeXPage(Options.DocumentParams);
  // A table whose columns do not fit a portrait line even at their narrowest is turned onto a
  // landscape page where pdflscape can be loaded and the document's page is not landscape already
  // (its line is then the portrait one).
  const bool landscapePage = UpperCase(Options.DocumentParams).find("LANDSCAPE") != std::string::npos;
  const int margin = page.Indent + kRule;
  TColumnPage fitPage;
  fitPage.Portrait = page.Portrait - margin;
  fitPage.Landscape = page.Landscape - margin;
  fitPage.MayTurn = Options.LaTeXVersion == LaTeX2e && !landscapePage;
  // A number column's values no wider than the widest a number column can be (in thousandths of an
  // em), for the column whose widest numbers cannot fit.
  const int limit = static_cast<int>(std::max(fitPage.NumberLimit() - kColumnGaps, 0) * 1000LL / page.Em);
  std::vector<TShownWidths> numbers(count);
  for (std::size_t i = 0; i < count; ++i)
    if (columns[static_cast<int>(i)].IsDigital) numbers[i] = TShownWidths(limit);
  // by column: the widest value, a number's in thousandths of an em, any other's in characters; a
  // text's widest word in characters
  std::vector<int> widest(count, 0), words(count, 0);
  MeasureColumns(widest, numbers, words);
  std::vector<TColumnMeasure> measures(count);
  const bool measured = columns.DataSet() != nullptr;
  const auto em = [&](long long thousandths) {
    return EmPoints(std::clamp<long long>(thousandths, 0, 100000000LL), page.Em) + kColumnGaps;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const TVortaColumn& c = columns[static_cast<int>(i)];
    TColumnMeasure& m = measures[i];
    m.Number = c.IsDigital;
    // A character more than the text's own: a short word of wide letters ("name") outgrows 0.6 em
    // a character.
    if (AllowCaptions) {
      int line = 0, word = 0;
      LaTeXTextWidths(c.Caption, line, word);
      m.Caption = em((line + 1LL) * kTextChar);
      m.CaptionWord = em((word + 1LL) * kTextChar);
    }
    // A number column holds its widest value on one line (without a data set, every character of its
    // widest text taken at 0.8 em); any other column wraps, down to its longest word (ten characters
    // at least) where it may.
    if (m.Number) {
      m.Natural = em(measured ? widest[i] : std::clamp(c.Width, 1, 100000) * 800LL);
      m.Fill = em(NumberTextWidth("###"));
      const int within = numbers[i].WidestUpTo(limit);
      m.Within = measured && within >= 0 ? em(within) : 0;
    } else {
      m.Natural = em((std::max(measured ? widest[i] : c.Width, 0) + 1LL) * kTextChar);
      m.LongestWord = measured ? em((words[i] + 1LL) * kTextChar) : 0;
      m.Least = em(static_cast<long long>(kNarrowestText) * kTextChar);
    }
    if (user[i] > 0) m.UserWidth = em(static_cast<long long>(user[i]) * kTextChar);
  }
  const TTableFit fitted = FitTable(measures, fitPage);
  landscape_ = fitted.Landscape;
  PlaceBands(fitted, page.Em);
}

// The pass over the rows that measures every column: from the rows kept as shown where nothing but
// the exporter reads them, else through the columns' own width pass.
void TVortaLaTeX::MeasureColumns(std::vector<int>& widest, std::vector<TShownWidths>& numbers,
                                 std::vector<int>& words) {
  TVortaColumns& columns = Columns();
  const int n = columns.Count();
  columns.MeasureShown = true;
  // Where nothing but the exporter reads the rows (no row event, which may look at the data set's
  // current record or change the row), the pass keeps every cell as it is shown and the rows are read
  // back from there: nothing is formatted twice, and the data set need not keep its rows for a second
  // pass.
  if (columns.DataSet() && !columns.Normalize() && !OnBeforeExportRow)
    shownRows_ = std::make_unique<TShownRows>(Row().Count(), "vantory-tex");
  const bool kept = shownRows_ != nullptr;
  if (kept) {
    MeasureRows(widest, numbers, words);
  } else if (columns.DataSet()) {
    if (!columns.Normalize() && !OnBeforeExportRow) preparedRows_ = std::make_unique<TPreparedRows>(n, "vantory-tex");
    columns.OnMeasuredCell = [this, &widest, &words, &columns, &numbers](int i, std::string_view text,
                                                                         const std::string* formatted) {
      if (preparedRows_) preparedRows_->Add(text, formatted);
      // A NULL shows the NULL text.
      const std::string_view shown = formatted                         ? std::string_view(*formatted)
                                     : columns.IsNull(i) ? std::string_view(Formats.NullString())
                                                         : text;
      int& w = widest[static_cast<std::size_t>(i)];
      if (!columns[i].IsDigital) {
        LaTeXTextWidths(shown, w, words[static_cast<std::size_t>(i)]);
        return;
      }
      const int width = NumberTextWidth(shown);
      w = std::max(w, width);
      numbers[static_cast<std::size_t>(i)].Add(width);
    };
  }
  if (!kept) {
    try {
      columns.CalcColWidths();
    } catch (...) {
      columns.OnMeasuredCell = nullptr;
      throw;
    }
    columns.OnMeasuredCell = nullptr;
  }
}

// The bands of the fitted table, each column with its paragraph width (em: the page's em).
void TVortaLaTeX::PlaceBands(const TTableFit& fitted, int em) {
  TVortaColumns& columns = Columns();
  for (const TColumnBand& band : fitted.Bands) {
    TBand& out = bands_.emplace_back();
    for (const TFittedColumn& fc : band) {
      TBandColumn& bc = out.emplace_back();
      const int room = std::max(fc.Width - kColumnGaps, 0);
      bc.Column = fc.Column;
      // Set ragged right (LaTeX2e): a justified narrow cell shows wide gaps between its words.
      bc.Spec = (Options.LaTeXVersion == LaTeX2e ? ">{\\raggedright\\arraybackslash}p{" : "p{") + Points(room) + "}";
      bc.Number = columns[bc.Column].IsDigital;
      bc.Chars = std::max(static_cast<int>(room * 1000LL / (static_cast<long long>(kTextChar) * em)), 1);
      if (bc.Number && fitted.Filled[static_cast<std::size_t>(fc.Column)]) bc.Room = room;
      // A paragraph column's width is then its width in characters.
      if (!bc.Number && (bands_.size() == 1 || bc.Column != 0)) columns[bc.Column].Width = bc.Chars;
    }
  }
}

void TVortaLaTeX::MeasureRows(std::vector<int>& widest, std::vector<TShownWidths>& numbers, std::vector<int>& words) {
  TShownRows* const shown = shownRows_.get();
  const bool replay = TWidthPass(*this, shown, "the LaTeX file").Run([&] {
    TVortaFormatText::FetchRow();
    TVortaRow& row = Row();
    for (int i = 0; i < row.Count(); ++i) MeasureCell(row[i], widest, numbers, words);
    return true;
  });
  if (replay) ReplayRows(shown);
  else shownRows_.reset();
}

void TVortaLaTeX::MeasureCell(TVortaCol& cell, std::vector<int>& widest, std::vector<TShownWidths>& numbers,
                              std::vector<int>& words) {
  TVortaColumns& columns = Columns();
  TShownRows& shown = *shownRows_;
  const int c = cell.ColIndex;
  std::string_view text;
  cell.FetchedValue(text);
  try {
    cell.PrepareExportValue(true, false);
  } catch (const Exception&) {
    // A value its format cannot read fails where its row is written: kept as it came.
    shown.Add(text, kUnformatted);
    return;
  }
  shown.Add(cell.Text(), -1);
  if (c < 0 || c >= columns.Count()) return;
  const std::size_t k = static_cast<std::size_t>(c);
  if (!columns[c].IsDigital) {
    LaTeXTextWidths(cell.Text(), widest[k], words[k]);
    return;
  }
  const int width = NumberTextWidth(cell.Text());
  widest[k] = std::max(widest[k], width);
  numbers[k].Add(width);
}

void TVortaLaTeX::FetchRow() {
  if (!ReplaysRows()) {
    TVortaFormatText::FetchRow();
    return;
  }
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    cell.TakePreparedView(shownRows_->Shown(i));
    if (shownRows_->Width(i) != kUnformatted) continue;
    // The value the width pass could not format fails here, as it would have.
    const int c = cell.ColIndex;
    if (c < 0 || c >= Columns().Count()) continue;
    const TVortaColumn& column = Columns()[c];
    std::string scratch;
    AppendFormattedValue(cell.Text(), column.Format, column.ColType, scratch, column.DateTexts);
    cell.TakePrepared(scratch);
  }
}

TVortaLaTeX::TBand TVortaLaTeX::AllColumns() {
  TBand all;
  for (std::size_t b = 0; b < bands_.size(); ++b)
    for (const TBandColumn& c : bands_[b])
      if (b == 0 || c.Column != 0) all.push_back(c);
  if (!bands_.empty()) return all;
  // Before an export has sized them: every column as its declared width.
  for (int i = 0; i < Columns().Count(); ++i) {
    const TVortaColumn& c = Columns()[i];
    all.push_back(TBandColumn{i, std::string(), c.IsDigital, std::max(c.Width, 1), -1});
  }
  return all;
}

void TVortaLaTeX::BeginTable(const TBand& band) {
  std::string spec = "|";
  for (const TBandColumn& c : band) spec += c.Spec + "|";
  if (band.empty()) spec += "l|";  // a table needs a column, even an empty one
  TVLaTeXWriter& w = LaTeXWriter();
  w.BeginEnvironment(TableEnvironment(), spec);
  tableBegun_ = true;
  w.HLine();
}

// Under xelatex every script is set in an installed font that has it: the text font, DejaVu Sans
// for Hebrew and Arabic, Noto Sans CJK or WenQuanYi Micro Hei for Han, Kana and Hangul, Symbola
// for emoji, switched between character classes; right-to-left runs are set right to left. Other engines set
// "\VortaRL{...}" as its text. The lines for xelatex are an argument that other engines skip
// (as a branch of a conditional, the conditionals inside them would end it early).
const std::vector<std::string>& LaTeXScriptFontLines() {
  static const std::vector<std::string> kLines = {
      "\\makeatletter",
      "\\ifXeTeX\\expandafter\\@firstoftwo\\else\\expandafter\\@secondoftwo\\fi",
      "{",
      "\\TeXXeTstate=1",
      "\\newcommand{\\VortaRL}[1]{\\beginR#1\\endR}",
      "\\newif\\ifVortaInScript",
      "\\newcommand{\\VortaToScript}[1]{\\ifVortaInScript\\else\\edef\\VortaBaseFamily{\\f@family}"
      "\\VortaInScripttrue\\fi#1}",
      "\\newcommand{\\VortaFromScript}{\\ifVortaInScript\\VortaInScriptfalse"
      "\\fontfamily{\\VortaBaseFamily}\\selectfont\\fi}",
      "\\newcommand{\\VortaScriptFont}[3]{\\IfFontExistsTF{#2}{\\newfontfamily#1{#2}}"
      "{\\IfFontExistsTF{#3}{\\newfontfamily#1{#3}}{\\let#1\\relax}}}",
      "\\VortaScriptFont{\\VortaRTLFont}{DejaVu Sans}{FreeSans}",
      "\\VortaScriptFont{\\VortaCJKFont}{Noto Sans CJK JP}{WenQuanYi Micro Hei}",
      "\\VortaScriptFont{\\VortaSymbolFont}{Symbola}{DejaVu Sans}",
      "\\newXeTeXintercharclass\\VortaRTLClass",
      "\\newXeTeXintercharclass\\VortaCJKClass",
      "\\newXeTeXintercharclass\\VortaSymbolClass",
      "\\newcommand{\\VortaClass}[3]{\\count@=\"#1 \\loop\\XeTeXcharclass\\count@=#3 "
      "\\ifnum\\count@<\"#2 \\advance\\count@\\@ne\\repeat}",
      "\\VortaClass{0590}{08FF}\\VortaRTLClass",
      "\\VortaClass{FB1D}{FDFF}\\VortaRTLClass",
      "\\VortaClass{FE70}{FEFE}\\VortaRTLClass",
      "\\VortaClass{1100}{11FF}\\VortaCJKClass",
      "\\VortaClass{2E80}{2FDF}\\VortaCJKClass",
      "\\VortaClass{3000}{4DBF}\\VortaCJKClass",
      "\\VortaClass{4E00}{9FFF}\\VortaCJKClass",
      "\\VortaClass{A960}{A97F}\\VortaCJKClass",
      "\\VortaClass{AC00}{D7FF}\\VortaCJKClass",
      "\\VortaClass{F900}{FAFF}\\VortaCJKClass",
      "\\VortaClass{FE30}{FE4F}\\VortaCJKClass",
      "\\VortaClass{FF00}{FFEF}\\VortaCJKClass",
      // Joiners and variation selectors stay with the character before them (class 4096 is ignored).
      "\\VortaClass{200C}{200D}{4096}",
      "\\VortaClass{FE00}{FE0F}{4096}",
      // In the document's own font: the symbols, arrows, pictographs and emoji it lacks are set in the
      // symbol font; the combining marks it has stay with the character before them, those it lacks
      // are set in the symbol font too.
      "\\newcommand{\\VortaFallback}[3]{\\count@=\"#1 \\loop\\iffontchar\\font\\count@"
      "\\ifnum#3=4096 \\global\\XeTeXcharclass\\count@=4096 \\fi"
      "\\else\\global\\XeTeXcharclass\\count@=\\VortaSymbolClass\\fi"
      "\\ifnum\\count@<\"#2 \\advance\\count@\\@ne\\repeat}",
      "\\AtBeginDocument{{\\normalfont",
      "\\VortaFallback{0300}{036F}{4096}\\VortaFallback{1AB0}{1AFF}{4096}\\VortaFallback{1DC0}{1DFF}{4096}",
      "\\VortaFallback{20D0}{20FF}{4096}\\VortaFallback{FE20}{FE2F}{4096}",
      "\\VortaFallback{2010}{2027}{0}\\VortaFallback{2030}{205E}{0}\\VortaFallback{2070}{20CF}{0}",
      "\\VortaFallback{2100}{2BFF}{0}\\VortaFallback{2E00}{2E7F}{0}",
      "\\VortaFallback{1D000}{1D7FF}{0}\\VortaFallback{1F000}{1FAFF}{0}}}",
      "\\XeTeXinterchartoks 0 \\VortaRTLClass={\\VortaToScript\\VortaRTLFont}",
      "\\XeTeXinterchartoks 4095 \\VortaRTLClass={\\VortaToScript\\VortaRTLFont}",
      "\\XeTeXinterchartoks \\VortaCJKClass \\VortaRTLClass={\\VortaToScript\\VortaRTLFont}",
      "\\XeTeXinterchartoks 0 \\VortaCJKClass={\\VortaToScript\\VortaCJKFont}",
      "\\XeTeXinterchartoks 4095 \\VortaCJKClass={\\VortaToScript\\VortaCJKFont}",
      "\\XeTeXinterchartoks \\VortaRTLClass \\VortaCJKClass={\\VortaToScript\\VortaCJKFont}",
      "\\XeTeXinterchartoks 0 \\VortaSymbolClass={\\VortaToScript\\VortaSymbolFont}",
      "\\XeTeXinterchartoks 4095 \\VortaSymbolClass={\\VortaToScript\\VortaSymbolFont}",
      "\\XeTeXinterchartoks \\VortaRTLClass \\VortaSymbolClass={\\VortaToScript\\VortaSymbolFont}",
      "\\XeTeXinterchartoks \\VortaCJKClass \\VortaSymbolClass={\\VortaToScript\\VortaSymbolFont}",
      "\\XeTeXinterchartoks \\VortaSymbolClass \\VortaRTLClass={\\VortaToScript\\VortaRTLFont}",
      "\\XeTeXinterchartoks \\VortaSymbolClass \\VortaCJKClass={\\VortaToScript\\VortaCJKFont}",
      "\\XeTeXinterchartoks \\VortaRTLClass 0={\\VortaFromScript}",
      "\\XeTeXinterchartoks \\VortaCJKClass 0={\\VortaFromScript}",
      "\\XeTeXinterchartoks \\VortaSymbolClass 0={\\VortaFromScript}",
      "\\XeTeXinterchartoks 4095 0={\\VortaFromScript}",
      "\\XeTeXinterchartokenstate=1",
      "}{",
      "\\newcommand{\\VortaRL}[1]{#1}",
      "}",
      "\\makeatother",
  };
  return kLines;
}

void TVortaLaTeX::WriteScriptFonts(TVLaTeXWriter& w) {
  for (const std::string& line : LaTeXScriptFontLines()) w.WriteLine(line);
}

void TVortaLaTeX::EndHead() {
  if (Options.LaTeXVersion == LaTeX2e) LaTeXWriter().WriteLine("\\endhead");
}

void TVortaLaTeX::EndExport() {
  // Runs once however the export ends (a stop, an error), so the document is always complete.
  TVLaTeXWriter& w = LaTeXWriter();
  if (tableBegun_) {
    tableBegun_ = false;
    w.EndEnvironment(TableEnvironment());
    w.EmptyLine();
    if (bandRows_) WriteFurtherBands();
  }
  bandRows_.reset();
  preparedRows_.reset();
  ReplayRows(nullptr);
  shownRows_.reset();
  if (documentBegun_) {
    documentBegun_ = false;
    for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(LaTeXSourceLine(Footer[i], RightToLeftRuns()));
    if (landscapeBegun_) w.EndEnvironment("landscape");
    w.EndEnvironment("document");
  }
  landscapeBegun_ = false;
  w.Finish();
  if (filledCells_ > 0) AddWarning(std::to_string(filledCells_) + " numbers wider than their column are shown as ###");
  if (bands_.size() > 1)
    AddWarning("the table is wider than the page: its columns continue in " + std::to_string(bands_.size()) +
               " bands, one after the other, each repeating the first column where it leaves room");
  TVortaFormatText::EndExport();
}

void TVortaLaTeX::WriteFurtherBands() {
  TVLaTeXWriter& w = LaTeXWriter();
  for (std::size_t b = 1; b < bands_.size(); ++b) {
    // Each band begins on a new page.
    w.WriteLine("\\clearpage");
    BeginTable(bands_[b]);
    if (AllowCaptions) WriteCaptions(bands_[b]);
    else EndHead();
    for (std::int64_t k = 0; k < bandRows_->Count(); ++k) {
      bandRows_->Load(k);
      std::string_view text;
      bandRows_->Field(static_cast<int>(b) - 1, text);
      w.Write(text);
    }
    tableBegun_ = false;
    w.EndEnvironment(TableEnvironment());
    w.EmptyLine();
  }
}

std::string TVortaLaTeX::GetColCaption(int index) { return TVortaFormatText::GetColCaption(index) + " & "; }

std::string TVortaLaTeX::GetCaptionRow() {
  std::string r = TVortaFormatText::GetCaptionRow();
  if (r.size() >= 3) r.erase(r.size() - 3);
  return r;
}

void TVortaLaTeX::WriteCaptions(const TBand& band) {
  TMarkupRow out(rowText_, &Writer());
  ComposeBand(band, true, TFills::None, out);
  out.Text() += "\r\n\\\\\r\n\\hline\r\n";
  out.Flush();
  EndHead();
}

void TVortaLaTeX::WriteCaptionRow() {
  if (bands_.empty()) {
    TVLaTeXWriter& w = LaTeXWriter();
    w.WriteLine(GetCaptionRow());
    w.RowEnd();
    w.HLine();
    EndHead();
    return;
  }
  WriteCaptions(bands_.front());
}

std::string TVortaLaTeX::GetColData(TVortaCol& cell) {
  std::string r;
  AppendLaTeXCell(r, cell.Text(), GetSpecialCharacters(), RightToLeftRuns());
  return r + " & ";
}

void TVortaLaTeX::PrepareRow(bool formatted, bool written) {
  TVortaRow& row = Row();
  const bool prepared = written && formatted && preparedRows_ && preparedRows_->NextRow();
  cellOfColumn_.assign(static_cast<std::size_t>(Columns().Count()), -1);
  // Rows read back from the width pass hold their cells as shown.
  const bool shown = written && formatted && ReplaysRows();
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    if (!shown && !(prepared && preparedRows_->Take(cell))) cell.PrepareExportValue(formatted);
    if (cell.ColIndex >= 0 && static_cast<std::size_t>(cell.ColIndex) < cellOfColumn_.size())
      cellOfColumn_[static_cast<std::size_t>(cell.ColIndex)] = i;
  }
}

// The lines of the band's part of the current row (its cells already prepared) or of its captions,
// separated by the row end: one line, or more when paragraph cells run on in rows of their own below
// the first (the other cells of those rows empty), a piece of every such cell in each. With a
// writer, the lines go to it as they are composed. A number's cell is a box as wide as its column,
// the number at its right; a number wider than its column shows "###" (counted as fills says).
void TVortaLaTeX::ComposeBand(const TBand& band, bool captions, TFills fills, TMarkupRow& out) {
  TVortaRow& row = Row();
  const std::size_t count = band.size();
  const std::string specials = GetSpecialCharacters();
  const bool rightToLeft = RightToLeftRuns();
  pieces_.resize(count);
  memoCells_.assign(count, 0);
  const auto cellOf = [&](const TBandColumn& c) {
    const auto k = static_cast<std::size_t>(c.Column);
    return k < cellOfColumn_.size() ? cellOfColumn_[k] : -1;
  };
  if (captions) captions_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    if (captions) {
      captions_[k] = Columns()[band[k].Column].Caption;
      pieces_[k].Reset(captions_[k], specials, band[k].Chars, rightToLeft);
    } else if (const int i = cellOf(band[k]); i >= 0 && !band[k].Number) {
      pieces_[k].Reset(row[i].Text(), specials, band[k].Chars, rightToLeft);
    } else {
      continue;
    }
    memoCells_[k] = 1;
  }
  std::string& text = out.Text();
  for (std::size_t line = 0;; ++line) {
    if (line > 0) {
      bool more = false;
      for (std::size_t k = 0; k < count && !more; ++k) more = memoCells_[k] && pieces_[k].HasMore();
      if (!more) break;
      text += "\r\n\\\\\r\n";
      if (text.size() > kMarkupPieceBytes) out.Flush();
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (k > 0) text += " & ";
      if (memoCells_[k]) {
        pieces_[k].AppendNext(text);
      } else if (const int i = cellOf(band[k]); line == 0 && i >= 0) {
        std::string_view value = row[i].Text();
        if (band[k].Room >= 0 && EmPoints(NumberTextWidth(value), em_) > band[k].Room) {
          value = "###";
          if (fills == TFills::All || (fills == TFills::NotFirstColumn && band[k].Column != 0)) ++filledCells_;
        }
        text += "\\makebox[\\linewidth][r]{";
        AppendLaTeXCell(text, value, specials, rightToLeft);
        text += '}';
      }
    }
  }
}

std::string TVortaLaTeX::GetDataRow(bool formatted) {
  PrepareRow(formatted, false);
  std::string r;
  TMarkupRow out(r, nullptr);
  ComposeBand(AllColumns(), false, TFills::None, out);
  return r;
}

void TVortaLaTeX::WriteDataRow() {
  // Every cell is formatted before any part of the row is composed, so that a failing cell leaves
  // no part of it in the document. Each line, the row end after it, and a rule under the row; the
  // parts of the further bands go to their spool.
  PrepareRow(true, true);
  TMarkupRow out(rowText_, &Writer());
  ComposeBand(bands_.front(), false, TFills::All, out);
  out.Text() += "\r\n\\\\\r\n\\hline\r\n";
  out.Flush();
  if (!bandRows_) return;
  for (std::size_t b = 1; b < bands_.size(); ++b) {
    TMarkupRow part(bandTexts_[b - 1], nullptr);
    // The first column repeated in a further band is counted in the first band only.
    ComposeBand(bands_[b], false, TFills::NotFirstColumn, part);
    part.Text() += "\r\n\\\\\r\n\\hline\r\n";
  }
  bandRows_->Append([this](int i, std::string_view& value) {
    value = bandTexts_[static_cast<std::size_t>(i)];
    return true;
  });
}

std::string TVortaLaTeX::NormalizeText(const std::string& text) {
  std::string r;
  AppendLaTeXCell(r, text, GetSpecialCharacters(), RightToLeftRuns());
  return r;
}

TVortaLaTeX::~TVortaLaTeX() = default;

TVortaLaTeX::TVortaLaTeX() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
}
