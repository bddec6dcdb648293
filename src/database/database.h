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
#include "models/invoice_record.h"
#include "models/parsed_invoice.h"
#include "models/price_alert.h"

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
  // Names are compared by exact text equality: case-sensitive, untrimmed, with no
  // treatment of path or extension.

  // The number of registered file names.
  std::int64_t get_processed_files_count();

  // True when `filename` is registered exactly as given, else false.
  bool is_file_processed(const std::string& filename);

  // Registers `filename` with `processed_at` (text or null) unless it is registered
  // already, in which case nothing changes and the first `processed_at` stays. A null
  // name matches no row and then fails on the not-null rule of the column
  // (DatabaseFailure, nothing stored); so does a second registration of a new name
  // that raced this one between its test and its insert (uniqueness).
  void mark_file_processed(const std::optional<std::string>& filename,
                           const std::optional<std::string>& processed_at);

  // --- Insertion and price alerts -----------------------------------------------

  // Stores the lines of `parsed` as article rows under `filename` (null stays null),
  // all in one commit or none. Lines whose description, trimmed and lower-cased, is
  // on the import blacklist are dropped. A line with a positive net price is compared
  // with the newest committed row of the same supplier (null matching null) and the
  // same article code, or without a code the same normalised description; it raises
  // a price alert when it exceeds that price by more than the threshold, read afresh
  // from the settings at every call (`price_alert_threshold`, percent: a number or a
  // decimal text; any other text and any value of another JSON type count as 20).
  // Lines of one call never compare with each other. Throws DatabaseFailure, or
  // std::overflow_error for a rise too large to write as a number; nothing is then
  // stored.
  void insert_articles(const InvoiceRecord& parsed, const std::optional<std::string>& filename);
  void insert_articles(const ParsedInvoice& parsed, const std::optional<std::string>& filename);

  // The rows whose alert flag is set, in ascending id order.
  std::vector<PriceAlert> get_price_alerts();

  // Clears the alert flag of the article `artikel_id`; the reason text stays. An id
  // that no article has changes nothing and is no failure.
  void dismiss_price_alert(std::int64_t artikel_id);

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
