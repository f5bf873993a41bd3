#include "platform/os/forks.h"

#include "platform/os/fd_io.h"
#include "platform/os/finderinfo.h"
#include "platform/os/folder_entries.h"
#include "platform/os/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace bw::platform {
namespace {

constexpr const char kForkPrefix[] = "._";

// Folder part (up to and including the last "/") and name of a path whose
// trailing "/" has been removed.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::string p = WithoutTrailingSlash(path);
  auto slash = p.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *name = p;
  } else {
    *folder = p.substr(0, slash + 1);
    *name = p.substr(slash + 1);
  }
}

struct OpenForkEntry {
  int fd = -1;  // -1 with `inUse`: an empty resource fork opened to read
  bool inUse = false;
  bool readable = false;
  bool writable = false;
  uint64_t mark = 0;
};

std::vector<OpenForkEntry>& Table() {
  static std::vector<OpenForkEntry> table;
  return table;
}

OpenForkEntry* Entry(int16_t refNum) {
  auto& t = Table();
  if (refNum <= 0 || size_t(refNum) > t.size()) return nullptr;
  OpenForkEntry& e = t[size_t(refNum) - 1];
  return e.inUse ? &e : nullptr;
}

int16_t SizeOf(const OpenForkEntry& e, uint64_t* size) {
  if (e.fd < 0) {
    *size = 0;
    return kNoErr;
  }
  struct stat st {};
  if (fstat(e.fd, &st) != 0) return OSErrFromErrno(errno);
  *size = uint64_t(st.st_size);
  return kNoErr;
}

// The absolute position named by origin and offset; kPosErr before the start.
int16_t Resolve(const OpenForkEntry& e, ForkOrigin origin, int64_t offset, uint64_t* pos) {
  int64_t base = 0;
  if (origin == ForkOrigin::FromMark) {
    base = int64_t(e.mark);
  } else if (origin == ForkOrigin::FromEnd) {
    uint64_t size = 0;
    if (int16_t err = SizeOf(e, &size)) return err;
    base = int64_t(size);
  }
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
    return kPosErr;
  *pos = uint64_t(base + offset);
  return kNoErr;
}

ListedKind KindOf(unsigned char type) {
  switch (type) {
    case DT_UNKNOWN:
      return ListedKind::Unknown;
    case DT_LNK:
      return ListedKind::Link;
    case DT_DIR:
      return ListedKind::Folder;
    default:
      return ListedKind::File;
  }
}

}  // namespace

int16_t OSErrFromErrno(int err) {
  switch (err) {
    case 0:
      return kNoErr;
    case ENOENT:
      return kFnfErr;
    case ENOTDIR:
      return kDirNFErr;
    case EACCES:
    case EPERM:
      return kPermErr;
    case EEXIST:
      return kDupFNErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDskFulErr;
    case EROFS:
      return kWPrErr;
    case EMFILE:
    case ENFILE:
      return kTmfoErr;
    case EBUSY:
    case ENOTEMPTY:
      return kFBsyErr;
    case EIO:
      return kIOErr;
    case ENAMETOOLONG:
      return kBdNamErr;
    case EISDIR:
      return kNotAFileErr;
    case ENOMEM:
      return kMemFullErr;
    case EBADF:
      return kRfNumErr;
    case EINVAL:
      return kParamErr;
    default:
      return kUnknownErr;
  }
}

std::string SidecarPath(const std::string& path, const char* prefix) {
  std::string folder, name;
  SplitPath(path, &folder, &name);
  return folder + prefix + name;
}

std::string ResourceForkPath(const std::string& path) {
  return SidecarPath(path, kForkPrefix);
}

bool IsSidecarName(const std::string& name) {
  return name.rfind(kForkPrefix, 0) == 0 || IsFinderInfoSidecarName(name);
}

bool ListFolderItems(const std::string& path, std::vector<ListedItem>& items) {
  items.clear();
  FolderEntries folder(AT_FDCWD, path.c_str());
  while (const dirent64* entry = folder.next()) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || IsSidecarName(name)) continue;
    items.push_back({std::move(name), KindOf(entry->d_type)});
  }
  errno = folder.error();
  return folder.error() == 0;
}

bool ListFolderItemNames(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::vector<ListedItem> items;
  const bool whole = ListFolderItems(path, items);
  const int readError = errno;
  names.reserve(items.size());
  for (ListedItem& item : items) names.push_back(std::move(item.name));
  errno = readError;
  return whole;
}

int16_t GetItemInfo(const std::string& path, ItemInfo* out) {
  if (!out) return kParamErr;
  std::string p = WithoutTrailingSlash(path);
  if (p.empty()) return kFnfErr;
  struct statx sx {};
  if (statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return OSErrFromErrno(errno);
  *out = ItemInfo{};
  out->isFolder = S_ISDIR(sx.stx_mode);
  out->modifiedUnix = sx.stx_mtime.tv_sec;
  out->createdUnix = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  if (!out->isFolder) {
    out->dataLength = sx.stx_size;
    struct stat st {};
    std::string fork = ResourceForkPath(p);
    if (stat(fork.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      out->resourceLength = uint64_t(st.st_size);
  }
  return kNoErr;
}

bool ItemExists(const std::string& path, bool* isFolder) {
  std::string p = WithoutTrailingSlash(path);
  struct stat st {};
  if (p.empty() || stat(p.c_str(), &st) != 0) return false;
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return true;
}

int16_t SetModifiedTime(const std::string& path, int64_t unixSeconds) {
  std::string p = WithoutTrailingSlash(path);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(unixSeconds);
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) return OSErrFromErrno(errno);
  return kNoErr;
}

int16_t CreateFileItem(const std::string& path) {
  if (path.empty() || path.back() == '/') return kBdNamErr;
  int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return OSErrFromErrno(errno);
  close(fd);
  return kNoErr;
}

int16_t CreateResourceForkItem(const std::string& path) {
  std::string p = WithoutTrailingSlash(path);
  bool isFolder = false;
  if (ItemExists(p, &isFolder)) {
    if (isFolder) return kNotAFileErr;
  } else if (int16_t err = CreateFileItem(p)) {
    return err;
  }
  std::string fork = ResourceForkPath(p);
  int fd = open(fork.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return OSErrFromErrno(errno);
  close(fd);
  return kNoErr;
}

int16_t CreateFolderItem(const std::string& path) {
  std::string p = WithoutTrailingSlash(path);
  if (p.empty()) return kBdNamErr;
  if (mkdir(p.c_str(), 0777) != 0) return OSErrFromErrno(errno);
  return kNoErr;
}

int16_t DeleteItem(const std::string& path) {
  std::string p = WithoutTrailingSlash(path);
  struct stat st {};
  if (p.empty() || lstat(p.c_str(), &st) != 0) return OSErrFromErrno(p.empty() ? ENOENT : errno);
  if (S_ISDIR(st.st_mode)) {
    if (rmdir(p.c_str()) != 0) return OSErrFromErrno(errno);
  } else if (unlink(p.c_str()) != 0) {
    return OSErrFromErrno(errno);
  }
  unlink(ResourceForkPath(p).c_str());
  unlink(FinderInfoSidecarPath(p).c_str());
  return kNoErr;
}

int16_t RenameItem(const std::string& path, const std::string& newName) {
  std::string from = WithoutTrailingSlash(path);
  if (newName.empty() || newName.find('/') != std::string::npos || newName == "." ||
      newName == "..")
    return kBdNamErr;
  std::string folder, name;
  SplitPath(from, &folder, &name);
  if (!ItemExists(from)) return kFnfErr;
  std::string to = folder + newName;
  if (to == from) return kNoErr;
  auto move = [](const std::string& a, const std::string& b) -> int {
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot refuse replacing by itself: check first.
    struct stat st {};
    if (lstat(b.c_str(), &st) == 0) return EEXIST;
    return rename(a.c_str(), b.c_str()) == 0 ? 0 : errno;
  };
  if (int err = move(from, to)) return OSErrFromErrno(err);
  // The sidecars follow; a sidecar left under the new name by someone else
  // is not replaced.
  struct stat st {};
  if (lstat(ResourceForkPath(from).c_str(), &st) == 0)
    move(ResourceForkPath(from), ResourceForkPath(to));
  if (lstat(FinderInfoSidecarPath(from).c_str(), &st) == 0)
    move(FinderInfoSidecarPath(from), FinderInfoSidecarPath(to));
  return kNoErr;
}

int16_t FlushVolumeOf(const std::string& path) {
  const std::string stripped = WithoutTrailingSlash(path);
  const std::string p = stripped.empty() ? std::string(".") : stripped;
  int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing item: flush the volume of its folder.
    std::string folder, name;
    SplitPath(p, &folder, &name);
    fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
  }
  int rc = syncfs(fd);
  int err = errno;
  close(fd);
  return rc == 0 ? kNoErr : OSErrFromErrno(err);
}

int16_t OpenFork(const std::string& path, ForkKind kind, int permission, int16_t* refNum) {
  if (!refNum) return kParamErr;
  *refNum = 0;
  std::string p = WithoutTrailingSlash(path);
  bool isFolder = false;
  if (!ItemExists(p, &isFolder)) return kFnfErr;
  if (isFolder) return kNotAFileErr;

  OpenForkEntry e;
  e.inUse = true;
  e.readable = permission != 2;
  e.writable = permission == 2 || permission == 3;
  int flags = O_CLOEXEC | (e.readable && e.writable ? O_RDWR : e.writable ? O_WRONLY : O_RDONLY);
  std::string target = p;
  if (kind == ForkKind::Resource) {
    target = ResourceForkPath(p);
    if (e.writable) flags |= O_CREAT;
  }
  e.fd = open(target.c_str(), flags, 0666);
  if (e.fd < 0) {
    // A file without a sidecar has an empty resource fork; reading it needs
    // no sidecar on disk.
    if (!(kind == ForkKind::Resource && errno == ENOENT && !e.writable))
      return OSErrFromErrno(errno);
  }

  auto& t = Table();
  size_t slot = 0;
  while (slot < t.size() && t[slot].inUse) ++slot;
  if (slot >= 32767) {
    if (e.fd >= 0) close(e.fd);
    return kTmfoErr;
  }
  if (slot == t.size()) t.emplace_back();
  t[slot] = e;
  *refNum = int16_t(slot + 1);
  return kNoErr;
}

int16_t CloseFork(int16_t refNum) {
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  int rc = e->fd >= 0 ? close(e->fd) : 0;
  int err = errno;
  *e = OpenForkEntry{};
  return rc == 0 ? kNoErr : OSErrFromErrno(err);
}

int16_t ReadFork(int16_t refNum, void* buffer, uint32_t count, uint32_t* actual) {
  if (actual) *actual = 0;
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (!e->readable) return kPermErr;
  if (count && !buffer) return kParamErr;
  size_t done = 0;
  bool ok = e->fd < 0 || ReadFullyAt(e->fd, buffer, count, int64_t(e->mark), &done);
  int err = errno;
  e->mark += done;
  if (actual) *actual = uint32_t(done);
  if (!ok) return OSErrFromErrno(err);
  return done < count ? kEofErr : kNoErr;
}

int16_t ReadForkAt(int16_t refNum, uint64_t offset, void* buffer, uint32_t count,
                   uint32_t* actual) {
  if (actual) *actual = 0;
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (offset > uint64_t(INT64_MAX)) return kPosErr;
  if (!e->readable) {
    // The seek still happens before the read is refused.
    if (int16_t err = SetForkPosition(refNum, ForkOrigin::FromStart, int64_t(offset))) return err;
    return kPermErr;
  }
  if (count && !buffer) {
    if (int16_t err = SetForkPosition(refNum, ForkOrigin::FromStart, int64_t(offset))) return err;
    return kParamErr;
  }
  size_t done = 0;
  bool ok = e->fd < 0 || ReadFullyAt(e->fd, buffer, count, int64_t(offset), &done);
  int err = errno;
  if (done == 0) {
    // Nothing read: only the size tells an offset at the end (the mark
    // moves there) from one past it (the seek fails and the mark stays).
    uint64_t size = 0;
    if (int16_t sizeErr = SizeOf(*e, &size)) return sizeErr;
    if (offset > size) return kEofErr;
  }
  e->mark = offset + done;
  if (actual) *actual = uint32_t(done);
  if (!ok) return OSErrFromErrno(err);
  return done < count ? kEofErr : kNoErr;
}

int16_t WriteFork(int16_t refNum, const void* buffer, uint32_t count, uint32_t* actual) {
  if (actual) *actual = 0;
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (!e->writable || e->fd < 0) return kPermErr;
  if (count && !buffer) return kParamErr;
  size_t done = 0;
  bool ok = WriteFullyAt(e->fd, buffer, count, int64_t(e->mark), &done);
  int err = errno;
  e->mark += done;
  if (actual) *actual = uint32_t(done);
  return ok ? kNoErr : OSErrFromErrno(err);
}

int16_t GetForkSize(int16_t refNum, uint64_t* size) {
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (!size) return kParamErr;
  return SizeOf(*e, size);
}

int16_t SetForkSize(int16_t refNum, ForkOrigin origin, int64_t offset) {
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (!e->writable || e->fd < 0) return kPermErr;
  uint64_t pos = 0;
  if (int16_t err = Resolve(*e, origin, offset, &pos)) return err;
  if (pos > uint64_t(INT64_MAX)) return kPosErr;
  if (ftruncate(e->fd, off_t(pos)) != 0) return OSErrFromErrno(errno);
  if (e->mark > pos) e->mark = pos;
  return kNoErr;
}

int16_t GetForkPosition(int16_t refNum, uint64_t* position) {
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  if (!position) return kParamErr;
  *position = e->mark;
  return kNoErr;
}

int16_t SetForkPosition(int16_t refNum, ForkOrigin origin, int64_t offset) {
  OpenForkEntry* e = Entry(refNum);
  if (!e) return kRfNumErr;
  uint64_t pos = 0;
  if (int16_t err = Resolve(*e, origin, offset, &pos)) return err;
  uint64_t size = 0;
  if (int16_t err = SizeOf(*e, &size)) return err;
  if (pos > size) return kEofErr;
  e->mark = pos;
  return kNoErr;
}

int OpenForkCount() {
  int n = 0;
  for (const auto& e : Table()) n += e.inUse ? 1 : 0;
  return n;
}

void ResetForkTable() {
  for (auto& e : Table()) {
    if (e.inUse && e.fd >= 0) close(e.fd);
  }
  Table().clear();
}

}  // namespace bw::platform
