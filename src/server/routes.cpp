// The whole service at a glance, in registration order. A route is one entry: method,
// path template, handler, declared parameters and body, and how its failures answer.
#include "server/routes.h"

#include "server/handlers_analysis.h"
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
     "/api/dashboard",
     get_dashboard,
     {{kQuery, "beschreibung_norm", kText, true},
      {kQuery, "group_id", kInteger},
      {kQuery, "years", kText},
      {kQuery, "grouping_mode", kText}}},
    {kGet,
     "/api/comparison",
     get_comparison,
     {{kQuery, "mode", kText, true},
      {kQuery, "beschreibung", kText},
      {kQuery, "group_id", kInteger},
      {kQuery, "years", kText}}},
    {kGet, "/api/suppliers", get_suppliers},
    {kGet, "/api/years", get_years},
};

}  // namespace

std::span<const Route> service_routes() { return kRoutes; }

}  // namespace veltrano
