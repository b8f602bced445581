// SQL script exporter: optional header lines, an optional CREATE TABLE statement, one INSERT
// statement per row, optional COMMIT statements and footer lines. Every line ends with CR LF.
#pragma once
#include <string>
#include <string_view>

#include "Vorta.h"

class TVortaSQL : public TVortaAdvancedText {
public:
  TVortaSQL() = default;

  std::string TableName;
  int CommitRecCount = 0;        // a commit after every row whose RowCounter is a multiple of it
  bool CommitAfterScript = false;
  std::string CommitStatement = "COMMIT WORK;";
  bool CreateTable = false;
  char StatementTerm = ';';      // code 0 writes no terminator

  void BeginExport() override;
  void EndExport() override;
  std::string GetDataRow(bool formatted) override;
  void WriteDataRow() override;
  std::string GetColData(TVortaCol& cell) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  std::string fieldList_;
};

// A name as it reloads: bare when it matches [a-z_][a-z0-9_$]* and is no reserved word of
// PostgreSQL, else in double quotes with inner double quotes doubled.
std::string SQLIdentifier(std::string_view name);
// A table name: each part between dots as SQLIdentifier gives it (so a name of plain parts stays as
// typed); an empty name stays empty.
std::string SQLTableName(std::string_view name);
// A string literal: single quotes around, inner single quotes doubled.
std::string SQLString(std::string_view text);
// True for the reserved key words of PostgreSQL that cannot stand bare as a column name.
bool IsSQLReservedWord(std::string_view word);
