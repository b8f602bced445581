#include "VortaSQL.h"

#include <algorithm>
#include <array>

#include "VortaCommon.h"
#include "VortaMarkup.h"
#include "datetime.h"
#include "format.h"
#include "serverdate.h"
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

bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  const char first = name[0];
  if (!((first >= 'a' && first <= 'z') || first == '_')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return false;
  return true;
}

// The ISO text of a date or time value that is not in the server's own form: a locale's short form
// is converted, a text that does not convert stays as it is.
std::string ISODateTimeText(const std::string& text, TVortaColType type) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value)) return text;
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(value, h, n, s, ms);
  const char* timePattern = ms != 0 ? "hh:nn:ss.zzz" : "hh:nn:ss";
  switch (type) {
    case ectDate: return FormatDateTime("yyyy-mm-dd", value);
    case ectTime: return FormatDateTime(timePattern, value);
    default: return FormatDateTime(std::string("yyyy-mm-dd ") + timePattern, value);
  }
}

// A number that a bare literal gives back: a plain number other than a negative zero, which the
// server reads as the integer 0 negated (0, not the float -0).
bool IsBareNumberLiteral(std::string_view text) {
  if (!IsPlainNumber(text)) return false;
  if (text.empty() || text[0] != '-') return true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// A number column's value: plain numbers go bare; NaN, Infinity, a negative zero and anything else
// that is not a number is quoted.
void AppendSQLNumber(std::string_view text, std::string& out) {
  const TFormatSettings& fs = FormatSettings();
  // Without grouping and with "." for the decimals the text is its own plain form (the usual case).
  const bool plain = (fs.ThousandSeparator.empty() || text.find(fs.ThousandSeparator) == std::string::npos) &&
                     (fs.DecimalSeparator == '.' || text.find(fs.DecimalSeparator) == std::string::npos);
  if (plain) {
    if (IsBareNumberLiteral(text))
      out += text;
    else
      AppendSQLString(text, out);
    return;
  }
  const std::string number = PlainNumberText(text, fs);
  if (IsBareNumberLiteral(number))
    out += number;
  else
    AppendSQLString(text, out);
}

// True for a text that is one SQL string literal: quotes around, every inner quote doubled.
bool IsOneSQLStringLiteral(std::string_view text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  const std::string_view inner = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\'') continue;
    if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
    ++i;
  }
  return true;
}

}  // namespace

std::string SQLBooleanLiteral(std::string_view text) {
  if (SameText(text, "true") || SameText(text, "false") || IsOneSQLStringLiteral(text)) return std::string(text);
  return SQLString(text);
}

bool IsSQLReservedWord(std::string_view word) {
  const std::string w = LowerCase(word);
  return std::binary_search(kReserved.begin(), kReserved.end(), std::string_view(w));
}

std::string SQLIdentifier(std::string_view name) {
  if (IsPlainName(name) && !IsSQLReservedWord(name)) return std::string(name);
  return "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string SQLTableName(std::string_view name) {
  if (name.empty()) return std::string();
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return SQLIdentifier(name);
  return SQLIdentifier(name.substr(0, dot)) + "." + SQLIdentifier(name.substr(dot + 1));
}

namespace {

// The inside of a string literal: the text with its quotes doubled.
void AppendQuotesDoubled(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t p; (p = text.find('\'', start)) != std::string_view::npos; start = p + 1) {
    out.append(text.substr(start, p - start + 1));
    out += '\'';
  }
  out.append(text.substr(start));
}

// A string literal composed into a row (a long text in pieces).
void AppendSQLString(std::string_view text, TMarkupRow& out) {
  out.Text() += '\'';
  out.AppendEscaped(text, AppendQuotesDoubled);
  out.Text() += '\'';
}

}  // namespace

void AppendSQLString(std::string_view text, std::string& out) {
  out += '\'';
  AppendQuotesDoubled(out, text);
  out += '\'';
}

std::string SQLString(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 2);
  AppendSQLString(text, r);
  return r;
}

const TClassInfo& TVortaSQL::StaticClassInfo() {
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

TVortaSQL::TVortaSQL() {
  Columns().SetNormalize(nullptr);  // NormalizeText changes nothing: cells skip the pass
  FetchesViews = true;              // cells are read through TVortaCol::Text
  WritesBinaryColumns = true;       // bytea as the server's hex text, which reloads as the same bytes
  LearnsComputedColumns = true;     // generated columns left out, identity columns overridden
}

TSQLOptions TVortaSQL::SQLOptions() const {
  return {TableName, CreateTable, CommitRecCount, CommitAfterScript, CommitStatement, std::string(1, StatementTerm)};
}

void TVortaSQL::SetSQLOptions(const TSQLOptions& o) {
  TableName = o.TableName;
  CreateTable = o.CreateTable;
  CommitRecCount = o.CommitRecCount;
  CommitAfterScript = o.CommitAfterScript;
  CommitStatement = o.CommitStatement;
  StatementTerm = o.StatementTerm.empty() ? '\0' : o.StatementTerm[0];
}

void TVortaSQL::BeginExport() {
  TVortaAdvancedText::BeginExport();
  sourceRelation_ = ExportSource == esDataSet && DataSet ? DataSet->SourceRelation() : std::string();
  TVortaWriter& w = Writer();
  for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i]);
  TVortaColumns& cols = Columns();
  const std::string table = StatementTableName();
  if (CreateTable && !table.empty()) {
    w.WriteLine(Format("CREATE TABLE %s(", {table}));
    std::string block;
    for (int i = 0; i < cols.Count(); ++i) {
      if (i > 0) block += ",\r\n";
      block += Format("  %s  %s", {SQLIdentifier(cols[i].Name), cols[i].SQLType});
    }
    block += ");";
    w.WriteLine(block);
    w.EmptyLine();
  }
  fieldList_.clear();
  quotedNumbers_.assign(static_cast<std::size_t>(cols.Count()), 0);
  // Into the source's own table (no CREATE TABLE of plain columns before), a generated column takes
  // no value and an identity column GENERATED ALWAYS takes one only with OVERRIDING SYSTEM VALUE.
  const bool ownTable = !(CreateTable && !table.empty());
  leftOut_.assign(static_cast<std::size_t>(cols.Count()), 0);
  overridingSystemValue_ = false;
  for (int i = 0; i < cols.Count(); ++i) {
    // PostgreSQL's transaction and command ids take no number literal, only a quoted one.
    quotedNumbers_[static_cast<std::size_t>(i)] = SameText(cols[i].SQLType, "xid") || SameText(cols[i].SQLType, "cid");
    if (ownTable && cols[i].IsGenerated) {
      leftOut_[static_cast<std::size_t>(i)] = 1;
      continue;
    }
    overridingSystemValue_ = overridingSystemValue_ || (ownTable && cols[i].IsIdentityAlways);
    if (!fieldList_.empty()) fieldList_ += ',';
    fieldList_ += SQLIdentifier(cols[i].Name);
  }
  insertHeadValid_ = false;
  booleanTrue_ = SQLBooleanLiteral(Formats.BooleanTrue());
  booleanFalse_ = SQLBooleanLiteral(Formats.BooleanFalse());
  // A table's own sequences are moved past the rows the script adds to it.
  sequenceColumns_.clear();
  if (ownTable)
    for (int i = 0; i < cols.Count(); ++i)
      if (cols[i].OwnsSequence && !cols[i].IsGenerated) sequenceColumns_.push_back(cols[i].Name);
}

std::string TVortaSQL::StatementTableName() const {
  if (!TableName.empty()) return TableName;
  return sourceRelation_.empty() ? SQLTableName(SourceTableName) : sourceRelation_;
}

void TVortaSQL::EndExport() {
  if (CommitAfterScript && !CommitStatement.empty()) Writer().WriteLine(CommitStatement);
  for (int i = 0; i < Footer.Count(); ++i) Writer().WriteLine(Footer[i]);
  // After every commit: a loader without rights on a sequence keeps the rows.
  const std::string term = StatementTerm != '\0' ? std::string(1, StatementTerm) : std::string();
  for (const std::string& column : sequenceColumns_)
    Writer().WriteLine(SQLSequenceStatement(StatementTableName(), column) + term);
  TVortaAdvancedText::EndExport();
}

void TVortaSQL::AppendColData(const TVortaCol& cell, bool isNull, TMarkupRow& row) {
  const std::string_view text = cell.Text();
  std::string& out = row.Text();
  TVortaColumns& cols = Columns();
  if (isNull) {
    out += Formats.NullString().empty() ? std::string_view("NULL") : std::string_view(Formats.NullString());
  } else {
    const TVortaColType type = cols[cell.ColIndex].ColType;
    switch (type) {
      case ectInteger:
      case ectLargeInt:
      case ectFloat:
      case ectCurrency:
        if (static_cast<std::size_t>(cell.ColIndex) < quotedNumbers_.size() &&
            quotedNumbers_[static_cast<std::size_t>(cell.ColIndex)])
          AppendSQLString(text, row);
        else
          AppendSQLNumber(text, out);
        break;
      case ectDate:
      case ectTime:
      case ectDateTime:
        // The server's own texts (infinity, BC dates and years after 9999 among them) are ISO already.
        if (TServerDateText serverText; ReadServerDateText(text, serverText))
          AppendSQLString(text, out);
        else
          AppendSQLString(ISODateTimeText(std::string(text), type), out);
        break;
      case ectBoolean:
        out += SameText(Trim(text), "true") ? booleanTrue_ : booleanFalse_;
        break;
      case ectString:
      case ectUnknown:
        AppendSQLString(text, row);
        break;
    }
  }
  out += ',';
}

std::string TVortaSQL::GetColData(TVortaCol& cell) {
  std::string r;
  TMarkupRow row(r, nullptr);
  AppendColData(cell, Columns().IsNull(cell.ColIndex), row);
  return r;
}

void TVortaSQL::BuildDataRow(bool formatted, TMarkupRow& row) {
  if (!insertHeadValid_ || insertTable_ != TableName || insertSource_ != SourceTableName) {
    insertHead_ = Format(overridingSystemValue_ ? "INSERT INTO %s\r\n  (%s)\r\nOVERRIDING SYSTEM VALUE\r\nVALUES"
                                                : "INSERT INTO %s\r\n  (%s)\r\nVALUES",
                         {StatementTableName(), fieldList_});
    insertTable_ = TableName;
    insertSource_ = SourceTableName;
    insertHeadValid_ = true;
  }
  // Every cell is prepared before any part of the statement is composed (a long value goes to the
  // file in pieces), so that a failing cell leaves no part of it in the script.
  TVortaRow& cells = Row();
  nulls_.resize(static_cast<std::size_t>(cells.Count()));
  for (int i = 0; i < cells.Count(); ++i) nulls_[static_cast<std::size_t>(i)] = cells[i].PrepareExportValue(formatted);
  std::string& out = row.Text();
  out += insertHead_;
  out += '(';
  bool any = false;
  for (int i = 0; i < cells.Count(); ++i) {
    const std::size_t col = static_cast<std::size_t>(cells[i].ColIndex);
    if (col < leftOut_.size() && leftOut_[col]) continue;
    AppendColData(cells[i], nulls_[static_cast<std::size_t>(i)] != 0, row);
    any = true;
  }
  if (any) out.pop_back();  // the comma after the last value
  out += ')';
  if (StatementTerm != '\0') out += StatementTerm;
}

std::string TVortaSQL::GetDataRow(bool formatted) {
  std::string r;
  TMarkupRow row(r, nullptr);
  BuildDataRow(formatted, row);
  return r;
}

void TVortaSQL::WriteDataRow() {
  // The statement, an empty line and, when due, the commit statement and another empty line, in
  // one write.
  TMarkupRow row(rowText_, &Writer());
  BuildDataRow(false, row);
  std::string& out = row.Text();
  out += "\r\n\r\n";
  if (CommitRecCount > 0 && RowCounter % CommitRecCount == 0 && !CommitStatement.empty()) {
    out += CommitStatement;
    out += "\r\n\r\n";
  }
  row.Flush();
}

std::string SQLSequenceStatement(const std::string& table, const std::string& column) {
  // The sequence is read where the script runs: the one the target's column owns, its last value
  // whether or not it was used yet (a sequence restarted at 50 gives 50 next).
  std::string tag = "$seq$";
  for (int n = 1; table.find(tag) != std::string::npos || column.find(tag) != std::string::npos; ++n)
    tag = "$seq" + std::to_string(n) + "$";
  return "DO " + tag + "DECLARE seq regclass := pg_catalog.pg_get_serial_sequence(" + SQLString(table) + ", " +
         SQLString(column) + "); top bigint; last bigint; BEGIN IF seq IS NULL THEN RETURN; END IF; SELECT pg_catalog.max(" +
         SQLIdentifier(column) + ") INTO top FROM " + table +
         "; EXECUTE pg_catalog.format('SELECT last_value FROM %s', seq) INTO last; "
         "IF top >= last AND (SELECT seqincrement > 0 FROM pg_catalog.pg_sequence WHERE seqrelid = seq) THEN "
         "PERFORM pg_catalog.setval(seq, top); END IF; END " + tag;
}
