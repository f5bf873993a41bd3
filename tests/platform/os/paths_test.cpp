#include "platform/os/paths.h"
#include "platform/os/file_block.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bp = bw::platform;

TEST(Paths, XdgFoldersAreCreatedBelowTheEnvironment) {
  std::string cfg = bp::UserConfigDir();
  EXPECT_EQ(cfg, std::string(getenv("XDG_CONFIG_HOME")) + "/brushwerk");
  struct stat st {};
  ASSERT_EQ(stat(cfg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Paths, ScratchDirIsPrivate) {
  std::string dir = bp::ScratchDir();
  ASSERT_FALSE(dir.empty());
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that others can write is not used.
  chmod(dir.c_str(), 0777);
  EXPECT_TRUE(bp::ScratchDir().empty());
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(bp::ScratchDir(), dir);
}

TEST(Paths, AtomicRewriteReplacesWholeOrLeavesOldFile) {
  auto dir = bwtest::FreshDir("atomic");
  std::string path = (dir / "prefs.xml").string();
  ASSERT_TRUE(bp::WriteFileAtomically(path, "first", 5));
  EXPECT_EQ(bwtest::ReadFileBytes(path), "first");
  ASSERT_TRUE(bp::WriteFileAtomically(path, "second!", 7));
  EXPECT_EQ(bwtest::ReadFileBytes(path), "second!");

  // In a folder we cannot write, the rewrite fails with a reason and the old
  // file stays as it was.
  if (geteuid() != 0) {
    chmod(dir.c_str(), 0500);
    std::string why;
    EXPECT_FALSE(bp::WriteFileAtomically(path, "third", 5, &why));
    EXPECT_FALSE(why.empty());
    chmod(dir.c_str(), 0700);
  }
  std::string why;
  EXPECT_FALSE(bp::WriteFileAtomically((dir / "missing/x").string(), "x", 1, &why));
  EXPECT_NE(why.find("temporary"), std::string::npos);
  EXPECT_EQ(bwtest::ReadFileBytes(path), "second!");
}

// A failed sync leaves the old file, no temporary file and no open
// descriptor behind, however often it happens.
TEST(Paths, FailedSyncReleasesTheTemporaryFile) {
  auto dir = bwtest::FreshDir("atomic_sync");
  std::string path = (dir / "prefs.xml").string();
  ASSERT_TRUE(bp::WriteFileAtomically(path, "old", 3));
  auto openDescriptors = [] {
    auto n = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                           std::filesystem::directory_iterator());
    return n;
  };
  const auto before = openDescriptors();
  bp::set_atomic_write_sync_errno_for_tests(EIO);
  for (int i = 0; i < 20; ++i) {
    std::string why;
    EXPECT_FALSE(bp::WriteFileAtomically(path, "new", 3, &why));
    EXPECT_NE(why.find("flush"), std::string::npos) << why;
  }
  bp::set_atomic_write_sync_errno_for_tests(0);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(bwtest::ReadFileBytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

// The pictures folder follows the environment, then the user-dirs file
// (with $HOME expanded), then falls back to ~/Pictures; never a trailing "/".
TEST(Paths, PicturesDirFollowsTheUserDirsSettings) {
  const std::string home = getenv("HOME");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(bp::PicturesDir(), home + "/Pictures");

  const std::filesystem::path config = bwtest::FreshDir("user-dirs");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  bwtest::WriteFileBytes(config / "user-dirs.dirs",
                         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"$HOME/Bilder/\"\n");
  EXPECT_EQ(bp::PicturesDir(), home + "/Bilder");
  EXPECT_EQ(bp::DocumentsDir(), home + "/Docs");

  setenv("XDG_PICTURES_DIR", "/srv/art/", 1);
  EXPECT_EQ(bp::PicturesDir(), "/srv/art");
  // A relative setting is not a folder anybody can rely on.
  setenv("XDG_PICTURES_DIR", "art", 1);
  EXPECT_EQ(bp::PicturesDir(), home + "/Bilder");
  unsetenv("XDG_PICTURES_DIR");
}

// The whole file, whatever its size, from a plain file or a pipe; nothing
// and false from what cannot be read. A file block reads the same.
TEST(Paths, ReadWholeFileReadsToTheEnd) {
  auto dir = bwtest::FreshDir("whole");
  std::string big(200001, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  auto block_of = [](const std::string& path, bool* ok) {
    bp::FileBlock block;
    block.bytes = "old";
    *ok = bp::ReadFileBlock(path, &block);
    EXPECT_EQ(block.holder != nullptr, *ok);
    return std::string(block.bytes);
  };
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"empty", ""}, {"one", "x"}, {"page", std::string(4096, 'p')}, {"big", big}};
  for (const auto& f : files) {
    const std::string path = (dir / f.name).string();
    ASSERT_TRUE(bp::WriteFileAtomically(path, f.bytes.data(), f.bytes.size()));
    std::string read = "old";
    EXPECT_TRUE(bp::ReadWholeFile(path, &read)) << f.name;
    EXPECT_EQ(read, f.bytes) << f.name;
    bool ok = false;
    EXPECT_EQ(block_of(path, &ok), f.bytes) << f.name;
    EXPECT_TRUE(ok) << f.name;
  }

  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto piped = [&](auto read) {
    const pid_t writer = fork();
    EXPECT_GE(writer, 0);
    if (writer == 0) {
      FILE* out = std::fopen(fifo.c_str(), "wb");
      const bool wrote =
          out != nullptr && std::fwrite(big.data(), 1, big.size(), out) == big.size();
      if (out != nullptr) std::fclose(out);
      _exit(wrote ? 0 : 1);
    }
    read();
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
  };
  std::string whole;
  piped([&] { EXPECT_TRUE(bp::ReadWholeFile(fifo, &whole)); });
  EXPECT_EQ(whole, big);
  bool ok = false;
  piped([&] { whole = block_of(fifo, &ok); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(whole, big);

  std::string none = "old";
  EXPECT_FALSE(bp::ReadWholeFile((dir / "missing").string(), &none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(bp::ReadWholeFile(dir.string(), &none));
  EXPECT_TRUE(none.empty());
  for (const std::string& path : {(dir / "missing").string(), dir.string()}) {
    EXPECT_EQ(block_of(path, &ok), "") << path;
    EXPECT_FALSE(ok) << path;
  }
}
