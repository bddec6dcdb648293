/*
 * Tests the article maintenance calls of Database. These cover turning a JSON or vector id list
 * into unique int64 ids, checking that ids exist, deleting articles while unregistering processed
 * file names left without any article, listing incomplete lines, and reading one article's basic
 * info and prices. Each test uses a fresh database file through ArticleMaintenanceTest. It seeds
 * rows with test_support helpers or raw SQL and checks effects through row counts in the artikel
 * and processed_files tables.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "article_rows.h"
#include "database/database.h"
#include "models/messages.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::count_rows;
using testing::run_sql;
using testing::seed_article;
using testing::seed_processed_file;

class ArticleMaintenanceTest : public ::testing::Test {
 protected:
  ArticleMaintenanceTest() : db_((dir_.path() / "invoices.db").string()) {}

  std::int64_t articles() { return count_rows(db_, "SELECT COUNT(*) FROM artikel"); }
  bool registered(const std::string& filename) {
    // True only when exactly one processed_files row carries this name.
    return count_rows(db_, "SELECT COUNT(*) FROM processed_files WHERE filename = ?", {filename}) ==
           1;
  }
  // Returns the Refusal message, or "no refusal" when cleaning succeeds. Any other exception type
  // propagates and fails the test.
  std::string refusal_of(const json::Value& ids) {
    try {
      db_._clean_article_ids(ids);
    } catch (const Refusal& refusal) {
      return refusal.what();
    }
    return "no refusal";
  }

  testing::TempDir dir_;
  Database db_;
};

TEST_F(ArticleMaintenanceTest, CleaningConvertsAndKeepsFirstOccurrences) {
  const struct {
    const char* ids;
    std::vector<std::int64_t> cleaned;
  } cases[] = {
      {"null", {}},
      {"[]", {}},
      {"[5, 5, 7, 5, 3, 7]", {5, 7, 3}},
      {"[\"12\", 12, \" 4 \", 4.9, true, -3]", {12, 4, 1, -3}},
      {"[9223372036854775807, -9223372036854775808]",
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}},
  };
  // Conversion comes before removing repeats. "12" and 12 become one 12; " 4 " (trimmed) and 4.9
  // (cut to 4) become one 4; true becomes 1. A JSON null gives the empty list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids);
    EXPECT_EQ(c.cleaned, db_._clean_article_ids(json::Value::parse(c.ids)));
  }
  // The vector overload only drops repeats, keeping first occurrences: 2, 1, 2, 1 gives 2, 1.
  EXPECT_EQ((std::vector<std::int64_t>{2, 1}),
            db_._clean_article_ids(std::vector<std::int64_t>{2, 1, 2, 1}));
}

TEST_F(ArticleMaintenanceTest, CleaningRefusesTheFirstElementThatIsNoId) {
  const std::string prefix(messages::kInvalidArticleIdPrefix);
  // Only the first bad element is named ('abc', not 'def'). A string must be an integer text.
  // Strings are shown in single quotes, null as None and containers as JSON. Numbers beyond int64,
  // such as 18446744073709551615 or 1e300, are refused.
  const struct {
    const char* ids;
    std::string message;
  } cases[] = {
      {"[1, \"abc\", \"def\"]", prefix + "'abc'"},
      {"[\"1.5\"]", prefix + "'1.5'"},
      {"[\"\"]", prefix + "''"},
      {"[null]", prefix + "None"},
      {"[[1, 2]]", prefix + "[1, 2]"},
      {"[{\"id\": 1}]", prefix + "{\"id\": 1}"},
      {"[18446744073709551615]", prefix + "18446744073709551615"},
      {"[1e300]", prefix + "1e+300"},
      {"\"12\"", prefix + "'12'"},  // a single value is no list
      {"{\"a\": 1}", prefix + "{\"a\": 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids);
    EXPECT_EQ(c.message, refusal_of(json::Value::parse(c.ids)));
  }
}

TEST_F(ArticleMaintenanceTest, ExistenceCheck) {
  const auto a = seed_article(db_, {});
  const auto b = seed_article(db_, {});
  EXPECT_NO_THROW(db_._validate_existing_article_ids({}));
  EXPECT_NO_THROW(db_._validate_existing_article_ids({b, a}));
  // A repeated id fails the check just like a missing one, so the check expects a list without
  // repeats.
  for (const std::vector<std::int64_t>& ids : {std::vector<std::int64_t>{a, 999}, {999}, {a, a}}) {
    try {
      db_._validate_existing_article_ids(ids);
      ADD_FAILURE() << "no refusal";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(messages::kSomeArticlesNotFound, refusal.what());
    }
  }
}

TEST_F(ArticleMaintenanceTest, DeletionFreesTheNamesWhoseLastArticleIsGone) {
  const auto shared1 = seed_article(db_, {.filename = "shared.xml"});
  const auto shared2 = seed_article(db_, {.filename = "shared.xml"});
  const auto single = seed_article(db_, {.filename = "single.xml"});
  const auto unregistered = seed_article(db_, {.filename = "never.xml"});
  const auto no_name = seed_article(db_, {});
  const auto empty_name = seed_article(db_, {.filename = ""});
  const auto twin = seed_article(db_, {.filename = "Shared.xml"});  // another name
  for (const char* name : {"shared.xml", "single.xml", "Shared.xml"}) {
    seed_processed_file(db_, name);
  }

  // DeleteResult pairs the number of deleted articles with the number of file names that no longer
  // have any article.
  EXPECT_EQ((DeleteResult{0, 0}), db_.delete_articles({}));
  // shared.xml still has shared2, so it stays registered and counts 0.
  EXPECT_EQ((DeleteResult{1, 0}), db_.delete_articles({shared1}));
  EXPECT_TRUE(registered("shared.xml"));
  // Repeats are dropped before deleting: single twice plus no_name deletes 2 articles and frees
  // only single.xml, since an article without a name frees nothing.
  EXPECT_EQ((DeleteResult{2, 1}), db_.delete_articles({single, single, no_name}));
  EXPECT_FALSE(registered("single.xml"));
  EXPECT_EQ((DeleteResult{1, 1}), db_.delete_articles({unregistered}));  // counted all the same
  // The empty name is not counted as freed.
  EXPECT_EQ((DeleteResult{1, 0}), db_.delete_articles({empty_name}));
  // Names compare case-sensitively, so shared.xml and Shared.xml are freed separately.
  EXPECT_EQ((DeleteResult{2, 2}), db_.delete_articles({shared2, twin}));
  EXPECT_FALSE(registered("shared.xml"));
  EXPECT_FALSE(registered("Shared.xml"));
  EXPECT_EQ(0, articles());
}

TEST_F(ArticleMaintenanceTest, DeletionRefusesUnknownIdsBeforeWriting) {
  const auto a = seed_article(db_, {.filename = "a.xml"});
  seed_processed_file(db_, "a.xml");
  // a + 1 does not exist, so the whole call is refused, and neither the article nor its
  // registration is touched.
  EXPECT_THROW(db_.delete_articles({a, a + 1}), Refusal);
  EXPECT_EQ(1, articles());
  EXPECT_TRUE(registered("a.xml"));
}

// Lists beyond SQLite's 32766 bound parameters: ids and file names alike.
TEST_F(ArticleMaintenanceTest, DeletionOfVeryLongLists) {
  // Ids 1 to 40000 are spread over 1200 names, f0.xml to f1199.xml, about 33 articles each.
  run_sql(db_, R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)
    INSERT INTO artikel (id, filename) SELECT i, 'f' || (i % 1200) || '.xml' FROM n)sql");
  run_sql(db_, "INSERT INTO processed_files (filename) SELECT DISTINCT filename FROM artikel");
  std::vector<std::int64_t> ids;
  // Every id but 1 is listed in descending order, with 40000 repeated at the end, so 39999
  // distinct ids remain after cleaning.
  for (std::int64_t id = 40000; id >= 2; --id) ids.push_back(id);
  ids.push_back(40000);
  // Article 1 keeps "f1.xml"; the other 1199 names lose their last article.
  EXPECT_EQ((DeleteResult{39999, 1199}), db_.delete_articles(ids));
  EXPECT_EQ(1, articles());
  EXPECT_EQ(1, count_rows(db_, "SELECT COUNT(*) FROM processed_files"));
  EXPECT_TRUE(registered("f1.xml"));
}

TEST_F(ArticleMaintenanceTest, IncompleteLines) {
  const auto zero_quantity =
      seed_article(db_, {.lieferant = "A", .menge = std::int64_t{0}, .nettopreis = 1.5});
  const auto no_price = seed_article(db_, {.beschreibung = "B", .menge = 2.0});
  seed_article(db_, {.menge = 1.0, .listenpreis = std::int64_t{0}, .nettopreis = 3.0});
  const auto zero_price = seed_article(
      db_,
      {.rechnungsnummer = "R", .rechnungsdatum = "2024-01-01", .menge = 1.005, .nettopreis = 0.0});
  const auto tiny = seed_article(db_, {.menge = 0.004, .nettopreis = 0.00001});
  // Only lines whose stored quantity is 0, or whose net price is 0 or null, are listed, in seeding
  // order. The third seeded article has list price 0 but is left out, so the list price plays no
  // part.
  const auto lines = db_.get_null_articles();
  ASSERT_EQ(3u, lines.size());

  EXPECT_EQ(zero_quantity, lines[0].id);
  EXPECT_EQ("A", lines[0].lieferant);
  EXPECT_EQ(0.0, lines[0].menge);
  EXPECT_EQ(1.5, lines[0].nettopreis);

  EXPECT_EQ(no_price, lines[1].id);
  EXPECT_EQ("B", lines[1].beschreibung);
  EXPECT_FALSE(lines[1].lieferant.has_value());
  EXPECT_EQ(2.0, lines[1].menge);
  // A missing net price is reported as 0.0.
  EXPECT_EQ(0.0, lines[1].nettopreis);

  EXPECT_EQ(zero_price, lines[2].id);
  EXPECT_EQ(1.0, lines[2].menge);  // 1.005 is stored just below, rounds down
  EXPECT_EQ("2024-01-01", lines[2].rechnungsdatum);
  EXPECT_EQ("R", lines[2].rechnungsnummer);
  EXPECT_NE(tiny, lines[2].id);  // not zero as stored, though it rounds to zero
}

TEST_F(ArticleMaintenanceTest, SingleArticleLookups) {
  const auto group = testing::seed_group(db_, "G");
  const auto full = seed_article(db_, {.lieferant = "Rossi",
                                       .beschreibung = "Mehl",
                                       .listenpreis = 1.23456,
                                       .skonto1 = 0.125,
                                       .skonto2 = std::int64_t{2},
                                       .skonto3 = 0.135,
                                       .nettopreis = 0.00004,
                                       .produktgruppe_id = group});
  const auto bare = seed_article(db_, {.lieferant = ""});

  // Basic info carries the group id, description and supplier. Missing values stay nullopt, while
  // an empty supplier stays the empty text.
  const auto info = db_.get_article_basic_info(full);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(group, info->produktgruppe_id);
  EXPECT_EQ("Mehl", info->beschreibung);
  EXPECT_EQ("Rossi", info->lieferant);
  const auto bare_info = db_.get_article_basic_info(bare);
  ASSERT_TRUE(bare_info.has_value());
  EXPECT_FALSE(bare_info->produktgruppe_id.has_value());
  EXPECT_FALSE(bare_info->beschreibung.has_value());
  EXPECT_EQ("", bare_info->lieferant);
  // An id without an article gives nullopt, not an empty record.
  EXPECT_FALSE(db_.get_article_basic_info(bare + 1).has_value());

  // Rounded to the column's scale with ties to even on the stored double.
  EXPECT_EQ((ArticlePrices{1.2346, 0.12, 2.0, 0.14, 0.0}), db_.get_article_prices(full));
  // Without stored prices the result is an engaged, default ArticlePrices; only a missing article
  // gives nullopt.
  EXPECT_EQ((ArticlePrices{}), db_.get_article_prices(bare));
  EXPECT_FALSE(db_.get_article_prices(bare + 1).has_value());
}

}  // namespace
}  // namespace veltrano
