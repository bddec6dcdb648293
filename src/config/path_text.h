// Conversions between file-system paths and the UTF-8 texts in which this system keeps
// paths (settings, answers). On Windows the native form is UTF-16 and a plain
// std::string conversion would go through the ANSI code page; going through char8_t
// keeps every character. Internal to the configuration.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltrano::config {

inline std::filesystem::path to_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string to_text(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace veltrano::config
