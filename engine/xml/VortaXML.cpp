#include "VortaXML.h"

#include <array>
#include <set>

#include "VortaMarkup.h"

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

// Letters outside ASCII that every XML 1.0 reader takes in names (the fourth and the fifth
// edition agree on them): Latin, Greek, Cyrillic, kana, CJK ideographs and Hangul.
constexpr char32_t kNameLetters[][2] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0xFF},     {0x100, 0x131},   {0x134, 0x13E},   {0x141, 0x148},
    {0x14A, 0x17E},   {0x180, 0x1C3},   {0x1CD, 0x1F0},   {0x1F4, 0x1F5},   {0x1FA, 0x217},   {0x250, 0x2A8},
    {0x386, 0x386},   {0x388, 0x38A},   {0x38C, 0x38C},   {0x38E, 0x3A1},   {0x3A3, 0x3CE},   {0x3D0, 0x3D6},
    {0x401, 0x40C},   {0x40E, 0x44F},   {0x451, 0x45C},   {0x45E, 0x481},   {0x490, 0x4C4},   {0x3041, 0x3094},
    {0x30A1, 0x30FA}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}};

bool IsNameLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  for (const auto& r : kNameLetters)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

bool IsNameChar(char32_t c) { return IsNameLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Characters that XML 1.0 allows in a document.
bool IsXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string CharRef(char32_t c) { return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";"; }

}  // namespace

std::string XMLName(std::string_view name) {
  std::string r;
  bool first = true;
  for (char32_t c : Utf8Decode(name)) {
    if (first && !IsNameLetter(c)) r += '_';
    Utf8Append(r, IsNameChar(c) ? c : U'_');
    first = false;
  }
  if (r.empty() || r == "xmlns") r.insert(0, "_");
  return r;
}

void AppendXMLAttributeText(std::string& out, std::string_view text, std::string_view specials) {
  // The bytes that stand as they are with the usual specials.
  static constexpr auto kUsualPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (unsigned char b : {'"', '&', '<', '>'}) plain[b] = false;
    return plain;
  }();
  const bool usual = specials == "\"&<>";
  std::size_t run = 0;  // the start of the bytes not yet appended, which stand as they are
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    const auto b = static_cast<unsigned char>(ch);
    if (usual ? kUsualPlain[b] : b >= 0x20 && b < 0x7F && specials.find(ch) == std::string_view::npos) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    const char32_t c = Utf8DecodeNext(text, i);
    run = i;
    if (c < 0x80 && specials.find(static_cast<char>(c)) != std::string_view::npos) {
      switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += CharRef(c); break;
      }
    } else if (c == 0x9 || c == 0xA || c == 0xD) {
      // A raw TAB or line break would be read back as a blank (attribute-value normalisation).
      out += CharRef(c);
    } else if (c < 0x20) {
      Utf8Append(out, 0x2400 + c);
    } else if (!IsXMLChar(c)) {
      Utf8Append(out, 0xFFFD);
    } else {
      Utf8Append(out, c);
    }
  }
  out.append(text.data() + run, text.size() - run);
}

std::string XMLAttributeText(std::string_view text, std::string_view specials) {
  std::string r;
  r.reserve(text.size());
  AppendXMLAttributeText(r, text, specials);
  return r;
}

// ------------------------------------------------------------------------------------------------
// Options

void TXMLOptions::Assign(const TObject& source) {
  const auto* o = dynamic_cast<const TXMLOptions*>(&source);
  if (!o) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (o == this) return;
  StandAlone = o->StandAlone;
  Encoding = o->Encoding;
  Version = o->Version;
}

const TClassInfo& TXMLOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TXMLOptions", &TObject::StaticClassInfo());
    using C = TXMLOptions;
    ci.Add(MakeProp<C, std::string>(
        "Version", TTypeKind::tkString, [](const C& o) { return o.Version; },
        [](C& o, const std::string& v) { o.Version = v; }));
    ci.Add(MakeProp<C, std::string>(
        "Encoding", TTypeKind::tkString, [](const C& o) { return o.Encoding; },
        [](C& o, const std::string& v) { o.Encoding = v; }));
    ci.Add(MakeProp<C, bool>(
        "StandAlone", TTypeKind::tkBool, [](const C& o) { return o.StandAlone; },
        [](C& o, bool v) { o.StandAlone = v; }));
    return ci;
  }();
  return info;
}

// ------------------------------------------------------------------------------------------------
// Writer

TVXMLWriter::TVXMLWriter(TVorta& owner, TStream& stream, std::string_view encoding)
    : TEncodedOutput(stream, encoding, [](char32_t c) { return CharRef(c); }),
      TVortaWriter(owner, OutputStream()) {
  // Readers of Shift_JIS take its bytes for "\" and "~" as the yen sign and the overline.
  if (IsShiftJISEncodingName(encoding)) SetFallbackChars("\\~");
}

void TVXMLWriter::OpenTag(std::string_view name, std::string_view attributes) {
  std::string s = "<";
  s += name;
  if (!attributes.empty()) {
    s += ' ';
    s += attributes;
  }
  s += '>';
  Write(s);
  open_.emplace_back(name);
}

void TVXMLWriter::OpenTagLine(std::string_view name, std::string_view attributes) {
  OpenTag(name, attributes);
  Write("\r\n");
}

void TVXMLWriter::CloseTag(std::string_view name) {
  Write("</" + std::string(name) + ">");
  if (!open_.empty() && open_.back() == name) open_.pop_back();
}

void TVXMLWriter::CloseTagLine(std::string_view name) {
  CloseTag(name);
  Write("\r\n");
}

void TVXMLWriter::EmptyElement(std::string_view name, std::string_view attributes) {
  Write("<" + std::string(name) + " " + std::string(attributes) + "/>");
}

void TVXMLWriter::EmptyElementLine(std::string_view name, std::string_view attributes) {
  EmptyElement(name, attributes);
  Write("\r\n");
}

void TVXMLWriter::CloseOpenElements() {
  while (!open_.empty()) CloseTagLine(std::string(open_.back()));
}

// ------------------------------------------------------------------------------------------------
// Exporter

const TClassInfo& TVortaXML::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaXML", &TVortaText::StaticClassInfo());
    ci.Add(MakeProp<TVortaXML, TXMLOptions*>(
        "Options", TTypeKind::tkClass, [](const TVortaXML& x) { return const_cast<TXMLOptions*>(&x.Options); },
        [](TVortaXML& x, TXMLOptions* v) {
          if (v && v != &x.Options) x.Options.Assign(*v);
        }));
    Publish(ci, {"Captions", "Formats", "UserFormats"});
    return ci;
  }();
  return info;
}

TVortaXML::TVortaXML() {
  // Cells keep their display texts, read through TVortaCol::Text; GetColData and the rows escape them.
  Columns().SetNormalize(nullptr);
  FetchesViews = true;
}

TVXMLWriter& TVortaXML::XMLWriter() const { return static_cast<TVXMLWriter&>(Writer()); }

namespace {

// VersionNum and EncName of the XML declaration, so that neither can end the declaration early.
bool IsVersionText(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
          c == '-' || c == ':'))
      return false;
  return true;
}

bool IsEncodingName(std::string_view v) {
  if (v.empty() || !((v[0] >= 'a' && v[0] <= 'z') || (v[0] >= 'A' && v[0] <= 'Z'))) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

}  // namespace

void TVortaXML::CheckOptions() const {
  if (!IsVersionText(Options.Version)) throw Exception(Format("Invalid XML version '%s'", {Options.Version}));
  // UTF-32 is refused too: XML readers do not read it.
  if (!Options.Encoding.empty() && (!IsEncodingName(Options.Encoding) || !EncodingSupported(Options.Encoding) ||
                                    IsUTF32EncodingName(Options.Encoding)))
    throw Exception(Format("Encoding '%s' is not supported", {Options.Encoding}));
}

void TVortaXML::Execute() {
  // Before the output file is created, so that a wrong option never empties a file.
  CheckOptions();
  TVortaText::Execute();
}

std::unique_ptr<TVortaWriter> TVortaXML::GetWriterClass(TStream& stream) {
  CheckOptions();
  return std::make_unique<TVXMLWriter>(*this, stream, Options.Encoding);
}

const std::string& TVortaXML::ColumnXMLName(int index) const {
  if (index < 0 || index >= static_cast<int>(names_.size()))
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return names_[static_cast<std::size_t>(index)];
}

void TVortaXML::BeginExport() {
  TVortaText::BeginExport();
  TVXMLWriter& w = XMLWriter();
  // Column names as attribute names: valid, in the output's encoding, and unique within a row.
  names_.clear();
  std::set<std::string> used;
  for (int i = 0; i < Columns().Count(); ++i) {
    std::string name;
    for (char32_t c : Utf8Decode(XMLName(Columns()[i].Name))) Utf8Append(name, w.CanEncode(c) ? c : U'_');
    std::string unique = name;
    for (int k = 2; used.count(unique) > 0; ++k) unique = name + "_" + std::to_string(k);
    used.insert(unique);
    names_.push_back(unique);
  }
  const std::string stand = Options.StandAlone ? "yes" : "no";
  const std::string encoding = Options.Encoding.empty() ? std::string() : Format("encoding=\"%s\" ", {Options.Encoding});
  w.WriteLine(Format("<?xml version=\"%s\" %sstandalone=\"%s\"?>", {Options.Version, encoding, stand}));
  w.OpenTagLine("DATAPACKET", "Version=\"2.0\"");
}

void TVortaXML::WriteCaptionRow() {
  TVXMLWriter& w = XMLWriter();
  w.OpenTagLine("METADATA", "");
  w.OpenTagLine("FIELDS", "");
  for (int i = 0; i < Columns().Count(); ++i) w.EmptyElementLine("FIELD", GetColCaption(i));
  w.CloseTagLine("FIELDS");
  w.CloseTagLine("METADATA");
}

std::string TVortaXML::GetColCaption(int index) {
  const std::string& name = ColumnXMLName(index);
  return Format("FieldName=\"%s\" DisplayLabel=\"%s\" FieldType=\"%s\" FieldClass=\"%s\"",
                {name, name, ColTypeName(Columns()[index].ColType), "TField"});
}

void TVortaXML::BeforeExport() { XMLWriter().OpenTagLine("ROWDATA", ""); }

void TVortaXML::AfterExport() {
  TVXMLWriter& w = XMLWriter();
  w.CloseTagLine("ROWDATA");
  w.CloseTagLine("DATAPACKET");
  TVortaText::AfterExport();
}

void TVortaXML::EndExport() {
  // After a stop or an error the elements still open are closed here, so the packet stays whole.
  TVXMLWriter& w = XMLWriter();
  w.CloseOpenElements();
  w.Finish();
  TVortaText::EndExport();
}

// The attributes of a row, escaped into out. Every cell is formatted before any part of the row is
// composed, so that a failing cell leaves no part of it in the packet.
void TVortaXML::ComposeDataRow(bool formatted, TMarkupRow& out) {
  TVortaRow& row = Row();
  for (int i = 0; i < row.Count(); ++i) row[i].PrepareExportValue(formatted);
  const std::string specials = GetSpecialCharacters();
  std::string& text = out.Text();
  const std::size_t start = text.size();
  for (int i = 0; i < row.Count(); ++i) {
    const TVortaCol& cell = row[i];
    // A NULL without a NULL text is an absent attribute, the packet's own form of NULL, so that
    // it stays apart from an empty text.
    if (Formats.NullString().empty() && Columns().IsNull(cell.ColIndex)) continue;
    text += ColumnXMLName(cell.ColIndex);
    text += "=\"";
    out.AppendEscaped(cell.Text(), [&specials](std::string& o, std::string_view t) {
      AppendXMLAttributeText(o, t, specials);
    });
    text += "\" ";
  }
  if (text.size() > start) text.pop_back();
}

std::string TVortaXML::GetDataRow(bool formatted) {
  std::string r;
  TMarkupRow out(r, nullptr);
  ComposeDataRow(formatted, out);
  return r;
}

std::string TVortaXML::GetColData(TVortaCol& cell) { return XMLAttributeText(cell.Text(), GetSpecialCharacters()); }

void TVortaXML::WriteDataRow() {
  // As EmptyElementLine("ROW", GetDataRow(true)) writes it, in pieces.
  TMarkupRow out(rowText_, &Writer());
  out.Text() += "<ROW ";
  ComposeDataRow(true, out);
  out.Text() += "/>\r\n";
  out.Flush();
}

std::string TVortaXML::NormalizeText(const std::string& text) {
  return XMLAttributeText(text, GetSpecialCharacters());
}
