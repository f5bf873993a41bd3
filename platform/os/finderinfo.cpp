#include "platform/os/finderinfo.h"

#include "platform/os/endian.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace bw::platform {
namespace {

constexpr const char kSidecarPrefix[] = ".finderinfo_";
constexpr size_t kRecordSize = 32;

bool& XattrUnsupported() {
  static bool unsupported = false;
  return unsupported;
}

void Encode(const FinderInfo& info, uint8_t (&bytes)[kRecordSize]) {
  std::memset(bytes, 0, sizeof bytes);
  StoreBE32(bytes, info.type);
  StoreBE32(bytes + 4, info.creator);
  StoreBE16(bytes + 8, info.flags);
}

FinderInfo Decode(const uint8_t* bytes, size_t size) {
  FinderInfo info;
  if (size >= 10) {
    info.type = LoadBE32(bytes);
    info.creator = LoadBE32(bytes + 4);
    info.flags = LoadBE16(bytes + 8);
  }
  return info;
}

// -1 with errno set, as the system calls do.
ssize_t GetAttr(const std::string& p, uint8_t* bytes, size_t size) {
  if (XattrUnsupported()) {
    errno = ENOTSUP;
    return -1;
  }
  return getxattr(p.c_str(), kFinderInfoAttribute, bytes, size);
}

int SetAttr(const std::string& p, const uint8_t* bytes, size_t size) {
  if (XattrUnsupported()) {
    errno = ENOTSUP;
    return -1;
  }
  return setxattr(p.c_str(), kFinderInfoAttribute, bytes, size, 0);
}

int16_t ReadSidecar(const std::string& p, FinderInfo* out) {
  *out = FinderInfo{};
  int fd = open(FinderInfoSidecarPath(p).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kNoErr : OSErrFromErrno(errno);
  uint8_t bytes[kRecordSize] = {};
  ssize_t n = read(fd, bytes, sizeof bytes);
  int err = errno;
  close(fd);
  if (n < 0) return OSErrFromErrno(err);
  *out = Decode(bytes, size_t(n));
  return kNoErr;
}

// The sidecar is replaced whole, like any save, so a full disk or a crash
// leaves the old record rather than a truncated one.
int16_t WriteSidecar(const std::string& p, const uint8_t* bytes, size_t size) {
  if (!WriteFileAtomically(FinderInfoSidecarPath(p), bytes, size, nullptr))
    return OSErrFromErrno(errno);
  return kNoErr;
}

}  // namespace

std::string FinderInfoSidecarPath(const std::string& path) {
  return SidecarPath(path, kSidecarPrefix);
}

bool IsFinderInfoSidecarName(const std::string& name) {
  return name.rfind(kSidecarPrefix, 0) == 0;
}

int16_t ReadFinderInfo(const std::string& path, FinderInfo* out, bool* isFolder,
                       bool* fromAttribute) {
  if (fromAttribute != nullptr) *fromAttribute = false;
  if (!out) return kParamErr;
  *out = FinderInfo{};
  std::string p = WithoutTrailingSlash(path);
  // The attribute is read first: a path that names nothing fails it with
  // ENOENT as it fails a stat, and an attribute read (or found missing)
  // proves the item is there. The stat is left for the folder question and
  // for the other failures, which it tells apart from a missing item.
  uint8_t bytes[kRecordSize] = {};
  ssize_t n = GetAttr(p, bytes, sizeof bytes);
  const int err = n >= 0 ? 0 : errno;
  if (err == ENOENT) return kFnfErr;
  const bool there = n >= 0 || err == ENODATA || err == ERANGE;
  if ((isFolder != nullptr || !there) && !ItemExists(p, isFolder)) return kFnfErr;
  if (fromAttribute != nullptr) *fromAttribute = there;
  if (n >= 0) {
    *out = Decode(bytes, size_t(n));
    return kNoErr;
  }
  if (err == ENODATA) return kNoErr;
  if (err == ERANGE) {  // a longer record written by a later version
    uint8_t big[256] = {};
    n = GetAttr(p, big, sizeof big);
    if (n >= 0) *out = Decode(big, size_t(n));
    return kNoErr;
  }
  if (err == ENOTSUP) return ReadSidecar(p, out);
  return OSErrFromErrno(err);
}

int16_t WriteFinderInfo(const std::string& path, const FinderInfo& info) {
  std::string p = WithoutTrailingSlash(path);
  if (!ItemExists(p)) return kFnfErr;
  uint8_t bytes[kRecordSize];
  Encode(info, bytes);
  if (SetAttr(p, bytes, sizeof bytes) == 0) return kNoErr;
  if (errno == ENOTSUP) return WriteSidecar(p, bytes, sizeof bytes);
  return OSErrFromErrno(errno);
}

void set_xattr_unsupported_for_tests(bool unsupported) {
  XattrUnsupported() = unsupported;
}

}  // namespace bw::platform
