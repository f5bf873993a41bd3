#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace bw::platform {

namespace {

int64_t nanoseconds(const timespec& t) {
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool ReadFileStamp(const std::string& path, FileStamp* out) {
  *out = {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out->size = uint64_t(st.st_size);
  out->modified_ns = nanoseconds(st.st_mtim);
  out->changed_ns = nanoseconds(st.st_ctim);
  out->inode = uint64_t(st.st_ino);
  out->device = uint64_t(st.st_dev);
  return true;
}

bool StampSettled(const FileStamp& stamp, int64_t settle_ns) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::max(stamp.modified_ns, stamp.changed_ns) < nanoseconds(now) - settle_ns;
}

}  // namespace bw::platform
