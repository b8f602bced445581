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
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "PgConnection.h"
#include "PgTypes.h"
#include "stringlist.h"

class TPgQuery : public TDataSet {
public:
  explicit TPgQuery(TPgTransaction* transaction = nullptr);
  ~TPgQuery() override;

  // The statement, a list of lines. A change takes effect at the next Open.
  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  // Table mode: the text is a table's "select * from" query (read-only cursor, no fallback). Cleared
  // with ClearSql.
  bool TableQuery() const { return tableQuery_; }
  void SetTableQuery(bool v) { tableQuery_ = v; }
  // Empties the SQL text, leaves table mode and clears UniDirectional.
  void ClearSql() { sql_.Clear(); tableQuery_ = false; UniDirectional = false; }

  // Set before Open: rows streamed one by one (see above) are spooled only from the first bookmark
  // on; going back before it raises EDatabaseError.
  bool UniDirectional = false;

  TPgTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TPgTransaction* t);

  // Rows per fetch of the cursor.
  int FetchBlockSize = 2000;

  // True when the open data set reads through a cursor.
  bool Streaming() const { return streaming_; }
  // True when the open data set receives the rows of a running statement one by one.
  bool RowByRow() const { return singleRow_; }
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
  static void ConvertFieldText(TPgTextKind kind, std::string_view value, std::string_view& text, std::string& scratch);
  TPgConnection& Conn() const;
  void BuildFields(pg_result* res);
  void OpenCursor(const std::string& text);
  bool TryOpenUserCursor(const std::string& text);
  void OpenFullResult(const std::string& text);
  // Runs one statement in single-row mode; false (the savepoint rolled back, nothing run) when the
  // text is not one statement the server can prepare.
  bool OpenRowByRow(const std::string& text);
  // Takes in the statement's next row as the live row; false at its end.
  bool ReceiveRow();
  // Reads and drops whatever the streamed statement still sends; cancels it first when asked.
  void DrainRows(bool cancel) noexcept;
  // Moves to row `row` (1-based) of a row-by-row data set; false when the statement has fewer rows.
  bool SeekRow(std::int64_t row);
  void StartSpool(std::int64_t first);
  // The value of a field of the current row: false for NULL.
  bool Cell(int index, std::string_view& value);
  // Fetches the block that starts at row `first` (1-based); false when there is no such row (the
  // current block stays).
  bool FetchBlock(std::int64_t first);
  // Cursor bookkeeping after a FETCH of m rows that began at row `first`; moved tells whether the
  // cursor was repositioned for it.
  void ApplyFetch(std::int64_t first, std::int64_t m, bool moved);
  // Reading ahead: while rows of the current block are exported, a worker thread fetches the next
  // blocks (TPgConnection::StartAhead). StartReadAhead starts it after the current block;
  // DropReadAhead stops it and takes the cursor's place from the blocks it fetched.
  void StartReadAhead();
  void DropReadAhead() noexcept;
  // A cursor's spool: from a bookmark on, the rows of every block fetched next to the rows spooled
  // so far are added (RecordFrom starts or continues it, SpoolBlock adds the current block's rows),
  // until the data set goes back (GotoBookmark, First from a later row). FromSpool makes a spooled row the current
  // one; where the spool cannot serve (or its file fails), the rows come from the server.
  void RecordFrom(std::int64_t row) noexcept;
  void SpoolBlock() noexcept;
  bool FromSpool(std::int64_t row) noexcept;
  void Fail() noexcept;
  void EndTransaction();

  TStringList sql_;
  bool tableQuery_ = false;
  TPgTransaction* transaction_;
  bool active_ = false;
  bool streaming_ = false;
  PgResultHandle block_;
  std::int64_t blockStart_ = 1;   // row number of the block's first row
  std::int64_t blockRows_ = 0;
  std::int64_t pos_ = 0;          // current row number, 0 when none
  bool eof_ = true;
  std::int64_t total_ = -1;       // number of rows when known
  std::int64_t cursorAt_ = 0;     // row the cursor stands on (0 before the first)
  std::int64_t aheadFirst_ = 0;   // first row of the next block read ahead, 0 when none
  std::vector<TPgTextKind> kinds_;

  // Row by row: rows received so far (the last of them is the live row, held in block_), whether
  // the statement has ended, and the spool of rows that can be gone back to.
  class TRowSpool;
  bool singleRow_ = false;
  bool rowsDone_ = false;
  std::int64_t received_ = 0;
  std::unique_ptr<TRowSpool> spool_;
  bool recording_ = false;  // a cursor's spool takes the rows of the blocks fetched
};
