/*
 * Imports one uploaded invoice. The extension is checked first; then, under a process-wide lock,
 * the content is written to a temporary file, the register is tested, the file is parsed, the
 * lines are inserted and the name is registered, in that order. The temporary file is removed
 * after the try block, whether the import succeeded or failed.
 */
#include "server/handlers_upload.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "database/database.h"
#include "models/messages.h"
#include "parser/invoice_reader.h"
#include "server/import_time.h"
#include "server/log.h"
#include "server/temporary_file.h"
#include "text/folding.h"

namespace veltrano {

namespace {

constexpr std::string_view kTemporaryPrefix = "veltrano-upload-";

// Held from the registration test to the registration, so uploads never interleave.
std::mutex upload_mutex;

bool has_xml_extension(std::string_view filename) {
  // Lower-casing first lets "A.XML" and "a.Xml" through, while "a.xml.pdf" fails.
  return unicode_lower(filename).ends_with(".xml");
}

json::Value status_message(std::string_view status, const std::string& message) {
  json::Value body = json::Value::object();
  body["status"] = status;
  body["message"] = message;
  return body;
}

// Steps 3 to 6 on the written temporary file.
Answer import_file(const std::string& filename, const std::filesystem::path& path, Database& db) {
  // The register test comes before parsing, so a skipped name is never parsed.
  if (db.is_file_processed(filename)) {
    return Answer::json(status_message("skipped", messages::upload_skipped(filename)));
  }
  const auto parsed = parse_invoice(path.string());
  if (!parsed) return Answer::detail(400, messages::kXmlNotProcessed);
  db.insert_articles(*parsed, filename);
  // Registration comes after insertion, so a failed insertion leaves the name unregistered and a
  // retry imports it again.
  db.mark_file_processed(filename, format_import_time(std::chrono::system_clock::now()));
  return Answer::json(status_message("success", messages::upload_imported(filename)));
}

}  // namespace

Answer upload_invoice(const Request& req, Database& db) {
  const UploadedFile& upload = req.upload();
  if (!has_xml_extension(upload.filename)) return Answer::detail(400, messages::kOnlyXmlFiles);

  std::lock_guard lock(upload_mutex);
  std::optional<TemporaryFile> temporary;
  Answer answer;
  try {
    temporary.emplace(kTemporaryPrefix, upload.content);
    answer = import_file(upload.filename, temporary->path(), db);
  } catch (const std::exception& failure) {
    log::error(std::string(messages::kUploadFailurePrefix) + failure.what());
    answer = Answer::detail(500, failure.what());
  }
  // temporary stays empty when its construction threw, so removal is tried only for a file that
  // was created; it runs outside the try, so a removal failure escapes to the frame.
  if (temporary) temporary->remove();
  return answer;
}

}  // namespace veltrano
