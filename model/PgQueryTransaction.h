// The transaction one opening of the query data set reads in, and the savepoints a hand-written text is
// tried under, owned together. The transaction begins with the object (read-only for a table's query)
// and ends exactly once: Commit when the data set closes, Rollback after a failure, and a rollback
// when the object goes away unended (an error while opening, the data set destroyed).
//
// Each way of reading a hand-written text is tried through Try, inside a savepoint of its own: an
// attempt the server refuses is rolled back to it, so that the transaction is usable again for the next
// way whichever ways were tried before.
#pragma once
#include <functional>

#include "PgConnection.h"

class TPgQueryTransaction {
public:
  TPgQueryTransaction(TPgTransaction& transaction, bool readOnly);
  ~TPgQueryTransaction();
  TPgQueryTransaction(const TPgQueryTransaction&) = delete;
  TPgQueryTransaction& operator=(const TPgQueryTransaction&) = delete;

  TPgConnection* Connection() const { return transaction_.Connection(); }

  // Runs attempt inside a new savepoint: true when it ran. False when the server refused it on a session
  // that stands: what it did is rolled back to the savepoint. Every other failure passes on.
  bool Try(const std::function<void()>& attempt);

  // Ends the transaction: commits what the statements did; a transaction that a failed statement
  // aborted (its error raised where it failed) is rolled back.
  void Commit();
  // Ends the transaction, undoing what the statements did.
  void Rollback() noexcept;

private:
  TPgTransaction& transaction_;
  bool ended_ = false;
};
