// Finder information (type, creator and flags) of files and folders.
//
// Linux file systems have no place for it, so it is kept in the extended
// attribute "user.brushwerk.finderinfo" of the item: 32 bytes, big-endian,
// laid out as the classic Finder record (type at 0, creator at 4, flags at 8,
// the rest zero). Where the file system refuses user attributes (ENOTSUP:
// some network and removable file systems) the same 32 bytes go to a hidden
// sidecar file ".finderinfo_<name>" beside the item instead.
#pragma once

#include <cstdint>
#include <string>

namespace bw::platform {

struct FinderInfo {
  uint32_t type = 0;
  uint32_t creator = 0;
  uint16_t flags = 0;
};

inline constexpr uint16_t kFinderFlagNameLocked = 0x1000;
inline constexpr uint16_t kFinderFlagInvisible = 0x4000;
inline constexpr uint16_t kFinderFlagIsAlias = 0x8000;
inline constexpr const char kFinderInfoAttribute[] = "user.brushwerk.finderinfo";

// Reads the Finder information of the item at `path`; an item that never had
// any gives all zeros and kNoErr. A missing item gives the file layer's
// not-found code (-43). `isFolder`, when given, learns from the existence
// check whether the item is a folder (left alone for a missing item).
// `fromAttribute`, when given, learns whether the answer came from the item
// itself (its attribute read, or found missing or too long), which no
// change leaves without moving the item's status change time; false for a
// missing item, a failure and an answer read from the sidecar.
int16_t ReadFinderInfo(const std::string& path, FinderInfo* out, bool* isFolder = nullptr,
                       bool* fromAttribute = nullptr);
// Stores it (xattr, or the sidecar where xattrs are not supported).
int16_t WriteFinderInfo(const std::string& path, const FinderInfo& info);

std::string FinderInfoSidecarPath(const std::string& path);
bool IsFinderInfoSidecarName(const std::string& name);

// Tests: make every xattr call behave as on a file system without user
// attributes (ENOTSUP), so that the sidecar path is taken.
void set_xattr_unsupported_for_tests(bool unsupported);

}  // namespace bw::platform
