// A store session: the unit of work of one store operation.
//
// It takes a pooled connection at its first statement. Reads run outside any
// transaction, each on the latest committed state. The first write opens the write
// transaction with BEGIN IMMEDIATE, so that two writers queue on the busy timeout
// instead of one failing at once when a read lock cannot be upgraded. commit() ends
// the transaction and gives the connection back; destroying a session that was not
// committed rolls back everything it wrote. A session belongs to one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "database/connection_pool.h"
#include "database/sqlite.h"

namespace veltrano {

class Session {
 public:
  explicit Session(ConnectionPool& pool) : pool_(&pool) {}
  Session(Session&& other) noexcept;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // A statement for reading on the session's connection.
  Statement prepare(std::string_view sql);

  // A statement for writing: opens the write transaction first when none is open.
  Statement prepare_write(std::string_view sql);

  // Runs one writing statement with its parameters; returns its changed-row count.
  std::int64_t execute(std::string_view sql, const SqlParams& params = {});

  // The integer in the first column of the first row, or nullopt without a row.
  std::optional<std::int64_t> query_int(std::string_view sql, const SqlParams& params = {});

  std::int64_t last_insert_rowid();

  // Commits what was written (a no-op when nothing was) and returns the connection.
  void commit();

  // Opens the write transaction now (BEGIN IMMEDIATE) unless one is open.
  void begin_write();

 private:
  Connection& connection();

  ConnectionPool* pool_;
  Connection connection_;
};

}  // namespace veltrano
