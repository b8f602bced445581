/*
 * Runs a data set's SQL on the server and hands out its rows one at a time through a reader chosen
 * at Open. A table's query gets a cursor; a hand-written text gets a read-only cursor first, then
 * a streaming reader, then a reader that takes the whole result. Open builds the fields from the
 * first result through BuildFields, checks that the date columns can be read in the reported
 * DateStyle, and seeks row 1. First, Next, the bookmarks and RecordCount then move pos_ through
 * the reader. The reading transaction lives in reading_: Close commits it and Fail drops it, and
 * both clear the fields, kinds_ and dateColumns_.
 */
#include "PgQuery.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "PgCursorReader.h"
#include "PgQueryTransaction.h"
#include "PgResultReader.h"
#include "PgStreamReader.h"
#include "locale.h"

namespace {

// The decimal separator of a kind's field text: only number texts take the locale's.
char TextSeparator(TPgTextKind kind) {
  return kind == TPgTextKind::Number || kind == TPgTextKind::Money ? FormatSettings().DecimalSeparator : '.';
}

}  // namespace

TPgQuery::TPgQuery(TPgTransaction* transaction) : transaction_(transaction) {}

// Fail cannot throw, so destroying an open query abandons its reader and releases the reading
// transaction without calling Commit.
TPgQuery::~TPgQuery() { Fail(); }

void TPgQuery::SetTransaction(TPgTransaction* t) {
  if (t == transaction_) return;
  // Close runs before the switch, so an open reader's transaction is committed through the
  // transaction it was opened on.
  Close();
  transaction_ = t;
}

TPgConnection& TPgQuery::Conn() const {
  if (!transaction_ || !transaction_->Connection())
    throw EDatabaseError("The query has no transaction bound to a connection");
  return *transaction_->Connection();
}

void TPgQuery::Inactive() {
  throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

bool TPgQuery::Streaming() const { return reader_ && reader_->Streaming(); }

bool TPgQuery::RowByRow() const { return reader_ && reader_->RowByRow(); }

std::string TPgQuery::CursorText(const std::string& sql) {
  std::size_t n = sql.size();
  while (n > 0 && (static_cast<unsigned char>(sql[n - 1]) <= ' ' || sql[n - 1] == ';')) --n;
  return sql.substr(0, n);
}

void TPgQuery::BuildFields(const pg_result* res) {
  ClearFields();
  kinds_.clear();
  dateColumns_.clear();
  int n = PQnfields(res);
  kinds_.reserve(n);
  for (int i = 0; i < n; ++i) {
    constexpr Oid kDate = 1082, kTimestamp = 1114, kTimestamptz = 1184;
    const Oid type = PQftype(res, i);
    // 'd' marks a date or time stamp without zone, 'z' a time stamp with zone, and 0 any other
    // type; ReadDatesInReportedStyle and the StyledDate kind read these marks.
    dateColumns_.push_back(type == kDate || type == kTimestamp ? 'd' : type == kTimestamptz ? 'z' : 0);
    TPgFieldInfo info = MapPgType(type, PQfmod(res, i));
    TField& f = AddField(PQfname(res, i), info.DataType, info.Size);
    f.DisplayWidth = info.DisplayWidth;
    f.Alignment = info.Alignment;
    f.SQLType = std::move(info.SQLType);
    kinds_.push_back(info.TextKind);
  }
  // The style the server printed these rows in, as it reports it once the statements ran (no worker
  // reads ahead while the rows are described).
  const char* reported = PQparameterStatus(Conn().Handle(), "DateStyle");
  // A missing report is taken as ISO, so the texts pass through unchanged.
  dateStyle_ = TPgDateStyle::FromReport(reported ? reported : "ISO");
  fieldSources_.clear();
  computedLearnt_ = false;
  sourceRelation_.clear();
  // Source table and column numbers are kept only for a table's query; LearnComputedFields matches
  // them against the catalog.
  if (tableQuery_)
    for (int i = 0; i < n; ++i) fieldSources_.emplace_back(PQftable(res, i), PQftablecol(res, i));
  // In the SQL, German and Postgres styles only date columns without zone become StyledDate; zone
  // columns and an Unknown style are refused later by ReadDatesInReportedStyle.
  if (dateStyle_.Form == TPgDateStyle::ISO || dateStyle_.Form == TPgDateStyle::Unknown) return;
  for (std::size_t i = 0; i < kinds_.size(); ++i)
    if (dateColumns_[i] == 'd') kinds_[i] = TPgTextKind::StyledDate;
}

// One statement by the table's oid (a numeric text, as regclass reads it): the table's schema and name, each quoted as the server quotes
// identifiers, and (from version 10 on) its columns that the server computes, by number: generated
// columns (from version 12 on) and identity columns GENERATED ALWAYS; and the columns that take their
// values from a sequence they own (identity columns of either kind, serial columns). The name comes
// on every row, also on the one row of a table without such columns (whose column values are NULL).
void TPgQuery::LearnComputedFields() {
  // Runs at most once per described result, because BuildFields clears computedLearnt_.
  if (!active_ || computedLearnt_ || !tableQuery_) return;
  computedLearnt_ = true;
  Oid table = InvalidOid;
  // The first column that has a source table supplies the oid; columns that are not plain table
  // columns report InvalidOid and are skipped.
  for (std::size_t i = 0; i < fieldSources_.size() && table == InvalidOid; ++i) table = fieldSources_[i].first;
  // The table's oid as its rows tell it; a table without columns is looked up by its name.
  const std::string key = table != InvalidOid ? std::to_string(table) : tableRelation_;
  // With neither an oid nor a relation name nothing is looked up, and the fields keep their flags
  // as they are.
  if (key.empty()) return;
  TPgConnection& conn = Conn();
  const int version = conn.ServerVersionNumber();
  const std::string name =
      "SELECT pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname), ";
  const std::string relation =
      " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace";
  std::string sql;
  // Older servers get the same five columns, filled with NULLs, so the row loop below records only
  // the name.
  if (version < 100000) {
    sql = name + "NULL, NULL, NULL, NULL" + relation + " WHERE c.oid = $1::regclass";
  } else {
    // A serial column: a default of nextval and a sequence that the column owns.
    const std::string owns =
        " FROM pg_catalog.pg_attribute, LATERAL (SELECT attidentity <> '' OR ("
        "pg_catalog.pg_get_serial_sequence(attrelid::regclass::text, attname) IS NOT NULL AND EXISTS ("
        "SELECT 1 FROM pg_catalog.pg_attrdef WHERE adrelid = attrelid AND adnum = attnum "
        "AND pg_catalog.pg_get_expr(adbin, adrelid) LIKE 'nextval(%')) AS owns) AS o "
        "WHERE attrelid = c.oid AND attnum > 0 AND NOT attisdropped AND ";
    const std::string columns =
        version >= 120000
            ? "SELECT attnum, attgenerated <> '' AS generated, attidentity = 'a' AS identity, owns" + owns +
                  "(attgenerated <> '' OR attidentity = 'a' OR owns)"
            : "SELECT attnum, false AS generated, attidentity = 'a' AS identity, owns" + owns +
                  "(attidentity = 'a' OR owns)";
    sql = name + "a.attnum, a.generated, a.identity, a.owns" + relation + " LEFT JOIN LATERAL (" + columns +
          ") AS a ON true WHERE c.oid = $1::regclass";
  }
  // The key goes in as a parameter and is cast to regclass on the server, so either an oid text or
  // a name resolves.
  PgResultHandle kinds = conn.ExecInTransaction(sql, {key});
  for (int r = 0; r < PQntuples(kinds.get()); ++r) {
    // Every row carries the name, so the first is enough; a NULL column number is the one row of a
    // table without such columns.
    if (r == 0) sourceRelation_ = PQgetvalue(kinds.get(), r, 0);
    if (PQgetisnull(kinds.get(), r, 1)) continue;
    const int column = std::atoi(PQgetvalue(kinds.get(), r, 1));
    const bool generated = *PQgetvalue(kinds.get(), r, 2) == 't';
    const bool identity = *PQgetvalue(kinds.get(), r, 3) == 't';
    const bool ownsSequence = *PQgetvalue(kinds.get(), r, 4) == 't';
    for (std::size_t i = 0; i < fieldSources_.size(); ++i) {
      // Only fields whose source pair equals this table and column number get the flags; several
      // fields naming the same column are all marked.
      if (fieldSources_[i] != std::pair<unsigned, int>(table, column)) continue;
      Fields(static_cast<int>(i)).Generated = generated;
      Fields(static_cast<int>(i)).IdentityAlways = identity;
      Fields(static_cast<int>(i)).OwnsSequence = ownsSequence;
    }
  }
}

void TPgQuery::Open() {
  // Opening an active query does nothing and keeps its position.
  if (active_) return;
  TPgConnection& conn = Conn();
  std::string text = sql_.Text();
  if (CursorText(text).empty()) throw EDatabaseError("No SQL statement available");
  conn.Open();
  // An earlier hand-written text may have changed the settings the texts are read by.
  conn.RestoreSessionSettings();
  ClearReader();
  pos_ = 0;
  try {
    // A hand-written text may change the session's settings, so the connection is told they are
    // unsure before the text runs.
    if (!tableQuery_) conn.MarkSettingsUnsure();
    reader_ = OpenReader(text);
    // This runs inside the try, so a DateStyle the fields cannot be read in fails the open and
    // releases the reader and its transaction through Fail.
    ReadDatesInReportedStyle();
  } catch (...) {
    Fail();
    throw;
  }
  // pos_ 0 together with eof_ marks an empty result; otherwise row 1 is current.
  pos_ = reader_->Seek(1) ? 1 : 0;
  eof_ = pos_ == 0;
  active_ = true;
}

void TPgQuery::ReadDatesInReportedStyle() {
  if (dateStyle_.Form == TPgDateStyle::ISO) return;
  for (std::size_t i = 0; i < dateColumns_.size() && i < kinds_.size(); ++i) {
    if (!dateColumns_[i]) continue;
    const std::string setting = "the statements set DateStyle to \"" + dateStyle_.Reported + "\", ";
    const std::string column = Fields(static_cast<int>(i)).FieldName;
    // An Unknown style refuses any date column. A known non-ISO style refuses only time stamps
    // with zone, because BuildFields already turned the other date columns into StyledDate.
    if (dateStyle_.Form == TPgDateStyle::Unknown)
      throw EDatabaseError(setting + "whose dates (column \"" + column +
                           "\") cannot be read without doubt; use DateStyle ISO");
    if (dateColumns_[i] == 'z')
      throw EDatabaseError(setting + "which names the zone of a time stamp with time zone (column \"" + column +
                           "\") in a form that cannot be read without doubt; use DateStyle ISO");
  }
}

std::unique_ptr<TPgRowReader> TPgQuery::OpenReader(const std::string& text) {
  const TPgDescribe describe = [this](const pg_result* res) { BuildFields(res); };
  // The query transaction is made before any reader, so every reader works inside it and Close
  // commits it after the reader finishes.
  reading_ = std::make_unique<TPgQueryTransaction>(*transaction_, tableQuery_);
  TPgQueryTransaction& reading = *reading_;
  if (tableQuery_) return TPgCursorReader::Open(reading, text, FetchBlockSize, describe);
  const std::string statement = CursorText(text);
  // If no read-only cursor is possible, a stream reader is used when its Open returns one;
  // otherwise the whole result is read at once, using the untrimmed text.
  if (auto cursor = TPgCursorReader::TryOpen(reading, statement, FetchBlockSize, describe)) return cursor;
  if (auto stream = TPgStreamReader::Open(reading, statement, UniDirectional, describe)) return stream;
  return std::make_unique<TPgResultReader>(reading, text, describe);
}

void TPgQuery::ClearReader() noexcept {
  reader_.reset();
  active_ = false;
}

void TPgQuery::Fail() noexcept {
  if (reader_) reader_->Abandon();
  ClearReader();
  // The reader, built on reading_, is released before the transaction it reads through.
  reading_.reset();
  ClearFields();
  kinds_.clear();
  dateColumns_.clear();
}

void TPgQuery::Close() {
  if (!active_) {
    ClearFields();
    kinds_.clear();
    dateColumns_.clear();
    return;
  }
  try {
    // If Finish throws, Fail abandons everything and the transaction is not committed.
    reader_->Finish();
  } catch (...) {
    Fail();
    throw;
  }
  ClearReader();
  ClearFields();
  kinds_.clear();
  dateColumns_.clear();
  // reading_ is moved out before Commit, so that if Commit throws the query holds no transaction
  // and the local pointer still releases it.
  const std::unique_ptr<TPgQueryTransaction> reading = std::move(reading_);
  reading->Commit();
}

void TPgQuery::CommitReading() {
  if (active_) Close();
}

void TPgQuery::AbandonReading() noexcept {
  if (active_) Fail();
}

bool TPgQuery::IsEmpty() {
  CheckActive();
  // An unknown count (-1) does not count as empty here; only a known count of zero does.
  return reader_->KnownCount() == 0;
}

bool TPgQuery::Seek(std::int64_t row) {
  try {
    return reader_->Seek(row);
  } catch (...) {
    // When the reader reports itself broken it serves no more rows, so eof_ is set before the
    // error travels on.
    if (reader_->Broken()) eof_ = true;
    throw;
  }
}

void TPgQuery::First() {
  CheckActive();
  // Going back ends the spool's recording (an exporter's pass begins with First on the first row).
  if (pos_ > 1) reader_->GoBack();
  if (Seek(1)) {
    pos_ = 1;
    eof_ = false;
  } else {
    pos_ = 0;
    eof_ = true;
  }
}

void TPgQuery::Next() {
  CheckActive();
  if (eof_) return;
  if (Seek(pos_ + 1))
    ++pos_;
  else
    eof_ = true;
}

bool TPgQuery::Eof() {
  CheckActive();
  return eof_;
}

TBookmark TPgQuery::GetBookmark() {
  CheckActive();
  // Bookmarking the current row lets the reader start spooling from it; an empty data set's
  // bookmark is 0.
  if (pos_ > 0) reader_->Bookmark(pos_);
  return pos_;
}

void TPgQuery::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  // GoBack ends the recording even when the bookmark is the empty one.
  reader_->GoBack();
  if (bookmark == 0) {  // the bookmark of an empty data set: no row
    pos_ = 0;
    eof_ = true;
    return;
  }
  // On failure pos_ and eof_ stay as they were.
  if (!Seek(bookmark)) throw EDatabaseError("Record not found");
  pos_ = bookmark;
  eof_ = false;
}

std::int64_t TPgQuery::RecordCount() {
  CheckActive();
  // A known count needs no server round trip; Count may move the cursor to its end but keeps the
  // current row.
  const std::int64_t known = reader_->KnownCount();
  if (known >= 0) return known;
  try {
    return reader_->Count(pos_);
  } catch (...) {
    if (reader_->Broken()) eof_ = true;
    throw;
  }
}

bool TPgQuery::FieldIsNull(int index) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  std::string_view value;
  // Cell returns false both for NULL and when there is no current row, so both read as null.
  return !Cell(index, value);
}

bool TPgQuery::Cell(int index, std::string_view& value) {
  // pos_ 0 means there is no current row, as in an empty result.
  if (pos_ == 0) {
    value = {};
    return false;
  }
  return reader_->Row().Cell(index, value);
}
std::string TPgQuery::FieldText(int index) {
  std::string out;
  ReadFieldText(index, out);
  return out;
}

void TPgQuery::ReadFieldText(int index, std::string& out) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  out.clear();
  // A NULL arrives as the empty text, whose field text is empty too: no separate test.
  std::string_view value;
  Cell(index, value);
  AppendFieldText(kinds_[index], value, out);
}

void TPgQuery::AppendFieldText(TPgTextKind kind, std::string_view value, std::string& out) const {
  // Every kind except StyledDate goes through the shared text routine. StyledDate texts are
  // rewritten to ISO, and a text not in the reported style throws.
  if (kind != TPgTextKind::StyledDate) {
    AppendPgFieldText(kind, value, TextSeparator(kind), out);
    return;
  }
  if (!AppendIsoDateText(dateStyle_, value, out))
    throw EDatabaseError("'" + std::string(value) + "' is not a date or time stamp of DateStyle \"" + dateStyle_.Reported +
                         "\"");
}

bool TPgQuery::ReadFieldValue(int index, std::string_view& text, std::string& scratch) {
  CheckActive();
  if (index < 0 || index >= static_cast<int>(kinds_.size())) Fields(index);  // raises the list error
  std::string_view value;
  if (!Cell(index, value)) {
    text = {};
    return false;
  }
  const TPgTextKind kind = kinds_[static_cast<std::size_t>(index)];
  if (kind == TPgTextKind::Plain) {  // the usual case: the server's text as it is
    text = value;
    return true;
  }
  ConvertFieldText(kind, value, text, scratch);
  return true;
}

void TPgQuery::ConvertFieldText(TPgTextKind kind, std::string_view value, std::string_view& text,
                                std::string& scratch) const {
  // When PgFieldTextView succeeds, text comes from it. Otherwise the converted text is built in
  // scratch and text points into it, so text stays valid only while scratch is unchanged.
  if (PgFieldTextView(kind, value, TextSeparator(kind), text)) return;
  scratch.clear();
  AppendFieldText(kind, value, scratch);
  text = scratch;
}

void TPgQuery::DescribeStatement(const std::string& sql, const std::function<void(TField&)>& onField) {
  Close();
  TPgConnection& conn = Conn();
  conn.Open();
  // A failed transaction would reject the prepare, so it is rolled back first.
  if (conn.TransactionFailed()) conn.RollbackQuietly();
  // The empty name prepares the unnamed statement, replacing any earlier one; the statement is
  // only described here, never executed.
  PgResultHandle prepared(PQprepare(conn.Handle(), "", sql.c_str(), 0, nullptr));
  conn.CheckResult(prepared);
  PgResultHandle described(PQdescribePrepared(conn.Handle(), ""));
  conn.CheckResult(described);
  try {
    BuildFields(described.get());
    for (int i = 0; i < FieldCount(); ++i) onField(Fields(i));
  } catch (...) {
    ClearFields();
    kinds_.clear();
    throw;
  }
  // The fields are only lent to onField; they are cleared afterwards on both paths.
  ClearFields();
  kinds_.clear();
  dateColumns_.clear();
}

void TPgQuery::DescribeByRunning(const std::string& sql, const std::function<void(TField&)>& onField) {
  Close();
  TPgConnection& conn = Conn();
  try {
    // The statement runs inside its own transaction, which is rolled back right after it, so
    // whatever it changes is undone; the fields come from its result.
    TPgQueryTransaction running(*transaction_, false);
    PgResultHandle res = conn.ExecInTransaction(sql);
    running.Rollback();
    BuildFields(res.get());
    for (int i = 0; i < FieldCount(); ++i) onField(Fields(i));
  } catch (...) {
    Fail();
    throw;
  }
  ClearFields();
  kinds_.clear();
  dateColumns_.clear();
}
