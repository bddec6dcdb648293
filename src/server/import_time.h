// The time of an import as the register stores it: local time in ISO 8601 extended
// form without zone, "2025-03-01T14:05:09", with ".ffffff" microseconds only when they
// are not zero ("2025-03-01T14:05:09.120000").
#pragma once

#include <chrono>
#include <string>

namespace veltrano {

std::string format_import_time(std::chrono::system_clock::time_point when);

}  // namespace veltrano
