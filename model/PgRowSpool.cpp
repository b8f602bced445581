#include "PgRowSpool.h"

#include "dataset.h"

namespace {

// The spool's own errors reach the data set's user as the data set's.
template <class F>
void AsDatabaseError(F&& f) {
  try {
    f();
  } catch (const ESpoolError& e) {
    throw EDatabaseError(e.Message());
  }
}

TRecordSpool MakeSpool(int fields) {
  try {
    return TRecordSpool("vantory-rows", "the query's rows", fields);
  } catch (const ESpoolError& e) {
    throw EDatabaseError(e.Message());
  }
}

}  // namespace

TPgRowSpool::TPgRowSpool(std::int64_t first, int fields) : first_(first), spool_(MakeSpool(fields)) {}

void TPgRowSpool::Append(const pg_result* res, int index) {
  AsDatabaseError([&] {
    spool_.Append([res, index](int i, std::string_view& value) {
      const int len = PQgetlength(res, index, i);
      value = std::string_view(PQgetvalue(res, index, i), static_cast<std::size_t>(len));
      return len > 0 || !PQgetisnull(res, index, i);
    });
  });
}

void TPgRowSpool::Load(std::int64_t row, TPgRow& current) {
  AsDatabaseError([&] { spool_.Load(row - first_); });
  current.Spool = &spool_;
}

std::unique_ptr<TPgRowSpool> TryPgRowSpool(std::int64_t first, int fields) noexcept {
  try {
    return std::make_unique<TPgRowSpool>(first, fields);
  } catch (const std::exception&) {
    return nullptr;
  }
}
