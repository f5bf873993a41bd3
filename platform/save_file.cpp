#include "platform/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <vector>

#include "platform/fd_io.h"

namespace bw::platform {
namespace {

std::atomic<int> g_save_write_errno{0};
std::atomic<int> g_save_sync_errno{0};

// Matches the kernel's own limit on links followed in one look-up.
constexpr int kMostSaveLinks = 40;

std::string save_folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string save_name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int save_kind_errno(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

void sync_save_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done; a folder that cannot be synced (some file systems
  // refuse) loses nothing the rename has not already made visible.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

int ResolveSaveTarget(const std::string& path, std::string* target) {
  if (path.empty()) return ENOENT;
  std::string at = path;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  for (int hops = 0; hops <= kMostSaveLinks; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      // Nothing there yet (a dangling link ends here too): the save creates
      // it, provided its folder exists.
      struct stat folder {};
      if (::stat(save_folder_of(at).c_str(), &folder) != 0) return errno;
      if (!S_ISDIR(folder.st_mode)) return ENOTDIR;
      *target = at;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (const int refused = save_kind_errno(st.st_mode)) return refused;
      *target = at;
      return 0;
    }
    std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (size_t(n) >= link.size()) return ENAMETOOLONG;
    const std::string next(link.data(), size_t(n));
    at = next.front() == '/' ? next : save_folder_of(at) + "/" + next;
  }
  return ELOOP;
}

int CreateSaveTemporary(const std::string& target, unsigned mode, std::string* temp) {
  const std::string name = save_name_of(target);
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  std::string path = save_folder_of(target) + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fchmod(fd, mode_t(mode) & 07777) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = e;
    return -1;
  }
  *temp = path;
  return fd;
}

bool SaveWriteAt(int fd, const void* data, size_t size, int64_t offset) {
  if (const int e = g_save_write_errno.load(); e != 0 && size > 0) {
    errno = e;
    return false;
  }
  return WriteFullyAt(fd, data, size, offset);
}

int SaveSyncAndClose(int fd) {
  int error = g_save_sync_errno.load();
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is gone after close even when it reports an error.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ReplaceWithTemporary(const std::string& temp, const std::string& target) {
  struct stat st {};
  int error = 0;
  if (::lstat(target.c_str(), &st) == 0) {
    error = save_kind_errno(st.st_mode);
    if (error == 0 && ::chmod(temp.c_str(), st.st_mode & 07777) != 0) error = errno;
    // Another user's file keeps its owner only when we may give it away;
    // otherwise the new file is ours, as any file we create.
    if (error == 0 && ::chown(temp.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM)
      error = errno;
  } else if (errno != ENOENT) {
    error = errno;
  }
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  sync_save_folder(save_folder_of(target));
  return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void SetSaveFaults(const SaveFaults& faults) {
  g_save_write_errno = faults.write_errno;
  g_save_sync_errno = faults.sync_errno;
}

void ClearSaveFaults() {
  SetSaveFaults(SaveFaults{});
}

}  // namespace bw::platform
