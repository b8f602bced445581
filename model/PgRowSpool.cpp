/*
 * Numbers TRecordSpool's records as data set rows starting at first_, and turns its ESpoolError
 * into EDatabaseError.
 */
#include "PgRowSpool.h"

#include "dataset.h"

namespace {

// The spool's own errors reach the data set's user as the data set's.
template <class F>
decltype(auto) AsDatabaseError(F&& f) {
  try {
    return f();
  } catch (const ESpoolError& e) {
    throw EDatabaseError(e.Message());
  }
}

}  // namespace

TPgRowSpool::TPgRowSpool(std::int64_t first, int fields)
    : first_(first),
      spool_(AsDatabaseError([fields] { return TRecordSpool("vantory-rows", "the query's rows", fields); })) {}

void TPgRowSpool::Append(const pg_result* res, int index) {
  const TPgRow row{res, index};
  AsDatabaseError([&] { spool_.Append([&row](int i, std::string_view& value) { return row.Cell(i, value); }); });
}

void TPgRowSpool::Load(std::int64_t row, TPgRow& current) {
  // Records are counted from 0, so with first_ 5, data set row 7 is record 2.
  AsDatabaseError([&] { spool_.Load(row - first_); });
  current.Spool = &spool_;
}

// Any std::exception from the constructor yields null, so the caller can go on without a spool.
std::unique_ptr<TPgRowSpool> TryPgRowSpool(std::int64_t first, int fields) noexcept {
  try {
    return std::make_unique<TPgRowSpool>(first, fields);
  } catch (const std::exception&) {
    return nullptr;
  }
}
