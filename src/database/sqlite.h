// Thin RAII wrappers over the SQLite C interface. Nothing outside src/database
// includes sqlite3.h; every SQLite failure leaves this file as a DatabaseFailure
// carrying the primary result code and SQLite's own message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "models/failures.h"

struct sqlite3;
struct sqlite3_stmt;

namespace veltrano {

// A value as SQLite stores it: null, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

// Convenience for optional members: nullopt binds null.
SqlValue sql_value(const std::optional<std::string>& text);
SqlValue sql_value(const std::optional<double>& number);
SqlValue sql_value(const std::optional<std::int64_t>& number);

enum class ColumnType { kNull, kInteger, kReal, kText, kBlob };

// One open database connection. Movable, not copyable; closes on destruction.
class Connection {
 public:
  // Opens (and creates when missing) the file read-write, usable from any thread
  // (one thread at a time). Throws DatabaseFailure.
  static Connection open(const std::string& path);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // Runs one or more statements that bind nothing and return no rows that matter.
  void exec(std::string_view sql);
  // True while no transaction is open.
  bool autocommit() const;
  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;

  // Throws the connection's current error as a DatabaseFailure.
  [[noreturn]] void raise(int result_code) const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// One prepared statement. Columns are read by index while step() has returned true.
class Statement {
 public:
  Statement(const Connection& connection, std::string_view sql);
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, const SqlValue& value);  // 1-based
  Statement& bind_all(const SqlParams& params);       // binds 1..n

  // Advances to the next row: true for a row, false when done. Throws DatabaseFailure.
  bool step();
  // Steps until done; returns the connection's changed-row count of the statement.
  std::int64_t run();
  void reset();

  int column_count() const;
  ColumnType column_type(int index) const;
  bool is_null(int index) const { return column_type(index) == ColumnType::kNull; }
  std::int64_t column_int(int index) const;
  double column_double(int index) const;
  std::string_view column_text(int index) const;  // valid until the next step
  std::optional<std::string> column_optional_text(int index) const;
  std::optional<std::int64_t> column_optional_int(int index) const;
  SqlValue column_value(int index) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs `work` between BEGIN IMMEDIATE and COMMIT on `connection` and returns what it
// returns. When `work` or the commit fails, the transaction is rolled back and the
// failure passed on.
template <typename Work>
auto in_write_transaction(Connection& connection, Work&& work) {
  connection.exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      connection.exec("COMMIT");
    } else {
      auto result = work();
      connection.exec("COMMIT");
      return result;
    }
  } catch (...) {
    if (!connection.autocommit()) connection.exec("ROLLBACK");
    throw;
  }
}

// True when a failure is worth retrying: an operational result code and "locked" or
// "busy" in the lower-cased message.
bool is_transient(const DatabaseFailure& failure);

}  // namespace veltrano
