#include "VortaLaTeX.h"

#include <algorithm>
#include <vector>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

// One line of a cell (no line breaks in it).
void AppendLine(std::string& r, const std::vector<char32_t>& line, std::string_view specials) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    const char32_t next = i + 1 < line.size() ? line[i + 1] : 0;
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
    } else if (c < 0x20 || c == 0x7F) {
      // TeX refuses control characters in its input: they are shown as TeX itself shows them,
      // "^^" and the character 64 places away ("^^A" for U+0001, "^^?" for DEL).
      r += "\\textasciicircum{}\\textasciicircum{}";
      r += static_cast<char>(c ^ 0x40);
    } else if (c < 0x80) {
      r += static_cast<char>(c);
    } else {
      Utf8Append(r, c);
    }
  }
}

bool StartsWithOptionMark(const std::vector<char32_t>& line) {
  for (char32_t c : line) {
    if (c == ' ' || c == '\t') continue;
    return c == '[' || c == '*';
  }
  return false;
}

// The text split at line breaks (CR LF, CR or LF, each counting once).
std::vector<std::vector<char32_t>> SplitLines(std::string_view text) {
  std::vector<std::vector<char32_t>> lines(1);
  const std::vector<char32_t> cps = Utf8Decode(text);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '\r' || cps[i] == '\n') {
      if (cps[i] == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(cps[i]);
    }
  }
  return lines;
}

bool IsPlain(std::string_view text, std::string_view specials) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || ch == '<' || ch == '>' || ch == '|' || ch == '"' || ch == '\'' || ch == '`' ||
        ((ch == '-' || ch == ',') && i + 1 < text.size() && text[i + 1] == ch) ||
        specials.find(ch) != std::string_view::npos)
      return false;
  }
  return true;
}

// The line of a paragraph cell as pieces of at most maxChars characters, each ending after a blank
// where the piece holds one (the blank stays with it).
std::vector<std::vector<char32_t>> SplitLongLine(const std::vector<char32_t>& line, std::size_t maxChars) {
  std::vector<std::vector<char32_t>> pieces;
  std::size_t start = 0;
  while (line.size() - start > maxChars) {
    std::size_t end = start + maxChars;
    for (std::size_t k = end; k > start; --k) {
      if (line[k - 1] == ' ' || line[k - 1] == '\t') {
        end = k;
        break;
      }
    }
    pieces.emplace_back(line.begin() + static_cast<long>(start), line.begin() + static_cast<long>(end));
    start = end;
  }
  pieces.emplace_back(line.begin() + static_cast<long>(start), line.end());
  return pieces;
}

// The name of the length that sets the widths of paragraph columns: one character's width.
constexpr const char* kMemoUnit = "\\VortaMemoUnit";
// A paragraph cell is written in pieces of about this many lines of its column, one table row
// each, so that a long text can run on over the next pages.
constexpr int kMemoPieceLines = 10;

}  // namespace

std::string LaTeXText(std::string_view text, std::string_view specials) {
  if (IsPlain(text, specials)) return std::string(text);
  const std::vector<std::vector<char32_t>> lines = SplitLines(text);
  std::string r;
  r.reserve(text.size() + 8);
  if (lines.size() == 1) {
    AppendLine(r, lines[0], specials);
    return r;
  }
  // Several lines stack in a nested table, top-aligned with the row.
  r += "\\begin{tabular}[t]{@{}l@{}}";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) {
      r += "\\\\";
      if (StartsWithOptionMark(lines[k])) r += "{}";  // "[" or "*" would be read as an option of "\\"
    }
    AppendLine(r, lines[k], specials);
  }
  r += "\\end{tabular}";
  return r;
}

std::vector<std::string> LaTeXParagraphPieces(std::string_view text, std::string_view specials, int width) {
  const std::size_t maxChars = static_cast<std::size_t>(std::max(width, 1)) * kMemoPieceLines;
  std::vector<std::string> r;
  for (const std::vector<char32_t>& line : SplitLines(text)) {
    for (const std::vector<char32_t>& piece : SplitLongLine(line, maxChars)) {
      std::string s;
      // A piece begins a table row: "[" or "*" would be read as an option of the "\\" before it.
      if (StartsWithOptionMark(piece)) s += "{}";
      AppendLine(s, piece, specials);
      r.push_back(std::move(s));
    }
  }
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
      for (int i = 0; i < Preambula.Count(); ++i) w.WriteLine(Preambula[i]);
      w.EmptyLine();
    }
  } else {
    w.WriteLine(params.empty() ? "\\documentstyle{" + cls + "}" : "\\documentstyle[" + params + "]{" + cls + "}");
  }
  w.BeginEnvironment("document", "");
  documentBegun_ = true;
  if (UpperCase(Options.Languages).find("RUSSIAN") != std::string::npos) w.WriteLine("\\Rus");
  w.EmptyLine();
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i]);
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
    for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(Footer[i]);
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

std::string TVortaLaTeX::GetColData(TVortaCol& cell) {
  return TVortaFormatText::GetColData(cell) + " & ";
}

std::string TVortaLaTeX::GetDataRow(bool formatted) {
  if (hasMemo_) {
    std::string r;
    for (const std::string& line : DataRowLines(formatted)) {
      if (!r.empty()) r += "\r\n\\\\\r\n";
      r += line;
    }
    return r;
  }
  std::string r;
  for (int i = 0; i < Row().Count(); ++i) {
    TVortaCol& cell = Row()[i];
    if (formatted || Columns().IsNull(cell.ColIndex)) {
      r += cell.GetExportValue(formatted);
    } else {
      // Raw texts are not escaped by the cell; they are here.
      cell.GetExportValue(false);
      r += NormalizeText(cell.Value) + " & ";
    }
  }
  if (r.size() >= 3) r.erase(r.size() - 3);
  return r;
}

std::vector<std::string> TVortaLaTeX::DataRowLines(bool formatted) {
  // The cells' texts; a paragraph cell in pieces, which go into rows of their own below the first,
  // the other cells of those rows empty.
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(Row().Count()));
  std::size_t rows = 1;
  for (int i = 0; i < Row().Count(); ++i) {
    TVortaCol& cell = Row()[i];
    std::vector<std::string>& pieces = cells[static_cast<std::size_t>(i)];
    const bool memo = cell.ColIndex >= 0 && static_cast<std::size_t>(cell.ColIndex) < memoColumns_.size() &&
                      memoColumns_[static_cast<std::size_t>(cell.ColIndex)];
    if (memo) {
      if (cell.PrepareExportValue(false)) pieces.push_back(cell.Value);  // the NULL text, escaped
      else pieces = LaTeXParagraphPieces(cell.Value, GetSpecialCharacters(), Columns()[cell.ColIndex].Width);
    } else if (formatted || Columns().IsNull(cell.ColIndex)) {
      std::string text = cell.GetExportValue(formatted);
      if (text.size() >= 3) text.erase(text.size() - 3);  // the " & " after it
      pieces.push_back(std::move(text));
    } else {
      cell.GetExportValue(false);
      pieces.push_back(NormalizeText(cell.Value));
    }
    rows = std::max(rows, pieces.size());
  }
  std::vector<std::string> lines(rows);
  for (std::size_t k = 0; k < rows; ++k) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) lines[k] += " & ";
      if (k < cells[i].size()) lines[k] += cells[i][k];
    }
  }
  return lines;
}

void TVortaLaTeX::WriteDataRow() {
  TVLaTeXWriter& w = LaTeXWriter();
  if (hasMemo_) {
    for (const std::string& line : DataRowLines(true)) {
      w.WriteLine(line);
      w.RowEnd();
    }
  } else {
    w.WriteLine(GetDataRow(true));
    w.RowEnd();
  }
  w.HLine();
}

std::string TVortaLaTeX::NormalizeText(const std::string& text) { return LaTeXText(text, GetSpecialCharacters()); }
