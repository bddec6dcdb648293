#include "config/json_file.h"

#include <fstream>
#include <iterator>
#include <string>

namespace veltrano::config {

namespace {

#ifdef _WIN32
constexpr std::string_view kNewline = "\r\n";
#else
constexpr std::string_view kNewline = "\n";
#endif

}  // namespace

std::optional<json::Value> read_json_file(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  // The parser refuses bytes that are not UTF-8, inside texts and everywhere else.
  json::Value value = json::Value::parse(content, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void write_json_file(const std::filesystem::path& path, const json::Value& value) {
  // Binary, because the line breaks are already the platform's.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  const std::string text = json::render_indented(value, kNewline);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace veltrano::config
