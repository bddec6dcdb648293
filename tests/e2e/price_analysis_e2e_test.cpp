// The dashboard, comparison and filter-list routes through the real server.
#include <gtest/gtest.h>

#include "article_rows.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using testing::Reply;
using testing::run_sql;
using testing::seed_articles;
using testing::ServiceHarness;

// Each test starts from group 3 and four articles: three "aepfel" rows (one with null supplier and
// date) and one older "birne" row from another supplier.
class PriceAnalysisE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    run_sql(service_.db(), "INSERT INTO produktgruppe (id, name) VALUES (3, 'G3')");
    seed_articles(service_.db(), {
                                     {.lieferant = "Müller",
                                      .rechnungsnummer = "R1",
                                      .rechnungsdatum = "2024-01-05",
                                      .beschreibung = "Äpfel",
                                      .beschreibung_norm = "aepfel",
                                      .menge = 2,
                                      .einheit = "kg",
                                      .listenpreis = 1.0,
                                      .produktgruppe_id = 3},
                                     {.lieferant = SqlValue{},
                                      .rechnungsdatum = SqlValue{},
                                      .beschreibung_norm = "aepfel",
                                      .menge = 0.5,
                                      .listenpreis = 4.0,
                                      .skonto1 = 50},
                                     {.lieferant = "Müller",
                                      .rechnungsnummer = "R2",
                                      .rechnungsdatum = "2024-01-20",
                                      .beschreibung_norm = "aepfel",
                                      .menge = 1,
                                      .einheit = "Stk",
                                      .listenpreis = 2.0,
                                      .skonto1 = 0,
                                      .skonto2 = 0,
                                      .skonto3 = 0},
                                     {.lieferant = "Bauer",
                                      .rechnungsdatum = "2023-07-01",
                                      .beschreibung_norm = "birne",
                                      .listenpreis = 4.0},
                                 });
  }

  ServiceHarness service_;
};

// Traced: volume 2 + 0.5 + 1 = 3.5. The unit "Stk" and the latest price come from the newest row,
// R2. Müller's January point averages 1.0 and 2.0 to 1.5. The null supplier counts as a second
// supplier.
TEST_F(PriceAnalysisE2E, DashboardAnswersTheElevenMembers) {
  const Reply reply = service_.get("/api/dashboard?beschreibung_norm=aepfel");
  ASSERT_EQ(200, reply.status);
  // A null supplier or period is the member name "null" inside "chart_data".
  EXPECT_EQ(json::Value::parse(R"({
    "total_volume": 3.5, "einheit": "Stk", "unique_suppliers": 2,
    "best_price": 1.0, "best_price_supplier": "Müller", "best_price_date": "2024-01-05",
    "latest_price": 2.0, "latest_price_supplier": "Müller", "latest_price_date": "2024-01-20",
    "chart_data": {"null": {"null": 2.0}, "Müller": {"2024-01": 1.5}},
    "ranking": [[null, {"price": 2.0, "date": null}],
                ["Müller", {"price": 2.0, "date": "2024-01-20"}]]
  })"),
            reply.json());
  // With group_id=3 the group picks article 1 even though the description "x" matches nothing, and
  // daily grouping keys the point by its full date.
  EXPECT_EQ(json::Value::parse(R"({"Müller": {"2024-01-05": 1.0}})"),
            service_.get("/api/dashboard?beschreibung_norm=x&group_id=3&grouping_mode=daily")
                .json()["chart_data"]);
}

TEST_F(PriceAnalysisE2E, DashboardEmptyRefusedAndFailed) {
  // No matching row, or a year filter that excludes every row, gives an empty object rather than
  // an error.
  EXPECT_EQ("{}", service_.get("/api/dashboard?beschreibung_norm=kirsche").body);
  EXPECT_EQ("{}", service_.get("/api/dashboard?beschreibung_norm=aepfel&years=2022").body);
  // A missing beschreibung_norm or a non-numeric group_id is refused by validation.
  EXPECT_EQ(422, service_.get("/api/dashboard?group_id=3").status);
  EXPECT_EQ(422, service_.get("/api/dashboard?beschreibung_norm=a&group_id=drei").status);

  // A text quantity passes the insert but makes the dashboard fail, and the detail names the
  // offending value.
  seed_articles(service_.db(), {{.beschreibung_norm = "kaputt", .menge = "viel"}});
  const Reply failed = service_.get("/api/dashboard?beschreibung_norm=kaputt");
  EXPECT_EQ(500, failed.status);
  EXPECT_EQ(json::Value::parse(R"({"detail": "Menge ist keine Zahl: 'viel'"})"), failed.json());
}

TEST_F(PriceAnalysisE2E, ComparisonStreamsTheRowsAsCompactJson) {
  // The year filter drops the row without a date. The rest are ordered by date, so Bauer's 2023
  // row comes first.
  const Reply reply = service_.get("/api/comparison?mode=all&years=2024,2023");
  ASSERT_EQ(200, reply.status);
  const json::Value expected = json::Value::parse(R"({"results": [
    ["Bauer", null, "2023-07-01", null, null, null, null],
    ["Müller", "R1", "2024-01-05", "Äpfel", 2, "kg", null],
    ["Müller", "R2", "2024-01-20", null, 1, "Stk", 2.0]]})");
  // The body must be byte-for-byte the compact rendering, not merely equal as JSON.
  EXPECT_EQ(json::render_compact(expected), reply.body);
  EXPECT_EQ("application/json", reply.content_type);
  EXPECT_EQ(R"({"results": []})", service_.get("/api/comparison?mode=all&years=1999").body);
}

TEST(PriceAnalysisLargeE2E, ComparisonOverManyRowsIsWholeAndInOrder) {
  // More rows than the writer samples before it sizes the answer.
  ServiceHarness service;
  {
    Session session = service.db().SessionLocal();
    // Months run 12 - i % 12, so i = 11 is the first row dated 2024-01-01. The ids from the fresh
    // database match the quantities i.
    session.execute(R"sql(
INSERT INTO artikel (lieferant, rechnungsdatum, menge)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)
SELECT 'L' || i, printf('2024-%02d-01', 12 - i % 12), i FROM n)sql");
    session.commit();
  }
  const json::Value results = service.get("/api/comparison?mode=all").json()["results"];
  ASSERT_EQ(2500u, results.size());
  // Dates ascending, and within a date the ids (here equal to the quantities).
  for (std::size_t i = 1; i < results.size(); ++i) {
    const auto& a = results[i - 1];
    const auto& b = results[i];
    ASSERT_TRUE(a[2] < b[2] || (a[2] == b[2] && a[4] < b[4])) << a << " then " << b;
  }
  EXPECT_EQ(json::Value::parse(R"(["L11", null, "2024-01-01", null, 11, null, null])"), results[0]);
}

// count gives 0 for a non-200 answer after recording the failure, so the totals below stay
// comparable.
TEST_F(PriceAnalysisE2E, ComparisonModesAndRefusals) {
  const auto count = [&](const std::string& query) {
    const Reply reply = service_.get("/api/comparison?" + query);
    EXPECT_EQ(200, reply.status) << query;
    return reply.status == 200 ? reply.json()["results"].size() : 0u;
  };
  // Mode "all" ignores the description and group parameters.
  EXPECT_EQ(4u, count("mode=all&beschreibung=birne&group_id=3"));
  EXPECT_EQ(3u, count("mode=beschreibung&beschreibung=aepfel"));
  // A description of only a space is accepted but matches no row, unlike the empty one refused
  // below.
  EXPECT_EQ(0u, count("mode=beschreibung&beschreibung=%20"));
  EXPECT_EQ(1u, count("mode=group&group_id=3"));
  EXPECT_EQ(0u, count("mode=group&group_id=0"));

  const struct {
    std::string query;
    int status;
    std::string detail;
  } refusals[] = {
      {"mode=beschreibung", 400, "beschreibung fehlt"},
      {"mode=beschreibung&beschreibung=", 400, "beschreibung fehlt"},
      {"mode=group&beschreibung=aepfel", 400, "group_id fehlt"},
      {"mode=All", 400, "Ungültiger Modus"},
      {"mode=", 400, "Ungültiger Modus"},
      {"", 422, ""},
      {"mode=all&group_id=x", 422, ""},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.query);
    const Reply reply = service_.get("/api/comparison?" + r.query);
    EXPECT_EQ(r.status, reply.status);
    if (!r.detail.empty()) {
      EXPECT_EQ(r.detail, reply.json()["detail"]);
    }
  }
}

TEST_F(PriceAnalysisE2E, SupplierAndYearLists) {
  // Suppliers come back sorted and without duplicates or the null supplier. Years come back newest
  // first as texts, without the row that has no date.
  EXPECT_EQ(json::Value::parse(R"(["Bauer", "Müller"])"), service_.get("/api/suppliers").json());
  EXPECT_EQ(json::Value::parse(R"(["2024", "2023"])"), service_.get("/api/years").json());
}

}  // namespace
}  // namespace veltrano
