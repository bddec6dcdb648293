// Database: the one store object of the service, over invoices.db.
//
// Every store operation opens its own short session (session.h), commits if it
// wrote, and closes it before returning; no session outlives its operation. Three
// uses take the long-lived connection `conn` instead, each holding the store-wide
// lock from its first statement to its commit: the index step at creation, the
// back-fill of normalised descriptions, and the automatic group assignment.
// Failures pass out unchanged: Refusal (German message) and DatabaseFailure.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/connection_pool.h"
#include "database/session.h"
#include "database/sqlite.h"
#include "json/json_writer.h"
#include "models/parsed_invoice.h"

namespace veltrano {

class Database {
 public:
  // Creation with the database path (steps after asking the configuration): creates
  // the folder of the file, opens or creates it, creates missing tables, adds the
  // alert columns to an older `artikel` table (failures there ignored), opens `conn`
  // and ensures the indexes. Throws DatabaseFailure or std::filesystem::filesystem_error.
  explicit Database(std::string db_path);

  // Creation as the service does it: the path comes from config::get_db_path().
  static std::unique_ptr<Database> create_from_config();

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& db_path() const { return db_path_; }

  // A new store session on the pool (SessionLocal()).
  Session SessionLocal() { return Session(engine_); }

  // --- Schema and connection ----------------------------------------------------

  // Runs one statement on `conn`, retrying transient failures (an operational result
  // code and "locked"/"busy" in the message) up to `retries` tries with a pause of
  // `wait` after each failed try. Rows are not read, nothing is committed. The last
  // failure, or the first non-transient one, is thrown.
  void _execute_with_retry(std::string_view sql, const SqlParams& params = {}, int retries = 20,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(250));

  // Creates missing tables, then fills missing normalised descriptions.
  void _ensure_schema();

  // Fills beschreibung_norm of rows that have a description but no (or an empty)
  // normalised one, in one transaction on `conn`.
  void _backfill_beschreibung_norm();

  // Gives `conn` back. The service never calls it.
  void close();

  // --- Article maintenance ------------------------------------------------------

  // The ids as integers, each once, in the order of first occurrence. A null or empty
  // list gives the empty list. An element that does not convert to an integer refuses
  // the whole list: "Ungültige Artikel-ID: " and the element ('abc' for a text).
  std::vector<std::int64_t> _clean_article_ids(const json::Value& artikel_ids);
  std::vector<std::int64_t> _clean_article_ids(const std::vector<std::int64_t>& artikel_ids);

  // Refuses with "Einige der angegebenen Artikel-IDs wurden nicht gefunden." when an id
  // of the cleaned list has no article. An empty list passes without a query.
  void _validate_existing_article_ids(const std::vector<std::int64_t>& artikel_ids);

  // --- Price analysis: filter lists ---------------------------------------------

  // --- Article list -------------------------------------------------------------

  // --- Product groups -----------------------------------------------------------

  // --- Processed-file register --------------------------------------------------

  // --- Insertion and price alerts -----------------------------------------------

  // --- Import blacklist ---------------------------------------------------------

  // --- Price comparison ---------------------------------------------------------

  // --- Price series -------------------------------------------------------------

  // --- Group overview -----------------------------------------------------------

  // --- Dashboard ----------------------------------------------------------------

 private:
  // Runs `use` with `conn` under the store-wide lock.
  template <typename Use>
  auto with_conn(Use&& use) {
    std::lock_guard lock(conn_mutex_);
    return use(conn_);
  }

  std::string db_path_;
  ConnectionPool engine_;
  std::mutex conn_mutex_;
  Connection conn_;
};

}  // namespace veltrano
