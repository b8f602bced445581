/*
 * Tests the XML data-packet exporter end to end. Each test builds an in-memory dataset, runs
 * TVortaXML on it (to a string, a stream or a file) and checks the bytes written. Output is
 * checked three ways: by exact text or substrings, by xmllint's well-formedness verdict, and by
 * reading it back through a Python reader script, whose line output ReadPacket turns into fields
 * and rows in document order. XMLAttributeText and XMLName are tested on their own, and so are the
 * stop and error paths, the encodings and the published settings. XMLTest gives each test a
 * temporary folder and holds PlainSettings for the whole test body.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "own_file_export.h"
#include "xml/VortaXML.h"
#include "exceptions.h"
#include "files.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// The size check comes first, so the offset passed to compare cannot wrap below zero; an empty
// tail always matches.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A packet as Python's xml.etree reads it: the fields (name, type) and the rows, each a list of
// (attribute name, value) in document order.
struct Packet {
  // Each entry pairs the decoded field name with the type text exactly as the reader printed it.
  std::vector<std::pair<std::string, std::string>> Fields;
  // A "row" line starts a new entry here, and the "cell" lines after it append to that entry.
  std::vector<std::vector<std::pair<std::string, std::string>>> Rows;
  // The value of attribute name in row r; nullopt when the attribute is absent.
  std::optional<std::string> Value(std::size_t r, const std::string& name) const {
    // An out-of-range row gives nullopt instead of throwing, so a short packet shows up as a
    // failed comparison rather than a crash.
    if (r >= Rows.size()) return std::nullopt;
    for (const auto& [n, v] : Rows[r])
      if (n == name) return v;
    return std::nullopt;
  }
};

// Names and values arrive as hex, so spaces and line breaks survive the whitespace-split parse
// below. "-" marks an empty value, because operator>> cannot read an empty token.
std::string Hex(const std::string& h) { return h == "-" ? std::string() : FromHex(h); }

Packet ReadPacket(const std::string& path) {
  Packet p;
  // With stderr merged into the output, a traceback from the reader turns into unknown lines, and
  // the loop reports those through ADD_FAILURE.
  const std::string out =
      RunCommand("/usr/bin/python3 " + ShellQuote(DataPath("../tools/read_xml.py")) + " " + ShellQuote(path) + " 2>&1");
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, a, b;
    f >> kind;
    // Accepted lines are "field <hex name> <type>", "row" and "cell <hex name> <hex value>". A
    // cell line before any row line, a line with missing tokens and any other line are all
    // reported as failures.
    if (kind == "field" && (f >> a >> b)) p.Fields.emplace_back(Hex(a), b);
    else if (kind == "row") p.Rows.emplace_back();
    else if (kind == "cell" && (f >> a >> b) && !p.Rows.empty()) p.Rows.back().emplace_back(Hex(a), Hex(b));
    else ADD_FAILURE() << "reader said: " << line;
  }
  return p;
}

// xmllint's verdict on a file: empty when it is well-formed.
std::string XmlLint(const std::string& path) {
  std::string out;
  // popen is used here so that pclose returns the exit status; stderr is merged so that xmllint's
  // messages become the verdict.
  FILE* p = ::popen(("/usr/bin/xmllint --noout " + ShellQuote(path) + " 2>&1").c_str(), "r");
  if (!p) return "cannot run xmllint";
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  // A nonzero exit that printed nothing still gives a non-empty verdict, so a comparison against
  // "" fails.
  if (status != 0 && out.empty()) out = "xmllint failed";
  return out;
}

class XMLTest : public TempFolderTest {
protected:
  XMLTest() : TempFolderTest("xml") {}
  // As a member, it keeps the plain format settings for the lifetime of each test body.
  ScopedFormatSettings locale_{PlainSettings()};
};

// id (integer) and "first name" (text): one row (1, Ann & Bob).
std::unique_ptr<TMemDataSet> PartSample() {
  // The field name contains a space and the value an ampersand, so this one row exercises both
  // name mangling and escaping.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("first name", ftString, 20);
  ds->AppendRow({"1", "Ann & Bob"});
  ds->Open();
  return ds;
}

// ------------------------------------------------------------------------------------------------
// Exact bytes

TEST_F(XMLTest, TheOneRowPacketLineByLine) {
  auto ds = PartSample();
  TVortaXML e;
  // Every line ends in CRLF. "first name" appears as first_name in FieldName, DisplayLabel and the
  // ROW attribute, and the & in the value is written as &amp;.
  EXPECT_EQ(Export(e, *ds),
            "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
            "<DATAPACKET Version=\"2.0\">\r\n"
            "<METADATA>\r\n"
            "<FIELDS>\r\n"
            "<FIELD FieldName=\"id\" DisplayLabel=\"id\" FieldType=\"Integer\" FieldClass=\"TField\"/>\r\n"
            "<FIELD FieldName=\"first_name\" DisplayLabel=\"first_name\" FieldType=\"String\" "
            "FieldClass=\"TField\"/>\r\n"
            "</FIELDS>\r\n"
            "</METADATA>\r\n"
            "<ROWDATA>\r\n"
            "<ROW id=\"1\" first_name=\"Ann &amp; Bob\"/>\r\n"
            "</ROWDATA>\r\n"
            "</DATAPACKET>\r\n");
}

TEST_F(XMLTest, DeclarationFollowsTheOptions) {
  struct Case {
    bool standAlone;
    const char* encoding;
    const char* version;
    const char* first;
  };
  // The encoding attribute appears only when it is non-empty, and it sits between version and
  // standalone; StandAlone picks "yes" or "no".
  const Case cases[] = {
      {true, "", "1.0", "<?xml version=\"1.0\" standalone=\"yes\"?>"},
      {true, "UTF-8", "1.0", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
      {false, "", "1.0", "<?xml version=\"1.0\" standalone=\"no\"?>"},
      {false, "ISO-8859-1", "1.1", "<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"no\"?>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    auto ds = PartSample();
    TVortaXML e;
    e.Options.StandAlone = c.standAlone;
    e.Options.Encoding = c.encoding;
    e.Options.Version = c.version;
    const std::string out = Export(e, *ds);
    // Only the declaration is compared, meaning the text up to the first CRLF.
    EXPECT_EQ(out.substr(0, out.find("\r\n")), c.first);
  }
}

TEST_F(XMLTest, AnEmptySourceStillWritesTheWholePacket) {
  auto ds = MakeRows(0);
  TVortaXML e;
  const std::string out = Export(e, *ds);
  // With zero rows, the METADATA block is still written, and ROWDATA is an empty open and close
  // pair.
  EXPECT_TRUE(EndsWith(out, "</METADATA>\r\n<ROWDATA>\r\n</ROWDATA>\r\n</DATAPACKET>\r\n")) << out;
  EXPECT_EQ(XmlLint(Save("empty.xml", out)), "");
}

// The awkward fixture: markup characters, line breaks, NULL and empty text, non-ASCII text,
// extreme integers, NaN and infinities, dates.
TEST_F(XMLTest, AwkwardFixtureMatchesItsGoldenFileAndReadsBack) {
  auto ds = AwkwardTable();
  TVortaXML e;
  // A caption is set so that the golden comparison also shows captions leave the packet unchanged.
  e.Captions.Add("TXT=ignored caption");
  const std::string out = Export(e, *ds);
  ExpectGolden(out, "xml/awkward.xml");
  const std::string path = Save("awkward.xml", out);
  EXPECT_EQ(XmlLint(path), "");
  const Packet p = ReadPacket(path);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"ID", "Integer"}, {"TXT", "String"}, {"NUM", "Float"}, {"FLAG", "Boolean"}, {"DAY", "Date"}};
  // The reader's type text for each field follows the dataset field type, in field order.
  EXPECT_EQ(p.Fields, fields);
  using V = std::optional<std::string>;
  // The table uses this alias for an absent attribute. Integers carry thousands separators and
  // floats two decimals (1234.5 is written as "1,234.50"), NaN and infinity are written as words,
  // and empty text stays a present "".
  const std::nullopt_t null = std::nullopt;
  // Expected values by row: ID, TXT, NUM, FLAG, DAY (default display formats; NULL is absent).
  const std::vector<std::vector<V>> expected = {
      {"1", "say \"hi\"", "1,234.50", "True", "2024-02-29"},
      {"9,223,372,036,854,775,807", "a,b;c", "NaN", "False", null},
      {"-9,223,372,036,854,775,808", "line1\r\nline2\nline3", "0.00", null, "1999-12-31"},
      {null, "", null, "True", "2000-01-01"},
      {"42", null, "Infinity", "False", "2024-01-02"},
      {"0", "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's", "100,000,000,000,000,000,000.00", "True",
       "2024-01-03"},
      {"-5", "  padded  ", "0.50", "False", "2024-12-31"},
  };
  // Stopping here on a count mismatch avoids a cascade of up to 7 × 5 = 35 cell failures.
  ASSERT_EQ(p.Rows.size(), expected.size());
  const char* names[] = {"ID", "TXT", "NUM", "FLAG", "DAY"};
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(p.Value(r, names[c]), expected[r][c]) << "row " << r << " " << names[c];
}

// ------------------------------------------------------------------------------------------------
// NULL and escaping

TEST_F(XMLTest, NullIsAnAbsentAttributeUnlessANullTextIsSet) {
  struct Case {
    const char* nullString;
    const char* row;
  };
  // With an empty null text, a NULL cell leaves its attribute out altogether, while empty text in
  // b is still written as b="". A non-empty null text is written and escaped like any other value.
  const Case cases[] = {
      {"", "<ROW b=\"\"/>"},
      {"NULL", "<ROW a=\"NULL\" b=\"\"/>"},
      {"<none>", "<ROW a=\"&lt;none&gt;\" b=\"\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nullString);
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("a", ftString, 10);
    ds->AddFieldDef("b", ftString, 10);
    ds->AppendRow({std::nullopt, ""});
    ds->Open();
    TVortaXML e;
    e.Formats.SetNullString(c.nullString);
    const std::string out = Export(e, *ds);
    // The CRLF is appended so the match covers the whole ROW line and not just a prefix.
    EXPECT_NE(out.find(std::string(c.row) + "\r\n"), std::string::npos) << out;
  }
  // A row of NULLs only.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("a", ftInteger);
  ds->AppendRow({std::nullopt});
  ds->Open();
  TVortaXML e;
  const std::string out = Export(e, *ds);
  // When every attribute is omitted, the space before the slash remains, and the file is still
  // well-formed.
  EXPECT_NE(out.find("<ROW />\r\n"), std::string::npos);
  EXPECT_EQ(XmlLint(Save("nulls.xml", out)), "");
}

TEST(XMLText, AttributeValuesAreEscapedSoThatEveryCharacterReadsBack) {
  struct Case {
    std::string in, out;
  };
  // The apostrophe passes unchanged because values sit in double quotes. CR, LF and tab become
  // numeric references, so XML attribute-value normalisation cannot turn them into spaces. NUL and
  // the other control bytes each map to a distinct three-byte UTF-8 sequence. The surrogate and
  // U+FFFF both map to the same three bytes.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"Ann & Bob", "Ann &amp; Bob"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"it's", "it's"},
      {"&amp;", "&amp;amp;"},
      {"a\r\nb\nc\rd", "a&#13;&#10;b&#10;c&#13;d"},
      {"a\tb", "a&#9;b"},
      {std::string("a\x01" "b\x1f" "c", 5), "a\xe2\x90\x81" "b\xe2\x90\x9f" "c"},
      {std::string("a\0b", 3), "a\xe2\x90\x80" "b"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"caf\xe9", "caf\xc3\xa9"},                        // a byte that is no UTF-8: its Latin-1 character
      {"x\xed\xa0\x80y", "x\xef\xbf\xbdy"},              // an encoded surrogate
      {"x\xef\xbf\xbfy", "x\xef\xbf\xbdy"},              // U+FFFF
      {"\xc2\x85\x7f", "\xc2\x85\x7f"},                  // allowed in XML 1.0
      {"", ""},
  };
  // PrintToString makes control and NUL bytes readable in the failure message.
  for (const auto& c : cases) EXPECT_EQ(XMLAttributeText(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST_F(XMLTest, CellsOfEveryTypeAreEscapedAndReadBack) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("s", ftString, 40);
  ds->AddFieldDef("u", ftBytes, 40);
  ds->AddFieldDef("b", ftBoolean);
  ds->AddFieldDef("m", ftMemo);
  const std::string ctl("x\x02y", 3);
  // The s value holds a quote followed by a tag end, so without escaping it would end the ROW
  // element early. The memo mixes CR, LF, tab, & and a control byte.
  ds->AppendRow({"\"/><evil a=\"", "<&>\"", "<True>", "a\r\n\tb & " + ctl});
  ds->Open();
  TVortaXML e;
  const std::string out = Export(e, *ds);
  // Bytes, boolean and memo cells are escaped by the same rules as strings.
  EXPECT_NE(out.find("<ROW s=\"&quot;/&gt;&lt;evil a=&quot;\" u=\"&lt;&amp;&gt;&quot;\" b=\"&lt;True&gt;\" "
                     "m=\"a&#13;&#10;&#9;b &amp; x\xe2\x90\x82y\"/>"),
            std::string::npos)
      << out;
  const std::string path = Save("types.xml", out);
  EXPECT_EQ(XmlLint(path), "");
  const Packet p = ReadPacket(path);
  EXPECT_EQ(p.Value(0, "s"), "\"/><evil a=\"");
  EXPECT_EQ(p.Value(0, "u"), "<&>\"");
  EXPECT_EQ(p.Value(0, "b"), "<True>");
  EXPECT_EQ(p.Value(0, "m"), "a\r\n\tb & x\xe2\x90\x82y");
}

// ------------------------------------------------------------------------------------------------
// Names

TEST(XMLNames, ColumnNamesBecomeValidXMLNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A leading digit or hyphen gets a "_" prefix instead of being replaced. An empty name becomes
  // "_". The xmlns prefix check is case-sensitive, so "XMLNS" is kept. Non-ASCII letters stay as
  // they are, and markup characters become underscores.
  const Case cases[] = {
      {"id", "id"},          {"first name", "first_name"}, {"a&b", "a_b"},   {"a\"b", "a_b"},
      {"x:y", "x_y"},        {"1abc", "_1abc"},           {"-x", "_-x"},     {"a.b-c_d9", "a.b-c_d9"},
      {"", "_"},             {"xmlns", "_xmlns"},         {"XMLNS", "XMLNS"}, {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xd0\xb8\xd0\xbc\xd1\x8f", "\xd0\xb8\xd0\xbc\xd1\x8f"},  // Cyrillic letters stay
      {"a<b>", "a_b_"},      {"\xe2\x82\xac", "__"},       {"a\xf0\x9f\x98\x80", "a_"},
  };
  for (const auto& c : cases) EXPECT_EQ(XMLName(c.in), c.out) << c.in;
}

TEST_F(XMLTest, AwkwardAndRepeatedFieldNamesGiveAWellFormedPacket) {
  auto ds = std::make_unique<TMemDataSet>();
  // "a&b" and "a\"b" both map to a_b, and "id" appears twice, so the later duplicates must be
  // renamed.
  for (const char* n : {"first name", "a&b", "a\"b", "x:y", "1st", "id", "id", "xmlns"}) ds->AddFieldDef(n, ftString, 10);
  ds->AppendRow({"1", "2", "3", "4", "5", "6", "7", "8"});
  ds->Open();
  TVortaXML e;
  const std::string out = Export(e, *ds);
  // A repeated name gets a "_2" suffix: the second a_b becomes a_b_2 and the second id becomes
  // id_2.
  EXPECT_NE(out.find("<ROW first_name=\"1\" a_b=\"2\" a_b_2=\"3\" x_y=\"4\" _1st=\"5\" id=\"6\" id_2=\"7\" "
                     "_xmlns=\"8\"/>"),
            std::string::npos)
      << out;
  const std::string path = Save("names.xml", out);
  EXPECT_EQ(XmlLint(path), "");
  const Packet p = ReadPacket(path);
  ASSERT_EQ(p.Fields.size(), 8u);
  ASSERT_EQ(p.Rows.size(), 1u);
  // Every FIELD names a ROW attribute, in the same order.
  for (std::size_t i = 0; i < 8; ++i) {
    // The check is by position: FIELD i and ROW attribute i carry the same name, and the value i+1
    // ties the attribute back to input column i.
    EXPECT_EQ(p.Rows[0][i].first, p.Fields[i].first);
    EXPECT_EQ(p.Rows[0][i].second, std::to_string(i + 1));
  }
}

// ------------------------------------------------------------------------------------------------
// Encodings

TEST_F(XMLTest, AnotherEncodingIsConvertedWithReferencesForWhatItLacks) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("caf\xc3\xa9", ftString, 40);
  ds->AddFieldDef("\xd0\xb8\xd0\xbc\xd1\x8f", ftString, 40);  // Cyrillic
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5 \xd0\x96 & <";
  ds->AppendRow({text, "x"});
  ds->Open();
  struct Case {
    const char* encoding;
    std::string cell;  // the ROW line's bytes of the first cell
    std::string secondName;
  };
  // In ISO-8859-1, é stays a single byte and the characters that encoding lacks become decimal
  // references (€ is written as &#8364;). Names cannot use references, so the three Cyrillic
  // letters become "___". For UTF-16, only the read-back and the leading bytes are checked.
  const Case cases[] = {
      {"ISO-8859-1", "caf\xe9=\"caf\xe9 &#8364; &#26085; &#1046; &amp; &lt;\"", "___"},
      {"windows-1251", "caf&#233;", ""},  // no é in 1251: the name loses it (below)
      {"UTF-8", "caf\xc3\xa9=\"caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5 \xd0\x96 &amp; &lt;\"", "\xd0\xb8\xd0\xbc\xd1\x8f"},
      {"UTF-16", "", "\xd0\xb8\xd0\xbc\xd1\x8f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    TVortaXML e;
    e.Options.Encoding = c.encoding;
    const std::string out = Export(e, *ds);
    const std::string path = Save(std::string("enc-") + c.encoding + ".xml", out);
    EXPECT_EQ(XmlLint(path), "");
    const Packet p = ReadPacket(path);
    ASSERT_EQ(p.Rows.size(), 1u);
    ASSERT_EQ(p.Rows[0].size(), 2u);
    // Whatever the encoding, the reader gets back the original UTF-8 text, so each reference
    // decodes to the same character.
    EXPECT_EQ(p.Rows[0][0].second, text);
    // An empty secondName skips this check; windows-1251 is checked separately below.
    if (!c.secondName.empty()) {
      EXPECT_EQ(p.Rows[0][1].first, c.secondName);
    }
    if (std::string(c.encoding) == "ISO-8859-1" || std::string(c.encoding) == "UTF-8") {
      EXPECT_NE(out.find(c.cell), std::string::npos) << out;
    }
    // In windows-1251 the field name loses é and becomes "caf_", while the Cyrillic name survives
    // in native bytes.
    if (std::string(c.encoding) == "windows-1251") {
      EXPECT_EQ(p.Rows[0][0].first, "caf_");
      EXPECT_EQ(p.Rows[0][1].first, "\xd0\xb8\xd0\xbc\xd1\x8f");
      EXPECT_NE(out.find("\xe8\xec\xff=\"x\""), std::string::npos);  // the name in 1251 bytes
    }
    if (std::string(c.encoding) == "UTF-16") {
      EXPECT_EQ(out.substr(0, 2), "\xff\xfe");
    }
  }
}

// Readers of Shift_JIS and its variants take the bytes of "\\" and "~" for the yen sign and the
// overline: both are written as character references there.
TEST_F(XMLTest, ShiftJISKeepsBackslashAndTilde) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("v", ftString, 40);
  // Backslash and tilde are the characters these encodings misread, and the kanji must come out in
  // the encoding's own bytes.
  const std::string text = "C:\\dir~1 \xe6\x97\xa5\xe6\x9c\xac";  // and two kanji
  ds->AppendRow({text});
  ds->Open();
  // Each spelling of the Shift_JIS family takes the same reference path.
  for (const char* encoding : {"Shift_JIS", "SJIS", "CP932", "Windows-31J", "shift_jisx0213"}) {
    SCOPED_TRACE(encoding);
    TVortaXML e;
    e.Options.Encoding = encoding;
    const std::string out = Export(e, *ds);
    EXPECT_NE(out.find("v=\"C:&#92;dir&#126;1 \x93\xfa\x96\x7b\""), std::string::npos) << out;
    const std::string path = Save("sjis.xml", out);
    // xmllint re-encodes to UTF-8, which shows that the references read back as a real backslash
    // and tilde.
    const std::string back = RunCommand("/usr/bin/xmllint --encode UTF-8 " + ShellQuote(path) + " 2>&1");
    EXPECT_NE(back.find("v=\"" + text + "\""), std::string::npos) << back;
  }
  TVortaXML other;
  other.Options.Encoding = "EUC-JP";
  // EUC-JP is not in that family, so backslash and tilde are written raw.
  EXPECT_NE(Export(other, *ds).find("C:\\dir~1"), std::string::npos);
}

TEST_F(XMLTest, OptionsThatCannotStandInTheDeclarationFailBeforeTheFileIsTouched) {
  struct Case {
    const char* version;
    const char* encoding;
    const char* message;
  };
  // Unknown encodings and the UTF-32/UCS-4 family are rejected. A quote in the encoding or version
  // would break out of the declaration, so such values fail with the value quoted back in the
  // message. An empty version fails as well.
  const Case cases[] = {
      {"1.0", "no-such-encoding", "Encoding 'no-such-encoding' is not supported"},
      // XML readers do not read UTF-32.
      {"1.0", "UTF-32", "Encoding 'UTF-32' is not supported"},
      {"1.0", "utf-32le", "Encoding 'utf-32le' is not supported"},
      {"1.0", "UCS-4", "Encoding 'UCS-4' is not supported"},
      {"1.0", "UTF-8\" standalone=\"no", "Encoding 'UTF-8\" standalone=\"no' is not supported"},
      {"1.0\"?><x/><?y ", "", "Invalid XML version '1.0\"?><x/><?y '"},
      {"", "", "Invalid XML version ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The file is pre-filled so the check below can show that a failed Execute never opened it for
    // writing.
    const std::string path = Save("keep.xml", "old contents");
    auto ds = PartSample();
    TVortaXML e;
    e.DataSet = ds.get();
    e.FileName = path;
    e.Options.Version = c.version;
    e.Options.Encoding = c.encoding;
    try {
      e.Execute();
      ADD_FAILURE() << "no error";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), c.message);
    }
    EXPECT_EQ(ReadBytes(path), "old contents");
    TMemoryStream m;
    // Export to a stream fails the same way and leaves the stream at size 0.
    EXPECT_THROW(e.ExportToStream(m), Exception);
    EXPECT_EQ(m.Size(), 0);
    // Nor is a new file created.
    e.FileName = Save("new.xml", "");
    DeleteFile(e.FileName);
    EXPECT_THROW(e.Execute(), Exception);
    EXPECT_FALSE(FileExists(e.FileName));
  }
}

// ------------------------------------------------------------------------------------------------
// Stops and errors

TEST_F(XMLTest, StopAndErrorStillCloseThePacketOnce) {
  // These cases cover a stop and an error while rows are written, an error in the skip phase, and
  // a stop from OnBeginExport before anything else.
  enum Where { kStopInRows, kErrorInRows, kErrorWhileSkipping, kStopAtBegin };
  for (Where where : {kStopInRows, kErrorInRows, kErrorWhileSkipping, kStopAtBegin}) {
    SCOPED_TRACE(where);
    auto ds = MakeRows(4);
    TVortaXML e;
    e.DataSet = ds.get();
    e.FileName = dir_ + "/stop" + std::to_string(where) + ".xml";
    bool error = where == kErrorInRows || where == kErrorWhileSkipping;
    // Only the callback for record number 1 acts. For both the stop and the error, the file is
    // expected to hold 2 rows afterwards.
    e.OnExportedRecord = [&](TObject*, int n) {
      if (n != 1) return;
      if (where == kErrorInRows) throw std::runtime_error("boom");
      if (where == kStopInRows) e.Abort();
    };
    if (where == kErrorWhileSkipping) {
      // Skipping one record makes OnSkippedRecord fire, and it throws before any row is written,
      // so 0 rows are expected.
      e.SkipRecCount = 1;
      e.OnSkippedRecord = [](TObject*, int) { throw std::runtime_error("boom"); };
    }
    if (where == kStopAtBegin) e.OnBeginExport = [&](TObject*) { e.Abort(); };
    // Errors propagate out of ExportIntoOwnFile, yet the file is still expected to end with a
    // closed packet.
    if (error) EXPECT_THROW(ExportIntoOwnFile(e), std::runtime_error);
    else e.Execute();
    const std::string out = ReadBytes(e.FileName);
    // Exactly one closing tag shows that the stop and error paths do not close the packet a second
    // time.
    EXPECT_EQ(CountOf(out, "</DATAPACKET>"), 1);
    EXPECT_TRUE(EndsWith(out, "</DATAPACKET>\r\n")) << out;
    EXPECT_EQ(XmlLint(e.FileName), "");
    const Packet p = ReadPacket(e.FileName);
    const std::size_t rows = where == kStopInRows || where == kErrorInRows ? 2 : 0;
    EXPECT_EQ(p.Rows.size(), rows);
    // A stop in OnBeginExport leaves before the METADATA block; the packet is closed all the same.
    EXPECT_EQ(CountOf(out, "</ROWDATA>"), where == kStopAtBegin ? 0 : 1);
    // After a stop at begin, neither METADATA nor ROWDATA appears, yet the packet is still closed.
    EXPECT_EQ(CountOf(out, "</METADATA>"), where == kStopAtBegin ? 0 : 1);
  }
}

// ------------------------------------------------------------------------------------------------
// Settings

TEST(XMLSettings, PublishesOptionsCaptionsAndFormatsOnly) {
  TVortaXML e;
  for (const char* name : {"FileName", "Options", "Captions", "Formats", "UserFormats", "DataSet"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  for (const char* name : {"AllowCaptions", "Header", "Footer", "Title", "ColumnsWidth"})
    EXPECT_FALSE(IsPublishedProp(e, name)) << name;
  // AllowCaptions is true even though it is not published; the UserFormatsApplyAndCaptionsDoNot
  // test shows that captions still do not reach the output.
  EXPECT_TRUE(e.AllowCaptions);
  TXMLOptions o;
  EXPECT_TRUE(o.StandAlone);
  EXPECT_EQ(o.Encoding, "");
  EXPECT_EQ(o.Version, "1.0");
  std::vector<std::string> names;
  for (const TPropInfo* p : o.ClassInfo().Props()) names.push_back(p->Name);
  // Property order is checked as well: Version, Encoding, StandAlone.
  EXPECT_EQ(names, (std::vector<std::string>{"Version", "Encoding", "StandAlone"}));
}

TEST(XMLSettings, OptionsAreCopiedByAssignAndBySettingTheProperty) {
  TXMLOptions o;
  o.StandAlone = false;
  o.Encoding = "ISO-8859-1";
  o.Version = "1.1";
  TVortaXML e;
  // The value is passed as a pointer inside std::any, and the exporter copies it into its own
  // Options object, as the pointer inequality below confirms.
  SetPropValue(e, "Options", std::any(&o));
  EXPECT_FALSE(e.Options.StandAlone);
  EXPECT_EQ(e.Options.Encoding, "ISO-8859-1");
  EXPECT_EQ(e.Options.Version, "1.1");
  EXPECT_NE(GetProp<TXMLOptions*>(e, "Options"), &o);
  TVortaFormats f;
  // Assigning from an object of another class throws EAssignError instead of being ignored.
  EXPECT_THROW(e.Options.Assign(f), EAssignError);
}

TEST_F(XMLTest, UserFormatsApplyAndCaptionsDoNot) {
  auto ds = SampleTable();
  TVortaXML e;
  // The format "000000" pads ID 1234 to six digits, giving "001234". The caption text "Number"
  // must appear nowhere in the output.
  e.UserFormats.Add("ID=000000");
  e.Captions.Add("ID=Number");
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("<ROW ID=\"001234\" NAME=\"pen\"/>"), std::string::npos) << out;
  EXPECT_EQ(out.find("Number"), std::string::npos);
}

}  // namespace
