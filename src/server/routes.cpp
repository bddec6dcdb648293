// The whole service at a glance, in registration order. A route is one entry: method,
// path template, handler, declared parameters and body, and how its failures answer.
#include "server/routes.h"

#include "server/handlers_articles.h"
#include "server/handlers_blacklist.h"
#include "server/handlers_system.h"

namespace veltrano {

namespace {

using enum Method;
using enum ParamSource;
using enum ParamKind;
using enum MemberKind;
using enum BodyKind;
using enum FailureMap;

const Route kRoutes[] = {
    {kGet, "/", read_root},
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
};

}  // namespace

std::span<const Route> service_routes() { return kRoutes; }

}  // namespace veltrano
