/*
 * Checks two description lookups on the invoice store: the average net price per period, where the
 * period expression chooses months or years, and the earliest invoice date. Each test seeds
 * articles into a fresh database in a temporary directory. It then compares the whole returned
 * series or date.
 */
#include <gtest/gtest.h>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::seed_articles;
using testing::SeedArticle;
using testing::TempDir;
using Series = std::vector<PriceSeriesEntry>;
using Years = std::optional<std::vector<std::string>>;

// Builds one seed row. skonto2 and skonto3 are fixed at 0, so a test can vary only the first
// discount.
SeedArticle article(SqlValue beschreibung, SqlValue datum, SqlValue listenpreis,
                    SqlValue skonto1 = 0) {
  return {.rechnungsdatum = std::move(datum),
          .beschreibung = std::move(beschreibung),
          .listenpreis = std::move(listenpreis),
          .skonto1 = std::move(skonto1),
          .skonto2 = 0,
          .skonto3 = 0};
}

class PriceSeriesTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Declared after dir_, so the temporary directory already exists when the database file is
  // opened inside it; members are built in declaration order.
  Database db_{(dir_.path() / "invoices.db").string()};
};

// Only the exact month text gives months, even with surrounding whitespace such as tabs or an
// ideographic space. Inner spacing, changed case, other columns and injected SQL all fall back to
// years.
TEST_F(PriceSeriesTest, OnlyTheTwoFixedPeriodExpressionsAreAccepted) {
  seed_articles(db_, {article("Apfel", "2023-01-10", 2), article("Apfel", "2023-03-10", 4)});
  // Yearly: (2 + 4) / 2 = 3. Monthly keeps January and March apart.
  const Series yearly = {{"2023", 3.0}};
  const Series monthly = {{"2023-01", 2.0}, {"2023-03", 4.0}};
  const struct {
    std::string_view per_expr;
    const Series& expected;
  } cases[] = {
      {"substr(rechnungsdatum,1,7)", monthly}, {" \tsubstr(rechnungsdatum,1,7)\u3000", monthly},
      {"substr(rechnungsdatum,1,4)", yearly},  {"substr(rechnungsdatum, 1, 7)", yearly},
      {"SUBSTR(rechnungsdatum,1,7)", yearly},  {"rechnungsdatum", yearly},
      {"1); DROP TABLE artikel; --", yearly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.per_expr);
    EXPECT_EQ(c.expected,
              db_.get_avg_price_series_for_beschreibung("Apfel", c.per_expr, std::nullopt));
  }
}

// The mean of the raw prices is 1.00043…, which rounds to 1.0 at three places.
TEST_F(PriceSeriesTest, AveragesTheUnroundedPricesAndRoundsAfterwards) {
  seed_articles(db_,
                {article("Apfel", "2023-01-10", 1.0006), article("Apfel", "2023-02-10", 1.0006),
                 article("Apfel", "2023-03-10", 1.0001)});
  // The rounded prices 1.001, 1.001 and 1.0 would average to 1.001.
  EXPECT_EQ((Series{{"2023", 1.0}}), db_.get_avg_price_series_for_beschreibung(
                                         "Apfel", "substr(rechnungsdatum,1,4)", std::nullopt));
}

TEST_F(PriceSeriesTest, PeriodsWithoutPriceOrDateAreListedInOrder) {
  seed_articles(db_, {article("Apfel", "2024-05-01", 3), article("Apfel", "2023-05-01", SqlValue{}),
                      article("Apfel", "2023-06-01", 5, SqlValue{}),
                      article("Apfel", SqlValue{}, 7), article("Apfel", "2024-01-01", 5, 20),
                      article("apfel", "2022-01-01", 1), article("Äpfel", "2022-01-01", 1)});
  // The NULL period sorts first. 2023 has rows but no price: one lacks a list price and the other
  // a discount, and either gives no net price. 2024 averages 3 and 5 less 20 %: (3 + 4) / 2 = 3.5.
  // Descriptions match exactly, so apfel and Äpfel stay out.
  const Series expected = {{std::nullopt, 7.0}, {"2023", std::nullopt}, {"2024", 3.5}};
  EXPECT_EQ(expected, db_.get_avg_price_series_for_beschreibung(
                          "Apfel", "substr(rechnungsdatum,1,4)", std::nullopt));
  // A year list keeps only the named periods, so the dateless row drops out as well.
  EXPECT_EQ((Series{{"2024", 3.5}}), db_.get_avg_price_series_for_beschreibung(
                                         "Apfel", "substr(rechnungsdatum,1,4)", Years{{"2024"}}));
  // An unknown description gives an empty series, not an error.
  EXPECT_EQ(Series{}, db_.get_avg_price_series_for_beschreibung(
                          "Birne", "substr(rechnungsdatum,1,4)", std::nullopt));
}

TEST_F(PriceSeriesTest, FirstInvoiceDateIsTheSmallestText) {
  seed_articles(db_, {article("Apfel", "Unbekannt", 1), article("Apfel", "2024-05-01", 1),
                      article("Apfel", SqlValue{}, 1), article("Apfel", "2023-11-30", 1),
                      article("apfel", "2020-01-01", 1), article("Ohne", SqlValue{}, 1)});
  // Dates compare as text: digits sort before letters, so Unbekannt is not the minimum, and NULL
  // dates are skipped.
  EXPECT_EQ("2023-11-30", db_.get_min_rechnungsdatum_for_beschreibung("Apfel"));
  EXPECT_EQ("2020-01-01", db_.get_min_rechnungsdatum_for_beschreibung("apfel"));
  // Rows exist but all their dates are NULL, which reads the same as a description with no rows at
  // all.
  EXPECT_EQ(std::nullopt, db_.get_min_rechnungsdatum_for_beschreibung("Ohne"));
  EXPECT_EQ(std::nullopt, db_.get_min_rechnungsdatum_for_beschreibung("Birne"));
}

}  // namespace
}  // namespace veltrano
