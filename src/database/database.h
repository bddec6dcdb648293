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
#include "models/comparison.h"
#include "models/dashboard.h"
#include "models/group_overview.h"
#include "models/import_blacklist.h"
#include "models/invoice_record.h"
#include "models/parsed_invoice.h"
#include "models/price_alert.h"
#include "models/price_series.h"
#include "models/product_group.h"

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
  //
  // Names are trimmed of white space (text/white_space.h) and compared exactly, case
  // included. Refusals are Refusal with their German text; database failures (such as
  // the unique name refusing a name a concurrent call inserted) pass out unchanged.
  // A refused call writes nothing.

  // Every group as (id, name, notizen), ordered by SQLite's LOWER(name), which folds
  // only A-Z, so names starting with a non-ASCII letter come after all ASCII ones.
  // Groups equal under LOWER come in id order.
  std::vector<Produktgruppe> get_product_groups();

  // Stores a group under the trimmed `name` (pass "" for no name) with `notizen` as
  // sent (not trimmed); empty notes are stored as none. Returns the new id. Refuses an
  // empty trimmed name and a name that a group already has.
  std::int64_t create_product_group(std::string_view name,
                                    const std::optional<std::string>& notizen = std::nullopt);

  // Gives group `group_id` the trimmed `new_name`; notes stay. Checks, in this order: an
  // empty name, another group holding the name, no group with this id ("Produktgruppe
  // nicht gefunden."). Renaming a group to its own name succeeds.
  void rename_product_group(std::int64_t group_id, std::string_view new_name);

  // Releases the group's articles (they stay, without group) and deletes the group, in
  // one transaction. Refuses an unknown id ("Die Produktgruppe wurde nicht gefunden.").
  void delete_product_group(std::int64_t group_id);

  // Deletes every group that no article names; returns how many were deleted.
  std::int64_t delete_empty_product_groups();

  // Puts the chosen articles into a group. `group_id` and `artikel_ids` are taken as
  // callers send them: a null group id is refused ("Es wurde keine Produktgruppe
  // ausgewählt."), one that does not convert to an integer (converted like an article
  // id) too ("Ungültige Produktgruppen-ID."). Then the ids are cleaned; an empty list
  // returns without reading anything, even for an unknown group. Then, in this order:
  // unknown article ids, a group that does not exist, and an update that reached no
  // article (the articles vanished meanwhile) are refused.
  void assign_product_group_to_articles(const json::Value& group_id,
                                        const json::Value& artikel_ids);

  // Carries the groups of the chosen articles over to the articles of the same supplier
  // with the same normalised description. Each grouped chosen article whose trimmed
  // supplier and trimmed normalised description are both non-empty gives one rule;
  // identical rules count once and apply in the order of the chosen ids. A rule moves
  // every article whose supplier and normalised description equal its own exactly and
  // that is outside its group; articles of other suppliers are never touched. All rules
  // commit together. Returns the number of moves (an article moved by two rules counts
  // twice); 0 for an empty list or when no rule arises. Refuses bad and unknown ids.
  std::int64_t propagate_product_group_to_existing_matches(const json::Value& artikel_ids);

  // Removes the group from the chosen articles. Returns the number of articles matched,
  // those without a group included; 0 for an empty list. Refuses bad and unknown ids,
  // and an update that reached no article.
  std::int64_t clear_product_group_from_articles(const json::Value& artikel_ids);

  // Gives every ungrouped article of the supplier (trimmed; stored suppliers compare
  // exactly) with a non-empty normalised description the group of some grouped article
  // of that supplier with the same normalised description, or leaves it ungrouped when
  // there is none. Returns the number of articles matched, the ones left ungrouped
  // included. An empty or absent supplier gives 0 without touching the store. Runs as
  // one statement and its commit on `conn`, under the store-wide lock; a lock that
  // outlasts the busy timeout is a DatabaseFailure, not retried.
  std::int64_t auto_assign_groups_for_supplier(const std::optional<std::string>& supplier);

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
  //
  // `year` is compared with the first four characters of `rechnungsdatum`; an absent or
  // empty year means no year condition. A year that no date starts with (such as
  // "2023,2024") matches nothing. Both only read.

  // Every group, in binary order of its name (upper case before lower case), with the
  // count of its articles in the year and of their distinct non-null suppliers; groups
  // without such articles show 0 and 0.
  std::vector<GroupOverviewRow> get_product_groups_overview(const std::optional<std::string>& year);

  // The articles of the group in the year, by invoice date (null dates first), then by
  // id. An unknown group gives the empty list.
  std::vector<GroupArticleRow> get_group_articles(std::int64_t group_id,
                                                  const std::optional<std::string>& year);

  // --- Dashboard ----------------------------------------------------------------

  // The dashboard of group `group_id` when given (0 included), else of the articles
  // whose normalised description equals `beschreibung_norm` exactly; within the year
  // filter when `years` is present and not empty. Periods are invoice dates when
  // `grouping_mode` is exactly "daily", else their first seven characters. A price is
  // the computed net price with missing discounts taken as 0; a null list price leaves
  // a row without price. Rows are taken in invoice-date order, then by id. Returns
  // nullopt when no article matches or none has a price. Throws DatabaseFailure, and
  // std::runtime_error for a quantity stored as a non-empty text (an empty one counts
  // like null).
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
