// The two checks of article-id lists that every operation on chosen articles uses.
#include <cmath>
#include <unordered_set>

#include "database/database.h"
#include "database/sql_fragments.h"
#include "models/failures.h"
#include "models/messages.h"
#include "text/decimal.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

// How an element is shown in the refusal: a text in single quotes, null as None,
// anything else as its JSON text. Our writer never throws, whatever the text holds.
std::string printed_form(const json::Value& element) {
  if (element.is_string()) {
    std::string printed(1, '\'');
    printed.append(element.get_ref<const std::string&>()).push_back('\'');
    return printed;
  }
  if (element.is_null()) return "None";
  return json::render_compact(element);
}

std::optional<std::int64_t> as_article_id(const json::Value& element) {
  // Unsigned first: is_number_integer() holds for unsigned numbers too, and reading
  // 2^64 - 1 as a signed number would give -1.
  if (element.is_number_unsigned()) {
    const auto u = element.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    return std::nullopt;
  }
  if (element.is_number_integer()) return element.get<std::int64_t>();
  if (element.is_boolean()) return element.get<bool>() ? 1 : 0;
  if (element.is_number_float()) {
    // A real converts like an integer conversion would: toward zero.
    const double d = element.get<double>();
    if (std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(std::trunc(d));
    return std::nullopt;
  }
  if (element.is_string()) {
    const std::string text = element.get<std::string>();
    return parse_integer(trim_white_space(text));
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::int64_t> Database::_clean_article_ids(const json::Value& artikel_ids) {
  std::vector<std::int64_t> cleaned;
  if (artikel_ids.is_null()) return cleaned;
  // A single value is no list of ids: iterating it would take the value itself, or an
  // object's member values, as ids.
  if (!artikel_ids.is_array()) {
    throw Refusal(std::string(messages::kInvalidArticleIdPrefix) + printed_form(artikel_ids));
  }
  std::unordered_set<std::int64_t> seen;
  for (const auto& element : artikel_ids) {
    const auto id = as_article_id(element);
    if (!id) {
      throw Refusal(std::string(messages::kInvalidArticleIdPrefix) + printed_form(element));
    }
    if (seen.insert(*id).second) cleaned.push_back(*id);
  }
  return cleaned;
}

std::vector<std::int64_t> Database::_clean_article_ids(const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> cleaned;
  std::unordered_set<std::int64_t> seen;
  for (const auto id : ids) {
    if (seen.insert(id).second) cleaned.push_back(id);
  }
  return cleaned;
}

void Database::_validate_existing_article_ids(const std::vector<std::int64_t>& artikel_ids) {
  if (artikel_ids.empty()) return;
  Session session = SessionLocal();
  const auto found = session.query_int("SELECT COUNT(*) FROM artikel WHERE " + in_id_list(),
                                       {id_list_param(artikel_ids)});
  if (found.value_or(0) != static_cast<std::int64_t>(artikel_ids.size())) {
    throw Refusal(std::string(messages::kSomeArticlesNotFound));
  }
}

}  // namespace veltrano
