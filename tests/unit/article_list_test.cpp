/*
 * Exercises the article list query of Database: sorting by each named column in both directions,
 * the values each row carries, the supplier, year, group and description filters, the row limit
 * and the totals. Each test builds a fresh database file through the ArticleListTest fixture and
 * seeds articles with the test_support helpers, which number them 1, 2, 3 and so on in seeding
 * order. Results are read through list(), which copies every row the query passes to its callback
 * into owned values. ids() and search() reduce those rows to their id column, so expectations can
 * be written as lists of ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "article_rows.h"
#include "database/database.h"
#include "test_support.h"
#include "text/compensated_sum.h"

namespace veltrano {
namespace {

using testing::run_sql;
using testing::seed_article;
using testing::seed_group;
using testing::SeedArticle;

using ListValue = SqlValue;
using ListedRow = std::array<ListValue, kArticleListMembers.size()>;

// What a list request handed out, with the texts copied.
struct Listed {
  // Count and sums cover every matching row, whatever the row limit is.
  ArticleListTotals totals;
  // One owned copy per row the callback received, in the order the query delivered them.
  std::vector<ListedRow> rows;
};

class ArticleListTest : public ::testing::Test {
 protected:
  // Each test gets its own database file inside a fresh temporary directory, so no rows carry over
  // between tests.
  ArticleListTest() : db_((dir_.path() / "invoices.db").string()) {}

  // The callback copies each row as it arrives, so the results stay usable after the query
  // returns. row_limit caps only the rows handed out; the totals still cover all rows.
  Listed list(const ArticleListQuery& query, std::size_t row_limit = kArticleListRowLimit) {
    Listed listed;
    const auto copy = [&listed](const ArticleListRowView& row) {
      ListedRow& copied = listed.rows.emplace_back();
      for (std::size_t i = 0; i < row.size(); ++i) {
        // Texts arrive as views and are copied into strings. A cell holding none of the three
        // alternatives keeps the default ListValue, which the tests compare with ListValue() as
        // null.
        if (const auto* text = std::get_if<std::string_view>(&row[i])) {
          copied[i] = std::string(*text);
        } else if (const auto* integer = std::get_if<std::int64_t>(&row[i])) {
          copied[i] = *integer;
        } else if (const auto* real = std::get_if<double>(&row[i])) {
          copied[i] = *real;
        }
      }
    };
    listed.totals = db_.query_articles(query, copy, row_limit);
    return listed;
  }

  std::vector<std::int64_t> ids(const ArticleListQuery& query) {
    std::vector<std::int64_t> out;
    // Column 0 holds the article id; std::get throws std::bad_variant_access if that cell is not
    // an integer.
    for (const auto& row : list(query).rows) out.push_back(std::get<std::int64_t>(row[0]));
    return out;
  }

  // Only the description search is set, so no other filter or sort applies.
  std::vector<std::int64_t> search(const std::string& text) {
    ArticleListQuery query;
    query.search_text = text;
    return ids(query);
  }

  // Must stay declared before db_, because members are built in declaration order and db_'s file
  // lives inside this directory.
  testing::TempDir dir_;
  Database db_;
};

// Five articles whose every sortable value differs, with nulls, empty texts, capitals,
// accented letters, integers next to reals, and stored net prices in the opposite order
// of the computed ones.
class ArticleListSortTest : public ArticleListTest {
 protected:
  // The group names include a pair that differs only in case and an accented name, so the group
  // key shows byte ordering of the names.
  void SetUp() override {
    const auto zucker = seed_group(db_, "Zucker");
    const auto obst = seed_group(db_, "Obst");
    const auto obst_small = seed_group(db_, "obst");
    const auto oel = seed_group(db_, "\u00d6l");
    const std::int64_t i0 = 0;
    // Article 1: net price 2.5 with no discount, and the total 10 x 2.5 = 25 is the largest total.
    seed_article(db_, {.lieferant = "b",
                       .rechnungsnummer = "R10",
                       .rechnungsdatum = "2024-01-05",
                       .lieferscheinnummer = "",
                       .lieferscheindatum = "2024-01-01",
                       .artikelkodex = "K2",
                       .beschreibung = "apfel",
                       .menge = std::int64_t{10},
                       .einheit = "kg",
                       .listenpreis = 2.5,
                       .skonto1 = i0,
                       .skonto2 = i0,
                       .skonto3 = i0,
                       .nettopreis = std::int64_t{5},
                       .produktgruppe_id = zucker});
    // Article 2: 10 x 0.9 x 0.99 x 0.9975 = 8.887725, listed as 8.888; the total 2 x 8.887725 =
    // 17.77545 is listed as 17.775.
    seed_article(db_, {.lieferant = "B",
                       .rechnungsnummer = "R2",
                       .rechnungsdatum = "2023-12-31",
                       .lieferscheindatum = "",
                       .artikelkodex = "k1",
                       .beschreibung = "\u00c4pfel",
                       .menge = std::int64_t{2},
                       .einheit = "ST",
                       .listenpreis = std::int64_t{10},
                       .skonto1 = std::int64_t{10},
                       .skonto2 = std::int64_t{1},
                       .skonto3 = 0.25,
                       .nettopreis = std::int64_t{4},
                       .produktgruppe_id = obst});
    // Article 3 has no invoice date, delivery date, code, quantity, unit, list price or group, so
    // it supplies the null case for those keys and has no computed prices.
    seed_article(db_, {.lieferant = "\u00c4",
                       .rechnungsnummer = "R1",
                       .lieferscheinnummer = "L1",
                       .beschreibung = "Zitrone",
                       .skonto1 = std::int64_t{5},
                       .skonto2 = std::int64_t{5},
                       .skonto3 = std::int64_t{5},
                       .nettopreis = std::int64_t{3}});
    // Article 4 has no supplier or description; 0.5 x 0.5 x 0.995 x 0.99 = 0.2462625 is the
    // smallest net price.
    seed_article(db_, {.rechnungsnummer = "r0",
                       .rechnungsdatum = "2024-02-01",
                       .lieferscheinnummer = "L0",
                       .lieferscheindatum = "2023-05-05",
                       .artikelkodex = "K1",
                       .menge = 2.5,
                       .einheit = "Liter",
                       .listenpreis = 0.5,
                       .skonto1 = std::int64_t{50},
                       .skonto2 = 0.5,
                       .skonto3 = std::int64_t{1},
                       .nettopreis = std::int64_t{2},
                       .produktgruppe_id = obst_small});
    // Article 5 has no invoice number; 100 x 0.985 x 0.975 x 0.965 = 92.676 is the largest net
    // price, but its quantity 0.25 keeps the total at 23.169.
    seed_article(db_, {.lieferant = "a",
                       .rechnungsdatum = "2022-06-30",
                       .lieferscheinnummer = "l0",
                       .lieferscheindatum = "2024-12-24",
                       .artikelkodex = "",
                       .beschreibung = "banane",
                       .menge = 0.25,
                       .einheit = "St\u00fcck",
                       .listenpreis = std::int64_t{100},
                       .skonto1 = 1.5,
                       .skonto2 = 2.5,
                       .skonto3 = 3.5,
                       .nettopreis = std::int64_t{1},
                       .produktgruppe_id = oel});
  }
};

// Descending must be exactly the reverse of ascending, so nulls, which come first ascending, come
// last descending.
TEST_F(ArticleListSortTest, EveryKeyOrdersAscendingAndDescending) {
  // The null values of article 3 sort before article 2's empty lieferscheindatum and article 5's
  // empty artikelkodex, although the rows show both as the empty text, so ordering uses the stored
  // values.
  const struct {
    std::string key;
    std::vector<std::int64_t> ascending;
  } cases[] = {
      {"lieferant", {4, 2, 5, 1, 3}},        // null, capitals, small, accented last
      {"rechnungsnummer", {5, 3, 1, 2, 4}},  // byte order: R10 before R2
      {"rechnungsdatum", {3, 5, 2, 1, 4}},
      {"lieferscheinnummer", {2, 1, 4, 3, 5}},  // null before the empty text
      {"lieferscheindatum", {3, 2, 4, 1, 5}},
      {"artikelkodex", {3, 5, 4, 1, 2}},
      {"beschreibung", {4, 3, 1, 5, 2}},
      {"produktgruppe", {3, 2, 1, 4, 5}},  // no group is the empty text, first
      {"menge", {3, 5, 2, 4, 1}},          // integers and reals by value
      {"einheit", {3, 4, 2, 5, 1}},
      {"listenpreis", {3, 4, 1, 2, 5}},
      {"skonto1", {1, 5, 3, 2, 4}},
      {"skonto2", {1, 4, 2, 5, 3}},
      {"skonto3", {1, 2, 4, 5, 3}},
      {"nettopreis", {3, 4, 1, 2, 5}},   // computed, not the stored column (5, 4, 3, 2, 1)
      {"gesamtpreis", {3, 4, 2, 5, 1}},  // unrounded net price times quantity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ArticleListQuery query;
    query.sort_by = c.key;
    EXPECT_EQ(c.ascending, ids(query));
    // Only the direction changes between the two checks on the same query.
    query.descending = true;
    const std::vector<std::int64_t> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(descending, ids(query));
  }
}

TEST_F(ArticleListSortTest, UnknownKeysGiveNoOrdering) {
  // Keys must match exactly. A different case, the empty text, the id column, or a key with a
  // direction or a semicolon appended all fall back to seeding order, and descending then has no
  // effect either.
  for (const std::string key : {"Lieferant", "", "id", "lieferant DESC", "nettopreis;"}) {
    SCOPED_TRACE(key);
    for (const bool descending : {false, true}) {
      ArticleListQuery query;
      query.sort_by = key;
      query.descending = descending;
      EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3, 4, 5}), ids(query));
    }
  }
}

TEST_F(ArticleListSortTest, RowValuesAreAsStoredWithSubstitutionsAndComputedPrices) {
  ArticleListQuery query;
  // Sorting by menge puts article 3 (null) first, then article 5 (0.25), then article 2 (2).
  query.sort_by = "menge";
  const auto page = list(query);
  ASSERT_EQ(5u, page.rows.size());
  // Indices follow kArticleListMembers: 0 id, 3 rechnungsdatum, 5 lieferscheindatum, 6
  // artikelkodex, 8 produktgruppe, 9 menge, 11 listenpreis, 15 nettopreis and 16 gesamtpreis.
  const ListedRow& no_values = page.rows[0];  // article 3
  EXPECT_EQ(ListValue(std::int64_t{3}), no_values[0]);
  EXPECT_EQ(ListValue(), no_values[3]);               // rechnungsdatum stays null
  EXPECT_EQ(ListValue(std::string()), no_values[5]);  // lieferscheindatum -> ""
  EXPECT_EQ(ListValue(std::string()), no_values[6]);  // artikelkodex -> ""
  EXPECT_EQ(ListValue(std::string()), no_values[8]);  // no group -> ""
  // Without a quantity or list price, the menge, nettopreis and gesamtpreis cells stay null rather
  // than becoming empty texts or zero.
  EXPECT_EQ(ListValue(), no_values[9]);
  EXPECT_EQ(ListValue(), no_values[15]);
  EXPECT_EQ(ListValue(), no_values[16]);

  const ListedRow& second = page.rows[2];  // article 2: integral values stay integers
  EXPECT_EQ(ListValue(std::string("Obst")), second[8]);
  EXPECT_EQ(ListValue(std::int64_t{2}), second[9]);
  EXPECT_EQ(ListValue(std::int64_t{10}), second[11]);
  EXPECT_EQ(ListValue(8.888), second[15]);
  EXPECT_EQ(ListValue(17.775), second[16]);
}

TEST_F(ArticleListTest, WorkedPriceExamples) {
  const std::int64_t i0 = 0;
  seed_article(db_, {.menge = std::int64_t{7},
                     .listenpreis = 1.2345,
                     .skonto1 = std::int64_t{3},
                     .skonto2 = std::int64_t{2},
                     .skonto3 = i0});
  seed_article(
      db_, {.menge = 3.0, .listenpreis = 10.0, .skonto1 = 10.0, .skonto2 = 0.0, .skonto3 = 0.0});
  const auto page = list({});
  ASSERT_EQ(2u, page.rows.size());
  // 1.2345 x 0.97 x 0.98 x 1 = 1.1735157, listed as 1.174. The total starts from the unrounded
  // value: 7 x 1.1735157 = 8.2146 gives 8.215.
  EXPECT_EQ(ListValue(1.174), page.rows[0][15]);
  EXPECT_EQ(ListValue(8.215), page.rows[0][16]);  // not 7 x 1.174
  // Integral reals are stored as integers; the computed prices are always reals.
  EXPECT_EQ(ListValue(std::int64_t{3}), page.rows[1][9]);
  EXPECT_EQ(ListValue(std::int64_t{10}), page.rows[1][11]);
  // 10 x 0.9 = 9 and 3 x 9 = 27 come back as reals, although the inputs read back as integers.
  EXPECT_EQ(ListValue(9.0), page.rows[1][15]);
  EXPECT_EQ(ListValue(27.0), page.rows[1][16]);
}

TEST_F(ArticleListTest, DanglingGroupIdShowsTheEmptyText) {
  {
    // Foreign keys are switched off only here, so that a row can reference group 42, which does
    // not exist.
    Session session = db_.SessionLocal();
    session.prepare("PRAGMA foreign_keys=OFF").step();
    session.execute("INSERT INTO artikel (id, produktgruppe_id) VALUES (1, 42)");
    session.commit();
  }
  {
    Session session = db_.SessionLocal();
    session.prepare("PRAGMA foreign_keys=ON").step();
  }
  const auto page = list({});
  ASSERT_EQ(1u, page.rows.size());
  EXPECT_EQ(ListValue(std::string()), page.rows[0][8]);
}

TEST_F(ArticleListTest, Filters) {
  const auto g1 = seed_group(db_, "G1");
  // a and b differ by year and group; c differs only in the supplier's case and has an empty date;
  // d has a trailing blank and no date; e has a bare year as its date.
  const auto a = seed_article(db_, {.lieferant = "Rossi", .rechnungsdatum = "2023-05-01"});
  const auto b = seed_article(
      db_, {.lieferant = "Rossi", .rechnungsdatum = "2024-01-01", .produktgruppe_id = g1});
  const auto c = seed_article(db_, {.lieferant = "rossi", .rechnungsdatum = ""});
  const auto d = seed_article(db_, {.lieferant = "Rossi ", .produktgruppe_id = g1});
  const auto e = seed_article(db_, {.lieferant = "Bianchi", .rechnungsdatum = "2024"});

  struct Case {
    std::string name;
    ArticleListQuery query;
    std::vector<std::int64_t> expected;
  };
  // Builds an engaged optional. The cases show that an engaged empty list filters nothing, just
  // like an absent list.
  const auto years = [](std::vector<std::string> list) { return std::optional(list); };
  // The supplier must match exactly, including case and blanks, and an empty supplier applies no
  // filter. "2024" matches both b's full date and e's bare year. An empty year matches only c's
  // empty date, not d's null date. Group 0 is applied as a filter and matches nothing here.
  const Case cases[] = {
      {"none", {}, {a, b, c, d, e}},
      {"supplier exact", {.supplier = "Rossi"}, {a, b}},
      {"supplier empty", {.supplier = ""}, {a, b, c, d, e}},
      {"supplier trailing blank", {.supplier = "Rossi "}, {d}},
      {"one year", {.years = years({"2024"})}, {b, e}},
      {"two years", {.years = years({"2023", "2024"})}, {a, b, e}},
      {"empty year list", {.years = years({})}, {a, b, c, d, e}},
      {"years split from a comma", {.years = years({"", ""})}, {c}},
      {"year with blank", {.years = years({" 2024"})}, {}},
      {"group", {.productgroup_id = g1}, {b, d}},
      {"group 0", {.productgroup_id = 0}, {}},
      {"all combined",
       {.search_text = "", .supplier = "Rossi", .years = years({"2024"}), .productgroup_id = g1},
       {b}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(test_case.expected, ids(test_case.query));
  }
}

TEST_F(ArticleListTest, DescriptionSearch) {
  // The descriptions cover accents, umlauts in both cases, ß, a double blank, a percent sign and a
  // missing description.
  const auto creme = seed_article(db_, {.beschreibung = "Cr\u00e8me Br\u00fbl\u00e9e"});
  const auto upper = seed_article(db_, {.beschreibung = "\u00c4PFEL"});
  const auto umlaut = seed_article(db_, {.beschreibung = "\u00c4pfel"});
  const auto saft = seed_article(db_, {.beschreibung = "Apfelsaft"});
  const auto abc = seed_article(db_, {.beschreibung = "abc"});
  const auto none = seed_article(db_, {});
  const auto blanks = seed_article(db_, {.beschreibung = "Sch\u00f6ne  Gr\u00fc\u00dfe"});
  const auto percent = seed_article(db_, {.beschreibung = "100% Saft"});

  const struct {
    std::string text;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {"creme", {creme}},
      {"CR\u00c8ME", {creme}},
      {"aepfel", {upper, umlaut}},
      {"\u00c4pfel", {upper, umlaut}},
      {"apfel", {saft}},  // Äpfel folds to aepfel
      {"a_c", {abc}},     // "_" is one character
      {"%", {creme, upper, umlaut, saft, abc, none, blanks, percent}},
      {"0%s", {percent}},
      {"schoene gruesse", {}},  // blanks are not collapsed
      {"SCH\u00d6NE  GR\u00dcSSE", {blanks}},
      {"\u0301", {creme, upper, umlaut, saft, abc, none, blanks, percent}},  // folds to ""
      {"kiwi", {}},
  };
  // Matches are substrings after both sides are folded: case is dropped, Ä becomes ae and ß
  // becomes ss, and other accents are stripped. "_" and "%" act as wildcards, as "a_c" and "0%s"
  // show. A lone "%", or a text that folds to nothing, matches every article, even the one without
  // a description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, search(c.text));
  }
}

TEST_F(ArticleListTest, RowLimitKeepsTheFirstRowsAndTotalsCoverAll) {
  // i % 7 = 0 gives 35 rows with a null quantity, and so a null total.
  run_sql(db_, R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
    INSERT INTO artikel (lieferant, menge, listenpreis, skonto1, skonto2, skonto3)
    SELECT 'L', CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.1 END, i * 1.37, i % 5, 0, 0.5 FROM n)sql");
  ArticleListQuery query;
  query.sort_by = "gesamtpreis";
  query.descending = true;
  // The full list, with a limit above 250, is the reference for the limited one.
  const auto all = list(query, 1000);
  const auto limited = list(query, 40);
  ASSERT_EQ(250u, all.rows.size());
  ASSERT_EQ(40u, limited.rows.size());
  EXPECT_EQ(250, limited.totals.total_count);
  // The first 40 rows equal the reference's first 40, so the limit applies after sorting.
  EXPECT_TRUE(std::equal(limited.rows.begin(), limited.rows.end(), all.rows.begin()));

  // The totals equal the compensated sums over every row read first.
  const auto number = [](const ListValue& value) {
    // Cells without a number, such as the null quantities, count as 0.
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return 0.0;
  };
  CompensatedSum menge;
  CompensatedSum gesamt;
  // Sums run in listing order over the rounded gesamtpreis cells at index 16. EXPECT_EQ compares
  // the doubles exactly, so the totals must match this order and these cells.
  for (const auto& row : all.rows) {
    menge.add(number(row[9]));
    gesamt.add(number(row[16]));
  }
  EXPECT_EQ(menge.value(), *limited.totals.sum_menge);
  EXPECT_EQ(gesamt.value(), *limited.totals.sum_gesamt);
}

TEST_F(ArticleListTest, SumsOverNoRowsAndOverNullQuantities) {
  // With no matching rows the count is 0 and both sums are absent rather than 0.
  const auto empty = list({}).totals;
  EXPECT_EQ(0, empty.total_count);
  EXPECT_FALSE(empty.sum_menge.has_value());
  EXPECT_FALSE(empty.sum_gesamt.has_value());

  seed_article(db_, {.lieferant = "X"});
  seed_article(db_, {.lieferant = "X", .menge = std::int64_t{0}});
  // Once a row exists, null quantities and missing prices add 0, so both sums are present and
  // equal 0.
  const auto nulls = list({}).totals;
  EXPECT_EQ(2, nulls.total_count);
  ASSERT_TRUE(nulls.sum_menge.has_value());
  EXPECT_EQ(0.0, *nulls.sum_menge);
  EXPECT_EQ(0.0, *nulls.sum_gesamt);
}

TEST_F(ArticleListTest, TextInAQuantityColumn) {
  seed_article(db_, {.menge = std::string("")});
  EXPECT_EQ(0.0, *list({}).totals.sum_menge);  // an empty text counts as none
  seed_article(db_, {.menge = std::string("viel")});
  // A text that is no number makes the whole list call throw instead of being skipped.
  EXPECT_THROW(list({}), std::runtime_error);
}

}  // namespace
}  // namespace veltrano
