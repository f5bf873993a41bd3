#include "platform/os/scratch_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/os/fd_io.h"
#include "platform/os/paths.h"

namespace bw::platform {
namespace {

std::mutex g_fault_mutex;
ScratchFaults g_faults;
// Set only by tests; read first without the mutex so that reads and writes
// of the scratch file from many threads take no shared lock.
std::atomic<bool> g_faults_on{false};
int64_t g_reserved_total = 0;

ScratchFaults Faults() {
  if (!g_faults_on.load(std::memory_order_acquire)) return ScratchFaults{};
  std::lock_guard<std::mutex> g(g_fault_mutex);
  return g_faults_on ? g_faults : ScratchFaults{};
}

bool IsPrivateFolder(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

void SetScratchFaults(const ScratchFaults& faults) {
  std::lock_guard<std::mutex> g(g_fault_mutex);
  g_faults = faults;
  g_faults_on = true;
  g_reserved_total = 0;
}

void ClearScratchFaults() {
  std::lock_guard<std::mutex> g(g_fault_mutex);
  g_faults = ScratchFaults{};
  g_faults_on = false;
  g_reserved_total = 0;
}

std::string PrivateScratchFolder(const std::string& base) {
  if (base.empty() || !IsFolderPath(base)) return ScratchDir();
  std::string dir = WithoutTrailingSlash(base);
  dir += "/brushwerk-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Refuse a folder someone else made for us, or one others may enter.
  if (!IsPrivateFolder(dir)) return {};
  return dir;
}

bool IsOnMemoryFileSystem(const std::string& folder) {
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

ScratchFile::~ScratchFile() {
  CloseAndDelete();
}

std::unique_ptr<ScratchFile> ScratchFile::Create(const std::string& folder,
                                                 const std::string& stem) {
  ScratchFaults f = Faults();
  if (f.create_errno) {
    errno = f.create_errno;
    return nullptr;
  }
  if (folder.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dfd < 0) return nullptr;
  std::string base = stem + "-" + std::to_string(getpid()) + "-";
  for (int n = 0; n < 1000; ++n) {
    std::string name = base + std::to_string(n);
    int fd = openat(dfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      fsync(dfd);  // the new directory entry reaches the disk
      close(dfd);
      return std::unique_ptr<ScratchFile>(new ScratchFile(fd, folder + "/" + name));
    }
    if (errno != EEXIST) break;
  }
  int e = errno;
  close(dfd);
  errno = e;
  return nullptr;
}

int64_t ScratchFile::Reserve(int64_t offset, int64_t length) {
  if (fd_ < 0 || length <= 0) return 0;
  {
    std::lock_guard<std::mutex> g(g_fault_mutex);
    if (g_faults_on && g_faults.reserve_limit >= 0) {
      if (g_reserved_total + length > g_faults.reserve_limit) {
        errno = ENOSPC;
        return 0;
      }
      g_reserved_total += length;
    }
  }
  if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, offset, length) == 0) return length;
  if (errno == EOPNOTSUPP || errno == ENOSYS) {
    int r = posix_fallocate(fd_, offset, length);
    if (r == 0) return length;
    errno = r;
  }
  return 0;
}

bool ScratchFile::ReadAt(void* data, size_t size, int64_t offset) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  ScratchFaults f = Faults();
  if (f.read_errno) {
    errno = f.read_errno;
    return false;
  }
  size_t want = f.short_read ? size / 2 : size;
  size_t done = 0;
  if (!ReadFullyAt(fd_, data, want, offset, &done)) return false;
  if (done != size) {
    errno = EIO;
    return false;
  }
  return true;
}

bool ScratchFile::WriteAt(const void* data, size_t size, int64_t offset) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  ScratchFaults f = Faults();
  if (f.write_errno) {
    errno = f.write_errno;
    return false;
  }
  return WriteFullyAt(fd_, data, size, offset);
}

bool ScratchFile::Sync() {
  return fd_ >= 0 && fsync(fd_) == 0;
}

bool ScratchFile::CloseAndDelete() {
  if (fd_ < 0) return false;
  close(fd_);
  fd_ = -1;
  return unlink(path_.c_str()) == 0;
}

}  // namespace bw::platform
