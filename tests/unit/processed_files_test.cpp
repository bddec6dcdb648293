// The processed-file register: exact names, first registration kept, null refused.
#include <gtest/gtest.h>

#include "database/database.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::TempDir;

// A lookup matches only the stored text byte for byte. A change of case, a leading or trailing
// space, a directory prefix or a dropped extension each misses.
TEST(ProcessedFiles, NamesCompareExactly) {
  TempDir dir;
  Database db((dir.path() / "invoices.db").string());
  EXPECT_EQ(0, db.get_processed_files_count());
  db.mark_file_processed("Rechnung.XML", "2025-03-01T14:05:09");
  db.mark_file_processed("", std::nullopt);  // the empty text is a name like any other

  for (const char* other : {"rechnung.xml", "Rechnung.xml", " Rechnung.XML", "Rechnung.XML ",
                            "dir/Rechnung.XML", "Rechnung"}) {
    EXPECT_FALSE(db.is_file_processed(other)) << other;
  }
  EXPECT_TRUE(db.is_file_processed("Rechnung.XML"));
  EXPECT_TRUE(db.is_file_processed(""));
  // Both registrations count, the empty name included.
  EXPECT_EQ(2, db.get_processed_files_count());
}

TEST(ProcessedFiles, SecondRegistrationKeepsTheFirstTime) {
  TempDir dir;
  Database db((dir.path() / "invoices.db").string());
  db.mark_file_processed("a.xml", "2025-03-01T14:05:09");
  // The repeat registration neither fails nor overwrites the stored time, and the row count stays
  // at 1.
  db.mark_file_processed("a.xml", "2026-01-01T00:00:00");
  EXPECT_EQ(1, db.get_processed_files_count());
  Session session = db.SessionLocal();
  // Reads the stored time straight from the table to see which registration survived.
  Statement select = session.prepare("SELECT processed_at FROM processed_files");
  ASSERT_TRUE(select.step());
  EXPECT_EQ("2025-03-01T14:05:09", select.column_text(0));
}

TEST(ProcessedFiles, NullNameFailsOnTheNotNullRule) {
  TempDir dir;
  Database db((dir.path() / "invoices.db").string());
  // The refusal comes from the NOT NULL rule on the filename column, and the failed insert leaves
  // the register empty.
  EXPECT_THROW(db.mark_file_processed(std::nullopt, "2025-03-01T14:05:09"), DatabaseFailure);
  EXPECT_EQ(0, db.get_processed_files_count());
}

}  // namespace
}  // namespace veltrano
