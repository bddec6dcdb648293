/*
 * Turns a routed raw request into a typed Request. It first handles each declared path or query
 * parameter in declaration order, then the body according to the route's BodySpec. The first
 * problem ends the check, its German refusal text is returned, and nothing after it is converted.
 * Parameter texts are parsed into JSON values stored by name. Record bodies are checked member by
 * member, with integer members normalised in place, so handlers always read JSON integers for
 * them.
 */
#include "server/request_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "models/messages.h"
#include "text/decimal.h"

namespace veltrano {

namespace {

// These location words go into refusal texts to say where the faulty parameter was found.
constexpr std::string_view kWherePath = "Pfad";
constexpr std::string_view kWhereQuery = "Abfrage";
constexpr std::string_view kWhereBody = "Körper";

std::string_view where(ParamSource source) {
  return source == ParamSource::kPath ? kWherePath : kWhereQuery;
}

std::string_view expected(ParamKind kind) {
  switch (kind) {
    case ParamKind::kInteger:
      return "ganze Zahl";
    case ParamKind::kBoolean:
      return "Wahrheitswert";
    default:
      return "Text";
  }
}

// Text is stored unchanged. Integer and boolean texts are parsed, and a failed parse breaks out to
// a refusal naming the location, the parameter and the expected kind.
std::optional<std::string> convert_param(const ParamSpec& declared, const std::string& text,
                                         Request& request) {
  switch (declared.kind) {
    case ParamKind::kText:
      request.set_param(declared.name, text);
      return std::nullopt;
    case ParamKind::kInteger:
      if (const auto value = parse_integer(text)) {
        request.set_param(declared.name, *value);
        return std::nullopt;
      }
      break;
    case ParamKind::kBoolean:
      if (const auto value = parse_boolean_text(text)) {
        request.set_param(declared.name, *value);
        return std::nullopt;
      }
      break;
  }
  return messages::invalid_parameter(where(declared.source), declared.name,
                                     expected(declared.kind));
}

// A JSON integer, or a real with a whole value within 64 bits.
std::optional<std::int64_t> json_integer(const json::Value& value) {
  // Unsigned first: is_number_integer() holds for unsigned numbers too, and reading
  // 2^64-1 as a signed number would give -1.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // Values above INT64_MAX, such as 2^63, are refused instead of wrapping to a negative number.
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The ±9.2e18 bound stays inside the int64 range (about ±9.22e18), so the cast cannot
    // overflow; for example, 3.0 gives 3 and 3.5 is refused.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_member(const MemberSpec& declared, json::Value& body) {
  // An absent optional member is added as null, so the handler finds every declared member
  // present.
  if (!body.contains(declared.name)) {
    if (declared.required) return messages::missing_parameter(kWhereBody, declared.name);
    body[std::string(declared.name)] = nullptr;
    return std::nullopt;
  }
  // value is a reference into the body, so the conversions below rewrite the stored body in place.
  json::Value& value = body[std::string(declared.name)];
  switch (declared.kind) {
    case MemberKind::kTextMember:
      if (value.is_string()) return std::nullopt;
      return messages::invalid_parameter(kWhereBody, declared.name, "Text");
    case MemberKind::kTextOrNullMember:
      if (value.is_string() || value.is_null()) return std::nullopt;
      return messages::invalid_parameter(kWhereBody, declared.name, "Text oder null");
    case MemberKind::kIntegerMember:
      if (const auto i = json_integer(value)) {
        value = *i;
        return std::nullopt;
      }
      return messages::invalid_parameter(kWhereBody, declared.name, "ganze Zahl");
    case MemberKind::kIntegerListMember:
      // Conversion stops at the first element that is not an integer, and the size comparison then
      // catches it. For example, [1, 2.0, "x"] converts two of three elements and is refused,
      // while [1, 2.0] becomes [1, 2].
      if (value.is_array()) {
        json::Value converted = json::Value::array();
        for (const auto& element : value) {
          const auto i = json_integer(element);
          if (!i) break;
          converted.push_back(*i);
        }
        if (converted.size() == value.size()) {
          value = std::move(converted);
          return std::nullopt;
        }
      }
      return messages::invalid_parameter(kWhereBody, declared.name, "Liste ganzer Zahlen");
  }
  return std::nullopt;
}

std::optional<std::string> check_body(const BodySpec& declared, const RawRequest& raw,
                                      Request& request) {
  switch (declared.kind) {
    case BodyKind::kNone:
      return std::nullopt;
    case BodyKind::kUpload:
      // The raw request carries an upload only when the form had the part the route names.
      if (!raw.upload) return messages::missing_parameter("Formular", declared.upload_part);
      request.set_upload(*raw.upload);
      return std::nullopt;
    case BodyKind::kObject:
    case BodyKind::kRecord:
      break;
  }
  // Parsing without exceptions yields a discarded value for malformed text, which becomes a
  // refusal here rather than an exception.
  json::Value body = json::Value::parse(raw.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return std::string(messages::kBodyNotJson);
  if (!body.is_object()) return std::string(messages::kBodyNotObject);
  // For kObject any object passes unchecked. For kRecord the members are checked in declaration
  // order, and the first refusal wins.
  if (declared.kind == BodyKind::kRecord) {
    for (const auto& member : declared.members) {
      if (auto refusal = check_member(member, body)) return refusal;
    }
  }
  // The body is stored only after every member has passed and after the integer conversions.
  request.set_body(std::move(body));
  return std::nullopt;
}

}  // namespace

std::optional<bool> parse_boolean_text(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // For example, "Yes" gives true and "OFF" gives false, while "2" or an empty text gives nullopt.
  if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
  if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
  return std::nullopt;
}

std::optional<std::string> check_request(const Route& route, const RawRequest& raw,
                                         Request& request) {
  for (const auto& declared : route.params) {
    const std::string* text = nullptr;
    if (declared.source == ParamSource::kPath) {
      // The loop does not stop at the first hit, so if a name were captured twice, the last
      // capture would count.
      for (const auto& [name, segment] : raw.path_captures) {
        if (name == declared.name) text = &segment;
      }
    } else {
      const auto [first, last] = raw.query.equal_range(std::string(declared.name));
      // equal_range over the multimap yields a name's values in insertion order, and the last one
      // is used.
      if (first != last) text = &std::prev(last)->second;
    }
    // An absent optional parameter is simply not stored, so the accessors later report it as
    // absent.
    if (text == nullptr) {
      if (declared.required)
        return messages::missing_parameter(where(declared.source), declared.name);
      continue;
    }
    if (auto refusal = convert_param(declared, *text, request)) return refusal;
  }
  // The body is checked only after all parameters have passed.
  return check_body(route.body, raw, request);
}

}  // namespace veltrano
