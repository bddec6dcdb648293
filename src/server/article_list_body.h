// The body of GET "/api/articles", written without a JSON value tree.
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

std::string render_article_list(const ArticleListPage& page);

}  // namespace veltrano
