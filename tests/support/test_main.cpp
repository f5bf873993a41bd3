// Test entry point shared by every test program. A test program runs many
// tests in one process, and each test starts as if it had the process to
// itself: a listener gives it a private HOME, XDG folders and TMPDIR below a
// fresh folder, and after it puts the environment back and resets the
// process-wide state of every area the program links
// (reset_linked_areas_for_tests, generated per test program).
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern char** environ;

namespace {

std::filesystem::path g_process_root;  // removed at exit
std::filesystem::path g_test_root;     // the running test's folder below it
int g_test_count = 0;
std::filesystem::path g_source_dir;         // from test_folders.txt
std::filesystem::path g_brushwerk_program;  // from test_folders.txt

// Reads "<name>=<path>" lines of test_folders.txt beside the running program.
// False, with the reason on stderr, when the file or an entry is missing.
bool ReadTestFolders() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path file = exe.parent_path() / "test_folders.txt";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    if (name == "source") g_source_dir = line.substr(eq + 1);
    if (name == "brushwerk") g_brushwerk_program = line.substr(eq + 1);
  }
  if (g_source_dir.empty() || g_brushwerk_program.empty()) {
    std::fprintf(stderr, "%s: no source folder or program in %s (written by the build)\n",
                 exe.c_str(), file.c_str());
    return false;
  }
  return true;
}

bool KeepFolders() {
  return std::getenv("BW_KEEP_TEST_DIR") != nullptr;
}

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return vars;
}

// Makes `root` the private folders of what runs next.
void UsePrivateFolders(const std::filesystem::path& root) {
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
    auto p = root / d.sub;
    std::filesystem::create_directories(p);
    setenv(d.var, p.c_str(), 1);
  }
  g_test_root = root;
}

class PrivateTestState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    UsePrivateFolders(g_process_root / ("test." + std::to_string(++g_test_count)));
    environment_ = Environment();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    bwtest::reset_linked_areas_for_tests();
    RestoreEnvironment();
    if (!KeepFolders()) {
      std::error_code ec;
      std::filesystem::remove_all(g_test_root, ec);
    }
    UsePrivateFolders(g_process_root / "between");
  }

 private:
  // Undoes what the test did to the environment (LANG, PATH, ...).
  void RestoreEnvironment() {
    for (const auto& [name, value] : Environment())
      if (!environment_.count(name)) unsetenv(name.c_str());
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
  }

  std::map<std::string, std::string> environment_;
};

}  // namespace

namespace bwtest {

const std::filesystem::path& TempRoot() {
  return g_test_root;
}

std::filesystem::path FreshDir(const std::string& name) {
  static int counter = 0;
  auto p = g_test_root / "work" / (name + "." + std::to_string(++counter));
  std::filesystem::create_directories(p);
  return p;
}

const std::filesystem::path& SourceDir() {
  return g_source_dir;
}

std::filesystem::path SourceResources() {
  return g_source_dir / "resources";
}

const std::filesystem::path& BrushwerkProgram() {
  return g_brushwerk_program;
}

std::filesystem::path Fixture(const std::string& relative) {
  return g_source_dir / "tests" / "fixtures" / relative;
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
  if (!ReadTestFolders()) return 2;
  // A death test's child is a new run of this program that dies on purpose,
  // past every removal: its folders go below the temporary folder of the
  // parent's test, which the parent removes when the test ends.
  std::string base = "/tmp";
  const char* tmpdir = std::getenv("TMPDIR");
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0 && tmpdir != nullptr &&
        *tmpdir == '/')
      base = tmpdir;
  std::string templ = base + "/bwtest.XXXXXX";
  const char* made = mkdtemp(templ.data());
  if (!made) return 2;
  g_process_root = made;
  // Removed at exit, after the destructors of what the tests made: a
  // persistent data source kept in a function's static writes its value
  // back as it is let go, and would make the folders again after a removal
  // at the end of main.
  std::atexit([] {
    std::error_code ec;
    if (!KeepFolders()) std::filesystem::remove_all(g_process_root, ec);
  });
  UsePrivateFolders(g_process_root / "between");
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 0);

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateTestState);
  return RUN_ALL_TESTS();
}
