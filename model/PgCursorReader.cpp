#include "PgCursorReader.h"

#include "text.h"

namespace {

const char* const kCursor = "vantory_cursor";

// Blocks the worker fetches ahead of the one being read.
constexpr int kAheadBlocks = 2;

std::string Num(std::int64_t v) { return std::to_string(v); }

}  // namespace

TPgCursorReader::TPgCursorReader(TPgQueryTransaction& transaction, int blockSize)
    : TPgRowReader(transaction), blockSize_(blockSize > 0 ? blockSize : 1) {}

std::unique_ptr<TPgCursorReader> TPgCursorReader::Open(TPgQueryTransaction& transaction, const std::string& text,
                                                       int blockSize, const TPgDescribe& describe) {
  auto reader = std::make_unique<TPgCursorReader>(transaction, blockSize);
  reader->Declare(text, describe);
  reader->StartReadAhead();
  return reader;
}

std::unique_ptr<TPgCursorReader> TPgCursorReader::TryOpen(TPgQueryTransaction& transaction, const std::string& text,
                                                          int blockSize, const TPgDescribe& describe) {
  auto reader = std::make_unique<TPgCursorReader>(transaction, blockSize);
  // Read-only inside its savepoint: a text that writes anything (a function such as nextval, a
  // data-modifying statement) fails here and then runs as written.
  const bool declared = transaction.Try([&] {
    transaction.Connection()->ExecInTransaction("SET LOCAL transaction_read_only = on");
    reader->Declare(text, describe);
  });
  if (!declared) return nullptr;
  reader->StartReadAhead();
  return reader;
}

std::string TPgCursorReader::Fetch() const {
  return std::string("FETCH FORWARD ") + Num(blockSize_) + " FROM " + kCursor;
}

void TPgCursorReader::Declare(const std::string& text, const TPgDescribe& describe) {
  TPgConnection& conn = *transaction_.Connection();
  conn.ExecInTransaction(std::string("DECLARE ") + kCursor + " SCROLL CURSOR FOR " + text);
  PgResultHandle first = conn.ExecInTransaction(Fetch());
  const std::int64_t m = PQntuples(first.get());
  fields_ = PQnfields(first.get());
  describe(first.get());
  ApplyFetch(1, m, false);
  block_ = std::move(first);
  blockStart_ = 1;
  blockRows_ = m;
  TakeBlockRow(1);
}

void TPgCursorReader::TakeBlockRow(std::int64_t row) {
  row_.Result = block_.get();
  row_.Index = static_cast<int>(row - blockStart_);
  row_.Spool = nullptr;
  retired_.reset();
}

bool TPgCursorReader::Seek(std::int64_t row) {
  if (InBlock(row)) {
    TakeBlockRow(row);
    return true;
  }
  if (FromSpool(row)) return true;
  return row >= 1 && (total_ < 0 || row <= total_) && FetchBlock(row);
}

void TPgCursorReader::ApplyFetch(std::int64_t first, std::int64_t m, bool moved) {
  if (m == blockSize_) {
    cursorAt_ = first - 1 + m;
  } else if (m > 0 || !moved) {
    // The cursor ran past the last row: the row count is known now.
    total_ = first - 1 + m;
    cursorAt_ = total_ + 1;
  } else {
    cursorAt_ = -1;  // somewhere past the end; the next fetch repositions
  }
}

void TPgCursorReader::StartReadAhead() {
  if (broken_ || aheadFirst_) return;
  // From the end of the current block on, while rows remain (also when going through them again).
  if (cursorAt_ != blockStart_ + blockRows_ - 1 || (total_ >= 0 && cursorAt_ >= total_)) return;
  transaction_.Connection()->StartAhead(Fetch(), blockSize_, kAheadBlocks);
  aheadFirst_ = cursorAt_ + 1;
}

void TPgCursorReader::DropReadAhead() noexcept {
  if (!aheadFirst_) return;
  if (TPgConnection* conn = transaction_.Connection()) {
    conn->StopAhead();
    // The blocks fetched ahead moved the cursor: its place follows from their rows.
    try {
      while (PgResultHandle res = conn->TakeAhead()) {
        const std::int64_t m = PQntuples(res.get());
        ApplyFetch(aheadFirst_, m, false);
        aheadFirst_ += m;
      }
    } catch (...) {
      cursorAt_ = -1;  // unknown: the next fetch repositions
      conn->DiscardAsync();
    }
  }
  aheadFirst_ = 0;
}

void TPgCursorReader::Break() noexcept {
  DropReadAhead();
  transaction_.Rollback();
  broken_ = true;
}

PgResultHandle TPgCursorReader::FetchAt(std::int64_t first) {
  TPgConnection& conn = *transaction_.Connection();
  if (aheadFirst_ == first) {
    if (PgResultHandle res = conn.TakeAhead()) {
      const std::int64_t m = PQntuples(res.get());
      ApplyFetch(first, m, false);
      aheadFirst_ = m == blockSize_ ? first + m : 0;
      return res;
    }
    aheadFirst_ = 0;
  }
  DropReadAhead();
  bool moved = false;
  if (cursorAt_ != first - 1) {
    conn.ExecInTransaction(std::string("MOVE ABSOLUTE ") + Num(first - 1) + " IN " + kCursor);
    cursorAt_ = first - 1;
    moved = true;
  }
  PgResultHandle res = conn.ExecInTransaction(Fetch());
  ApplyFetch(first, PQntuples(res.get()), moved);
  return res;
}

bool TPgCursorReader::FetchBlock(std::int64_t first) {
  if (broken_) return false;
  try {
    PgResultHandle res = FetchAt(first);
    const std::int64_t m = PQntuples(res.get());
    if (m == 0) return false;
    block_ = std::move(res);
    blockStart_ = first;
    blockRows_ = m;
    // The current row is the block's first before anything else can fail: the row before it lay in
    // the block just freed.
    TakeBlockRow(first);
    SpoolBlock();
    StartReadAhead();
    return true;
  } catch (...) {
    Break();
    throw;
  }
}

std::int64_t TPgCursorReader::Count(std::int64_t) {
  if (total_ >= 0) return total_;
  TPgConnection& conn = *transaction_.Connection();
  try {
    DropReadAhead();
    if (total_ >= 0) return total_;
    if (cursorAt_ < 0) {
      conn.ExecInTransaction(std::string("MOVE ABSOLUTE 0 IN ") + kCursor);
      cursorAt_ = 0;
    }
    PgResultHandle res = conn.ExecInTransaction(std::string("MOVE FORWARD ALL IN ") + kCursor);
    const std::int64_t moved = StrToInt64Def(PQcmdTuples(res.get()), 0);
    total_ = cursorAt_ + moved;
    cursorAt_ = total_ + 1;
  } catch (...) {
    Break();
    throw;
  }
  return total_;
}

void TPgCursorReader::Bookmark(std::int64_t row) { RecordFrom(row); }

void TPgCursorReader::RecordFrom(std::int64_t row) noexcept {
  if (broken_) return;  // no rows come any more
  recording_ = true;
  if (spool_ && row >= spool_->First() && row <= spool_->End()) {
    SpoolBlock();
    return;
  }
  // Not next to the rows spooled so far: the spool starts again at this row of the current block.
  spool_.reset();
  if (!InBlock(row) || !(spool_ = TryPgRowSpool(row, fields_))) {
    recording_ = false;  // no spool: going back reads the server again
    return;
  }
  SpoolBlock();
}

void TPgCursorReader::SpoolBlock() noexcept {
  if (!spool_ || !recording_ || !block_) return;
  const std::int64_t end = spool_->End();
  const std::int64_t blockEnd = blockStart_ + blockRows_;
  if (end < blockStart_ || end >= blockEnd) return;
  try {
    for (std::int64_t row = end; row < blockEnd; ++row)
      spool_->Append(block_.get(), static_cast<int>(row - blockStart_));
  } catch (const std::exception&) {
    DropSpool();  // the temporary file failed (a full disk): the rows come from the server again
  }
}

bool TPgCursorReader::FromSpool(std::int64_t row) noexcept {
  if (broken_ || !spool_ || !spool_->Holds(row)) return false;
  try {
    spool_->Load(row, row_);
  } catch (const std::exception&) {
    DropSpool();
    return false;
  }
  retired_.reset();
  return true;
}

void TPgCursorReader::DropSpool() noexcept {
  // The current row may be the spool's record (a failed write leaves it as it was): the spool is
  // kept until the reader moves to another row.
  if (row_.Spool) retired_ = std::move(spool_);
  spool_.reset();
  recording_ = false;
}
