/*
 * Tests the blacklist calls against a database in a temporary directory. Adding article ids stores
 * each new description text once, counts only the new entries and deletes the articles, even when
 * their text is already listed. Entries are listed in id order, removal counts the rows removed,
 * and an unknown article id raises Refusal after the entries are stored. A concurrent test runs
 * eight additions of one description at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::count_rows;
using testing::seed_article;

class ImportBlacklistTest : public ::testing::Test {
 protected:
  // dir_ is declared before db_, so it is built first and its path exists when db_ opens the file.
  ImportBlacklistTest() : db_((dir_.path() / "invoices.db").string()) {}

  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& entry : db_.get_blacklist()) out.push_back(entry.beschreibung_text);
    return out;
  }
  std::int64_t articles() { return count_rows(db_, "SELECT COUNT(*) FROM artikel"); }

  testing::TempDir dir_;
  Database db_;
};

TEST_F(ImportBlacklistTest, AddsEachNewDescriptionOnceAndDeletesTheArticles) {
  const auto a = seed_article(db_, {.beschreibung = "Mehl"});
  const auto b = seed_article(db_, {.beschreibung = "Mehl"});
  const auto c = seed_article(db_, {.beschreibung = "mehl"});
  const auto d = seed_article(db_, {.beschreibung = "Zucker "});
  const auto e = seed_article(db_, {.beschreibung = ""});
  const auto f = seed_article(db_, {});
  const auto kept = seed_article(db_, {.beschreibung = "Salz"});
  // Added in ascending id order, whatever the order sent.
  EXPECT_EQ(3, db_.add_to_blacklist({f, d, c, b, a, a, e}));
  // Matching is exact: "Mehl" and "mehl" are separate entries, the trailing space of "Zucker " is
  // kept, the duplicate id counts once, and the empty and absent descriptions add nothing. So
  // three entries are new, yet all six articles are deleted, leaving only Salz.
  EXPECT_EQ((std::vector<std::string>{"Mehl", "mehl", "Zucker "}), texts());
  EXPECT_EQ(1, articles());

  const auto again = seed_article(db_, {.beschreibung = "Mehl"});
  EXPECT_EQ(0, db_.add_to_blacklist({again}));  // already an entry: not counted, still deleted
  EXPECT_EQ(1, articles());
  EXPECT_EQ(0, db_.add_to_blacklist({}));
  EXPECT_EQ(1, db_.add_to_blacklist({kept}));
  EXPECT_EQ(0, articles());
}

TEST_F(ImportBlacklistTest, UnknownIdRefusesTheDeletionAfterTheEntriesAreStored) {
  const auto a = seed_article(db_, {.filename = "x.xml", .beschreibung = "Mehl"});
  // a + 1 names no article, so the call throws; the Mehl entry stays stored, but article a is not
  // deleted.
  EXPECT_THROW(db_.add_to_blacklist({a, a + 1}), Refusal);
  EXPECT_EQ((std::vector<std::string>{"Mehl"}), texts());
  EXPECT_EQ(1, articles());
  EXPECT_THROW(db_.add_to_blacklist({a, a + 1}), Refusal);  // nothing new, same refusal
  EXPECT_EQ(1u, db_.get_blacklist().size());
}

TEST_F(ImportBlacklistTest, ListsByIdAndRemoves) {
  for (const char* text : {"Zucker", "Apfel", "Mehl"}) {
    db_.add_to_blacklist({seed_article(db_, {.beschreibung = text})});
  }
  const auto entries = db_.get_blacklist();
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("Zucker", entries[0].beschreibung_text);  // id order, not text order
  EXPECT_LT(entries[0].id, entries[1].id);
  EXPECT_LT(entries[1].id, entries[2].id);

  EXPECT_EQ(0, db_.remove_from_blacklist({}));
  // The duplicate id and the unknown id 999 add nothing, so one entry is removed.
  EXPECT_EQ(1, db_.remove_from_blacklist({entries[1].id, entries[1].id, 999}));
  EXPECT_EQ((std::vector<std::string>{"Zucker", "Mehl"}), texts());
  EXPECT_EQ(0, db_.remove_from_blacklist({entries[1].id}));
}

// Two additions of the same new description at once: the write lock is taken before
// the existence test, so the later one finds the entry instead of failing.
TEST_F(ImportBlacklistTest, ConcurrentAdditionsOfOneDescription) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(seed_article(db_, {.beschreibung = "Mehl"}));
  std::int64_t added[8] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { added[i] = db_.add_to_blacklist({ids[i]}); });
  }
  for (auto& thread : threads) thread.join();
  std::int64_t total = 0;
  for (const auto n : added) total += n;
  // Eight articles with the same text, one per thread: exactly one call reports a new entry, and
  // every article is still deleted.
  EXPECT_EQ(1, total);
  EXPECT_EQ(1u, db_.get_blacklist().size());
  EXPECT_EQ(0, articles());
}

}  // namespace
}  // namespace veltrano
