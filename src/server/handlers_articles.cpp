/*
 * Turns the article requests into store calls and JSON answers: query parameters or body id lists
 * go in, and the store's rows come back as objects or arrays, with absent optional texts written
 * as JSON null. The list query streams each row into an ArticleListBody through a callback and
 * then finishes it with the totals the store returns, so the body is complete only after the store
 * call has ended.
 */
#include "server/handlers_articles.h"

#include "database/database.h"
#include "models/messages.h"
#include "server/article_list_body.h"
#include "server/body_ids.h"
#include "server/year_list.h"

namespace veltrano {

namespace {

// An absent text becomes JSON null; a present one, even an empty one, becomes its string.
json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

}  // namespace

Answer query_articles(const Request& req, Database& db) {
  ArticleListQuery query;
  query.search_text = req.query_text("search_text");
  query.supplier = req.query_text("supplier");
  query.years = split_years(req.query_text("years"));
  query.productgroup_id = req.query_int("productgroup_id");
  query.sort_by = req.query_text("sort_by");
  query.descending = req.query_bool("descending", false);
  ArticleListBody body;
  // The callback runs once per row while the store is still reading; body.finish must come after,
  // because it needs the totals that are returned only at the end.
  const ArticleListTotals totals =
      db.query_articles(query, [&body](const ArticleListRowView& row) { body.add_row(row); });
  return Answer::json_text(body.finish(totals));
}

Answer delete_articles(const Request& req, Database& db) {
  const DeleteResult result = db.delete_articles(body_id_list(req, "artikel_ids"));
  // The answer is a two-element array, not an object: result.deleted first, then
  // result.freed_filenames.
  return Answer::json(json::Value::array({result.deleted, result.freed_filenames}));
}

Answer get_article_basic_info(const Request& req, Database& db) {
  const auto info = db.get_article_basic_info(req.path_int("article_id"));
  if (!info) return Answer::detail(404, messages::kNotFound);
  json::Value body = json::Value::object();
  // An article without a product group answers null here rather than omitting the member.
  body["produktgruppe_id"] =
      info->produktgruppe_id ? json::Value(*info->produktgruppe_id) : json::Value(nullptr);
  body["beschreibung"] = optional_text(info->beschreibung);
  body["lieferant"] = info->lieferant;
  return Answer::json(body);
}

Answer get_null_articles(const Request&, Database& db) {
  json::Value articles = json::Value::array();
  for (const IncompleteLine& line : db.get_null_articles()) {
    json::Value record = json::Value::object();
    record["id"] = line.id;
    record["lieferant"] = optional_text(line.lieferant);
    record["beschreibung"] = optional_text(line.beschreibung);
    // menge and nettopreis are written as the store gives them, with no null mapping.
    record["menge"] = line.menge;
    record["nettopreis"] = line.nettopreis;
    record["rechnungsdatum"] = optional_text(line.rechnungsdatum);
    record["rechnungsnummer"] = optional_text(line.rechnungsnummer);
    articles.push_back(std::move(record));
  }
  json::Value body = json::Value::object();
  body["articles"] = std::move(articles);
  return Answer::json(body);
}

}  // namespace veltrano
