#include "PgConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "text.h"
#include "threads.h"

void PgConnDeleter::operator()(pg_conn* conn) const noexcept { PQfinish(conn); }
void PgResultDeleter::operator()(pg_result* res) const noexcept { PQclear(res); }

namespace {

bool EndsSession(const PGresult* res) {
  const char* severity = PQresultErrorField(res, PG_DIAG_SEVERITY_NONLOCALIZED);
  return severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
}

// The notices of the server are dropped, except the message with which it ends the session (a
// terminated backend, a shutdown), which arrives as a notice while no statement runs: it is kept
// as the reason the session was lost.
void KeepFarewell(void* farewell, const PGresult* res) {
  if (!EndsSession(res)) return;
  const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
  if (primary) *static_cast<std::string*>(farewell) = TrimMessage(primary);
}

// Keeps the server's message of a result that ends the session (a terminated backend, a shutdown).
void KeepEndingMessage(const PGresult* res, std::string* farewell) {
  if (!res || !farewell || !EndsSession(res)) return;
  if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) *farewell = TrimMessage(primary);
}

// A session found broken may still hold, received but not yet read, the message with which the
// server ended it: the client library takes the bytes in when a write fails (the server closed its
// end) and then marks the session broken without reading them. They are read here: while no statement
// runs the message reaches KeepFarewell, and as the answer to a running statement it ends that
// statement's results.
void ReadFarewell(PGconn* pg, std::string* farewell) {
  if (!pg || !farewell || !farewell->empty() || PQstatus(pg) == CONNECTION_OK) return;
  PQisBusy(pg);  // reads the messages received so far
  for (int i = 0; i < 16 && farewell->empty(); ++i) {
    PGresult* r = PQgetResult(pg);
    if (!r) break;
    KeepEndingMessage(r, farewell);
    PQclear(r);
  }
}

// Why a session was lost: the server's own last message where it sent one, else the library's text.
std::string LostMessage(PGconn* pg, std::string* farewell) {
  ReadFarewell(pg, farewell);
  if (farewell && !farewell->empty()) return *farewell;
  return pg ? TrimMessage(PQerrorMessage(pg)) : std::string();
}

bool IsLocalHost(const std::string& host) { return SameText(host, "localhost"); }

// The connect timeout in seconds that libpq resolved for a connection being started (its
// "connect_timeout" from the parameters, PGCONNECT_TIMEOUT or a service file), read as libpq reads it:
// 0 when none is set or the value is 0 or negative, at least 2 otherwise. A value that is not an
// integer fails as libpq's blocking connect fails on it.
int ConnectTimeout(PGconn* conn) {
  PQconninfoOption* options = PQconninfo(conn);
  std::string text;
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) text = o->val;
  PQconninfoFree(options);
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  long seconds = std::strtol(text.c_str(), &end, 10);
  while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == text.c_str() || (end && *end) || errno == ERANGE || seconds > INT_MAX || seconds < INT_MIN)
    throw EPgError("invalid integer value \"" + text + "\" for connection option \"connect_timeout\"");
  if (seconds <= 0) return 0;
  return seconds < 2 ? 2 : static_cast<int>(seconds);
}

}  // namespace

const std::string* TPgConnectParams::Find(std::string_view keyword) const {
  for (const auto& kv : Keywords)
    if (kv.first == keyword) return &kv.second;
  return nullptr;
}

TPgConnectParams BuildConnectParams(const std::string& host, const std::string& port,
                                    const std::string& login, const std::string& password,
                                    const std::string& database) {
  TPgConnectParams p;
  if (IsLocalHost(host)) {
    if (!port.empty() && port[0] == '/') {
      p.Keywords.emplace_back("host", port);
    } else if (!port.empty()) {
      p.Keywords.emplace_back("port", port);
    }
  } else {
    if (!host.empty()) p.Keywords.emplace_back("host", host);
    if (!port.empty()) p.Keywords.emplace_back("port", port);
  }
  if (!login.empty()) p.Keywords.emplace_back("user", login);
  if (!password.empty()) p.Keywords.emplace_back("password", password);
  if (!database.empty()) p.Keywords.emplace_back("dbname", database);
  p.Keywords.emplace_back("client_encoding", "UTF8");
  p.Keywords.emplace_back("fallback_application_name", "vantory");
  return p;
}

std::string TrimMessage(std::string_view message) {
  std::size_t n = message.size();
  while (n > 0 && (message[n - 1] == '\n' || message[n - 1] == '\r' || message[n - 1] == ' ')) --n;
  return std::string(message.substr(0, n));
}

std::string ConnectionAddress(const pg_conn* conn) {
  const char* host = conn ? PQhost(conn) : nullptr;
  const char* port = conn ? PQport(conn) : nullptr;
  return std::string(host ? host : "") + ", port " + (port ? port : "");
}

// The worker thread that reads ahead (see StartAhead). It touches the session only between Start
// and the moment it stops (running_ false), and hands over whole results under its lock.
class TPgConnection::TAhead {
public:
  TAhead() : thread_(StartSignalFreeThread([this] { Run(); })) {}
  ~TAhead() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  TAhead(const TAhead&) = delete;
  TAhead& operator=(const TAhead&) = delete;

  // Called while the worker is stopped.
  void Start(pg_conn* pg, std::string* farewell, std::string sql, std::int64_t fullRows, int depth) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      pg_ = pg;
      farewell_ = farewell;
      sql_ = std::move(sql);
      fullRows_ = fullRows;
      depth_ = depth > 0 ? depth : 1;
      running_ = true;
    }
    cv_.notify_all();
  }

  void Stop() noexcept {
    std::unique_lock<std::mutex> lock(mu_);
    if (!running_) return;
    stop_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !running_; });
    stop_ = false;
  }

  // The next result received (false when none waits and the worker has stopped): a result, or the
  // text of a failure to send the statement.
  bool Take(PgResultHandle& res, std::string& error) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return !queue_.empty() || !running_; });
    if (queue_.empty()) return false;
    Item& item = queue_.front();
    bytes_ -= item.Bytes;
    res = std::move(item.Res);
    error = std::move(item.Error);
    queue_.pop_front();
    lock.unlock();
    cv_.notify_all();
    return true;
  }

  void Clear() noexcept {
    Stop();
    std::lock_guard<std::mutex> lock(mu_);
    queue_.clear();
    bytes_ = 0;
  }

private:
  // Results waiting together take at most this many bytes before the worker waits (it always
  // reads one when none waits).
  static constexpr std::size_t kMaxBytes = 16u << 20;

  struct Item {
    PgResultHandle Res;
    std::string Error;
    std::size_t Bytes = 0;
  };

  bool MaySend() const { return queue_.empty() || (queue_.size() < static_cast<std::size_t>(depth_) && bytes_ < kMaxBytes); }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return quit_ || (running_ && (stop_ || MaySend())); });
      if (quit_) return;
      if (stop_) {
        running_ = false;
        cv_.notify_all();
        continue;
      }
      pg_conn* pg = pg_;
      lock.unlock();
      Item item;
      if (!PQsendQueryParams(pg, sql_.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        item.Error = LostMessage(pg, farewell_);
        if (item.Error.empty()) item.Error = "the statement could not be sent to the server";
      } else {
        // One statement gives one result; read on to the end so the session is free again. The
        // server's message ending the session is kept where it arrives, also after a complete result
        // (the session ended before the server was ready for the next statement): whatever statement
        // meets the loss first reports it.
        while (PGresult* r = PQgetResult(pg)) {
          KeepEndingMessage(r, farewell_);
          if (!item.Res) item.Res.reset(r);
          else PQclear(r);
        }
        if (item.Res) item.Bytes = PQresultMemorySize(item.Res.get());
      }
      const bool again = item.Res && PQresultStatus(item.Res.get()) == PGRES_TUPLES_OK &&
                         PQntuples(item.Res.get()) == fullRows_;
      lock.lock();
      bytes_ += item.Bytes;
      queue_.push_back(std::move(item));
      if (!again) running_ = false;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  std::size_t bytes_ = 0;
  pg_conn* pg_ = nullptr;
  std::string* farewell_ = nullptr;
  std::string sql_;
  std::int64_t fullRows_ = 0;
  int depth_ = 1;
  bool running_ = false;
  bool stop_ = false;
  bool quit_ = false;
  std::thread thread_;  // last: it starts once everything above is in place
};

TPgConnection::TPgConnection() = default;
TPgConnection::~TPgConnection() { DiscardAsync(); }
TPgConnection::TPgConnection(TPgConnection&&) noexcept = default;
TPgConnection& TPgConnection::operator=(TPgConnection&&) noexcept = default;

void TPgConnection::CloseIfChanged(const std::string& cur, const std::string& v) {
  if (cur != v) Close();
}

void TPgConnection::SetHost(const std::string& v) { CloseIfChanged(host_, v); host_ = v; }
void TPgConnection::SetPort(const std::string& v) { CloseIfChanged(port_, v); port_ = v; }
void TPgConnection::SetLogin(const std::string& v) { CloseIfChanged(login_, v); login_ = v; }
void TPgConnection::SetPassword(const std::string& v) { CloseIfChanged(password_, v); password_ = v; }
void TPgConnection::SetDatabase(const std::string& v) { CloseIfChanged(database_, v); database_ = v; }

void TPgConnection::Close() noexcept {
  DiscardAsync();
  conn_.reset();
  lostMessage_.clear();
}

void TPgConnection::RequireSession() {
  // What the server sent since the last statement is read before anything is sent: a session it
  // ended is reported with its own message, not with the failure of the next statement.
  NoticeLoss();
  if (conn_ && PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string msg = LostMessage(conn_.get(), farewell_.get());
    throw EPgError(msg.empty() ? std::string("the connection to the server was lost") : msg);
  }
  if (!conn_ && !lostMessage_.empty()) throw EPgError(lostMessage_);
  if (!conn_) Open();
}

void TPgConnection::FinishAsync() const noexcept {
  if (ahead_) ahead_->Stop();
}

void TPgConnection::StartAhead(std::string_view sql, std::int64_t fullRows, int depth) {
  DiscardAsync();
  RequireSession();
  if (!ahead_) ahead_ = std::make_unique<TAhead>();
  ahead_->Start(conn_.get(), farewell_.get(), std::string(sql), fullRows, depth);
}

PgResultHandle TPgConnection::TakeAhead() {
  PgResultHandle res;
  std::string error;
  if (!ahead_ || !ahead_->Take(res, error)) return res;
  if (!error.empty()) throw EPgError(std::move(error));
  // A failed result ends the reading ahead, so the worker no longer uses the session here.
  CheckResult(res);
  return res;
}

void TPgConnection::DiscardAsync() noexcept {
  if (ahead_) ahead_->Clear();
}

void TPgConnection::NoticeLoss() noexcept {
  if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) return;
  if (PQtransactionStatus(conn_.get()) == PQTRANS_ACTIVE) return;  // a statement's results are coming
  // A server that ended the session (a restart, a terminated backend) sent its last message and
  // closed its end: the first read takes the message, the next one meets the end and marks the
  // session broken. Neither waits, and a session that stands is left as it was.
  for (int i = 0; i < 2 && PQstatus(conn_.get()) == CONNECTION_OK; ++i)
    if (!PQconsumeInput(conn_.get())) break;
}

void TPgConnection::Open() {
  FinishAsync();
  NoticeLoss();
  if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) return;
  conn_.reset();
  lostMessage_.clear();
  TPgConnectParams params = BuildConnectParams(host_, port_, login_, password_, database_);
  std::vector<const char*> keys, values;
  for (const auto& kv : params.Keywords) {
    keys.push_back(kv.first.c_str());
    values.push_back(kv.second.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // Started without blocking so that notices are dropped from the first message on (a server can
  // send warnings while the session starts).
  auto farewell = std::make_unique<std::string>();  // outlives the connection below
  PgConnHandle conn(PQconnectStartParams(keys.data(), values.data(), 0));
  if (!conn) throw EPgError("out of memory while connecting to the server");
  PQsetNoticeReceiver(conn.get(), KeepFarewell, farewell.get());
  if (OnConnecting) OnConnecting(ConnectionAddress(conn.get()));
  if (PQstatus(conn.get()) != CONNECTION_BAD) {
    // libpq's connect timeout, as its blocking connect applies it: a limit on each server address
    // tried, counted again when the attempt moves on to another socket.
    const int timeout = ConnectTimeout(conn.get());
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline{};
    int lastSocket = -1;
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
      pollfd pfd{PQsocket(conn.get()), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
      if (pfd.fd < 0) break;
      int wait = -1;
      if (timeout > 0) {
        if (pfd.fd != lastSocket) {
          lastSocket = pfd.fd;
          deadline = Clock::now() + std::chrono::seconds(timeout);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw EPgError(TrimMessage(std::string(PQerrorMessage(conn.get())) + "timeout expired"));
        wait = static_cast<int>(left);
      }
      int ready = poll(&pfd, 1, wait);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;  // interrupted, or the time is up (checked above)
      st = PQconnectPoll(conn.get());
    }
  }
  if (PQstatus(conn.get()) != CONNECTION_OK) throw EPgError(TrimMessage(PQerrorMessage(conn.get())));
  conn_ = std::move(conn);
  farewell_ = std::move(farewell);
  try {
    ApplySessionSettings(true);
  } catch (...) {
    conn_.reset();
    throw;
  }
}

void TPgConnection::RestoreSessionSettings() {
  if (!settingsUnsure_ || !conn_) return;
  FinishAsync();
  if (TransactionFailed()) RollbackQuietly();
  ApplySessionSettings(false);
}

void TPgConnection::ApplySessionSettings(bool connected) {
  settingsUnsure_ = false;
  // Exact float digits: the shortest exact text from version 12 on, 17 significant digits before.
  // A table is read from its first block on, whatever another session's scan of it left behind.
  const char* floatDigits = PQserverVersion(conn_.get()) >= 120000 ? "1" : "3";
  const char* const fixed =
      "SELECT set_config('DateStyle', 'ISO, YMD', false), "
      "set_config('IntervalStyle', 'postgres', false), "
      "set_config('lc_monetary', 'C', false), "
      "set_config('bytea_output', 'hex', false), "
      "set_config('synchronize_seqscans', 'off', false), "
      "set_config('extra_float_digits', $1, false)";
  if (connected) {
    // The time zone and search path the session starts with (from the connection's options and the
    // role's and database's settings), which every later item starts with again.
    PgResultHandle res = ExecInTransaction(
        std::string(fixed) + ", current_setting('TimeZone'), current_setting('search_path')", {std::string(floatDigits)});
    startTimeZone_ = PQgetvalue(res.get(), 0, 6);
    startSearchPath_ = PQgetvalue(res.get(), 0, 7);
    return;
  }
  ExecInTransaction(std::string(fixed) + ", set_config('TimeZone', $2, false), set_config('search_path', $3, false)",
                    {std::string(floatDigits), startTimeZone_, startSearchPath_});
}

int TPgConnection::ServerVersionNumber() const { return conn_ ? PQserverVersion(conn_.get()) : 0; }

void TPgConnection::CheckResult(const PgResultHandle& res) const {
  if (!res) {
    throw EPgError(conn_ ? LostMessage(conn_.get(), farewell_.get()) : "not connected to a server");
  }
  switch (PQresultStatus(res.get())) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
      return;
    default:
      break;
  }
  const char* primary = PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY);
  const char* state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE);
  if (primary && farewell_ && EndsSession(res.get())) *farewell_ = TrimMessage(primary);
  std::string msg = primary ? TrimMessage(primary) : TrimMessage(PQresultErrorMessage(res.get()));
  // The library's own failure on a session the server ended: the server's message says why.
  if (!primary && conn_ && PQstatus(conn_.get()) != CONNECTION_OK && farewell_) {
    ReadFarewell(conn_.get(), farewell_.get());
    if (!farewell_->empty()) msg = *farewell_;
  }
  if (msg.empty() && conn_) msg = TrimMessage(PQerrorMessage(conn_.get()));
  if (msg.empty()) msg = PQresStatus(PQresultStatus(res.get()));
  // The server's detail and hint belong to the message, as psql shows them.
  if (primary) {
    if (const char* detail = PQresultErrorField(res.get(), PG_DIAG_MESSAGE_DETAIL))
      msg += "\nDETAIL: " + TrimMessage(detail);
    if (const char* hint = PQresultErrorField(res.get(), PG_DIAG_MESSAGE_HINT)) msg += "\nHINT: " + TrimMessage(hint);
  }
  throw EPgError(std::move(msg), state ? state : "");
}

PgResultHandle TPgConnection::ExecInTransaction(std::string_view sql,
                                                const std::vector<std::optional<std::string>>& params) {
  FinishAsync();
  RequireSession();
  std::string text(sql);
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PgResultHandle res;
  if (PQsendQueryParams(conn_.get(), text.c_str(), static_cast<int>(values.size()), nullptr,
                        values.empty() ? nullptr : values.data(), nullptr, nullptr, 0)) {
    // One statement gives one result: the first is the server's (an error from the server comes
    // before the end of a session it closed); read on to the end so the session is free again.
    while (PGresult* r = PQgetResult(conn_.get())) {
      KeepEndingMessage(r, farewell_.get());
      if (!res) res.reset(r);
      else PQclear(r);
    }
  }
  CheckResult(res);
  return res;
}

PgResultHandle TPgConnection::Exec(std::string_view sql,
                                   const std::vector<std::optional<std::string>>& params) {
  FinishAsync();
  // A new use, outside any transaction: a session that broke (also since its last statement) is
  // replaced by a new one.
  NoticeLoss();
  if (conn_ && PQstatus(conn_.get()) != CONNECTION_OK) conn_.reset();
  lostMessage_.clear();
  if (conn_ && TransactionFailed()) RollbackQuietly();
  return ExecInTransaction(sql, params);
}

PgResultHandle TPgConnection::ExecScript(std::string_view sql) {
  FinishAsync();
  RequireSession();
  std::string text(sql);
  PgResultHandle res(PQexec(conn_.get(), text.c_str()));
  CheckResult(res);
  return res;
}

std::optional<std::string> TPgConnection::QueryValue(
    std::string_view sql, const std::vector<std::optional<std::string>>& params) {
  PgResultHandle res = Exec(sql, params);
  if (PQntuples(res.get()) < 1 || PQnfields(res.get()) < 1 || PQgetisnull(res.get(), 0, 0))
    return std::nullopt;
  return std::string(PQgetvalue(res.get(), 0, 0), PQgetlength(res.get(), 0, 0));
}

void TPgConnection::NoteResult(const pg_result* res) noexcept { KeepEndingMessage(res, farewell_.get()); }

void TPgConnection::CommitTransaction() {
  FinishAsync();
  // What the server sent while the transaction waited is read first: a session it ended meanwhile
  // committed nothing, and its own message says why.
  NoticeLoss();
  if (!conn_)
    throw EPgError(lostMessage_.empty() ? std::string("the session was closed before its transaction was committed")
                                        : lostMessage_);
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string msg = LostMessage(conn_.get(), farewell_.get());
    throw EPgError(msg.empty() ? std::string("the connection to the server was lost") : msg);
  }
  switch (PQtransactionStatus(conn_.get())) {
    case PQTRANS_IDLE:
      return;  // the statements ended it themselves
    case PQTRANS_INERROR:
      throw EPgError("The transaction was rolled back after an error");
    default:
      break;
  }
  PgResultHandle res = ExecInTransaction("COMMIT");
  // The server answers a commit it could not make with a rollback.
  if (std::strcmp(PQcmdStatus(res.get()), "COMMIT") != 0)
    throw EPgError("The transaction was rolled back after an error");
}

bool TPgConnection::InTransaction() const {
  FinishAsync();
  if (!conn_) return false;
  PGTransactionStatusType s = PQtransactionStatus(conn_.get());
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

bool TPgConnection::TransactionFailed() const {
  FinishAsync();
  return conn_ && PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
}

void TPgConnection::RollbackQuietly() noexcept {
  DiscardAsync();
  if (!conn_) return;
  PGTransactionStatusType s = PQtransactionStatus(conn_.get());
  if (s == PQTRANS_IDLE) return;
  auto drop = [this] {
    // A session that broke is remembered as lost, so that nothing opens a new one in its place
    // until the next Open or Exec.
    if (PQstatus(conn_.get()) != CONNECTION_OK && lostMessage_.empty()) {
      lostMessage_ = LostMessage(conn_.get(), farewell_.get());
      if (lostMessage_.empty()) lostMessage_ = "the connection to the server was lost";
    }
    conn_.reset();
  };
  if (s == PQTRANS_ACTIVE || s == PQTRANS_UNKNOWN) {
    drop();
    return;
  }
  PgResultHandle res(PQexec(conn_.get(), "ROLLBACK"));
  KeepEndingMessage(res.get(), farewell_.get());
  if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK ||
      PQtransactionStatus(conn_.get()) != PQTRANS_IDLE)
    drop();
}

// --- TPgTransaction ---

TPgTransaction::~TPgTransaction() { Rollback(); }

void TPgTransaction::SetConnection(TPgConnection* connection) {
  if (connection == connection_) return;
  Rollback();
  connection_ = connection;
}

void TPgTransaction::Start(bool readOnly) {
  if (!connection_) throw EDatabaseError("Transaction has no connection");
  if (started_) Rollback();
  // Exec rolls back a transaction that an earlier failure left aborted.
  if (connection_->Connected() && connection_->InTransaction() && !connection_->TransactionFailed())
    connection_->RollbackQuietly();
  connection_->Exec(readOnly ? "BEGIN READ ONLY" : "BEGIN");
  started_ = true;
}

void TPgTransaction::Commit() {
  if (!started_) return;
  started_ = false;
  try {
    connection_->CommitTransaction();
  } catch (...) {
    connection_->RollbackQuietly();
    throw;
  }
}

void TPgTransaction::Rollback() noexcept {
  if (!started_) return;
  started_ = false;
  if (connection_) connection_->RollbackQuietly();
}

bool TPgTransaction::Active() const { return started_ && connection_ && connection_->InTransaction(); }
