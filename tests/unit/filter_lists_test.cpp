#include <gtest/gtest.h>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::seed_articles;
using testing::TempDir;
using Names = std::vector<std::string>;

class FilterListsTest : public ::testing::Test {
 protected:
  TempDir dir_;
  Database db_{(dir_.path() / "invoices.db").string()};
};

TEST_F(FilterListsTest, AnEmptyStoreHasNoSuppliersAndNoYears) {
  EXPECT_EQ(Names{}, db_.get_suppliers());
  EXPECT_EQ(Names{}, db_.get_years());
}

TEST_F(FilterListsTest, SuppliersSortByTheirFullUnicodeLowerCaseForm) {
  for (const char* name :
       {"beta", "Zeta", "BETA", "", "alpha", "Beta", "\u00c4rger", "j", "\u0130a", "ia", "beta"}) {
    seed_articles(db_, {{.lieferant = name}});
  }
  seed_articles(db_, {{.lieferant = SqlValue{}}});
  // Full lower-casing turns U+0130 into "i" + U+0307, which sorts after "ia" and before
  // "j"; lower-casing only ASCII would put it after "zeta". "Ä" (U+00E4 once lowered)
  // sorts after every ASCII letter. Case variants stand together in binary order.
  const Names expected = {"",   "alpha",   "BETA", "Beta", "beta",
                          "ia", "\u0130a", "j",    "Zeta", "\u00c4rger"};
  EXPECT_EQ(expected, db_.get_suppliers());
}

TEST_F(FilterListsTest, YearsAreTheFirstFourCharactersNewestFirst) {
  for (const char* datum : {"2023-01-05", "2024-03-01", "Unbekannt", "", "2023-12-31", "1999"}) {
    seed_articles(db_, {{.rechnungsdatum = datum}});
  }
  seed_articles(db_, {{.rechnungsdatum = SqlValue{}}});
  EXPECT_EQ((Names{"Unbe", "2024", "2023", "1999"}), db_.get_years());
}

}  // namespace
}  // namespace veltrano
