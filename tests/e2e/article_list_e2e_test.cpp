/*
 * Checks GET /api/articles end to end, with a service harness of its own in each test: rows are
 * seeded with plain SQL, then the whole JSON body or single fields are compared. The cases cover
 * the empty store, null substitution and number forms, infinite totals, the 5000-row cap with
 * totals over every row, and the query parameters as a client sends them.
 */
#include <gtest/gtest.h>

#include <string>

#include "article_rows.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using testing::run_sql;
using testing::seed_article;
using testing::seed_group;
using testing::ServiceHarness;

TEST(ArticleListRoute, EmptyStore) {
  ServiceHarness h;
  const auto reply = h.get("/api/articles");
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ("application/json", reply.content_type);
  // With no rows both sums are the integer 0, not 0.0, and is_limited is still true.
  EXPECT_EQ(
      R"({"is_limited": true, "total_count": 0, "sum_menge": 0, "sum_gesamt": 0, "rows": []})",
      reply.body);
}

// Nulls and their substitutions, integers next to reals, texts with escapes and
// characters beyond U+FFFF, tiny and huge reals: the whole body to the byte.
TEST(ArticleListRoute, ExactBody) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "S\u00fc\u00dfes");
  // A named int64 zero, so the designated field holds an integer rather than a real.
  const std::int64_t i0 = 0;
  // Worked numbers for row 1: 1.2345 less 3% and then 2% is 1.17352, shown as 1.174; times the
  // quantity 7 it is 8.2146, shown as 8.215.
  seed_article(db, {.lieferant = "M\u00fcller GmbH",
                    .rechnungsnummer = "R-1",
                    .rechnungsdatum = "2024-03-01",
                    .beschreibung = "Cr\u00e8me \"fein\"\\/\t\U0001F600\x7f",
                    .menge = std::int64_t{7},
                    .einheit = "ST",
                    .listenpreis = 1.2345,
                    .skonto1 = std::int64_t{3},
                    .skonto2 = std::int64_t{2},
                    .skonto3 = i0,
                    .produktgruppe_id = group});
  // Row 2: the unset lieferant, rechnungsnummer, beschreibung and einheit come back as null, the
  // unset lieferscheindatum, artikelkodex and group as ""; 10 less 10% gives the real 9.0 from
  // integer inputs.
  seed_article(db, {.lieferscheinnummer = "LS1",
                    .menge = std::int64_t{3},
                    .listenpreis = std::int64_t{10},
                    .skonto1 = std::int64_t{10},
                    .skonto2 = i0,
                    .skonto3 = i0});
  // Row 3 leaves skonto2 and skonto3 unset, so its nettopreis and gesamtpreis are null while its
  // quantity still counts in sum_menge.
  seed_article(
      db,
      {.lieferant = "Tiny", .menge = 1e-05, .einheit = "kg", .listenpreis = 1e300, .skonto1 = 0.5});
  // Row 4: 0.0001 times 123456789.125 is 12345.6789125, shown as 12345.679.
  seed_article(
      db,
      {.menge = 0.0001, .listenpreis = 123456789.125, .skonto1 = i0, .skonto2 = i0, .skonto3 = i0});
  seed_article(db, {.menge = std::int64_t{2},
                    .listenpreis = 1e20,
                    .skonto1 = i0,
                    .skonto2 = i0,
                    .skonto3 = 0.0});

  const auto reply = h.get("/api/articles");
  EXPECT_EQ(200, reply.status);
  // sum_menge is 7 + 3 + 2 + 0.00001 + 0.0001 = 12.00011; in sum_gesamt the totals of rows 1, 2
  // and 4 vanish beside row 5's 2e20.
  EXPECT_EQ(
      R"({"is_limited": true, "total_count": 5, "sum_menge": 12.00011, "sum_gesamt": 2e+20, )"
      R"("rows": [)"
      R"({"id": 1, "lieferant": "M\u00fcller GmbH", "rechnungsnummer": "R-1", )"
      R"("rechnungsdatum": "2024-03-01", "lieferscheinnummer": "", "lieferscheindatum": "", )"
      R"("artikelkodex": "", "beschreibung": "Cr\u00e8me \"fein\"\\/\t\ud83d\ude00\u007f", )"
      R"("produktgruppe": "S\u00fc\u00dfes", "menge": 7, "einheit": "ST", "listenpreis": 1.2345, )"
      R"("skonto1": 3, "skonto2": 2, "skonto3": 0, "nettopreis": 1.174, "gesamtpreis": 8.215}, )"
      R"({"id": 2, "lieferant": null, "rechnungsnummer": null, "rechnungsdatum": null, )"
      R"("lieferscheinnummer": "LS1", "lieferscheindatum": "", "artikelkodex": "", )"
      R"("beschreibung": null, "produktgruppe": "", "menge": 3, "einheit": null, )"
      R"("listenpreis": 10, "skonto1": 10, "skonto2": 0, "skonto3": 0, "nettopreis": 9.0, )"
      R"("gesamtpreis": 27.0}, )"
      R"({"id": 3, "lieferant": "Tiny", "rechnungsnummer": null, "rechnungsdatum": null, )"
      R"("lieferscheinnummer": "", "lieferscheindatum": "", "artikelkodex": "", )"
      R"("beschreibung": null, "produktgruppe": "", "menge": 1e-05, "einheit": "kg", )"
      R"("listenpreis": 1e+300, "skonto1": 0.5, "skonto2": null, "skonto3": null, )"
      R"("nettopreis": null, "gesamtpreis": null}, )"
      R"({"id": 4, "lieferant": null, "rechnungsnummer": null, "rechnungsdatum": null, )"
      R"("lieferscheinnummer": "", "lieferscheindatum": "", "artikelkodex": "", )"
      R"("beschreibung": null, "produktgruppe": "", "menge": 0.0001, "einheit": null, )"
      R"("listenpreis": 123456789.125, "skonto1": 0, "skonto2": 0, "skonto3": 0, )"
      R"("nettopreis": 123456789.125, "gesamtpreis": 12345.679}, )"
      R"({"id": 5, "lieferant": null, "rechnungsnummer": null, "rechnungsdatum": null, )"
      R"("lieferscheinnummer": "", "lieferscheindatum": "", "artikelkodex": "", )"
      R"("beschreibung": null, "produktgruppe": "", "menge": 2, "einheit": null, )"
      R"("listenpreis": 1e+20, "skonto1": 0, "skonto2": 0, "skonto3": 0, )"
      R"("nettopreis": 1e+20, "gesamtpreis": 2e+20}]})",
      reply.body);
}

TEST(ArticleListRoute, InfiniteTotalAndAllNullQuantities) {
  ServiceHarness h;
  const std::int64_t i0 = 0;
  seed_article(h.db(), {.lieferant = "Inf",
                        .menge = std::int64_t{10},
                        .listenpreis = 1e308,
                        .skonto1 = i0,
                        .skonto2 = i0,
                        .skonto3 = i0});
  // A row with nothing set but its supplier.
  seed_article(h.db(), {.lieferant = "Null"});
  auto reply = h.get("/api/articles?supplier=Inf");
  // 10 times 1e308 overflows to Infinity, which the body writes as the bare word Infinity;
  // sum_menge here is the real 10.0.
  EXPECT_NE(std::string::npos, reply.body.find(R"("sum_menge": 10.0, "sum_gesamt": Infinity, )"))
      << reply.body;
  EXPECT_NE(std::string::npos, reply.body.find(R"("nettopreis": 1e+308, "gesamtpreis": Infinity})"))
      << reply.body;
  reply = h.get("/api/articles?supplier=Null");
  // The all-null row still counts once, and its sums are 0.0, not the integer 0 of the empty
  // store.
  EXPECT_NE(std::string::npos,
            reply.body.find(R"("total_count": 1, "sum_menge": 0.0, "sum_gesamt": 0.0, )"))
      << reply.body;
}

// One row more than the cap: 5000 rows sent, count and sums over all 5001.
TEST(ArticleListRoute, CapOf5000RowsWithTotalsOverAll) {
  ServiceHarness h;
  // Quantities 1 to 5001 at price 0.5 without discounts.
  run_sql(h.db(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5001)
    INSERT INTO artikel (lieferant, menge, listenpreis, skonto1, skonto2, skonto3)
    SELECT 'L', i, 0.5, 0, 0, 0 FROM n)sql");
  const auto body = h.get("/api/articles?sort_by=menge&descending=true").json();
  EXPECT_EQ(true, body["is_limited"]);
  EXPECT_EQ(5001, body["total_count"]);
  // 1 + ... + 5001 = 5001 * 5002 / 2 = 12507501, and half of that, 6253750.5, is the total price.
  EXPECT_EQ(5001.0 * 5002 / 2, body["sum_menge"].get<double>());
  EXPECT_EQ(5001.0 * 5002 / 4, body["sum_gesamt"].get<double>());
  ASSERT_EQ(5000u, body["rows"].size());
  EXPECT_EQ(5001, body["rows"][0]["menge"]);
  EXPECT_EQ(2, body["rows"][4999]["menge"]);  // the smallest quantity is cut off
}

TEST(ArticleListRoute, ParametersAsTheyCome) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "G");
  seed_article(db, {.lieferant = "Caf\u00e9",
                    .rechnungsdatum = "2024-01-01",
                    .beschreibung = "Cr\u00e8me Br\u00fbl\u00e9e",
                    .produktgruppe_id = group});
  seed_article(db, {.lieferant = "Caf\u00e9", .rechnungsdatum = "", .beschreibung = "\u00c4PFEL"});
  seed_article(db, {.lieferant = "Bar", .rechnungsdatum = "2023-01-01", .beschreibung = "abc"});
  const auto ids = [&](const std::string& query) {
    std::vector<std::int64_t> out;
    const auto reply = h.get("/api/articles" + query);
    EXPECT_EQ(200, reply.status) << query << reply.body;
    const json::Value body = reply.json();
    for (const auto& row : body["rows"]) {
      out.push_back(row["id"].get<std::int64_t>());
    }
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  // Café, percent-encoded as UTF-8.
  EXPECT_EQ((Ids{1, 2}), ids("?supplier=Caf%C3%A9"));
  EXPECT_EQ((Ids{1, 2, 3}), ids("?supplier="));
  // Matches the year of rechnungsdatum; row 2's empty date matches neither year.
  EXPECT_EQ((Ids{1, 3}), ids("?years=2024,2023"));
  // "," splits into two empty years, which match only row 2's empty date.
  EXPECT_EQ((Ids{2}), ids("?years=,"));
  // The search folds accents and case: creme finds Crème Brûlée and äpfel finds ÄPFEL.
  EXPECT_EQ((Ids{1}), ids("?search_text=creme"));
  EXPECT_EQ((Ids{2}), ids("?search_text=%C3%A4pfel"));
  // _ stands for any one character, so a_c finds only abc; %25 is %, which matches every row.
  EXPECT_EQ((Ids{3}), ids("?search_text=a_c"));
  EXPECT_EQ((Ids{1, 2, 3}), ids("?search_text=%25"));
  EXPECT_EQ((Ids{1}), ids("?productgroup_id=1"));
  // No group has id 0, so nothing matches.
  EXPECT_EQ((Ids{}), ids("?productgroup_id=0"));
  // Descending by date puts 2024 first, then 2023, then row 2's empty date.
  EXPECT_EQ((Ids{1, 3, 2}), ids("?sort_by=rechnungsdatum&descending=true"));
  // The capitalised name is not taken as a sort column, so the rows keep id order.
  EXPECT_EQ((Ids{1, 2, 3}), ids("?sort_by=Rechnungsdatum&descending=true"));
  // A non-integer group id and a non-boolean descending are refused with 422.
  EXPECT_EQ(422, h.get("/api/articles?productgroup_id=eins").status);
  EXPECT_EQ(422, h.get("/api/articles?descending=vielleicht").status);
}

}  // namespace
}  // namespace veltrano
