/*
 * Writes an export as a PostgreSQL script: header lines, an optional CREATE TABLE built from the
 * columns' names and SQL types, and one INSERT per row. Every INSERT reuses the column list built
 * in BeginExport. Commit statements follow every CommitRecCount rows and/or the whole script,
 * before the footer lines. Names are quoted only when they are not plain lowercase names or are
 * reserved words. Each value is rendered by its column's type, with texts single-quoted.
 * StaticClassInfo publishes the options as properties over the base class's.
 */
#include "VortaSQL.h"

#include <algorithm>
#include <array>

#include "VortaCommon.h"
#include "datetime.h"
#include "format.h"
#include "text.h"

namespace {

// PostgreSQL's reserved key words and those reserved except as function or type names: neither
// may stand bare as a column name. Sorted.
constexpr std::array<std::string_view, 101> kReserved = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization", "binary",
    "both", "case", "cast", "check", "collate", "collation", "column", "concurrently", "constraint", "create",
    "cross", "current_catalog", "current_date", "current_role", "current_schema", "current_time",
    "current_timestamp", "current_user", "default", "deferrable", "desc", "distinct", "do", "else", "end",
    "except", "false", "fetch", "for", "foreign", "freeze", "from", "full", "grant", "group", "having",
    "ilike", "in", "initially", "inner", "intersect", "into", "is", "isnull", "join", "lateral", "leading",
    "left", "like", "limit", "localtime", "localtimestamp", "natural", "not", "notnull", "null", "offset",
    "on", "only", "or", "order", "outer", "overlaps", "placing", "primary", "references", "returning",
    "right", "select", "session_user", "similar", "some", "symmetric", "system_user", "table", "tablesample",
    "then", "to", "trailing", "true", "union", "unique", "user", "using", "variadic", "verbose", "when",
    "where", "window", "with"};

// Unquoted names fold to lower case in PostgreSQL, so any capital forces quoting: "Name" becomes
// "\"Name\"". A leading digit or dollar sign also makes the name not plain.
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  const char first = name[0];
  if (!((first >= 'a' && first <= 'z') || first == '_')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The ISO text of a date or time value. Texts that are ISO already (the data layer's form) and texts
// that do not convert (infinity, BC dates) stay as they are; a locale's short form is converted.
std::string ISODateTimeText(const std::string& text, TVortaColType type) {
  // Four digits and a hyphen are taken as an ISO date, or a timestamp that already has the data
  // layer's form.
  const bool isoDate = text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
                       IsDigit(text[3]) && text[4] == '-';
  if (isoDate) return text;
  if (type == ectTime) {
    // hh:nn... without AM/PM is ISO already.
    const bool isoTime = text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && text[2] == ':' &&
                         text.find_first_of("AaPp") == std::string::npos;
    if (isoTime) return text;
  }
  TDateTime value = 0;
  // A text that does not convert is returned unchanged; the caller still quotes it.
  if (!TryStrToDateTime(text, value)) return text;
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(value, h, n, s, ms);
  // Milliseconds are written only when nonzero, so a whole second stays as hh:nn:ss.
  const char* timePattern = ms != 0 ? "hh:nn:ss.zzz" : "hh:nn:ss";
  switch (type) {
    case ectDate: return FormatDateTime("yyyy-mm-dd", value);
    case ectTime: return FormatDateTime(timePattern, value);
    default: return FormatDateTime(std::string("yyyy-mm-dd ") + timePattern, value);
  }
}

}  // namespace

bool IsSQLReservedWord(std::string_view word) {
  // Lowered because kReserved is lowercase, and binary_search relies on its sorted order.
  const std::string w = LowerCase(word);
  return std::binary_search(kReserved.begin(), kReserved.end(), std::string_view(w));
}

std::string SQLIdentifier(std::string_view name) {
  if (IsPlainName(name) && !IsSQLReservedWord(name)) return std::string(name);
  // Embedded double quotes are doubled: a"b becomes "a""b".
  return "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string SQLTableName(std::string_view name) {
  if (name.empty()) return std::string();
  std::string r;
  // Each dot-separated part is quoted on its own: schema.Order becomes schema."Order".
  for (const std::string& part : SplitString(name, '.')) {
    if (!r.empty()) r += '.';
    r += SQLIdentifier(part);
  }
  return r;
}

// Embedded single quotes are doubled: it's becomes 'it''s'.
std::string SQLString(std::string_view text) { return "'" + StringReplaceAll(text, "'", "''") + "'"; }

const TClassInfo& TVortaSQL::StaticClassInfo() {
  // Built once, on the first call, with the base class's info as its parent.
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaSQL", &TVortaAdvancedText::StaticClassInfo());
    ci.Add(MakeProp<TVortaSQL, std::string>(
        "TableName", TTypeKind::tkString, [](const TVortaSQL& x) { return x.TableName; },
        [](TVortaSQL& x, std::string v) { x.TableName = std::move(v); }));
    ci.Add(MakeProp<TVortaSQL, int>(
        "CommitRecCount", TTypeKind::tkInteger, [](const TVortaSQL& x) { return x.CommitRecCount; },
        [](TVortaSQL& x, int v) { x.CommitRecCount = v; }));
    ci.Add(MakeProp<TVortaSQL, bool>(
        "CommitAfterScript", TTypeKind::tkBool, [](const TVortaSQL& x) { return x.CommitAfterScript; },
        [](TVortaSQL& x, bool v) { x.CommitAfterScript = v; }));
    ci.Add(MakeProp<TVortaSQL, std::string>(
        "CommitStatement", TTypeKind::tkString, [](const TVortaSQL& x) { return x.CommitStatement; },
        [](TVortaSQL& x, std::string v) { x.CommitStatement = std::move(v); }));
    ci.Add(MakeProp<TVortaSQL, bool>(
        "CreateTable", TTypeKind::tkBool, [](const TVortaSQL& x) { return x.CreateTable; },
        [](TVortaSQL& x, bool v) { x.CreateTable = v; }));
    ci.Add(MakeProp<TVortaSQL, char>(
        "StatementTerm", TTypeKind::tkChar, [](const TVortaSQL& x) { return x.StatementTerm; },
        [](TVortaSQL& x, char v) { x.StatementTerm = v; }));
    return ci;
  }();
  return info;
}

void TVortaSQL::BeginExport() {
  TVortaAdvancedText::BeginExport();
  TVortaWriter& w = Writer();
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i]);
  TVortaColumns& cols = Columns();
  // A table is declared only when a name is set. Each column gives "  name  type", and the entries
  // are joined by a comma and CRLF.
  if (CreateTable && !TableName.empty()) {
    w.WriteLine(Format("CREATE TABLE %s(", {SQLTableName(TableName)}));
    std::string block;
    for (int i = 0; i < cols.Count(); ++i) {
      if (i > 0) block += ",\r\n";
      block += Format("  %s  %s", {SQLIdentifier(cols[i].Name), cols[i].SQLType});
    }
    block += ");";
    w.WriteLine(block);
    w.EmptyLine();
  }
  // Rebuilt at every export, because GetDataRow puts it into each INSERT.
  fieldList_.clear();
  for (int i = 0; i < cols.Count(); ++i) {
    if (i > 0) fieldList_ += ',';
    fieldList_ += SQLIdentifier(cols[i].Name);
  }
}

void TVortaSQL::EndExport() {
  // The commit comes before the footer lines, so anything the footer adds runs after it.
  if (CommitAfterScript && !CommitStatement.empty()) Writer().WriteLine(CommitStatement);
  for (int i = 0; i < Footer.Count(); ++i) Writer().WriteLine(Footer[i]);
  TVortaAdvancedText::EndExport();
}

std::string TVortaSQL::GetColData(TVortaCol& cell) {
  // Every value ends with a comma; GetDataRow removes the last one.
  const std::string text = TVortaAdvancedText::GetColData(cell);
  TVortaColumns& cols = Columns();
  std::string r;
  if (cols.IsNull(cell.ColIndex)) {
    // The SQL NULL literal is used unless the formats set a null string of their own.
    r = Formats.NullString().empty() ? std::string("NULL") : Formats.NullString();
  } else {
    switch (cols[cell.ColIndex].ColType) {
      case ectInteger:
      case ectLargeInt:
      case ectFloat:
      case ectCurrency: {
        // Plain numbers go bare; NaN, Infinity and anything else that is not a number is quoted.
        const std::string number = PlainNumberText(text);
        // A number that is not plain, such as NaN, is written quoted as 'NaN'.
        r = IsPlainNumber(number) ? number : SQLString(text);
        break;
      }
      case ectDate:
      case ectTime:
      case ectDateTime:
        r = SQLString(ISODateTimeText(text, cols[cell.ColIndex].ColType));
        break;
      case ectBoolean:
        // Only the text "true", in any case and with surrounding spaces ignored, gives
        // BooleanTrue; every other text gives BooleanFalse.
        r = SameText(Trim(text), "true") ? Formats.BooleanTrue() : Formats.BooleanFalse();
        break;
      case ectString:
      case ectUnknown:
        r = SQLString(text);
        break;
    }
  }
  return r + ",";
}

std::string TVortaSQL::GetDataRow(bool formatted) {
  std::string values = TVortaAdvancedText::GetDataRow(formatted);
  // Strips the trailing comma of the last value; an empty row stays empty.
  if (!values.empty()) values.pop_back();
  std::string r = Format("INSERT INTO %s\r\n  (%s)\r\nVALUES", {SQLTableName(TableName), fieldList_});
  r += "(" + values + ")";
  // A '\0' StatementTerm means the statement gets no terminator.
  if (StatementTerm != '\0') r += StatementTerm;
  return r;
}

void TVortaSQL::WriteDataRow() {
  TVortaWriter& w = Writer();
  w.WriteLine(GetDataRow(false));
  w.EmptyLine();
  // With CommitRecCount 100, a commit is written whenever RowCounter is a multiple of 100. A zero
  // or negative count writes no commits here.
  if (CommitRecCount > 0 && RowCounter % CommitRecCount == 0 && !CommitStatement.empty()) {
    w.WriteLine(CommitStatement);
    w.EmptyLine();
  }
}
