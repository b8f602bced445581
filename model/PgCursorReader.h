// Rows from a scrollable server-side cursor, fetched in blocks; only those few blocks are held in
// memory. Reading ahead: while rows of the current block are read, a worker thread fetches the next
// blocks (TPgConnection::StartAhead). From a bookmark on, the rows of every block fetched are also
// kept in a spool until the data set goes back, so that a pass that is repeated (going back to the
// bookmark or to the first row) reads them from there; going back anywhere else moves the cursor.
// Where the spool cannot serve (or its file fails), the rows come from the server.
#pragma once
#include <memory>
#include <string>

#include "PgConnection.h"
#include "PgQueryTransaction.h"
#include "PgRowReader.h"
#include "PgRowSpool.h"

class TPgCursorReader final : public TPgRowReader {
public:
  // A table's query: declares the cursor and fetches its first block.
  static std::unique_ptr<TPgCursorReader> Open(TPgQueryTransaction& transaction, const std::string& text,
                                               int blockSize, const TPgDescribe& describe);
  // A hand-written text: tries the cursor inside a savepoint, in which the transaction is read-only;
  // null (the savepoint rolled back) when the text cannot be a read-only cursor's query.
  static std::unique_ptr<TPgCursorReader> TryOpen(TPgQueryTransaction& transaction, const std::string& text,
                                                  int blockSize, const TPgDescribe& describe);
  TPgCursorReader(TPgQueryTransaction& transaction, int blockSize);

  bool Streaming() const override { return !broken_; }
  bool Seek(std::int64_t row) override;
  std::int64_t KnownCount() const override { return total_; }
  // Moves the cursor to its end to count the rows; the current row stays.
  std::int64_t Count(std::int64_t at) override;
  // The rows of the blocks fetched from the bookmark's row on are spooled.
  void Bookmark(std::int64_t row) override;
  // Ends the spool's recording.
  void GoBack() override { recording_ = false; }
  void Finish() noexcept override { DropReadAhead(); }
  void Abandon() noexcept override { DropReadAhead(); }

private:
  void Declare(const std::string& text, const TPgDescribe& describe);
  bool InBlock(std::int64_t row) const { return row >= blockStart_ && row < blockStart_ + blockRows_; }
  // Makes row `row` of the current block the current one.
  void TakeBlockRow(std::int64_t row);
  // Fetches the block that starts at row `first`; false when there is no such row (the current
  // block stays).
  bool FetchBlock(std::int64_t first);
  // The block at `first`: from the blocks read ahead when they begin there, else a FETCH.
  PgResultHandle FetchAt(std::int64_t first);
  // Cursor bookkeeping after a FETCH of m rows that began at row `first`; moved tells whether the
  // cursor was repositioned for it.
  void ApplyFetch(std::int64_t first, std::int64_t m, bool moved);
  // Starts the worker after the current block; DropReadAhead stops it and takes the cursor's place
  // from the blocks it fetched.
  void StartReadAhead();
  void DropReadAhead() noexcept;
  // The failure of a command on the cursor: the transaction is aborted, so it ends here, so that
  // the session is clean for whatever comes next.
  void Break() noexcept;
  // The spool: RecordFrom starts or continues it at a row, SpoolBlock adds the current block's rows
  // next to the rows spooled so far, FromSpool makes a spooled row the current one.
  void RecordFrom(std::int64_t row) noexcept;
  void SpoolBlock() noexcept;
  bool FromSpool(std::int64_t row) noexcept;
  void DropSpool() noexcept;
  std::string Fetch() const;

  int blockSize_;
  int fields_ = 0;
  PgResultHandle block_;
  std::int64_t blockStart_ = 1;   // row number of the block's first row
  std::int64_t blockRows_ = 0;
  std::int64_t total_ = -1;       // number of rows when known
  std::int64_t cursorAt_ = 0;     // row the cursor stands on (0 before the first, -1 unknown)
  std::int64_t aheadFirst_ = 0;   // first row of the next block read ahead, 0 when none
  std::unique_ptr<TPgRowSpool> spool_;
  std::unique_ptr<TPgRowSpool> retired_;  // a dropped spool whose record is still the current row
  bool recording_ = false;        // the spool takes the rows of the blocks fetched
};
