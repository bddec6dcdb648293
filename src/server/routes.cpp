// The whole service at a glance, in registration order. A route is one entry: method,
// path template, handler, declared parameters and body, and how its failures answer.
#include "server/routes.h"

#include "server/handlers_analysis.h"
#include "server/handlers_articles.h"
#include "server/handlers_blacklist.h"
#include "server/handlers_groups.h"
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

// Product groups: the request records and the parameters their routes share.
constexpr ParamSpec kGroupIdPath = {kPath, "group_id", kInteger, true};
// An optional text query parameter shared by the overview and group-articles routes; it is left
// absent when the client does not send it.
constexpr ParamSpec kYearQuery = {kQuery, "year", kText};
// "name" is required and must be text. "notizen" may be text or null, and when it is absent the
// check adds it as null.
const BodySpec kGroupCreate = {kRecord,
                               {{"name", kTextMember}, {"notizen", kTextOrNullMember, false}}};
// The rename record: "new_name" is required and must be text.
const BodySpec kRenameGroupRequest = {kRecord, {{"new_name", kTextMember}}};
// Both members are required. The check rewrites whole-valued reals such as 7.0 into integers
// before assign_group sees them.
const BodySpec kAssignGroupRequest = {
    kRecord, {{"group_id", kIntegerMember}, {"artikel_ids", kIntegerListMember}}};
// Shared by the propagate and clear_group routes. Only "artikel_ids" is checked, and other members
// of the record are ignored.
const BodySpec kPropagateGroupRequest = {kRecord, {{"artikel_ids", kIntegerListMember}}};

// Entries are aggregate-initialised by position as method, path, handler, parameters, body and
// failure mapping. Omitted fields mean no parameters, no body and the generic 500 mapping. Routes
// marked kAllTo400 answer refusals and database failures with status 400 and their text. A kObject
// body is only checked to be a JSON object, and its handler reads the members itself. The router
// takes the first entry whose method and template both match, so a new literal path that an
// earlier capture template would also accept must come before that template.
const Route kRoutes[] = {
    {kGet, "/api/system/processed_count", get_processed_count},
    {kGet, "/", read_root},
    {kGet,
     "/api/dashboard",
     get_dashboard,
     {{kQuery, "beschreibung_norm", kText, true},
      {kQuery, "group_id", kInteger},
      {kQuery, "years", kText},
      {kQuery, "grouping_mode", kText}}},
    {kGet, "/api/groups", get_groups},
    {kPost, "/api/groups", create_group, {}, kGroupCreate, kAllTo400},
    {kGet, "/api/groups/overview", get_groups_overview, {kYearQuery}},
    {kGet, "/api/groups/{group_id}/articles", get_group_articles, {kGroupIdPath, kYearQuery}},
    {kPost, "/api/groups/assign", assign_group, {}, kAssignGroupRequest, kAllTo400},
    {kDelete, "/api/groups/{group_id}", delete_product_group, {kGroupIdPath}, {}, kAllTo400},
    {kDelete, "/api/groups_empty", delete_empty_product_groups, {}, {}, kAllTo400},
    {kGet, "/api/files/processed", is_file_processed, {{kQuery, "filename", kText, true}}},
    {kPost, "/api/files/processed", mark_file_processed, {}, {kObject}},
    {kPost, "/api/articles/insert", api_insert_articles, {}, {kObject}},
    {kGet, "/api/articles/alerts", api_get_alerts},
    {kPost,
     "/api/articles/alerts/{artikel_id}/dismiss",
     api_dismiss_alert,
     {{kPath, "artikel_id", kInteger, true}}},
    {kPost, "/api/groups/auto_assign", auto_assign_groups, {}, {kObject}},
    {kGet,
     "/api/comparison",
     get_comparison,
     {{kQuery, "mode", kText, true},
      {kQuery, "beschreibung", kText},
      {kQuery, "group_id", kInteger},
      {kQuery, "years", kText}}},
    {kGet, "/api/suppliers", get_suppliers},
    {kGet, "/api/years", get_years},
    {kGet,
     "/api/articles",
     query_articles,
     {{kQuery, "search_text", kText},
      {kQuery, "supplier", kText},
      {kQuery, "years", kText},
      {kQuery, "productgroup_id", kInteger},
      {kQuery, "sort_by", kText},
      {kQuery, "descending", kBoolean}}},
    {kDelete,
     "/api/articles",
     delete_articles,
     {},
     {kRecord, {{"artikel_ids", kIntegerListMember}}}},
    {kPost,
     "/api/groups/{group_id}/rename",
     rename_group,
     {kGroupIdPath},
     kRenameGroupRequest,
     kAllTo400},
    {kPost, "/api/groups/propagate", propagate_group, {}, kPropagateGroupRequest},
    {kPost, "/api/articles/clear_group", clear_group, {}, kPropagateGroupRequest, kAllTo400},
    {kGet,
     "/api/articles/{article_id}/basic_info",
     get_article_basic_info,
     {{kPath, "article_id", kInteger, true}}},
    {kGet, "/api/articles/null", get_null_articles},
    {kPost,
     "/api/blacklist/add",
     add_to_blacklist,
     {},
     {kRecord, {{"artikel_ids", kIntegerListMember}}}},
    {kGet, "/api/blacklist", get_blacklist},
    {kPost,
     "/api/blacklist/remove",
     remove_from_blacklist,
     {},
     {kRecord, {{"blacklist_ids", kIntegerListMember}}}},
    {kPost, "/api/upload", upload_invoice, {}, {kUpload}},
};

}  // namespace

// The span views this static array, so the Route pointers the router keeps stay valid for the
// whole run of the program.
std::span<const Route> service_routes() { return kRoutes; }

}  // namespace veltrano
