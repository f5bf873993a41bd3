#include "platform/os/volumes.h"

#include "platform/os/fd_io.h"
#include "platform/os/real_path.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

namespace bw::platform {

namespace {

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo:
// a backslash, an octal digit and two more characters stand for the octal
// number their leading digits spell (the low byte of it).
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
      unsigned value = 0;
      for (size_t k = i + 1; k <= i + 3 && field[k] >= '0' && field[k] <= '7'; ++k)
        value = value * 8 + unsigned(field[k] - '0');
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool HasOption(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    const size_t comma = options.find(',');
    if (options.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

bool IsUnder(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The separators of a line's fields, as a stream reads words in the
// classic locale.
bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next field of `line` after `at`, empty when there is none.
std::string_view NextField(std::string_view line, size_t* at) {
  size_t i = *at;
  while (i < line.size() && IsFieldSpace(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && !IsFieldSpace(line[i])) ++i;
  *at = i;
  return line.substr(start, i - start);
}

// "major:minor" in decimal; false when either number is missing.
bool ParseMajorMinor(std::string_view text, unsigned* major, unsigned* minor) {
  const char* end = text.data() + text.size();
  const auto [colon, e1] = std::from_chars(text.data(), end, *major);
  if (e1 != std::errc() || colon == end || *colon != ':') return false;
  return std::from_chars(colon + 1, end, *minor).ec == std::errc();
}

}  // namespace

std::vector<MountedVolume> ParseMountInfo(std::string_view text) {
  std::vector<MountedVolume> volumes;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // id, parent, major:minor, root, mount point, options, optional fields
    // up to "-", then file system type and source.
    size_t at = 0;
    std::string_view fields[6];
    bool whole = true;
    for (std::string_view& f : fields) {
      f = NextField(line, &at);
      whole = whole && !f.empty();
    }
    if (!whole) continue;
    std::string_view field;
    do {
      field = NextField(line, &at);
    } while (!field.empty() && field != "-");
    const std::string_view fsType = NextField(line, &at);
    const std::string_view source = NextField(line, &at);
    if (field.empty() || source.empty()) continue;
    MountedVolume v;
    v.fsType = fsType;
    unsigned major = 0, minor = 0;
    if (ParseMajorMinor(fields[2], &major, &minor)) v.device = makedev(major, minor);
    v.mountPoint = Unescape(fields[4]);
    v.source = Unescape(source);
    v.readOnlyMount = HasOption(fields[5], "ro");
    volumes.push_back(std::move(v));
  }
  return volumes;
}

namespace {

// The table as last read, with the descriptor it was read through kept
// open: the kernel marks an open table with a priority event when a mount,
// an unmount or a remount changes it, so an unmarked one still holds what
// was read, and asking costs one poll instead of the kernel writing the
// whole table out again.
struct KeptMountTable {
  std::mutex lock;
  int fd = -1;
  std::vector<MountedVolume> volumes;
};

KeptMountTable& Kept();

void LockKept() {
  Kept().lock.lock();
}

void UnlockKept() {
  Kept().lock.unlock();
}

void ForgetKeptInChild() {
  KeptMountTable& kept = Kept();
  if (kept.fd >= 0) ::close(kept.fd);
  kept.fd = -1;
  kept.lock.unlock();
}

KeptMountTable& Kept() {
  // Never destroyed: asked until exit. A child shares the open table with
  // its parent, and one poll takes the mark for both: the child reads its
  // own (it may enter another mount namespace), and a fork waits for a
  // reading under way.
  static KeptMountTable* const kept = [] {
    auto* table = new KeptMountTable;
    pthread_atfork(&LockKept, &UnlockKept, &ForgetKeptInChild);
    return table;
  }();
  return *kept;
}

}  // namespace

std::vector<MountedVolume> ListMountedVolumes() {
  KeptMountTable& kept = Kept();
  const std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.fd >= 0) {
    pollfd table{kept.fd, POLLPRI, 0};
    if (::poll(&table, 1, 0) == 0) return kept.volumes;
    ::close(kept.fd);
    kept.fd = -1;
  }
  // Opened before reading, so that a change made while it is read marks it.
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};  // an unreadable table is empty
  std::string text;
  // What could be read before an error is parsed, and read afresh next time.
  const bool whole = ReadToEnd(fd, &text, 4096);
  std::vector<MountedVolume> volumes = ParseMountInfo(text);
  if (!whole) {
    ::close(fd);
    return volumes;
  }
  kept.fd = fd;
  kept.volumes = volumes;
  return volumes;
}

int FindVolumeOfPath(const std::vector<MountedVolume>& volumes, const std::string& path) {
  struct stat st {};
  std::string real;
  if (StatRealPath(path, &st, &real) != 0) return -1;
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
