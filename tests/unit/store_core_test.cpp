/*
 * Tests the SQLite store behind the invoice database: the schema a new file receives, the upgrade
 * an older file gets, foreign keys, commit and rollback, and how values are stored. It also covers
 * the strip_accents SQL function, the backfill of normalised descriptions, and the rule and loop
 * that retry lock failures. Each test builds a Database on a file in a temporary directory and
 * inspects it through sessions, raw connections and SQLite's schema tables. rows_text renders rows
 * as pipe-separated lines, with NULL shown as the word NULL.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "database/database.h"
#include "database/schema.h"
#include "sql_rows.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::rows_text;
using testing::TempDir;

// The tests that pass this path straight to Database never create the data subdirectory, so they
// rely on Database to make it. The upgrade test creates it itself because it opens a raw
// connection first.
std::string db_file(const TempDir& dir) { return (dir.path() / "data" / "invoices.db").string(); }

TEST(StoreSchema, NewFileHoldsTheFourTablesWithTheirColumnsAndNames) {
  TempDir dir;
  Database db(db_file(dir));
  Session session = db.SessionLocal();

  // A fresh file must hold exactly these four tables; any extra table changes the compared text.
  EXPECT_EQ(
      "artikel\nimport_blacklist\nprocessed_files\nproduktgruppe\n",
      rows_text(session, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  // name|type|notnull|default|pk
  EXPECT_EQ(
      "id|INTEGER|1|NULL|1\n"
      "filename|VARCHAR(255)|0|NULL|0\n"
      "lieferant|VARCHAR(255)|0|NULL|0\n"
      "rechnungsnummer|VARCHAR(255)|0|NULL|0\n"
      "rechnungsdatum|VARCHAR(50)|0|NULL|0\n"
      "lieferscheinnummer|VARCHAR(255)|0|NULL|0\n"
      "lieferscheindatum|VARCHAR(50)|0|NULL|0\n"
      "artikelkodex|VARCHAR(255)|0|NULL|0\n"
      "beschreibung|VARCHAR(1024)|0|NULL|0\n"
      "beschreibung_norm|VARCHAR(1024)|0|NULL|0\n"
      "menge|NUMERIC(10, 2)|0|NULL|0\n"
      "einheit|VARCHAR(50)|0|NULL|0\n"
      "listenpreis|NUMERIC(12, 4)|0|NULL|0\n"
      "skonto1|NUMERIC(5, 2)|0|NULL|0\n"
      "skonto2|NUMERIC(5, 2)|0|NULL|0\n"
      "skonto3|NUMERIC(5, 2)|0|NULL|0\n"
      "nettopreis|NUMERIC(12, 4)|0|NULL|0\n"
      "has_price_alert|BOOLEAN|1|'0'|0\n"
      "price_alert_reason|VARCHAR(512)|0|NULL|0\n"
      "produktgruppe_id|INTEGER|0|NULL|0\n",
      rows_text(
          session,
          "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('artikel')"));
  // The group name is NOT NULL. In artikel only the key and has_price_alert are NOT NULL, and that
  // column's default is the quoted text '0'.
  EXPECT_EQ("id|INTEGER|1|NULL|1\nname|VARCHAR(255)|1|NULL|0\nnotizen|VARCHAR(1024)|0|NULL|0\n",
            rows_text(session,
                      "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                      "pragma_table_info('produktgruppe')"));
  // This NOT NULL on filename is the rule a null name fails on when a file is marked processed.
  EXPECT_EQ(
      "id|INTEGER|1|NULL|1\nfilename|VARCHAR(255)|1|NULL|0\nprocessed_at|VARCHAR(50)|0|NULL|0\n",
      rows_text(session,
                "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                "pragma_table_info('processed_files')"));
  EXPECT_EQ("id|INTEGER|1|NULL|1\nbeschreibung_text|VARCHAR(1024)|1|NULL|0\n",
            rows_text(session,
                      "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                      "pragma_table_info('import_blacklist')"));

  // Eight indexes on a new file. The name filter leaves out any sqlite_autoindex entries, so only
  // declared indexes are compared.
  EXPECT_EQ(
      "ix_artikel_artikelkodex\nix_artikel_beschreibung\nix_artikel_lieferant\n"
      "ix_artikel_lieferscheindatum\nix_artikel_lieferscheinnummer\nix_artikel_produktgruppe_id\n"
      "ix_artikel_rechnungsdatum\nix_artikel_rechnungsnummer\n",
      rows_text(session,
                "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                "'artikel' AND name NOT LIKE 'sqlite_%' ORDER BY name"));

  // The constraint names stand in the stored table definitions.
  const std::string definitions =
      rows_text(session, "SELECT sql FROM sqlite_master WHERE type = 'table'");
  // Searches the stored CREATE TABLE texts for each constraint name, so renaming a constraint
  // breaks the test even when behaviour is unchanged.
  for (const char* name :
       {"pk_produktgruppe", "uq_produktgruppe_name", "pk_processed_files",
        "uq_processed_files_filename", "pk_artikel", "fk_artikel_produktgruppe_id_produktgruppe",
        "pk_import_blacklist", "uq_import_blacklist_beschreibung_text"}) {
    EXPECT_NE(std::string::npos, definitions.find(std::string("CONSTRAINT ") + name)) << name;
  }
}

// The older layout lacks the two alert columns. Opening it with Database must append them and
// create the indexes, and a second open must find nothing left to add and raise no error.
TEST(StoreSchema, OlderFileGetsTheAlertColumnsAndTheEnsuredIndexesOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  {
    // This raw connection closes at the end of the block, before any Database opens the file.
    Connection old = Connection::open(db_file(dir));
    old.exec(
        "CREATE TABLE artikel (id INTEGER NOT NULL PRIMARY KEY, filename VARCHAR(255), lieferant "
        "VARCHAR(255), rechnungsnummer VARCHAR(255), rechnungsdatum VARCHAR(50), "
        "lieferscheinnummer VARCHAR(255), lieferscheindatum VARCHAR(50), artikelkodex "
        "VARCHAR(255), beschreibung VARCHAR(1024), beschreibung_norm VARCHAR(1024), menge "
        "NUMERIC(10, 2), einheit VARCHAR(50), listenpreis NUMERIC(12, 4), skonto1 NUMERIC(5, 2), "
        "skonto2 NUMERIC(5, 2), skonto3 NUMERIC(5, 2), nettopreis NUMERIC(12, 4), "
        "produktgruppe_id INTEGER);"
        "INSERT INTO artikel (id, beschreibung) VALUES (1, 'Alt');");
  }
  // cid 17 is produktgruppe_id, the last column of the older layout, so the query shows that
  // column followed by the appended ones.
  const char* columns_sql =
      "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('artikel') WHERE cid >= "
      "17";
  for (int start = 0; start < 2; ++start) {
    Database db(db_file(dir));
    Session session = db.SessionLocal();
    // The appended columns differ from a new file's: has_price_alert has an unquoted default 0 and
    // no NOT NULL, and price_alert_reason is plain VARCHAR.
    EXPECT_EQ(
        "produktgruppe_id|INTEGER|0|NULL\nhas_price_alert|BOOLEAN|0|0\n"
        "price_alert_reason|VARCHAR|0|NULL\n",
        rows_text(session, columns_sql));
    // The row that existed before the upgrade takes the column default, so it reads 0.
    EXPECT_EQ("0\n", rows_text(session, "SELECT has_price_alert FROM artikel WHERE id = 1"));
    // The seven ensured indexes; the one declared only with a store-made table is absent.
    EXPECT_EQ("7\n", rows_text(session,
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                               "AND name LIKE 'ix_artikel_%'"));
  }
}

TEST(StoreSchema, ForeignKeyIsEnforcedOnEveryConnection) {
  TempDir dir;
  Database db(db_file(dir));
  Session session = db.SessionLocal();
  // SQLite leaves foreign keys off on a connection unless they are switched on, so this failure
  // shows the store enables them on the session's connection.
  EXPECT_THROW(session.execute("INSERT INTO artikel (produktgruppe_id) VALUES (99)"),
               DatabaseFailure);
  session.execute("INSERT INTO produktgruppe (id, name) VALUES (1, 'G')");
  session.execute("INSERT INTO artikel (produktgruppe_id) VALUES (1)");
  // Deleting a group that an article still references must fail with the constraint result code,
  // not some other error.
  try {
    session.execute("DELETE FROM produktgruppe WHERE id = 1");
    FAIL() << "a group still named by an article was deleted";
  } catch (const DatabaseFailure& failure) {
    EXPECT_EQ(SQLITE_CONSTRAINT, failure.result_code());
  }
}

TEST(StoreSession, UncommittedWritesAreRolledBackAndCommittedOnesSeen) {
  TempDir dir;
  Database db(db_file(dir));
  {
    // The insert must be gone for the reader below, so ending a session without commit has to roll
    // back.
    Session session = db.SessionLocal();
    session.execute("INSERT INTO produktgruppe (name) VALUES ('verworfen')");
  }  // closed without commit
  {
    Session session = db.SessionLocal();
    session.execute("INSERT INTO produktgruppe (name) VALUES ('behalten')");
    session.commit();
  }
  Session reader = db.SessionLocal();
  // Only the committed row is visible to a new session.
  EXPECT_EQ("behalten\n", rows_text(reader, "SELECT name FROM produktgruppe"));
}

TEST(StoreSession, NumbersAreStoredAsSqliteDoes) {
  TempDir dir;
  Database db(db_file(dir));
  Session session = db.SessionLocal();
  // NUMERIC affinity stores 2.0 as integer 2, while 1.23456 stays real; the declared NUMERIC(12,
  // 4) does not round it.
  session.execute("INSERT INTO artikel (menge, listenpreis) VALUES (?, ?)", {2.0, 1.23456});
  Statement row = session.prepare("SELECT menge, listenpreis FROM artikel");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(ColumnType::kInteger, row.column_type(0));  // 2.0 in a NUMERIC column
  EXPECT_EQ(ColumnType::kReal, row.column_type(1));
  // A text longer than the declared length is kept whole.
  const std::string long_text(2000, 'x');
  // SQLite does not enforce VARCHAR lengths, so 2000 characters fit into a VARCHAR(1024) column.
  session.execute("INSERT INTO artikel (beschreibung) VALUES (?)", {long_text});
  EXPECT_EQ(2000, session.query_int("SELECT MAX(length(beschreibung)) FROM artikel"));
}

TEST(StoreConnection, StripAccentsIsRegisteredOnEveryConnection) {
  TempDir dir;
  Database db(db_file(dir));
  Session session = db.SessionLocal();
  // strip_accents returns empty text for NULL rather than NULL, since rows_text would print the
  // word NULL. Here LOWER folds only the C and the B, the function removes the accents, and a
  // number comes back as its text.
  EXPECT_EQ("|creme brulee|2\n", rows_text(session,
                                           "SELECT strip_accents(NULL), "
                                           "strip_accents(LOWER('Crème Brûlée')), "
                                           "strip_accents(2)"));
}

TEST(Backfill, FillsMissingNormalisedDescriptionsOnly) {
  TempDir dir;
  Database db(db_file(dir));
  {
    Session session = db.SessionLocal();
    // Rows 1 and 2 have a NULL or empty normalised text and get filled, while row 3 keeps its
    // value. Rows 4 and 5 show that a NULL description stays NULL and a blank one becomes empty
    // text.
    session.execute(
        "INSERT INTO artikel (id, beschreibung, beschreibung_norm) VALUES "
        "(1, '  Schöne  Grüße ', NULL), (2, 'Äpfel', ''), (3, 'Neu', 'alt bleibt'), "
        "(4, NULL, NULL), (5, '   ', NULL)");
    session.commit();
  }
  // Running the schema step again on an open store performs the backfill over the rows already
  // present.
  db._ensure_schema();
  Session session = db.SessionLocal();
  // Normalising lowercases, trims, collapses inner spaces and spells out umlauts and ß, so '
  // Schöne  Grüße ' becomes 'schoene gruesse'.
  EXPECT_EQ("1|schoene gruesse\n2|aepfel\n3|alt bleibt\n4|NULL\n5|\n",
            rows_text(session, "SELECT id, beschreibung_norm FROM artikel ORDER BY id"));
}

// Both the code and the message decide. Busy, error and I/O codes count only with lock or busy
// wording, matched regardless of case, as in Busy device. The same wording under constraint,
// corrupt or misuse codes does not count.
TEST(RetryRule, OnlyOperationalFailuresAboutLocksAreTransient) {
  const struct {
    int code;
    const char* message;
    bool transient;
  } cases[] = {
      {SQLITE_BUSY, "database is locked", true},
      {SQLITE_ERROR, "database table is locked: artikel", true},
      {SQLITE_IOERR, "disk I/O error: Busy device", true},
      {SQLITE_BUSY, "something else", false},
      {SQLITE_CONSTRAINT, "UNIQUE constraint failed: locked", false},
      {SQLITE_CORRUPT, "database disk image is malformed (busy)", false},
      {SQLITE_MISUSE, "locked", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.transient, is_transient(DatabaseFailure(c.code, c.message))) << c.message;
  }
}

TEST(RetryRule, LockedDatabaseIsRetriedAndTheLastFailurePassedOn) {
  TempDir dir;
  Database db(db_file(dir));
  // Without a busy timeout on `conn` every try fails at once while the lock is held.
  db._execute_with_retry("PRAGMA busy_timeout = 0");
  Connection other = Connection::open(db.db_path());
  // The exclusive transaction on a second connection blocks the statement below for as long as it
  // stays open.
  other.exec("BEGIN EXCLUSIVE");
  const auto statement = "CREATE INDEX IF NOT EXISTS ix_test ON artikel (einheit)";
  try {
    // Three tries one millisecond apart all meet the lock, and the failure passed on is the last
    // one, still SQLITE_BUSY.
    db._execute_with_retry(statement, {}, 3, std::chrono::milliseconds(1));
    FAIL() << "no failure while the database is locked";
  } catch (const DatabaseFailure& failure) {
    EXPECT_EQ(SQLITE_BUSY, failure.result_code());
  }

  // A lock that ends while the tries go on lets the statement through.
  std::thread releaser([&] {
    // The lock ends after about 50 ms, well inside 200 tries spaced 5 ms apart, about one second
    // in all.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    other.exec("COMMIT");
  });
  EXPECT_NO_THROW(db._execute_with_retry(statement, {}, 200, std::chrono::milliseconds(5)));
  // Joined before `other` goes out of scope, because the thread uses it by reference and
  // destroying an unjoined std::thread ends the program.
  releaser.join();
}

// A missing table fails with an error whose message says nothing about locks. It is therefore not
// transient and is thrown on the first try.
TEST(RetryRule, OtherFailuresEndTheExecutorAtOnce) {
  TempDir dir;
  Database db(db_file(dir));
  // With an hour between tries, a retry would hang the test.
  EXPECT_THROW(db._execute_with_retry("CREATE INDEX ix_x ON no_such_table (x)", {}, 20,
                                      std::chrono::hours(1)),
               DatabaseFailure);
}

}  // namespace
}  // namespace veltrano
