/*
 * Tabulates lexical_normal_form under POSIX and Windows rules, join_path built on it, and
 * _normalize_path, which also resolves links on disk. The lexical cases show that single-dot
 * segments are dropped while double-dot segments stay. Repeated separators collapse, exactly two
 * leading separators survive as a network root, and an empty path becomes a dot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "test_support.h"

namespace veltrano::config {
namespace {

struct PathCase {
  std::string input;
  std::string expected;
};

TEST(PathFormsTest, LexicalNormalFormUnderPosixRules) {
  // Under POSIX a backslash is an ordinary character, so Windows-looking forms pass through
  // unchanged.
  const std::vector<PathCase> cases = {
      {"", "."},
      {".", "."},
      {"./", "."},
      {"/", "/"},
      {"//", "//"},
      {"///", "/"},
      {"//a//b", "//a/b"},
      {"///a", "/a"},
      {"////a/", "/a"},
      {"/srv/data/", "/srv/data"},
      {"/srv//data///x", "/srv/data/x"},
      {"a/./b/../c", "a/b/../c"},
      {"../x/..", "../x/.."},
      {"rel/", "rel"},
      {"a\\b", "a\\b"},
      {"C:\\x", "C:\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, lexical_normal_form(c.input, PathRules::kPosix)) << c.input;
  }
}

TEST(PathFormsTest, LexicalNormalFormUnderWindowsRules) {
  // Windows rules accept both separators and write backslashes. A drive letter is kept with or
  // without a root, while a digit before the colon is only part of a name.
  const std::vector<PathCase> cases = {
      {"", "."},
      {"C:/Veltrano-Server//data/", "C:\\Veltrano-Server\\data"},
      {"C:\\Veltrano-Server\\data", "C:\\Veltrano-Server\\data"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"C:\\\\", "C:\\"},
      {"C:", "C:"},
      {"c:foo/./bar/..", "c:foo\\bar\\.."},
      {"\\\\server\\share\\x\\", "\\\\server\\share\\x"},
      {"//server/share", "\\\\server\\share"},
      {"\\/server\\share", "\\\\server\\share"},
      {"\\\\\\a", "\\a"},
      {"\\", "\\"},
      {"/a/./b", "\\a\\b"},
      {"a/./b/../c", "a\\b\\..\\c"},
      {"1:x", "1:x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, lexical_normal_form(c.input, PathRules::kWindows)) << c.input;
  }
}

TEST(PathFormsTest, JoinPathNormalisesTheResult) {
  EXPECT_EQ("/srv/data/invoices.db", join_path("/srv/data/", "invoices.db", PathRules::kPosix));
  // A root or empty first part gives neither a doubled nor a stray leading separator.
  EXPECT_EQ("/invoices.db", join_path("/", "invoices.db", PathRules::kPosix));
  EXPECT_EQ("invoices", join_path("", "invoices", PathRules::kPosix));
  EXPECT_EQ("C:\\Veltrano-Server\\data\\invoices.db",
            join_path("C:/Veltrano-Server/data", "invoices.db", PathRules::kWindows));
  EXPECT_EQ("C:\\invoices", join_path("C:\\", "invoices", PathRules::kWindows));
  EXPECT_EQ("C:invoices", join_path("C:", "invoices", PathRules::kWindows));
  EXPECT_EQ("\\\\server\\share\\invoices",
            join_path("\\\\server\\share\\", "invoices", PathRules::kWindows));
}

TEST(PathFormsTest, NormalizePathResolvesLinksAndKeepsAMissingTail) {
  testing::TempDir temp;
  const auto real = std::filesystem::canonical(temp.path()) / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, temp.path() / "link");

  // Links are followed to their target, and the double-dot and dot segments are resolved after
  // that.
  EXPECT_EQ(real.string(), _normalize_path(temp.str() + "/link"));
  EXPECT_EQ(real.string(), _normalize_path(temp.str() + "/link/../real/."));
  // The parts that do not exist are appended unchanged after the resolved existing prefix.
  EXPECT_EQ((real / "missing" / "tail").string(),
            _normalize_path(temp.str() + "/link/missing/tail"));

  const auto cwd = std::filesystem::current_path();
  // A relative path resolves against the current directory, which is process-wide and therefore
  // restored straight after.
  std::filesystem::current_path(temp.path());
  EXPECT_EQ(real.string(), _normalize_path("link"));
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace veltrano::config
