#include "server/article_list_body.h"

#include <type_traits>

#include "json/json_writer.h"

namespace veltrano {

namespace {

// Rough size of one written row; only sizes the first allocation.
constexpr std::size_t kRowBytesEstimate = 400;

void append_member_name(std::string& out, std::string_view name) {
  json::append_string(out, name);
  out.append(": ");
}

void append_value(std::string& out, const ListValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.append("null");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          json::append_integer(out, v);
        } else if constexpr (std::is_same_v<T, double>) {
          json::append_double(out, v);
        } else {
          json::append_string(out, v);
        }
      },
      value);
}

void append_sum(std::string& out, const std::optional<double>& sum) {
  if (sum) {
    json::append_double(out, *sum);
  } else {
    json::append_integer(out, 0);
  }
}

}  // namespace

std::string render_article_list(const ArticleListPage& page) {
  std::string out;
  out.reserve(128 + page.rows.size() * kRowBytesEstimate);
  out.push_back('{');
  append_member_name(out, "is_limited");
  out.append("true, ");
  append_member_name(out, "total_count");
  json::append_integer(out, page.total_count);
  out.append(", ");
  append_member_name(out, "sum_menge");
  append_sum(out, page.sum_menge);
  out.append(", ");
  append_member_name(out, "sum_gesamt");
  append_sum(out, page.sum_gesamt);
  out.append(", ");
  append_member_name(out, "rows");
  out.push_back('[');
  for (std::size_t r = 0; r < page.rows.size(); ++r) {
    if (r > 0) out.append(", ");
    out.push_back('{');
    const ArticleListRow& row = page.rows[r];
    for (std::size_t m = 0; m < row.size(); ++m) {
      if (m > 0) out.append(", ");
      append_member_name(out, kArticleListMembers[m]);
      append_value(out, row[m]);
    }
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

}  // namespace veltrano
