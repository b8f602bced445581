// XML data packet exporter: an XML declaration and a DATAPACKET element with the column
// descriptions (METADATA) and one empty ROW element per row whose attributes hold the cells
// (ROWDATA). Every line ends with CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaCharsets.h"
#include "VortaOptions.h"

class TMarkupRow;

// What the XML declaration says: whether the document stands alone, and the encoding the file is
// written in.
struct TXMLDeclaration {
  bool StandAlone = true;  // standalone="yes" or "no"
  std::string Encoding;    // empty: UTF-8, not named in the declaration
  static constexpr std::span<const TOptionDescriptor<TXMLDeclaration>> Options();
};
// An encoding name that differs only in letter case is the same encoding. The wizard's shared item
// of several items takes StandAlone from the first of them.
inline constexpr TOptionDescriptor<TXMLDeclaration> XMLDeclarationOptions[] = {
    Option<&TXMLDeclaration::StandAlone>("XML", "Standalone", "XMLStandalone", TOptionMerge::Copy),
    Option<&TXMLDeclaration::Encoding>("XML", "Encoding", "XMLEncoding").IgnoringCase(),
};
constexpr std::span<const TOptionDescriptor<TXMLDeclaration>> TXMLDeclaration::Options() {
  return XMLDeclarationOptions;
}

class TXMLOptions : public TObject, public TXMLDeclaration {
public:
  TXMLOptions() = default;
  TXMLOptions(const TXMLOptions& o) : TXMLOptions() { Assign(o); }
  TXMLOptions& operator=(const TXMLOptions& o) {
    Assign(o);
    return *this;
  }

  std::string Version = "1.0";

  // From a TXMLOptions: all three; EAssignError from anything else.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TVXMLWriter : private TEncodedOutput, public TVortaWriter {
public:
  // Writes into stream in encoding (empty or UTF-8: unchanged); a character the encoding lacks
  // becomes a character reference.
  TVXMLWriter(TVorta& owner, TStream& stream, std::string_view encoding = {});

  // "<Name Attributes>" ("<Name>" without attributes); no line end.
  void OpenTag(std::string_view name, std::string_view attributes);
  void OpenTagLine(std::string_view name, std::string_view attributes);
  // "</Name>"; no line end.
  void CloseTag(std::string_view name);
  void CloseTagLine(std::string_view name);
  // "<Name Attributes/>"; no line end.
  void EmptyElement(std::string_view name, std::string_view attributes);
  void EmptyElementLine(std::string_view name, std::string_view attributes);

  // Closes, one line each, the elements opened and not yet closed, innermost first.
  void CloseOpenElements();
  // Ends the encoded output (see TEncodingStream::Finish); nothing for UTF-8.
  void Finish() { FinishEncoding(); }
  using TEncodedOutput::CanEncode;

private:
  std::vector<std::string> open_;
};

class TVortaXML : public TVortaText {
public:
  TVortaXML();

  TXMLOptions Options;

  // Checks the options, then exports into FileName.
  void Execute() override;
  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void BeginExport() override;
  void BeforeExport() override;
  void AfterExport() override;
  void EndExport() override;
  void WriteCaptionRow() override;
  std::string GetDataRow(bool formatted) override;
  void WriteDataRow() override;
  // The cell's display text escaped for an attribute value.
  std::string GetColData(TVortaCol& cell) override;
  std::string GetColCaption(int index) override;
  std::string GetSpecialCharacters() override { return "\"&<>"; }
  std::string NormalizeText(const std::string& text) override;

  // The XML name of column index of the running export.
  const std::string& ColumnXMLName(int index) const;
  // Raises when Version or Encoding cannot stand in the declaration or the encoding is unknown.
  void CheckOptions() const;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TVXMLWriter& XMLWriter() const;
  void ComposeDataRow(bool formatted, TMarkupRow& out);
  std::vector<std::string> names_;
  std::string rowText_;  // the row being composed (its storage kept from row to row)
};

// The XML name of a column name: blanks become "_"; so does every character that an XML name
// cannot hold (":" included, so that no name reads as a namespace prefix); a name that does not
// begin with a letter or "_" gets "_" in front, and so does "xmlns".
std::string XMLName(std::string_view name);
// text escaped for an attribute value between double quotes: & < > " as entity references, TAB,
// LF and CR as character references (a reader keeps them), every other control character that
// XML 1.0 forbids as its control picture (U+2400 + code), surrogates, U+FFFE, U+FFFF and bytes
// that are no UTF-8 as the Latin-1 character of the byte / U+FFFD.
std::string XMLAttributeText(std::string_view text, std::string_view specials = "\"&<>");
// The same appended to out.
void AppendXMLAttributeText(std::string& out, std::string_view text, std::string_view specials = "\"&<>");
