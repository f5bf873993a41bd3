#include "platform/os/folder_entries.h"

#include <unistd.h>

#include <cerrno>

namespace bw::platform {

FolderEntries::FolderEntries(int at, const char* name)
    : fd_(::openat(at, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY)) {
  if (fd_ < 0) error_ = errno;
}

FolderEntries::~FolderEntries() {
  if (fd_ >= 0) ::close(fd_);
}

const dirent64* FolderEntries::next() {
  if (fd_ < 0) return nullptr;
  for (;;) {
    if (at_ >= filled_) {
      const ssize_t got = ::getdents64(fd_, buffer_, kBufferBytes);
      if (got <= 0) {
        if (got < 0 && errno != ENOENT) error_ = errno;
        filled_ = at_ = 0;
        return nullptr;
      }
      filled_ = size_t(got);
      at_ = 0;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + at_);
    at_ += entry->d_reclen;
    if (entry->d_ino != 0) return entry;
  }
}

}  // namespace bw::platform
