#include "platform/os/fd_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bw::platform {

bool ReadFullyAt(int fd, void* data, size_t size, int64_t offset, size_t* done) {
  auto* p = static_cast<char*>(data);
  size_t got = 0;
  bool ok = true;
  while (got < size) {
    ssize_t n = pread(fd, p + got, size - got, off_t(offset + int64_t(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (done) *done = got;
  return ok;
}

bool WriteFullyAt(int fd, const void* data, size_t size, int64_t offset, size_t* done) {
  const auto* p = static_cast<const char*>(data);
  size_t put = 0;
  bool ok = true;
  while (put < size) {
    ssize_t n = pwrite(fd, p + put, size - put, off_t(offset + int64_t(put)));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) {
      errno = EIO;
      ok = false;
      break;
    }
    put += size_t(n);
  }
  if (done) *done = put;
  return ok;
}

bool ReadToEnd(int fd, std::string* text, size_t block) {
  size_t filled = text->size();
  bool ok = true;
  for (;;) {
    if (filled == text->size()) text->resize(filled + std::max(block, filled) + 1);
    const ssize_t got = ::read(fd, text->data() + filled, text->size() - filled);
    if (got > 0) {
      filled += size_t(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    ok = got == 0;
    break;
  }
  const int error = errno;
  text->resize(filled);
  errno = error;
  return ok;
}

}  // namespace bw::platform
