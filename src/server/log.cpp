/*
 * Writes timestamped records to standard error; info() and error() differ only in the level text
 * passed to write_record(). Each line is fully built before the shared mutex is taken, so the lock
 * covers only the write loop.
 */
#include "server/log.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace veltrano::log {

namespace {

std::mutex write_mutex;

std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  // Milliseconds come from the epoch count modulo 1000; for example, 1712345678123 ms gives 123,
  // printed as ",123".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[40];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  // snprintf continues in the same buffer, directly after the characters strftime wrote.
  std::snprintf(buffer + n, sizeof buffer - n, ",%03d", static_cast<int>(millis));
  return buffer;
}

void write_record(std::string_view level, std::string_view message) {
  std::string line = timestamp();
  line.append(" - ").append(level).append(" - ").append(message).push_back('\n');
  std::lock_guard lock(write_mutex);
  const char* data = line.data();
  std::size_t left = line.size();
  // write may accept only part of the line, so the loop carries on from where it stopped until
  // every byte is out.
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;  // nowhere to report a failing log
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void info(std::string_view message) { write_record("INFO", message); }
void error(std::string_view message) { write_record("ERROR", message); }

}  // namespace veltrano::log
