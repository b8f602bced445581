// A whole result: a text of several statements runs as one script, and its last full result is
// the data set's rows, all in memory.
#pragma once
#include <string>

#include "PgConnection.h"
#include "PgQueryTransaction.h"
#include "PgRowReader.h"

class TPgResultReader final : public TPgRowReader {
public:
  // Runs text in the transaction and keeps its result.
  TPgResultReader(TPgQueryTransaction& transaction, const std::string& text, const TPgDescribe& describe);

  bool Seek(std::int64_t row) override;
  std::int64_t KnownCount() const override { return rows_; }
  std::int64_t Count(std::int64_t) override { return rows_; }

private:
  PgResultHandle result_;
  std::int64_t rows_ = 0;
};
