// A private scratch file for spilled data: created exclusively (O_EXCL, mode
// 0600) under a private 0700 folder, read and written at positions, space
// reserved ahead of the logical end, deleted when closed. Nothing else ever
// opens it.
//
// Tests can inject failures (creation, reading, writing, short reads and a
// limit on reserved space) to reach the error paths of the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bw::platform {

// The private per-user folder below `base` ("brushwerk-<uid>", mode 0700,
// owned by us and closed to others), created when missing. With an empty
// base, or one that is not a folder, ScratchDir() ($TMPDIR, then /var/tmp).
// Empty when no such folder can be had.
std::string PrivateScratchFolder(const std::string& base);

// True when `folder` lies on a memory file system (tmpfs), where spilling
// saves no memory.
bool IsOnMemoryFileSystem(const std::string& folder);

class ScratchFile {
 public:
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates a new file in `folder` named `stem` + "-<pid>-<n>" for the first
  // n that is not taken; never opens or removes an existing file. The folder
  // is synced so the new entry is on disk. Null on failure, with errno set.
  static std::unique_ptr<ScratchFile> Create(const std::string& folder, const std::string& stem);

  const std::string& path() const { return path_; }

  // Reserves `length` bytes of disk space from `offset` without changing the
  // file's size (fallocate KEEP_SIZE, else posix_fallocate). Answers the
  // bytes reserved: `length` on success, 0 on failure (errno set).
  int64_t Reserve(int64_t offset, int64_t length);

  // Reads or writes exactly `size` bytes at `offset`; a short transfer is an
  // error (errno EIO when the system reported none). False on error.
  bool ReadAt(void* data, size_t size, int64_t offset);
  bool WriteAt(const void* data, size_t size, int64_t offset);

  // Flushes the file's data to disk.
  bool Sync();

  // Closes and deletes the file; true when it was deleted. Also done by the
  // destructor when not called before.
  bool CloseAndDelete();

 private:
  ScratchFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Failures to inject; 0 / -1 means none. Test use only.
struct ScratchFaults {
  int create_errno = 0;        // Create fails with this errno
  int write_errno = 0;         // every WriteAt fails with this errno
  int read_errno = 0;          // every ReadAt fails with this errno
  bool short_read = false;     // every ReadAt returns half the bytes
  int64_t reserve_limit = -1;  // total bytes Reserve may grant (ENOSPC beyond)
};
void SetScratchFaults(const ScratchFaults& faults);
void ClearScratchFaults();

}  // namespace bw::platform
