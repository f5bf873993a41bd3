#include "platform/paths.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
