/*
 * Wraps the SQLite C interface. Connection owns a handle opened with extended result codes, and
 * Statement owns one prepared statement on it. Every failure passes through raise_from, which
 * keeps only the primary code and the connection's message. SqlValue binds by its alternative and
 * is rebuilt from a column's storage type, with blobs read as text. is_transient sorts failures
 * into worth retrying or not.
 */
#include "database/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace veltrano {

namespace {

[[noreturn]] void raise_from(sqlite3* db, int result_code) {
  // Extended codes keep the primary code in the low byte. For example, SQLITE_BUSY_SNAPSHOT (517)
  // becomes 5, SQLITE_BUSY.
  const int primary = result_code & 0xFF;
  std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result_code);
  throw DatabaseFailure(primary, message);
}

}  // namespace

SqlValue sql_value(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}
SqlValue sql_value(const std::optional<double>& number) {
  return number ? SqlValue(*number) : SqlValue();
}
SqlValue sql_value(const std::optional<std::int64_t>& number) {
  return number ? SqlValue(*number) : SqlValue();
}

Connection Connection::open(const std::string& path) {
  sqlite3* db = nullptr;
  // A connection moves between threads but is never used by two at once (the pool
  // hands it to one session; `conn` has its own lock), so SQLite's per-call mutex
  // would only cost time.
  const int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite may return a handle even when opening fails. The message is read first because closing
  // frees it, and closing a null handle does nothing.
  if (rc != SQLITE_OK) {
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DatabaseFailure(rc & 0xFF, message);
  }
  // Extended codes give errmsg its detail; raise_from still stores only the primary part.
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // close_v2 on a null handle does nothing. With statements still unfinalized, it defers the
    // close until they are.
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::exec(std::string_view sql) {
  const std::string text(sql);
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(rc);
}

bool Connection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

void Connection::raise(int result_code) const { raise_from(db_, result_code); }

Statement::Statement(const Connection& connection, std::string_view sql) {
  // The explicit length means the view needs no terminator. Only the first statement in `sql` is
  // compiled; any text after it is ignored.
  const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                    &stmt_, nullptr);
  if (rc != SQLITE_OK) raise_from(connection.handle(), rc);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else {
    const auto& text = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text, so `value` may be destroyed right after
    // binding.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) raise_from(sqlite3_db_handle(stmt_), rc);
  return *this;
}

Statement& Statement::bind_all(const SqlParams& params) {
  // Parameters fill positions 1..n in order. An index past the statement's placeholders fails with
  // SQLITE_RANGE and throws; placeholders left unbound read as null.
  for (std::size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i + 1), params[i]);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // raise_from never returns, so no value is needed after it.
  raise_from(sqlite3_db_handle(stmt_), rc);
}

std::int64_t Statement::run() {
  while (step()) {
  }
  // The count belongs to the connection's most recent INSERT, UPDATE or DELETE, so it describes
  // this statement only when the statement is one of those.
  return sqlite3_changes64(sqlite3_db_handle(stmt_));
}

void Statement::reset() {
  // Clearing bindings after the reset makes a reused statement start with every parameter null.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return ColumnType::kInteger;
    case SQLITE_FLOAT:
      return ColumnType::kReal;
    case SQLITE_TEXT:
      return ColumnType::kText;
    case SQLITE_BLOB:
      return ColumnType::kBlob;
    default:
      return ColumnType::kNull;
  }
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

std::string_view Statement::column_text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The size is read after the text so it counts the bytes of the converted text. A null column
  // yields an empty view.
  const int size = sqlite3_column_bytes(stmt_, index);
  return text != nullptr ? std::string_view(text, static_cast<std::size_t>(size))
                         : std::string_view();
}

std::optional<std::string> Statement::column_optional_text(int index) const {
  if (is_null(index)) return std::nullopt;
  return std::string(column_text(index));
}

std::optional<std::int64_t> Statement::column_optional_int(int index) const {
  if (is_null(index)) return std::nullopt;
  return column_int(index);
}

SqlValue Statement::column_value(int index) const {
  switch (column_type(index)) {
    case ColumnType::kNull:
      return {};
    case ColumnType::kInteger:
      return column_int(index);
    case ColumnType::kReal:
      return column_double(index);
    // Blob columns fall here and come back as text.
    default:
      return std::string(column_text(index));
  }
}

bool is_transient(const DatabaseFailure& failure) {
  // The code filter comes first. A constraint failure, for example, is never retried whatever its
  // message says. SQLITE_BUSY with "database is locked" passes both tests.
  switch (failure.result_code()) {
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
      break;
    default:
      return false;
  }
  std::string message = failure.what();
  // Each char is cast to unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(message.begin(), message.end(), message.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return message.find("locked") != std::string::npos || message.find("busy") != std::string::npos;
}

}  // namespace veltrano
