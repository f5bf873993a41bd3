#include "platform/os/real_path.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace bp = bw::platform;

namespace {

struct Answer {
  int error = 0;
  std::string resolved;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
};

// What the stat and the realpath say.
Answer ByStatAndRealPath(const std::string& path) {
  Answer a;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    a.error = errno;
    return a;
  }
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) {
    a.error = errno;
    return a;
  }
  a.resolved = buffer;
  a.device = st.st_dev;
  a.inode = st.st_ino;
  a.mode = st.st_mode;
  return a;
}

Answer Resolved(const std::string& path) {
  Answer a;
  struct stat st {};
  a.resolved = "untouched";
  a.error = bp::StatRealPath(path, &st, &a.resolved);
  if (a.error != 0) {
    EXPECT_EQ(a.resolved, "untouched") << path;
    a.resolved.clear();
    return a;
  }
  a.device = st.st_dev;
  a.inode = st.st_ino;
  a.mode = st.st_mode;
  return a;
}

void ExpectSameAnswer(const std::string& path) {
  const Answer want = ByStatAndRealPath(path);
  const Answer got = Resolved(path);
  EXPECT_EQ(got.error, want.error) << path;
  EXPECT_EQ(got.resolved, want.resolved) << path;
  EXPECT_EQ(got.device, want.device) << path;
  EXPECT_EQ(got.inode, want.inode) << path;
  EXPECT_EQ(got.mode, want.mode) << path;
}

}  // namespace

// A tree of folders, files and links of every kind, each path deep enough
// to be resolved through a descriptor, answers as the stat and realpath do.
TEST(RealPath, AnswersAsStatAndRealPathDo) {
  const std::string root = bwtest::FreshDir("real_path").string();
  const std::string deep = root + "/a/b/c/d";
  ASSERT_EQ(system(("mkdir -p '" + deep + "/e' '" + root + "/other/x'").c_str()), 0);
  bwtest::WriteFileBytes(deep + "/file.xml", "x");
  bwtest::WriteFileBytes(root + "/other/x/y.txt", "y");
  bwtest::WriteFileBytes(deep + "/named (deleted)", "z");
  ASSERT_EQ(mkfifo((deep + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("e", (deep + "/to_e").c_str()), 0);                  // relative, to a folder
  ASSERT_EQ(symlink("../../../../other/x", (deep + "/up").c_str()), 0);  // ".." in the link
  ASSERT_EQ(symlink((root + "/other").c_str(), (root + "/a/abs").c_str()), 0);
  ASSERT_EQ(symlink("to_e", (deep + "/chain").c_str()), 0);  // a link to a link
  ASSERT_EQ(symlink("file.xml", (deep + "/to_file").c_str()), 0);
  ASSERT_EQ(symlink("nothing", (deep + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop2", (deep + "/loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", (deep + "/loop2").c_str()), 0);
  ASSERT_EQ(symlink((root + "/a/b").c_str(), (root + "/b_link").c_str()), 0);

  const std::vector<std::string> paths = {
      deep,
      deep + "/",
      deep + "/file.xml",
      deep + "/file.xml/",
      deep + "/file.xml/x",
      deep + "/missing",
      deep + "/missing/x",
      deep + "/e",
      deep + "/./e/../e//",
      deep + "/to_e",
      deep + "/to_e/",
      deep + "/to_e/..",
      deep + "/chain",
      deep + "/up",
      deep + "/up/y.txt",
      deep + "/up/../x/y.txt",
      root + "/a/abs/x/y.txt",
      root + "/a/abs/x/../x",
      root + "/b_link/c/d/to_file",
      root + "/b_link/../b/c/d/file.xml",
      deep + "/to_file",
      deep + "/dangling",
      deep + "/loop1",
      deep + "/fifo",
      deep + "/named (deleted)",
      root + "/a/b/c/../../b/c/d",
      "/proc/self/exe",
      "/proc/self/cwd",
      "/proc/self/cwd/.",
      std::string(PATH_MAX + 8, 'n'),
      deep + "/" + std::string(NAME_MAX + 1, 'n'),
  };
  for (const std::string& p : paths) ExpectSameAnswer(p);

  // Relative paths, from a folder of its own.
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root.c_str()), 0);
  for (const char* p :
       {"a/b/c/d/e", "a/b/c/d/up/y.txt", "b_link/c/d/chain/.", "a/b/c/d/missing", "a", "./a/b"})
    ExpectSameAnswer(p);
  ASSERT_EQ(chdir(cwd), 0);
}

// Links of /proc that name no path (a pipe, a removed file) answer as the
// stat and realpath do, and so does a path whose canonical form is longer
// than a path may be.
TEST(RealPath, NamesThatAreNoPathsFallBackToRealPath) {
  const std::string root = bwtest::FreshDir("real_path_proc").string();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string removed = root + "/removed.txt";
  bwtest::WriteFileBytes(removed, "gone");
  const int held = open(removed.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(unlink(removed.c_str()), 0);
  for (int fd : {pipe_fds[0], held}) {
    ExpectSameAnswer("/proc/self/fd/" + std::to_string(fd));
    ExpectSameAnswer("/proc/thread-self/fd/" + std::to_string(fd));
  }
  close(held);
  close(pipe_fds[0]);
  close(pipe_fds[1]);

  // Folders nested until their canonical path passes PATH_MAX, each level
  // asked for a path of four components below it.
  char canonical[PATH_MAX];
  ASSERT_NE(realpath(root.c_str(), canonical), nullptr);
  size_t length = std::string(canonical).size();
  const std::string name(200, 'd');
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root.c_str()), 0);
  while (length < PATH_MAX + 300) {
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(chdir(name.c_str()), 0);
    length += 1 + name.size();
    ASSERT_EQ(system("mkdir -p p/q/r/s"), 0);
    ExpectSameAnswer("p/q/r/s");
    ExpectSameAnswer("p/q/r/s/..");
  }
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(system(("rm -rf '" + root + "/" + name + "'").c_str()), 0);
}

// Without a descriptor to spare, the answers are the stat's and realpath's.
TEST(RealPath, NoDescriptorLeftStillAnswers) {
  const std::string root = bwtest::FreshDir("real_path_fds").string();
  const std::string deep = root + "/a/b/c/d";
  ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
  std::vector<int> fds;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  const Answer want = ByStatAndRealPath(deep);
  const Answer missing = Resolved(deep + "/missing");
  const Answer got = Resolved(deep);
  for (int fd : fds) close(fd);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.resolved, want.resolved);
  EXPECT_EQ(got.inode, want.inode);
  EXPECT_EQ(missing.error, ENOENT);
}
