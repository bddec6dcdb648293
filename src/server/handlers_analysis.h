// Handlers of the price analysis: dashboard, price comparison and the filter lists.
#pragma once

#include "server/http_types.h"

namespace veltrano {

// GET "/api/dashboard": the dashboard of "group_id" when given, else of the normalised
// description "beschreibung_norm" (required either way), within "years", with daily
// periods when "grouping_mode" is exactly "daily" and monthly ones otherwise. Answers
// {} when nothing matches or nothing has a price. Inside "chart_data" a null supplier
// or period is written as the member name "null". Any failure is logged as
// "Dashboard-Fehler: <text>" and answered 500 with {"detail": text}.
Answer get_dashboard(const Request& req, Database& db);

// GET "/api/comparison": {"results": [[seven values], ...]} for "mode" "all",
// "beschreibung" (the normalised description in "beschreibung") or "group" (the group
// "group_id"), within "years". Refuses with 400: "beschreibung fehlt" (absent or empty
// in mode "beschreibung"), "group_id fehlt" (absent in mode "group"), "Ungültiger
// Modus" (any other mode, case counts).
Answer get_comparison(const Request& req, Database& db);

// GET "/api/suppliers": the supplier list as a JSON array of texts.
Answer get_suppliers(const Request& req, Database& db);

// GET "/api/years": the invoice years as a JSON array of texts, newest first.
Answer get_years(const Request& req, Database& db);

}  // namespace veltrano
