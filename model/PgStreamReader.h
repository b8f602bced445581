// One statement streamed row by row (the client library's single-row mode): each row is received
// when the data set moves on to it. Rows received cannot be fetched again, so the reader keeps the
// rows it may have to go back to in a spool: every row, or for a UniDirectional data set the rows
// from the first bookmark on (going back before it raises EDatabaseError).
#pragma once
#include <memory>
#include <string>

#include "PgConnection.h"
#include "PgQueryTransaction.h"
#include "PgRowReader.h"
#include "PgRowSpool.h"

class TPgStreamReader final : public TPgRowReader {
public:
  // Starts the statement, prepared inside a savepoint; null (the savepoint rolled back, nothing run)
  // when text is not one statement the server can prepare.
  static std::unique_ptr<TPgStreamReader> Open(TPgQueryTransaction& transaction, const std::string& text,
                                               bool uniDirectional, const TPgDescribe& describe);
  explicit TPgStreamReader(TPgQueryTransaction& transaction) : TPgRowReader(transaction) {}

  bool Streaming() const override { return false; }
  bool RowByRow() const override { return !statementFailed_; }
  bool Seek(std::int64_t row) override;
  std::int64_t KnownCount() const override { return total_; }
  // Counting reads the rest of the rows: they are spooled so that row `at` can be read again.
  std::int64_t Count(std::int64_t at) override;
  // A unidirectional data set spools from its first bookmark on, so that it can come back.
  void Bookmark(std::int64_t row) override;
  void Finish() override;
  void Abandon() noexcept override;

private:
  // Takes in the first result (its first row, or the statement's end) after the statement is sent.
  void ReceiveFirst(bool uniDirectional, const TPgDescribe& describe);
  // Takes in the statement's next row as the live row; false at its end.
  bool ReceiveRow();
  // Makes the live row the current one.
  void TakeLive();
  // Reads and drops whatever the statement still sends; cancels it first when asked.
  void DrainRows(bool cancel) noexcept;
  void StartSpool(std::int64_t first);
  bool SeekRow(std::int64_t row);

  PgResultHandle live_;            // the last row received
  bool rowsDone_ = false;          // the statement has ended
  bool statementFailed_ = false;   // it ended with an error
  std::int64_t received_ = 0;
  std::int64_t total_ = -1;
  int fields_ = 0;
  std::unique_ptr<TPgRowSpool> spool_;
};
