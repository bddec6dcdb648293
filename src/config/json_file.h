// Reading and writing the small JSON files of the configuration (the settings file and
// the marker). Both are forgiving by design: a file that cannot be read or parsed is
// treated as absent, and a failed write is dropped, so that a damaged or read-only
// settings folder never stops the service. Internal to the configuration.
#pragma once

#include <filesystem>
#include <optional>

#include "json/json_writer.h"

namespace veltrano::config {

// The parsed content of `path`; nullopt when the file does not exist, cannot be read,
// is not valid UTF-8 or does not parse as JSON. A UTF-8 byte order mark is skipped.
// Throws std::filesystem::filesystem_error only when the existence test itself fails
// (access denied on the way, an unreachable share): that is not the same as absent.
std::optional<json::Value> read_json_file(const std::filesystem::path& path);

// Replaces the content of `path` with `value` in the indented file form, lines ended by
// the platform's line break and no break after the last line. Failures are ignored.
void write_json_file(const std::filesystem::path& path, const json::Value& value);

}  // namespace veltrano::config
