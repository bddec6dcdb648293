// The two failure types that cross module boundaries.
//
// A Refusal carries a German message meant for the user; routes map it to a status.
// A DatabaseFailure carries SQLite's primary result code and text; it passes through
// store operations unchanged. Both derive from std::runtime_error so that what()
// is the text an answer or a log line shows.
#pragma once

#include <stdexcept>
#include <string>

namespace veltrano {

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DatabaseFailure : public std::runtime_error {
 public:
  DatabaseFailure(int result_code, const std::string& message)
      : std::runtime_error(message), result_code_(result_code) {}

  // SQLite's primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
  int result_code() const { return result_code_; }

 private:
  int result_code_;
};

}  // namespace veltrano
