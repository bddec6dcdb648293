/*
 * End-to-end checks of three article maintenance routes, each run through a ServiceHarness that
 * answers requests against its own database: bulk deletion of articles, one article's basic info,
 * and the listing of articles with a zero quantity or net price. Each test seeds rows directly
 * into h.db() and sends a request. It then compares the status and the exact reply text and, for
 * deletion, the rows left in artikel and processed_files.
 */
#include <gtest/gtest.h>

#include <string>

#include "article_rows.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using testing::count_rows;
using testing::seed_article;
using testing::seed_processed_file;
using testing::ServiceHarness;

// Each case starts from the same store: articles 1 and 2 from a.xml (registered),
// 3 from b.xml (registered), 4 from c.xml (never registered), 5 without file name.
TEST(ArticleMaintenanceRoutes, DeleteArticles) {
  // Each case holds a body, a status, an exact reply and the rows left afterwards; an empty answer
  // means the body is not compared. The reply pairs the count of deleted articles with the count
  // of file names left without articles. [1, 1, 3] deletes two rows and empties b.xml, so its
  // registration goes. [4, 5] empties c.xml, which was never registered, so both registrations
  // stay. Duplicates count once, 2.0 is read as id 2, and an unknown id fails the whole request
  // with nothing deleted.
  const struct {
    std::string body;
    int status;
    std::string answer;
    std::int64_t articles_left;
    std::int64_t registrations_left;
  } cases[] = {
      {R"({"artikel_ids": []})", 200, "[0, 0]", 5, 2},
      {R"({"artikel_ids": [1, 1, 3]})", 200, "[2, 1]", 3, 1},
      {R"({"artikel_ids": [1]})", 200, "[1, 0]", 4, 2},
      {R"({"artikel_ids": [1, 2]})", 200, "[2, 1]", 3, 1},
      {R"({"artikel_ids": [4, 5]})", 200, "[2, 1]", 3, 2},
      {R"({"artikel_ids": [2.0, 3]})", 200, "[2, 1]", 3, 1},
      {R"({"artikel_ids": [1, 99]})", 500, R"({"detail": "Internal Server Error"})", 5, 2},
      {R"({"artikel_ids": ["1"]})", 422, "", 5, 2},
      {R"({"ids": [1]})", 422, "", 5, 2},
      {"", 422, "", 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh harness per case, so every case starts from the same five articles and two
    // registrations, with ids 1 to 5 in seeding order.
    ServiceHarness h;
    Database& db = h.db();
    seed_article(db, {.filename = "a.xml"});
    seed_article(db, {.filename = "a.xml"});
    seed_article(db, {.filename = "b.xml"});
    seed_article(db, {.filename = "c.xml"});
    seed_article(db, {});
    seed_processed_file(db, "a.xml");
    seed_processed_file(db, "b.xml");

    const auto reply = h.del("/api/articles", c.body);
    EXPECT_EQ(c.status, reply.status) << reply.body;
    if (!c.answer.empty()) {
      EXPECT_EQ(c.answer, reply.body);
    }
    EXPECT_EQ(c.articles_left, count_rows(db, "SELECT COUNT(*) FROM artikel"));
    EXPECT_EQ(c.registrations_left, count_rows(db, "SELECT COUNT(*) FROM processed_files"));
  }
}

TEST(ArticleMaintenanceRoutes, BasicInfo) {
  ServiceHarness h;
  const auto group = testing::seed_group(h.db(), "G");
  seed_article(h.db(),
               {.lieferant = "Rossi", .beschreibung = "Mehl \u00d6l", .produktgruppe_id = group});
  seed_article(h.db(), {});
  // Article 2 is seeded without fields, and its answer carries lieferant as an empty string but
  // group and description as null. Ids 3 and -1 have no row and give 404.
  const struct {
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {"/api/articles/1/basic_info", 200,
       R"({"produktgruppe_id": 1, "beschreibung": "Mehl \u00d6l", "lieferant": "Rossi"})"},
      {"/api/articles/2/basic_info", 200,
       R"({"produktgruppe_id": null, "beschreibung": null, "lieferant": ""})"},
      {"/api/articles/3/basic_info", 404, R"({"detail": "Not found"})"},
      {"/api/articles/-1/basic_info", 404, R"({"detail": "Not found"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto reply = h.get(c.path);
    EXPECT_EQ(c.status, reply.status);
    EXPECT_EQ(c.body, reply.body);
  }
  // A non-numeric id fails request validation with 422.
  EXPECT_EQ(422, h.get("/api/articles/eins/basic_info").status);
}

TEST(ArticleMaintenanceRoutes, NullArticles) {
  ServiceHarness h;
  EXPECT_EQ(R"({"articles": []})", h.get("/api/articles/null").body);
  // Article 1 has nettopreis 0 and article 3 has menge 0.0, so both are listed; article 2, whose
  // only zero is listenpreis, is left out. Integers come back as floats, 2 as 2.0, and 1.23456 is
  // rounded to four places as 1.2346.
  seed_article(h.db(), {.lieferant = "A",
                        .rechnungsnummer = "R1",
                        .rechnungsdatum = "2024-01-02",
                        .beschreibung = "Mehl",
                        .menge = std::int64_t{2},
                        .nettopreis = std::int64_t{0}});
  seed_article(h.db(), {.menge = 1.5, .listenpreis = std::int64_t{0}, .nettopreis = 3.25});
  seed_article(h.db(), {.menge = 0.0, .nettopreis = 1.23456});
  const auto reply = h.get("/api/articles/null");
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(R"({"articles": [)"
            R"({"id": 1, "lieferant": "A", "beschreibung": "Mehl", "menge": 2.0, )"
            R"("nettopreis": 0.0, "rechnungsdatum": "2024-01-02", "rechnungsnummer": "R1"}, )"
            R"({"id": 3, "lieferant": null, "beschreibung": null, "menge": 0.0, )"
            R"("nettopreis": 1.2346, "rechnungsdatum": null, "rechnungsnummer": null}]})",
            reply.body);
}

}  // namespace
}  // namespace veltrano
