/*
 * Runs the text once as a script and keeps the whole result, so data set row n is result index n -
 * 1.
 */
#include "PgResultReader.h"

TPgResultReader::TPgResultReader(TPgQueryTransaction& transaction, const std::string& text,
                                 const TPgDescribe& describe)
    : TPgRowReader(transaction) {
  result_ = transaction.Connection()->ExecScript(text);
  describe(result_.get());
  rows_ = PQntuples(result_.get());
  row_.Result = result_.get();
}

bool TPgResultReader::Seek(std::int64_t row) {
  // Row 0 and rows past the end leave the current row unchanged.
  if (row < 1 || row > rows_) return false;
  row_.Index = static_cast<int>(row - 1);
  return true;
}
