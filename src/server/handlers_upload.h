// The invoice upload: POST "/api/upload" with a multipart form whose part "file"
// carries one FatturaPA file.
//
// The client's file name is used exactly as sent: tested against and written to the
// register, stored with every article row and repeated in the answers. It never names
// or places a file: the content goes to a temporary file of our own naming
// (temporary_file.h), removed before every answer.
//
// Uploads are serialised by one process-wide lock from the moment the content has
// arrived until the answer, so of two uploads of one new name exactly one imports it
// and the other is answered "skipped". Other routes are served meanwhile.
#pragma once

#include "server/http_types.h"

namespace veltrano {

// Answers (members "status", "message" in that order for status 200):
// - name, lower-cased, not ending in ".xml": 400 "Nur XML-Dateien sind erlaubt"
//   (no temporary file, nothing logged);
// - name registered: 200 "skipped", "Die Datei <name> wurde bereits importiert.";
// - the reader returns nothing: 400 "XML konnte nicht verarbeitet werden.";
// - imported and registered: 200 "success", "<name> erfolgreich importiert";
// - any other failure (temporary file, database, insertion, registration): 500 with
//   the failure's text as detail, logged at ERROR as "Fehler beim Upload: <text>".
// A failure to remove the temporary file is left to the frame (generic 500).
Answer upload_invoice(const Request& req, Database& db);

}  // namespace veltrano
