#include "platform/os/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace bw::platform {

namespace {

int64_t nanoseconds(const timespec& t) {
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool ReadFileStamp(const std::string& path, FileStamp* out, uint32_t* mode) {
  return ReadFileStampAt(AT_FDCWD, path.c_str(), out, mode);
}

bool ReadFileStampAt(int folder_fd, const char* name, FileStamp* out, uint32_t* mode) {
  *out = {};
  if (mode != nullptr) *mode = 0;
  struct stat st {};
  if (::fstatat(folder_fd, name, &st, 0) != 0) return false;
  if (mode != nullptr) *mode = uint32_t(st.st_mode);
  out->size = uint64_t(st.st_size);
  out->modified_ns = nanoseconds(st.st_mtim);
  out->changed_ns = nanoseconds(st.st_ctim);
  out->inode = uint64_t(st.st_ino);
  out->device = uint64_t(st.st_dev);
  return true;
}

bool StampSettled(const FileStamp& stamp, int64_t settle_ns) {
  // Whole seconds in either time may be a file system that keeps no more:
  // the full bound holds. A file of one that keeps fractions has them in
  // both but once in a billion times.
  const auto fraction = [](int64_t ns) { return ns % 1'000'000'000 != 0; };
  if (fraction(stamp.modified_ns) && fraction(stamp.changed_ns))
    settle_ns = std::min(settle_ns, kFineStampSettleNs);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::max(stamp.modified_ns, stamp.changed_ns) < nanoseconds(now) - settle_ns;
}

bool StampHeldWhileRead(const std::string& path, const FileStamp& stamp, int64_t settle_ns) {
  FileStamp now;
  return StampSettled(stamp, settle_ns) && ReadFileStamp(path, &now) && now == stamp;
}

}  // namespace bw::platform
