// SQL script exporter: optional header lines, an optional CREATE TABLE statement, one INSERT
// statement per row, optional COMMIT statements and footer lines. Every line ends with CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"

class TMarkupRow;

class TVortaSQL : public TVortaAdvancedText {
public:
  TVortaSQL();

  // The table name written into the statements as it stands; when it is empty, SourceRelation is
  // written, or, when that is empty too, the name is built from SourceTableName (the exported item's
  // table or query name) and quoted as needed.
  std::string TableName;
  std::string SourceTableName;
  // The exported table as the server names it: schema and name, each quoted as the server quotes
  // identifiers; written as it stands.
  std::string SourceRelation;
  int CommitRecCount = 0;        // a commit after every row whose RowCounter is a multiple of it
  bool CommitAfterScript = false;
  std::string CommitStatement = "COMMIT WORK;";
  bool CreateTable = false;
  char StatementTerm = ';';      // code 0 writes no terminator

  void BeginExport() override;
  void EndExport() override;
  // Statements are built by BuildDataRow, which WriteDataRow calls directly; the cell and text
  // hooks are final so that a row reads the same whichever way it is asked for.
  std::string GetDataRow(bool formatted) final;
  void WriteDataRow() override;
  std::string GetColData(TVortaCol& cell) final;
  // Values are written as SQL literals of their raw texts.
  std::string NormalizeText(const std::string& text) final { return text; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  // TableName, else SourceRelation, else the quoted SourceTableName.
  std::string StatementTableName() const;
  // The INSERT statement of the current row into out (replacing its content).
  void BuildDataRow(bool formatted, TMarkupRow& row);
  // The cell's SQL literal and a comma, appended to out; isNull tells whether the source value is NULL.
  void AppendColData(const TVortaCol& cell, bool isNull, TMarkupRow& row);

  std::string fieldList_;
  std::vector<char> quotedNumbers_;  // per column: numbers written quoted (types without number literals)
  std::string insertHead_;   // "INSERT INTO table (fields) VALUES" for insertTable_ and fieldList_
  std::string insertTable_, insertSource_, insertRelation_;  // the names of insertHead_
  bool insertHeadValid_ = false;
  std::string rowText_;      // the statement being written, reused from row to row
  std::vector<char> nulls_;  // per cell of the row being written: the source value is NULL
};

// A name as it reloads: bare when it matches [a-z_][a-z0-9_$]* and is no reserved word of
// PostgreSQL, else in double quotes with inner double quotes doubled.
std::string SQLIdentifier(std::string_view name);
// A table name "schema.name" split at its first dot, each part as SQLIdentifier gives it (so a name
// of plain parts stays as typed); a name without a dot is one identifier; an empty name stays empty.
std::string SQLTableName(std::string_view name);
// A string literal: single quotes around, inner single quotes doubled.
std::string SQLString(std::string_view text);
// The same, appended to out.
void AppendSQLString(std::string_view text, std::string& out);
// True for the reserved key words of PostgreSQL that cannot stand bare as a column name.
bool IsSQLReservedWord(std::string_view word);
