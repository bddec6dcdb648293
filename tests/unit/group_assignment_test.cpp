// The group id of assign_product_group_to_articles as callers other than the route may
// send it: null and non-integers are refused before anything else.
#include <gtest/gtest.h>

#include "database/database.h"
#include "models/messages.h"
#include "test_support.h"

namespace veltrano {
namespace {

using json::Value;
using testing::TempDir;

// Fixture that seeds group 7 and article 1 without a group, then reads the article's group back,
// so a test can check that a refused call stored nothing.
class GroupIdOfAssignment : public ::testing::Test {
 protected:
  void SetUp() override {
    Session session = db.SessionLocal();
    session.execute("INSERT INTO produktgruppe (id, name) VALUES (7, 'Schrauben')");
    session.execute("INSERT INTO artikel (id, lieferant) VALUES (1, 'Rossi Srl')");
    session.commit();
  }

  // Gives nullopt while the article's produktgruppe_id is NULL, the state SetUp leaves.
  std::optional<std::int64_t> group_of_article() {
    Session session = db.SessionLocal();
    return session.query_int("SELECT produktgruppe_id FROM artikel WHERE id = 1");
  }

  // The refusal text, or "" when the call went through.
  std::string assign(const Value& group_id, const Value& artikel_ids) {
    try {
      db.assign_product_group_to_articles(group_id, artikel_ids);
      return "";
    } catch (const Refusal& refusal) {
      return refusal.what();
    }
  }

  TempDir dir;
  Database db{(dir.path() / "invoices.db").string()};
};

TEST_F(GroupIdOfAssignment, NullAndNonIntegersAreRefusedFirst) {
  struct Case {
    Value group_id;
    Value artikel_ids;
    std::string_view message;
  };
  // The order of checks shows here: a null group id gives kNoGroupChosen even with a bad article
  // id, and a non-integer group id is reported before a bad article id. Only a valid group lets
  // 'x' be named. The string "8" converts, but no group 8 exists.
  const Case cases[] = {
      {nullptr, {1}, messages::kNoGroupChosen},
      {nullptr, {"x"}, messages::kNoGroupChosen},
      {"sieben", {"x"}, messages::kInvalidGroupId},
      {"7.0", {1}, messages::kInvalidGroupId},
      {Value::array(), {1}, messages::kInvalidGroupId},
      {Value::object(), Value::array(), messages::kInvalidGroupId},
      {7, {1, "x"}, "Ungültige Artikel-ID: 'x'"},
      {"8", {1}, messages::kChosenGroupGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group_id.dump() + " " + c.artikel_ids.dump());
    EXPECT_EQ(c.message, assign(c.group_id, c.artikel_ids));
  }
  // No case in the table changed the article, so its group is still NULL.
  EXPECT_EQ(std::nullopt, group_of_article());
}

TEST_F(GroupIdOfAssignment, ConvertibleValuesAssign) {
  // Padded, fractional and signed values all convert to 7; 7.9 assigns group 7, so the fraction is
  // dropped, not rounded up.
  for (const Value& group_id : {Value(" 7 "), Value(7.9), Value("+7")}) {
    SCOPED_TRACE(group_id.dump());
    {
      // The article is reset before each value so that a 7 left by the previous round cannot make
      // the check pass.
      Session session = db.SessionLocal();
      session.execute("UPDATE artikel SET produktgruppe_id = NULL");
      session.commit();
    }
    EXPECT_EQ("", assign(group_id, {"1"}));
    EXPECT_EQ(7, group_of_article());
  }
}

}  // namespace
}  // namespace veltrano
