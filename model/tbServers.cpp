/*
 * Holds the one PostgreSQL connection, transaction and query the program works through, as global
 * pointers that InitServerObjects creates and FreeServerObjects deletes. ConnectServer sets host
 * and login, opens template1, reads the server version and sets UseSchemas, which then decides how
 * table names are built, split and quoted. GetDatabases, GetTables, the describe functions and the
 * Prepare functions start from ResetQuery. The Prepare functions also point ExportQuery at
 * ServerQuery. The functions from IsPlainIdentifier on work on text alone: identifiers, version
 * numbers and the SQL of the listings.
 */
#include "tbServers.h"

#include <libpq-fe.h>

#include <cstdlib>

// Created by InitServerObjects and deleted by FreeServerObjects; CheckObjects refuses to work
// while any of these three is null.
TPgConnection* ServerDatabase = nullptr;
TPgTransaction* ServerTransaction = nullptr;
TPgQuery* ServerQuery = nullptr;
// Not owned: the Prepare functions point it at ServerQuery.
TPgQuery* ExportQuery = nullptr;
std::string DefaultLogin;

namespace {

// Set by ConnectServer from the server version; until then it is false, and QuoteTableName quotes
// a whole name as one identifier.
bool UseSchemas = false;

// Constructed at static initialization, after DefaultLogin above it in this file, so DefaultLogin
// holds USER before main runs.
struct DefaultLoginReader {
  DefaultLoginReader() { ReadDefaultLogin(); }
} defaultLoginReader;

void CheckObjects() {
  // ExportQuery is not checked; a call before InitServerObjects fails here instead of
  // dereferencing null.
  if (!ServerDatabase || !ServerTransaction || !ServerQuery)
    throw EDatabaseError("The server objects are not created");
}

// Makes the query ready for a statement: closed, bound to the transaction, without SQL text.
void ResetQuery() {
  CheckObjects();
  ServerQuery->Close();
  ServerQuery->SetTransaction(ServerTransaction);
  ServerQuery->ClearSql();
}

std::string Value(pg_result* res, int row, int col) {
  // The length from PQgetlength keeps every byte of the value, even a zero byte inside it.
  return std::string(PQgetvalue(res, row, col), static_cast<std::size_t>(PQgetlength(res, row, col)));
}

// The text of the server's hex form of bytes ("\\x6869").
std::string FromHexText(const std::string& hex) {
  std::string bytes;
  // Digits above '9' are folded to lower case by setting bit 0x20, so 'A' and 'a' both give 10.
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // Starts after the two-character prefix and takes digits in pairs, dropping an odd last digit:
  // "6" and "8" give 6 * 16 + 8 = 104.
  for (std::size_t i = 2; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return bytes;
}

// The length of the well-formed UTF-8 character at s[i]; 0 where none starts there.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  // lo and hi narrow only the second byte: E0 needs A0 to BF, ED 80 to 9F, F0 90 to BF and F4 80
  // to 8F. This rules out overlong forms, surrogates and values above U+10FFFF; later bytes always
  // need 80 to BF.
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  // Lead bytes C2 to DF start two-byte characters; C0, C1, F5 and above, and the continuation
  // bytes 80 to BF used as a lead all return 0.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  // A sequence cut off by the end of s counts as invalid, so its lead byte gets escaped.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    // E0 80 80 returns 0 at k = 1, because 0x80 is below lo = 0xA0.
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

}  // namespace

// Returns s unchanged exactly when it is well-formed UTF-8, which PrepareTableQuery uses as its
// test.
std::string EscapeInvalidUtf8(std::string_view s) {
  std::string out;
  static const char* const digits = "0123456789ABCDEF";
  for (std::size_t i = 0; i < s.size();) {
    // A valid character is copied whole; after an invalid byte the scan resumes at the very next
    // byte.
    if (const std::size_t n = Utf8SequenceLength(s, i)) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    // C3 28 gives \xC3( because C3 needs a continuation byte and 0x28 is not one, so C3 is escaped
    // and 0x28 is copied as ASCII.
    const unsigned char b = static_cast<unsigned char>(s[i++]);
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void ReadDefaultLogin() {
  const char* user = std::getenv("USER");
  // An unset USER gives an empty login rather than a null pointer.
  DefaultLogin = user ? user : "";
}

void ClearDefaultLogin() { DefaultLogin.clear(); }

void InitServerObjects() {
  // Freeing first lets the function be called again without leaking the old objects.
  FreeServerObjects();
  // Created in dependency order: the transaction needs the connection, and the query needs the
  // transaction.
  ServerDatabase = new TPgConnection();
  ServerTransaction = new TPgTransaction(ServerDatabase);
  ServerQuery = new TPgQuery(ServerTransaction);
}

void FreeServerObjects() {
  // Deleted in the reverse order of creation.
  delete ServerQuery;
  ServerQuery = nullptr;
  // ExportQuery is only cleared, since it points at the query just deleted.
  ExportQuery = nullptr;
  delete ServerTransaction;
  ServerTransaction = nullptr;
  delete ServerDatabase;
  ServerDatabase = nullptr;
}

void SelectDatabase(const std::string& DatabaseName) {
  CheckObjects();
  // The query is closed only when the database changes, so reselecting the current database keeps
  // an open result.
  if (ServerDatabase->Database() != DatabaseName) ServerQuery->Close();
  ServerDatabase->SetDatabase(DatabaseName);
  ServerDatabase->Open();
}

void ConnectServer(const std::string& DatabaseName, const std::string& Host, const std::string& Port,
                   const std::string& Login, const std::string& Password) {
  CheckObjects();
  ServerQuery->Close();
  ServerDatabase->SetHost(Host);
  ServerDatabase->SetPort(Port);
  ServerDatabase->SetLogin(Login);
  ServerDatabase->SetPassword(Password);
  // template1 exists on every PostgreSQL server, so it can be opened before the user has picked a
  // database.
  SelectDatabase("template1");
  int v = GetServerVersion();
  // Schemas exist from 7.3 on, which ServerVersionFromNumber gives as 703.
  UseSchemas = v >= 703;
  ServerDatabase->ServerVersionCode = ServerVersionCode(v);
}

int GetServerVersion() {
  ResetQuery();
  ServerDatabase->Open();
  return ServerVersionFromNumber(ServerDatabase->ServerVersionNumber());
}

void GetDatabases(TStringList& List) {
  ResetQuery();
  // The rows come sorted by datname, and List keeps that order.
  PgResultHandle res = ServerDatabase->Exec("SELECT datname FROM pg_database order by datname");
  List.Clear();
  int n = PQntuples(res.get());
  for (int i = 0; i < n; ++i) List.Add(Value(res.get(), i, 0));
}

void GetTables(TStringList& List, bool ShowSystem, bool WithViews, bool SkipPartitions) {
  ResetQuery();
  List.Clear();
  ServerDatabase->Open();
  // Partitions exist from version 10 on.
  const bool skip = SkipPartitions && ServerDatabase->ServerVersionNumber() >= 100000;
  // A database of encoding SQL_ASCII checks no name it stores, and the server refuses to send one
  // that is not valid in the client's encoding: such a database's names come as their bytes, so
  // that one name cannot hide the others (it fails when it is sent back).
  const char* encoding = PQparameterStatus(ServerDatabase->Handle(), "server_encoding");
  const bool rawNames = encoding && std::string_view(encoding) == "SQL_ASCII";
  // With rawNames the names arrive as the hex text of bytea, which text() turns back into their
  // bytes.
  PgResultHandle res = ServerDatabase->Exec(TablesSql(UseSchemas, ShowSystem, WithViews, skip, rawNames));
  auto text = [&](int i, int col) {
    std::string v = Value(res.get(), i, col);
    return rawNames ? FromHexText(v) : v;
  };
  int n = PQntuples(res.get());
  for (int i = 0; i < n; ++i) {
    // The column layout follows TablesSql: name, schema, kind with schemas, or name, kind without
    // them.
    std::string kind = Value(res.get(), i, UseSchemas ? 2 : 1);
    // With schemas the entry is schema.name as TableNameFor builds it, so QuoteTableName can split
    // it back into the same parts.
    std::string name = UseSchemas ? TableNameFor(text(i, 1), text(i, 0)) : text(i, 0);
    // The object is 1 for views and materialized views and 0 for the three table kinds.
    List.AddObject(std::move(name), kind == "v" || kind == "m" ? 1 : 0);
  }
}

void PrepareTableQuery(const std::string& TableName) {
  // The client encoding is UTF-8: a name that is not cannot be sent.
  if (EscapeInvalidUtf8(TableName) != TableName)
    throw Exception("the table's name is not valid UTF-8, the client encoding; it cannot be sent to the server");
  // The check comes before ResetQuery, so a refused name leaves the current query as it was.
  ResetQuery();
  const std::string relation = QuoteTableName(TableName);
  ServerQuery->SQL().Add("select * from " + relation + " ");
  // SetTableQuery gets the same quoted relation as the SQL text.
  ServerQuery->SetTableQuery(true, relation);
  ExportQuery = ServerQuery;
}

void PrepareSqlQuery(const TStringList& Lines) {
  ResetQuery();
  ServerQuery->SQL().Assign(Lines);
  ExportQuery = ServerQuery;
}

void GetQueryFields(const std::string& DatabaseName, const TStringList& Lines, const TFieldListEvent& OnField) {
  SelectDatabase(DatabaseName);
  ResetQuery();
  // CursorText decides the path: an empty result sends FieldListSql's text straight to
  // DescribeByRunning.
  std::string text = TPgQuery::CursorText(Lines.Text());
  if (text.empty()) {
    ServerQuery->DescribeByRunning(FieldListSql(Lines), OnField);
    return;
  }
  bool called = false;
  // called records whether any field has reached OnField, so a fallback never reports fields a
  // second time.
  auto onField = [&](TField& f) {
    called = true;
    OnField(f);
  };
  try {
    ServerQuery->DescribeStatement(text, onField);
  } catch (const EPgError&) {
    // A lost connection is rethrown at once instead of trying the fallback.
    if (called || !ServerDatabase->Connected()) throw;
    // A text that cannot be prepared (several statements, ...): the empty result of its cut form.
    // When that fails too, the describe's own message is the one that tells the user what is wrong.
    bool described = false;
    try {
      ServerQuery->DescribeByRunning(FieldListSql(Lines), onField);
      described = true;
    } catch (const EPgError&) {
      // A fallback that fails after reporting fields passes on its own error; otherwise the bare
      // throw below rethrows the first describe error.
      if (called) throw;
    }
    if (!described) throw;
  }
}

void GetTableFields(const std::string& DatabaseName, const std::string& TableName, const TFieldListEvent& OnField) {
  SelectDatabase(DatabaseName);
  ResetQuery();
  // "where 1 = 0" matches no row, so only the columns get described.
  ServerQuery->DescribeStatement("Select * from " + QuoteTableName(TableName) + " where 1 = 0", OnField);
}

// Depends on UseSchemas, so the same name can be quoted differently before and after
// ConnectServer.
std::string QuoteTableName(const std::string& Name) { return QuoteTableNameFor(Name, UseSchemas); }

bool ServerUsesSchemas() { return UseSchemas; }

std::vector<std::string> TablesMatchingInAnyCase(const std::string& TableName) {
  std::optional<std::string> schema;
  std::string name = TableName;
  // A name with a quoted part is split as SQL would split it; otherwise the first dot separates
  // schema from name. Without a dot the schema stays empty, $2 is NULL and every schema matches.
  if (const auto parts = SplitQuotedTableName(TableName)) {
    if (!parts->first.empty()) schema = parts->first;
    name = parts->second;
  } else if (const std::size_t dot = TableName.find('.'); dot != std::string::npos) {
    schema = TableName.substr(0, dot);
    name = TableName.substr(dot + 1);
  }
  // Both sides are compared in lower case, and at most 5 rows come back, each as schema.name
  // without quotes: Public.Orders finds public.orders.
  PgResultHandle res = ServerDatabase->Exec(
      "SELECT n.nspname || '.' || c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND lower(c.relname) = lower($1) "
      "AND ($2::text IS NULL OR lower(n.nspname) = lower($2)) ORDER BY 1 LIMIT 5",
      {name, schema});
  std::vector<std::string> names;
  for (int i = 0; i < PQntuples(res.get()); ++i) names.push_back(Value(res.get(), i, 0));
  return names;
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    // The first character must be an ASCII letter or underscore, and the rest may also be digits
    // or $: "2a" is false and "a$1" true.
    if (i == 0 ? !letter : !(letter || digit || c == '$')) return false;
  }
  return true;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back('"');
  for (char c : name) {
    // An embedded quote is doubled: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Accepts one or two dot-separated parts with at least one in double quotes, where "" stands for a
// quote inside. Anything else, including text with no quoted part, gives nullopt, and callers then
// split at the first dot.
std::optional<std::pair<std::string, std::string>> SplitQuotedTableName(std::string_view name) {
  std::vector<std::string> parts;
  bool quoted = false;
  std::size_t i = 0;
  for (;;) {
    std::string part;
    if (i < name.size() && name[i] == '"') {
      quoted = true;
      ++i;
      for (;;) {
        if (i >= name.size()) return std::nullopt;  // no closing quote
        if (name[i] == '"') {
          if (i + 1 < name.size() && name[i + 1] == '"') {
            part += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        part += name[i++];
      }
    } else {
      while (i < name.size() && name[i] != '.') {
        if (name[i] == '"') return std::nullopt;  // a quote inside an unquoted part
        part += name[i++];
      }
    }
    // An empty part, as in a..b or "", fails the parse.
    if (part.empty()) return std::nullopt;
    parts.push_back(std::move(part));
    if (i == name.size()) break;
    if (name[i] != '.') return std::nullopt;  // text after a closing quote
    ++i;
  }
  if (!quoted || parts.size() > 2) return std::nullopt;
  // '"My.T"' gives an empty schema and My.T; 'public."A""B"' gives public and A"B; 'a.b' gives
  // nullopt because nothing is quoted.
  if (parts.size() == 1) return std::make_pair(std::string(), parts[0]);
  return std::make_pair(parts[0], parts[1]);
}

std::string TableNameFor(const std::string& schema, const std::string& name) {
  const std::string plain = schema + "." + name;
  // The plain form is kept only when splitting it again gives back these parts: no dot in schema,
  // and nothing SplitQuotedTableName would read as quoted. Schema s and name a.b stay s.a.b, which
  // splits at the first dot.
  if (schema.find('.') == std::string::npos && !SplitQuotedTableName(plain)) return plain;
  // Otherwise each part holding a dot or a quote is quoted: schema my.s and name t give "my.s".t,
  // which SplitQuotedTableName reads back as my.s and t.
  const auto part = [](const std::string& p) {
    return p.find_first_of(".\"") == std::string::npos ? p : QuoteIdentifier(p);
  };
  return part(schema) + "." + part(name);
}

std::string QuoteTableNameFor(const std::string& name, bool useSchemas) {
  // Without schemas the whole text, dots included, is one identifier.
  if (!useSchemas) return QuoteIdentifier(name);
  if (const auto parts = SplitQuotedTableName(name))
    return parts->first.empty() ? QuoteIdentifier(parts->second)
                                : QuoteIdentifier(parts->first) + "." + QuoteIdentifier(parts->second);
  std::size_t dot = name.find('.');
  // A plain single name is left as typed; anything else is quoted, so the server keeps its case
  // and characters.
  if (dot == std::string::npos) return IsPlainIdentifier(name) ? name : QuoteIdentifier(name);
  // An unquoted dotted name splits at its first dot: public.Orders becomes "public"."Orders", and
  // s.a.b becomes "s"."a.b".
  return QuoteIdentifier(std::string_view(name).substr(0, dot)) + "." +
         QuoteIdentifier(std::string_view(name).substr(dot + 1));
}

int ServerVersionFromText(const std::string& versionText) {
  std::string s = versionText;
  std::size_t on = s.find("on");
  // Dropping the text from the first "on" leaves only the version part of a string such as
  // PostgreSQL 9.6.3 on followed by the platform.
  if (on != std::string::npos) s.erase(on);
  std::size_t i = 0;
  int run = 0;
  while (i < s.size()) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++i;
      ++run;
    } else {
      s.erase(i, 1);
      // When a one-digit run ends at a non-digit, a 0 is put before it. "9.6.3 " becomes 090603,
      // cut to 0906, that is 906, and "10.4 " gives 1004.
      if (run == 1) {
        s.insert(i - 1, 1, '0');
        ++i;
      }
      run = 0;
    }
  }
  // Only the first four digits count, two for the major and two for the minor.
  s = s.substr(0, 4);
  return s.empty() ? 0 : std::stoi(s);
}

int ServerVersionFromNumber(int n) {
  if (n <= 0) return 0;
  int major = n / 10000;
  // 160002 gives 16 * 100 + 2 = 1602, and 90624 gives 9 * 100 + 6 = 906.
  int minor = n >= 100000 ? n % 100 : (n / 100) % 100;
  return major * 100 + minor;
}

// 703 gives 3 + 70 = 73, and 1602 gives 2 + 160 = 162.
int ServerVersionCode(int version) { return version % 10 + (version / 100) * 10; }

std::string TablesSql(bool useSchemas, bool showSystem, bool withViews, bool skipPartitions, bool rawNames) {
  // Casting to bytea makes the server send names as hex text whatever their bytes, which GetTables
  // decodes.
  const std::string relname = rawNames ? "c.relname::text::bytea" : "c.relname";
  const std::string nspname = rawNames ? "n.nspname::text::bytea" : "n.nspname";
  // Tables: ordinary, partitioned and foreign; views: plain and materialized. Tables come first.
  std::string kind = withViews ? "c.relkind IN ('r', 'p', 'f', 'v', 'm')" : "c.relkind IN ('r', 'p', 'f')";
  // relispartition exists only from version 10 on, and GetTables passes skipPartitions only for
  // such servers.
  if (skipPartitions) kind += " AND NOT c.relispartition";
  // Sorting by a boolean puts false first, so tables come before views, and the names sort within
  // each group.
  const std::string order = " ORDER BY c.relkind IN ('v', 'm')";
  if (useSchemas) {
    // The schema filter hides the system's tables; a user's table may well be named "pg_...".
    std::string filter =
        showSystem ? ""
                   : " AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND n.nspname !~ "
                     "'^pg_temp_'";
    // The columns are name, schema and kind, matching the indexes GetTables reads.
    return "SELECT " + relname + ", " + nspname + ", c.relkind FROM pg_class c, pg_namespace n WHERE " + kind +
           " AND c.relnamespace = n.oid" + filter + order + ", n.nspname, c.relname";
  }
  // Without schemas, system tables are told apart only by the pg_ prefix of their names.
  std::string filter = showSystem ? "" : " AND relname !~'^pg_'";
  return "SELECT " + relname + ", c.relkind FROM pg_class c WHERE " + kind + filter + order + ", c.relname";
}

std::string FieldListSql(const TStringList& lines) {
  std::string s = lines.Text();
  // cutAt removes from p up to, but not including, the last character of s, which stays; a keyword
  // in the last position is not cut.
  auto cutAt = [&s](std::size_t p) {
    if (p + 1 < s.size()) s.erase(p, s.size() - 1 - p);
  };
  // The searches are case-sensitive and find the first occurrence anywhere, even inside a longer
  // word. When where is found, limit, union and ; are not looked at.
  std::size_t p = s.find("where");
  if (p != std::string::npos) {
    cutAt(p);
  } else {
    // Each cut works on the text the one before left: limit first, then union, then ;.
    if ((p = s.find("limit")) != std::string::npos) cutAt(p);
    if ((p = s.find("union")) != std::string::npos) cutAt(p);
    if ((p = s.find(';')) != std::string::npos) cutAt(p);
  }
  // s = "select a from t where b\n" becomes "select a from t \n where 1 = 0".
  return s + " where 1 = 0";
}
