// File objects: one reference-counted object names one file or folder by a
// POSIX path, caches its catalog information and, once opened, holds one open
// fork of it. Folders are walked with a directory iterator.
//
// The only ways in are CreateVXFile and NewFileIterator; the concrete classes
// are the platform's.
//
// Paths. A folder path ends with "/". The name operations and GetPath read
// "\" and ":" as separators (they become "/"), so a Linux file whose name
// holds ":" or "\" cannot be addressed through a file object. Relative paths
// (GetRelativePath) match their base ignoring case, as on the case-insensitive
// volumes this design comes from; on a case-sensitive volume two folders that
// differ only in case are not told apart there. IsSameFile compares
// case-sensitively.
//
// Finder information. Type, creator and the Finder flags live in an extended
// attribute of the item (a hidden sidecar file where the volume has none, see
// platform/os/finderinfo.h). The resource fork is the hidden sidecar "._<name>"
// beside the file. Files created without a type and creator carry 'TEXT' and
// 'VXRE'.
#pragma once

#include "foundation/TVXCountedObject.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"

#include <cstdint>
#include <memory>

using OSType = uint32_t;

class TVXFileKind;

inline constexpr OSType kVXDefaultFileType = 0x54455854;     // 'TEXT'
inline constexpr OSType kVXDefaultFileCreator = 0x56585245;  // 'VXRE'
inline constexpr OSType kVXUnknownFileType = 0x3F3F3F3F;     // '????'

// A catalog date: seconds since 1904-01-01 00:00 UTC as a 48-bit count, high
// 16 bits in `highSeconds`, low 32 bits in `lowSeconds` (so dates after
// 2040-02-06 keep counting instead of wrapping). All zero means "no date".
struct TVXFileDate {
  uint32_t highSeconds = 0;
  uint32_t lowSeconds = 0;

  int64_t SecondsSince1904() const { return (int64_t(highSeconds) << 32) | lowSeconds; }
  static TVXFileDate FromSecondsSince1904(int64_t seconds);
  static TVXFileDate FromUnixSeconds(int64_t unixSeconds);
  int64_t ToUnixSeconds() const;
  bool IsZero() const { return highSeconds == 0 && lowSeconds == 0; }
  bool operator==(const TVXFileDate&) const = default;
};

// The cached catalog information of a file object.
struct TVXFileInfo {
  bool isFolder = false;
  bool locked = false;     // the Finder's name-locked flag (0x1000)
  bool invisible = false;  // the Finder's invisible flag (0x4000)
  TVXFileDate created;
  TVXFileDate modified;
  uint64_t dataLength = 0;
  uint64_t resourceLength = 0;
  OSType fileType = 0;  // 0 for folders
  OSType creator = 0;   // 0 for folders
};

// Clears the record to all zeros.
void ClearFileLocation(TVXFileInfo& info);

// Access modes of a file object.
inline constexpr uint8_t kVXAccessRead = 1;
inline constexpr uint8_t kVXAccessWrite = 2;
inline constexpr uint8_t kVXAccessReadWrite = 3;

// Seek origins.
inline constexpr uint8_t kVXSeekFromStart = 0;
inline constexpr uint8_t kVXSeekFromMark = 1;
inline constexpr uint8_t kVXSeekFromEnd = 2;

class IVXFile : public virtual IVXUnknown {
 public:
  // Stores the path as given ("\" and ":" read as "/"), appends "/" to a
  // folder path that lacks it, and refreshes type, creator and lengths from
  // the disk when the item exists. 0.
  virtual VXStatus SetFullPath(const TVXStringUTF8& path, bool isFolder) = 0;
  // As SetFullPath, but a path without "/" is a bare name that replaces the
  // name part of the current path.
  virtual VXStatus SetPath(const TVXStringUTF8& path, bool isFolder) = 0;
  // Takes the other object's folder flag, path and access mode.
  virtual VXStatus Assign(IVXFile& other) = 0;
  virtual VXStatus SetAccessMode(uint8_t mode) = 0;
  virtual bool Exists() = 0;
  virtual bool IsOpen() const = 0;
  // The cached record; no disk access.
  virtual void GetInfo(TVXFileInfo& out) const = 0;
  virtual bool IsFolder() const = 0;
  // Reads the catalog information now, refreshes the cache and copies it out;
  // kVXErrNotFound for a missing item.
  virtual VXStatus ReadInfo(TVXFileInfo& out) = 0;
  // The id of the registered kind holding the file's type; kVXErrBadPosition
  // without a registry or a matching kind.
  virtual VXStatus GetKind(uint32_t& kind) = 0;
  // The Finder type on disk; '????' (and 0) for a missing item.
  virtual VXStatus GetFileType(OSType& type) = 0;
  // Length and mark of the open fork (low 32 bits).
  virtual VXStatus GetSize(uint32_t& size) = 0;
  virtual VXStatus GetLength(uint32_t& length) = 0;
  virtual VXStatus GetPosition(uint32_t& position) = 0;
  virtual void GetAccessMode(uint8_t& mode) const = 0;
  virtual VXStatus GetVolumeFreeSpace(uint64_t& freeBytes) = 0;
  virtual VXStatus Create() = 0;
  virtual VXStatus Delete(bool recursive) = 0;
  virtual VXStatus MoveToTrash() = 0;
  virtual VXStatus Open() = 0;
  virtual VXStatus Close() = 0;
  virtual VXStatus Flush() = 0;
  virtual VXStatus Rename(const TVXStringUTF8& newName) = 0;
  // Reads count bytes at the mark; kVXErrBadPosition when not open (the
  // buffer untouched); kVXErrEndOfFile with *actual below count at the end.
  virtual VXStatus Read(void* buffer, uint32_t count, uint32_t* actual) = 0;
  // Seek(at, kVXSeekFromStart) and Read in one positional read, for `at`
  // within the fork: the same bytes, result and mark. A position past the
  // end reads nothing (kVXErrEndOfFile) and does not extend the file.
  virtual VXStatus ReadAt(uint32_t at, void* buffer, uint32_t count, uint32_t* actual) = 0;
  virtual VXStatus Write(const void* buffer, uint32_t count, uint32_t* actual) = 0;
  // Moves the mark (origins kVXSeekFrom...); a position past the end extends
  // the file. Another origin moves nothing and answers 0.
  virtual VXStatus Seek(int64_t offset, uint8_t origin) = 0;
  virtual VXStatus SetSize(uint32_t length) = 0;
  virtual void GetName(TVXStringUTF8& out) const = 0;
  virtual void GetFolderPath(TVXStringUTF8& out) const = 0;
  virtual void GetPath(TVXStringUTF8& out) const = 0;
  virtual void GetBaseName(TVXStringUTF8& out) const = 0;
  // Replaces the name, keeping the extension; no disk access.
  virtual void SetName(const TVXStringUTF8& newBaseName) = 0;
  virtual void GetRelativePath(TVXStringUTF8& out, const TVXStringUTF8& base) const = 0;
  virtual VXStatus SetRelativePath(const TVXStringUTF8& relative, const TVXStringUTF8& base,
                                   bool isFolder) = 0;
  virtual VXStatus SetKind(uint32_t kind) = 0;
  virtual VXStatus SetFileType(OSType type) = 0;
  virtual VXStatus SetInfo(const TVXFileInfo& info) = 0;
  virtual VXStatus SetExtension(const TVXStringUTF8& extension) = 0;
  virtual bool IsSameFile(IVXFile& other) = 0;
  virtual VXStatus CopyTo(IVXFile& destination, bool resourceForkAsData) = 0;
  virtual VXStatus CopyTree(IVXFile& destination) = 0;

 protected:
  ~IVXFile() override = default;
};

// The caller's owning handle to a file object: releases it when reset or
// destroyed.
class TVXFileHolder {
 public:
  TVXFileHolder() = default;
  explicit TVXFileHolder(IVXFile* adopted) : file_(adopted) {}
  TVXFileHolder(const TVXFileHolder&) = delete;
  TVXFileHolder& operator=(const TVXFileHolder&) = delete;
  TVXFileHolder(TVXFileHolder&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  TVXFileHolder& operator=(TVXFileHolder&& other) noexcept {
    if (this != &other) {
      reset(other.file_);
      other.file_ = nullptr;
    }
    return *this;
  }
  ~TVXFileHolder() { reset(); }

  void reset(IVXFile* adopted = nullptr) {
    IVXFile* old = file_;
    file_ = adopted;
    if (old) old->Release();
  }
  IVXFile* get() const { return file_; }
  IVXFile* operator->() const { return file_; }
  IVXFile& operator*() const { return *file_; }
  explicit operator bool() const { return file_ != nullptr; }

 private:
  IVXFile* file_ = nullptr;
};

// Releases what the holder holds and gives it a new file object with an empty
// path. A zero creator becomes 'VXRE', a zero type 'TEXT'. A null holder does
// nothing.
void CreateVXFile(TVXFileHolder* holder, OSType creator = 0, OSType type = 0);

// The portable part of the file objects: path arithmetic, copying and the
// reference count. The platform class does the disk work.
class TVXFile : public IVXFile, public TVXCountedObject {
 public:
  TVXFile(const TVXFile&) = delete;
  TVXFile& operator=(const TVXFile&) = delete;

  VXStatus Assign(IVXFile& other) override;
  void GetInfo(TVXFileInfo& out) const override { out = info_; }
  bool IsFolder() const override { return info_.isFolder; }
  VXStatus GetKind(uint32_t& kind) override;
  VXStatus GetLength(uint32_t& length) override;
  void GetAccessMode(uint8_t& mode) const override { mode = accessMode_; }
  VXStatus GetVolumeFreeSpace(uint64_t& freeBytes) override;
  void GetName(TVXStringUTF8& out) const override;
  void GetFolderPath(TVXStringUTF8& out) const override;
  void GetPath(TVXStringUTF8& out) const override;
  void GetBaseName(TVXStringUTF8& out) const override;
  void SetName(const TVXStringUTF8& newBaseName) override;
  void GetRelativePath(TVXStringUTF8& out, const TVXStringUTF8& base) const override;
  VXStatus SetRelativePath(const TVXStringUTF8& relative, const TVXStringUTF8& base,
                           bool isFolder) override;
  VXStatus SetKind(uint32_t kind) override;
  VXStatus SetExtension(const TVXStringUTF8& extension) override;
  bool IsSameFile(IVXFile& other) override;
  VXStatus CopyTo(IVXFile& destination, bool resourceForkAsData) override;
  VXStatus CopyTree(IVXFile& destination) override;

  // True for a folder whose name is not ".svn".
  virtual bool IsTraversableFolder();
  // CopyTo(destination, false), then Delete(false) on this file.
  virtual VXStatus MoveTo(IVXFile& destination);

  // The text after the last "." of the path's name; empty when the name has
  // none. Always 0.
  static VXStatus GetExtension(const IVXFile& file, TVXStringUTF8& out);

  // Directory iterators deliver into a file object through this: path and
  // record are taken as they are, with no disk access.
  void TakeListedItem(const TVXStringUTF8& path, const TVXFileInfo& info);

 protected:
  TVXFile();
  ~TVXFile() override;

  // Full 64-bit length of the open fork, and setting it.
  virtual VXStatus GetSize64(uint64_t& size) = 0;
  virtual VXStatus SetSize64(uint64_t size) = 0;

  TVXFileInfo info_;
  uint8_t accessMode_ = kVXAccessReadWrite;
  TVXStringUTF8 path_;  // normalised: "/" separators only
};

// Replaces every "\" and then every ":" of `path` by "/".
void NormalizePathSeparators(TVXStringUTF8& path);
// Deletes, in place, the text after the last "/" (keeping the "/"); a path
// without "/" becomes empty.
void StripLastPathComponent(TVXStringUTF8& path);

// The extension code the iterator's type filter uses: '.' in the top byte and
// the upper-cased extension of at most three characters below it ("photo.jpg"
// gives 0x2E4A5047, "x.ai" 0x2E414900); 0 for a longer extension, a non-ASCII
// one, or none.
uint32_t FileExtensionCode(const TVXStringUTF8& path);

// ---- Directory iteration -----------------------------------------------------

// Walks the items of one folder. The listing is read once, when First is
// called; items that vanish before their turn are skipped. Sidecar files of
// resource forks and Finder information are never reported.
//
//   it->First(f); while (it->HasCurrent()) { ...; it->Next(f); }
class TVXFileIterator {
 public:
  TVXFileIterator(const TVXFileIterator&) = delete;
  TVXFileIterator& operator=(const TVXFileIterator&) = delete;
  virtual ~TVXFileIterator();

  virtual void First(IVXFile& out) = 0;
  virtual void Next(IVXFile& out) = 0;
  virtual bool HasCurrent() const { return hasCurrent_; }

  const TVXStringUTF8& FolderPath() const { return folderPath_; }
  // Only items whose name (UTF-8) the filter accepts are reported; the
  // others are passed over before anything about them is read from the
  // disk (a listing that wants a few names of a large folder pays for
  // those alone). Set before First; null accepts every name.
  void SetNameFilter(bool (*accepts)(const std::string& name)) { nameFilter_ = accepts; }
  // For a walk that wants only the items' names and whether they are
  // folders: an item the listing already names as a plain file or folder is
  // reported without reading anything more about it (its record holds the
  // folder flag alone, no dates, lengths, types or flags), so an item that
  // vanishes after the listing is read may still be reported. Links and
  // items the listing cannot type are read as always, and so is every item
  // under a type filter. Set before First.
  void SetNamesAndKindsOnly(bool only) { namesAndKindsOnly_ = only; }
  // True when the last First read the folder's whole listing: false for a
  // folder that could not be opened or read to the end.
  bool ListedWhole() const { return listedWhole_; }

 protected:
  TVXFileIterator(const TVXStringUTF8& folderPath, const TVXFileKind* typeFilter,
                  bool resolveAliases);

  TVXStringUTF8 folderPath_;
  const TVXFileKind* typeFilter_;  // not owned; null passes every file
  bool (*nameFilter_)(const std::string& name) = nullptr;
  bool hasCurrent_ = false;
  bool resolveAliases_;
  bool namesAndKindsOnly_ = false;
  bool listedWhole_ = false;

 private:
  friend int LiveFileIteratorCount();
  TVXFileIterator* nextLive_ = nullptr;
};

// A new iterator over `folderPath` (a folder path, "/" at the end or not),
// owned by the caller. With a filter only files whose extension code or
// Finder type the kind holds are reported (folders always are). With alias
// resolution a symbolic link is reported as its target.
std::unique_ptr<TVXFileIterator> NewFileIterator(const TVXStringUTF8& folderPath,
                                                 const TVXFileKind* typeFilter = nullptr,
                                                 bool resolveAliases = false);
// The same with the folder in the system encoding.
std::unique_ptr<TVXFileIterator> NewFileIterator(const std::string& folderPath,
                                                 const TVXFileKind* typeFilter = nullptr,
                                                 bool resolveAliases = false);

// The number of iterators alive now (the registry of live iterators).
int LiveFileIteratorCount();
