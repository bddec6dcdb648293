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
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/connection_pool.h"
#include "database/session.h"
#include "database/sqlite.h"
#include "json/json_writer.h"
#include "models/article_list.h"
#include "models/article_maintenance.h"
#include "models/import_blacklist.h"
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

  // Deletes the chosen articles (repetitions allowed) and, in the same transaction, the
  // registrations of the file names whose last article row is gone. Returns {deleted
  // rows, freed names}; a freed name counts even when it had no registration. An empty
  // list returns {0, 0} without touching the store. Refuses an id without article
  // (kSomeArticlesNotFound) before anything is written.
  DeleteResult delete_articles(const std::vector<std::int64_t>& artikel_ids);

  // The articles whose quantity or stored net price is 0 or null, in the store's order.
  std::vector<IncompleteLine> get_null_articles();

  // Group, description and supplier of one article; nullopt when no article has the id.
  std::optional<ArticleBasicInfo> get_article_basic_info(std::int64_t artikel_id);

  // The stored prices of one article; nullopt when no article has the id. Throws
  // std::runtime_error when a price column holds a text that is not a number.
  std::optional<ArticlePrices> get_article_prices(std::int64_t artikel_id);

  // --- Price analysis: filter lists ---------------------------------------------

  // --- Article list -------------------------------------------------------------

  // Runs the article list query in one read-only session and steps through every
  // matching row once: the first `row_limit` rows are handed to `on_row` in query order
  // (their texts valid only during the call), and all rows are counted and their
  // "menge" and "gesamtpreis" summed, so memory does not grow with the store. An unknown
  // sort key gives no ordering. Throws std::runtime_error when a quantity is a text that
  // is not a number, DatabaseFailure when the query fails; a failure of `on_row` passes
  // through.
  ArticleListTotals query_articles(const ArticleListQuery& query,
                                   const std::function<void(const ArticleListRowView&)>& on_row,
                                   std::size_t row_limit = kArticleListRowLimit);

  // --- Product groups -----------------------------------------------------------

  // --- Processed-file register --------------------------------------------------

  // --- Insertion and price alerts -----------------------------------------------

  // --- Import blacklist ---------------------------------------------------------

  // Puts the descriptions of the chosen articles on the blacklist (null, empty and
  // already listed descriptions are passed over; exact text comparison), commits the
  // new entries, then deletes the articles with delete_articles. Returns the number of
  // entries added; an empty list returns 0 without touching the store. An id without
  // article makes the deletion refuse after the entries were committed.
  std::int64_t add_to_blacklist(const std::vector<std::int64_t>& artikel_ids);

  // Every entry, in ascending id order.
  std::vector<BlacklistEntry> get_blacklist();

  // Removes the entries with the given ids; returns how many existed. An empty list
  // returns 0 without touching the store.
  std::int64_t remove_from_blacklist(const std::vector<std::int64_t>& blacklist_ids);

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
