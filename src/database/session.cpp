/*
 * Session acquires its pooled connection lazily in connection(), so a session that runs no
 * statement never takes one. Writes pass through prepare_write, which issues BEGIN IMMEDIATE only
 * while the connection is in autocommit, so every later write joins the same transaction until
 * commit().
 */
#include "database/session.h"

#include <utility>

namespace veltrano {

// Connection's move leaves `other` with no handle, so the moved-from session's destructor releases
// nothing.
Session::Session(Session&& other) noexcept
    : pool_(other.pool_), connection_(std::move(other.connection_)) {}

Session::~Session() {
  // The pool rolls back whatever was not committed.
  if (connection_) pool_->release(std::move(connection_));
}

Connection& Session::connection() {
  if (!connection_) connection_ = pool_->acquire();
  return connection_;
}

Statement Session::prepare(std::string_view sql) { return Statement(connection(), sql); }

void Session::begin_write() {
  if (connection().autocommit()) connection_.exec("BEGIN IMMEDIATE");
}

Statement Session::prepare_write(std::string_view sql) {
  begin_write();
  return Statement(connection_, sql);
}

std::int64_t Session::execute(std::string_view sql, const SqlParams& params) {
  Statement statement = prepare_write(sql);
  statement.bind_all(params);
  return statement.run();
}

// A null in the first column also gives nullopt, just as no row does. Only the first row is read.
std::optional<std::int64_t> Session::query_int(std::string_view sql, const SqlParams& params) {
  Statement statement = prepare(sql);
  statement.bind_all(params);
  if (!statement.step() || statement.is_null(0)) return std::nullopt;
  return statement.column_int(0);
}

std::int64_t Session::last_insert_rowid() { return connection().last_insert_rowid(); }

void Session::commit() {
  // A session that never ran a statement has nothing to commit or release.
  if (!connection_) return;
  if (!connection_.autocommit()) connection_.exec("COMMIT");
  pool_->release(std::move(connection_));
}

}  // namespace veltrano
