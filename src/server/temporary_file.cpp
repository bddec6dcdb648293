/*
 * Creates a file with a unique name in the temporary folder, writes the content to it and closes
 * it, turning each failed step into std::runtime_error with the system's reason. path_ is set as
 * soon as mkstemp has made the file, so every later failure in the constructor removes the file
 * before throwing.
 */
#include "server/temporary_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/messages.h"

namespace veltrano {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(std::string(messages::kTemporaryFileFailed) + what + ": " +
                           std::strerror(error));
}

}  // namespace

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view content) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) {
    const char* named = std::getenv("TMPDIR");
    fail(named != nullptr ? named : "/tmp", error.value());
  }
  std::string pattern = (folder / prefix).string() + "XXXXXX";
  // mkstemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated copy of
  // the pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail(pattern, errno);
  path_ = name.data();

  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    // A write interrupted by a signal before it wrote anything is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may overwrite it.
      const int error = errno;
      ::close(fd);
      std::filesystem::remove(path_);
      fail(path_.string(), error);
    }
    written += static_cast<std::size_t>(n);
  }
  // close can report an error too; the file is then removed like a partly written one.
  if (::close(fd) != 0) {
    const int error = errno;
    std::filesystem::remove(path_);
    fail(path_.string(), error);
  }
}

TemporaryFile::~TemporaryFile() {
  if (removed_) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void TemporaryFile::remove() {
  std::filesystem::remove(path_);
  removed_ = true;
}

}  // namespace veltrano
