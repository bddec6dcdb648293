/*
 * Maps the product group routes onto single store calls and builds their answers. Most answers are
 * arrays of arrays in a fixed column order rather than objects, with absent optional texts and
 * numbers written as null. The create, assign and rename handlers echo members of the request body
 * as sent. Body members are read with at(), so a missing member throws out of the handler and is
 * answered as the route's failure mapping decides.
 */
#include "server/handlers_groups.h"

#include <stdexcept>
#include <variant>

#include "database/database.h"
#include "models/messages.h"

namespace veltrano {

namespace {

// Clients send "no supplier" in every empty form a JSON value has; those all mean
// "nothing to do". A non-empty value of another type is a client fault, left to the
// generic server error.
std::optional<std::string> supplier_member(const json::Value& body) {
  const auto it = body.find("supplier");
  if (it == body.end()) return std::nullopt;
  const json::Value& supplier = *it;
  if (supplier.is_string()) return supplier.get<std::string>();
  // Trace: 0 and 0.0 count as empty while 1 or -2.5 do not; true is not empty, and a non-empty
  // array such as [1] or an object with a member throws below.
  const bool empty = supplier.is_null() || (supplier.is_boolean() && !supplier.get<bool>()) ||
                     (supplier.is_number() && supplier.get<double>() == 0.0) ||
                     ((supplier.is_array() || supplier.is_object()) && supplier.empty());
  if (empty) return std::nullopt;
  throw std::invalid_argument("supplier is not a text: " + supplier.dump());
}

json::Value optional_json(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// StoredNumber is a variant: its monostate alternative is written as null, and each other
// alternative is converted to a JSON value of its own type.
json::Value stored_number_json(const StoredNumber& number) {
  return std::visit(
      [](const auto& value) -> json::Value {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
          return nullptr;
        } else {
          return value;
        }
      },
      number);
}

}  // namespace

Answer get_groups(const Request&, Database& db) {
  json::Value answer = json::Value::array();
  for (const auto& group : db.get_product_groups()) {
    answer.push_back({group.id, group.name, optional_json(group.notizen)});
  }
  return Answer::json(answer);
}

Answer create_group(const Request& req, Database& db) {
  const json::Value& body = req.body();
  // Only a JSON null maps to no notes; a notizen of any type other than text or null throws in get
  // before the store is reached.
  const json::Value& notizen = body.at("notizen");
  const auto id = db.create_product_group(
      body.at("name").get<std::string>(),
      notizen.is_null() ? std::nullopt : std::optional(notizen.get<std::string>()));
  json::Value answer = json::Value::object();
  answer["id"] = id;
  // name and notizen are echoed from the body, not read back from the store.
  answer["name"] = body.at("name");
  answer["notizen"] = notizen;
  return Answer::json(answer);
}

Answer get_groups_overview(const Request& req, Database& db) {
  json::Value answer = json::Value::array();
  for (const auto& row : db.get_product_groups_overview(req.query_text("year"))) {
    answer.push_back({row.id, row.name, row.anzahl_artikel, row.anzahl_lieferanten});
  }
  return Answer::json(answer);
}

Answer get_group_articles(const Request& req, Database& db) {
  json::Value answer = json::Value::array();
  // The columns follow the order given in the header; menge goes through stored_number_json
  // because its stored alternative varies, while nettopreis is an optional number.
  for (const auto& row : db.get_group_articles(req.path_int("group_id"), req.query_text("year"))) {
    json::Value values = json::Value::array();
    values.push_back(row.id);
    values.push_back(optional_json(row.lieferant));
    values.push_back(optional_json(row.rechnungsnummer));
    values.push_back(optional_json(row.rechnungsdatum));
    values.push_back(row.artikelkodex);
    values.push_back(optional_json(row.beschreibung));
    values.push_back(stored_number_json(row.menge));
    values.push_back(optional_json(row.einheit));
    values.push_back(row.nettopreis ? json::Value(*row.nettopreis) : json::Value(nullptr));
    answer.push_back(std::move(values));
  }
  return Answer::json(answer);
}

Answer assign_group(const Request& req, Database& db) {
  const json::Value& body = req.body();
  // The raw JSON members are passed to the store unconverted, and articles_count is the size of
  // the array that was sent, not a count returned by the store.
  db.assign_product_group_to_articles(body.at("group_id"), body.at("artikel_ids"));
  json::Value answer = json::Value::object();
  answer["message"] = messages::kAssignmentDone;
  answer["group_id"] = body.at("group_id");
  answer["articles_count"] = body.at("artikel_ids").size();
  return Answer::json(answer);
}

Answer delete_product_group(const Request& req, Database& db) {
  // The answer is the same whatever the store did, provided it did not throw.
  db.delete_product_group(req.path_int("group_id"));
  return Answer::json({{"status", "ok"}});
}

Answer delete_empty_product_groups(const Request&, Database& db) {
  return Answer::json({{"deleted", db.delete_empty_product_groups()}});
}

Answer auto_assign_groups(const Request& req, Database& db) {
  // supplier_member runs before the store call, so a supplier that throws changes nothing.
  return Answer::json(
      {{"updated", db.auto_assign_groups_for_supplier(supplier_member(req.body()))}});
}

Answer rename_group(const Request& req, Database& db) {
  // new_name must be a text; get throws on any other type before the store is called.
  db.rename_product_group(req.path_int("group_id"), req.body().at("new_name").get<std::string>());
  return Answer::json({{"message", "Success"}});
}

Answer propagate_group(const Request& req, Database& db) {
  return Answer::json(
      {{"updated", db.propagate_product_group_to_existing_matches(req.body().at("artikel_ids"))}});
}

Answer clear_group(const Request& req, Database& db) {
  return Answer::json(
      {{"affected", db.clear_product_group_from_articles(req.body().at("artikel_ids"))}});
}

}  // namespace veltrano
