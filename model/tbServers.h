// The one place where the program talks to PostgreSQL: one connection, one transaction and one query
// for the whole life of the program, and the routines built on them (connect, list databases and
// tables, point the query at a table or an SQL text, list fields, quote names).
#pragma once
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <string_view>
#include "PgConnection.h"
#include "PgQuery.h"
#include "stringlist.h"

// Called once per column by the field-list routines; the field belongs to ServerQuery and is valid
// only during the call.
using TFieldListEvent = std::function<void(TField&)>;

extern TPgConnection* ServerDatabase;
extern TPgTransaction* ServerTransaction;
extern TPgQuery* ServerQuery;
// The data set of the next export: ServerQuery once PrepareTableQuery or PrepareSqlQuery ran.
extern TPgQuery* ExportQuery;
// The environment variable "USER" read at program start; empty when it is not set.
extern std::string DefaultLogin;

void InitServerObjects();
void FreeServerObjects();
// Makes DatabaseName the current database (a different name closes the session) and opens the session.
void SelectDatabase(const std::string& DatabaseName);
// Takes the connection settings (a change of any of them closes the open session), opens the database
// "template1" (DatabaseName is not used) and reads the server's version.
void ConnectServer(const std::string& DatabaseName, const std::string& Host, const std::string& Port,
                   const std::string& Login, const std::string& Password);
void GetDatabases(TStringList& List);
// Tables (ordinary, partitioned and foreign) and, with WithViews, views (plain and materialized) of the
// current database as "schema.name" (as TableNameFor writes them), tables first; each entry's object is
// 1 for a view. SkipPartitions leaves out the partitions of partitioned tables (their parent stands for
// them).
void GetTables(TStringList& List, bool ShowSystem, bool WithViews, bool SkipPartitions = false);
void PrepareTableQuery(const std::string& TableName);
void PrepareSqlQuery(const TStringList& Lines);
void GetQueryFields(const std::string& DatabaseName, const TStringList& Lines, const TFieldListEvent& OnField);
void GetTableFields(const std::string& DatabaseName, const std::string& TableName, const TFieldListEvent& OnField);
std::string QuoteTableName(const std::string& Name);
// The tables and views of the current database ("schema.name") whose schema and name equal those
// of TableName (read as QuoteTableName reads it) without regard to letter case; at most five.
std::vector<std::string> TablesMatchingInAnyCase(const std::string& TableName);
// The server's version as major * 100 + minor (704 for 7.4.1, 1005 for 10.5, 1504 for 15.4).
int GetServerVersion();
void ReadDefaultLogin();
void ClearDefaultLogin();

// --- The rules behind the routines, usable on their own ---

// True after ConnectServer reached a server with schemas (7.3 and later).
bool ServerUsesSchemas();
// Letters, digits, "_" and "$", not starting with a digit (ASCII only).
bool IsPlainIdentifier(std::string_view name);
// The name in double quotes, inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// QuoteTableName's rule: with schemas, "schema.name" is split at the first dot and each part quoted;
// a name without a dot stays as written when it is a plain identifier and is quoted otherwise; without
// schemas the whole name is quoted.
// A name holding a double-quoted part is read as psql reads it: "schema"."name", schema."name",
// "name" and the like, each quoted part taken exactly ("" for a quote), an unquoted part as written.
std::string QuoteTableNameFor(const std::string& name, bool useSchemas);
// The schema (empty when none is given) and the name of a table name written as psql writes it,
// with at least one double-quoted part; nullopt when the name is not of that form (it is then
// read literally).
std::optional<std::pair<std::string, std::string>> SplitQuotedTableName(std::string_view name);
// A schema and name as a table name that QuoteTableNameFor (with schemas) reads back to the same two:
// "schema.name" as they stand where that reads back so; else each part that holds a dot or a double
// quote is double-quoted as psql writes it ("" for a quote).
std::string TableNameFor(const std::string& schema, const std::string& name);
// The version from the text of "select version()": the text before the first "on", each run of one
// digit padded to two, the first four digits (0 when there is none).
int ServerVersionFromText(const std::string& versionText);
// The version from the server's version number (150004 gives 1504, 90624 gives 906).
int ServerVersionFromNumber(int serverVersionNumber);
// The code handed to the connection: v mod 10 + (v div 100) * 10.
int ServerVersionCode(int version);
// The statement GetTables runs; rawNames: the names as the bytes they are stored as (hex text).
std::string TablesSql(bool useSchemas, bool showSystem, bool withViews, bool skipPartitions = false,
                      bool rawNames = false);
// The text with every byte that starts no well-formed UTF-8 character written as "\x" and two
// upper-case hexadecimal digits.
std::string EscapeInvalidUtf8(std::string_view s);
// The empty-result statement of a text that cannot be prepared: the lines joined with line feeds, cut
// before "where" or else at "limit", "union" and ";" (first occurrences, exact case, also inside longer
// words; the last character stays), followed by " where 1 = 0".
std::string FieldListSql(const TStringList& lines);
