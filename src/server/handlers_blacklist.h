// Handlers of the import blacklist. No failure is mapped: any failure is the generic
// server error (status 500).
#pragma once

#include "server/http_types.h"

namespace veltrano {

// POST "/api/blacklist/add" with {"artikel_ids": [...]}: {"added": n}. An id without
// article answers 500 after the entries of the other articles were stored.
Answer add_to_blacklist(const Request& req, Database& db);

// GET "/api/blacklist": {"blacklist": [{"id", "beschreibung_text"}, ...]} by id.
Answer get_blacklist(const Request& req, Database& db);

// POST "/api/blacklist/remove" with {"blacklist_ids": [...]}: {"removed": n}.
Answer remove_from_blacklist(const Request& req, Database& db);

}  // namespace veltrano
