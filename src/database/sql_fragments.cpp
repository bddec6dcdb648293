/*
 * Produces the shared SQL pieces: a year filter whose placeholders and parameters grow in step,
 * and an id list passed as one JSON array text.
 */
#include "database/sql_fragments.h"

namespace veltrano {

bool append_year_filter(std::string& sql, SqlParams& params,
                        const std::optional<std::vector<std::string>>& years,
                        std::string_view column) {
  if (!years || years->empty()) return false;
  // Only the first four characters are compared, so "2023-05-01" matches the year "2023".
  sql.append("substr(").append(column).append(", 1, 4) IN (");
  for (std::size_t i = 0; i < years->size(); ++i) {
    sql.append(i == 0 ? "?" : ", ?");
    params.emplace_back((*years)[i]);
  }
  sql.append(")");
  return true;
}

SqlValue id_list_param(const std::vector<std::int64_t>& ids) {
  // For example, {3, 17} becomes "[3,17]". An empty list gives "[]", which json_each expands to no
  // rows, so the IN test matches nothing.
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text.push_back(',');
    text.append(std::to_string(ids[i]));
  }
  text.push_back(']');
  return text;
}

std::string in_id_list(std::string_view column) {
  return std::string(column) + " IN (SELECT value FROM json_each(?))";
}

}  // namespace veltrano
