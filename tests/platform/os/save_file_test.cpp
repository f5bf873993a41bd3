#include "platform/os/save_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/paths.h"
#include "support/test_env.h"

namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A save through a link replaces the file the chain ends at, whose
// permissions it keeps; the links stay links.
TEST(SaveFile, ALinkIsFollowedAndTheTargetKeepsItsMode) {
  const fs::path dir = bwtest::FreshDir("save_link");
  fs::create_directory(dir / "real");
  bwtest::WriteFileBytes(dir / "real" / "art.xml", "old");
  ASSERT_EQ(::chmod((dir / "real" / "art.xml").c_str(), 0600), 0);
  // A relative link to a link: each is read from its own folder.
  fs::create_symlink("real/art.xml", dir / "inner");
  fs::create_symlink("inner", dir / "outer");

  std::string target;
  ASSERT_EQ(bp::ResolveSaveTarget((dir / "outer").string(), &target), 0);
  EXPECT_TRUE(fs::equivalent(target, dir / "real" / "art.xml")) << target;

  std::string why;
  ASSERT_TRUE(bp::WriteFileAtomically((dir / "outer").string(), "new", 3, &why)) << why;
  EXPECT_TRUE(S_ISLNK(mode_of(dir / "outer")));
  EXPECT_TRUE(S_ISLNK(mode_of(dir / "inner")));
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "real" / "art.xml"), "new");
  EXPECT_EQ(mode_of(dir / "real" / "art.xml") & 07777, 0600u);
  EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"art.xml"});

  // A dangling link makes the file it names; a loop is refused.
  fs::create_symlink("real/fresh.xml", dir / "dangling");
  ASSERT_TRUE(bp::WriteFileAtomically((dir / "dangling").string(), "x", 1, &why)) << why;
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "real" / "fresh.xml"), "x");
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  EXPECT_EQ(bp::ResolveSaveTarget((dir / "loop_a").string(), &target), ELOOP);
}

// Only a regular file may be replaced: the others are refused without being
// opened (a FIFO nobody reads would block an open) and stay what they were.
TEST(SaveFile, FoldersPipesSocketsAndDevicesAreRefusedUntouched) {
  const fs::path dir = bwtest::FreshDir("save_kinds");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/null", dir / "to_null");
  const struct {
    std::string path;
    int refusal;
    bool (*still)(mode_t);
  } cases[] = {
      {(dir / "pipe").string(), bp::kNotRegularFile, [](mode_t m) { return S_ISFIFO(m); }},
      {(dir / "folder").string(), EISDIR, [](mode_t m) { return S_ISDIR(m); }},
      {sock_path, bp::kNotRegularFile, [](mode_t m) { return S_ISSOCK(m); }},
      {"/dev/null", bp::kNotRegularFile, [](mode_t m) { return S_ISCHR(m); }},
      {(dir / "to_null").string(), bp::kNotRegularFile, [](mode_t m) { return S_ISLNK(m); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string target, why;
    EXPECT_EQ(bp::ResolveSaveTarget(c.path, &target), c.refusal);
    EXPECT_FALSE(bp::WriteFileAtomically(c.path, "data", 4, &why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    EXPECT_TRUE(c.still(mode_of(c.path)));
  }
  ::close(sock);
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"folder", "pipe", "sock", "to_null"}));
}

// A full disk or a failed sync leaves the old file byte for byte and no
// temporary beside it.
TEST(SaveFile, AFailedWriteOrSyncLeavesTheOldFileAndNoTemporary) {
  const fs::path dir = bwtest::FreshDir("save_faults");
  const fs::path path = dir / "prefs.xml";
  ASSERT_TRUE(bp::WriteFileAtomically(path.string(), "old bytes", 9));
  for (const bp::SaveFaults faults : {bp::SaveFaults{ENOSPC, 0}, bp::SaveFaults{0, EIO}}) {
    SCOPED_TRACE(faults.write_errno != 0 ? "write" : "sync");
    bp::SetSaveFaults(faults);
    std::string why;
    EXPECT_FALSE(bp::WriteFileAtomically(path.string(), "new content", 11, &why));
    EXPECT_NE(why.find(std::strerror(faults.write_errno != 0 ? ENOSPC : EIO)), std::string::npos)
        << why;
    bp::ClearSaveFaults();
    EXPECT_EQ(bwtest::ReadFileBytes(path), "old bytes");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.xml"});
  }
}

TEST(SaveFile, SameFileComparesTheNodeNotTheName) {
  const fs::path dir = bwtest::FreshDir("save_same");
  bwtest::WriteFileBytes(dir / "a.png", "a");
  bwtest::WriteFileBytes(dir / "b.png", "a");
  fs::create_symlink("a.png", dir / "link.png");
  fs::create_hard_link(dir / "a.png", dir / "hard.png");
  EXPECT_TRUE(bp::SameFile((dir / "a.png").string(), (dir / "link.png").string()));
  EXPECT_TRUE(bp::SameFile((dir / "a.png").string(), (dir / "hard.png").string()));
  EXPECT_TRUE(bp::SameFile((dir / "a.png").string(), (dir / "." / "a.png").string()));
  EXPECT_FALSE(bp::SameFile((dir / "a.png").string(), (dir / "b.png").string()));
  EXPECT_FALSE(bp::SameFile((dir / "a.png").string(), (dir / "none.png").string()));
}

}  // namespace

namespace {

// A process id nobody runs any more: a child that has ended.
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Only what a killed save of that very file left goes: a plain file of
// the temporary's form whose process is gone. A running save's temporary,
// another file's, a folder of that form and other hidden files stay.
TEST(SaveFile, LeftoversOfKilledSavesAloneAreRemoved) {
  const fs::path dir = bwtest::FreshDir("save_leftovers");
  bwtest::WriteFileBytes(dir / "art.png", "picture");
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> removed = {".art.png.saving-" + gone + "-Ab3dE9"};
  const std::vector<std::string> kept = {
      ".art.png.saving-" + alive + "-Ab3dE9", ".other.png.saving-" + gone + "-Ab3dE9",
      ".art.png.saving-" + gone + "-short", ".art.png.saving--Ab3dE9", ".art.png.keep"};
  for (const std::string& name : removed) bwtest::WriteFileBytes(dir / name, "half");
  for (const std::string& name : kept) bwtest::WriteFileBytes(dir / name, "half");
  fs::create_directory(dir / (".art.png.saving-" + gone + "-Folder"));
  for (const std::string& name : removed) EXPECT_TRUE(bp::IsSaveTemporaryName(name)) << name;
  EXPECT_FALSE(bp::IsSaveTemporaryName("art.png"));
  EXPECT_FALSE(bp::IsSaveTemporaryName(".art.png.keep"));

  EXPECT_EQ(bp::RemoveSaveLeftovers((dir / "art.png").string()), 1);
  std::vector<std::string> want = kept;
  want.push_back(".art.png.saving-" + gone + "-Folder");
  want.push_back("art.png");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names_in(dir), want);
}

}  // namespace
