// The ways the query data set reads its rows, one reader per way behind one small interface: a
// server-side cursor fetched in blocks (PgCursorReader.h), a statement streamed row by row
// (PgStreamReader.h) and a whole result (PgResultReader.h). Rows are numbered from 1; the data set
// keeps its own place and asks its reader to make a row the current one.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include <libpq-fe.h>

#include "spool.h"

class TPgQueryTransaction;

// The reader's current row, read by the data set without a call into the reader: a row of a result,
// or the current record of a spool.
struct TPgRow {
  const pg_result* Result = nullptr;
  int Index = 0;
  const TRecordSpool* Spool = nullptr;  // set: the row is this spool's current record

  // The value of field `field`: false for NULL (or when there is no row).
  bool Cell(int field, std::string_view& value) const {
    if (Spool) return Spool->Field(field, value);
    if (!Result) {
      value = {};
      return false;
    }
    const int len = PQgetlength(Result, Index, field);
    value = std::string_view(PQgetvalue(Result, Index, field), static_cast<std::size_t>(len));
    // Only an empty value can be NULL.
    return len > 0 || !PQgetisnull(Result, Index, field);
  }
};

// Called once with the result that names the fields, while the reader opens.
using TPgDescribe = std::function<void(const pg_result*)>;

class TPgRowReader {
public:
  explicit TPgRowReader(TPgQueryTransaction& transaction) : transaction_(transaction) {}
  virtual ~TPgRowReader() = default;
  TPgRowReader(const TPgRowReader&) = delete;
  TPgRowReader& operator=(const TPgRowReader&) = delete;

  const TPgRow& Row() const { return row_; }
  // True while the rows come through a cursor, or one by one from a running statement.
  virtual bool Streaming() const { return false; }
  virtual bool RowByRow() const { return false; }
  // True once reading failed: the transaction is rolled back and no further rows come.
  bool Broken() const { return broken_; }

  // Makes row `row` the current one; false when there is no such row (the current row stays).
  virtual bool Seek(std::int64_t row) = 0;
  // The number of rows when known, else -1.
  virtual std::int64_t KnownCount() const = 0;
  // Finds out the number of rows; row `at` (0 for none) is the current one afterwards.
  virtual std::int64_t Count(std::int64_t at) = 0;
  // A bookmark is taken on row `row`, which the data set may come back to.
  virtual void Bookmark(std::int64_t row) { (void)row; }
  // The data set goes back to an earlier row.
  virtual void GoBack() {}
  // Ends reading as the data set closes: whatever the statement still does runs to its end. EPgError
  // where the statement fails in the rows not read.
  virtual void Finish() {}
  // Ends reading after a failure: a running statement is cancelled.
  virtual void Abandon() noexcept {}

protected:
  TPgQueryTransaction& transaction_;
  TPgRow row_;
  bool broken_ = false;
};
