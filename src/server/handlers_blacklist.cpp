/*
 * Passes the id lists of the blacklist bodies to the store and wraps its counts or entries in
 * single-member JSON objects; each handler makes exactly one store call.
 */
#include "server/handlers_blacklist.h"

#include "database/database.h"
#include "server/body_ids.h"

namespace veltrano {

Answer add_to_blacklist(const Request& req, Database& db) {
  const std::int64_t added = db.add_to_blacklist(body_id_list(req, "artikel_ids"));
  return Answer::json({{"added", added}});
}

Answer get_blacklist(const Request&, Database& db) {
  json::Value entries = json::Value::array();
  for (const BlacklistEntry& entry : db.get_blacklist()) {
    // Each entry becomes an object with only its id and its text.
    entries.push_back({{"id", entry.id}, {"beschreibung_text", entry.beschreibung_text}});
  }
  return Answer::json({{"blacklist", std::move(entries)}});
}

Answer remove_from_blacklist(const Request& req, Database& db) {
  const std::int64_t removed = db.remove_from_blacklist(body_id_list(req, "blacklist_ids"));
  return Answer::json({{"removed", removed}});
}

}  // namespace veltrano
