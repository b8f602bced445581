// The PostgreSQL session: a connection opened from separate parameters, its transactions, and owned
// handles of the client library's connection and result objects. The client library's header stays
// inside the model's sources; this header only names its two structures.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "dataset.h"

struct pg_conn;
struct pg_result;

// A failure reported by the server or the client library. The message carries no trailing line break.
class EPgError : public EDatabaseError {
public:
  EPgError(std::string message, std::string sqlState = {})
      : EDatabaseError(std::move(message)), sqlState_(std::move(sqlState)) {}
  // The five-character SQLSTATE, empty when the failure did not come from the server.
  const std::string& SqlState() const noexcept { return sqlState_; }

private:
  std::string sqlState_;
};

struct PgConnDeleter { void operator()(pg_conn* conn) const noexcept; };
struct PgResultDeleter { void operator()(pg_result* res) const noexcept; };
using PgConnHandle = std::unique_ptr<pg_conn, PgConnDeleter>;
using PgResultHandle = std::unique_ptr<pg_result, PgResultDeleter>;

// The parameters handed to the client library for Host, Port, Login, Password and Database, one
// keyword each. The host "localhost" (any case) means the Unix socket: a port that begins with "/"
// names the socket's folder, a number the socket's port in the default folder, an empty port the
// defaults. Any other host is TCP to that host and port. An empty login or password is left out, so
// that PGUSER, PGPASSWORD and the password file apply.
struct TPgConnectParams {
  std::vector<std::pair<std::string, std::string>> Keywords;
  const std::string* Find(std::string_view keyword) const;
};
TPgConnectParams BuildConnectParams(const std::string& host, const std::string& port,
                                    const std::string& login, const std::string& password,
                                    const std::string& database);

// Removes trailing line breaks (and blanks) from a client library message.
std::string TrimMessage(std::string_view message);
// "<host>, port <port>" of a connection as the client library uses them (the socket folder for a
// local connection).
std::string ConnectionAddress(const pg_conn* conn);

// One session with the server. A change of Host, Port, Login, Password or Database closes an open
// session; the next Open starts a new one with the new settings. Move-only.
class TPgConnection {
public:
  TPgConnection();
  ~TPgConnection();
  TPgConnection(TPgConnection&&) noexcept;
  TPgConnection& operator=(TPgConnection&&) noexcept;
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  const std::string& Host() const { return host_; }
  const std::string& Port() const { return port_; }
  const std::string& Login() const { return login_; }
  const std::string& Database() const { return database_; }
  void SetHost(const std::string& v);
  void SetPort(const std::string& v);
  void SetLogin(const std::string& v);
  void SetPassword(const std::string& v);
  void SetDatabase(const std::string& v);

  // Called when Open has begun an attempt, before it waits for the server, with the address the
  // client library tries (ConnectionAddress).
  std::function<void(const std::string& address)> OnConnecting;

  bool Connected() const { return conn_ != nullptr; }
  // Opens a session with the current settings when none is open, or when the open one was lost
  // since its last statement (the server restarted): client encoding UTF8, DateStyle
  // ISO,YMD, IntervalStyle postgres, lc_monetary C, hex bytea text and exact float digits; server
  // notices are dropped. EPgError with the library's message on failure.
  void Open();
  void Close() noexcept;
  // Statements run as written may change the session's settings: MarkSettingsUnsure notes that they
  // ran, and RestoreSessionSettings then sets the settings Open sets again, and the time zone and
  // search path the session had after connecting, so that the next export item starts with them in
  // force. EPgError on failure.
  void MarkSettingsUnsure() { settingsUnsure_ = true; }
  void RestoreSessionSettings();

  // The server's version number (150004 for 15.4); 0 when not connected.
  int ServerVersionNumber() const;
  // The version code the catalogue layer hands over after connecting (kept, not used further).
  int ServerVersionCode = 0;

  // Runs one internal statement with text parameters (a null optional is NULL) through the extended
  // protocol, so that the text can never hold a second statement. Opens the session when needed (or
  // again when it broke) and first rolls back a transaction that an earlier failure left aborted, so
  // that every use starts on a clean session. EPgError with the server's message on failure.
  PgResultHandle Exec(std::string_view sql,
                      const std::vector<std::optional<std::string>>& params = {});
  // As Exec, inside the caller's own transaction: nothing is rolled back first (a savepoint's
  // recovery runs in the aborted transaction it repairs), and a session that broke is reported with
  // the library's text, never replaced (a cursor or a transaction does not survive a new session).
  // The same holds for ExecScript and StartAhead.
  PgResultHandle ExecInTransaction(std::string_view sql,
                                   const std::vector<std::optional<std::string>>& params = {});
  // Runs a text as written (any number of statements) and returns the last result. EPgError on failure.
  PgResultHandle ExecScript(std::string_view sql);
  // Runs one internal statement and returns the first column of the first row (nullopt for NULL or no row).
  std::optional<std::string> QueryValue(std::string_view sql,
                                        const std::vector<std::optional<std::string>>& params = {});

  // Commits the transaction open on the session. EPgError with the server's message where the server
  // refuses the commit (a deferred constraint) or ends it as a rollback, and where the session was
  // lost or closed since the transaction began (nothing was committed then). A transaction that the
  // statements run as written ended themselves leaves nothing to commit.
  void CommitTransaction();
  // Transaction state of the open session.
  bool InTransaction() const;
  bool TransactionFailed() const;
  // Rolls back whatever transaction is open; never throws (a failure closes the session).
  void RollbackQuietly() noexcept;

  // Reading ahead on a worker thread: StartAhead sends one internal statement (without parameters)
  // and a worker thread receives its result (the client library's parse included) while the caller
  // goes on. As long as a result has exactly fullRows rows, the worker runs the statement again,
  // whenever fewer than `depth` results (and not too many bytes of them) wait to be taken. The worker
  // has the session to itself while it runs: every other use of the session first stops it after the
  // statement it is running, and the results received stay for TakeAhead, so statements never
  // interleave.
  void StartAhead(std::string_view sql, std::int64_t fullRows, int depth);
  // The next result read ahead, in order (waits for it while the worker runs); null when none waits
  // and the worker has stopped. EPgError when that statement failed.
  PgResultHandle TakeAhead();
  // Stops the worker after the statement it is running; the results received stay for TakeAhead.
  void StopAhead() const noexcept { FinishAsync(); }
  // Stops the worker and drops the results waiting.
  void DiscardAsync() noexcept;

  pg_conn* Handle() const {
    FinishAsync();
    return conn_.get();
  }
  // Keeps the server's message of a result that ends the session, for whatever statement meets the
  // loss first (a caller that reads results itself passes on each one it drops).
  void NoteResult(const pg_result* res) noexcept;
  // Raises EPgError for a failed result (or a null one), with the server's message (its DETAIL and HINT on
  // lines of their own after it) and SQLSTATE.
  void CheckResult(const PgResultHandle& res) const;

private:
  void CloseIfChanged(const std::string& cur, const std::string& v);
  // Reads, without waiting, what the server sent since the last statement, so that a session the
  // server ended in the meantime shows as broken. Not while a statement runs.
  void NoticeLoss() noexcept;
  // The settings Open sets; connected: the session has just started, and its time zone and search
  // path are read; else they are set back to what they were then.
  void ApplySessionSettings(bool connected);
  // The session for a statement inside a transaction: opened when none was ever opened; a lost one
  // raises EPgError with the text of the loss.
  void RequireSession();
  // Stops the worker reading ahead (see StartAhead).
  void FinishAsync() const noexcept;
  class TAhead;

  // Declared before conn_: a move assignment ends the old worker before the old session closes (the
  // destructor stops the worker first).
  std::unique_ptr<TAhead> ahead_;
  std::string host_, port_, login_, password_, database_;
  // The server's message ending the session, when it sent one (declared before conn_, which refers
  // to it and is destroyed first).
  std::unique_ptr<std::string> farewell_;
  PgConnHandle conn_;
  bool settingsUnsure_ = false;
  std::string startTimeZone_, startSearchPath_;  // as the session had them after connecting
  std::string lostMessage_;  // why the session of a running transaction was lost (until the next Open or Exec)
};

// A transaction on a connection. Start opens it (read-only when asked); Commit and Rollback end it.
class TPgTransaction {
public:
  explicit TPgTransaction(TPgConnection* connection = nullptr) : connection_(connection) {}
  ~TPgTransaction();
  TPgTransaction(const TPgTransaction&) = delete;
  TPgTransaction& operator=(const TPgTransaction&) = delete;

  TPgConnection* Connection() const { return connection_; }
  void SetConnection(TPgConnection* connection);

  void Start(bool readOnly);
  void Commit();
  void Rollback() noexcept;
  bool Active() const;

private:
  TPgConnection* connection_;
  bool started_ = false;
};
