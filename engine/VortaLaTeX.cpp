#include "VortaLaTeX.h"

#include <vector>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

// The characters beyond ASCII that pdflatex sets under "\usepackage[utf8]{inputenc}" with the
// default font encodings (OT1 text, TS1 symbols); every other one stops the run with "Unicode
// character ... not set up for use with LaTeX" or "Command ... unavailable in encoding OT1".
constexpr char32_t kSettable[][2] = {
    {0x00A0, 0x00CF}, {0x00D1, 0x00DD}, {0x00DF, 0x00EF}, {0x00F1, 0x00FD}, {0x00FF, 0x0103}, {0x0106, 0x0117},
    {0x011A, 0x0125}, {0x0128, 0x012D}, {0x0130, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014C, 0x0165},
    {0x0168, 0x0171}, {0x0174, 0x017E}, {0x0192, 0x0192}, {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01E9},
    {0x01F0, 0x01F0}, {0x01F4, 0x01F5}, {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x200C, 0x200C},
    {0x2010, 0x2016}, {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2031},
    {0x2039, 0x203B}, {0x203D, 0x203D}, {0x2044, 0x2044}, {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1},
    {0x20A4, 0x20A4}, {0x20A6, 0x20A6}, {0x20A9, 0x20A9}, {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103},
    {0x2116, 0x2117}, {0x211E, 0x211E}, {0x2120, 0x2120}, {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E},
    {0x2190, 0x2193}};

// One line of a cell (no line breaks in it).
void AppendLine(std::string& r, const std::vector<char32_t>& line, std::string_view specials, bool utf8) {
  for (char32_t c : line) {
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
    } else if (c == '\t') {
      r += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      r += '?';  // TeX refuses control characters in its input
    } else if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (utf8 && !LaTeXCanSet(c)) {
      r += '?';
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

}  // namespace

bool LaTeXCanSet(char32_t c) {
  for (const auto& r : kSettable)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

std::string LaTeXText(std::string_view text, std::string_view specials, bool utf8) {
  bool plain = true;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || ch == '<' || ch == '>' || ch == '|' || specials.find(ch) != std::string_view::npos) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);
  // Split at line breaks (CR LF, CR or LF, each counting once).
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
  std::string r;
  r.reserve(text.size() + 8);
  if (lines.size() == 1) {
    AppendLine(r, lines[0], specials, utf8);
    return r;
  }
  // Several lines stack in a nested table, top-aligned with the row.
  r += "\\begin{tabular}[t]{@{}l@{}}";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) {
      r += "\\\\";
      if (StartsWithOptionMark(lines[k])) r += "{}";  // "[" or "*" would be read as an option of "\\"
    }
    AppendLine(r, lines[k], specials, utf8);
  }
  r += "\\end{tabular}";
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

void TVortaLaTeX::BeginExport() {
  documentBegun_ = false;
  tableBegun_ = false;
  TVortaFormatText::BeginExport();
  TVLaTeXWriter& w = LaTeXWriter();
  const std::string cls = LaTeXDocumentClass(Options.DocumentStyle);
  const std::string& params = Options.DocumentParams;
  if (Options.LaTeXVersion == LaTeX2e) {
    w.WriteLine(params.empty() ? "\\documentclass{" + cls + "}" : "\\documentclass[" + params + "]{" + cls + "}");
    // Text is UTF-8 unless a code page is set (the writer then converts it).
    w.UsePackage("inputenc", Options.CodePage() == 0 ? std::string("utf8") : "cp" + std::to_string(Options.CodePage()));
    w.UsePackage("babel", Options.Languages);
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
  std::string spec = "|";
  for (int i = 0; i < Columns().Count(); ++i) spec += Columns()[i].IsDigital ? "r|" : "l|";
  if (Columns().Count() == 0) spec += "l|";  // a table needs a column, even an empty one
  w.BeginEnvironment("tabular", spec);
  tableBegun_ = true;
  w.HLine();
}

void TVortaLaTeX::EndExport() {
  // Runs once however the export ends (a stop, an error), so the document is always complete.
  TVLaTeXWriter& w = LaTeXWriter();
  if (tableBegun_) {
    tableBegun_ = false;
    w.EndEnvironment("tabular");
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
}

std::string TVortaLaTeX::GetColData(TVortaCol& cell) {
  return TVortaFormatText::GetColData(cell) + " & ";
}

std::string TVortaLaTeX::GetDataRow(bool formatted) {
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

void TVortaLaTeX::WriteDataRow() {
  TVLaTeXWriter& w = LaTeXWriter();
  w.WriteLine(GetDataRow(true));
  w.RowEnd();
  w.HLine();
}

std::string TVortaLaTeX::NormalizeText(const std::string& text) {
  return LaTeXText(text, GetSpecialCharacters(), Options.CodePage() == 0);
}
