// The whole service at a glance, in registration order. A route is one entry: method,
// path template, handler, declared parameters and body, and how its failures answer.
#include "server/routes.h"

#include "server/handlers_import.h"
#include "server/handlers_system.h"
#include "server/handlers_upload.h"

namespace veltrano {

namespace {

using enum Method;
using enum ParamSource;
using enum ParamKind;
using enum MemberKind;
using enum BodyKind;
using enum FailureMap;

const Route kRoutes[] = {
    {kGet, "/api/system/processed_count", get_processed_count},
    {kGet, "/", read_root},
    {kGet, "/api/files/processed", is_file_processed, {{kQuery, "filename", kText, true}}},
    {kPost, "/api/files/processed", mark_file_processed, {}, {kObject}},
    {kPost, "/api/articles/insert", api_insert_articles, {}, {kObject}},
    {kGet, "/api/articles/alerts", api_get_alerts},
    {kPost,
     "/api/articles/alerts/{artikel_id}/dismiss",
     api_dismiss_alert,
     {{kPath, "artikel_id", kInteger, true}}},
    {kPost, "/api/upload", upload_invoice, {}, {kUpload}},
};

}  // namespace

std::span<const Route> service_routes() { return kRoutes; }

}  // namespace veltrano
