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
#include "models/comparison.h"
#include "models/dashboard.h"
#include "models/parsed_invoice.h"
#include "models/price_series.h"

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

  // The distinct suppliers, null dropped (the empty text is a supplier), sorted by their
  // Unicode lower-case form compared code point by code point, so names that differ
  // only in case stand next to each other, in binary order among themselves ("BETA",
  // "Beta", "beta"). An empty store gives [].
  std::vector<std::string> get_suppliers();

  // The distinct first four characters of every invoice date that is neither null nor
  // empty, newest first in binary text order. No check that they are digits: the
  // placeholder "Unbekannt" gives "Unbe", which sorts before every digit year.
  std::vector<std::string> get_years();

  // --- Article list -------------------------------------------------------------

  // --- Product groups -----------------------------------------------------------

  // --- Processed-file register --------------------------------------------------

  // --- Insertion and price alerts -----------------------------------------------

  // --- Import blacklist ---------------------------------------------------------

  // --- Price comparison ---------------------------------------------------------

  // The three comparisons hand every matching article to `each_row`, ordered by invoice
  // date (null first, then binary text order) and then by id, so that rows of one date
  // always come in the same order. The row's texts are valid only during the call; the
  // operation's session stays open meanwhile, so `each_row` must not call the store.
  // `years`: the year filter on the first four characters of the invoice date, when
  // present and not empty. When no article matches, `each_row` is never called.

  // The number of stored articles, so that a writer can size the answer of the
  // comparison over all of them before the rows come.
  std::int64_t count_articles();

  // Every article.
  void query_articles_for_comparison_all(const std::optional<std::vector<std::string>>& years,
                                         const ComparisonRowVisitor& each_row);

  // The articles whose normalised description equals `beschreibung_norm` exactly (not
  // normalised here, so a description in its imported form finds nothing).
  void query_articles_for_comparison_by_beschreibung(
      const std::string& beschreibung_norm, const std::optional<std::vector<std::string>>& years,
      const ComparisonRowVisitor& each_row);

  // The articles of group `group_id` (any integer; an unknown one matches nothing).
  void query_articles_for_comparison_by_group(std::int64_t group_id,
                                              const std::optional<std::vector<std::string>>& years,
                                              const ComparisonRowVisitor& each_row);

  // --- Price series -------------------------------------------------------------

  // The smallest invoice date text (binary order) of the articles whose description as
  // imported equals `beschreibung` exactly; null when none matches or all their dates
  // are null.
  std::optional<std::string> get_min_rechnungsdatum_for_beschreibung(
      const std::string& beschreibung);

  // The mean net price per period of the articles whose description as imported equals
  // `beschreibung` exactly, in the year filter when `years` is present and not empty.
  // `per_expr`, trimmed of white space, is "substr(rechnungsdatum,1,7)" for months or
  // "substr(rechnungsdatum,1,4)" for years; any other text gives years. The mean is
  // taken of the unrounded prices and then rounded to 3 places; rows without a complete
  // price are left out of it, and a period without any has a null price. Entries are
  // ordered by period, the null period first. No matching article gives [].
  std::vector<PriceSeriesEntry> get_avg_price_series_for_beschreibung(
      const std::string& beschreibung, std::string_view per_expr,
      const std::optional<std::vector<std::string>>& years);

  // --- Group overview -----------------------------------------------------------

  // --- Dashboard ----------------------------------------------------------------

  // The dashboard of group `group_id` when given (0 included), else of the articles
  // whose normalised description equals `beschreibung_norm` exactly; within the year
  // filter when `years` is present and not empty. Periods are invoice dates when
  // `grouping_mode` is exactly "daily", else their first seven characters. A price is
  // the computed net price with missing discounts taken as 0; a null list price leaves
  // a row without price. Rows are taken in invoice-date order, then by id. Returns
  // nullopt when no article matches or none has a price. Throws DatabaseFailure, and
  // std::runtime_error for a quantity stored as text.
  std::optional<DashboardData> get_dashboard_data(
      const std::string& beschreibung_norm, std::optional<std::int64_t> group_id,
      const std::optional<std::vector<std::string>>& years,
      std::string_view grouping_mode = "monthly");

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
