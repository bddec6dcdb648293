#include "database/connection_pool.h"

#include <sqlite3.h>

#include <string_view>

#include "text/folding.h"

namespace veltrano {

namespace {

constexpr int kBusyTimeoutMs = 15000;

// strip_accents(x): the accent folding of x's text form; null gives the empty text.
void strip_accents_sql(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_text(context, "", 0, SQLITE_STATIC);
    return;
  }
  // The text is fetched before its byte count, so the count measures the UTF-8 form; a null
  // pointer is read as the empty text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  const std::string folded =
      strip_accents(std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(size)));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, because `folded` is destroyed when the function
  // returns.
  sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

void set_sqlite_pragma(Connection& connection) {
  connection.exec("PRAGMA journal_mode=DELETE");
  connection.exec("PRAGMA synchronous=FULL");
  connection.exec("PRAGMA foreign_keys=ON");
  // Registered as deterministic, so SQLite may use it wherever a deterministic function is
  // required; a registration failure goes to connection.raise.
  const int rc = sqlite3_create_function_v2(connection.handle(), "strip_accents", 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                            strip_accents_sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) connection.raise(rc);
}

ConnectionPool::ConnectionPool(std::string db_path, std::size_t max_idle)
    : db_path_(std::move(db_path)), max_idle_(max_idle) {}

Connection ConnectionPool::open_new() const {
  Connection connection = Connection::open(db_path_);
  sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs);
  set_sqlite_pragma(connection);
  return connection;
}

Connection ConnectionPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      Connection connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  // Opened outside the lock, so a slow open does not hold up other threads' acquire and release.
  return open_new();
}

void ConnectionPool::release(Connection connection) {
  if (!connection) return;
  // A connection still inside a transaction would carry its locks and uncommitted changes to the
  // next user.
  if (!connection.autocommit()) {
    try {
      connection.exec("ROLLBACK");
    } catch (const DatabaseFailure&) {
      return;  // closed by the destructor: never hand out a connection in a bad state
    }
  }
  std::lock_guard lock(mutex_);
  // A connection beyond max_idle is not kept and closes when it goes out of scope.
  if (idle_.size() < max_idle_) idle_.push_back(std::move(connection));
}

}  // namespace veltrano
