// What a stat of a file says about its contents, for records that stand in
// for reading the file again: the record holds while the stamp is the one
// taken when the file was read.
#pragma once

#include <cstdint>
#include <string>

namespace bw::platform {

struct FileStamp {
  uint64_t size = 0;
  int64_t modified_ns = 0;  // nanoseconds since the epoch
  int64_t changed_ns = 0;   // the status change time: moved by every write,
                            // replacement and change of permissions
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` (links followed), and its type and permission bits in
// `mode` when given; false, with `out` (and `mode`) left all zeros, when it
// cannot be looked at.
bool ReadFileStamp(const std::string& path, FileStamp* out, uint32_t* mode = nullptr);
// ReadFileStamp of `name` in the folder open as `folder_fd` (AT_FDCWD: the
// working folder), which spares the system a walk of the folder's path.
bool ReadFileStampAt(int folder_fd, const char* name, FileStamp* out, uint32_t* mode = nullptr);

// A file changed within this long could change again without its times
// moving (they advance in clock ticks): a record of what it held is made
// only once it has been left alone that long. The bound is that of the
// coarsest times kept (two seconds on FAT); a file system that keeps a
// fraction of a second in both times advances them with the kernel's clock
// tick (10 ms at the most), and its files settle in kFineStampSettleNs.
inline constexpr int64_t kStampSettleNs = 2'000'000'000;
inline constexpr int64_t kFineStampSettleNs = 250'000'000;

// True when the file's last change, by either time, lies more than
// `settle_ns` before now, or more than kFineStampSettleNs when that is
// shorter and both times have a fraction of a second.
bool StampSettled(const FileStamp& stamp, int64_t settle_ns = kStampSettleNs);

// Whether what was read of `path` after `stamp` was taken may be recorded
// against the stamp: the stamp is settled and the file still has it.
bool StampHeldWhileRead(const std::string& path, const FileStamp& stamp,
                        int64_t settle_ns = kStampSettleNs);

}  // namespace bw::platform
