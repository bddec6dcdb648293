/*
 * Gives tests a private temporary folder and small file helpers. TempDir claims a new, randomly
 * named folder under the system temporary folder and removes it with all its content when
 * destroyed. read_file and write_file move whole files as raw bytes, and samples_dir and
 * fixtures_dir return folders fixed at build time.
 */
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace veltrano::testing {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash retries with a new
  // random number; after 100 clashes the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("veltrano-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added first so that remove_all can enter folders a test made unreadable;
  // the error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string, with no exception.
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::filesystem::path samples_dir() {
  const std::filesystem::path dir = VELTRANO_SAMPLES_DIR;
  std::error_code ec;
  // The error_code overload makes an unreadable or missing folder return an empty path instead of
  // throwing.
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

std::filesystem::path fixtures_dir() { return VELTRANO_FIXTURES_DIR; }

}  // namespace veltrano::testing
