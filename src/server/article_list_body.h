// The body of GET "/api/articles", written row by row while the query steps, without a
// JSON value tree and without keeping the rows.
//
// Its text form is fixed for the list's clients: the five members is_limited,
// total_count, sum_menge, sum_gesamt and rows in that order; ", " and ": " as
// separators, no line breaks; pure ASCII texts; reals in shortest round-trip form with
// a point or an exponent; every value as the store handed it out, so an integral
// quantity is written 3 and a computed price 9.0. A sum over no rows is the integer 0.
#pragma once

#include <string>

#include "models/article_list.h"

namespace veltrano {

class ArticleListBody {
 public:
  ArticleListBody();

  // Appends one row object to the rows array.
  void add_row(const ArticleListRowView& row);

  // The whole body: the figures, then the rows added. Call once, after the last row.
  std::string finish(const ArticleListTotals& totals);

 private:
  std::string rows_;  // "[{...}, {...}" with room kept in front for the figures
  bool empty_ = true;
};

}  // namespace veltrano
