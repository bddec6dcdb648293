// The process-wide log on standard error: "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message",
// local time, one line per record. Each record is written with a single write under
// a lock, so lines of different threads never mix.
#pragma once

#include <string_view>

namespace veltrano::log {

void info(std::string_view message);
void error(std::string_view message);

}  // namespace veltrano::log
