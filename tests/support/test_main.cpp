// Test entry point: every test program runs with a private HOME, XDG folders
// and TMPDIR below a fresh temporary directory, removed at the end.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::filesystem::path g_root;
}

namespace bwtest {

const std::filesystem::path& TempRoot() {
  return g_root;
}

std::filesystem::path FreshDir(const std::string& name) {
  static int counter = 0;
  auto p = g_root / "work" / (name + "." + std::to_string(++counter));
  std::filesystem::create_directories(p);
  return p;
}

std::filesystem::path Fixture(const std::string& relative) {
  return std::filesystem::path(BW_TEST_FIXTURES) / relative;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace bwtest

int main(int argc, char** argv) {
  char templ[] = "/tmp/bwtest.XXXXXX";
  const char* made = mkdtemp(templ);
  if (!made) return 2;
  g_root = made;
  const struct {
    const char* var;
    const char* sub;
  } dirs[] = {{"HOME", "home"},
              {"XDG_CONFIG_HOME", "home/.config"},
              {"XDG_DATA_HOME", "home/.local/share"},
              {"XDG_CACHE_HOME", "home/.cache"},
              {"XDG_STATE_HOME", "home/.local/state"},
              {"TMPDIR", "tmp"}};
  for (const auto& d : dirs) {
    auto p = g_root / d.sub;
    std::filesystem::create_directories(p);
    setenv(d.var, p.c_str(), 1);
  }
  setenv("BRUSHWERK_RESOURCES", BW_SOURCE_RESOURCES, 0);

  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  if (!std::getenv("BW_KEEP_TEST_DIR")) std::filesystem::remove_all(g_root, ec);
  return rc;
}
