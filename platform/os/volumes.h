// Mounted volumes: the process's mount table, in mount order, and the space
// and lock state of each.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

struct MountedVolume {
  std::string mountPoint;  // absolute, no trailing "/" except for "/" itself
  std::string source;      // the device or source the file system came from
  std::string fsType;      // "ext4", "tmpfs", "nfs" ...
  dev_t device = 0;        // the st_dev of items on the volume
  bool readOnlyMount = false;
};

// The mount table of this process (/proc/self/mountinfo), in mount order.
// Empty when it cannot be read. Each call answers with the table as it is
// now (mounts come and go while the application runs): it is read again
// whenever the kernel reports it changed since the last reading.
std::vector<MountedVolume> ListMountedVolumes();

// The volumes of a mountinfo text, one line each; lines without the fields
// up to the source are passed over.
std::vector<MountedVolume> ParseMountInfo(std::string_view text);

// The index into `volumes` of the volume holding `path` (an existing item):
// the deepest mount point above the item's real path, preferring those whose
// device matches the item's; -1 when the item does not exist.
int FindVolumeOfPath(const std::vector<MountedVolume>& volumes, const std::string& path);

struct VolumeSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;  // available to this user
  bool readOnly = false;   // mounted read-only
};

// statvfs of the mount point; false when it fails (errno set).
bool GetVolumeSpace(const std::string& mountPoint, VolumeSpace* out);

// True when `source` is a block device that reports itself read-only (a
// write-protect switch); false when it is not a block device or cannot be
// asked.
bool IsBlockDeviceReadOnly(const std::string& source);

// True for the file systems of this system's own kind (ext2/3/4, xfs,
// btrfs, tmpfs); others (network, FAT, ...) count as foreign.
bool IsNativeFileSystem(const std::string& fsType);

}  // namespace bw::platform
