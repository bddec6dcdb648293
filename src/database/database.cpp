/*
 * Opens and prepares the store, and runs the jobs that use the long-lived connection conn_ under
 * conn_mutex_. The constructor creates tables on a pooled connection and tries the column upgrade
 * on another. It then takes conn_ from the pool and builds the indexes through
 * _execute_with_retry, so indexes only come after their tables exist. _ensure_schema repeats table
 * creation and then back-fills normalised descriptions on conn_.
 */
#include "database/database.h"

#include <filesystem>
#include <thread>

#include "config/config.h"
#include "database/schema.h"
#include "text/folding.h"

namespace veltrano {

std::unique_ptr<Database> Database::create_from_config() {
  return std::make_unique<Database>(config::get_db_path());
}

Database::Database(std::string db_path) : db_path_(std::move(db_path)), engine_(db_path_) {
  const auto folder = std::filesystem::path(db_path_).parent_path();
  // A bare file name has an empty parent and creates no folder; an existing folder is left as it
  // is.
  if (!folder.empty()) std::filesystem::create_directories(folder);

  {
    Connection connection = engine_.acquire();
    create_missing_tables(connection);
    engine_.release(std::move(connection));
  }

  // An older file may lack the alert columns. A failure here must not stop the
  // service: it then works with the table as it is.
  try {
    Connection connection = engine_.acquire();
    upgrade_artikel_columns(connection);
    engine_.release(std::move(connection));
  } catch (const DatabaseFailure&) {
  }

  // conn_ is held for the object's life until close gives it back.
  conn_ = engine_.acquire();
  for (const auto sql : kEnsuredIndexes) _execute_with_retry(sql);
}

void Database::_execute_with_retry(std::string_view sql, const SqlParams& params, int retries,
                                   std::chrono::milliseconds wait) {
  std::optional<DatabaseFailure> last_failure;
  // With the defaults, 20 tries and 250 ms pauses wait out a lock for about 5 s on top of each
  // try's own busy timeout.
  for (int attempt = 0; attempt < retries; ++attempt) {
    try {
      with_conn([&](Connection& conn) {
        Statement statement(conn, sql);
        statement.bind_all(params);
        statement.step();
      });
      return;
    } catch (const DatabaseFailure& failure) {
      // A non-transient failure leaves at once, without a pause or further tries.
      if (!is_transient(failure)) throw;
      last_failure = failure;
    }
    std::this_thread::sleep_for(wait);
  }
  // last_failure is empty only when retries is zero or less; the call then returns without running
  // anything.
  if (last_failure) throw *last_failure;
}

void Database::_ensure_schema() {
  {
    Connection connection = engine_.acquire();
    create_missing_tables(connection);
    engine_.release(std::move(connection));
  }
  _backfill_beschreibung_norm();
}

void Database::_backfill_beschreibung_norm() {
  with_conn([](Connection& conn) {
    struct Pending {
      std::int64_t id;
      std::string beschreibung;
    };
    std::vector<Pending> rows;
    {
      Statement select(conn, R"sql(
        SELECT id, beschreibung FROM artikel
        WHERE (beschreibung_norm IS NULL OR beschreibung_norm = '')
          AND beschreibung IS NOT NULL AND beschreibung != '')sql");
      while (select.step()) {
        rows.push_back({select.column_int(0), std::string(select.column_text(1))});
      }
    }
    if (rows.empty()) return;

    in_write_transaction(conn, [&] {
      Statement update(conn, "UPDATE artikel SET beschreibung_norm = ? WHERE id = ?");
      for (const auto& row : rows) {
        // reset lets the one prepared statement be rebound for each row; every update commits
        // together in one transaction.
        update.reset();
        update.bind(1, normalize_desc(row.beschreibung)).bind(2, row.id).run();
      }
    });
  });
}

void Database::close() {
  // Taking the lock makes this wait for any running conn_ job; release rolls back a transaction
  // left open.
  with_conn([this](Connection& conn) { engine_.release(std::move(conn)); });
}

}  // namespace veltrano
