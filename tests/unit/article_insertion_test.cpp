// The insertion of invoice lines: blacklist, normalised descriptions, the choice of
// the previous price, the alert rule with its threshold, and the all-or-nothing write.
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/config.h"
#include "database/database.h"
#include "sql_rows.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::TempDir;

// A store over a fresh file, with the settings folder in the same temporary folder
// so that each test chooses its own alert threshold.
class Store {
 public:
  // The app folder is set before the Database is built, so every later insertion reads
  // settings.json from this temporary folder.
  explicit Store(const std::string& settings_json = "") {
    config::set_app_dir(dir.path());
    set_settings(settings_json);
    db = std::make_unique<Database>((dir.path() / "data" / "invoices.db").string());
  }

  void set_settings(const std::string& settings_json) {
    // The old file is removed first, so an empty argument means no settings file at all rather
    // than a stale one; remove simply returns false when nothing is there.
    std::filesystem::remove(dir.path() / "settings.json");
    if (!settings_json.empty()) testing::write_file(dir.path() / "settings.json", settings_json);
  }

  std::string rows(std::string_view sql) { return testing::rows_text(*db, sql); }
  void exec(std::string_view sql) { testing::exec_sql(*db, sql); }

  // The alert reason of every row, in id order ("-" for none).
  std::string reasons() {
    // Gives one "flag|reason" line per row, e.g. "0|-\n1|Preis stieg ...\n".
    return rows(
        "SELECT has_price_alert, COALESCE(price_alert_reason, '-') FROM artikel ORDER BY id");
  }

  TempDir dir;
  std::unique_ptr<Database> db;
};

// Only code, description and net price are set; every other member keeps its default.
InvoiceLineRecord line(std::optional<std::string> code, std::optional<std::string> beschreibung,
                       std::optional<double> nettopreis) {
  InvoiceLineRecord record;
  record.artikelkodex = std::move(code);
  record.beschreibung = std::move(beschreibung);
  record.nettopreis = nettopreis;
  return record;
}

InvoiceRecord invoice(std::optional<std::string> lieferant, std::vector<InvoiceLineRecord> lines,
                      std::string date = "2025-01-01") {
  // The invoice number is fixed at "R-1"; the date defaults to 2025-01-01.
  return {std::move(lieferant), "R-1", std::move(date), std::move(lines)};
}

// Stores one line at `old_price`, then inserts one at `new_price`; returns the reason
// of the second row, or "" without alert.
std::string second_reason(Store& store, double old_price, double new_price) {
  // On a fresh store the two rows get ids 1 and 2, which is why the query reads id 2; COALESCE
  // makes "no alert" read as an empty line.
  store.db->insert_articles(invoice("Lieferant", {line("A1", "Rohr", old_price)}), "a.xml");
  store.db->insert_articles(invoice("Lieferant", {line("A1", "Rohr", new_price)}), "b.xml");
  return store.rows("SELECT COALESCE(price_alert_reason, '') FROM artikel WHERE id = 2");
}

TEST(PriceAlertRule, ThresholdsFromTheSettings) {
  struct Case {
    const char* settings;  // "" for no settings file
    double old_price;
    double new_price;
    const char* reason;  // "" for no alert
  };
  // An alert needs the new price strictly above the old price times (1 + threshold / 100), with a
  // default threshold of 20; e.g. under threshold 10, 12.00 after 10.00 is a rise of 19.999... in
  // floating point, shown truncated as +19%, and under -50 a fall to 9.00 still alerts because
  // 9.00 is above 5.00.
  const Case cases[] = {
      {"", 10.00, 12.00, ""},  // 10.0 x 1.2 is exactly 12.0: not strictly greater
      {"", 10.00, 12.01, "Preis stieg von 10.00 € auf 12.01 € (+20%)"},
      {R"({"price_alert_threshold": 20})", 10.00, 12.00, ""},
      {R"({"price_alert_threshold": 10})", 10.00, 12.00,
       "Preis stieg von 10.00 € auf 12.00 € (+19%)"},  // 19.999... truncated
      {R"({"price_alert_threshold": 10})", 1.00, 1.15, "Preis stieg von 1.00 € auf 1.15 € (+14%)"},
      {R"({"price_alert_threshold": -50})", 10.00, 9.00,
       "Preis stieg von 10.00 € auf 9.00 € (+-9%)"},
      // A fall smaller than one percent under a negative threshold: +0, never -0.
      {R"({"price_alert_threshold": -50})", 10.00, 9.99,
       "Preis stieg von 10.00 € auf 9.99 € (+0%)"},
      {R"({"price_alert_threshold": 2.5})", 10.00, 10.26,
       "Preis stieg von 10.00 € auf 10.26 € (+2%)"},
      {R"({"price_alert_threshold": "25"})", 10.00, 12.50, ""},
      {R"({"price_alert_threshold": " 25 "})", 10.00, 12.51,
       "Preis stieg von 10.00 € auf 12.51 € (+25%)"},
      // Texts that are no number, a comma, and values of other types: 20 %.
      {R"({"price_alert_threshold": "viel"})", 10.00, 12.01,
       "Preis stieg von 10.00 € auf 12.01 € (+20%)"},
      {R"({"price_alert_threshold": "2,5"})", 10.00, 11.00, ""},
      {R"({"price_alert_threshold": true})", 10.00, 11.00, ""},
      {R"({"price_alert_threshold": null})", 10.00, 12.01,
       "Preis stieg von 10.00 € auf 12.01 € (+20%)"},
      {R"({"price_alert_threshold": [5]})", 10.00, 11.00, ""},
      {"not json", 10.00, 12.01, "Preis stieg von 10.00 € auf 12.01 € (+20%)"},
      // Two decimals rounded on the exact value: 1.005 is just below, 2.675 likewise.
      {R"({"price_alert_threshold": 0})", 1.0, 1.005, "Preis stieg von 1.00 € auf 1.00 € (+0%)"},
      {R"({"price_alert_threshold": 0})", 2.0, 2.675, "Preis stieg von 2.00 € auf 2.67 € (+33%)"},
  };
  // A fresh Store per case, so each case has its own settings file and ids start at 1 again.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " " + std::to_string(c.old_price) + " -> " +
                 std::to_string(c.new_price));
    Store store(c.settings);
    // rows_text ends every row with a newline, so an empty reason reads as "\n" alone.
    const std::string expected = c.reason[0] ? std::string(c.reason) + "\n" : "\n";
    EXPECT_EQ(expected, second_reason(store, c.old_price, c.new_price));
  }
}

// The store starts at 50 %, so 12.0 after 10.0 (+20 %) gives no alert; after the file changes to
// 10 %, 13.5 after 12.0 (+12.5 %) alerts, shown as +12%.
TEST(PriceAlertRule, ThresholdIsReadAtEveryInsertion) {
  Store store(R"({"price_alert_threshold": 50})");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 10.0)}), "a.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 12.0)}), "b.xml");
  store.set_settings(R"({"price_alert_threshold": 10})");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 13.5)}), "c.xml");
  EXPECT_EQ("0|-\n0|-\n1|Preis stieg von 12.00 € auf 13.50 € (+12%)\n", store.reasons());
}

// The fifth row at 9.0 would alert against row 1 at 1.0, so no alert shows that the newest
// matching row, priced -5, was the one compared and gave no alert, instead of the search going
// back to row 1.
TEST(PriceAlertRule, NoLookupForZeroMissingOrNegativePrices) {
  Store store;
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.0)}), "a.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 0.0), line("A1", "Rohr", std::nullopt),
                                          line("A1", "Rohr", -5.0)}),
                            "b.xml");
  EXPECT_EQ("0|-\n0|-\n0|-\n0|-\n", store.reasons());
  // The previous row's price of 0 or null gives no alert either.
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 9.0)}), "c.xml");
  EXPECT_EQ("0\n", store.rows("SELECT has_price_alert FROM artikel WHERE id = 5"));
}

// The hand-inserted row with a NULL price is the newest match; 5.0 against row 1 at 1.0 would
// alert, so the newest row is taken even when it has no price.
TEST(PriceAlertRule, NewestCandidateWithoutPriceGivesNoAlert) {
  Store store;
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.0)}), "a.xml");
  store.exec(
      "INSERT INTO artikel (lieferant, artikelkodex, nettopreis, has_price_alert) "
      "VALUES ('L', 'A1', NULL, 0)");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 5.0)}), "b.xml");
  EXPECT_EQ("0|-\n0|-\n0|-\n", store.reasons());
}

TEST(PriceAlertRule, StoredPriceIsReadWithFourDecimals) {
  // 1.00004 reads as 1.0000, so 1.2 is not above 1.2 x 1.0.
  Store store;
  store.exec(
      "INSERT INTO artikel (lieferant, artikelkodex, nettopreis, has_price_alert) "
      "VALUES ('L', 'A1', 1.00004, 0)");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.2)}), "b.xml");
  EXPECT_EQ("0|-\n0|-\n", store.reasons());
  // 1.2 x 1.2 is 1.44, so 1.44001 is strictly above it; the reason rounds both prices to two
  // decimals and shows the rise as +20%.
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.44001)}), "c.xml");
  EXPECT_EQ("1|Preis stieg von 1.20 € auf 1.44 € (+20%)\n",
            store.rows("SELECT has_price_alert, price_alert_reason FROM artikel WHERE id = 3"));
}

// The third row compares with old.xml at 5.0, the latest one stored, giving +30 %; going by
// invoice date it would have compared with new.xml at 10.0 and given no alert.
TEST(PreviousPrice, IsTheMostRecentlyStoredRowNotTheLatestInvoiceDate) {
  Store store;
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 10.0)}, "2025-06-01"), "new.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 5.0)}, "2024-01-01"), "old.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 6.5)}, "2025-07-01"), "next.xml");
  EXPECT_EQ("0|-\n0|-\n1|Preis stieg von 5.00 € auf 6.50 € (+30%)\n", store.reasons());
}

TEST(PreviousPrice, LinesOfOneCallCompareOnlyWithRowsStoredBefore) {
  Store store;
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 10.0)}), "a.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 13.0), line("A1", "Rohr", 20.0),
                                          line("B2", "Neu", 50.0), line("B2", "Neu", 99.0)}),
                            "b.xml");
  EXPECT_EQ(
      "0|-\n"
      "1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n"
      "1|Preis stieg von 10.00 € auf 20.00 € (+100%)\n"
      "0|-\n"
      "0|-\n",
      store.reasons());
}

// Expected rows: K1 matches by code whatever the description; K2 finds nothing; an empty code
// falls back to the description, where "  SCHRAUBE " normalises to match coded row 1; "mutter"
// matches row 2; a missing description matches row 3 with its empty normalised text; "k1" finds
// nothing. None use the other supplier's row at 1.0, since every reason says 10.00.
TEST(PreviousPrice, CodeOrNormalisedDescriptionWithinTheSupplier) {
  Store store;
  store.db->insert_articles(invoice("L", {line("K1", "Schraube", 10.0),
                                          line(std::nullopt, "Mutter", 10.0), line("", "", 10.0)}),
                            "a.xml");
  store.db->insert_articles(invoice("Andere", {line("K1", "Schraube", 1.0)}), "b.xml");
  store.db->insert_articles(
      invoice("L",
              {
                  line("K1", "Ganz anders", 13.0),         // same code: compared
                  line("K2", "Schraube", 13.0),            // another code: no candidate
                  line("", "  SCHRAUBE ", 13.0),           // no code: description, coded row too
                  line(std::nullopt, "mutter", 13.0),      // no code: description
                  line(std::nullopt, std::nullopt, 13.0),  // no description: the "" rows
                  line("k1", "Schraube", 13.0),            // codes compare case-sensitively
              }),
      "c.xml");
  EXPECT_EQ(
      "0|-\n0|-\n0|-\n0|-\n"
      "1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n"
      "0|-\n"
      "1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n"
      "1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n"
      "1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n"
      "0|-\n",
      store.reasons());
}

// Row 2 has supplier "" at 20.0; had it matched, 13.0 would give no alert, so only rows with a
// NULL supplier match a NULL supplier.
TEST(PreviousPrice, NullSupplierMatchesOnlyRowsWithoutSupplier) {
  Store store;
  store.db->insert_articles(invoice(std::nullopt, {line("A1", "Rohr", 10.0)}), "a.xml");
  store.db->insert_articles(invoice("", {line("A1", "Rohr", 20.0)}), "b.xml");
  store.db->insert_articles(invoice(std::nullopt, {line("A1", "Rohr", 13.0)}), "c.xml");
  EXPECT_EQ("0|-\n0|-\n1|Preis stieg von 10.00 € auf 13.00 € (+30%)\n", store.reasons());
}

// Descriptions and list entries are both trimmed and lower-cased before comparing, non-ASCII
// letters included ('ÄRGER' drops "ärger"), but inner spaces are not collapsed, so "Kies  rund" is
// stored; the '' entry drops neither an empty nor a missing description, and kept rows get
// consecutive ids.
TEST(Blacklist, DropsLinesWhoseTrimmedLowerCasedDescriptionIsListed) {
  Store store;
  store.exec(
      "INSERT INTO import_blacklist (beschreibung_text) VALUES "
      "('Kies rund'), ('Sand '), ('ÄRGER'), ('')");
  store.db->insert_articles(invoice("L",
                                    {
                                        line(std::nullopt, "  KIES RUND\t", 1.0),  // dropped
                                        line(std::nullopt, "Kies  rund", 2.0),     // kept
                                        line(std::nullopt, "sand", 3.0),           // dropped
                                        line(std::nullopt, "ärger", 4.0),          // dropped
                                        line(std::nullopt, "", 5.0),               // kept
                                        line(std::nullopt, std::nullopt, 6.0),     // kept
                                        line("X", "Kies rund x", 7.0),             // kept
                                    }),
                            "a.xml");
  EXPECT_EQ("1|Kies  rund|kies rund|2\n2|||5\n3|NULL||6\n4|Kies rund x|kies rund x|7\n",
            store.rows("SELECT id, beschreibung, beschreibung_norm, nettopreis FROM artikel"));
}

// An invoice whose lines are all dropped stores no row and raises no error.
TEST(Blacklist, EveryLineListedStoresNothing) {
  Store store;
  store.exec("INSERT INTO import_blacklist (beschreibung_text) VALUES ('Fracht')");
  store.db->insert_articles(invoice("L", {line(std::nullopt, "FRACHT", 1.0)}), "a.xml");
  EXPECT_EQ("0\n", store.rows("SELECT COUNT(*) FROM artikel"));
}

// The members follow the column order: delivery note number and date, code, description, quantity,
// unit, list price, three discounts and net price; they are stored verbatim, spaces included,
// while the normalised description is trimmed, lower-cased, has its spaces collapsed and spells ö,
// ü and ß as oe, ue and ss.
TEST(Insertion, StoresEveryMemberUnchangedWithTheNormalisedDescription) {
  Store store;
  InvoiceLineRecord full{
      "DDT 7", "2025-02-03", " A-1 ", "  Schöne  Grüße ", 2.0, "PZ", 3.33333, 10.0, 0.0, 5.5, 3.0};
  store.db->insert_articles(
      InvoiceRecord{"Ditta Srl", "R-42", "2025-02-04", {full, InvoiceLineRecord{}}}, "R 42.xml");
  EXPECT_EQ(
      "1|R 42.xml|Ditta Srl|R-42|2025-02-04|DDT 7|2025-02-03| A-1 |  Schöne  Grüße |"
      "schoene gruesse|2|PZ|3.33333|10|0|5.5|3|0|NULL|NULL\n"
      "2|R 42.xml|Ditta Srl|R-42|2025-02-04|NULL|NULL|NULL|NULL||NULL|NULL|NULL|NULL|NULL|NULL|"
      "NULL|0|NULL|NULL\n",
      store.rows("SELECT id, filename, lieferant, rechnungsnummer, rechnungsdatum, "
                 "lieferscheinnummer, lieferscheindatum, artikelkodex, beschreibung, "
                 "beschreibung_norm, menge, einheit, listenpreis, skonto1, skonto2, skonto3, "
                 "nettopreis, has_price_alert, price_alert_reason, produktgruppe_id "
                 "FROM artikel"));
  // A null file name and the reader's record.
  ParsedInvoice parsed{"Ditta Srl", "R-43", "2025-03-01", {ParsedInvoiceLine{}}};
  // The reader's ParsedInvoice goes through the same path; a null file name stores NULL, and a
  // default ParsedInvoiceLine stores quantity 0 where an empty InvoiceLineRecord stored NULL.
  store.db->insert_articles(parsed, std::nullopt);
  EXPECT_EQ("NULL|R-43|0\n",
            store.rows("SELECT filename, rechnungsnummer, menge FROM artikel WHERE id = 3"));
}

TEST(Insertion, NewRowsNeverCarryAGroup) {
  Store store;
  store.exec("INSERT INTO produktgruppe (id, name) VALUES (1, 'Rohre')");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.0)}), "a.xml");
  store.exec("UPDATE artikel SET produktgruppe_id = 1");
  // The group given to row 1 is not carried over to the new matching row 2.
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.0)}), "b.xml");
  EXPECT_EQ("1\nNULL\n", store.rows("SELECT produktgruppe_id FROM artikel ORDER BY id"));
}

TEST(Insertion, AFailureAnywhereStoresNothing) {
  Store store;
  // A tiny stored price, so that the later rise to 1.7e308 gives a ratio of about 1.7e312, which
  // exceeds the double range.
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 0.0001)}), "a.xml");
  // A failure while writing: the third row is refused by the database.
  store.exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON artikel WHEN NEW.beschreibung = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
  // The trigger refuses only the third line, after two were already written; the expected store
  // afterwards shows those two were undone as well.
  EXPECT_THROW(
      store.db->insert_articles(
          invoice("L", {line("B", "eins", 1.0), line("C", "zwei", 2.0), line("D", "boom", 3.0)}),
          "b.xml"),
      DatabaseFailure);
  // A failure before writing: a rise too large to write as a number.
  EXPECT_THROW(store.db->insert_articles(
                   invoice("L", {line("B", "eins", 1.0), line("A1", "Rohr", 1.7e308)}), "c.xml"),
               std::overflow_error);
  // Only row 1 is left after both failures, and the insertion after them gets id 2, so the failed
  // calls left no rows and used up no ids.
  EXPECT_EQ("1|a.xml\n", store.rows("SELECT id, filename FROM artikel"));
  // The store stays usable, and the next insertion gets the next id.
  store.db->insert_articles(invoice("L", {line("B", "eins", 1.0)}), "d.xml");
  EXPECT_EQ("1|a.xml\n2|d.xml\n", store.rows("SELECT id, filename FROM artikel"));
}

TEST(PriceAlerts, ListedInIdOrderWithFourDecimalsAndDismissed) {
  Store store;
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 1.0), line("B1", "Bogen", 2.0)}),
                            "a.xml");
  store.db->insert_articles(invoice("L", {line("A1", "Rohr", 3.33333), line("B1", "Bogen", 9.0)}),
                            "b.xml");
  // Row 10 has a NULL price and no reason, and row 11 a price that rounds to zero at four
  // decimals; both carry the alert flag directly.
  store.exec(
      "INSERT INTO artikel (id, nettopreis, has_price_alert, price_alert_reason) "
      "VALUES (10, NULL, 1, NULL), (11, 0.00004, 1, 'x')");

  // Flagged rows come in id order: rows 3 and 4 from b.xml, then 10 and 11; prices are rounded to
  // four decimals (3.33333 to 3.3333) and a NULL price reads as 0.0.
  auto alerts = store.db->get_price_alerts();
  ASSERT_EQ(4u, alerts.size());
  EXPECT_EQ(3, alerts[0].id);
  EXPECT_EQ("L", alerts[0].lieferant.value_or("?"));
  EXPECT_EQ("Rohr", alerts[0].beschreibung.value_or("?"));
  EXPECT_EQ(3.3333, alerts[0].nettopreis);
  EXPECT_EQ("Preis stieg von 1.00 € auf 3.33 € (+233%)", alerts[0].reason.value_or("?"));
  EXPECT_EQ(4, alerts[1].id);
  EXPECT_EQ(10, alerts[2].id);
  EXPECT_FALSE(alerts[2].lieferant.has_value());
  EXPECT_FALSE(alerts[2].reason.has_value());
  EXPECT_EQ(0.0, alerts[2].nettopreis);
  EXPECT_EQ(0.0, alerts[3].nettopreis);

  // Dismissing clears only the flag and keeps the reason text; an unknown id changes nothing and
  // does not throw.
  store.db->dismiss_price_alert(3);
  store.db->dismiss_price_alert(999);  // no such article: nothing happens
  alerts = store.db->get_price_alerts();
  ASSERT_EQ(3u, alerts.size());
  EXPECT_EQ(4, alerts[0].id);
  EXPECT_EQ("0|Preis stieg von 1.00 € auf 3.33 € (+233%)\n",
            store.rows("SELECT has_price_alert, price_alert_reason FROM artikel WHERE id = 3"));
}

}  // namespace
}  // namespace veltrano
