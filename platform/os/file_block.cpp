#include "platform/os/file_block.h"

#include "platform/os/fd_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace bw::platform {

namespace {

// Held by the string it was read into.
void keep(std::shared_ptr<std::string> text, FileBlock* out) {
  out->bytes = *text;
  out->holder = std::move(text);
}

}  // namespace

bool ReadFileBlock(const std::string& path, FileBlock* out) {
  *out = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* pages = MAP_FAILED;
  size_t capacity = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // One byte more than the file holds: a read that fills it shows the
    // file grew since it was looked at, and the end is seen without
    // another block.
    capacity = size_t(st.st_size) + 1;
    pages = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  }
  if (pages == MAP_FAILED) {
    // Other files (a pipe, an empty file, which may still give bytes) are
    // read in blocks until their end.
    auto text = std::make_shared<std::string>();
    const bool ok = ReadToEnd(fd, text.get(), 4096);
    ::close(fd);
    if (ok) keep(std::move(text), out);
    return ok;
  }
  std::shared_ptr<const void> holder(
      pages, [capacity](const void* p) { ::munmap(const_cast<void*>(p), capacity); });
  size_t done = 0;
  bool ok = ReadFullyAt(fd, pages, capacity, 0, &done);
  if (ok && done == capacity) {
    // It grew: the rest is read on as ReadWholeFile goes on.
    auto text = std::make_shared<std::string>(static_cast<const char*>(pages), done);
    if (::lseek(fd, off_t(done), SEEK_SET) < 0) ok = false;
    ok = ok && ReadToEnd(fd, text.get(), capacity - 1);
    ::close(fd);
    if (ok) keep(std::move(text), out);
    return ok;
  }
  ::close(fd);
  if (!ok) return false;
  out->bytes = std::string_view(static_cast<const char*>(pages), done);
  out->holder = std::move(holder);
  return true;
}

}  // namespace bw::platform
