// The group overview through its routes: counts per group and the articles of a group.
#include <gtest/gtest.h>

#include "group_seeding.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using json::Value;
using testing::Reply;
using testing::seed_article;
using testing::seed_group;
using testing::ServiceHarness;

Value get_json(ServiceHarness& h, const std::string& path) {
  const Reply reply = h.get(path);
  EXPECT_EQ(200, reply.status) << path;
  return reply.json();
}

TEST(GroupOverviewE2E, EveryGroupIsCountedInBinaryNameOrderWithZeros) {
  ServiceHarness h;
  Database& db = h.db();
  const auto lower_b = seed_group(db, "b");
  const auto upper_b = seed_group(db, "B");
  const auto a = seed_group(db, "a");
  const auto umlaut = seed_group(db, "Äpfel");
  const auto z = seed_group(db, "Z");
  seed_article(db, {.lieferant = std::string("X"), .produktgruppe_id = upper_b});
  seed_article(db, {.lieferant = std::string("X"), .produktgruppe_id = upper_b});
  seed_article(db, {.lieferant = SqlValue(), .produktgruppe_id = upper_b});
  seed_article(db, {.lieferant = std::string("Y"),
                    .produktgruppe_id = upper_b,
                    .rechnungsdatum = std::string("2023-12-31")});
  seed_article(db, {.produktgruppe_id = a, .rechnungsdatum = std::string("2023-01-05")});
  seed_article(db, {.rechnungsdatum = std::string("2023-01-05")});  // no group

  struct Case {
    std::string query;
    Value counts;  // per group in binary name order: B, Z, a, b, Äpfel
  };
  const Case cases[] = {
      {"", {{4, 2}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=", {{4, 2}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=2024", {{3, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"?year=2023", {{1, 1}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=2023,2024", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"?year=1999", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  const std::vector<std::pair<std::int64_t, std::string>> order = {
      {upper_b, "B"}, {z, "Z"}, {a, "a"}, {lower_b, "b"}, {umlaut, "Äpfel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Value expected = Value::array();
    for (std::size_t i = 0; i < order.size(); ++i) {
      expected.push_back(
          Value::array({order[i].first, order[i].second, c.counts[i][0], c.counts[i][1]}));
    }
    EXPECT_EQ(expected, get_json(h, "/api/groups/overview" + c.query));
  }
}

TEST(GroupOverviewE2E, NoGroupsGiveAnEmptyOverview) {
  ServiceHarness h;
  seed_article(h.db(), {});
  EXPECT_EQ(Value::array(), get_json(h, "/api/groups/overview"));
}

TEST(GroupOverviewE2E, GroupArticlesComeByDateWithTheComputedNetPrice) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "Schrauben");
  const auto other = seed_group(db, "Muttern");
  const auto late = seed_article(db, {.produktgruppe_id = group,
                                      .rechnungsdatum = std::string("2024-05-02"),
                                      .menge = 2.5,
                                      .listenpreis = 10.0,
                                      .skonto1 = 10.0,
                                      .skonto2 = 5.0});
  const auto undated = seed_article(db, {.produktgruppe_id = group,
                                         .rechnungsdatum = SqlValue(),
                                         .artikelkodex = SqlValue(),
                                         .skonto3 = SqlValue()});
  const auto same_day_1 = seed_article(db, {.produktgruppe_id = group,
                                            .rechnungsdatum = std::string("2023-11-30"),
                                            .listenpreis = std::int64_t{20},
                                            .skonto1 = std::int64_t{33}});
  const auto same_day_2 = seed_article(db, {.produktgruppe_id = group,
                                            .rechnungsdatum = std::string("2023-11-30"),
                                            .listenpreis = SqlValue()});
  seed_article(db, {.produktgruppe_id = other});
  seed_article(db, {});

  auto row = [](std::int64_t id, Value date, Value kodex, Value menge, Value price) {
    return Value::array({id, "Rossi Srl", "R-1", date, kodex, "vite m6", menge, "PZ", price});
  };
  const Value late_row = row(late, "2024-05-02", "V6", 2.5, 8.55);
  const Value undated_row = row(undated, nullptr, "", 2, nullptr);
  // The integer discount divides by the real 100.0: 20 x 0.67, not 20 x 0.
  const Value same_day_1_row = row(same_day_1, "2023-11-30", "V6", 2, 13.4);
  const Value same_day_2_row = row(same_day_2, "2023-11-30", "V6", 2, nullptr);

  const std::string path = "/api/groups/" + std::to_string(group) + "/articles";
  // Null dates first; equal dates in id order.
  EXPECT_EQ(Value::array({undated_row, same_day_1_row, same_day_2_row, late_row}),
            get_json(h, path));
  EXPECT_EQ(get_json(h, path), get_json(h, path + "?year="));
  EXPECT_EQ(Value::array({late_row}), get_json(h, path + "?year=2024"));
  EXPECT_EQ(Value::array(), get_json(h, path + "?year=2023,2024"));
  EXPECT_EQ(Value::array(), get_json(h, "/api/groups/999/articles"));
  EXPECT_EQ(422, h.get("/api/groups/abc/articles").status);
}

}  // namespace
}  // namespace veltrano
