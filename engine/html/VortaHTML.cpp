// The HTML exporter, its tag writer and its option objects.
#include "VortaHTML.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "VortaCommon.h"
#include "VortaMarkup.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "inifile.h"
#include "text.h"

namespace {

// ----------------------------------------------------------------------------------------------
// Property table helpers

template <class C, class V, class M>
TPropInfo FieldProp(const char* name, TTypeKind kind, M C::*member) {
  // V is the published value type, named at each call; reading and writing go straight through the
  // member pointer, with no setter.
  return MemberProp<C, V>(name, kind, member);
}

// A colour or integer property with a getter and a setter method.
template <class C>
TPropInfo IntProp(const char* name, int (C::*get)() const, void (C::*set)(int)) {
  // The lambdas capture the member-function pointers by value, so each property keeps its own
  // getter and setter; colours are published as plain int.
  return MakeProp<C, int>(
      name, TTypeKind::tkInteger, [get](const C& o) { return (o.*get)(); }, [set](C& o, int v) { (o.*set)(v); });
}

template <class C>
TPropInfo StringProp(const char* name, const std::string& (C::*get)() const, void (C::*set)(std::string_view)) {
  // The getter's reference is copied into the property's std::string value; the setter hands the
  // new value on as a string_view.
  return MakeProp<C, std::string>(
      name, TTypeKind::tkString, [get](const C& o) { return (o.*get)(); },
      [set](C& o, const std::string& v) { (o.*set)(v); });
}

// What the style sheet may hold of a font name: no character that ends a declaration, a rule,
// an attribute or the style element.
std::string CssText(std::string_view text) {
  // Characters are dropped, not escaped: a font name "Times;}" becomes "Times", so the name can
  // neither end its declaration nor open another rule.
  std::string r;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '<' || ch == '>' || ch == '{' || ch == '}' || ch == ';' || ch == '"' ||
        ch == '\'' || ch == '\\')
      continue;
    r.push_back(ch);
  }
  return r;
}

// The text with every byte that plain() refuses written as %XX.
template <typename Plain>
std::string PercentEncoded(std::string_view text, Plain plain) {
  // Each refused byte becomes % and two upper-case hex digits of the unsigned byte: a space gives
  // %20, the byte 0xC3 of a UTF-8 sequence gives %C3.
  static const char* const hex = "0123456789ABCDEF";
  std::string r;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (plain(ch)) {
      r.push_back(ch);
    } else {
      r.push_back('%');
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    }
  }
  return r;
}

// A name for url(...) in the style sheet: blanks, quotes, parentheses, backslashes, angle
// brackets and control characters as %XX.
std::string CssUrl(std::string_view text) {
  // Bytes at or below 0x20 (the space included) and 0x7F are encoded; bytes above 0x7F pass, so
  // UTF-8 file names stay readable in the rule.
  return PercentEncoded(text, [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return !(c <= 0x20 || c == 0x7F || ch == '"' || ch == '\'' || ch == '(' || ch == ')' || ch == '\\' || ch == '<' ||
             ch == '>');
  });
}

// A page number with at least two digits ("07", "12", "100").
std::string TwoDigits(int n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

// Dereferences without a check because htClassic lies inside the range HTMLTemplateRecord accepts.
// Its colours are the defaults LoadFromIni falls back to.
const RHTMLTemplate& Classic() { return *HTMLTemplateRecord(htClassic); }

TColor ReadColor(const TIniFile& ini, std::string_view key, TColor def) {
  // The default goes through ColorToText and back through TextToColor, so a missing key gives the
  // same colour the default's text would.
  return TextToColor(ini.ReadString("HTML", key, ColorToText(def)));
}

// The lines of a list as one text: without the last line break.
std::string LinesText(const TStringList& lines) {
  // However many CR and LF bytes end the text are stripped, so a one-line list gives its line
  // alone and an empty list an empty text.
  std::string text = lines.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Lines written through a writer into memory, so that a page part reaches the file whole.
class TLineBuffer {
public:
  // writer_ is declared after stream_, so it is built on a stream that already exists; the two
  // members must keep this order.
  explicit TLineBuffer(TVorta& owner) : writer_(owner, stream_) {}
  TVHTMLWriter& W() { return writer_; }
  // The bytes written so far; callers take it as an offset inside the part being built, before the
  // part reaches the page.
  std::int64_t Size() { return stream_.Size(); }
  std::string Text() const { return stream_.DataString(); }

private:
  TMemoryStream stream_;
  TVHTMLWriter writer_;
};

}  // namespace

// ----------------------------------------------------------------------------------------------
// Text helpers

// Control characters other than TAB, CR and LF are not allowed in a page, not even as character
// references; they are shown by their Unicode control pictures (U+2400 + code).
static void AppendControlPicture(std::string& out, char ch) { Utf8Append(out, 0x2400 + static_cast<unsigned char>(ch)); }

// Only bytes below 0x20 count; 0x7F and the bytes of UTF-8 sequences pass, and TAB, CR and LF stay
// because a page may hold them.
static bool IsDisallowedControl(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 && ch != '\t' && ch != '\r' && ch != '\n';
}

// Unlike AppendHTMLText, line breaks stay as bytes instead of becoming <br>, which suits titles
// and attribute values; only the double quote of the quotes is escaped, matching the double-quoted
// attributes this file writes.
std::string HTMLEscape(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '"': r += "&quot;"; break;
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default:
        if (IsDisallowedControl(ch)) AppendControlPicture(r, ch);
        else r.push_back(ch);
    }
  }
  return r;
}

std::string URLPathEscape(std::string_view path) {
  // Keeps only unreserved ASCII characters and "/", so a path keeps its separators: "my page.htm"
  // becomes "my%20page.htm", and each byte of a non-ASCII character is encoded on its own.
  return PercentEncoded(path, [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == '_' || ch == '~' || ch == '/';
  });
}

// Both names are made absolute against the current directory and normalized, then the target is
// expressed from the page's folder: page /out/a.htm with target /out/img/b.gif gives img/b.gif,
// and with target /pics/b.gif gives ../pics/b.gif.
std::string RelativeLink(std::string_view pageFileName, std::string_view targetFileName) {
  namespace fs = std::filesystem;
  // Without a page name (output that is not a file) there is no base, and the target goes out as
  // given, only escaped.
  if (pageFileName.empty() || targetFileName.empty()) return URLPathEscape(targetFileName);
  std::error_code ec;
  const fs::path page = fs::absolute(fs::path(std::string(pageFileName)), ec).lexically_normal();
  if (ec) return URLPathEscape(targetFileName);
  const fs::path target = fs::absolute(fs::path(std::string(targetFileName)), ec).lexically_normal();
  if (ec) return URLPathEscape(targetFileName);
  const fs::path rel = target.lexically_relative(page.parent_path());
  // lexically_relative gives an empty path when no relative path can be formed, as between
  // different root names; the target then stays as given.
  if (rel.empty()) return URLPathEscape(targetFileName);
  // generic_string writes "/" separators, the ones a URL needs, before the escape.
  return URLPathEscape(rel.generic_string());
}

// ----------------------------------------------------------------------------------------------
// TTableOptions

const TClassInfo& TTableOptions::StaticClassInfo() {
  using T = TTableOptions;
  // Built once, on the first call, by a lambda initialising a function-local static; the language
  // runs that initialisation once even when first calls overlap.
  static const TClassInfo info = [] {
    TClassInfo ci("TTableOptions", &TObject::StaticClassInfo());
    ci.Add(IntProp<T>("Border", &T::Border, &T::SetBorder));
    ci.Add(IntProp<T>("CellPadding", &T::CellPadding, &T::SetCellPadding));
    ci.Add(IntProp<T>("CellSpacing", &T::CellSpacing, &T::SetCellSpacing));
    // The getter casts away const because the property hands out a mutable pointer to the object's
    // own list; the setter passes the given list to SetAdvancedAttributes.
    ci.Add(MakeProp<T, TStringList*>(
        "AdvancedAttributes", TTypeKind::tkClass,
        [](const T& o) { return const_cast<TStringList*>(&o.AdvancedAttributes()); },
        [](T& o, TStringList* v) { o.SetAdvancedAttributes(v); }));
    ci.Add(IntProp<T>("HeadersRowBgColor", &T::HeadersRowBgColor, &T::SetHeadersRowBgColor));
    ci.Add(IntProp<T>("HeadersRowFontColor", &T::HeadersRowFontColor, &T::SetHeadersRowFontColor));
    ci.Add(IntProp<T>("TableBgColor", &T::TableBgColor, &T::SetTableBgColor));
    ci.Add(IntProp<T>("TableFontColor", &T::TableFontColor, &T::SetTableFontColor));
    ci.Add(IntProp<T>("OddRowBgColor", &T::OddRowBgColor, &T::SetOddRowBgColor));
    ci.Add(IntProp<T>("BorderColor", &T::BorderColor, &T::SetBorderColor));
    ci.Add(StringProp<T>("BackgroundFileName", &T::BackgroundFileName, &T::SetBackgroundFileName));
    return ci;
  }();
  return info;
}

void TTableOptions::Assign(const TObject& source) {
  const auto* s = dynamic_cast<const TTableOptions*>(&source);
  // A source of another class, or this object itself, leaves everything unchanged and raises
  // nothing, whereas THTMLOptions::Assign throws for another class.
  if (!s || s == this) return;
  // spacing_ is copied whole, while every other value goes through its setter.
  spacing_ = s->spacing_;
  SetAdvancedAttributes(&s->AdvancedAttributes());
  SetHeadersRowBgColor(s->HeadersRowBgColor());
  SetHeadersRowFontColor(s->HeadersRowFontColor());
  SetTableBgColor(s->TableBgColor());
  SetTableFontColor(s->TableFontColor());
  SetOddRowBgColor(s->OddRowBgColor());
  SetBorderColor(s->BorderColor());
  SetBackgroundFileName(s->BackgroundFileName());
}

// The advanced attributes leave as one text without the final line break; SetLook reads that text
// back with SetText.
THTMLTableLook TTableOptions::Look() const {
  return {backgroundFileName_, LinesText(advancedAttributes_), oddRowBgColor_,     headersRowFontColor_,
          tableFontColor_,     tableBgColor_,                  headersRowBgColor_};
}

void TTableOptions::SetLook(const THTMLTableLook& v) {
  SetBackgroundFileName(v.BackgroundFileName);
  advancedAttributes_.SetText(v.AdvancedAttributes);
  SetOddRowBgColor(v.OddRowBgColor);
  SetHeadersRowFontColor(v.HeadersRowFontColor);
  SetTableFontColor(v.TableFontColor);
  SetTableBgColor(v.TableBgColor);
  SetHeadersRowBgColor(v.HeadersRowBgColor);
}

// Each spacing value goes under the section and key its option descriptor names; all else goes to
// the "HTML" section under keys that differ from the property names, such as
// EvenRowBackgroundColor for TableBgColor.
void TTableOptions::SaveToIni(TIniFile& ini, std::string_view) const {
  for (const auto& d : THTMLTableSpacing::Options())
    ini.WriteInteger(d.Section, d.Key, static_cast<int>(d.Get(spacing_)));
  ini.WriteString("HTML", "TableBackground", backgroundFileName_);
  ini.WriteString("HTML", "TableAdvanced", advancedAttributes_.Text());
  ini.WriteString("HTML", "OddRowBackgroundColor", ColorToText(oddRowBgColor_));
  ini.WriteString("HTML", "HeadFontColor", ColorToText(headersRowFontColor_));
  ini.WriteString("HTML", "DataFontColor", ColorToText(tableFontColor_));
  ini.WriteString("HTML", "EvenRowBackgroundColor", ColorToText(tableBgColor_));
  ini.WriteString("HTML", "HeadBackgroundColor", ColorToText(headersRowBgColor_));
}

void TTableOptions::LoadFromIni(const TIniFile& ini, std::string_view) {
  // Missing keys fall back to each spacing option's own default and to the Classic template's
  // colours, the template the exporter's constructor applies, so a missing file gives the
  // constructor's look.
  const RHTMLTemplate& c = Classic();
  for (const auto& d : THTMLTableSpacing::Options())
    d.Set(spacing_, ini.ReadInteger(d.Section, d.Key, std::get<int>(d.Default())));
  SetBackgroundFileName(ini.ReadString("HTML", "TableBackground", ""));
  advancedAttributes_.SetText(ini.ReadString("HTML", "TableAdvanced", ""));
  SetOddRowBgColor(ReadColor(ini, "OddRowBackgroundColor", c.OddRowBgColor));
  SetHeadersRowFontColor(ReadColor(ini, "HeadFontColor", c.HeadersRowFontColor));
  SetTableFontColor(ReadColor(ini, "DataFontColor", c.TableFontColor));
  SetTableBgColor(ReadColor(ini, "EvenRowBackgroundColor", c.TableBgColor));
  SetHeadersRowBgColor(ReadColor(ini, "HeadBackgroundColor", c.HeadersRowBgColor));
}

// ----------------------------------------------------------------------------------------------
// THTMLOptions

THTMLOptions::THTMLOptions() { textFont_.Name = "Arial"; }

const TClassInfo& THTMLOptions::StaticClassInfo() {
  using T = THTMLOptions;
  static const TClassInfo info = [] {
    TClassInfo ci("THTMLOptions", &TObject::StaticClassInfo());
    ci.Add(IntProp<T>("BackgroundColor", &T::BackgroundColor, &T::SetBackgroundColor));
    ci.Add(StringProp<T>("BackgroundFileName", &T::BackgroundFileName, &T::SetBackgroundFileName));
    ci.Add(IntProp<T>("LinkColor", &T::LinkColor, &T::SetLinkColor));
    ci.Add(IntProp<T>("VLinkColor", &T::VLinkColor, &T::SetVLinkColor));
    ci.Add(IntProp<T>("ALinkColor", &T::ALinkColor, &T::SetALinkColor));
    ci.Add(MakeProp<T, TFont*>(
        "TextFont", TTypeKind::tkClass, [](const T& o) { return const_cast<TFont*>(&o.TextFont()); },
        [](T& o, TFont* v) { o.SetTextFont(v); }));
    ci.Add(MakeProp<T, TStringList*>(
        "AdvancedAttributes", TTypeKind::tkClass,
        [](const T& o) { return const_cast<TStringList*>(&o.AdvancedAttributes()); },
        [](T& o, TStringList* v) { o.SetAdvancedAttributes(v); }));
    ci.Add(MakeProp<T, int>(
        "DefaultOptions", TTypeKind::tkInteger, [](const T& o) { return static_cast<int>(o.DefaultOptions()); },
        [](T& o, int v) { o.SetDefaultOptions(static_cast<TDefaultOptions>(v & 3)); }));
    return ci;
  }();
  return info;
}

void THTMLOptions::Assign(const TObject& source) {
  const auto* s = dynamic_cast<const THTMLOptions*>(&source);
  // A source of another class raises EAssignError naming both classes; the check for this object
  // itself comes after it.
  if (!s) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (s == this) return;
  SetBackgroundColor(s->BackgroundColor());
  SetBackgroundFileName(s->BackgroundFileName());
  SetLinkColor(s->LinkColor());
  SetVLinkColor(s->VLinkColor());
  SetALinkColor(s->ALinkColor());
  SetTextFont(&s->TextFont());
  SetAdvancedAttributes(&s->AdvancedAttributes());
  SetDefaultOptions(s->DefaultOptions());
}

THTMLBodyOptions THTMLOptions::Body() const {
  // The initializer list fills THTMLBodyOptions in its member order, so vLinkColor_ comes before
  // linkColor_ here, while SetBody sets the same values by name.
  return {backgroundColor_, backgroundFileName_, vLinkColor_,     linkColor_,
          aLinkColor_,      textFont_.Name,      textFont_.Color, LinesText(advancedAttributes_)};
}

void THTMLOptions::SetBody(const THTMLBodyOptions& v) {
  SetBackgroundColor(v.BackgroundColor);
  SetBackgroundFileName(v.BackgroundFileName);
  SetVLinkColor(v.VLinkColor);
  SetLinkColor(v.LinkColor);
  SetALinkColor(v.ALinkColor);
  SetFontName(v.FontName);
  SetFontColor(v.FontColor);
  advancedAttributes_.SetText(v.AdvancedAttributes);
}

void THTMLOptions::SaveToIni(TIniFile& ini, std::string_view) const {
  ini.WriteString("HTML", "BackgroundColor", ColorToText(backgroundColor_));
  ini.WriteString("HTML", "BackgroundFile", backgroundFileName_);
  ini.WriteString("HTML", "VLinkColor", ColorToText(vLinkColor_));
  ini.WriteString("HTML", "LinkColor", ColorToText(linkColor_));
  ini.WriteString("HTML", "ALinkColor", ColorToText(aLinkColor_));
  ini.WriteString("HTML", "FontName", textFont_.Name);
  ini.WriteString("HTML", "FontColor", ColorToText(textFont_.Color));
  ini.WriteString("HTML", "BodyAdvanced", advancedAttributes_.Text());
}

void THTMLOptions::LoadFromIni(const TIniFile& ini, std::string_view) {
  const RHTMLTemplate& c = Classic();
  SetBackgroundColor(ReadColor(ini, "BackgroundColor", c.BackgroundColor));
  SetBackgroundFileName(ini.ReadString("HTML", "BackgroundFile", ""));
  SetVLinkColor(ReadColor(ini, "VLinkColor", c.VLinkColor));
  SetLinkColor(ReadColor(ini, "LinkColor", c.LinkColor));
  SetALinkColor(ReadColor(ini, "ALinkColor", c.ALinkColor));
  // The default font name is in lower case; GetColData compares font names with SameText, so
  // "arial" and "Arial" count as the same font there.
  SetFontName(ini.ReadString("HTML", "FontName", "arial"));
  SetFontColor(ReadColor(ini, "FontColor", c.FontColor));
  advancedAttributes_.SetText(ini.ReadString("HTML", "BodyAdvanced", ""));
}

// ----------------------------------------------------------------------------------------------
// TVortaHTMLNavigation

const TClassInfo& TVortaHTMLNavigation::StaticClassInfo() {
  using N = TVortaHTMLNavigation;
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaHTMLNavigation", &TObject::StaticClassInfo());
    ci.Add(FieldProp<N, std::string>("IndexLinkTemplate", TTypeKind::tkString, &N::IndexLinkTemplate));
    ci.Add(FieldProp<N, bool>("OnTop", TTypeKind::tkBool, &N::OnTop));
    ci.Add(FieldProp<N, bool>("OnBottom", TTypeKind::tkBool, &N::OnBottom));
    ci.Add(FieldProp<N, std::string>("IndexLinkTitle", TTypeKind::tkString, &N::IndexLinkTitle));
    ci.Add(FieldProp<N, std::string>("FirstLinkTitle", TTypeKind::tkString, &N::FirstLinkTitle));
    ci.Add(FieldProp<N, std::string>("PriorLinkTitle", TTypeKind::tkString, &N::PriorLinkTitle));
    ci.Add(FieldProp<N, std::string>("NextLinkTitle", TTypeKind::tkString, &N::NextLinkTitle));
    ci.Add(FieldProp<N, std::string>("LastLinkTitle", TTypeKind::tkString, &N::LastLinkTitle));
    return ci;
  }();
  return info;
}

void TVortaHTMLNavigation::Assign(const TObject& source) {
  const auto* s = dynamic_cast<const TVortaHTMLNavigation*>(&source);
  if (!s) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  // Every field is copied as it stands; the target's properties have no setters.
  IndexLinkTemplate = s->IndexLinkTemplate;
  OnTop = s->OnTop;
  OnBottom = s->OnBottom;
  IndexLinkTitle = s->IndexLinkTitle;
  FirstLinkTitle = s->FirstLinkTitle;
  PriorLinkTitle = s->PriorLinkTitle;
  NextLinkTitle = s->NextLinkTitle;
  LastLinkTitle = s->LastLinkTitle;
}

// ----------------------------------------------------------------------------------------------
// TVHTMLWriter

namespace {

// Any other value gives an empty view, and callers then write no align attribute at all.
std::string_view HTMLAlignment(int align) {
  switch (align) {
    case ecaLeft: return "Left";
    case ecaCenter: return "Center";
    case ecaRight: return "Right";
    default: return {};
  }
}

}  // namespace

std::string TVHTMLWriter::AlignmentText(int align) const { return std::string(HTMLAlignment(align)); }

void TVHTMLWriter::WriteStyleSheetLink(std::string_view fileName) {
  // The name goes into href unchanged, without HTML escaping; the links passed here come from
  // RelativeLink, whose URL escape leaves no quote or angle bracket.
  WriteLine(Format(" <link rel=\"stylesheet\" type=\"text/css\" href=\"%s\">", {std::string(fileName)}));
}

std::string TVHTMLWriter::CaptionCellLine(std::string_view text) {
  return "    <td class=\"ThRows\">" + std::string(text) + "</td>";
}

std::string TVHTMLWriter::OddCellLine(std::string_view cell) {
  // The td tag is left open: cell must begin with its attributes and ">" and end with the content,
  // as GetColData returns it (" align=Right>12").
  return "    <td class=\"TrOdd\"" + std::string(cell) + "</td>";
}

std::string TVHTMLWriter::EvenCellLine(std::string_view cell) {
  return "    <td class=\"TrRows\"" + std::string(cell) + "</td>";
}

void TVHTMLWriter::WriteTableTag(int border, int cellPadding, int cellSpacing, const std::string& backgroundFileName,
                                 std::string_view backgroundLink) {
  // The Background attribute appears only when the picture exists at the time of writing;
  // backgroundLink, when given, is linked in place of the picture's own name.
  if (!backgroundFileName.empty() && FileExists(backgroundFileName)) {
    const std::string link = HTMLEscape(backgroundLink.empty() ? std::string_view(backgroundFileName) : backgroundLink);
    WriteLine(Format("<Table Border=\"%d\" Cellpadding=\"%d\" Cellspacing=\"%d\" Background=\"%s\">",
                     {border, cellPadding, cellSpacing, link}));
  } else {
    WriteLine(Format("<Table Border=\"%d\" Cellpadding=\"%d\" Cellspacing=\"%d\">", {border, cellPadding, cellSpacing}));
  }
}

// Fills list with one navigation bar, replacing its content. Prior wraps from the first page to
// the last and Next from the last to the first: with 5 pages, page 1's Prior links page 5. The
// current page shows its number in bold instead of a link; a top bar ends with <br>, a bottom bar
// begins with one.
void TVHTMLWriter::BuildNavigation(TStringList& list, std::string_view indexLinkTitle,
                                   std::string_view firstLinkTitle, std::string_view priorLinkTitle,
                                   std::string_view nextLinkTitle, std::string_view lastLinkTitle,
                                   std::string_view fileName, int pageCount, int pageNo, bool isTop,
                                   bool withIndex) const {
  // Only the name part is used, since the pages lie beside the index file and link each other by
  // name.
  const std::string name = ExtractFileName(fileName);
  auto page = [&](int n) { return NumberedFileName(name, n, 2); };
  const std::string first = page(1);
  const std::string prior = pageNo > 1 ? page(pageNo - 1) : page(pageCount);
  const std::string next = pageNo < pageCount ? page(pageNo + 1) : page(1);
  const std::string last = page(pageCount);
  auto link = [](std::string_view href, std::string_view text) {
    return "    <td><a href=\"" + URLPathEscape(href) + "\">" + std::string(text) + "</a></td>";
  };
  list.Clear();
  if (!isTop) list.Add("<br>");
  list.Add("<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">");
  list.Add("  <tr>");
  if (withIndex) list.Add(link(name, HTMLEscape(indexLinkTitle)));
  list.Add(link(first, HTMLEscape(firstLinkTitle)));
  list.Add(link(prior, HTMLEscape(priorLinkTitle)));
  for (int n = 1; n <= pageCount; ++n) {
    const std::string number = TwoDigits(n);
    if (n == pageNo) list.Add("    <td><b>" + number + "</b></td>");
    else list.Add(link(page(n), number));
  }
  list.Add(link(next, HTMLEscape(nextLinkTitle)));
  list.Add(link(last, HTMLEscape(lastLinkTitle)));
  list.Add("  </tr>");
  list.Add("</Table>");
  if (isTop) list.Add("<br>");
}

// ----------------------------------------------------------------------------------------------
// TVortaHTML: settings

TStream& TVortaHTML::TPageOutput::Target() {
  // Output through the page output fails here while no page stream or spool is set, as between two
  // pages.
  if (!target_) throw Exception("No HTML page is open for writing");
  return *target_;
}

const TClassInfo& TVortaHTML::StaticClassInfo() {
  using H = TVortaHTML;
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaHTML", &TVortaFormatText::StaticClassInfo());
    ci.Add(FieldProp<H, int>("UsingCSS", TTypeKind::tkEnumeration, &H::UsingCSS));
    ci.Add(FieldProp<H, std::string>("CSSFileName", TTypeKind::tkString, &H::CSSFileName));
    ci.Add(FieldProp<H, bool>("OverwriteCSSFile", TTypeKind::tkBool, &H::OverwriteCSSFile));
    ci.Add(MakeProp<H, TTableOptions*>(
        "TableOptions", TTypeKind::tkClass, [](const H& o) { return &const_cast<H&>(o).TableOptions(); },
        [](H& o, TTableOptions* v) { o.SetTableOptions(v); }));
    ci.Add(MakeProp<H, THTMLOptions*>(
        "HTMLOptions", TTypeKind::tkClass, [](const H& o) { return &const_cast<H&>(o).HTMLOptions(); },
        [](H& o, THTMLOptions* v) { o.SetHTMLOptions(v); }));
    ci.Add(MakeProp<H, int>(
        "HTMLTemplate", TTypeKind::tkEnumeration, [](const H& o) { return static_cast<int>(o.HTMLTemplate()); },
        [](H& o, int v) {
          // Values outside htCustom..htSimple are ignored rather than stored.
          if (v >= htCustom && v <= htSimple) o.SetHTMLTemplate(static_cast<THTMLTemplate>(v));
        }));
    ci.Add(MakeProp<H, int>(
        "MaxRecords", TTypeKind::tkInteger, [](const H& o) { return o.MaxRecords(); },
        [](H& o, int v) { o.SetMaxRecords(v); }));
    ci.Add(FieldProp<H, bool>("GenerateIndex", TTypeKind::tkBool, &H::GenerateIndex));
    ci.Add(MakeProp<H, TVortaHTMLNavigation*>(
        "Navigation", TTypeKind::tkClass, [](const H& o) { return &const_cast<H&>(o).Navigation(); },
        [](H& o, TVortaHTMLNavigation* v) { o.SetNavigation(v); }));
    ci.Add(FieldProp<H, bool>("BoolAsCheckBox", TTypeKind::tkBool, &H::BoolAsCheckBox));
    Publish(ci, {"Title", "ColumnsAlign", "OnGetCellParams"});
    return ci;
  }();
  return info;
}

TVortaHTML::TVortaHTML() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
  Header.Add("<br>");
  Footer.Add("<br>");
  // Starts with the Classic colours, the same ones LoadFromIni falls back to.
  ApplyHTMLTemplate(htClassic, htmlOptions_, tableOptions_);
}

// Detaches the page output from its stream before the members are destroyed.
TVortaHTML::~TVortaHTML() { output_.SetTarget(nullptr); }

void TVortaHTML::SetHTMLTemplate(THTMLTemplate v) {
  // Choosing the current template again does nothing, so colours changed by hand survive until
  // another template is chosen; htCustom has no record and keeps the current colours.
  if (v == htmlTemplate_) return;
  htmlTemplate_ = v;
  ApplyHTMLTemplate(v, htmlOptions_, tableOptions_);
}

THTMLPageOptions TVortaHTML::PageOptions() const { return {Title, UsingCSS, CSSFileName, OverwriteCSSFile}; }

void TVortaHTML::SetPageOptions(const THTMLPageOptions& v) {
  Title = v.Title;
  UsingCSS = v.UsingCSS;
  CSSFileName = v.CSSFileName;
  OverwriteCSSFile = v.OverwriteCSSFile;
}

THTMLPageSetOptions TVortaHTML::PageSetOptions() const {
  const TVortaHTMLNavigation& n = navigation_;
  return {maxRecords_,      GenerateIndex,    n.IndexLinkTemplate, n.OnTop,         n.OnBottom,
          n.IndexLinkTitle, n.FirstLinkTitle, n.PriorLinkTitle,    n.NextLinkTitle, n.LastLinkTitle};
}

void TVortaHTML::SetPageSetOptions(const THTMLPageSetOptions& v) {
  // The page set's FileRecCount is the record limit per page.
  SetMaxRecords(v.FileRecCount);
  GenerateIndex = v.GenerateIndex;
  TVortaHTMLNavigation& n = navigation_;
  n.IndexLinkTemplate = v.IndexLinkTemplate;
  n.OnTop = v.NavigationOnTop;
  n.OnBottom = v.NavigationOnBottom;
  n.IndexLinkTitle = v.IndexLinkTitle;
  n.FirstLinkTitle = v.FirstLinkTitle;
  n.PriorLinkTitle = v.PriorLinkTitle;
  n.NextLinkTitle = v.NextLinkTitle;
  n.LastLinkTitle = v.LastLinkTitle;
}

std::string TVortaHTML::PageFileName(int n) const { return NumberedFileName(FileName, n, 2); }

std::string TVortaHTML::GetResultFileName() {
  // A page set without an index has its first page as the result once that file exists, since
  // EndExport removes FileName in that case; otherwise the result is FileName.
  if (maxRecords_ > 0 && !GenerateIndex && FileExists(PageFileName(1))) return PageFileName(1);
  return FileName;
}

bool TVortaHTML::TableBackgroundExists() const {
  const std::string& name = tableOptions_.BackgroundFileName();
  return !name.empty() && FileExists(name);
}

std::unique_ptr<TVortaWriter> TVortaHTML::GetWriterClass(TStream& stream) {
  return std::make_unique<TVHTMLWriter>(*this, stream);
}

// ----------------------------------------------------------------------------------------------
// Text

void AppendHTMLText(std::string& out, std::string_view text) {
  // The bytes that stand as they are.
  static constexpr auto kPlain = [] {
    // Built at compile time: every byte from 0x20 up stands as it is, 0x7F and UTF-8 bytes
    // included, except the four HTML needs escaped; TAB is added, while CR, LF and other control
    // bytes take the slow path.
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x100; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (unsigned char b : {'"', '&', '<', '>'}) plain[b] = false;
    plain['\t'] = true;
    return plain;
  }();
  // Plain bytes are not copied one at a time: at each byte that needs an escape, the run since the
  // last one is appended in one call, then the escape.
  std::size_t run = 0;  // the start of the bytes not yet appended, which need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (kPlain[static_cast<unsigned char>(ch)]) continue;
    out.append(text.data() + run, i - run);
    switch (ch) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r':
        // CR LF, CR and LF each stand for one line break.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "<br>";
        break;
      case '\n': out += "<br>"; break;
      // Any other control byte is shown as its control picture: 0x01 becomes U+2401.
      default: AppendControlPicture(out, ch);
    }
    run = i + 1;
  }
  // The run after the last escape, or the whole text when nothing needed one.
  out.append(text.data() + run, text.size() - run);
}

std::string TVortaHTML::NormalizeText(const std::string& text) {
  std::string r;
  // Escapes only lengthen the text, so its own size is a lower bound for the result.
  r.reserve(text.size());
  AppendHTMLText(r, text);
  return r;
}

// ----------------------------------------------------------------------------------------------
// Style sheet

void TVortaHTML::AddFontRules(int indent) {
  // Family and size rules are written only for what DefaultOptions does not leave to the browser;
  // the blanks line the rules up under their selector, and a negative indent counts as none.
  const TDefaultOptions d = htmlOptions_.DefaultOptions();
  const std::string blanks(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
  if (!HasDefaultOption(d, doFontName)) styleSheet_.Add(blanks + "font-family: " + CssText(htmlOptions_.TextFont().Name) + ";");
  if (!HasDefaultOption(d, doFontSize)) styleSheet_.Add(blanks + Format("font-size: %dpt;", {htmlOptions_.TextFont().Size}));
}

// Builds the rules once per export into styleSheet_, which each page head embeds or the style
// sheet file holds. HtmlColor's fallbacks give black for text and white for backgrounds when a
// colour is clNone or clDefault.
void TVortaHTML::BuildStyleSheet() {
  const THTMLOptions& h = htmlOptions_;
  const TTableOptions& t = tableOptions_;
  const std::string textColor = HtmlColor(h.TextFont().Color);
  // The BODY rule stays open for the font lines and the background picture, and closes at the "
  // }" below.
  styleSheet_.Add("  BODY { background: " + HtmlColor(h.BackgroundColor(), clWhite) + ";" + " color: " + textColor + ";");
  AddFontRules(9);
  if (!h.BackgroundFileName().empty()) {
    // Linked like the table's background: relative to the file that holds the rule (the page, or
    // the separate style sheet beside it) and escaped for a URL.
    const std::string& base = UsingCSS == usExternal && !CSSFileName.empty() ? CSSFileName : FileName;
    // For output that is not a file there is no base, so the picture is linked by its name as
    // given, only escaped.
    const std::string link = RelativeLink(fileOutput_ ? base : std::string(), h.BackgroundFileName());
    styleSheet_.Add(Format("background-image: url(%s)", {CssUrl(link)}));
  }
  styleSheet_.Add("  }");
  styleSheet_.Add("  A:link { color: " + HtmlColor(h.LinkColor()) + " }");
  styleSheet_.Add("  A:visited { color: " + HtmlColor(h.VLinkColor()) + " }");
  styleSheet_.Add("  A:active { color: " + HtmlColor(h.ALinkColor()) + " }");
  // A border colour other than white wraps each page's table in a one-cell table of class TrBC
  // (WritePageHead, ClosePage); white gives neither the wrap nor the rule.
  hasFrame_ = t.BorderColor() != clWhite;
  // With a table picture that exists, the cell classes get no background colour, so the picture
  // shows through the cells.
  const bool picture = TableBackgroundExists();
  // The caption class exists only when the caption row is written.
  if (AllowCaptions) {
    styleSheet_.Add("  .ThRows { ");
    if (!picture) styleSheet_.Add(Format("            background-color: %s;", {HtmlColor(t.HeadersRowBgColor(), clWhite)}));
    styleSheet_.Add(Format("            color: %s;", {HtmlColor(t.HeadersRowFontColor())}));
    styleSheet_.Add("            font-weight: bold; text-align: center;");
    AddFontRules(12);
    styleSheet_.Add("  }");
  }
  styleSheet_.Add("  .TrRows {");
  if (!picture) styleSheet_.Add(Format("            background-color: %s;", {HtmlColor(t.TableBgColor(), clWhite)}));
  styleSheet_.Add(Format("            color: %s;", {HtmlColor(t.TableFontColor())}));
  AddFontRules(12);
  styleSheet_.Add("  }");
  styleSheet_.Add("  .TrOdd  {");
  if (!picture) styleSheet_.Add(Format("            background-color: %s;", {HtmlColor(t.OddRowBgColor(), clWhite)}));
  styleSheet_.Add(Format("            color: %s;", {HtmlColor(t.TableFontColor())}));
  AddFontRules(12);
  styleSheet_.Add("  }");
  if (hasFrame_) styleSheet_.Add("  .TrBC { background-color: " + HtmlColor(t.BorderColor(), clWhite) + " }");
}

std::string TVortaHTML::StyleSheetLink(const std::string& pageName) const {
  // The link is relative to the page that holds it; for a page set that is each page's own name.
  return RelativeLink(pageName, CSSFileName);
}

void TVortaHTML::WriteStyleSheetFile() {
  // Lines are joined with LF and the whole sheet goes to the file in one write.
  std::string text;
  for (const auto& item : styleSheet_) {
    text += item.text;
    text += '\n';
  }
  TFileStream& f = CreateOutputFile(CSSFileName);
  f.WriteString(text);
  f.Close();
}

// ----------------------------------------------------------------------------------------------
// The export

void TVortaHTML::ExportToStream(TStream& stream) {
  output_.SetTarget(&stream);
  // Only a TFileStream counts as file output; that alone permits paging, the external style sheet
  // and links made relative to the page.
  fileOutput_ = dynamic_cast<TFileStream*>(&stream) != nullptr;
  paging_ = false;
  pageName_ = FileName;
  pageOpen_ = headPending_ = anyPage_ = false;
  writtenRows_ = 0;
  // An export started while the caller handles an exception of its own sees that exception as
  // the current one; only a different one means that this export is failing.
  outerException_ = std::current_exception();
  // Its destructor runs on a normal return and during an exception alike: it detaches the page
  // output, forgets the caller's exception and releases the spool, so nothing of them outlives
  // this export.
  struct TEnd {
    TVortaHTML& e;
    ~TEnd() {
      e.output_.SetTarget(nullptr);
      e.outerException_ = nullptr;
      e.spool_.reset();
      e.spoolFd_ = -1;
    }
  } end{*this};
  // The base export writes through output_, which forwards to whichever page file or spool
  // NextPageFile has set as target.
  TVortaFormatText::ExportToStream(output_);
}

void TVortaHTML::Execute() {
  outputPlaced_ = false;
  // The source is checked before the file is created, so a failed check never empties a file.
  CheckSource();
  // A stream (a descriptor, a device, a FIFO) lends its name to no other file.
  if (WritesToStream(FileName)) {
    // A page set names its pages after FileName, and an external style sheet without a name would
    // take the page's name with ".css"; neither works for a descriptor or device, so both are
    // refused before any file is made.
    if (maxRecords_ > 0)
      throw Exception(Format("A page set cannot be written to '%s', which is not a regular file: its pages "
                             "would be named after it",
                             {FileName}));
    if (UsingCSS == usExternal && CSSFileName.empty())
      throw Exception(Format("The style sheet file of '%s' would be named after it, which is not a regular "
                             "file: give the style sheet file a name of its own",
                             {FileName}));
  }
  RunWithOutputFiles([this] {
    // Clears pageStream_ however the lambda ends, so no pointer to a closed or discarded page
    // stream stays behind.
    struct TForget {
      TFileStream*& stream;
      ~TForget() { stream = nullptr; }
    } forget{pageStream_};
    pageStream_ = &CreateOutputFile(FileName);
    ExportToStream(*pageStream_);
  });
  AfterExecute();
}

void TVortaHTML::BeginExport() {
  TVortaFormatText::BeginExport();
  // Paging needs a record limit, file output and a name to number the pages after.
  paging_ = maxRecords_ > 0 && fileOutput_ && !FileName.empty();
  // Only pages with navigation bars are spooled: a bar lists every page, and the page count is
  // known only when the export ends.
  spooling_ = paging_ && (navigation_.OnTop || navigation_.OnBottom);
  spool_.reset();
  spoolFd_ = -1;
  spoolAt_.clear();
  pageStart_ = 0;
  styleSheetWritten_ = false;
  ClearPages();
  styleSheet_.Clear();
  // The sheet is built here, before the first page head embeds or links it.
  BuildStyleSheet();
  pageCount_ = 0;
}

// Closes the current page file and starts the next page, which the writer then writes to: in its
// own file, or at the end of the spool while the pages wait for their navigation bars.
void TVortaHTML::NextPageFile() {
  const std::string name = PageFileName(pageCount_ + 1);
  // The output is detached before the previous page closes, so nothing can be written into a
  // closed stream.
  output_.SetTarget(nullptr);
  // The spool is opened on the first page, not earlier.
  if (spooling_ && !spool_) OpenSpool();
  if (pageStream_) {
    TFileStream* done = pageStream_;
    pageStream_ = nullptr;
    done->Close();
  }
  if (spooling_) {
    // The page's file is made now, so that a name that cannot be written fails the export here,
    // and made anew with the page's bytes at the end.
    CreateOutputFile(name).Close();
    // Positions recorded for the page are taken relative to this start, so they stay valid in the
    // page's own file.
    pageStart_ = spool_->Position();
    spoolAt_.push_back(pageStart_);
    output_.SetTarget(spool_.get());
  } else {
    // Without spooling each page writes straight into its file, and its offsets count from 0.
    pageStream_ = &CreateOutputFile(name);
    pageStart_ = 0;
    output_.SetTarget(pageStream_);
  }
  // The page is counted only after its file was created, so a name that fails adds no page.
  ++pageCount_;
  pages_.emplace_back();
  pageName_ = name;
  // Marks a page whose file is open but whose head is not yet written; FinishPages writes that
  // head if no row follows.
  headPending_ = true;
}

void TVortaHTML::BeginPage() {
  if (paging_) {
    // The previous page gets its end before the next page's file is opened.
    if (pageOpen_) ClosePage();
    NextPageFile();
  }
  WritePageHead();
}

// The page up to the caption row, written whole.
void TVortaHTML::WritePageHead() {
  // The head is built in memory and written in one piece, so a failure inside it leaves no partial
  // head in the page.
  TLineBuffer buf(*this);
  TVHTMLWriter& w = buf.W();
  w.OpenHtml();
  w.OpenHead();
  w.WriteCharset();
  w.WriteTitle(HTMLEscape(Title));
  bool writeCSS = false;
  if (UsingCSS == usExternal) {
    // For output that is not a file, an external sheet writes neither a link nor a file.
    if (fileOutput_) {
      // The chosen name is stored in CSSFileName, so every later page links the same sheet and the
      // name stays set after the export.
      if (CSSFileName.empty()) CSSFileName = ChangeFileExt(pageName_, ".css");
      w.WriteStyleSheetLink(StyleSheetLink(pageName_));
      // The sheet is written when it does not exist yet, or when OverwriteCSSFile asks for it.
      writeCSS = !FileExists(CSSFileName) || OverwriteCSSFile;
    }
  } else {
    w.OpenStyle();
    for (const auto& item : styleSheet_) w.WriteLine(item.text);
    w.CloseStyle();
  }
  w.CloseHead();
  w.OpenBody();
  // The offset just after the body tag inside the buffer: the top navigation bar goes there,
  // before the header lines.
  const std::int64_t bodyOffset = buf.Size();
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i]);
  if (hasFrame_) {
    w.WriteLine("<Table cellspacing=0 cellpadding=0 class=\"TrBC\">");
    w.WriteLine("<tr><td>");
  }
  const std::string& picture = tableOptions_.BackgroundFileName();
  w.WriteTableTag(tableOptions_.Border(), tableOptions_.CellPadding(), tableOptions_.CellSpacing(), picture,
                  TableBackgroundExists() ? RelativeLink(fileOutput_ ? pageName_ : std::string(), picture)
                                          : std::string());
  if (AllowCaptions) {
    w.WriteLine("  <tr>");
    for (int i = 0; i < Columns().Count(); ++i) w.WriteCaptionCell(GetColCaption(i));
    w.WriteLine("  </tr>");
  }
  const std::int64_t start = output_.Position();
  Writer().Write(buf.Text());
  pageOpen_ = true;
  headPending_ = false;
  anyPage_ = true;
  // Converted to the page's own bytes: a page starting at spool byte 5000 with a head written from
  // 5000 and a body offset of 300 records 300.
  if (paging_ && !pages_.empty()) pages_.back().TopPosition = start - pageStart_ + bodyOffset;
  // Every page links the same sheet: it is written once.
  if (writeCSS && !styleSheetWritten_) {
    WriteStyleSheetFile();
    styleSheetWritten_ = true;
  }
}

// The end of the current page, written whole.
void TVortaHTML::ClosePage() {
  // Like the head, the end is built in memory and written in one piece.
  TLineBuffer buf(*this);
  TVHTMLWriter& w = buf.W();
  w.WriteLine("</Table>");
  if (hasFrame_) {
    w.WriteLine("</td></tr>");
    w.WriteLine("</Table>");
  }
  for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(Footer[i]);
  // The offset after the footer lines and before the body's end tag: the bottom navigation bar
  // goes there.
  const std::int64_t footerEnd = buf.Size();
  w.CloseBody();
  w.CloseHtml();
  const std::int64_t start = output_.Position();
  Writer().Write(buf.Text());
  pageOpen_ = false;
  // For a page written from spool byte 5000, an end written at 13700 with footerEnd 20 records
  // 8720.
  if (paging_ && !pages_.empty()) pages_.back().BottomPosition = start - pageStart_ + footerEnd;
}

// Completes the last page: one with an empty table when no row was written, and the end of
// the page that is still open.
void TVortaHTML::FinishPages() {
  try {
    // A page whose file is open but whose head is missing gets its head; with no page at all (no
    // rows), BeginPage makes one, so the output has a page with an empty table.
    if (!pageOpen_) {
      if (headPending_) WritePageHead();
      else if (!anyPage_) BeginPage();
    }
  } catch (...) {
    // A page whose head is written (the style-sheet file failed after it) is still ended.
    if (pageOpen_) ClosePage();
    throw;
  }
  // Runs after the head is written, or at once when the page was already open.
  if (pageOpen_) ClosePage();
}

void TVortaHTML::WriteDataRow() {
  // A page starts before the first row and, when paging, every maxRecords_ rows: with 50 per page,
  // writtenRows_ 0, 50 and 100 start pages 1, 2 and 3.
  if (!pageOpen_ || (paging_ && writtenRows_ % maxRecords_ == 0)) BeginPage();
  // The row's number within its page, from 1, so each page's first row is odd: writtenRows_ 50
  // with 50 per page is row 1 of page 2. Without a limit it counts from the export's start.
  const int inPage = maxRecords_ > 0 ? writtenRows_ % maxRecords_ + 1 : writtenRows_ + 1;
  oddRow_ = inPage % 2 == 1;
  // Without the cell event no cell can change its look, and the shorter row writer serves.
  if (!OnGetCellParams) {
    WritePlainDataRow();
    ++writtenRows_;
    return;
  }
  // The row is composed first, so that a failing cell leaves no part of it in the page.
  std::string row = "  <tr>\r\n";
  for (int i = 0; i < Row().Count(); ++i) {
    const std::string cell = Row().Items(i).GetExportValue(true);
    row += oddRow_ ? TVHTMLWriter::OddCellLine(cell) : TVHTMLWriter::EvenCellLine(cell);
    row += "\r\n";
  }
  row += "  </tr>\r\n";
  // The composed row goes to the page in one write.
  Writer().Write(row);
  ++writtenRows_;
}

// The row as WriteDataRow composes it with GetColData when no event changes a cell's look: each
// cell's attributes are its column's alignment alone. Every cell is formatted before any part of
// the row is written, so that a failing cell leaves no part of it in the page; the texts, escaped
// into the row as it goes to the page, cannot fail.
void TVortaHTML::WritePlainDataRow() {
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) row.Items(i).PrepareExportValue(true);
  TMarkupRow out(rowText_, &Writer());
  std::string& text = out.Text();
  text += "  <tr>\r\n";
  const std::string_view open = oddRow_ ? "    <td class=\"TrOdd\"" : "    <td class=\"TrRows\"";
  for (int i = 0; i < row.Count(); ++i) {
    const TVortaCol& cell = row.Items(i);
    text += open;
    // A cell outside the column model is aligned left, which writes no align attribute.
    const int align = cell.ColIndex >= 0 && cell.ColIndex < Columns().Count() ? Columns().Items(cell.ColIndex).Align
                                                                                : ecaLeft;
    const std::string_view alignText = HTMLAlignment(align);
    if (!alignText.empty()) {
      text += " align=";
      text += alignText;
    }
    text += '>';
    const std::string_view value = cell.Text();
    // An empty cell gets a non-breaking space so the td is never empty.
    if (value.empty()) text += "&nbsp;";
    else out.AppendEscaped(value, AppendHTMLText);
    text += "</td>\r\n";
  }
  text += "  </tr>\r\n";
  // Sends the composed row to the page.
  out.Flush();
}

std::string TVortaHTML::GetColData(TVortaCol& cell) {
  std::string text;
  AppendHTMLText(text, cell.Text());
  // An empty cell gets a non-breaking space, checked after escaping, which never empties a text.
  if (text.empty()) text = "&nbsp;";
  TVortaColAlign align = ecaLeft;
  if (cell.ColIndex >= 0 && cell.ColIndex < Columns().Count()) align = Columns().Items(cell.ColIndex).Align;
  // The row's colour from the style sheet, by the row's parity; the event's result is compared
  // with it below.
  const TColor rowBackground = oddRow_ ? tableOptions_.OddRowBgColor() : tableOptions_.TableBgColor();
  TColor background = rowBackground;
  const TFont& base = htmlOptions_.TextFont();
  TFont font;
  font.Assign(base);
  // The event may change the text, alignment, font and background; only the changes become
  // attributes.
  DoGetCellParams(RowCounter, cell.ColIndex, text, align, font, background);

  std::string attributes;
  // Without a writer no align attribute is written.
  const std::string alignText = HasWriter() ? Writer().AlignmentText(align) : std::string();
  if (!alignText.empty()) attributes = " " + Format("align=%s", {alignText});
  std::string style;
  auto piece = [&style](const std::string& declaration) { style += declaration + " "; };
  // Only declarations that differ from what the style sheet gives the row are written, so an
  // unchanged cell gets no style attribute at all.
  if (background != rowBackground) piece(Format("background-color: %s;", {HtmlColor(background, clWhite)}));
  // SameText ignores case, so "arial" against "Arial" adds no font-family.
  if (!SameText(font.Name, base.Name)) piece(Format("font-family: %s;", {CssText(font.Name)}));
  if (font.Size != base.Size) piece(Format("font-size: %dpt;", {font.Size}));
  if (font.Color != base.Color) piece(Format("color: %s;", {HtmlColor(font.Color)}));
  auto stylePiece = [&](TFontStyle s, const char* property, const char* on, const char* off) {
    if (font.HasStyle(s) != base.HasStyle(s)) piece(Format("%s: %s;", {std::string(property), std::string(font.HasStyle(s) ? on : off)}));
  };
  stylePiece(fsBold, "font-weight", "bold", "normal");
  stylePiece(fsItalic, "font-style", "italic", "normal");
  stylePiece(fsUnderline, "text-decoration", "underline", "none");
  if (!style.empty()) {
    // Removes the final "; ": "color: #FF0000; font-weight: bold; " becomes "color: #FF0000;
    // font-weight: bold".
    style.resize(style.size() - 2);
    style = " style=\"" + style + "\"";
  }
  // Begins with the attributes and ">", completing the td tag OddCellLine or EvenCellLine leaves
  // open.
  return attributes + style + ">" + text;
}

void TVortaHTML::AfterExport() {
  // The last page is ended before the base class finishes the export.
  FinishPages();
  TVortaFormatText::AfterExport();
}

// The index page lists each page by its file name, or by IndexLinkTemplate followed by the page's
// two-digit number: a template "Page " gives "Page 01".
void TVortaHTML::WriteIndexPage() {
  TFileStream& f = CreateOutputFile(FileName);
  TVHTMLWriter w(*this, f);
  w.OpenHtml();
  w.OpenHead();
  w.WriteCharset();
  if (UsingCSS == usExternal) {
    // A style sheet without a name is not linked from the index.
    if (!CSSFileName.empty()) w.WriteStyleSheetLink(StyleSheetLink(FileName));
  } else {
    w.OpenStyle();
    for (const auto& item : styleSheet_) w.WriteLine(item.text);
    w.CloseStyle();
  }
  w.CloseHead();
  w.OpenBody();
  w.OpenList();
  for (int n = 1; n <= pageCount_; ++n) {
    const std::string link = ExtractFileName(NumberedFileName(FileName, n, 2));
    const std::string text =
        Navigation().IndexLinkTemplate.empty() ? link : Navigation().IndexLinkTemplate + TwoDigits(n);
    w.ListItem();
    // The link is escaped for a URL and the text for HTML.
    w.WriteLine(Format("<a href=\"%s\">%s</a>", {URLPathEscape(link), HTMLEscape(text)}));
  }
  w.CloseList();
  w.CloseBody();
  w.CloseHtml();
  f.Close();
}

// The spool: an unnamed file beside the output's files, so that nothing is left of it however the
// export ends; on a file system that has no unnamed files (a network share) an unlinked temporary
// file in the temporary folder.
void TVortaHTML::OpenSpool() {
  std::string folder = ExtractFileDir(OutputFilePath(FileName));
  if (folder.empty()) folder = ".";
  std::string name = FileName;
  // O_TMPFILE makes a file without a name in the output's folder, on the pages' own file system;
  // the file vanishes once its last descriptor is closed.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Where the folder's file system refuses O_TMPFILE, an unlinked file in the temporary folder
    // takes its place.
    fd = CreateUnlinkedTemporary("vantory-html");
    if (fd < 0)
      throw EFCreateError(Format("Cannot create a temporary file in %s. %s",
                                 {TemporaryDirectory(), std::string(std::strerror(errno))}));
    // Error messages name the temporary folder instead of the page file.
    name = "a temporary file in " + TemporaryDirectory();
  }
  spool_ = std::make_unique<TFileStream>(fd, name, false);
  // The descriptor is kept so WritePageFiles can free the spool's written parts.
  spoolFd_ = fd;
}

// Writes each page of the spool into its file, once, with the navigation bars at the positions
// recorded while it was written (none for a single page). The spool's part of a written page is
// freed at once, so that the spool and the page files together take little more room than the pages.
void TVortaHTML::WritePageFiles() {
  // Nothing may write to the spool while its pages are copied out.
  output_.SetTarget(nullptr);
  const TVortaHTMLNavigation& nav = navigation_;
  const std::int64_t spoolEnd = spool_->Size();
  std::vector<unsigned char> buffer(std::size_t{1} << 18);
  // Bytes [from, till) of the spool to the page file.
  auto copy = [&](TFileStream& to, std::int64_t from, std::int64_t till) {
    if (from >= till) return;
    spool_->SetPosition(from);
    while (from < till) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(till - from, static_cast<std::int64_t>(buffer.size())));
      spool_->ReadBuffer(buffer.data(), n);
      to.WriteBuffer(buffer.data(), n);
      from += static_cast<std::int64_t>(n);
    }
  };
  TStringList bar;
  for (int n = 1; n <= pageCount_; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const THTMLPageOption& p = pages_[i];
    const std::int64_t start = spoolAt_[i];
    // A page's bytes end where the next page's begin; the last page ends at the spool's end.
    const std::int64_t end = n < pageCount_ ? spoolAt_[i + 1] : spoolEnd;
    const std::int64_t size = end - start;
    // The bars and where they go in the page's own bytes.
    std::vector<std::pair<std::int64_t, std::string>> bars;
    // A single page gets no navigation bar.
    if (pageCount_ > 1) {
      // A recorded position outside the page's bytes is ignored.
      if (nav.OnTop && p.TopPosition >= 0 && p.TopPosition <= size) {
        HTMLWriter().BuildNavigation(bar, nav.IndexLinkTitle, nav.FirstLinkTitle, nav.PriorLinkTitle,
                                     nav.NextLinkTitle, nav.LastLinkTitle, FileName, pageCount_, n, true,
                                     GenerateIndex);
        bars.emplace_back(p.TopPosition, bar.Text());
      }
      if (nav.OnBottom && p.BottomPosition >= 0 && p.BottomPosition <= size) {
        HTMLWriter().BuildNavigation(bar, nav.IndexLinkTitle, nav.FirstLinkTitle, nav.PriorLinkTitle,
                                     nav.NextLinkTitle, nav.LastLinkTitle, FileName, pageCount_, n, false,
                                     GenerateIndex);
        bars.emplace_back(p.BottomPosition, bar.Text());
      }
      // Bars are inserted in position order; stable_sort keeps the top bar before the bottom one
      // when both positions are equal.
      std::stable_sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // A page that ends where its bars would start gets none.
      if (!bars.empty() && bars.front().first >= size) bars.clear();
    }
    // The page's file, created empty by NextPageFile, is made anew with its bytes.
    TFileStream& f = CreateOutputFile(PageFileName(n));
    std::int64_t at = 0;
    // Copies up to each bar, then the bar: with a top bar at 300, a bottom bar at 9000 and 9200
    // bytes, the file gets 0-300, the top bar, 300-9000, the bottom bar and 9000-9200.
    for (const auto& [position, text] : bars) {
      copy(f, start + at, start + position);
      f.WriteString(text);
      at = position;
    }
    copy(f, start + at, end);
    f.Close();
    ::fallocate(spoolFd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                static_cast<off_t>(size));
  }
}

// The pages an earlier export of the same name wrote beyond this export's last page are removed with
// the output's other files; one that is not a regular file (a link) stays, and a warning names it.
void TVortaHTML::RemoveStalePages() {
  // The search ends at the first page number with no file, so pages beyond a gap are not seen.
  for (int n = pageCount_ + 1;; ++n) {
    const std::string name = PageFileName(n);
    struct stat st;
    // lstat does not follow a link, so a link is judged as itself, not by what it points to.
    if (::lstat(name.c_str(), &st) != 0) break;
    if (S_ISREG(st.st_mode)) {
      RemoveOutputFile(name);
    } else {
      AddWarning(Format("%s is left from an earlier page set: it is not a regular file, so it was not removed",
                        {name}));
    }
  }
}

void TVortaHTML::EndExport() {
  // While an error ends the export, that error is the one reported; finishing the files is then
  // done as far as it goes.
  const bool failing = std::current_exception() != nullptr && std::current_exception() != outerException_;
  std::exception_ptr firstError;
  // Each step runs even when an earlier one failed, and only the first error is kept.
  auto step = [&](auto&& f) {
    try {
      f();
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  };
  step([&] { FinishPages(); });
  if (paging_) {
    step([&] {
      // Without an index, FileName, which Execute created as the first output, holds no page of
      // the set and is removed.
      if (GenerateIndex) WriteIndexPage();
      else RemoveOutputFile(FileName);
    });
    // The spooled pages get their files after the index, once the page count is final.
    if (spool_) step([&] { WritePageFiles(); });
    step([&] { RemoveStalePages(); });
  }
  // The base class finishes the export however the steps ended.
  TVortaFormatText::EndExport();
  // While another error is already ending this export, a step's error is dropped so the first
  // error stays the one reported.
  if (firstError && !failing) std::rethrow_exception(firstError);
}
