#include "server/article_list_body.h"

#include <type_traits>

#include "json/json_writer.h"

namespace veltrano {

namespace {

// Sizes the first allocation: a written row takes about this much, and the cap is 5000.
constexpr std::size_t kRowBytesEstimate = 450;
// The figures written in front of the rows never take more than this.
constexpr std::size_t kHeadBytes = 256;

void append_member_name(std::string& out, std::string_view name) {
  json::append_string(out, name);
  out.append(": ");
}

void append_cell(std::string& out, const ListCell& cell) {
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
      cell);
}

void append_sum(std::string& out, const std::optional<double>& sum) {
  if (sum) {
    json::append_double(out, *sum);
  } else {
    json::append_integer(out, 0);
  }
}

}  // namespace

ArticleListBody::ArticleListBody() {
  rows_.reserve(kHeadBytes + kArticleListRowLimit * kRowBytesEstimate);
  rows_.push_back('[');
}

void ArticleListBody::add_row(const ArticleListRowView& row) {
  if (!empty_) rows_.append(", ");
  empty_ = false;
  rows_.push_back('{');
  for (std::size_t m = 0; m < row.size(); ++m) {
    if (m > 0) rows_.append(", ");
    append_member_name(rows_, kArticleListMembers[m]);
    append_cell(rows_, row[m]);
  }
  rows_.push_back('}');
}

std::string ArticleListBody::finish(const ArticleListTotals& totals) {
  std::string head = "{";
  append_member_name(head, "is_limited");
  head.append("true, ");
  append_member_name(head, "total_count");
  json::append_integer(head, totals.total_count);
  head.append(", ");
  append_member_name(head, "sum_menge");
  append_sum(head, totals.sum_menge);
  head.append(", ");
  append_member_name(head, "sum_gesamt");
  append_sum(head, totals.sum_gesamt);
  head.append(", ");
  append_member_name(head, "rows");
  // The rows stay where they are; the figures move in front of them within the buffer.
  rows_.insert(0, head);
  rows_.append("]}");
  return std::move(rows_);
}

}  // namespace veltrano
