/*
 * Tests the three comparison queries of Database: all articles, those with a given normalized
 * description, and those in a given product group, each optionally limited to years. Each query
 * passes every matching article to a visitor as a seven-value row. Collected turns the visitor's
 * views into owned rows, so the tests can compare whole row lists or sum the quantities of the
 * rows they got.
 */
#include <gtest/gtest.h>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::run_sql;
using testing::seed_articles;
using testing::TempDir;
using Years = std::optional<std::vector<std::string>>;
using Rows = std::vector<std::vector<SqlValue>>;

// The rows handed out, copied while they are valid.
class Collected {
 public:
  // The visitor captures this, so the Collected object must outlive the query and stay in place
  // while it runs.
  ComparisonRowVisitor visitor() {
    return [this](const ComparisonRow& row) {
      auto& copy = rows.emplace_back();
      for (const ListCell& cell : row) {
        std::visit(
            [&](const auto& value) {
              using T = std::decay_t<decltype(value)>;
              // Views become owned strings; the other alternatives are copied as they are.
              if constexpr (std::is_same_v<T, std::string_view>) {
                copy.emplace_back(std::string(value));
              } else {
                copy.emplace_back(value);
              }
            },
            cell);
      }
    };
  }
  Rows rows;
};

class ComparisonTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Declared after dir_, so the directory exists when the file path is built.
  Database db_{(dir_.path() / "invoices.db").string()};
};

TEST_F(ComparisonTest, RowsCarrySevenValuesInDateThenIdOrder) {
  seed_articles(
      db_, {
               {.lieferant = "B",
                .rechnungsnummer = "R2",
                .rechnungsdatum = "2024-02-01",
                .beschreibung = "Äpfel  rot",
                .beschreibung_norm = "aepfel rot",
                .menge = 2,
                .einheit = "kg",
                .listenpreis = 10,
                .skonto1 = 10,
                .skonto2 = 0,
                .skonto3 = 0},
               {.lieferant = "A",
                .rechnungsnummer = "R1",
                .rechnungsdatum = "2024-01-01",
                .menge = 1.5,
                .listenpreis = 10,
                .skonto1 = 10},  // a missing discount: no price
               {.lieferant = "C", .rechnungsdatum = "2024-01-01", .menge = 1},
               {.lieferant = "D", .listenpreis = 1.0006, .skonto1 = 0, .skonto2 = 0, .skonto3 = 0},
           });
  Collected all;
  db_.query_articles_for_comparison_all(std::nullopt, all.visitor());
  const SqlValue null;
  // Rows hold supplier, invoice number, date, description as imported (double blank kept),
  // quantity, unit and net price. D's null date sorts first, and A comes before C on their shared
  // date by id. B gives 10 x 0.9 = 9.0, D gives 1.0006 listed as 1.001, and A lacks discounts, so
  // its price is null.
  const Rows expected = {
      {"D", null, null, null, null, null, 1.001},
      {"A", "R1", "2024-01-01", null, 1.5, null, null},
      {"C", null, "2024-01-01", null, std::int64_t{1}, null, null},
      {"B", "R2", "2024-02-01", "Äpfel  rot", std::int64_t{2}, "kg", 9.0},
  };
  EXPECT_EQ(expected, all.rows);
}

TEST_F(ComparisonTest, EachModeSelectsItsArticlesWithinTheYears) {
  // Group id 0 is a real group here, so by_group(0) selects the second article.
  run_sql(db_, "INSERT INTO produktgruppe (id, name) VALUES (0, 'G0'), (1, 'G1')");
  // Quantities are powers of two, so their sum names the rows that were selected.
  seed_articles(db_, {
                         {.rechnungsdatum = "2023-05-01",
                          .beschreibung = "Apfel",
                          .beschreibung_norm = "apfel",
                          .menge = 1,
                          .produktgruppe_id = 1},
                         {.rechnungsdatum = "2024-05-01",
                          .beschreibung_norm = "apfel",
                          .menge = 2,
                          .produktgruppe_id = 0},
                         {.rechnungsdatum = "2024-06-01", .beschreibung_norm = "birne", .menge = 4},
                     });
  const auto sum_of = [](const Rows& rows) {
    std::int64_t sum = 0;
    for (const auto& row : rows) sum += std::get<std::int64_t>(row[4]);
    return sum;
  };
  const auto all = [&](const Years& years) {
    Collected c;
    db_.query_articles_for_comparison_all(years, c.visitor());
    return sum_of(c.rows);
  };
  const auto by_norm = [&](const std::string& norm, const Years& years) {
    Collected c;
    db_.query_articles_for_comparison_by_beschreibung(norm, years, c.visitor());
    return sum_of(c.rows);
  };
  const auto by_group = [&](std::int64_t group_id, const Years& years) {
    Collected c;
    db_.query_articles_for_comparison_by_group(group_id, years, c.visitor());
    return sum_of(c.rows);
  };
  // 7 = 1 + 2 + 4, every article. "2024" keeps 2 + 4, and "24" matches no date.
  EXPECT_EQ(7, all(std::nullopt));
  EXPECT_EQ(6, all(Years{{"2024"}}));
  EXPECT_EQ(7, all(Years{{"2024", "2023"}}));
  EXPECT_EQ(0, all(Years{{"24"}}));
  // The norm must match beschreibung_norm exactly. The second article counts although it has no
  // description.
  EXPECT_EQ(3, by_norm("apfel", std::nullopt));
  EXPECT_EQ(0, by_norm("Apfel", std::nullopt));  // the imported form is not the key
  EXPECT_EQ(0, by_norm(" ", std::nullopt));
  EXPECT_EQ(1, by_norm("apfel", Years{{"2023"}}));
  EXPECT_EQ(1, by_group(1, std::nullopt));
  EXPECT_EQ(2, by_group(0, std::nullopt));
  EXPECT_EQ(0, by_group(0, Years{{"2023"}}));
  EXPECT_EQ(0, by_group(9, std::nullopt));
}

}  // namespace
}  // namespace veltrano
