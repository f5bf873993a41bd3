// The portable part of the file objects: path arithmetic, copying and the
// reference count.
#include "foundation/VXFile.h"

#include "foundation/VXFileKinds.h"
#include "foundation/VXVolume.h"

#include <new>

namespace {

constexpr int64_t kUnixEpochSince1904 = 2082844800;

TVXStringUTF8 Slash() {
  return TVXStringUTF8('/');
}

// The position just after the last "/" of the text, 0 when there is none.
uint32_t AfterLastSlash(const TVXStringUTF8& path) {
  int32_t s = path.FindLastChar('/');
  return s < 0 ? 0 : uint32_t(s) + 1;
}

// Replaces the text after the last "/" of `path` by `name` (the whole path
// when it has no "/").
void ReplaceLastComponent(TVXStringUTF8& path, const TVXStringUTF8& name) {
  uint32_t start = AfterLastSlash(path);
  path.Truncate(start);
  path += name;
}

bool EndsWithSlash(const TVXStringUTF8& path) {
  uint32_t n = path.Length();
  return n > 0 && path.CharAt(n - 1) == u'/';
}

}  // namespace

// ---- Dates and records ------------------------------------------------------

TVXFileDate TVXFileDate::FromSecondsSince1904(int64_t seconds) {
  TVXFileDate d;
  if (seconds <= 0) return d;
  d.highSeconds = uint32_t(uint64_t(seconds) >> 32) & 0xFFFF;
  d.lowSeconds = uint32_t(uint64_t(seconds));
  return d;
}

TVXFileDate TVXFileDate::FromUnixSeconds(int64_t unixSeconds) {
  return FromSecondsSince1904(unixSeconds + kUnixEpochSince1904);
}

int64_t TVXFileDate::ToUnixSeconds() const {
  return SecondsSince1904() - kUnixEpochSince1904;
}

void ClearFileLocation(TVXFileInfo& info) {
  info = TVXFileInfo{};
}

// ---- Path helpers -----------------------------------------------------------

void NormalizePathSeparators(TVXStringUTF8& path) {
  path.ReplaceChar('\\', '/', 0);
  path.ReplaceChar(':', '/', 0);
}

void StripLastPathComponent(TVXStringUTF8& path) {
  path.Truncate(AfterLastSlash(path));
}

uint32_t FileExtensionCode(const TVXStringUTF8& path) {
  int32_t d = path.FindLastChar('.');
  int32_t s = path.FindLastChar('/');
  int32_t n = int32_t(path.Length());
  if (d < 0 || d <= s || d < n - 4) return 0;
  uint32_t code = 0x2E000000;
  int shift = 16;
  for (int32_t i = d + 1; i < n; ++i, shift -= 8) {
    char16_t c = path.CharAt(uint32_t(i));
    if (c > 0x7F) return 0;
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    code |= uint32_t(c) << shift;
  }
  return code;
}

// ---- TVXFile ----------------------------------------------------------------

TVXFile::TVXFile() = default;
TVXFile::~TVXFile() = default;

VXStatus TVXFile::Assign(IVXFile& other) {
  TVXStringUTF8 path;
  other.GetPath(path);
  uint8_t mode = kVXAccessReadWrite;
  other.GetAccessMode(mode);
  VXStatus status = SetPath(path, other.IsFolder());
  accessMode_ = mode;
  return status;
}

VXStatus TVXFile::GetKind(uint32_t& kind) {
  const TVXFileKindList* registry = GetFileKindRegistry();
  if (!registry) return kVXErrBadPosition;
  OSType type = 0;
  GetFileType(type);
  const TVXFileKind* found = FindFileKindByType(*registry, type);
  if (!found) return kVXErrBadPosition;
  kind = found->GetId();
  return kVXNoErr;
}

VXStatus TVXFile::SetKind(uint32_t kind) {
  const TVXFileKindList* registry = GetFileKindRegistry();
  const TVXFileKind* found = registry ? FindFileKindById(*registry, kind) : nullptr;
  if (!found) return kVXErrBadPosition;
  OSType type = 0;
  if (VXStatus status = GetFileType(type)) return status;
  if (found->TypeCount() != 0 && !found->HasType(type)) return SetFileType(found->TypeAt(0));
  return kVXNoErr;
}

// The length of the open fork, with GetSize's status (a failure is reported,
// not turned into success).
VXStatus TVXFile::GetLength(uint32_t& length) {
  return GetSize(length);
}

VXStatus TVXFile::GetVolumeFreeSpace(uint64_t& freeBytes) {
  std::unique_ptr<TVXVolume> volume = NewVolume();
  if (!volume) return kVXErrNoMemory;
  VXStatus status = volume->InitFromFile(*this);
  freeBytes = volume->GetFreeBytes();
  return status;
}

void TVXFile::GetPath(TVXStringUTF8& out) const {
  out = path_;
  NormalizePathSeparators(out);
}

void TVXFile::GetName(TVXStringUTF8& out) const {
  GetPath(out);
  if (info_.isFolder) {
    uint32_t n = out.Length();
    int32_t s = n >= 2 ? out.FindLastFrom(Slash(), int32_t(n) - 2) : -1;
    if (s >= 0) out.Delete(0, uint32_t(s) + 1);
    if (EndsWithSlash(out)) out.Truncate(out.Length() - 1);
  } else {
    out.Delete(0, AfterLastSlash(out));
  }
}

void TVXFile::GetFolderPath(TVXStringUTF8& out) const {
  GetPath(out);
  int32_t s = out.FindLastChar('/');
  if (s < 0)
    out.Clear();
  else
    out.Truncate(uint32_t(s) + 1);
}

void TVXFile::GetBaseName(TVXStringUTF8& out) const {
  GetName(out);
  out.RemoveExtension();
}

VXStatus TVXFile::GetExtension(const IVXFile& file, TVXStringUTF8& out) {
  out.Clear();
  TVXStringUTF8 path;
  file.GetPath(path);
  int32_t d = path.FindLastChar('.');
  int32_t s = path.FindLastChar('/');
  if (d >= 0 && d > s) out = path.Substring(uint32_t(d) + 1, path.Length() - uint32_t(d) - 1);
  return kVXNoErr;
}

void TVXFile::SetName(const TVXStringUTF8& newBaseName) {
  TVXStringUTF8 name;
  GetName(name);
  TVXStringUTF8 extension;
  int32_t d = name.FindLastChar('.');
  if (d >= 0) extension = name.Substring(uint32_t(d), name.Length() - uint32_t(d));
  bool folder = info_.isFolder && EndsWithSlash(path_);
  if (folder) path_.Truncate(path_.Length() - 1);
  ReplaceLastComponent(path_, newBaseName);
  path_ += extension;
  if (folder) path_ += Slash();
}

void TVXFile::GetRelativePath(TVXStringUTF8& out, const TVXStringUTF8& base) const {
  GetPath(out);
  uint32_t n = base.Length();
  if (n == 0 || out.Length() < n) return;
  if (out.Substring(0, n).EqualsIgnoreCase(base)) out.Delete(0, n - 1);
}

VXStatus TVXFile::SetRelativePath(const TVXStringUTF8& relative, const TVXStringUTF8& base,
                                  bool isFolder) {
  TVXStringUTF8 rel = relative;
  NormalizePathSeparators(rel);
  TVXStringUTF8 path;
  if (rel.CharAt(0) == u'/') {
    path = base;
    if (path.Length() > 0) path.Truncate(path.Length() - 1);
    path += rel;
  } else {
    path = rel;
  }
  return SetPath(path, isFolder);
}

VXStatus TVXFile::SetExtension(const TVXStringUTF8& extension) {
  int32_t d = path_.FindLastChar('.');
  int32_t s = path_.FindLastChar('/');
  if (d < 0 || d <= s)
    path_.AppendChar('.');
  else
    path_.Truncate(uint32_t(d) + 1);
  path_ += extension;
  return kVXNoErr;
}

bool TVXFile::IsSameFile(IVXFile& other) {
  TVXStringUTF8 a, b;
  GetPath(a);
  other.GetPath(b);
  return a == b;
}

bool TVXFile::IsTraversableFolder() {
  if (!info_.isFolder) return false;
  TVXStringUTF8 name;
  GetName(name);
  return name != TVXStringUTF8(".svn");
}

void TVXFile::TakeListedItem(const TVXStringUTF8& path, const TVXFileInfo& info) {
  info_ = info;
  path_ = path;
  NormalizePathSeparators(path_);
  if (info_.isFolder && path_.Length() > 0 && !EndsWithSlash(path_)) path_ += Slash();
}

// ---- Copying ----------------------------------------------------------------

VXStatus TVXFile::CopyTo(IVXFile& destination, bool resourceForkAsData) {
  uint8_t savedOwnMode = accessMode_;
  uint8_t savedDestMode = kVXAccessReadWrite;
  destination.GetAccessMode(savedDestMode);
  destination.SetAccessMode(kVXAccessWrite);
  accessMode_ = kVXAccessRead;

  VXStatus status = kVXNoErr;
  bool openedDest = false, openedSelf = false;
  char* buffer = nullptr;

  auto finish = [&]() {
    delete[] buffer;
    if (openedDest) destination.Close();
    if (openedSelf) Close();
    accessMode_ = savedOwnMode;
    destination.SetAccessMode(savedDestMode);
    uint32_t kind = 0;
    if (GetKind(kind) == kVXNoErr) destination.SetKind(kind);
    return status;
  };

  if (!destination.Exists()) {
    TVXFileInfo record;
    record.isFolder = info_.isFolder;
    record.dataLength = info_.dataLength;
    record.resourceLength = info_.resourceLength;
    record.fileType = info_.fileType;
    record.creator = info_.creator;
    if (resourceForkAsData && record.resourceLength != 0) {
      record.dataLength = record.resourceLength;
      record.resourceLength = 0;
    }
    // The new item is made after the record: a resource-only source gives a
    // resource-only copy unless its fork is to become the data.
    if (auto* dest = dynamic_cast<TVXFile*>(&destination)) {
      dest->info_.dataLength = record.dataLength;
      dest->info_.resourceLength = record.resourceLength;
    }
    status = destination.Create();
    if (status != kVXNoErr) return finish();
    destination.SetInfo(record);
  }

  if (!destination.IsOpen()) {
    status = destination.Open();
    if (status != kVXNoErr) return finish();
    openedDest = true;
  }
  if (!IsOpen()) {
    status = Open();
    if (status != kVXNoErr) return finish();
    openedSelf = true;
  }

  uint64_t remaining = 0;
  status = GetSize64(remaining);
  if (status != kVXNoErr) return finish();

  uint32_t bufferSize = 16384;
  while (!buffer) {
    buffer = new (std::nothrow) char[bufferSize];
    if (buffer || bufferSize <= 512) break;
    bufferSize /= 2;
  }
  if (!buffer) {
    status = kVXErrNoMemory;
    return finish();
  }

  status = destination.Seek(0, kVXSeekFromStart);
  if (status == kVXNoErr) status = Seek(0, kVXSeekFromStart);

  uint64_t copied = 0;
  while (status == kVXNoErr && remaining != 0) {
    uint32_t want = remaining < bufferSize ? uint32_t(remaining) : bufferSize;
    uint32_t got = 0;
    status = Read(buffer, want, &got);
    if (status == kVXNoErr || (status == kVXErrEndOfFile && got > 0)) {
      VXStatus readStatus = status;
      status = destination.Write(buffer, got, nullptr);
      if (status == kVXNoErr && readStatus == kVXErrEndOfFile) status = kVXErrEndOfFile;
    }
    remaining -= got;
    copied += got;
  }
  // An existing destination longer than the source must not keep its tail.
  // (Cut at the end, not at the start, so that a file copied onto itself
  // keeps its content.)
  if (status == kVXNoErr) {
    if (auto* dest = dynamic_cast<TVXFile*>(&destination))
      status = dest->SetSize64(copied);
    else if (copied <= UINT32_MAX)
      status = destination.SetSize(uint32_t(copied));
  }
  return finish();
}

VXStatus TVXFile::CopyTree(IVXFile& destination) {
  if (!Exists() || IsFolder() != destination.IsFolder()) return kVXErrKindMismatch;
  if (!IsFolder()) return CopyTo(destination, false);

  // A folder copied into itself would never end.
  TVXStringUTF8 source, target;
  GetPath(source);
  destination.GetPath(target);
  if (target.Length() >= source.Length() && target.Substring(0, source.Length()) == source)
    return kVXErrGeneral;

  if (!destination.Exists()) destination.Create();

  TVXFileHolder childDest, childSource;
  CreateVXFile(&childDest);
  CreateVXFile(&childSource);
  if (!childDest || !childSource) return kVXErrNoMemory;
  std::unique_ptr<TVXFileIterator> it = NewFileIterator(source, nullptr, false);
  VXStatus status = kVXNoErr;
  for (it->First(*childSource); it->HasCurrent(); it->Next(*childSource)) {
    TVXStringUTF8 name;
    childSource->GetName(name);
    childDest->SetPath(target + name, childSource->IsFolder());
    status = childSource->CopyTree(*childDest);
    if (status != kVXNoErr) break;
  }
  return status;
}

VXStatus TVXFile::MoveTo(IVXFile& destination) {
  VXStatus status = CopyTo(destination, false);
  if (status != kVXNoErr) return status;
  return Delete(false);
}

// ---- The registry of live iterators ------------------------------------------

namespace {
TVXFileIterator*& LiveIterators() {
  static TVXFileIterator* head = nullptr;
  return head;
}
}  // namespace

TVXFileIterator::TVXFileIterator(const TVXStringUTF8& folderPath, const TVXFileKind* typeFilter,
                                 bool resolveAliases)
    : folderPath_(folderPath), typeFilter_(typeFilter), resolveAliases_(resolveAliases) {
  nextLive_ = LiveIterators();
  LiveIterators() = this;
}

TVXFileIterator::~TVXFileIterator() {
  for (TVXFileIterator** p = &LiveIterators(); *p; p = &(*p)->nextLive_) {
    if (*p == this) {
      *p = nextLive_;
      break;
    }
  }
}

int LiveFileIteratorCount() {
  int n = 0;
  for (TVXFileIterator* p = LiveIterators(); p; p = p->nextLive_) ++n;
  return n;
}
