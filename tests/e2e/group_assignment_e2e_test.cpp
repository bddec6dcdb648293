// Assignment of groups to articles through the routes: by hand, by propagation, by
// clearing and automatically per supplier.
#include <gtest/gtest.h>

#include "group_seeding.h"
#include "models/messages.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using namespace std::string_literals;

using json::Value;
using testing::ArticleSeed;
using testing::group_of;
using testing::Reply;
using testing::seed_article;
using testing::seed_group;
using testing::ServiceHarness;

using Groups = std::vector<std::optional<std::int64_t>>;

Value detail(std::string_view message) { return Value{{"detail", message}}; }

// Reads each article's group in the order of ids, with nullopt for an article without a group, so
// one comparison checks several rows.
Groups groups_of(Database& db, const std::vector<std::int64_t>& ids) {
  Groups groups;
  for (const auto id : ids) groups.push_back(group_of(db, id));
  return groups;
}

Value ids_body(const std::vector<std::int64_t>& ids) { return Value{{"artikel_ids", ids}}; }

TEST(GroupAssignmentE2E, AssignRefusesInItsOrderAndWritesNothingWhenRefused) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "Schrauben");
  const auto a1 = seed_article(db, ArticleSeed());
  const auto a2 = seed_article(db, ArticleSeed());
  struct Case {
    Value body;
    int status;
    Value answer;
  };
  const Case cases[] = {
      // An empty list succeeds without looking at the group.
      {{{"group_id", 999}, {"artikel_ids", Value::array()}},
       200,
       {{"message", "Zuweisung erfolgreich"}, {"group_id", 999}, {"articles_count", 0}}},
      // A missing article is reported before a missing group.
      {{{"group_id", 999}, {"artikel_ids", {a1, 999}}},
       400,
       detail(messages::kSomeArticlesNotFound)},
      {{{"group_id", 999}, {"artikel_ids", {a1}}}, 400, detail(messages::kChosenGroupGone)},
      {{{"group_id", group}, {"artikel_ids", {a1, 999}}},
       400,
       detail(messages::kSomeArticlesNotFound)},
      {{{"group_id", "abc"}, {"artikel_ids", {a1}}}, 422, nullptr},
      {{{"group_id", nullptr}, {"artikel_ids", {a1}}}, 422, nullptr},
      {{{"artikel_ids", {a1}}}, 422, nullptr},
      {{{"group_id", group}, {"artikel_ids", {a1, "x"}}}, 422, nullptr},
  };
  // A null answer means only the status is checked, as for the 422 validation refusals.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    const Reply reply = h.post("/api/groups/assign", c.body);
    EXPECT_EQ(c.status, reply.status);
    if (!c.answer.is_null()) {
      EXPECT_EQ(c.answer, reply.json());
    }
  }
  // No refused case may write, and the empty list wrote nothing either, so both articles are still
  // without a group.
  EXPECT_EQ((Groups{std::nullopt, std::nullopt}), groups_of(db, {a1, a2}));
}

TEST(GroupAssignmentE2E, AssignCountsTheListAsSent) {
  ServiceHarness h;
  Database& db = h.db();
  const auto old_group = seed_group(db, "Alt");
  const auto group = seed_group(db, "Schrauben");
  const auto a1 = seed_article(db, ArticleSeed());
  const auto a2 = seed_article(db, ArticleSeed().group(old_group));
  const auto untouched = seed_article(db, ArticleSeed());

  // a1 is sent twice, so articles_count is 3 although only two rows change; a2 is moved out of
  // old_group into the new one.
  const Reply reply =
      h.post("/api/groups/assign", Value{{"group_id", group}, {"artikel_ids", {a1, a1, a2}}});
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(
      (Value{{"message", messages::kAssignmentDone}, {"group_id", group}, {"articles_count", 3}}),
      reply.json());
  EXPECT_EQ((Groups{group, group, std::nullopt}), groups_of(db, {a1, a2, untouched}));
}

// Three suppliers' worth of articles around one chosen, grouped article.
class PropagationE2E : public ::testing::Test {
 protected:
  // Each seed starts from ArticleSeed's defaults, so chosen, ungrouped, elsewhere and already
  // share one supplier and one norm. other_supplier, other_supplier_grouped and other_description
  // each differ in exactly one of the two. all_groups reads the seven ids in this fixed order.
  void SetUp() override {
    Database& db = h.db();
    schrauben = seed_group(db, "Schrauben");
    muttern = seed_group(db, "Muttern");
    chosen = seed_article(db, ArticleSeed().group(schrauben));
    ungrouped = seed_article(db, ArticleSeed());
    elsewhere = seed_article(db, ArticleSeed().group(muttern));
    already = seed_article(db, ArticleSeed().group(schrauben));
    other_supplier = seed_article(db, ArticleSeed().supplier("Bianchi Spa"));
    other_supplier_grouped = seed_article(db, ArticleSeed().supplier("Bianchi Spa").group(muttern));
    other_description = seed_article(db, ArticleSeed().norm("dado m6"));
  }

  Groups all_groups() {
    return groups_of(h.db(), {chosen, ungrouped, elsewhere, already, other_supplier,
                              other_supplier_grouped, other_description});
  }

  ServiceHarness h;
  std::int64_t schrauben = 0, muttern = 0;
  std::int64_t chosen = 0, ungrouped = 0, elsewhere = 0, already = 0, other_supplier = 0,
               other_supplier_grouped = 0, other_description = 0;
};

TEST_F(PropagationE2E, MovesMatchesOutOfOtherGroupsButNeverTouchesAnotherSupplier) {
  // chosen is sent twice but counted once. Its Schrauben rule reaches ungrouped, which has no
  // group, and elsewhere, which is in Muttern. already holds Schrauben and is not counted. Both
  // Bianchi Spa articles and other_description keep their groups.
  const Reply reply = h.post("/api/groups/propagate", ids_body({chosen, chosen}));
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ((Value{{"updated", 2}}), reply.json());  // `ungrouped` and `elsewhere`
  EXPECT_EQ(
      (Groups{schrauben, schrauben, schrauben, schrauben, std::nullopt, muttern, std::nullopt}),
      all_groups());

  // Every match already carries the group now.
  EXPECT_EQ((Value{{"updated", 0}}), h.post("/api/groups/propagate", ids_body({chosen})).json());
}

TEST_F(PropagationE2E, ArticlesGivingNoRuleChangeNothing) {
  // before is read ahead of the two extra seeds, which all_groups does not cover.
  const Groups before = all_groups();
  Database& db = h.db();
  // no_supplier has a null supplier and blank_norm only white space as its norm, so neither gives
  // a rule even though both are grouped.
  const auto no_supplier = seed_article(db, ArticleSeed().supplier(SqlValue()).group(muttern));
  const auto blank_norm = seed_article(db, ArticleSeed().norm(" \t").group(muttern));
  // None of these lists gives a rule: the empty list, two articles without a group, and the two
  // articles above.
  for (const auto& ids : std::vector<std::vector<std::int64_t>>{
           {}, {ungrouped, other_supplier}, {no_supplier, blank_norm}}) {
    SCOPED_TRACE(Value(ids).dump());
    const Reply reply = h.post("/api/groups/propagate", ids_body(ids));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ((Value{{"updated", 0}}), reply.json());
  }
  EXPECT_EQ(before, all_groups());
}

TEST_F(PropagationE2E, TrimmedSupplierOfTheChosenArticleMatchesStoredSuppliersExactly) {
  // The rule takes padded's supplier trimmed to Rossi Srl, together with its Muttern group. chosen
  // and already leave Schrauben and ungrouped gains Muttern, which gives 3. Bianchi Spa's articles
  // and other_description stay as they were.
  const auto padded = seed_article(h.db(), ArticleSeed().supplier("  Rossi Srl ").group(muttern));
  const Reply reply = h.post("/api/groups/propagate", ids_body({padded}));
  // `chosen`, `ungrouped` and `already` move; `elsewhere` is in the group already.
  EXPECT_EQ((Value{{"updated", 3}}), reply.json());
  EXPECT_EQ((Groups{muttern, muttern, muttern, muttern, std::nullopt, muttern, std::nullopt}),
            all_groups());
}

TEST_F(PropagationE2E, UnknownIdIsAServerErrorAndWritesNothing) {
  const Groups before = all_groups();
  // chosen alone would move two articles, but the unknown 999 fails the request with 500 before
  // anything is written.
  const Reply reply = h.post("/api/groups/propagate", ids_body({chosen, 999}));
  EXPECT_EQ(500, reply.status);
  EXPECT_EQ(before, all_groups());
  // A string in place of the id list fails validation with 422.
  EXPECT_EQ(422, h.post("/api/groups/propagate", R"({"artikel_ids": "1"})"s).status);
}

TEST(GroupAssignmentE2E, ClearCountsEveryChosenArticle) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "Schrauben");
  const auto grouped = seed_article(db, ArticleSeed().group(group));
  const auto ungrouped = seed_article(db, ArticleSeed());
  const auto kept = seed_article(db, ArticleSeed().group(group));

  // One unknown id refuses the whole request with 400, and grouped keeps its group.
  Reply reply = h.post("/api/articles/clear_group", ids_body({grouped, 999}));
  EXPECT_EQ(400, reply.status);
  EXPECT_EQ(detail(messages::kSomeArticlesNotFound), reply.json());
  EXPECT_EQ(group, group_of(db, grouped));

  EXPECT_EQ((Value{{"affected", 0}}), h.post("/api/articles/clear_group", ids_body({})).json());
  // grouped is sent twice and ungrouped has no group, yet affected is 2. Each distinct chosen
  // article counts once, whether or not it had a group, whereas assign counts the list as sent.
  reply = h.post("/api/articles/clear_group", ids_body({grouped, ungrouped, grouped}));
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ((Value{{"affected", 2}}), reply.json());
  EXPECT_EQ((Groups{std::nullopt, std::nullopt, group}), groups_of(db, {grouped, ungrouped, kept}));
}

TEST(GroupAssignmentE2E, AutoAssignCountsTheArticlesThatStayUngrouped) {
  ServiceHarness h;
  Database& db = h.db();
  const auto schrauben = seed_group(db, "Schrauben");
  const auto muttern = seed_group(db, "Muttern");
  seed_article(db, ArticleSeed().group(schrauben));   // the grouped twin
  const auto twin = seed_article(db, ArticleSeed());  // takes Schrauben
  const auto lonely = seed_article(db, ArticleSeed().norm("dado m6"));
  // Articles with an empty or null norm are never counted.
  const auto empty_norm = seed_article(db, ArticleSeed().norm(std::string()));
  const auto null_norm = seed_article(db, ArticleSeed().norm(SqlValue()));
  // Another supplier's grouped "dado m6" is no twin for `lonely`.
  seed_article(db, ArticleSeed().supplier("Bianchi Spa").norm("dado m6").group(muttern));
  const auto other_supplier = seed_article(db, ArticleSeed().supplier("Bianchi Spa"));

  // `twin` and `lonely` are matched; `lonely` stays without group but is counted.
  Reply reply = h.post("/api/groups/auto_assign", R"({"supplier": " Rossi Srl\u00a0"})"s);
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ((Value{{"updated", 2}}), reply.json());
  EXPECT_EQ((Groups{schrauben, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
            groups_of(db, {twin, lonely, empty_norm, null_norm, other_supplier}));

  // twin now has a group and drops out, while lonely still has none, so the count is 1. updated
  // counts the supplier's ungrouped articles that have a norm, not the rows that gained a group.
  reply = h.post("/api/groups/auto_assign", R"({"supplier": "Rossi Srl"})"s);
  EXPECT_EQ((Value{{"updated", 1}}), reply.json());  // `lonely` again
}

TEST(GroupAssignmentE2E, AutoAssignTakesEveryEmptySupplierAsNoneAndOtherNonTextsAsFaults) {
  ServiceHarness h;
  Database& db = h.db();
  seed_article(db, ArticleSeed().group(seed_group(db, "Schrauben")));
  const auto ungrouped = seed_article(db, ArticleSeed());
  struct Case {
    std::string body;
    int status;
  };
  // The 200 cases are a missing key, null, false, zero, empty or blank text and an empty array or
  // object, all taken as no supplier; Bianchi Spa has no articles here. Each of them answers
  // updated 0. Other numbers, true and non-empty arrays or objects answer 500.
  const Case cases[] = {
      {"{}", 200},
      {R"({"supplier": null})", 200},
      {R"({"supplier": false})", 200},
      {R"({"supplier": 0})", 200},
      {R"({"supplier": 0.0})", 200},
      {R"({"supplier": ""})", 200},
      {R"({"supplier": "  "})", 200},
      {R"({"supplier": []})", 200},
      {R"({"supplier": {}})", 200},
      {R"({"supplier": "Bianchi Spa"})", 200},
      {R"({"supplier": 1})", 500},
      {R"({"supplier": true})", 500},
      {R"({"supplier": -2.5})", 500},
      {R"({"supplier": ["Rossi Srl"]})", 500},
      {R"({"supplier": {"name": "Rossi Srl"}})", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Reply reply = h.post("/api/groups/auto_assign", c.body);
    EXPECT_EQ(c.status, reply.status);
    if (c.status == 200) {
      EXPECT_EQ((Value{{"updated", 0}}), reply.json());
    }
  }
  // No case named Rossi Srl, so ungrouped still has no group.
  EXPECT_EQ(std::nullopt, group_of(db, ungrouped));
  // A body that is not an object fails validation with 422.
  EXPECT_EQ(422, h.post("/api/groups/auto_assign", "[]"s).status);
}

// Assign and clear answer a database failure as 400 with its text; propagation and the
// automatic assignment leave it to the generic server error. A trigger stands in for
// whatever makes the update fail.
TEST(GroupAssignmentE2E, DatabaseFailuresFollowEachRoutesMapping) {
  ServiceHarness h;
  Database& db = h.db();
  const auto group = seed_group(db, "Schrauben");
  const auto grouped = seed_article(db, ArticleSeed().group(group));
  const auto ungrouped = seed_article(db, ArticleSeed());
  {
    // The trigger is created in its own committed session so the service's connection sees it;
    // from then on, any UPDATE of artikel aborts with 'gesperrt'.
    Session session = db.SessionLocal();
    session.execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON artikel BEGIN SELECT RAISE(ABORT, 'gesperrt'); "
        "END");
    session.commit();
  }
  Reply reply =
      h.post("/api/groups/assign", Value{{"group_id", group}, {"artikel_ids", {ungrouped}}});
  EXPECT_EQ(400, reply.status);
  EXPECT_EQ(detail("gesperrt"), reply.json());
  reply = h.post("/api/articles/clear_group", ids_body({grouped}));
  EXPECT_EQ(400, reply.status);
  EXPECT_EQ(detail("gesperrt"), reply.json());
  EXPECT_EQ(500, h.post("/api/groups/propagate", ids_body({grouped})).status);
  EXPECT_EQ(500, h.post("/api/groups/auto_assign", R"({"supplier": "Rossi Srl"})"s).status);

  // The long-lived connection was rolled back and serves the next call.
  {
    // Once the trigger is dropped, the same call succeeds: ungrouped takes Schrauben from grouped,
    // and updated is 1.
    Session session = db.SessionLocal();
    session.execute("DROP TRIGGER refuse");
    session.commit();
  }
  reply = h.post("/api/groups/auto_assign", R"({"supplier": "Rossi Srl"})"s);
  EXPECT_EQ((Value{{"updated", 1}}), reply.json());
  EXPECT_EQ(group, group_of(db, ungrouped));
}

}  // namespace
}  // namespace veltrano
