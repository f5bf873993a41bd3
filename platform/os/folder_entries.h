// A folder's entries straight from the system's listing (getdents64): the
// names and the types the file system gives, in its order, without the
// status opendir takes of the folder and without its heap buffer.
#pragma once

#include <dirent.h>
#include <fcntl.h>

namespace bw::platform {

class FolderEntries {
 public:
  // The folder `name` in the folder open as `at` (AT_FDCWD: `name` is a
  // path). A folder that cannot be opened has no entries; error() says why.
  FolderEntries(int at, const char* name);
  ~FolderEntries();
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // The folder's descriptor, to name its entries to the system; -1 when it
  // could not be opened.
  int fd() const { return fd_; }

  // The next entry ("." and ".." included), null at the end or on an error.
  // Entries of no inode (removed ones some file systems still list) are
  // skipped, as readdir skips them. The entry lives until the next call.
  const dirent64* next();

  // The errno of a failed open or read, 0 while none failed. A folder
  // removed while it is read (ENOENT) has simply ended.
  int error() const { return error_; }

 private:
  // About 200 entries of the usual name lengths: the folders read at
  // start-up in one call each.
  static constexpr size_t kBufferBytes = 8192;
  alignas(dirent64) char buffer_[kBufferBytes];
  int fd_;
  int error_ = 0;
  size_t filled_ = 0;
  size_t at_ = 0;
};

}  // namespace bw::platform
