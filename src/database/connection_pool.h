// The connection source for one database file: opens connections on demand, sets
// every new one up once and keeps idle ones for reuse.
//
// Set-up of a new connection: rollback journal (the file may sit on a network share
// where WAL's shared memory does not work), full synchronisation, foreign keys
// enforced, a busy timeout of 15 s, and the SQL function "strip_accents".
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "database/sqlite.h"

namespace veltrano {

class ConnectionPool {
 public:
  explicit ConnectionPool(std::string db_path, std::size_t max_idle = 16);

  // A set-up connection, idle or new. Throws DatabaseFailure when none can be opened.
  Connection acquire();

  // Takes a connection back; rolls back a transaction left open. A connection that
  // cannot be rolled back, or one more than max_idle, is closed.
  void release(Connection connection);

  const std::string& db_path() const { return db_path_; }

 private:
  Connection open_new() const;

  std::string db_path_;
  std::size_t max_idle_;
  std::mutex mutex_;
  std::vector<Connection> idle_;
};

// Runs the per-connection set-up on an open connection.
void set_sqlite_pragma(Connection& connection);

}  // namespace veltrano
