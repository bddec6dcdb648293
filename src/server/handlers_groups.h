// Handlers of the product groups: catalogue, assignment and overview. Each reads its
// checked parameters, calls the store and answers; how failures answer is declared
// with the route (routes.cpp).
#pragma once

#include "server/http_types.h"

namespace veltrano {

// GET "/api/groups": [[id, name, notizen], ...] ordered by the lower-cased name.
Answer get_groups(const Request& req, Database& db);

// POST "/api/groups" (GroupCreate): {"id", "name", "notizen"}, the last two exactly as
// sent (untrimmed; an absent "notizen" is null).
Answer create_group(const Request& req, Database& db);

// GET "/api/groups/overview?year=": [[id, name, anzahl_artikel, anzahl_lieferanten], ...].
Answer get_groups_overview(const Request& req, Database& db);

// GET "/api/groups/{group_id}/articles?year=": [[id, lieferant, rechnungsnummer,
// rechnungsdatum, artikelkodex, beschreibung, menge, einheit, nettopreis], ...];
// [] for an unknown group.
Answer get_group_articles(const Request& req, Database& db);

// POST "/api/groups/assign" (AssignGroupRequest): {"message", "group_id" as sent,
// "articles_count": the length of "artikel_ids" as sent, duplicates included}.
Answer assign_group(const Request& req, Database& db);

// DELETE "/api/groups/{group_id}": {"status": "ok"}.
Answer delete_product_group(const Request& req, Database& db);

// DELETE "/api/groups_empty": {"deleted": number of groups deleted}.
Answer delete_empty_product_groups(const Request& req, Database& db);

// POST "/api/groups/auto_assign" (any object; "supplier" read): {"updated": count}. A
// "supplier" that is absent, null, false, 0, "", [] or {} counts as none and gives 0;
// any other value that is not a text throws std::invalid_argument.
Answer auto_assign_groups(const Request& req, Database& db);

// POST "/api/groups/{group_id}/rename" (RenameGroupRequest): {"message": "Success"}.
Answer rename_group(const Request& req, Database& db);

// POST "/api/groups/propagate" (PropagateGroupRequest): {"updated": count}.
Answer propagate_group(const Request& req, Database& db);

// POST "/api/articles/clear_group" (PropagateGroupRequest): {"affected": count}.
Answer clear_group(const Request& req, Database& db);

}  // namespace veltrano
