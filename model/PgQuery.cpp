#include "PgQuery.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "files.h"
#include "locale.h"
#include "text.h"

namespace {

// The decimal separator of a kind's field text: only number texts take the locale's.
char TextSeparator(TPgTextKind kind) {
  return kind == TPgTextKind::Number || kind == TPgTextKind::Money ? FormatSettings().DecimalSeparator : '.';
}

const char* const kCursor = "vantory_cursor";
const char* const kSavepoint = "vantory_open";

std::string Num(std::int64_t v) { return std::to_string(v); }

int Positive(int blockSize) { return blockSize > 0 ? blockSize : 1; }

// Blocks the worker fetches ahead of the one being read.
constexpr int kAheadBlocks = 2;

}  // namespace

// Rows of the data set from row First() on, in a temporary file: per row the byte count of its body,
// then per field its length (-1 for NULL), then the values. Every kIndexStep-th row's place is kept,
// so that a bookmark is found by skipping at most that many rows.
class TPgQuery::TRowSpool {
public:
  explicit TRowSpool(std::int64_t first) : first_(first) {
    fd_ = CreateUnlinkedTemporary("vantory-rows");
    if (fd_ < 0) Fail("Cannot create a temporary file in " + TemporaryDirectory());
  }
  ~TRowSpool() { ::close(fd_); }
  TRowSpool(const TRowSpool&) = delete;
  TRowSpool& operator=(const TRowSpool&) = delete;

  std::int64_t First() const { return first_; }
  // The row after the last one in the spool.
  std::int64_t End() const { return first_ + rows_; }
  // True when row `row` is in the spool.
  bool Holds(std::int64_t row) const { return row >= first_ && row < first_ + rows_; }
  // True when the current row is the spooled row `row`.
  bool Current(std::int64_t row) const { return loaded_ == row; }
  void Forget() { loaded_ = 0; }

  // Appends row `row` of a result.
  void Append(const pg_result* res, int row, int nfields) {
    if (rows_ % kIndexStep == 0) index_.push_back(end_ + static_cast<std::uint64_t>(wbuf_.size()));
    std::uint64_t body = 4 * static_cast<std::uint64_t>(nfields);
    lensOut_.resize(static_cast<std::size_t>(nfields));
    for (int i = 0; i < nfields; ++i) {
      std::int32_t len = PQgetlength(res, row, i);
      if (len == 0 && PQgetisnull(res, row, i)) len = -1;
      lensOut_[static_cast<std::size_t>(i)] = len;
      if (len > 0) body += static_cast<std::uint64_t>(len);
    }
    Put(&body, sizeof body);
    Put(lensOut_.data(), 4 * static_cast<std::size_t>(nfields));
    for (int i = 0; i < nfields; ++i)
      if (lensOut_[static_cast<std::size_t>(i)] > 0)
        Put(PQgetvalue(res, row, i), static_cast<std::size_t>(lensOut_[static_cast<std::size_t>(i)]));
    ++rows_;
  }

  // Makes row `row` (which Holds) the current one.
  void Load(std::int64_t row, int nfields) {
    if (loaded_ == row) return;
    Flush();
    const std::int64_t k = row - first_;
    std::uint64_t off;
    if (loaded_ != 0 && k == loaded_ - first_ + 1) {
      off = nextOff_;
    } else {
      off = index_[static_cast<std::size_t>(k / kIndexStep)];
      for (std::int64_t skip = k % kIndexStep; skip > 0; --skip) {
        std::uint64_t body;
        ReadAt(off, &body, sizeof body);
        off += sizeof body + body;
      }
    }
    std::uint64_t body;
    ReadAt(off, &body, sizeof body);
    const std::uint64_t bodyAt = off + sizeof body;
    // A row within the read buffer is read where it is; a longer one is read whole.
    if (bodyAt >= rbufAt_ && bodyAt + body <= rbufAt_ + rbuf_.size()) {
      row_ = rbuf_.data() + (bodyAt - rbufAt_);
    } else {
      data_.resize(static_cast<std::size_t>(body));
      ReadAt(bodyAt, data_.data(), data_.size());
      row_ = data_.data();
    }
    lens_.resize(static_cast<std::size_t>(nfields));
    offs_.resize(static_cast<std::size_t>(nfields));
    std::size_t at = 4 * static_cast<std::size_t>(nfields);
    for (int i = 0; i < nfields; ++i) {
      std::memcpy(&lens_[static_cast<std::size_t>(i)], row_ + 4 * i, 4);
      offs_[static_cast<std::size_t>(i)] = at;
      if (lens_[static_cast<std::size_t>(i)] > 0) at += static_cast<std::size_t>(lens_[static_cast<std::size_t>(i)]);
    }
    loaded_ = row;
    nextOff_ = off + sizeof body + body;
  }

  bool Cell(int index, std::string_view& value) const {
    const std::int32_t len = lens_[static_cast<std::size_t>(index)];
    if (len < 0) {
      value = {};
      return false;
    }
    value = std::string_view(row_ + offs_[static_cast<std::size_t>(index)], static_cast<std::size_t>(len));
    return true;
  }

private:
  static constexpr std::int64_t kIndexStep = 1024;
  static constexpr std::size_t kChunk = 256 * 1024;

  [[noreturn]] static void Fail(const std::string& what) {
    throw EDatabaseError(what + ": " + std::strerror(errno));
  }

  void WriteAll(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(end_));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) Fail("Cannot write the temporary file of the query's rows");
      c += w;
      n -= static_cast<std::size_t>(w);
      end_ += static_cast<std::uint64_t>(w);
    }
  }

  void Put(const void* p, std::size_t n) {
    if (n >= kChunk) {
      Flush();
      WriteAll(p, n);
      return;
    }
    wbuf_.append(static_cast<const char*>(p), n);
    if (wbuf_.size() >= kChunk) Flush();
  }

  void Flush() {
    if (wbuf_.empty()) return;
    WriteAll(wbuf_.data(), wbuf_.size());
    wbuf_.clear();
  }

  void ReadAt(std::uint64_t off, void* dst, std::size_t n) {
    char* d = static_cast<char*>(dst);
    if (off >= rbufAt_ && off + n <= rbufAt_ + rbuf_.size()) {
      std::memcpy(d, rbuf_.data() + (off - rbufAt_), n);
      return;
    }
    if (n < kChunk) {
      rbuf_.resize(kChunk);
      std::size_t got = PreadSome(off, rbuf_.data(), kChunk);
      rbuf_.resize(got);
      rbufAt_ = off;
      if (got < n) Fail("The temporary file of the query's rows is short");
      std::memcpy(d, rbuf_.data(), n);
      return;
    }
    if (PreadSome(off, d, n) < n) Fail("The temporary file of the query's rows is short");
  }

  std::size_t PreadSome(std::uint64_t off, char* d, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd_, d + got, n - got, static_cast<off_t>(off + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail("Cannot read the temporary file of the query's rows");
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

  int fd_ = -1;
  std::int64_t first_;
  std::int64_t rows_ = 0;
  std::uint64_t end_ = 0;         // bytes written to the file
  std::string wbuf_;              // bytes not yet written, logically after end_
  std::vector<std::uint64_t> index_;
  std::string rbuf_;
  std::uint64_t rbufAt_ = 0;
  std::int64_t loaded_ = 0;       // the current row, 0 when none
  std::uint64_t nextOff_ = 0;     // the place of the row after it
  std::string data_;               // a row longer than the read buffer holds
  const char* row_ = nullptr;      // the current row's body, in rbuf_ or data_
  std::vector<std::int32_t> lensOut_;
  std::vector<std::int32_t> lens_;
  std::vector<std::size_t> offs_;
};

TPgQuery::TPgQuery(TPgTransaction* transaction) : transaction_(transaction) {}

TPgQuery::~TPgQuery() { Fail(); }

void TPgQuery::SetTransaction(TPgTransaction* t) {
  if (t == transaction_) return;
  Close();
  transaction_ = t;
}

TPgConnection& TPgQuery::Conn() const {
  if (!transaction_ || !transaction_->Connection())
    throw EDatabaseError("The query has no transaction bound to a connection");
  return *transaction_->Connection();
}

void TPgQuery::Inactive() {
  throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

std::string TPgQuery::CursorText(const std::string& sql) {
  std::size_t n = sql.size();
  while (n > 0 && (static_cast<unsigned char>(sql[n - 1]) <= ' ' || sql[n - 1] == ';')) --n;
  return sql.substr(0, n);
}

void TPgQuery::BuildFields(pg_result* res) {
  ClearFields();
  kinds_.clear();
  int n = PQnfields(res);
  kinds_.reserve(n);
  for (int i = 0; i < n; ++i) {
    TPgFieldInfo info = MapPgType(PQftype(res, i), PQfmod(res, i));
    TField& f = AddField(PQfname(res, i), info.DataType, info.Size);
    f.DisplayWidth = info.DisplayWidth;
    f.Alignment = info.Alignment;
    f.SQLType = std::move(info.SQLType);
    kinds_.push_back(info.TextKind);
  }
}

void TPgQuery::Open() {
  if (active_) return;
  TPgConnection& conn = Conn();
  std::string text = sql_.Text();
  if (CursorText(text).empty()) throw EDatabaseError("No SQL statement available");
  conn.Open();
  block_.reset();
  blockStart_ = 1;
  blockRows_ = 0;
  pos_ = 0;
  total_ = -1;
  cursorAt_ = 0;
  singleRow_ = false;
  rowsDone_ = false;
  received_ = 0;
  spool_.reset();
  recording_ = false;
  try {
    if (tableQuery_) {
      transaction_->Start(true);
      OpenCursor(text);
    } else {
      transaction_->Start(false);
      const std::string statement = CursorText(text);
      if (!TryOpenUserCursor(statement) && !OpenRowByRow(statement)) OpenFullResult(text);
    }
  } catch (...) {
    Fail();
    throw;
  }
  pos_ = blockRows_ > 0 ? 1 : 0;
  eof_ = blockRows_ == 0;
  active_ = true;
  try {
    StartReadAhead();
  } catch (...) {
    Fail();
    throw;
  }
}

void TPgQuery::OpenCursor(const std::string& text) {
  TPgConnection& conn = Conn();
  conn.ExecInTransaction(std::string("DECLARE ") + kCursor + " SCROLL CURSOR FOR " + text);
  streaming_ = true;
  cursorAt_ = 0;
  const int block = Positive(FetchBlockSize);
  PgResultHandle first = conn.ExecInTransaction(std::string("FETCH FORWARD ") + Num(block) + " FROM " + kCursor);
  std::int64_t m = PQntuples(first.get());
  if (m == block) {
    cursorAt_ = m;
  } else {
    total_ = m;
    cursorAt_ = m + 1;
  }
  BuildFields(first.get());
  block_ = std::move(first);
  blockStart_ = 1;
  blockRows_ = m;
}

bool TPgQuery::TryOpenUserCursor(const std::string& text) {
  TPgConnection& conn = Conn();
  conn.ExecInTransaction(std::string("SAVEPOINT ") + kSavepoint);
  try {
    // Read-only inside the savepoint: a text that writes anything (a function such as nextval, a
    // data-modifying statement) fails here and then runs as written.
    conn.ExecInTransaction("SET LOCAL transaction_read_only = on");
    OpenCursor(text);
    return true;
  } catch (const EPgError&) {
    if (!conn.Connected()) throw;
    block_.reset();
    streaming_ = false;
    total_ = -1;
    conn.ExecInTransaction(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
    return false;
  }
}

void TPgQuery::OpenFullResult(const std::string& text) {
  PgResultHandle res = Conn().ExecScript(text);
  streaming_ = false;
  BuildFields(res.get());
  blockRows_ = PQntuples(res.get());
  blockStart_ = 1;
  total_ = blockRows_;
  block_ = std::move(res);
}

bool TPgQuery::OpenRowByRow(const std::string& text) {
  TPgConnection& conn = Conn();
  pg_conn* pg = conn.Handle();
  // Preparing runs nothing: a text of several statements (or one the server cannot parse) fails
  // here and runs as one script instead, which gives its own error where it has one.
  PgResultHandle prepared(PQprepare(pg, "", text.c_str(), 0, nullptr));
  if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
    if (!conn.Connected() || PQstatus(pg) != CONNECTION_OK) conn.CheckResult(prepared);
    conn.ExecInTransaction(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
    return false;
  }
  if (!PQsendQueryPrepared(pg, "", 0, nullptr, nullptr, nullptr, 0))
    throw EPgError(TrimMessage(PQerrorMessage(pg)));
  singleRow_ = true;
  PQsetSingleRowMode(pg);
  if (!UniDirectional) spool_ = std::make_unique<TRowSpool>(1);
  // The first result names the fields: the first row, or the end of a statement without rows.
  PgResultHandle first(PQgetResult(pg));
  const ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    DrainRows(false);
    conn.CheckResult(first);
  }
  BuildFields(first.get());
  blockStart_ = 1;
  if (st == PGRES_SINGLE_TUPLE) {
    received_ = 1;
    blockRows_ = 1;
    if (spool_) spool_->Append(first.get(), 0, PQnfields(first.get()));
    block_ = std::move(first);
  } else {
    DrainRows(false);
    rowsDone_ = true;
    total_ = 0;
    blockRows_ = 0;
  }
  return true;
}

bool TPgQuery::ReceiveRow() {
  if (rowsDone_) return false;
  TPgConnection& conn = Conn();
  PgResultHandle res(PQgetResult(conn.Handle()));
  const ExecStatusType st = res ? PQresultStatus(res.get()) : PGRES_TUPLES_OK;
  if (st == PGRES_SINGLE_TUPLE) {
    ++received_;
    if (spool_) spool_->Append(res.get(), 0, PQnfields(res.get()));
    block_ = std::move(res);
    blockStart_ = received_;
    blockRows_ = 1;
    return true;
  }
  // The end of the rows, or a failure on the way: either way nothing more comes but the end.
  DrainRows(false);
  rowsDone_ = true;
  if (st != PGRES_TUPLES_OK) {
    singleRow_ = false;
    eof_ = true;
    conn.CheckResult(res);
  }
  total_ = received_;
  return false;
}

void TPgQuery::DrainRows(bool cancel) noexcept {
  if (!transaction_ || !transaction_->Connection() || !transaction_->Connection()->Connected()) return;
  pg_conn* pg = transaction_->Connection()->Handle();
  if (cancel) {
    if (PGcancel* c = PQgetCancel(pg)) {
      char err[256];
      PQcancel(c, err, sizeof err);
      PQfreeCancel(c);
    }
  }
  while (PGresult* r = PQgetResult(pg)) PQclear(r);
}

void TPgQuery::StartSpool(std::int64_t first) {
  spool_ = std::make_unique<TRowSpool>(first);
  if (first == received_ && block_) spool_->Append(block_.get(), 0, PQnfields(block_.get()));
}

bool TPgQuery::SeekRow(std::int64_t row) {
  if (row == received_ && block_ && received_ > 0) {
    if (spool_) spool_->Forget();
    pos_ = row;
    return true;
  }
  if (row < received_) {
    if (!spool_ || !spool_->Holds(row))
      throw EDatabaseError("Operation not allowed on a unidirectional dataset");
    spool_->Load(row, static_cast<int>(kinds_.size()));
    pos_ = row;
    return true;
  }
  try {
    while (received_ < row)
      if (!ReceiveRow()) return false;
  } catch (...) {
    transaction_->Rollback();
    eof_ = true;
    throw;
  }
  if (spool_) spool_->Forget();
  pos_ = row;
  return true;
}

void TPgQuery::ApplyFetch(std::int64_t first, std::int64_t m, bool moved) {
  const int block = Positive(FetchBlockSize);
  if (m == block) {
    cursorAt_ = first - 1 + m;
  } else if (m > 0 || !moved) {
    // The cursor ran past the last row: the row count is known now.
    total_ = first - 1 + m;
    cursorAt_ = total_ + 1;
  } else {
    cursorAt_ = -1;  // somewhere past the end; the next fetch repositions
  }
}

void TPgQuery::StartReadAhead() {
  if (!streaming_ || aheadFirst_) return;
  // From the end of the current block on, while rows remain (also when going through them again).
  if (cursorAt_ != blockStart_ + blockRows_ - 1 || (total_ >= 0 && cursorAt_ >= total_)) return;
  const int block = Positive(FetchBlockSize);
  Conn().StartAhead(std::string("FETCH FORWARD ") + Num(block) + " FROM " + kCursor, block, kAheadBlocks);
  aheadFirst_ = cursorAt_ + 1;
}

void TPgQuery::DropReadAhead() noexcept {
  if (!aheadFirst_) return;
  if (TPgConnection* conn = transaction_ ? transaction_->Connection() : nullptr) {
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

void TPgQuery::RecordFrom(std::int64_t row) noexcept {
  recording_ = true;
  if (spool_ && row >= spool_->First() && row <= spool_->End()) {
    SpoolBlock();
    return;
  }
  // Not next to the rows spooled so far: the spool starts again at this row of the current block.
  spool_.reset();
  if (row < blockStart_ || row >= blockStart_ + blockRows_) {
    recording_ = false;
    return;
  }
  try {
    spool_ = std::make_unique<TRowSpool>(row);
  } catch (const std::exception&) {
    recording_ = false;  // no spool: going back reads the server again
    return;
  }
  SpoolBlock();
}

void TPgQuery::SpoolBlock() noexcept {
  if (!spool_ || !recording_ || !block_) return;
  const std::int64_t end = spool_->End();
  const std::int64_t blockEnd = blockStart_ + blockRows_;
  if (end < blockStart_ || end >= blockEnd) return;
  const int nfields = static_cast<int>(kinds_.size());
  try {
    for (std::int64_t row = end; row < blockEnd; ++row)
      spool_->Append(block_.get(), static_cast<int>(row - blockStart_), nfields);
  } catch (const std::exception&) {
    // The temporary file failed (a full disk): the rows come from the server again.
    spool_.reset();
    recording_ = false;
  }
}

bool TPgQuery::FromSpool(std::int64_t row) noexcept {
  if (!streaming_ || !spool_ || !spool_->Holds(row)) return false;
  try {
    spool_->Load(row, static_cast<int>(kinds_.size()));
  } catch (const std::exception&) {
    spool_.reset();
    recording_ = false;
    return false;
  }
  pos_ = row;
  return true;
}

bool TPgQuery::FetchBlock(std::int64_t first) {
  if (!streaming_) return false;
  TPgConnection& conn = Conn();
  const int block = Positive(FetchBlockSize);
  try {
    PgResultHandle res;
    if (aheadFirst_ == first) {
      res = conn.TakeAhead();
      if (res) {
        const std::int64_t m = PQntuples(res.get());
        ApplyFetch(first, m, false);
        aheadFirst_ = m == block ? first + m : 0;
      } else {
        aheadFirst_ = 0;
      }
    }
    if (!res) {
      DropReadAhead();
      bool moved = false;
      if (cursorAt_ != first - 1) {
        conn.ExecInTransaction(std::string("MOVE ABSOLUTE ") + Num(first - 1) + " IN " + kCursor);
        cursorAt_ = first - 1;
        moved = true;
      }
      res = conn.ExecInTransaction(std::string("FETCH FORWARD ") + Num(block) + " FROM " + kCursor);
      ApplyFetch(first, PQntuples(res.get()), moved);
    }
    std::int64_t m = PQntuples(res.get());
    if (m == 0) return false;
    block_ = std::move(res);
    blockStart_ = first;
    blockRows_ = m;
    SpoolBlock();
    StartReadAhead();
    return true;
  } catch (...) {
    // The transaction is aborted: end it so that the session is clean for whatever comes next.
    DropReadAhead();
    transaction_->Rollback();
    streaming_ = false;
    eof_ = true;
    throw;
  }
}

void TPgQuery::Fail() noexcept {
  DropReadAhead();
  if (singleRow_ && !rowsDone_) DrainRows(true);
  singleRow_ = false;
  spool_.reset();
  recording_ = false;
  active_ = false;
  streaming_ = false;
  block_.reset();
  if (transaction_) transaction_->Rollback();
  ClearFields();
  kinds_.clear();
}

void TPgQuery::Close() {
  if (!active_) {
    ClearFields();
    kinds_.clear();
    return;
  }
  DropReadAhead();
  // A statement streamed row by row runs to its end, as it would have run as a whole.
  if (singleRow_ && !rowsDone_) DrainRows(false);
  singleRow_ = false;
  spool_.reset();
  recording_ = false;
  active_ = false;
  streaming_ = false;
  block_.reset();
  ClearFields();
  kinds_.clear();
  if (transaction_->Connection() && transaction_->Connection()->TransactionFailed())
    transaction_->Rollback();
  else
    transaction_->Commit();
}

bool TPgQuery::IsEmpty() {
  CheckActive();
  return total_ == 0 || (blockRows_ == 0 && total_ < 0);
}

void TPgQuery::First() {
  CheckActive();
  // Going back ends the spool's recording (an exporter's pass begins with First on the first row).
  if (pos_ > 1) recording_ = false;
  if (singleRow_) {
    eof_ = total_ == 0 || !SeekRow(1);
    if (eof_) pos_ = 0;
    return;
  }
  if ((blockStart_ == 1 && blockRows_ > 0) || FromSpool(1)) {
    pos_ = 1;
    eof_ = false;
    return;
  }
  if (total_ == 0 || !FetchBlock(1)) {
    pos_ = 0;
    eof_ = true;
    return;
  }
  pos_ = 1;
  eof_ = false;
}

void TPgQuery::Next() {
  CheckActive();
  if (eof_) return;
  if (singleRow_) {
    if (!SeekRow(pos_ + 1)) eof_ = true;
    return;
  }
  if (pos_ >= blockStart_ && pos_ < blockStart_ + blockRows_ - 1) {
    ++pos_;
    return;
  }
  if (total_ >= 0 && pos_ >= total_) {
    eof_ = true;
    return;
  }
  if (FromSpool(pos_ + 1)) return;
  if (FetchBlock(pos_ + 1))
    pos_ = blockStart_;
  else
    eof_ = true;
}

bool TPgQuery::Eof() {
  CheckActive();
  return eof_;
}

TBookmark TPgQuery::GetBookmark() {
  CheckActive();
  // A unidirectional data set spools from its first bookmark on, so that it can come back.
  if (singleRow_ && !spool_ && pos_ > 0) StartSpool(pos_);
  // A cursor's rows are spooled from a bookmark on, until the data set goes back into them.
  if (streaming_ && pos_ > 0) RecordFrom(pos_);
  return pos_;
}

void TPgQuery::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  recording_ = false;
  if (bookmark == 0) {  // the bookmark of an empty data set: no row
    pos_ = 0;
    eof_ = true;
    return;
  }
  if (singleRow_) {
    if (bookmark < 1 || (total_ >= 0 && bookmark > total_) || !SeekRow(bookmark))
      throw EDatabaseError("Record not found");
    eof_ = false;
    return;
  }
  if (bookmark >= blockStart_ && bookmark < blockStart_ + blockRows_) {
    pos_ = bookmark;
    eof_ = false;
    return;
  }
  if (FromSpool(bookmark)) {
    eof_ = false;
    return;
  }
  if (bookmark < 1 || (total_ >= 0 && bookmark > total_) || !FetchBlock(bookmark))
    throw EDatabaseError("Record not found");
  pos_ = bookmark;
  eof_ = false;
}

std::int64_t TPgQuery::RecordCount() {
  CheckActive();
  if (total_ >= 0) return total_;
  if (singleRow_) {
    // Counting reads the rest of the rows: they are spooled so that the current one stays.
    if (!spool_) StartSpool(pos_ > 0 ? pos_ : 1);
    const std::int64_t at = pos_;
    SeekRow(std::numeric_limits<std::int64_t>::max());
    if (at > 0) SeekRow(at);
    pos_ = at;
    return total_;
  }
  TPgConnection& conn = Conn();
  try {
    DropReadAhead();
    if (total_ >= 0) return total_;
    if (cursorAt_ < 0) {
      conn.ExecInTransaction(std::string("MOVE ABSOLUTE 0 IN ") + kCursor);
      cursorAt_ = 0;
    }
    PgResultHandle res = conn.ExecInTransaction(std::string("MOVE FORWARD ALL IN ") + kCursor);
    std::int64_t moved = StrToInt64Def(PQcmdTuples(res.get()), 0);
    total_ = cursorAt_ + moved;
    cursorAt_ = total_ + 1;
  } catch (...) {
    DropReadAhead();
    transaction_->Rollback();
    streaming_ = false;
    eof_ = true;
    throw;
  }
  return total_;
}

bool TPgQuery::FieldIsNull(int index) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  std::string_view value;
  return !Cell(index, value);
}

bool TPgQuery::Cell(int index, std::string_view& value) {
  if (spool_ && spool_->Current(pos_)) return spool_->Cell(index, value);
  if (pos_ == 0 || !block_) {
    value = {};
    return false;
  }
  const int row = static_cast<int>(pos_ - blockStart_);
  const int len = PQgetlength(block_.get(), row, index);
  value = std::string_view(PQgetvalue(block_.get(), row, index), static_cast<std::size_t>(len));
  // Only an empty value can be NULL.
  return len > 0 || !PQgetisnull(block_.get(), row, index);
}

std::string TPgQuery::FieldText(int index) {
  std::string out;
  ReadFieldText(index, out);
  return out;
}

void TPgQuery::ReadFieldText(int index, std::string& out) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  out.clear();
  // A NULL arrives as the empty text, whose field text is empty too: no separate test.
  std::string_view value;
  Cell(index, value);
  const TPgTextKind kind = kinds_[index];
  AppendPgFieldText(kind, value, TextSeparator(kind), out);
}

bool TPgQuery::ReadFieldValue(int index, std::string_view& text, std::string& scratch) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  std::string_view value;
  if (!Cell(index, value)) {
    text = {};
    return false;
  }
  const TPgTextKind kind = kinds_[static_cast<std::size_t>(index)];
  if (kind == TPgTextKind::Plain) {  // the usual case: the server's text as it is
    text = value;
    return true;
  }
  ConvertFieldText(kind, value, text, scratch);
  return true;
}

void TPgQuery::ConvertFieldText(TPgTextKind kind, std::string_view value, std::string_view& text,
                                std::string& scratch) {
  const char sep = TextSeparator(kind);
  if (PgFieldTextView(kind, value, sep, text)) return;
  scratch.clear();
  AppendPgFieldText(kind, value, sep, scratch);
  text = scratch;
}

void TPgQuery::DescribeStatement(const std::string& sql, const std::function<void(TField&)>& onField) {
  Close();
  TPgConnection& conn = Conn();
  conn.Open();
  if (conn.TransactionFailed()) conn.RollbackQuietly();
  PgResultHandle prepared(PQprepare(conn.Handle(), "", sql.c_str(), 0, nullptr));
  conn.CheckResult(prepared);
  PgResultHandle described(PQdescribePrepared(conn.Handle(), ""));
  conn.CheckResult(described);
  try {
    BuildFields(described.get());
    for (int i = 0; i < FieldCount(); ++i) onField(Fields(i));
  } catch (...) {
    ClearFields();
    kinds_.clear();
    throw;
  }
  ClearFields();
  kinds_.clear();
}

void TPgQuery::DescribeByRunning(const std::string& sql, const std::function<void(TField&)>& onField) {
  Close();
  TPgConnection& conn = Conn();
  try {
    transaction_->Start(false);
    PgResultHandle res = conn.ExecInTransaction(sql);
    transaction_->Rollback();
    BuildFields(res.get());
    for (int i = 0; i < FieldCount(); ++i) onField(Fields(i));
  } catch (...) {
    Fail();
    throw;
  }
  ClearFields();
  kinds_.clear();
}
