/*
 * Runs the blacklist routes end to end. Each add case gets a fresh harness seeded with six
 * articles, one listed text and one registered file, posts its body, then checks the reply, the
 * listed texts in order, the remaining article count and, for article 4, whether its file is still
 * registered. The list-and-remove cases share one harness, so each case sees what the earlier ones
 * removed.
 */
#include <gtest/gtest.h>

#include <string>

#include "article_rows.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using testing::count_rows;
using testing::seed_article;
using testing::ServiceHarness;

// Each case starts from: 1 "Mehl", 2 "Mehl", 3 "mehl", 4 "Zucker " (from z.xml, registered),
// 5 without description, 6 "Salz" which is already an entry.
TEST(ImportBlacklistRoutes, Add) {
  // One add case; "entries" holds the listed texts joined with "|" in the order the database
  // returns them.
  const struct {
    std::string body;
    int status;
    std::string answer;
    std::string entries;  // after the call
    std::int64_t articles_left;
  } cases[] = {
      {R"({"artikel_ids": []})", 200, R"({"added": 0})", "Salz", 6},
      {R"({"artikel_ids": [2, 1]})", 200, R"({"added": 1})", "Salz|Mehl", 4},
      {R"({"artikel_ids": [1, 3]})", 200, R"({"added": 2})", "Salz|Mehl|mehl", 4},
      {R"({"artikel_ids": [6]})", 200, R"({"added": 0})", "Salz", 5},
      {R"({"artikel_ids": [5]})", 200, R"({"added": 0})", "Salz", 5},
      {R"({"artikel_ids": [4]})", 200, R"({"added": 1})", "Salz|Zucker ", 5},
      {R"({"artikel_ids": [1, 99]})", 500, R"({"detail": "Internal Server Error"})", "Salz|Mehl",
       6},
      {R"({"artikel_ids": "1"})", 422, "", "Salz", 6},
      {R"({})", 422, "", "Salz", 6},
  };
  // Traced from the table: [2, 1] lists "Mehl" once but removes both articles (6 to 4). [1, 3]
  // keeps "Mehl" and "mehl" as two entries. An already listed or missing description adds nothing
  // but still removes its article (6 to 5).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A new harness per case restarts the ids at 1, and the bodies depend on that.
    ServiceHarness h;
    Database& db = h.db();
    for (const char* text : {"Mehl", "Mehl", "mehl"}) seed_article(db, {.beschreibung = text});
    seed_article(db, {.filename = "z.xml", .beschreibung = "Zucker "});
    seed_article(db, {});
    seed_article(db, {.beschreibung = "Salz"});
    testing::run_sql(db, "INSERT INTO import_blacklist (beschreibung_text) VALUES ('Salz')");
    testing::seed_processed_file(db, "z.xml");

    const auto reply = h.post("/api/blacklist/add", c.body);
    EXPECT_EQ(c.status, reply.status) << reply.body;
    if (!c.answer.empty()) {
      EXPECT_EQ(c.answer, reply.body);
    }
    std::string entries;
    for (const auto& entry : db.get_blacklist()) {
      entries += (entries.empty() ? "" : "|") + entry.beschreibung_text;
    }
    EXPECT_EQ(c.entries, entries);
    EXPECT_EQ(c.articles_left, count_rows(db, "SELECT COUNT(*) FROM artikel"));
    // Only the case with article 4 checks that its file z.xml is no longer registered.
    if (c.body.find("[4]") != std::string::npos) {
      EXPECT_EQ(0, count_rows(db, "SELECT COUNT(*) FROM processed_files"));  // freed
    }
  }
}

TEST(ImportBlacklistRoutes, ListAndRemove) {
  ServiceHarness h;
  EXPECT_EQ(R"({"blacklist": []})", h.get("/api/blacklist").body);
  for (const char* text : {"Zucker", "\u00c4pfel"}) {
    h.db().add_to_blacklist({seed_article(h.db(), {.beschreibung = text})});
  }
  EXPECT_EQ(R"({"blacklist": [{"id": 1, "beschreibung_text": "Zucker"}, )"
            R"({"id": 2, "beschreibung_text": "\u00c4pfel"}]})",
            h.get("/api/blacklist").body);

  const struct {
    std::string body;
    int status;
    std::string answer;
  } cases[] = {
      {R"({"blacklist_ids": []})", 200, R"({"removed": 0})"},
      {R"({"blacklist_ids": [1, 1, 999]})", 200, R"({"removed": 1})"},
      {R"({"blacklist_ids": [1]})", 200, R"({"removed": 0})"},
      {R"({"blacklist_ids": [true]})", 422, ""},
      {R"({"artikel_ids": [2]})", 422, ""},
  };
  // Traced in order: duplicate ids count once and the unknown 999 not at all, so removing 1 a
  // second time reports 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto reply = h.post("/api/blacklist/remove", c.body);
    EXPECT_EQ(c.status, reply.status);
    if (!c.answer.empty()) {
      EXPECT_EQ(c.answer, reply.body);
    }
  }
  EXPECT_EQ(R"({"blacklist": [{"id": 2, "beschreibung_text": "\u00c4pfel"}]})",
            h.get("/api/blacklist").body);
}

}  // namespace
}  // namespace veltrano
