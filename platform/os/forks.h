// The file layer under the foundation's file objects: items named by POSIX
// paths, their two forks and their catalog information.
//
// Results are the classic 16-bit file-system result codes (0, -43 not found,
// -39 end of file ...) so that the foundation can map them with its one
// status table. POSIX errors are translated by OSErrFromErrno.
//
// Forks. The data fork is the file itself. The resource fork is a sidecar
// file "._<name>" in the same folder holding the raw fork bytes; a file
// without a sidecar has an empty resource fork. Open forks are known by a
// 16-bit reference number (1 ... 32767) from a process-wide table of
// descriptors, each with its own mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

// The result codes the file layer produces.
inline constexpr int16_t kNoErr = 0;
inline constexpr int16_t kDskFulErr = -34;      // no space left on the device
inline constexpr int16_t kIOErr = -36;          // input/output error
inline constexpr int16_t kBdNamErr = -37;       // bad or too long name
inline constexpr int16_t kEofErr = -39;         // end of file
inline constexpr int16_t kPosErr = -40;         // position before the start of the fork
inline constexpr int16_t kTmfoErr = -42;        // too many open files
inline constexpr int16_t kFnfErr = -43;         // item not found
inline constexpr int16_t kWPrErr = -44;         // volume is read-only
inline constexpr int16_t kFBsyErr = -47;        // item busy or folder not empty
inline constexpr int16_t kDupFNErr = -48;       // an item of that name exists
inline constexpr int16_t kParamErr = -50;       // bad argument
inline constexpr int16_t kRfNumErr = -51;       // bad fork reference number
inline constexpr int16_t kPermErr = -54;        // permission denied
inline constexpr int16_t kMemFullErr = -108;    // out of memory
inline constexpr int16_t kDirNFErr = -120;      // folder not found
inline constexpr int16_t kNotAFileErr = -1302;  // a folder where a file was expected
inline constexpr int16_t kUnknownErr = -1;      // anything else

int16_t OSErrFromErrno(int err);

// ---- Sidecars ---------------------------------------------------------------

// Path of the resource-fork sidecar of `path` (a file or folder path; a
// trailing "/" is ignored): the same folder, name prefixed by "._".
std::string ResourceForkPath(const std::string& path);

// Path of a sidecar of `path` (a trailing "/" is ignored): the same folder,
// name prefixed by `prefix`.
std::string SidecarPath(const std::string& path, const char* prefix);

// True for names of sidecar files this layer makes (resource forks and
// Finder information kept beside a file); folder listings hide them.
bool IsSidecarName(const std::string& name);

// What a folder listing says of an item without asking the item itself.
enum class ListedKind : uint8_t {
  Unknown,  // the file system did not say: only the item can tell
  Link,     // a symbolic link: only its target can tell
  Folder,
  File,  // anything else: files, and devices, pipes and sockets
};

struct ListedItem {
  std::string name;
  ListedKind kind = ListedKind::Unknown;
};

// The items in the folder `path`, without "." and ".." and without
// sidecars, in the order the file system gives them, each with the kind the
// listing gives it. False, with errno set, when the folder cannot be opened
// or read to the end; `items` then holds what was read.
bool ListFolderItems(const std::string& path, std::vector<ListedItem>& items);

// The names of the same items.
bool ListFolderItemNames(const std::string& path, std::vector<std::string>& names);

// ---- Catalog information ----------------------------------------------------

struct ItemInfo {
  bool isFolder = false;
  uint64_t dataLength = 0;
  uint64_t resourceLength = 0;
  int64_t createdUnix = 0;   // seconds since 1970; birth time where the file
                             // system records it, else the modification time
  int64_t modifiedUnix = 0;  // content modification, seconds since 1970
};

// Reads the information of the item at `path` (symbolic links followed).
// kFnfErr for a missing item.
int16_t GetItemInfo(const std::string& path, ItemInfo* out);

// True when `path` names an existing item (links followed).
bool ItemExists(const std::string& path, bool* isFolder = nullptr);

// Sets the content modification time (seconds since 1970).
int16_t SetModifiedTime(const std::string& path, int64_t unixSeconds);

// ---- Creating, deleting, renaming -------------------------------------------

// Creates an empty file (exclusive: kDupFNErr when the name is taken).
int16_t CreateFileItem(const std::string& path);
// Creates the resource-fork sidecar of `path` empty, and the file itself
// when it does not exist yet (a resource-only file).
int16_t CreateResourceForkItem(const std::string& path);
// Creates a folder (kDupFNErr when the name is taken).
int16_t CreateFolderItem(const std::string& path);
// Deletes a file (with its sidecars) or an empty folder; kFBsyErr for a
// folder that is not empty.
int16_t DeleteItem(const std::string& path);
// Renames the item at `path` within its folder to `newName`, never replacing
// an existing item (kDupFNErr). Sidecars follow the item.
int16_t RenameItem(const std::string& path, const std::string& newName);
// Flushes the file system that holds `path` to disk.
int16_t FlushVolumeOf(const std::string& path);

// ---- Forks ------------------------------------------------------------------

enum class ForkKind : uint8_t { Data, Resource };
// Permissions: 1 read, 2 write, 3 read and write (anything else reads).
enum class ForkOrigin : uint8_t { FromStart, FromMark, FromEnd };

int16_t OpenFork(const std::string& path, ForkKind kind, int permission, int16_t* refNum);
int16_t CloseFork(int16_t refNum);
// Read and write at the mark, which advances. A short read gives kEofErr with
// the bytes read in `actual`.
int16_t ReadFork(int16_t refNum, void* buffer, uint32_t count, uint32_t* actual);
int16_t WriteFork(int16_t refNum, const void* buffer, uint32_t count, uint32_t* actual);
// SetForkPosition(FromStart, offset) followed by ReadFork, with one positional
// read and no look at the fork's size when bytes come back: the same bytes,
// results and mark. An offset past the end reads nothing, gives kEofErr and
// leaves the mark.
int16_t ReadForkAt(int16_t refNum, uint64_t offset, void* buffer, uint32_t count, uint32_t* actual);
int16_t GetForkSize(int16_t refNum, uint64_t* size);
// Sets the fork's length to the position given by origin and offset; the mark
// is kept unless it lies beyond the new end.
int16_t SetForkSize(int16_t refNum, ForkOrigin origin, int64_t offset);
int16_t GetForkPosition(int16_t refNum, uint64_t* position);
// Moves the mark; a position past the end gives kEofErr and leaves the mark,
// one before the start kPosErr.
int16_t SetForkPosition(int16_t refNum, ForkOrigin origin, int64_t offset);
// Number of forks open now.
int OpenForkCount();
// Tests: closes every open fork.
void ResetForkTable();

}  // namespace bw::platform
