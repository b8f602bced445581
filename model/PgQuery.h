// The query data set: rows of a table or of a hand-written SQL text, read through the data set
// interface the exporters use.
//
// A table query streams its rows from a scrollable server-side cursor inside a read-only transaction,
// fetched in blocks of FetchBlockSize rows, the next blocks on a worker thread while the current one
// is read; only those few blocks are held in memory. From a bookmark on, the rows read are also kept
// in a spool (a temporary file, see below) until the data set goes back, so that a pass that is
// repeated (going back to the bookmark or to the first row) reads them from there; going back
// anywhere else moves the cursor. A hand-written text runs as written: the data set first tries to open
// a scrollable cursor over it (trailing blanks and ";" removed) inside a savepoint, in which the
// transaction is read-only; when that fails (several statements, FOR UPDATE, a data-modifying WITH,
// a function that writes such as nextval, anything that is not a query) the savepoint is rolled back
// and the text runs as written. A single statement then streams row by row (the client library's
// single-row mode); a text of several statements runs as one script for its last full result. The
// transaction commits when the data set closes (after the rest of a streamed statement's rows).
//
// Rows streamed one by one cannot be fetched again: the data set keeps the rows it may have to go
// back to in a spool, a temporary file (unlinked at once, so nothing is left behind). Normally every
// row is spooled; a UniDirectional data set spools only from the first bookmark taken on, which is
// what an export needs (it takes a bookmark before any pass it repeats).
//
// Each way of reading is a reader of its own (PgRowReader.h); this class is the data set over them.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>
#include "PgConnection.h"
#include "PgDateStyle.h"
#include "PgTypes.h"
#include "stringlist.h"

class TPgRowReader;
class TPgQueryTransaction;

class TPgQuery : public TDataSet {
public:
  explicit TPgQuery(TPgTransaction* transaction = nullptr);
  ~TPgQuery() override;

  // The statement, a list of lines. A change takes effect at the next Open.
  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  // Table mode: the text is a table's "select * from" query (read-only cursor, no fallback), of the
  // relation named (as the text names it; LearnComputedFields asks the catalogue by that name only for
  // a table without columns, whose rows tell no table). Cleared with ClearSql.
  bool TableQuery() const { return tableQuery_; }
  void SetTableQuery(bool v, std::string relation = std::string()) {
    tableQuery_ = v;
    tableRelation_ = std::move(relation);
  }
  // Empties the SQL text, leaves table mode and clears UniDirectional.
  void ClearSql() { sql_.Clear(); tableQuery_ = false; tableRelation_.clear(); UniDirectional = false; }

  // Set before Open: rows streamed one by one (see above) are spooled only from the first bookmark
  // on; going back before it raises EDatabaseError.
  bool UniDirectional = false;

  TPgTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TPgTransaction* t);

  // Rows per fetch of the cursor.
  int FetchBlockSize = 2000;

  // True when the open data set reads through a cursor.
  bool Streaming() const;
  // True when the open data set receives the rows of a running statement one by one.
  bool RowByRow() const;
  // The number of rows of the open result (moves the cursor to the end and back once when needed).
  std::int64_t RecordCount();
  std::int64_t RowCount() override { return RecordCount(); }

  // Builds the fields of the statement without running it (prepare and describe) and calls onField
  // for each. The data set is closed; the fields stay until the next Open, Close or Describe.
  void DescribeStatement(const std::string& sql, const std::function<void(TField&)>& onField);
  // The same from the result of running the statement inside a transaction that is rolled back
  // afterwards (for a text that cannot be prepared, made to return no rows).
  void DescribeByRunning(const std::string& sql, const std::function<void(TField&)>& onField);

  bool Active() const override { return active_; }
  void Open() override;
  void Close() override;
  bool IsEmpty() override;
  void First() override;
  void Next() override;
  bool Eof() override;
  TBookmark GetBookmark() override;
  void GotoBookmark(TBookmark bookmark) override;
  // A table item's generated columns, identity columns GENERATED ALWAYS and columns that own their
  // sequence, and the table's name as the server writes it (SourceRelation), asked of the catalogue
  // in one statement by the table's oid, once per opening. Not asked when the rows are described:
  // another statement in the transaction slows the server's reading of the cursor (a fifth, for a
  // million rows).
  void LearnComputedFields() override;
  std::string SourceRelation() const override { return sourceRelation_; }
  // Closes the open data set, committing its transaction (Close); EPgError where the commit fails.
  void CommitReading() override;
  // Ends the open data set's transaction by a rollback: a running statement is cancelled.
  void AbandonReading() noexcept override;
  bool FieldIsNull(int index) override;
  std::string FieldText(int index) override;
  void ReadFieldText(int index, std::string& out) override;
  // Views the fetched block (or the spool's row) wherever the field text is the server's text or a
  // part of it; only Booleans, money and numbers under another decimal separator use scratch.
  bool ReadFieldValue(int index, std::string_view& text, std::string& scratch) override;

  // The statement text a hand-written SQL becomes the cursor's query: trailing blanks and ";" removed.
  static std::string CursorText(const std::string& sql);

private:
  void CheckActive() const {
    if (!active_) Inactive();
  }
  [[noreturn]] static void Inactive();
  // The field text of a value of a kind other than Plain: a view of value, or of scratch.
  void ConvertFieldText(TPgTextKind kind, std::string_view value, std::string_view& text, std::string& scratch) const;
  // Appends the field text of a value of any kind to out.
  void AppendFieldText(TPgTextKind kind, std::string_view value, std::string& out) const;
  // After the statements ran (their rows are described in the DateStyle the server reports, ISO as
  // the session sets it unless the statements changed it): EDatabaseError naming the setting where a
  // column's dates cannot be read in that style without doubt.
  void ReadDatesInReportedStyle();
  TPgConnection& Conn() const;
  void BuildFields(const pg_result* res);
  // Begins the statement's transaction and opens the reader of its rows: a cursor, else the statement
  // streamed, else the whole result.
  std::unique_ptr<TPgRowReader> OpenReader(const std::string& text);
  // Makes row `row` the current one through the reader; false when there is none. A failure that
  // ends the reading leaves the data set at its end.
  bool Seek(std::int64_t row);
  // The value of a field of the current row: false for NULL.
  bool Cell(int index, std::string_view& value);
  void Fail() noexcept;
  void ClearReader() noexcept;

  TStringList sql_;
  bool tableQuery_ = false;
  std::string tableRelation_;
  TPgTransaction* transaction_;
  bool active_ = false;
  std::unique_ptr<TPgQueryTransaction> reading_;  // the open statement's transaction, outliving its reader
  std::unique_ptr<TPgRowReader> reader_;
  std::int64_t pos_ = 0;          // current row number, 0 when none
  bool eof_ = true;
  std::vector<TPgTextKind> kinds_;
  // A table item's fields by their table and column number, for LearnComputedFields.
  std::vector<std::pair<unsigned, int>> fieldSources_;
  bool computedLearnt_ = false;
  std::string sourceRelation_;  // learnt by LearnComputedFields
  // Per column: 'd' for a date or time stamp, 'z' for a time stamp with time zone, 0 for other types.
  std::vector<char> dateColumns_;
  TPgDateStyle dateStyle_;
};
