/*
 * Starts one TPgTransaction when constructed and ends it exactly once, by Commit, by Rollback or
 * from the destructor. Between those, Try runs attempts under savepoints that all share one name.
 */
#include "PgQueryTransaction.h"

#include <libpq-fe.h>

#include <string>

namespace {

const char* const kSavepoint = "vantory_open";

}  // namespace

TPgQueryTransaction::TPgQueryTransaction(TPgTransaction& transaction, bool readOnly) : transaction_(transaction) {
  transaction_.Start(readOnly);
}

TPgQueryTransaction::~TPgQueryTransaction() { Rollback(); }

bool TPgQueryTransaction::Try(const std::function<void()>& attempt) {
  TPgConnection& conn = *Connection();
  conn.ExecInTransaction(std::string("SAVEPOINT ") + kSavepoint);
  try {
    attempt();
    return true;
  } catch (const EPgError&) {
    // A session that is gone cannot roll back to the savepoint, so the error passes on; otherwise
    // control falls through to the rollback.
    if (!conn.Connected() || PQstatus(conn.Handle()) != CONNECTION_OK) throw;
  }
  conn.ExecInTransaction(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
  return false;
}

void TPgQueryTransaction::Commit() {
  if (ended_) return;
  // Set before ending, so the destructor's Rollback does nothing even when the commit throws.
  ended_ = true;
  if (Connection() && Connection()->TransactionFailed())
    transaction_.Rollback();
  else
    transaction_.Commit();
}

void TPgQueryTransaction::Rollback() noexcept {
  if (ended_) return;
  ended_ = true;
  transaction_.Rollback();
}
