/*
 * Tests Database::get_dashboard_data, which selects articles by exact normalised description or by
 * product group, optionally limited to years. It summarises them into volume, supplier count, best
 * and latest net price, unit, per-supplier period means and a price ranking. chart_keys and
 * ranking_text flatten the result into short strings so order and keys are compared in one
 * assertion. Each test seeds a fresh database file in its own temporary folder; the seeded
 * examples show the net price as the list price after the discounts, rounded.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"
#include "text/service_sum.h"

namespace veltrano {
namespace {

using testing::run_sql;
using testing::seed_articles;
using testing::SeedArticle;
using testing::TempDir;
using Years = std::optional<std::vector<std::string>>;

// An absent supplier or period prints as null, so null groups stay visible in the flattened text.
std::string key_text(const std::optional<std::string>& key) { return key.value_or("null"); }

// The chart's suppliers and periods as "A[2024-01,2024-02] B[2024-01]".
std::string chart_keys(const DashboardData& data) {
  std::string text;
  for (const auto& series : data.chart_data) {
    if (!text.empty()) text += " ";
    text.append(key_text(series.lieferant)).append("[");
    for (std::size_t i = 0; i < series.means.size(); ++i) {
      if (i > 0) text.append(",");
      text.append(key_text(series.means[i].first));
    }
    text.append("]");
  }
  return text;
}

// The ranking as "C 1 A 2 B 2" (prices here are whole numbers).
std::string ranking_text(const DashboardData& data) {
  std::string text;
  for (const auto& entry : data.ranking) {
    if (!text.empty()) text += " ";
    text.append(key_text(entry.lieferant)).append(" ");
    // The cast truncates toward zero, so only whole prices show faithfully.
    text.append(std::to_string(static_cast<int>(entry.price)));
  }
  return text;
}

class DashboardTest : public ::testing::Test {
 protected:
  // Selects by description alone, with no group id, optionally by years, and with monthly periods
  // by default.
  std::optional<DashboardData> of_norm(const std::string& norm, const Years& years = std::nullopt,
                                       std::string_view mode = "monthly") {
    return db_.get_dashboard_data(norm, std::nullopt, years, mode);
  }

  // A priced article of description "apfel": list price `price`, discounts 0.
  static SeedArticle priced(SqlValue lieferant, SqlValue datum, double price) {
    // Explicit zero discounts keep the net price equal to price, so expected values need no
    // arithmetic.
    return {.lieferant = std::move(lieferant),
            .rechnungsdatum = std::move(datum),
            .beschreibung_norm = "apfel",
            .menge = 1,
            .listenpreis = price,
            .skonto1 = 0,
            .skonto2 = 0,
            .skonto3 = 0};
  }

  TempDir dir_;
  // Declared after dir_ because members initialise in declaration order, so the folder exists
  // before the database file is opened.
  Database db_{(dir_.path() / "invoices.db").string()};
};

TEST_F(DashboardTest, NothingMatchingOrNothingPricedIsTheEmptyRecord) {
  // An empty database and one holding only unpriced rows both give nullopt rather than an empty
  // record.
  EXPECT_EQ(std::nullopt, of_norm("apfel"));
  seed_articles(db_, {{.lieferant = "A", .beschreibung_norm = "apfel", .menge = 3},
                      {.lieferant = "B", .beschreibung_norm = "apfel", .skonto1 = 10}});
  EXPECT_EQ(std::nullopt, of_norm("apfel"));
  EXPECT_EQ(std::nullopt, of_norm("birne"));
}

TEST_F(DashboardTest, PeriodsAreDatesOnlyForExactlyDaily) {
  seed_articles(db_, {priced("A", "2024-01-05", 1), priced("A", "2024-01-20", 2),
                      priced("A", "2024-02-01", 3)});
  // Only the exact text daily switches to day periods; a different case, padding or an empty mode
  // falls back to months.
  const struct {
    std::string_view mode;
    std::string keys;
  } cases[] = {
      {"monthly", "A[2024-01,2024-02]"}, {"daily", "A[2024-01-05,2024-01-20,2024-02-01]"},
      {"Daily", "A[2024-01,2024-02]"},   {" daily", "A[2024-01,2024-02]"},
      {"", "A[2024-01,2024-02]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto data = of_norm("apfel", std::nullopt, c.mode);
    ASSERT_TRUE(data);
    EXPECT_EQ(c.keys, chart_keys(*data));
  }
}

TEST_F(DashboardTest, MissingDiscountsCountAsZeroAndUnpricedRowsStillCount) {
  seed_articles(db_, {
                         {.lieferant = "A",
                          .rechnungsdatum = "2024-01-01",
                          .beschreibung_norm = "apfel",
                          .menge = 2,
                          .einheit = "kg",
                          .listenpreis = 10,
                          .skonto1 = 10},  // 9.0
                         {.lieferant = "B",
                          .rechnungsdatum = "2024-01-02",
                          .beschreibung_norm = "apfel",
                          .menge = 3,
                          .skonto1 = 0,
                          .skonto2 = 0,
                          .skonto3 = 0},  // no list price: no price
                         {.lieferant = "C",
                          .rechnungsdatum = "2024-01-03",
                          .beschreibung_norm = "apfel",
                          .menge = 1.5,
                          .einheit = "Stk",
                          .listenpreis = 8.0006,
                          .skonto2 = 50},  // 4.0003 rounded to 4.0
                     });
  const auto data = of_norm("apfel");
  ASSERT_TRUE(data);
  // Volume adds every matching quantity, priced or not: 2 + 3 + 1.5 = 6.5, and B counts as a
  // supplier though it has no price.
  EXPECT_EQ(SumValue(6.5), data->total_volume);
  EXPECT_EQ(3, data->unique_suppliers);
  // The unit comes from C, the latest priced row.
  EXPECT_EQ("Stk", data->einheit);
  EXPECT_EQ(4.0, data->best.price);
  EXPECT_EQ("C", data->best.lieferant);
  EXPECT_EQ("2024-01-03", data->best.rechnungsdatum);
  EXPECT_EQ(4.0, data->latest.price);
  // B has no price, so it appears in neither the chart nor the ranking.
  EXPECT_EQ("A[2024-01] C[2024-01]", chart_keys(*data));
  EXPECT_EQ(9.0, data->chart_data[0].means[0].second);
  // The ranking runs from the lowest price up: C at 4.0 before A at 9.0.
  EXPECT_EQ("C 4 A 9", ranking_text(*data));
}

TEST_F(DashboardTest, VolumeStaysAnIntegerWhileEveryQuantityIs) {
  // Null quantities and empty text add nothing; the sum stays an integer while every counted
  // quantity is one and becomes a double once a fractional quantity enters.
  const struct {
    std::vector<SqlValue> quantities;
    SumValue volume;
  } cases[] = {
      {{2, SqlValue{}, 3}, std::int64_t{5}},
      {{SqlValue{}, ""}, std::int64_t{0}},
      {{1, 0.5, 2}, 3.5},
      {{2.0}, std::int64_t{2}},  // SQLite stores an integral 2.0 as the integer 2
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case uses its own description, so rows from earlier cases do not enter its sum.
    const std::string norm = "fall " + std::to_string(++n);
    SCOPED_TRACE(norm);
    for (const SqlValue& quantity : c.quantities) {
      seed_articles(db_, {{.lieferant = "A",
                           .rechnungsdatum = "2024-01-01",
                           .beschreibung_norm = norm,
                           .menge = quantity,
                           .listenpreis = 1}});
    }
    const auto data = of_norm(norm);
    ASSERT_TRUE(data);
    EXPECT_EQ(c.volume, data->total_volume);
  }
}

TEST_F(DashboardTest, BestPriceIsTheFirstMinimumInDateThenIdOrder) {
  // X, Y and Z tie at 5; Y and Z share the earliest date, and Y was inserted first, so its lower
  // id wins.
  seed_articles(db_, {priced("X", "2024-02-01", 5), priced("Y", "2024-01-15", 5),
                      priced("Z", "2024-01-15", 5), priced("W", "2024-03-01", 6)});
  const auto data = of_norm("apfel");
  ASSERT_TRUE(data);
  EXPECT_EQ("Y", data->best.lieferant);
  EXPECT_EQ("2024-01-15", data->best.rechnungsdatum);
  // The latest row is W, although its price is the highest.
  EXPECT_EQ("W", data->latest.lieferant);
  EXPECT_EQ(6.0, data->latest.price);
}

TEST_F(DashboardTest, RankingTakesEachSuppliersLatestPriceAndKeepsFirstAppearanceOnTies) {
  // A's 2024-02-01 price of 2 replaces its earlier 3. A and B then tie at 2, and A is ranked first
  // because it appeared first.
  seed_articles(db_, {priced("A", "2024-01-01", 3), priced("B", "2024-01-02", 2),
                      priced("C", "2024-01-03", 4), priced("A", "2024-02-01", 2),
                      priced("C", "2024-02-02", 1)});
  const auto data = of_norm("apfel");
  ASSERT_TRUE(data);
  EXPECT_EQ("C 1 A 2 B 2", ranking_text(*data));
  // Each ranking entry carries the date of the price it shows.
  EXPECT_EQ("2024-02-01", data->ranking[1].rechnungsdatum);
  EXPECT_EQ("A[2024-01,2024-02] B[2024-01] C[2024-01,2024-02]", chart_keys(*data));
}

TEST_F(DashboardTest, ChartMeansArePlainUnroundedMeans) {
  // January holds 1, 2 and 4: the mean 7/3 is kept unrounded as 2.3333333333333335, and February's
  // single 3 stays 3.
  seed_articles(db_, {priced("A", "2024-01-01", 1.0), priced("A", "2024-01-02", 2.0),
                      priced("A", "2024-01-03", 4.0), priced("A", "2024-02-01", 3.0)});
  const auto data = of_norm("apfel");
  ASSERT_TRUE(data);
  ASSERT_EQ(2u, data->chart_data[0].means.size());
  EXPECT_EQ(2.3333333333333335, data->chart_data[0].means[0].second);
  EXPECT_EQ(3.0, data->chart_data[0].means[1].second);
}

TEST_F(DashboardTest, UnitComesFromTheLatestPricedRow) {
  const auto with_unit = [](SqlValue datum, SqlValue einheit, SqlValue listenpreis,
                            const std::string& norm) {
    return SeedArticle{.lieferant = "A",
                       .rechnungsdatum = std::move(datum),
                       .beschreibung_norm = norm,
                       .einheit = std::move(einheit),
                       .listenpreis = std::move(listenpreis)};
  };
  // ohne: the latest priced row has no unit, giving empty text. ungepreist: the later Stk row has
  // no price, so kg from the earlier priced row wins. leer: an empty unit stays empty.
  seed_articles(db_, {with_unit("2024-01-01", "kg", 1, "ohne"),
                      with_unit("2024-01-02", SqlValue{}, 1, "ohne"),
                      with_unit("2024-01-01", "kg", 1, "ungepreist"),
                      with_unit("2024-01-02", "Stk", SqlValue{}, "ungepreist"),
                      with_unit("2024-01-01", "", 1, "leer")});
  EXPECT_EQ("", of_norm("ohne")->einheit);
  EXPECT_EQ("kg", of_norm("ungepreist")->einheit);
  EXPECT_EQ("", of_norm("leer")->einheit);
}

TEST_F(DashboardTest, NullSupplierAndNullDateAreValuesOfTheirOwn) {
  seed_articles(db_, {priced("A", "2024-01-01", 3), priced(SqlValue{}, "2024-01-02", 1),
                      priced(SqlValue{}, SqlValue{}, 2)});
  const auto data = of_norm("apfel");
  ASSERT_TRUE(data);
  // The null supplier counts as one supplier of its own, so null and A make two.
  EXPECT_EQ(2, data->unique_suppliers);
  // The undated row comes first.
  EXPECT_EQ("null[null,2024-01] A[2024-01]", chart_keys(*data));
  EXPECT_EQ(std::nullopt, data->best.lieferant);
  EXPECT_EQ("2024-01-02", data->best.rechnungsdatum);
  EXPECT_EQ(std::nullopt, data->latest.lieferant);
  EXPECT_EQ("null 1 A 3", ranking_text(*data));
}

TEST_F(DashboardTest, SelectsTheGroupOrTheExactDescriptionWithinTheYears) {
  // Group 0 is a real id, so a group filter must not treat zero as absent.
  run_sql(db_, "INSERT INTO produktgruppe (id, name) VALUES (0, 'G0'), (1, 'G1')");
  // Quantities are powers of two, so the volume names the rows that were selected.
  seed_articles(db_, {
                         {.rechnungsdatum = "2023-05-01",
                          .beschreibung_norm = "apfel",
                          .menge = 1,
                          .listenpreis = 1,
                          .produktgruppe_id = 1},
                         {.rechnungsdatum = "2024-05-01",
                          .beschreibung_norm = "apfel",
                          .menge = 2,
                          .listenpreis = 1},
                         {.rechnungsdatum = "2024-05-01",
                          .beschreibung_norm = "Apfel",
                          .menge = 4,
                          .listenpreis = 1},
                         {.rechnungsdatum = "2024-06-01",
                          .beschreibung_norm = "birne",
                          .menge = 8,
                          .listenpreis = 1,
                          .produktgruppe_id = 1},
                         {.rechnungsdatum = "2022-01-01",
                          .beschreibung_norm = "birne",
                          .menge = 16,
                          .listenpreis = 1,
                          .produktgruppe_id = 0},
                     });
  // A group id replaces the description filter, the description must match exactly including case
  // and spaces, and years match whole elements only. An empty year list does not filter. For
  // example, group 1 selects quantities 1 and 8 for a volume of 9, and 2024 with apfel selects 2.
  const struct {
    const char* what;
    std::string norm;
    std::optional<std::int64_t> group_id;
    Years years;
    std::optional<std::int64_t> volume;  // nullopt: the empty record
  } cases[] = {
      {"description", "apfel", std::nullopt, std::nullopt, 3},
      {"case counts", "Apfel", std::nullopt, std::nullopt, 4},
      {"no trimming", "apfel ", std::nullopt, std::nullopt, std::nullopt},
      {"group ignores the description", "apfel", 1, std::nullopt, 9},
      {"group 0", "", 0, std::nullopt, 16},
      {"unknown group", "apfel", 7, std::nullopt, std::nullopt},
      {"one year", "apfel", std::nullopt, Years{{"2024"}}, 2},
      {"two years", "apfel", std::nullopt, Years{{"2023", "2024"}}, 3},
      {"group in a year", "", 1, Years{{"2024"}}, 8},
      {"empty year list", "apfel", std::nullopt, Years{std::vector<std::string>{}}, 3},
      {"year not matching", "apfel", std::nullopt, Years{{"2023,2024"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = db_.get_dashboard_data(c.norm, c.group_id, c.years, "monthly");
    if (!c.volume) {
      EXPECT_EQ(std::nullopt, data);
      continue;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(SumValue(*c.volume), data->total_volume);
  }
}

TEST_F(DashboardTest, AQuantityStoredAsTextFails) {
  // A quantity given as non-empty text that is not a number stops the query, and the message
  // quotes the value.
  seed_articles(db_, {{.beschreibung_norm = "apfel", .menge = "viel", .listenpreis = 1}});
  // try and catch are used instead of EXPECT_THROW because the exact message must be checked as
  // well.
  try {
    of_norm("apfel");
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ("Menge ist keine Zahl: 'viel'", failure.what());
  }
}

}  // namespace
}  // namespace veltrano
