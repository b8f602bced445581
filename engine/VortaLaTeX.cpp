#include "VortaLaTeX.h"

#include <algorithm>
#include <array>
#include <vector>

#include "VortaMarkup.h"
#include "exceptions.h"
#include "format.h"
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

// One line of a cell (no line breaks in it).
void AppendLine(std::string& r, std::string_view line, std::string_view specials, const TPlainBytes& bytes) {
  std::size_t run = 0;  // the start of the bytes not yet appended, which stand for themselves
  for (std::size_t i = 0; i < line.size();) {
    if (bytes[static_cast<unsigned char>(line[i])]) {
      ++i;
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
void NextLine(std::string_view text, std::size_t& pos, bool& done, std::string_view& line) {
  const std::size_t start = pos;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = NextChar(text, pos);
    if (c == '\r' || c == '\n') {
      line = text.substr(start, at - start);
      if (c == '\r' && pos < text.size()) {
        std::size_t j = pos;
        if (NextChar(text, j) == '\n') pos = j;
      }
      return;
    }
  }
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

// The name of the length that sets the widths of paragraph columns: one character's width.
constexpr const char* kMemoUnit = "\\VortaMemoUnit";
// A paragraph cell is written in pieces of about this many lines of its column, one table row
// each, so that a long text can run on over the next pages.
constexpr int kMemoPieceLines = 10;

}  // namespace

void AppendLaTeXText(std::string& r, std::string_view text, std::string_view specials) {
  const TPlainBytes& bytes = PlainBytesFor(specials);
  if (IsPlain(text, specials, bytes)) {
    r += text;
    return;
  }
  std::size_t pos = 0;
  bool done = false;
  std::string_view line;
  NextLine(text, pos, done, line);
  if (done) {
    AppendLine(r, line, specials, bytes);
    return;
  }
  // Several lines stack in a nested table, top-aligned with the row.
  r += "\\begin{tabular}[t]{@{}l@{}}";
  AppendLine(r, line, specials, bytes);
  while (!done) {
    NextLine(text, pos, done, line);
    r += "\\\\";
    if (StartsWithOptionMark(line)) r += "{}";  // "[" or "*" would be read as an option of "\\"
    AppendLine(r, line, specials, bytes);
  }
  r += "\\end{tabular}";
}

std::string LaTeXSourceLine(std::string_view line) {
  std::string r;
  r.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (IsLaTeXControl(c) && c != '\t' && c != '\r' && c != '\n') AppendLaTeXControl(r, c);
    else r += line[i];
  }
  return r;
}

std::string LaTeXText(std::string_view text, std::string_view specials) {
  std::string r;
  r.reserve(text.size() + 8);
  AppendLaTeXText(r, text, specials);
  return r;
}

void TLaTeXPieces::Reset(std::string_view text, std::string_view specials, int width) {
  text_ = text;
  if (!plainReady_ || specials != specials_) {
    specials_ = std::string(specials);
    plain_ = PlainBytes(specials_);
    plainReady_ = true;
  }
  maxChars_ = static_cast<std::size_t>(std::max(width, 1)) * kMemoPieceLines;
  pos_ = 0;
  done_ = false;
  inLine_ = false;
}

bool TLaTeXPieces::AppendNext(std::string& out) {
  if (!inLine_) {
    if (done_) return false;
    NextLine(text_, pos_, done_, line_);
    inLine_ = true;
    chars_ = 0;
    for (std::size_t i = 0; i < line_.size(); ++chars_) NextChar(line_, i);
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
  AppendLine(out, piece, specials_, plain_);
  return true;
}

std::vector<std::string> LaTeXParagraphPieces(std::string_view text, std::string_view specials, int width) {
  std::vector<std::string> r;
  TLaTeXPieces pieces(text, specials, width);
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
  hasMemo_ = false;
  TVortaFormatText::BeginExport();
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
    w.UsePackage("babel", Options.Languages);
    // The table breaks across pages; it starts where a paragraph would, as a plain table does.
    w.UsePackage("longtable");
    w.WriteLine("\\setlength{\\LTleft}{\\parindent}");
    w.WriteLine("\\setlength{\\LTright}{\\fill}");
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
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(LaTeXSourceLine(Header[i]));
  w.WriteLine("\\par\\bigskip");
  // Columns of unbounded text are paragraph columns half an em wide for each character of their
  // widths; when the widths of all columns together would make the table wider than the line,
  // the paragraph columns are narrowed in proportion (to no less than a quarter em a character).
  memoColumns_.assign(static_cast<std::size_t>(Columns().Count()), false);
  long allChars = 0;
  for (int i = 0; i < Columns().Count(); ++i) {
    const TVortaColumn& c = Columns()[i];
    memoColumns_[static_cast<std::size_t>(i)] = c.IsMemo;
    hasMemo_ = hasMemo_ || c.IsMemo;
    allChars += std::max(c.Width, 1);
  }
  if (hasMemo_) {
    const int n = Columns().Count();
    const std::string unit = kMemoUnit;
    w.WriteLine("\\newlength{" + unit + "}");
    w.WriteLine("\\setlength{" + unit + "}{\\dimexpr(\\linewidth-\\parindent-" + std::to_string(2 * n) +
                "\\tabcolsep-" + std::to_string(n + 1) + "\\arrayrulewidth)/" + std::to_string(allChars) + "\\relax}");
    w.WriteLine("\\ifdim" + unit + ">0.5em \\setlength{" + unit + "}{0.5em}\\fi");
    w.WriteLine("\\ifdim" + unit + "<0.25em \\setlength{" + unit + "}{0.25em}\\fi");
  }
  std::string spec = "|";
  for (int i = 0; i < Columns().Count(); ++i) {
    const TVortaColumn& c = Columns()[i];
    if (c.IsMemo) spec += "p{" + std::to_string(std::max(c.Width, 1)) + kMemoUnit + "}|";
    else spec += c.IsDigital ? "r|" : "l|";
  }
  if (Columns().Count() == 0) spec += "l|";  // a table needs a column, even an empty one
  w.BeginEnvironment(TableEnvironment(), spec);
  tableBegun_ = true;
  w.HLine();
  // The rows above "\endhead" open every page of the table.
  if (!AllowCaptions) EndHead();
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
  }
  if (documentBegun_) {
    documentBegun_ = false;
    for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(LaTeXSourceLine(Footer[i]));
    w.EndEnvironment("document");
  }
  w.Finish();
  TVortaFormatText::EndExport();
}

std::string TVortaLaTeX::GetColCaption(int index) { return TVortaFormatText::GetColCaption(index) + " & "; }

std::string TVortaLaTeX::GetCaptionRow() {
  std::string r = TVortaFormatText::GetCaptionRow();
  if (r.size() >= 3) r.erase(r.size() - 3);
  return r;
}

void TVortaLaTeX::WriteCaptionRow() {
  TVLaTeXWriter& w = LaTeXWriter();
  w.WriteLine(GetCaptionRow());
  w.RowEnd();
  w.HLine();
  EndHead();
}

std::string TVortaLaTeX::GetColData(TVortaCol& cell) { return LaTeXText(cell.Text(), GetSpecialCharacters()) + " & "; }

// The lines of the current row, separated by the row end: one line, or more when paragraph cells
// run on in rows of their own below the first (the other cells of those rows empty), a piece of
// every such cell in each. Every cell is formatted before any part of the row is composed, so that
// a failing cell leaves no part of it in the document; with a writer, the lines go to it as they
// are composed.
void TVortaLaTeX::ComposeDataRow(bool formatted, TMarkupRow& out) {
  TVortaRow& row = Row();
  const auto count = static_cast<std::size_t>(row.Count());
  const std::string specials = GetSpecialCharacters();
  pieces_.resize(count);
  memoCells_.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    TVortaCol& cell = row[static_cast<int>(i)];
    const bool memo = hasMemo_ && cell.ColIndex >= 0 && static_cast<std::size_t>(cell.ColIndex) < memoColumns_.size() &&
                      memoColumns_[static_cast<std::size_t>(cell.ColIndex)];
    if (!memo) {
      cell.PrepareExportValue(formatted);
    } else if (!cell.PrepareExportValue(false)) {
      // A paragraph cell's own text (its NULL text is one piece).
      memoCells_[i] = 1;
      pieces_[i].Reset(cell.Text(), specials, Columns()[cell.ColIndex].Width);
    }
  }
  std::string& text = out.Text();
  for (std::size_t k = 0;; ++k) {
    if (k > 0) {
      bool more = false;
      for (std::size_t i = 0; i < count && !more; ++i) more = memoCells_[i] && pieces_[i].HasMore();
      if (!more) break;
      text += "\r\n\\\\\r\n";
      if (text.size() > kMarkupPieceBytes) out.Flush();
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += " & ";
      if (memoCells_[i]) pieces_[i].AppendNext(text);
      else if (k == 0) AppendLaTeXText(text, row[static_cast<int>(i)].Text(), specials);
    }
  }
}

std::string TVortaLaTeX::GetDataRow(bool formatted) {
  std::string r;
  TMarkupRow out(r, nullptr);
  ComposeDataRow(formatted, out);
  return r;
}

void TVortaLaTeX::WriteDataRow() {
  // Each line, the row end after it, and a rule under the row.
  TMarkupRow out(rowText_, &Writer());
  ComposeDataRow(true, out);
  out.Text() += "\r\n\\\\\r\n\\hline\r\n";
  out.Flush();
}

std::string TVortaLaTeX::NormalizeText(const std::string& text) { return LaTeXText(text, GetSpecialCharacters()); }

TVortaLaTeX::TVortaLaTeX() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
}
