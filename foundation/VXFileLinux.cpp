#include "foundation/VXFileLinux.h"

#include "foundation/VXFileKinds.h"
#include "foundation/VXFolders.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

namespace bp = bw::platform;

namespace {

VXStatus Mapped(int16_t err) {
  return StatusFromOSErr(err);
}

std::string Utf8(const TVXStringUTF8& s) {
  const char* c = s.CString();
  return c ? std::string(c) : std::string();
}

TVXStringUTF8 FromUtf8(const std::string& s) {
  TVXStringUTF8 t;
  t.SetUTF8(s.c_str());
  return t;
}

bool PathEndsWithSlash(const TVXStringUTF8& path) {
  uint32_t n = path.Length();
  return n > 0 && path.CharAt(n - 1) == u'/';
}

// The information record from what the disk says.
TVXFileInfo RecordFrom(const bp::ItemInfo& item, const bp::FinderInfo& finder) {
  TVXFileInfo info;
  info.isFolder = item.isFolder;
  info.invisible = (finder.flags & bp::kFinderFlagInvisible) != 0;
  info.locked = (finder.flags & bp::kFinderFlagNameLocked) != 0;
  info.created = TVXFileDate::FromUnixSeconds(item.createdUnix);
  info.modified = TVXFileDate::FromUnixSeconds(item.modifiedUnix);
  if (!item.isFolder) {
    info.dataLength = item.dataLength;
    info.resourceLength = item.resourceLength;
    info.fileType = finder.type;
    info.creator = finder.creator;
  }
  return info;
}

bp::ForkOrigin OriginOf(uint8_t origin) {
  return origin == kVXSeekFromMark  ? bp::ForkOrigin::FromMark
         : origin == kVXSeekFromEnd ? bp::ForkOrigin::FromEnd
                                    : bp::ForkOrigin::FromStart;
}

std::string RealPath(const std::string& p) {
  char* r = realpath(p.c_str(), nullptr);
  if (!r) return {};
  std::string out(r);
  free(r);
  return out;
}

}  // namespace

// ---- Factory -----------------------------------------------------------------

void CreateVXFile(TVXFileHolder* holder, OSType creator, OSType type) {
  if (!holder) return;
  holder->reset();
  holder->reset(new (std::nothrow) TLinux_VXFile(creator, type));
}

// ---- TLinux_VXFile ------------------------------------------------------------

TLinux_VXFile::TLinux_VXFile(OSType creator, OSType type) {
  info_.creator = creator ? creator : kVXDefaultFileCreator;
  info_.fileType = type ? type : kVXDefaultFileType;
}

TLinux_VXFile::~TLinux_VXFile() {
  // An object destroyed while open does not leave its descriptor behind.
  if (forkRef_ != 0) bp::CloseFork(forkRef_);
}

std::string TLinux_VXFile::DiskPath() const {
  TVXStringUTF8 p;
  GetPath(p);
  return Utf8(p);
}

void TLinux_VXFile::Refresh() {
  bp::ItemInfo item;
  std::string p = DiskPath();
  if (bp::GetItemInfo(p, &item) != bp::kNoErr) return;  // a new item keeps its values
  if (item.isFolder) {
    info_.fileType = 0;
    info_.creator = 0;
    return;
  }
  bp::FinderInfo finder;
  bp::ReadFinderInfo(p, &finder);
  info_.fileType = finder.type;
  info_.creator = finder.creator;
  info_.dataLength = item.dataLength;
  info_.resourceLength = item.resourceLength;
  if (item.resourceLength != 0 && item.dataLength == 0) useResourceFork_ = true;
}

VXStatus TLinux_VXFile::SetFullPath(const TVXStringUTF8& path, bool isFolder) {
  path_ = path;
  NormalizePathSeparators(path_);
  if (isFolder && path_.Length() > 0 && !PathEndsWithSlash(path_)) path_.AppendChar('/');
  info_.isFolder = isFolder;
  Refresh();
  return kVXNoErr;
}

VXStatus TLinux_VXFile::SetPath(const TVXStringUTF8& path, bool isFolder) {
  if (path.FindChar('/', 0) >= 0) return SetFullPath(path, isFolder);
  TVXStringUTF8 name = path;
  NormalizePathSeparators(name);
  // On a folder path (ending with "/") the name lands inside the folder.
  TVXStringUTF8 full = path_;
  StripLastPathComponent(full);
  full += name;
  return SetFullPath(full, isFolder);
}

VXStatus TLinux_VXFile::SetAccessMode(uint8_t mode) {
  accessMode_ = mode;
  return kVXNoErr;
}

bool TLinux_VXFile::Exists() {
  std::string p = DiskPath();
  return !p.empty() && bp::ItemExists(p);
}

VXStatus TLinux_VXFile::ReadInfo(TVXFileInfo& out) {
  std::string p = DiskPath();
  bp::ItemInfo item;
  if (int16_t err = bp::GetItemInfo(p, &item)) return Mapped(err);
  bp::FinderInfo finder;
  if (int16_t err = bp::ReadFinderInfo(p, &finder)) return Mapped(err);
  info_ = RecordFrom(item, finder);
  out = info_;
  return kVXNoErr;
}

VXStatus TLinux_VXFile::GetFileType(OSType& type) {
  std::string p = DiskPath();
  bool isFolder = false;
  if (p.empty() || !bp::ItemExists(p, &isFolder)) {
    type = kVXUnknownFileType;
    return kVXNoErr;
  }
  if (isFolder) {
    type = 0;
    return kVXNoErr;
  }
  bp::FinderInfo finder;
  if (int16_t err = bp::ReadFinderInfo(p, &finder)) return Mapped(err);
  type = finder.type;
  return kVXNoErr;
}

VXStatus TLinux_VXFile::GetSize64(uint64_t& size) {
  size = 0;
  return Mapped(bp::GetForkSize(forkRef_, &size));
}

VXStatus TLinux_VXFile::GetSize(uint32_t& size) {
  uint64_t full = 0;
  VXStatus status = GetSize64(full);
  size = uint32_t(full);
  return status;
}

VXStatus TLinux_VXFile::GetPosition(uint32_t& position) {
  uint64_t mark = 0;
  VXStatus status = Mapped(bp::GetForkPosition(forkRef_, &mark));
  position = uint32_t(mark);
  return status;
}

VXStatus TLinux_VXFile::Create() {
  std::string p = DiskPath();
  if (!info_.isFolder) {
    if (info_.resourceLength != 0 && info_.dataLength == 0) {
      // A resource-only file: the fork is made with the record's type and
      // creator, and its own result is reported.
      useResourceFork_ = true;
      if (int16_t err = bp::CreateResourceForkItem(p)) return Mapped(err);
      bp::FinderInfo finder;
      bp::ReadFinderInfo(p, &finder);
      finder.type = info_.fileType;
      finder.creator = info_.creator;
      return Mapped(bp::WriteFinderInfo(p, finder));
    }
    useResourceFork_ = false;
    TVXStringUTF8 folder;
    GetFolderPath(folder);
    std::string f = Utf8(folder);
    bool isFolder = false;
    if (!f.empty() && !(bp::ItemExists(f, &isFolder) && isFolder)) return Mapped(bp::kFnfErr);
    return Mapped(bp::CreateFileItem(p));
  }
  return Mapped(bp::CreateFolderItem(p));
}

VXStatus TLinux_VXFile::Delete(bool recursive) {
  Close();
  if (info_.isFolder && recursive) {
    TVXStringUTF8 path;
    GetPath(path);
    return RemoveFileAtPath(path) ? kVXNoErr : kVXErrBadPosition;
  }
  std::string p = DiskPath();
  bool isFolder = false;
  if (p.empty() || !bp::ItemExists(p, &isFolder)) {
    // A dangling link is still an item that can be deleted.
    struct stat st {};
    if (p.empty() || lstat(p.c_str(), &st) != 0) return Mapped(bp::kFnfErr);
  }
  int16_t err = bp::DeleteItem(p);
  if (err == bp::kNoErr) return kVXNoErr;
  if (!isFolder) return unlink(p.c_str()) == 0 ? kVXNoErr : kVXErrGeneral;
  return Mapped(err);
}

VXStatus TLinux_VXFile::MoveToTrash() {
  Close();
  TVXStringUTF8 path;
  GetPath(path);
  return MoveFileToTrash(path) ? kVXNoErr : kVXErrGeneral;
}

VXStatus TLinux_VXFile::Open() {
  if (forkRef_ != 0) return kVXNoErr;
  int permission = accessMode_ == kVXAccessWrite ? 2 : accessMode_ == kVXAccessReadWrite ? 3 : 1;
  int16_t ref = 0;
  int16_t err = bp::OpenFork(
      DiskPath(), useResourceFork_ ? bp::ForkKind::Resource : bp::ForkKind::Data, permission, &ref);
  if (err == bp::kNoErr) forkRef_ = ref;
  return Mapped(err);
}

VXStatus TLinux_VXFile::Close() {
  if (forkRef_ == 0) return kVXNoErr;
  int16_t err = bp::CloseFork(forkRef_);
  forkRef_ = 0;
  return Mapped(err);
}

VXStatus TLinux_VXFile::Flush() {
  return Mapped(bp::FlushVolumeOf(DiskPath()));
}

VXStatus TLinux_VXFile::Rename(const TVXStringUTF8& newName) {
  std::string p = DiskPath();
  if (p.empty() || !bp::ItemExists(p)) return Mapped(bp::kFnfErr);
  // A name must fit a catalog name and must not hold a character the name
  // operations read as a separator (the item could not be addressed again).
  if (newName.Length() == 0 || newName.Length() > 254 || newName.FindFirstOf("/:\\") >= 0)
    return kVXErrGeneral;
  if (int16_t err = bp::RenameItem(p, Utf8(newName))) return Mapped(err);
  bool folder = info_.isFolder && PathEndsWithSlash(path_);
  if (folder) path_.Truncate(path_.Length() - 1);
  StripLastPathComponent(path_);
  path_ += newName;
  if (folder) path_.AppendChar('/');
  return kVXNoErr;
}

VXStatus TLinux_VXFile::Read(void* buffer, uint32_t count, uint32_t* actual) {
  if (forkRef_ == 0) {
    if (actual) *actual = 0;
    return kVXErrBadPosition;
  }
  return Mapped(bp::ReadFork(forkRef_, buffer, count, actual));
}

VXStatus TLinux_VXFile::ReadAt(uint32_t at, void* buffer, uint32_t count, uint32_t* actual) {
  if (forkRef_ == 0) {
    if (actual) *actual = 0;
    return kVXErrBadPosition;
  }
  return Mapped(bp::ReadForkAt(forkRef_, at, buffer, count, actual));
}

VXStatus TLinux_VXFile::Write(const void* buffer, uint32_t count, uint32_t* actual) {
  if (forkRef_ == 0) {
    if (actual) *actual = 0;
    return kVXErrBadPosition;
  }
  return Mapped(bp::WriteFork(forkRef_, buffer, count, actual));
}

VXStatus TLinux_VXFile::Seek(int64_t offset, uint8_t origin) {
  if (origin > kVXSeekFromEnd) return kVXNoErr;
  if (forkRef_ == 0) return kVXErrBadPosition;
  uint64_t saved = 0;
  if (int16_t err = bp::GetForkPosition(forkRef_, &saved)) return Mapped(err);
  bp::ForkOrigin o = OriginOf(origin);
  int16_t err = bp::SetForkPosition(forkRef_, o, offset);
  if (err == bp::kEofErr) {
    // Past the end: the file grows to the requested position.
    err = bp::SetForkPosition(forkRef_, bp::ForkOrigin::FromStart, int64_t(saved));
    if (err == bp::kNoErr) err = bp::SetForkSize(forkRef_, o, offset);
    if (err == bp::kNoErr) err = bp::SetForkPosition(forkRef_, o, offset);
  }
  return Mapped(err);
}

VXStatus TLinux_VXFile::SetSize(uint32_t length) {
  return SetSize64(length);
}

VXStatus TLinux_VXFile::SetSize64(uint64_t size) {
  if (size > uint64_t(INT64_MAX)) return kVXErrParameter;
  return Mapped(bp::SetForkSize(forkRef_, bp::ForkOrigin::FromStart, int64_t(size)));
}

VXStatus TLinux_VXFile::SetFileType(OSType type) {
  info_.fileType = type;
  std::string p = DiskPath();
  if (p.empty() || !bp::ItemExists(p)) return kVXNoErr;  // kept in the object only
  bp::FinderInfo finder;
  if (int16_t err = bp::ReadFinderInfo(p, &finder)) return Mapped(err);
  finder.type = type;
  return Mapped(bp::WriteFinderInfo(p, finder));
}

VXStatus TLinux_VXFile::WriteTypeAndCreator() {
  std::string p = DiskPath();
  bp::FinderInfo finder;
  if (int16_t err = bp::ReadFinderInfo(p, &finder)) return Mapped(err);
  finder.type = info_.fileType;
  finder.creator = info_.creator;
  return Mapped(bp::WriteFinderInfo(p, finder));
}

VXStatus TLinux_VXFile::SetInfo(const TVXFileInfo& info) {
  info_ = info;
  std::string p = DiskPath();
  bp::FinderInfo finder;
  if (int16_t err = bp::ReadFinderInfo(p, &finder)) return Mapped(err);
  auto flag = [&](uint16_t bit, bool on) {
    finder.flags = uint16_t(on ? (finder.flags | bit) : (finder.flags & ~bit));
  };
  flag(bp::kFinderFlagInvisible, info.invisible);
  flag(bp::kFinderFlagNameLocked, info.locked);
  finder.type = info.fileType;
  finder.creator = info.creator;
  int16_t err = bp::WriteFinderInfo(p, finder);
  // The creation date cannot be set on Linux; a zero date means "unset".
  if (err == bp::kNoErr && !info.modified.IsZero())
    err = bp::SetModifiedTime(p, info.modified.ToUnixSeconds());
  return Mapped(err);
}

// ---- Directory iteration --------------------------------------------------------

std::unique_ptr<TVXFileIterator> NewFileIterator(const TVXStringUTF8& folderPath,
                                                 const TVXFileKind* typeFilter,
                                                 bool resolveAliases) {
  return std::make_unique<TLinux_VXFileIterator>(folderPath, typeFilter, resolveAliases);
}

std::unique_ptr<TVXFileIterator> NewFileIterator(const std::string& folderPath,
                                                 const TVXFileKind* typeFilter,
                                                 bool resolveAliases) {
  return NewFileIterator(TVXStringUTF8(folderPath), typeFilter, resolveAliases);
}

TLinux_VXFileIterator::TLinux_VXFileIterator(const TVXStringUTF8& folderPath,
                                             const TVXFileKind* typeFilter, bool resolveAliases)
    : TVXFileIterator(folderPath, typeFilter, resolveAliases) {
  TVXStringUTF8 p = folderPath;
  NormalizePathSeparators(p);
  folder_ = Utf8(p);
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

void TLinux_VXFileIterator::First(IVXFile& out) {
  hasCurrent_ = false;
  listedWhole_ = false;
  items_.clear();
  nextIndex_ = 0;
  folderRealKnown_ = false;
  folderSearchable_ = -1;
  if (folder_.empty()) return;
  // A missing item or a file fails the listing as it would fail an
  // existence check. A folder that cannot be read (to the end) lists what
  // was read.
  listedWhole_ = bp::ListFolderItems(folder_, items_);
  // Catalog order: by name ignoring case, byte order between equals.
  std::sort(items_.begin(), items_.end(), [](const bp::ListedItem& a, const bp::ListedItem& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  Step(out);
}

void TLinux_VXFileIterator::Next(IVXFile& out) {
  hasCurrent_ = false;
  Step(out);
}

const std::string& TLinux_VXFileIterator::FolderReal() {
  if (!folderRealKnown_) {
    folderReal_ = RealPath(folder_);
    folderRealKnown_ = true;
  }
  return folderReal_;
}

bool TLinux_VXFileIterator::FolderSearchable() {
  if (folderSearchable_ < 0)
    folderSearchable_ = faccessat(AT_FDCWD, folder_.c_str(), X_OK, AT_EACCESS) == 0 ? 1 : 0;
  return folderSearchable_ == 1;
}

void TLinux_VXFileIterator::Step(IVXFile& out) {
  hasCurrent_ = false;
  while (nextIndex_ < items_.size()) {
    const bp::ListedItem& listed = items_[nextIndex_++];
    const std::string& name = listed.name;
    if (nameFilter_ != nullptr && !nameFilter_(name)) continue;
    TVXStringUTF8 uname = FromUtf8(name);
    if (uname.Length() == 0) continue;  // not UTF-8: no path could name it
    std::string full = folder_ + name;
    const bool typed = listed.kind == bp::ListedKind::Folder || listed.kind == bp::ListedKind::File;
    // A path too long to look up is left to the information read, which
    // fails on it.
    if (namesAndKindsOnly_ && typed && typeFilter_ == nullptr && full.size() < PATH_MAX) {
      // What the item's information read would decide here is whether it
      // can be looked up at all: the folder's search permission answers
      // that for every item at once.
      if (!FolderSearchable()) continue;
      TVXFileInfo info;
      info.isFolder = listed.kind == bp::ListedKind::Folder;
      TVXStringUTF8 upath = FromUtf8(full);
      if (info.isFolder) upath.AppendChar('/');
      currentIsFolder_ = info.isFolder;
      if (auto* file = dynamic_cast<TVXFile*>(&out))
        file->TakeListedItem(upath, info);
      else
        out.SetFullPath(upath, info.isFolder);
      hasCurrent_ = true;
      return;
    }
    bp::ItemInfo item;
    if (bp::GetItemInfo(full, &item) != bp::kNoErr) continue;  // gone, or a dangling link
    bp::FinderInfo finder;
    bp::ReadFinderInfo(full, &finder);
    std::string path = full;

    // The listing tells a link from other items; only an item it could
    // not type is asked.
    struct stat st {};
    const bool link = listed.kind == bp::ListedKind::Link ||
                      (listed.kind == bp::ListedKind::Unknown && lstat(full.c_str(), &st) == 0 &&
                       S_ISLNK(st.st_mode));
    if (link) {
      std::string target = RealPath(full);
      if (target.empty()) continue;
      const std::string& folderReal = FolderReal();
      bool enclosing =
          item.isFolder && !folderReal.empty() &&
          (folderReal == target || folderReal.rfind(target + "/", 0) == 0 || target == "/");
      if (enclosing) {
        // A link to an enclosing folder: never followed.
        if (!resolveAliases_) continue;
        path.clear();
      } else if (resolveAliases_) {
        path = target;
      }
    }

    TVXStringUTF8 upath = FromUtf8(path);
    if (!path.empty() && item.isFolder && path.back() != '/') upath.AppendChar('/');
    TVXFileInfo info = RecordFrom(item, finder);
    if (!item.isFolder && typeFilter_ && !typeFilter_->HasType(FileExtensionCode(upath)) &&
        !typeFilter_->HasType(info.fileType))
      continue;

    currentIsFolder_ = item.isFolder;
    if (auto* file = dynamic_cast<TVXFile*>(&out))
      file->TakeListedItem(upath, info);
    else
      out.SetFullPath(upath, item.isFolder);
    hasCurrent_ = true;
    return;
  }
}
