#include "PgStreamReader.h"

#include <limits>

std::unique_ptr<TPgStreamReader> TPgStreamReader::Open(TPgQueryTransaction& transaction, const std::string& text,
                                                       bool uniDirectional, const TPgDescribe& describe) {
  TPgConnection& conn = *transaction.Connection();
  pg_conn* pg = conn.Handle();
  // Preparing runs nothing: a text of several statements (or one the server cannot parse) fails
  // here and runs as one script instead, which gives its own error where it has one.
  const bool prepared = transaction.Try([&] {
    PgResultHandle res(PQprepare(pg, "", text.c_str(), 0, nullptr));
    conn.CheckResult(res);
  });
  if (!prepared) return nullptr;
  if (!PQsendQueryPrepared(pg, "", 0, nullptr, nullptr, nullptr, 0))
    throw EPgError(TrimMessage(PQerrorMessage(pg)));
  auto reader = std::make_unique<TPgStreamReader>(transaction);
  PQsetSingleRowMode(pg);
  try {
    reader->ReceiveFirst(uniDirectional, describe);
  } catch (...) {
    reader->Abandon();
    throw;
  }
  return reader;
}

void TPgStreamReader::ReceiveFirst(bool uniDirectional, const TPgDescribe& describe) {
  TPgConnection& conn = *transaction_.Connection();
  // The first result names the fields: the first row, or the end of a statement without rows.
  PgResultHandle first(PQgetResult(conn.Handle()));
  const ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    DrainRows(false);
    conn.CheckResult(first);
  }
  fields_ = PQnfields(first.get());
  if (!uniDirectional) spool_ = std::make_unique<TPgRowSpool>(1, fields_);
  describe(first.get());
  if (st == PGRES_SINGLE_TUPLE) {
    received_ = 1;
    if (spool_) spool_->Append(first.get(), 0);
    live_ = std::move(first);
    TakeLive();
  } else {
    DrainRows(false);
    rowsDone_ = true;
    total_ = 0;
  }
}

void TPgStreamReader::TakeLive() {
  row_.Result = live_.get();
  row_.Index = 0;
  row_.Spool = nullptr;
}

bool TPgStreamReader::ReceiveRow() {
  if (rowsDone_) return false;
  TPgConnection& conn = *transaction_.Connection();
  PgResultHandle res(PQgetResult(conn.Handle()));
  const ExecStatusType st = res ? PQresultStatus(res.get()) : PGRES_TUPLES_OK;
  if (st == PGRES_SINGLE_TUPLE) {
    ++received_;
    if (spool_) spool_->Append(res.get(), 0);
    live_ = std::move(res);
    TakeLive();
    return true;
  }
  // The end of the rows, or a failure on the way: either way nothing more comes but the end.
  DrainRows(false);
  rowsDone_ = true;
  if (st != PGRES_TUPLES_OK) {
    statementFailed_ = true;
    broken_ = true;
    conn.CheckResult(res);
  }
  total_ = received_;
  return false;
}

void TPgStreamReader::DrainRows(bool cancel) noexcept {
  TPgConnection* conn = transaction_.Connection();
  if (!conn || !conn->Connected()) return;
  pg_conn* pg = conn->Handle();
  if (cancel) {
    if (PGcancel* c = PQgetCancel(pg)) {
      char err[256];
      PQcancel(c, err, sizeof err);
      PQfreeCancel(c);
    }
  }
  while (PGresult* r = PQgetResult(pg)) {
    conn->NoteResult(r);
    PQclear(r);
  }
}

void TPgStreamReader::StartSpool(std::int64_t first) {
  spool_ = std::make_unique<TPgRowSpool>(first, fields_);
  if (first == received_ && live_) spool_->Append(live_.get(), 0);
}

bool TPgStreamReader::Seek(std::int64_t row) {
  if (row < 1 || (total_ >= 0 && row > total_)) return false;
  return SeekRow(row);
}

bool TPgStreamReader::SeekRow(std::int64_t row) {
  if (row == received_ && live_ && received_ > 0) {
    TakeLive();
    return true;
  }
  if (row < received_) {
    if (!spool_ || !spool_->Holds(row))
      throw EDatabaseError("Operation not allowed on a unidirectional dataset");
    spool_->Load(row, row_);
    return true;
  }
  try {
    while (received_ < row)
      if (!ReceiveRow()) return false;
  } catch (...) {
    transaction_.Rollback();
    broken_ = true;
    throw;
  }
  TakeLive();
  return true;
}

std::int64_t TPgStreamReader::Count(std::int64_t at) {
  if (total_ >= 0) return total_;
  if (!spool_) StartSpool(at > 0 ? at : 1);
  SeekRow(std::numeric_limits<std::int64_t>::max());
  if (at > 0) SeekRow(at);
  return total_;
}

void TPgStreamReader::Bookmark(std::int64_t row) {
  if (!spool_) StartSpool(row);
}

void TPgStreamReader::Finish() {
  // A statement streamed row by row runs to its end, as it would have run as a whole; a failure in
  // the rows not read is the statement's failure.
  if (rowsDone_) return;
  rowsDone_ = true;
  TPgConnection& conn = *transaction_.Connection();
  if (!conn.Connected()) return;
  PgResultHandle failed;
  while (PgResultHandle res{PQgetResult(conn.Handle())}) {
    conn.NoteResult(res.get());
    const ExecStatusType st = PQresultStatus(res.get());
    if (!failed && st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
      failed = std::move(res);
  }
  if (failed) {
    statementFailed_ = true;
    broken_ = true;
    conn.CheckResult(failed);
  }
}

void TPgStreamReader::Abandon() noexcept {
  if (!rowsDone_) DrainRows(true);
  rowsDone_ = true;
}
