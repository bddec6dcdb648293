/*
 * Builds the store's schema on an open connection. create_missing_tables walks kTables in
 * dependency order, asks sqlite_master whether each name exists, and runs a missing table's script
 * in its own write transaction. It never touches a table that already exists, so an existing
 * `artikel` gets its two alert columns only from upgrade_artikel_columns, which reads the live
 * column list first. kEnsuredIndexes holds index statements that can run any number of times
 * because of IF NOT EXISTS.
 */
#include "database/schema.h"

#include <string>

namespace veltrano {

namespace {

// `name` is matched against sqlite_master. `create` may hold several statements, which
// Connection::exec runs in one call.
struct TableDefinition {
  std::string_view name;
  std::string_view create;  // the table and the indexes declared with it
};

// Dependency order: `artikel` refers to `produktgruppe`.
constexpr TableDefinition kTables[] = {
    {"produktgruppe", R"sql(
CREATE TABLE produktgruppe (
	id INTEGER NOT NULL, 
	name VARCHAR(255) NOT NULL, 
	notizen VARCHAR(1024), 
	CONSTRAINT pk_produktgruppe PRIMARY KEY (id), 
	CONSTRAINT uq_produktgruppe_name UNIQUE (name)
);
)sql"},
    {"processed_files", R"sql(
CREATE TABLE processed_files (
	id INTEGER NOT NULL, 
	filename VARCHAR(255) NOT NULL, 
	processed_at VARCHAR(50), 
	CONSTRAINT pk_processed_files PRIMARY KEY (id), 
	CONSTRAINT uq_processed_files_filename UNIQUE (filename)
);
)sql"},
    {"artikel", R"sql(
CREATE TABLE artikel (
	id INTEGER NOT NULL, 
	filename VARCHAR(255), 
	lieferant VARCHAR(255), 
	rechnungsnummer VARCHAR(255), 
	rechnungsdatum VARCHAR(50), 
	lieferscheinnummer VARCHAR(255), 
	lieferscheindatum VARCHAR(50), 
	artikelkodex VARCHAR(255), 
	beschreibung VARCHAR(1024), 
	beschreibung_norm VARCHAR(1024), 
	menge NUMERIC(10, 2), 
	einheit VARCHAR(50), 
	listenpreis NUMERIC(12, 4), 
	skonto1 NUMERIC(5, 2), 
	skonto2 NUMERIC(5, 2), 
	skonto3 NUMERIC(5, 2), 
	nettopreis NUMERIC(12, 4), 
	has_price_alert BOOLEAN DEFAULT '0' NOT NULL, 
	price_alert_reason VARCHAR(512), 
	produktgruppe_id INTEGER, 
	CONSTRAINT pk_artikel PRIMARY KEY (id), 
	CONSTRAINT fk_artikel_produktgruppe_id_produktgruppe FOREIGN KEY(produktgruppe_id) REFERENCES produktgruppe (id)
);
CREATE INDEX ix_artikel_lieferant ON artikel (lieferant);
CREATE INDEX ix_artikel_rechnungsdatum ON artikel (rechnungsdatum);
CREATE INDEX ix_artikel_beschreibung ON artikel (beschreibung);
CREATE INDEX ix_artikel_produktgruppe_id ON artikel (produktgruppe_id);
)sql"},
    {"import_blacklist", R"sql(
CREATE TABLE import_blacklist (
	id INTEGER NOT NULL, 
	beschreibung_text VARCHAR(1024) NOT NULL, 
	CONSTRAINT pk_import_blacklist PRIMARY KEY (id), 
	CONSTRAINT uq_import_blacklist_beschreibung_text UNIQUE (beschreibung_text)
);
)sql"},
};

// The name comparison is exact and case-sensitive, so each entry's `name` must be spelled as in
// its CREATE TABLE. step() is true as soon as one row matches.
bool table_exists(Connection& connection, std::string_view name) {
  Statement statement(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  statement.bind(1, std::string(name));
  return statement.step();
}

}  // namespace

// Three of these repeat indexes from the `artikel` script; on a fresh file they are no-ops. Every
// entry indexes `artikel`, so that table must exist before any of them runs.
const std::array<std::string_view, 7> kEnsuredIndexes = {
    "CREATE INDEX IF NOT EXISTS ix_artikel_artikelkodex ON artikel (artikelkodex)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_rechnungsnummer ON artikel (rechnungsnummer)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_lieferscheinnummer ON artikel (lieferscheinnummer)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_beschreibung ON artikel (beschreibung)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_lieferant ON artikel (lieferant)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_rechnungsdatum ON artikel (rechnungsdatum)",
    "CREATE INDEX IF NOT EXISTS ix_artikel_lieferscheindatum ON artikel (lieferscheindatum)",
};

void create_missing_tables(Connection& connection) {
  for (const auto& table : kTables) {
    // A failure throws out of the loop. Tables created earlier stay committed and later ones are
    // not tried, so a second call resumes with whatever is still missing.
    if (table_exists(connection, table.name)) continue;
    // A table and its indexes appear together or not at all.
    in_write_transaction(connection, [&] { connection.exec(table.create); });
  }
}

void upgrade_artikel_columns(Connection& connection) {
  bool has_alert = false;
  bool has_reason = false;
  {
    Statement columns(connection, "PRAGMA table_info(artikel)");
    while (columns.step()) {
      const std::string_view name = columns.column_text(1);
      has_alert = has_alert || name == "has_price_alert";
      has_reason = has_reason || name == "price_alert_reason";
    }
  }
  // Each ALTER runs on its own, outside a transaction. If the second fails, the first column stays
  // added, and a later call adds only the one still missing. Existing rows read the DEFAULT 0.
  if (!has_alert)
    connection.exec("ALTER TABLE artikel ADD COLUMN has_price_alert BOOLEAN DEFAULT 0");
  if (!has_reason) connection.exec("ALTER TABLE artikel ADD COLUMN price_alert_reason VARCHAR");
}

}  // namespace veltrano
