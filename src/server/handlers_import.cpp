/*
 * Handles the processed-file register, the insertion of a client-parsed invoice record and the
 * price alerts, each with one store call after its inputs are read from the query, the path or the
 * JSON body.
 */
#include "server/handlers_import.h"

#include <stdexcept>

#include "database/database.h"
#include "server/invoice_record_json.h"

namespace veltrano {

namespace {

// Unlike optional_text_member, this tells an absent member apart from a null one: only absence
// throws, and the text names the missing member.
const json::Value& required_member(const json::Value& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end()) throw std::invalid_argument(std::string("Mitglied '") + name + "' fehlt");
  return *it;
}

}  // namespace

Answer get_processed_count(const Request&, Database& db) {
  return Answer::json({{"count", db.get_processed_files_count()}});
}

Answer is_file_processed(const Request& req, Database& db) {
  return Answer::json({{"processed", db.is_file_processed(*req.query_text("filename"))}});
}

Answer mark_file_processed(const Request& req, Database& db) {
  const auto filename = optional_text_member(req.body(), "filename");
  const auto import_date = optional_text_member(req.body(), "import_date");
  db.mark_file_processed(filename, import_date);
  return Answer::json({{"status", "success"}});
}

Answer api_insert_articles(const Request& req, Database& db) {
  // The record is converted before filename is checked, so a bad record fails first.
  const auto parsed = invoice_record_from_json(required_member(req.body(), "parsed"));
  // This only checks that filename is present; optional_text_member then reads its value and lets
  // null through.
  required_member(req.body(), "filename");
  const auto filename = optional_text_member(req.body(), "filename");
  db.insert_articles(parsed, filename);
  return Answer::json({{"status", "ok"}});
}

Answer api_get_alerts(const Request&, Database& db) {
  json::Value alerts = json::Value::array();
  for (const auto& alert : db.get_price_alerts()) {
    json::Value record = json::Value::object();
    record["id"] = alert.id;
    record["lieferant"] = alert.lieferant ? json::Value(*alert.lieferant) : json::Value();
    record["beschreibung"] = alert.beschreibung ? json::Value(*alert.beschreibung) : json::Value();
    record["nettopreis"] = alert.nettopreis;
    record["reason"] = alert.reason ? json::Value(*alert.reason) : json::Value();
    alerts.push_back(std::move(record));
  }
  return Answer::json({{"alerts", std::move(alerts)}});
}

Answer api_dismiss_alert(const Request& req, Database& db) {
  db.dismiss_price_alert(req.path_int("artikel_id"));
  return Answer::json({{"status", "ok"}});
}

}  // namespace veltrano
