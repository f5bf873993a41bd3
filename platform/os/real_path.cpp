#include "platform/os/real_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bw::platform {

namespace {

// A path of this many components or fewer costs realpath no more calls than
// the descriptor does (a stat and up to three links read against an open,
// a status, a link read and a close).
constexpr size_t kComponentsWorthRealPath = 3;

std::atomic<bool> by_stat_for_tests{false};

// The components realpath reads as links: every name but "." and "..".
size_t LinkReadsOf(std::string_view path) {
  size_t count = 0;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view name = path.substr(start, i - start);
    if (!name.empty() && name != "." && name != "..") ++count;
  }
  return count;
}

int ByStat(const std::string& path, struct stat* st, std::string* resolved) {
  if (stat(path.c_str(), st) != 0) return errno;
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return errno;
  resolved->assign(buffer);
  return 0;
}

// A failed open whose errno a stat of the same path reports too: the walk
// of the path, which both make alike, failed.
bool StatFailsAlike(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP ||
         error == ENAMETOOLONG;
}

bool PlainName(std::string_view name) {
  constexpr std::string_view kDeleted = " (deleted)";
  return !name.empty() && name[0] == '/' && name.size() < PATH_MAX - 1 &&
         !(name.size() >= kDeleted.size() &&
           name.substr(name.size() - kDeleted.size()) == kDeleted);
}

}  // namespace

int StatRealPath(const std::string& path, struct stat* st, std::string* resolved) {
  // A relative path is resolved against the working folder, which the
  // system names just as well; only the count of components matters.
  if (by_stat_for_tests.load(std::memory_order_relaxed) || path.empty() ||
      LinkReadsOf(path) <= kComponentsWorthRealPath)
    return ByStat(path, st, resolved);
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return StatFailsAlike(error) ? error : ByStat(path, st, resolved);
  }
  struct stat own {};
  char link[40];
  std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", fd);
  char name[PATH_MAX];
  ssize_t length = -1;
  if (fstat(fd, &own) == 0) length = readlink(link, name, sizeof name);
  close(fd);
  if (length <= 0 || !PlainName(std::string_view(name, size_t(length))))
    return ByStat(path, st, resolved);
  *st = own;
  resolved->assign(name, size_t(length));
  return 0;
}

void set_real_path_by_stat_for_tests(bool by_stat) {
  by_stat_for_tests.store(by_stat, std::memory_order_relaxed);
}

}  // namespace bw::platform
