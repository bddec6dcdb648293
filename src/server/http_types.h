// The vocabulary of the HTTP frame: what a route declares, what a handler receives
// and what it answers. Nothing here knows the HTTP library.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"

namespace veltrano {

class Database;

enum class Method { kGet, kPost, kDelete };

// Declared parameters, checked by the frame before a handler runs. A refused check
// is status 422 with {"detail": text naming the parameter and the problem}.
enum class ParamSource { kPath, kQuery };
enum class ParamKind { kText, kInteger, kBoolean };

struct ParamSpec {
  ParamSource source;
  std::string_view name;
  ParamKind kind;
  bool required = false;
};

// Members of a named record body. Integer members accept JSON integers and reals
// with a whole value; they reach the handler as integers.
enum class MemberKind { kTextMember, kTextOrNullMember, kIntegerMember, kIntegerListMember };

struct MemberSpec {
  std::string_view name;
  MemberKind kind;
  bool required = true;
};

// kObject: any JSON object. kRecord: an object checked against `members` (absent
// optional members become null; undeclared members are ignored). kUpload: a
// multipart form with a file part named `upload_part`.
enum class BodyKind { kNone, kObject, kRecord, kUpload };

struct BodySpec {
  BodyKind kind = BodyKind::kNone;
  std::vector<MemberSpec> members = {};
  std::string_view upload_part = "file";
};

struct UploadedFile {
  std::string filename;  // exactly as the client sent it
  std::string content;
};

// A request after the frame's checks: every declared parameter that is present has
// its declared type.
class Request {
 public:
  // Declared path parameter (always present once routed).
  std::int64_t path_int(std::string_view name) const;

  std::optional<std::string> query_text(std::string_view name) const;
  std::optional<std::int64_t> query_int(std::string_view name) const;
  bool query_bool(std::string_view name, bool absent_value) const;

  // The body object (kObject, kRecord); null for other kinds.
  const json::Value& body() const { return body_; }
  const UploadedFile& upload() const { return upload_; }

  // --- Filled by the frame ---
  void set_param(std::string_view name, json::Value value);
  void set_body(json::Value body) { body_ = std::move(body); }
  void set_upload(UploadedFile upload) { upload_ = std::move(upload); }

 private:
  const json::Value* param(std::string_view name) const;

  std::map<std::string, json::Value, std::less<>> params_;
  json::Value body_;
  UploadedFile upload_;
};

// What a handler answers: a status and a JSON body text.
struct Answer {
  int status = 200;
  std::string body;

  static Answer json(const json::Value& value, int status = 200);
  // An answer whose JSON text is already written.
  static Answer json_text(std::string text, int status = 200);
  // {"detail": message}
  static Answer detail(int status, std::string_view message);
};

// How a route turns a failure that its handler lets through into an answer.
// kGeneric500: every failure is the generic server error (logged).
// kAllTo400: Refusals and database failures are status 400 with their text.
enum class FailureMap { kGeneric500, kAllTo400 };

using Handler = Answer (*)(const Request&, Database&);

struct Route {
  Method method;
  std::string_view path;  // template; "{name}" matches one non-empty segment
  Handler handler;
  std::vector<ParamSpec> params = {};
  BodySpec body = {};
  FailureMap failures = FailureMap::kGeneric500;
};

}  // namespace veltrano
