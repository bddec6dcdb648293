// The group overview through its routes: counts per group and the articles of a group.
#include <gtest/gtest.h>

#include "group_seeding.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using namespace std::string_literals;

using json::Value;
using testing::ArticleSeed;
using testing::Reply;
using testing::seed_article;
using testing::seed_group;
using testing::ServiceHarness;

// Fetches a route, expects 200 and returns the parsed body; on failure, the path is printed.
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
  seed_article(db, ArticleSeed().supplier("X").group(upper_b));
  seed_article(db, ArticleSeed().supplier("X").group(upper_b));
  seed_article(db, ArticleSeed().supplier(SqlValue()).group(upper_b));
  seed_article(db, ArticleSeed().supplier("Y").group(upper_b).date("2023-12-31"));
  seed_article(db, ArticleSeed().group(a).date("2023-01-05"));
  seed_article(db, ArticleSeed().date("2023-01-05"));  // no group

  // Each overview row is [id, name, articles, suppliers]. B's four articles have suppliers X, X,
  // null and Y, which gives 4 and 2, so a null supplier and repeats are not counted.
  struct Case {
    std::string query;
    Value counts;  // per group in binary name order: B, Z, a, b, Äpfel
  };
  // With year=2024, B keeps the three articles on the seed's default date, with suppliers X and
  // null, which gives 3 and 1. With 2023, only Y's article and a's article remain. An empty year
  // filters nothing, while '2023,2024' and 1999 match no article, so every group shows zeros. The
  // ungrouped article is counted nowhere.
  const Case cases[] = {
      {"", {{4, 2}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=", {{4, 2}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=2024", {{3, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"?year=2023", {{1, 1}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
      {"?year=2023,2024", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"?year=1999", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  // Binary order puts upper case before lower case and puts the UTF-8 name Äpfel after every ASCII
  // name.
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
  seed_article(h.db(), ArticleSeed());
  // An article alone gives no rows, because the rows come from groups.
  EXPECT_EQ(Value::array(), get_json(h, "/api/groups/overview"));
}

TEST(GroupOverviewE2E, GroupArticlesComeByDateWithTheComputedNetPrice) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "Schrauben");
  const auto other = seed_group(db, "Muttern");
  const auto late = seed_article(db, ArticleSeed()
                                         .group(group)
                                         .date("2024-05-02")
                                         .quantity(2.5)
                                         .list_price(10.0)
                                         .discount1(10.0)
                                         .discount2(5.0));
  const auto undated = seed_article(
      db, ArticleSeed().group(group).date(SqlValue()).code(SqlValue()).discount3(SqlValue()));
  const auto same_day_1 = seed_article(db, ArticleSeed()
                                               .group(group)
                                               .date("2023-11-30")
                                               .list_price(std::int64_t{20})
                                               .discount1(std::int64_t{33}));
  const auto same_day_2 =
      seed_article(db, ArticleSeed().group(group).date("2023-11-30").list_price(SqlValue()));
  seed_article(db, ArticleSeed().group(other));
  seed_article(db, ArticleSeed());

  // Builds one expected row, where supplier, invoice number, description and unit are the seed's
  // defaults.
  auto row = [](std::int64_t id, Value date, Value kodex, Value menge, Value price) {
    return Value::array({id, "Rossi Srl", "R-1", date, kodex, "vite m6", menge, "PZ", price});
  };
  // The net price is the list price less each discount in turn, 10 x 0.90 x 0.95 = 8.55; the
  // quantity 2.5 is not part of it.
  const Value late_row = row(late, "2024-05-02", "V6", 2.5, 8.55);
  // A null kodex is answered as an empty string, and the null discount3 makes the price null.
  const Value undated_row = row(undated, nullptr, "", 2, nullptr);
  // The integer discount divides by the real 100.0: 20 x 0.67, not 20 x 0.
  const Value same_day_1_row = row(same_day_1, "2023-11-30", "V6", 2, 13.4);
  // A null list price makes the price null.
  const Value same_day_2_row = row(same_day_2, "2023-11-30", "V6", 2, nullptr);

  const std::string path = "/api/groups/" + std::to_string(group) + "/articles";
  // Null dates first; equal dates in id order.
  EXPECT_EQ(Value::array({undated_row, same_day_1_row, same_day_2_row, late_row}),
            get_json(h, path));
  // An empty year gives the same answer as no filter.
  EXPECT_EQ(get_json(h, path), get_json(h, path + "?year="));
  EXPECT_EQ(Value::array({late_row}), get_json(h, path + "?year=2024"));
  // The comma-joined years match no article.
  EXPECT_EQ(Value::array(), get_json(h, path + "?year=2023,2024"));
  // An unknown group answers 200 with an empty list, and a non-numeric id fails validation with
  // 422.
  EXPECT_EQ(Value::array(), get_json(h, "/api/groups/999/articles"));
  EXPECT_EQ(422, h.get("/api/groups/abc/articles").status);
}

}  // namespace
}  // namespace veltrano
