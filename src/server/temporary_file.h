// A file of our own naming in the system temporary folder ($TMPDIR, else /tmp),
// created exclusively with mode 0600 (mkstemp), so that nothing a client sends ever
// names or places a file. The object owns the file and removes it at the latest when
// it is destroyed.
#pragma once

#include <filesystem>
#include <string_view>

namespace veltrano {

class TemporaryFile {
 public:
  // Creates the file "<prefix>XXXXXX" with `content` written to it and closed.
  // Throws std::runtime_error (with the system's reason) when it cannot be created
  // or written; a partly written file is removed first.
  TemporaryFile(std::string_view prefix, std::string_view content);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Removes the file when it still exists. Throws std::filesystem::filesystem_error
  // when it cannot be removed; the destructor then tries once more, silently.
  void remove();

 private:
  std::filesystem::path path_;
  bool removed_ = false;
};

}  // namespace veltrano
