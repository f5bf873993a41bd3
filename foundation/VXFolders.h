// Folders, catalog information, names and paths below the file objects.
//
// The helpers on references (FSRef) and specifications (FSSpec) answer the
// file layer's 16-bit result codes (0, -43 not found, -50 bad argument,
// -1302 not a file ...); the functions on foundation strings answer
// foundation statuses.
//
// References. An FSRef names an existing item by its real path together with
// its device and inode; it is valid only while that item exists at that path
// (a renamed or replaced item no longer matches). Folder and node ids are
// handed out per run: 2 is the root folder of a volume, other ids are given
// to items as they are asked about.
//
// HFS paths are colon-separated: the volume name first (kVXRootVolumeName for
// the root file system, see foundation/VXVolume.h), then the components, with
// ":" inside a POSIX name written as "/".
#pragma once

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class TVXString;

using OSType = uint32_t;
using OSErr = int16_t;

struct FSRef {
  std::string path;  // absolute real path, UTF-8
  dev_t device = 0;
  ino_t inode = 0;
  bool IsEmpty() const { return path.empty(); }
};

// A volume, a parent folder id and a name of at most 63 bytes (system
// encoding, length first).
struct FSSpec {
  int16_t vRefNum = 0;
  int32_t parID = 0;
  unsigned char name[64] = {};
};

// The 16 bytes of Finder information. For folders the first eight bytes are
// the window bounds (zero here) in place of type and creator.
struct FileInfo {
  OSType fileType = 0;
  OSType fileCreator = 0;
  uint16_t finderFlags = 0;
  int16_t locationV = 0;
  int16_t locationH = 0;
  uint16_t reservedField = 0;
};
// The 16 bytes of extended Finder information (not kept on this system).
struct ExtendedFileInfo {
  uint8_t bytes[16] = {};
};
static_assert(sizeof(FileInfo) == 16 && sizeof(ExtendedFileInfo) == 16);

// Owner, group and mode of an item (16 bytes).
struct FSPermissionInfo {
  uint32_t userID = 0;
  uint32_t groupID = 0;
  uint8_t reserved1 = 0;
  uint8_t userAccess = 0;
  uint16_t mode = 0;
  uint32_t reserved2 = 0;
};
static_assert(sizeof(FSPermissionInfo) == 16);

// The user's access to an item, as privilege bits: cannot see folders,
// cannot see files, cannot make changes, not the owner.
inline constexpr uint8_t kVXNoSeeFolderMask = 0x01;
inline constexpr uint8_t kVXNoSeeFilesMask = 0x02;
inline constexpr uint8_t kVXNoMakeChangesMask = 0x04;
inline constexpr uint8_t kVXNotOwnerMask = 0x80;

// A date as seconds since 1904-01-01 UTC (48 bits: high 16, low 32) and a
// fraction in 1/65536 s.
struct UTCDateTime {
  uint16_t highSeconds = 0;
  uint32_t lowSeconds = 0;
  uint16_t fraction = 0;
  bool operator==(const UTCDateTime&) const = default;
};

inline constexpr int64_t kVXSecondsFrom1904To1970 = 2082844800;

// The current time; 0.
OSErr GetUTCDateTime(UTCDateTime* out);

// A Unicode name of at most 255 UTF-16 units.
struct HFSUniStr255 {
  uint16_t length = 0;
  char16_t unicode[255] = {};
};

// Encoding hints of the name conversions.
inline constexpr uint32_t kVXTextEncodingMacRoman = 0;
inline constexpr uint32_t kVXTextEncodingUnknown = 0xFFFF;  // the system encoding

// ---- References and specifications (file-layer result codes) --------------------

OSErr PathToFSRef(const TVXStringUTF8& path, FSRef* out, bool* isFolder = nullptr);
OSErr MakeFSRefInFolder(const FSRef& folder, const TVXStringUTF8& name, FSRef* out);
// `out` gets the path, or the empty text when the reference is not valid.
OSErr FSRefToPath(const FSRef& ref, TVXStringUTF8& out);
// As FSRefToPath, with "/" appended for a folder; false when no path.
bool FSRefToFolderPath(TVXStringUTF8& out, const FSRef& ref);
OSErr PathToFSSpec(const char* utf8Path, FSSpec* out, bool* isFolder = nullptr);
// PathToFSSpec of the path; an all-zero specification when it fails.
FSSpec ToFSSpec(const TVXStringUTF8& path);
bool FSRefExists(const FSRef& ref);
// The parent folder; for a volume's root folder `out` is cleared and 0.
OSErr GetParentFolderRef(const FSRef& ref, FSRef* out);
// The parent folder as the file system sees it (the root is its own parent).
OSErr GetParentFSRef(const FSRef& ref, FSRef* out);
OSErr GetFSRefNodeInfo(const FSRef& ref, uint32_t* nodeID, bool* isFolder);
OSErr GetVolumeOfFSRef(const FSRef& ref, int16_t* vRefNum);
OSErr GetFinderInfo(const FSRef& ref, FileInfo* info, ExtendedFileInfo* extended, bool* isFolder);
OSErr GetAccessInfo(const FSRef& ref, uint8_t* userPrivileges, FSPermissionInfo* permissions);
// Sets the Finder type and creator of a file (0 leaves a field alone) and
// moves its modification date on; -1302 for a folder.
OSErr SetFinderTypeCreator(const FSRef& ref, OSType creator, OSType type);
// Moves the content-modification date to now, at least one second past the
// stored date when that is the current second. The write's result.
OSErr BumpContentModDate(const FSRef& ref);
// The item `name` (length-prefixed, system encoding; empty for the folder
// itself) of folder `dirID` on volume `vRefNum`.
OSErr MakeFSRef(int16_t vRefNum, int32_t dirID, const unsigned char* name, FSRef* out);
OSErr GetPOSIXPathOfLocation(int16_t vRefNum, int32_t dirID, const unsigned char* name,
                             char* buffer, uint32_t bufferSize);
// Name conversions between Unicode and length-prefixed names (at most 255
// bytes) in the hinted encoding: the system encoding for
// kVXTextEncodingUnknown, Mac Roman for every other hint. Unicode names come
// out canonically decomposed. -37 when a name cannot be converted or does
// not fit.
OSErr UnicodeNameToHFSName(uint32_t length, const char16_t* characters, uint32_t encodingHint,
                           unsigned char* out);
OSErr HFSNameToUnicodeName(const unsigned char* name, uint32_t encodingHint, HFSUniStr255* out);
// The items of a folder, sorted by name (file-layer sidecars left out).
// `containerChanged` tells whether the folder changed while it was listed.
// On failure `out` is empty and `count` 0.
OSErr GetFolderContents(const FSRef& folder, std::vector<FSRef>* out, uint32_t* count,
                        bool* containerChanged);

// ---- Paths on foundation strings (foundation statuses) ----------------------------

// The running program's executable, or the folder holding it (no trailing
// "/"). Worked out once per run.
VXStatus GetApplicationPath(TVXStringUTF8& out, bool executable);
// The preferences folder with a trailing "/", created when missing: the
// user's ($XDG_CONFIG_HOME/brushwerk/) or every user's (/etc/xdg/brushwerk/).
VXStatus GetPreferencesFolderPath(TVXStringUTF8& out, bool allUsers);
void PosixPathToHFSPath(const TVXStringUTF8& posix, TVXString& out);
// Empty when the HFS path's volume is not mounted.
void HFSPathToPosixPath(const TVXString& hfs, TVXStringUTF8& out);
// The UTF-8 forms of the two path conversions.
std::string PosixPathToHFSText(const std::string& posix);
std::string HFSTextToPosixPath(const std::string& hfs);
// A specification for the item at `posix`. A missing item in an existing
// folder gives kVXErrNotFound together with a usable specification (its
// volume, folder id and name), as for a file about to be created.
VXStatus MakeFSSpecFromPath(const TVXStringUTF8& posix, FSSpec& out);

// ---- Whole-item helpers ------------------------------------------------------------

bool CopyFileSystemRepresentation(const TVXStringUTF8& path, char* buffer, uint32_t bufferSize);
// strlen of the path's file-system form plus one.
uint32_t GetFileSystemRepresentationLength(const TVXStringUTF8& path);
// Into the user's Trash; false when that fails.
bool MoveFileToTrash(const TVXStringUTF8& path);
// Removes a file or a whole folder tree (links are removed, never followed).
bool RemoveFileAtPath(const TVXStringUTF8& path);

// Tests: forget the node ids and the application path.
void reset_folders_for_tests();
