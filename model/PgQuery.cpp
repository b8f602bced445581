#include "PgQuery.h"

#include <libpq-fe.h>

#include "locale.h"
#include "text.h"

namespace {

const char* const kCursor = "vantory_cursor";
const char* const kSavepoint = "vantory_open";

std::string Num(std::int64_t v) { return std::to_string(v); }

int Positive(int blockSize) { return blockSize > 0 ? blockSize : 1; }

// Rows between two looks at the connection while a block is read ahead.
constexpr std::int64_t kPollRows = 64;

}  // namespace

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

void TPgQuery::CheckActive() const {
  if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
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
  try {
    if (tableQuery_) {
      transaction_->Start(true);
      OpenCursor(text);
    } else {
      transaction_->Start(false);
      if (!TryOpenUserCursor(CursorText(text))) OpenFullResult(text);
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
  if (!streaming_ || sentAhead_ || total_ >= 0) return;
  if (cursorAt_ != blockStart_ + blockRows_ - 1) return;
  Conn().SendInTransaction(std::string("FETCH FORWARD ") + Num(Positive(FetchBlockSize)) + " FROM " + kCursor);
  sentAhead_ = cursorAt_ + 1;
}

void TPgQuery::SettleReadAhead() {
  if (!sentAhead_) return;
  std::int64_t first = sentAhead_;
  sentAhead_ = 0;
  PgResultHandle res = Conn().TakeAsyncResult();
  ApplyFetch(first, PQntuples(res.get()), false);
  ahead_ = std::move(res);
  aheadFirst_ = first;
}

void TPgQuery::DropReadAhead() noexcept {
  if (sentAhead_ && transaction_ && transaction_->Connection()) transaction_->Connection()->DiscardAsync();
  sentAhead_ = 0;
  ahead_.reset();
  aheadFirst_ = 0;
}

bool TPgQuery::FetchBlock(std::int64_t first) {
  if (!streaming_) return false;
  TPgConnection& conn = Conn();
  try {
    SettleReadAhead();
    PgResultHandle res;
    if (ahead_ && aheadFirst_ == first) {
      res = std::move(ahead_);
    } else {
      ahead_.reset();
      bool moved = false;
      if (cursorAt_ != first - 1) {
        conn.ExecInTransaction(std::string("MOVE ABSOLUTE ") + Num(first - 1) + " IN " + kCursor);
        cursorAt_ = first - 1;
        moved = true;
      }
      res = conn.ExecInTransaction(std::string("FETCH FORWARD ") + Num(Positive(FetchBlockSize)) + " FROM " + kCursor);
      ApplyFetch(first, PQntuples(res.get()), moved);
    }
    std::int64_t m = PQntuples(res.get());
    if (m == 0) return false;
    block_ = std::move(res);
    blockStart_ = first;
    blockRows_ = m;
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
  if (blockStart_ == 1 && blockRows_ > 0) {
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
  if (pos_ < blockStart_ + blockRows_ - 1) {
    ++pos_;
    // Every so many rows, what has arrived of the block read ahead is taken in.
    if (sentAhead_ && pos_ % kPollRows == 0 && transaction_->Connection()) transaction_->Connection()->PollAsync();
    return;
  }
  if (total_ >= 0 && pos_ >= total_) {
    eof_ = true;
    return;
  }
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
  return pos_;
}

void TPgQuery::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  if (bookmark == 0) {  // the bookmark of an empty data set: no row
    pos_ = 0;
    eof_ = true;
    return;
  }
  if (bookmark >= blockStart_ && bookmark < blockStart_ + blockRows_) {
    pos_ = bookmark;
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
  TPgConnection& conn = Conn();
  try {
    SettleReadAhead();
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
  if (pos_ == 0 || !block_) return true;
  return PQgetisnull(block_.get(), static_cast<int>(pos_ - blockStart_), index) != 0;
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
  if (pos_ == 0 || !block_) return;
  int row = static_cast<int>(pos_ - blockStart_);
  // A NULL arrives as the empty text of length 0, whose field text is empty too: no separate test.
  std::string_view value(PQgetvalue(block_.get(), row, index),
                         static_cast<std::size_t>(PQgetlength(block_.get(), row, index)));
  // Only number texts take the locale's decimal separator.
  const TPgTextKind kind = kinds_[index];
  const bool number = kind == TPgTextKind::Number || kind == TPgTextKind::Money;
  AppendPgFieldText(kind, value, number ? FormatSettings().DecimalSeparator : '.', out);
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
