// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

namespace veltrano::testing {

// A fresh folder under the system temporary folder, removed with its content on scope exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// The folder of public sample invoices beside the checkout, or empty when absent.
std::filesystem::path samples_dir();
std::filesystem::path fixtures_dir();

}  // namespace veltrano::testing
