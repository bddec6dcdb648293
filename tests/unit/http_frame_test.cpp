/*
 * Tests the HTTP frame around the handlers. Router matches a method and path against route
 * templates with {name} captures. check_request turns path, query, JSON body and upload parameters
 * into a typed Request or returns a German refusal text. run_handler maps what a handler throws to
 * a status and a JSON detail, as chosen by the route's FailureMap, and split_years splits a comma
 * list. The handlers here only answer or throw, so each test sees the frame alone.
 */
#include <gtest/gtest.h>

#include "database/database.h"
#include "models/failures.h"
#include "server/http_server.h"
#include "server/request_check.h"
#include "server/router.h"
#include "server/year_list.h"
#include "test_support.h"

namespace veltrano {
namespace {

// Shared handler for the test routes; only whether routing and checks reach it matters, not its
// answer.
Answer ok_handler(const Request&, Database&) { return Answer::json({{"ok", true}}); }

// The literal segment "overview" and the {group_id} capture share a prefix, so the cases below
// show which template wins for each method.
const Route kTestRoutes[] = {
    {Method::kGet, "/api/groups/overview", ok_handler},
    {Method::kGet, "/api/groups/{group_id}/articles", ok_handler},
    {Method::kDelete, "/api/groups/{group_id}", ok_handler},
    {Method::kGet, "/", ok_handler},
};

TEST(Router, MatchesTemplatesByMethodAndSegment) {
  const Router router(kTestRoutes);
  // A path that matches a template only under another method gives kOtherMethod, not kNoPath; an
  // empty segment, as in "/api/groups/" or "//articles", fills no capture; the empty path matches
  // the root route.
  const struct {
    Method method;
    const char* path;
    RouteMatch::Kind kind;
    const char* capture;  // value of the first capture, when found
  } cases[] = {
      {Method::kGet, "/", RouteMatch::Kind::kFound, nullptr},
      {Method::kGet, "/api/groups/overview", RouteMatch::Kind::kFound, nullptr},
      {Method::kGet, "/api/groups/7/articles", RouteMatch::Kind::kFound, "7"},
      {Method::kDelete, "/api/groups/abc", RouteMatch::Kind::kFound, "abc"},
      {Method::kDelete, "/api/groups/overview", RouteMatch::Kind::kFound, "overview"},
      {Method::kPost, "/api/groups/7", RouteMatch::Kind::kOtherMethod, nullptr},
      {Method::kGet, "/api/groups/7", RouteMatch::Kind::kOtherMethod, nullptr},
      {Method::kDelete, "/api/groups/", RouteMatch::Kind::kNoPath, nullptr},
      {Method::kGet, "/api/groups//articles", RouteMatch::Kind::kNoPath, nullptr},
      {Method::kGet, "/api/unknown", RouteMatch::Kind::kNoPath, nullptr},
      {Method::kGet, "", RouteMatch::Kind::kFound, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RouteMatch match = router.match(c.method, c.path);
    EXPECT_EQ(c.kind, match.kind);
    // Captures are checked only for rows that name one, and each such row expects exactly one
    // capture, named group_id.
    if (c.capture != nullptr) {
      ASSERT_EQ(1u, match.captures.size());
      EXPECT_EQ("group_id", match.captures[0].first);
      EXPECT_EQ(c.capture, match.captures[0].second);
    }
  }
}

TEST(RequestCheck, ConvertsAndRefusesParameters) {
  // Each refusal text names the parameter and, in parentheses, where it came from, such as Pfad
  // for the path and Abfrage for the query.
  const Route route{Method::kGet,
                    "/x/{group_id}",
                    ok_handler,
                    {{ParamSource::kPath, "group_id", ParamKind::kInteger, true},
                     {ParamSource::kQuery, "filename", ParamKind::kText, true},
                     {ParamSource::kQuery, "descending", ParamKind::kBoolean, false},
                     {ParamSource::kQuery, "productgroup_id", ParamKind::kInteger, false}}};
  // An integer must be whole and fit, so "5.0" and the 20-digit number are refused. An empty
  // optional integer is refused rather than treated as absent, while an empty required text
  // passes. The boolean takes "TRUE" in upper case.
  const struct {
    const char* group_id;
    std::multimap<std::string, std::string> query;
    const char* refusal;  // nullptr: passes
  } cases[] = {
      {"5", {{"filename", "a.xml"}}, nullptr},
      {"-5", {{"filename", ""}, {"descending", "TRUE"}}, nullptr},
      {"abc", {{"filename", "a"}}, "Parameter 'group_id' (Pfad) ist ungültig: ganze Zahl erwartet"},
      {"5.0", {{"filename", "a"}}, "Parameter 'group_id' (Pfad) ist ungültig: ganze Zahl erwartet"},
      {"99999999999999999999",
       {{"filename", "a"}},
       "Parameter 'group_id' (Pfad) ist ungültig: ganze Zahl erwartet"},
      {"5", {}, "Parameter 'filename' (Abfrage) fehlt"},
      {"5",
       {{"filename", "a"}, {"descending", "vielleicht"}},
       "Parameter 'descending' (Abfrage) ist ungültig: Wahrheitswert erwartet"},
      {"5",
       {{"filename", "a"}, {"productgroup_id", ""}},
       "Parameter 'productgroup_id' (Abfrage) ist ungültig: ganze Zahl erwartet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group_id);
    RawRequest raw;
    raw.path_captures = {{"group_id", c.group_id}};
    raw.query = c.query;
    Request request;
    const auto refusal = check_request(route, raw, request);
    if (c.refusal == nullptr) {
      EXPECT_EQ(std::nullopt, refusal);
    } else {
      // value_or turns an unexpected pass into a readable mismatch instead of an empty optional.
      EXPECT_EQ(c.refusal, refusal.value_or("passed"));
    }
  }
}

TEST(RequestCheck, TypedValuesReachTheHandler) {
  const Route route{Method::kGet,
                    "/x/{id}",
                    ok_handler,
                    {{ParamSource::kPath, "id", ParamKind::kInteger, true},
                     {ParamSource::kQuery, "descending", ParamKind::kBoolean, false},
                     {ParamSource::kQuery, "supplier", ParamKind::kText, false}}};
  RawRequest raw;
  raw.path_captures = {{"id", "+42"}};
  // The multimap keeps both values of the repeated key, and the checked Request exposes the last
  // one.
  raw.query = {{"supplier", "erst"}, {"supplier", "Müller"}};
  Request request;
  ASSERT_EQ(std::nullopt, check_request(route, raw, request));
  // "+42" converts to 42. An absent optional boolean falls back to the default the caller passes,
  // and an absent integer reads as nullopt.
  EXPECT_EQ(42, request.path_int("id"));
  EXPECT_FALSE(request.query_bool("descending", false));
  EXPECT_EQ("Müller", request.query_text("supplier"));  // the last value counts
  EXPECT_EQ(std::nullopt, request.query_int("missing"));
}

TEST(RequestCheck, RecordBodies) {
  // Record body: named members, each with a kind and a required flag; members not listed, such as
  // "x", are kept.
  const Route route{Method::kPost,
                    "/x",
                    ok_handler,
                    {},
                    {BodyKind::kRecord,
                     {{"group_id", MemberKind::kIntegerMember, true},
                      {"artikel_ids", MemberKind::kIntegerListMember, true},
                      {"notizen", MemberKind::kTextOrNullMember, false}}}};
  // In the passing case the handler sees 2.0 as 2 and the absent optional notizen added as null
  // after the other members. Integer members must be JSON numbers without a fraction and within
  // range, so 3.5, the string "3" and a value above the signed 64-bit range all fail. A non-object
  // or unparsable body, the empty one included, gets its own refusal.
  const struct {
    const char* body;
    const char* refusal;
    const char* seen;  // the body as the handler sees it
  } cases[] = {
      {R"({"group_id": 3, "artikel_ids": [1, 2.0], "x": 1})", nullptr,
       R"({"group_id":3,"artikel_ids":[1,2],"x":1,"notizen":null})"},
      {R"({"group_id": 3.5, "artikel_ids": []})",
       "Parameter 'group_id' (Körper) ist ungültig: ganze Zahl erwartet", nullptr},
      {R"({"group_id": 18446744073709551615, "artikel_ids": []})",
       "Parameter 'group_id' (Körper) ist ungültig: ganze Zahl erwartet", nullptr},
      {R"({"group_id": "3", "artikel_ids": []})",
       "Parameter 'group_id' (Körper) ist ungültig: ganze Zahl erwartet", nullptr},
      {R"({"group_id": 3, "artikel_ids": [1, "2"]})",
       "Parameter 'artikel_ids' (Körper) ist ungültig: Liste ganzer Zahlen erwartet", nullptr},
      {R"({"group_id": 3})", "Parameter 'artikel_ids' (Körper) fehlt", nullptr},
      {R"({"group_id": 3, "artikel_ids": [], "notizen": 5})",
       "Parameter 'notizen' (Körper) ist ungültig: Text oder null erwartet", nullptr},
      {R"([1, 2])", "Der Anfragekörper muss ein JSON-Objekt sein", nullptr},
      {R"({"group_id": )", "Der Anfragekörper ist kein gültiges JSON", nullptr},
      {"", "Der Anfragekörper ist kein gültiges JSON", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    RawRequest raw;
    raw.body = c.body;
    Request request;
    const auto refusal = check_request(route, raw, request);
    if (c.refusal == nullptr) {
      ASSERT_EQ(std::nullopt, refusal);
      // dump() writes compact JSON, so the expected text has no spaces.
      EXPECT_EQ(c.seen, request.body().dump());
    } else {
      EXPECT_EQ(c.refusal, refusal.value_or("passed"));
    }
  }
}

TEST(RequestCheck, UploadNeedsItsFilePart) {
  // The upload route refuses a request without the file part. The same Request is reused once
  // raw.upload is set, and the filename then reaches upload().
  const Route route{Method::kPost, "/u", ok_handler, {}, {BodyKind::kUpload}};
  RawRequest raw;
  Request request;
  EXPECT_EQ("Parameter 'file' (Formular) fehlt", check_request(route, raw, request));
  raw.upload = UploadedFile{"a.xml", "<x/>"};
  EXPECT_EQ(std::nullopt, check_request(route, raw, request));
  EXPECT_EQ("a.xml", request.upload().filename);
}

// Three ways a handler can fail: a Refusal, a DatabaseFailure with a code and a message, and any
// other exception.
Answer refusing_handler(const Request&, Database&) { throw Refusal("Nicht erlaubt."); }
Answer database_failing_handler(const Request&, Database&) {
  throw DatabaseFailure(19, "UNIQUE constraint failed: produktgruppe.name");
}
Answer crashing_handler(const Request&, Database&) { throw std::logic_error("kaputt"); }

TEST(FailureMapping, EachRouteMapsItsOwnFailures) {
  testing::TempDir dir;
  Database db((dir.path() / "invoices.db").string());
  // kAllTo400 passes the text of a Refusal or DatabaseFailure through with status 400, but still
  // hides other exceptions behind a generic 500; kGeneric500 hides all three.
  const struct {
    Handler handler;
    FailureMap map;
    int status;
    const char* body;
  } cases[] = {
      {refusing_handler, FailureMap::kAllTo400, 400, R"({"detail": "Nicht erlaubt."})"},
      {database_failing_handler, FailureMap::kAllTo400, 400,
       R"({"detail": "UNIQUE constraint failed: produktgruppe.name"})"},
      {crashing_handler, FailureMap::kAllTo400, 500, R"({"detail": "Internal Server Error"})"},
      {refusing_handler, FailureMap::kGeneric500, 500, R"({"detail": "Internal Server Error"})"},
      {database_failing_handler, FailureMap::kGeneric500, 500,
       R"({"detail": "Internal Server Error"})"},
  };
  for (const auto& c : cases) {
    const Route route{Method::kGet, "/", c.handler, {}, {}, c.map};
    // A default Request is enough, since none of these handlers reads it.
    const Answer answer = run_handler(route, Request(), db, "GET /");
    EXPECT_EQ(c.status, answer.status);
    EXPECT_EQ(c.body, answer.body);
  }
}

TEST(YearList, SplitsAtEveryCommaWithoutTrimming) {
  using Years = std::optional<std::vector<std::string>>;
  // nullopt and the empty string both give no list. Otherwise every comma splits and nothing is
  // trimmed, so "2023, 2024," gives "2023", " 2024" and "", and a lone comma gives two empty
  // items.
  EXPECT_EQ(Years(), split_years(std::nullopt));
  EXPECT_EQ(Years(), split_years(""));
  EXPECT_EQ(Years({"2024"}), split_years("2024"));
  EXPECT_EQ(Years({"2023", " 2024", ""}), split_years("2023, 2024,"));
  EXPECT_EQ(Years({"", ""}), split_years(","));
}

}  // namespace
}  // namespace veltrano
