// The insertion of invoice lines as article rows, with blacklist filtering and price
// alerts.
//
// Every lookup runs before the write transaction is opened, each on the latest
// committed state; the rows are then written in one BEGIN IMMEDIATE ... COMMIT. So a
// line never compares with a line of the same call, and the write lock is held only
// for the inserts, not for the lookups.
#include <string>
#include <unordered_set>

#include "config/config.h"
#include "database/database.h"
#include "database/price_alert_rule.h"
#include "text/decimal.h"
#include "text/folding.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

// The key under which a description is looked up in the blacklist: trimmed, then
// lower-cased with the full Unicode mapping.
std::string blacklist_key(std::string_view text) { return unicode_lower(trim_white_space(text)); }

std::unordered_set<std::string> read_blacklist_set(Session& session) {
  std::unordered_set<std::string> keys;
  Statement select = session.prepare("SELECT beschreibung_text FROM import_blacklist");
  while (select.step()) {
    if (select.is_null(0)) continue;
    const std::string_view text = select.column_text(0);
    if (!text.empty()) keys.insert(blacklist_key(text));
  }
  return keys;
}

// The stored net price of the newest row of one article of one supplier, read through
// the record type (rounded to 4 places). Each statement is prepared once per call, on
// its first use.
class PreviousPriceLookup {
 public:
  explicit PreviousPriceLookup(Session& session) : session_(session) {}

  // nullopt when no row matches or the newest match has no price.
  std::optional<double> find(const std::optional<std::string>& lieferant,
                             const std::optional<std::string>& artikelkodex,
                             const std::string& beschreibung_norm) {
    const bool by_code = artikelkodex && !artikelkodex->empty();
    std::optional<Statement>& statement = by_code ? by_code_ : by_description_;
    if (!statement) {
      // IS lets a null supplier match the rows without one.
      statement.emplace(session_.prepare(by_code ? R"sql(SELECT nettopreis FROM artikel
                          WHERE lieferant IS ? AND artikelkodex = ?
                          ORDER BY id DESC LIMIT 1)sql"
                                                 : R"sql(SELECT nettopreis FROM artikel
                          WHERE lieferant IS ? AND beschreibung_norm = ?
                          ORDER BY id DESC LIMIT 1)sql"));
    }
    statement->bind(1, sql_value(lieferant))
        .bind(2, by_code ? SqlValue(*artikelkodex) : SqlValue(beschreibung_norm));
    std::optional<double> price;
    if (statement->step() && !statement->is_null(0)) {
      price = round_half_even(statement->column_double(0), 4);
    }
    // Resetting ends the statement's read, so no read stays open into the write.
    statement->reset();
    return price;
  }

 private:
  Session& session_;
  std::optional<Statement> by_code_;
  std::optional<Statement> by_description_;
};

struct ArticleRow {
  const InvoiceLineRecord* line;
  std::string beschreibung_norm;
  std::optional<std::string> price_alert_reason;
};

}  // namespace

void Database::insert_articles(const ParsedInvoice& parsed,
                               const std::optional<std::string>& filename) {
  insert_articles(to_invoice_record(parsed), filename);
}

void Database::insert_articles(const InvoiceRecord& parsed,
                               const std::optional<std::string>& filename) {
  const double threshold_pct = price_alert_threshold_pct(config::load_settings());

  Session session = SessionLocal();
  // One read transaction for the blacklist and every lookup. Under the rollback journal
  // its shared lock keeps other writers from committing until it ends, so each lookup
  // still sees the latest committed state; and the lock, hot-journal and change checks
  // that SQLite makes for every statement outside a transaction are made once, not
  // once per line. It ends before the write transaction begins, so that this call
  // never waits for a write lock while holding a read lock.
  session.prepare("BEGIN DEFERRED").run();
  const auto blacklist_set = read_blacklist_set(session);
  PreviousPriceLookup lookup(session);

  std::vector<ArticleRow> rows;
  rows.reserve(parsed.artikel.size());
  for (const auto& line : parsed.artikel) {
    const std::string_view beschreibung =
        line.beschreibung ? std::string_view(*line.beschreibung) : std::string_view();
    if (!beschreibung.empty() && blacklist_set.contains(blacklist_key(beschreibung))) continue;

    ArticleRow row{&line, normalize_desc(beschreibung), std::nullopt};
    const double new_unit_net = line.nettopreis.value_or(0.0);
    if (new_unit_net > 0) {
      const auto old_unit_net =
          lookup.find(parsed.lieferant, line.artikelkodex, row.beschreibung_norm);
      if (old_unit_net && *old_unit_net > 0) {
        row.price_alert_reason = price_alert_reason(*old_unit_net, new_unit_net, threshold_pct);
      }
    }
    rows.push_back(std::move(row));
  }
  session.prepare("COMMIT").run();
  if (rows.empty()) return;

  Statement insert = session.prepare_write(R"sql(
    INSERT INTO artikel (
      filename, lieferant, rechnungsnummer, rechnungsdatum, lieferscheinnummer,
      lieferscheindatum, artikelkodex, beschreibung, beschreibung_norm, menge, einheit,
      listenpreis, skonto1, skonto2, skonto3, nettopreis, has_price_alert,
      price_alert_reason, produktgruppe_id)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL))sql");
  for (const auto& row : rows) {
    const InvoiceLineRecord& line = *row.line;
    insert.bind_all(
        {sql_value(filename), sql_value(parsed.lieferant), sql_value(parsed.rechnungsnummer),
         sql_value(parsed.rechnungsdatum), sql_value(line.lieferscheinnummer),
         sql_value(line.lieferscheindatum), sql_value(line.artikelkodex),
         sql_value(line.beschreibung), row.beschreibung_norm, sql_value(line.menge),
         sql_value(line.einheit), sql_value(line.listenpreis), sql_value(line.skonto1),
         sql_value(line.skonto2), sql_value(line.skonto3), sql_value(line.nettopreis),
         std::int64_t{row.price_alert_reason ? 1 : 0}, sql_value(row.price_alert_reason)});
    insert.run();
    insert.reset();
  }
  session.commit();
}

}  // namespace veltrano
