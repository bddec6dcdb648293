// Handlers of the invoice import that take JSON: the processed-file register, the
// insertion of a client's parsed invoice and the price alerts. Every failure they let
// through is the generic server error (status 500), as declared in the route table.
#pragma once

#include "server/http_types.h"

namespace veltrano {

// GET "/api/system/processed_count": {"count": n}.
Answer get_processed_count(const Request& req, Database& db);

// GET "/api/files/processed?filename=...": {"processed": true|false}; the required
// query parameter is enforced by the frame.
Answer is_file_processed(const Request& req, Database& db);

// POST "/api/files/processed" with any JSON object: registers "filename" with
// "import_date" (absent members are null) and answers {"status": "success"}, also
// for a name registered before. A null or absent name fails on the not-null rule of
// the register; a member that is neither text nor null fails before anything is
// written.
Answer mark_file_processed(const Request& req, Database& db);

// POST "/api/articles/insert" with {"parsed": record, "filename": text}: stores the
// lines and answers {"status": "ok"}. Both members must be present ("filename" may be
// null); a record with a member of a wrong type stores nothing. The name is not
// registered.
Answer api_insert_articles(const Request& req, Database& db);

// GET "/api/articles/alerts": {"alerts": [{"id", "lieferant", "beschreibung",
// "nettopreis", "reason"}, ...]} in ascending id order.
Answer api_get_alerts(const Request& req, Database& db);

// POST "/api/articles/alerts/{artikel_id}/dismiss": {"status": "ok"}, also for an id
// that no article has.
Answer api_dismiss_alert(const Request& req, Database& db);

}  // namespace veltrano
