#include "platform/volumes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bw::platform {

namespace {

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
      out.push_back(static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool HasOption(const std::string& options, const char* option) {
  std::stringstream s(options);
  std::string item;
  while (std::getline(s, item, ','))
    if (item == option) return true;
  return false;
}

bool IsUnder(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::vector<MountedVolume> ListMountedVolumes() {
  std::vector<MountedVolume> volumes;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor, root, mountPoint, options, field;
    if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint >> options)) continue;
    while (fields >> field && field != "-") {
    }
    MountedVolume v;
    if (!(fields >> v.fsType >> v.source)) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) == 2)
      v.device = makedev(major, minor);
    v.mountPoint = Unescape(mountPoint);
    v.source = Unescape(v.source);
    v.readOnlyMount = HasOption(options, "ro");
    volumes.push_back(std::move(v));
  }
  return volumes;
}

int FindVolumeOfPath(const std::vector<MountedVolume>& volumes, const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return -1;
  const std::string real(resolved);
  int best = -1;
  size_t bestLength = 0;
  bool bestMatchesDevice = false;
  for (size_t i = 0; i < volumes.size(); ++i) {
    const MountedVolume& v = volumes[i];
    if (!IsUnder(real, v.mountPoint)) continue;
    const bool matches = v.device == st.st_dev;
    const size_t length = v.mountPoint.size();
    // A device match wins; among equals the deepest (and, for stacked mounts
    // on one point, the latest) mount point wins.
    if (best < 0 || (matches && !bestMatchesDevice) ||
        (matches == bestMatchesDevice && length >= bestLength)) {
      best = static_cast<int>(i);
      bestLength = length;
      bestMatchesDevice = matches;
    }
  }
  return best;
}

bool GetVolumeSpace(const std::string& mountPoint, VolumeSpace* out) {
  struct statvfs s {};
  if (statvfs(mountPoint.c_str(), &s) != 0) return false;
  const uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  out->totalBytes = uint64_t(s.f_blocks) * unit;
  out->freeBytes = uint64_t(s.f_bavail) * unit;
  out->readOnly = (s.f_flag & ST_RDONLY) != 0;
  return true;
}

bool IsBlockDeviceReadOnly(const std::string& source) {
  struct stat st {};
  if (source.empty() || source[0] != '/' || stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return false;
  const int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int readOnly = 0;
  const bool asked = ioctl(fd, BLKROGET, &readOnly) == 0;
  close(fd);
  return asked && readOnly != 0;
}

bool IsNativeFileSystem(const std::string& fsType) {
  static const char* const kNative[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs"};
  for (const char* n : kNative)
    if (fsType == n) return true;
  return false;
}

}  // namespace bw::platform
