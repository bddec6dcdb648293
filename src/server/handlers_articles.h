// Handlers of the article list and article upkeep.
#pragma once

#include "server/http_types.h"

namespace veltrano {

// GET "/api/articles": the filtered, sorted list with count and sums over every
// matching row and at most the first 5000 rows. "years" is split at every comma.
// Failures are not mapped (generic 500).
Answer query_articles(const Request& req, Database& db);

// DELETE "/api/articles" with {"artikel_ids": [...]}: [deleted rows, freed file names].
// Refusals (unknown id) are not mapped: status 500, nothing deleted.
Answer delete_articles(const Request& req, Database& db);

// GET "/api/articles/{article_id}/basic_info": {"produktgruppe_id", "beschreibung",
// "lieferant"}; 404 {"detail": "Not found"} when no article has the id.
Answer get_article_basic_info(const Request& req, Database& db);

// GET "/api/articles/null": {"articles": [incomplete lines]}.
Answer get_null_articles(const Request& req, Database& db);

}  // namespace veltrano
