// The rows of a query from a given row on, kept in a spool (platform's TRecordSpool) so that the data
// set can go back to them: one record per row, one string per field.
#pragma once
#include <cstdint>
#include <memory>

#include "PgRowReader.h"

class TPgRowSpool {
public:
  // A spool whose first row will be row `first` of the data set; raises EDatabaseError when its
  // temporary file cannot be made.
  TPgRowSpool(std::int64_t first, int fields);

  std::int64_t First() const { return first_; }
  // The row after the last one in the spool.
  std::int64_t End() const { return first_ + spool_.Count(); }
  // True when row `row` is in the spool.
  bool Holds(std::int64_t row) const { return row >= first_ && row < End(); }

  // Appends row `index` of a result as the next row; raises EDatabaseError when the file fails.
  void Append(const pg_result* res, int index);
  // Makes the spooled row `row` (which Holds) the current one; raises EDatabaseError when the file
  // fails.
  void Load(std::int64_t row, TPgRow& current);

private:
  std::int64_t first_;
  TRecordSpool spool_;
};

// A new spool, or none when its temporary file cannot be made.
std::unique_ptr<TPgRowSpool> TryPgRowSpool(std::int64_t first, int fields) noexcept;
