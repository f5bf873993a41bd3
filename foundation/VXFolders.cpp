#include "foundation/VXFolders.h"

#include "foundation/VXFile.h"
#include "foundation/VXVolume.h"
#include "platform/os/filetree.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"
#include "platform/os/real_path.h"
#include "platform/os/text.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>

using bw::platform::kFnfErr;
using bw::platform::kNoErr;
using bw::platform::kNotAFileErr;
using bw::platform::kParamErr;

namespace {

constexpr OSErr kBadNameErr = -37;       // bdNamErr
constexpr OSErr kNotAFolderErr = -1407;  // the item is not a folder
constexpr uint32_t kRootFolderID = 2;
constexpr uint32_t kRootParentID = 1;
constexpr size_t kListingBatch = 10;

// ---- Node ids -----------------------------------------------------------------

struct NodeTable {
  std::map<std::pair<dev_t, ino_t>, uint32_t> ids;
  std::map<uint32_t, std::string> paths;
  uint32_t next = 100;
};

NodeTable& Nodes() {
  static NodeTable table;
  return table;
}

struct AppPathCache {
  bool made = false;
  TVXStringUTF8 bundle;
  TVXStringUTF8 executable;
};

AppPathCache& AppPaths() {
  static AppPathCache cache;
  return cache;
}

// ---- References ----------------------------------------------------------------

OSErr MakeRef(const std::string& path, FSRef* out, bool* isFolder) {
  if (out == nullptr) return kParamErr;
  if (path.empty()) return kFnfErr;
  struct stat st {};
  if (const int error = bw::platform::StatRealPath(path, &st, &out->path); error != 0)
    return bw::platform::OSErrFromErrno(error);
  out->device = st.st_dev;
  out->inode = st.st_ino;
  if (isFolder != nullptr) *isFolder = S_ISDIR(st.st_mode);
  return kNoErr;
}

// The item's status when the reference still names it.
OSErr Check(const FSRef& ref, struct stat* st) {
  if (ref.path.empty()) return kFnfErr;
  if (stat(ref.path.c_str(), st) != 0) return bw::platform::OSErrFromErrno(errno);
  if (st->st_dev != ref.device || st->st_ino != ref.inode) return kFnfErr;
  return kNoErr;
}

std::string ParentPathOf(const std::string& path) {
  if (path == "/") return path;
  const size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsVolumeRoot(const FSRef& ref) {
  std::string mountPoint;
  return GetVolumeTable().MountPointOfPath(ref.path, &mountPoint) == 0 && mountPoint == ref.path;
}

uint32_t NodeIDOf(const FSRef& ref) {
  if (IsVolumeRoot(ref)) return kRootFolderID;
  NodeTable& t = Nodes();
  auto [it, added] = t.ids.try_emplace({ref.device, ref.inode}, t.next);
  if (added) ++t.next;
  t.paths[it->second] = ref.path;
  return it->second;
}

std::string LastComponent(const std::string& path) {
  if (path == "/") return path;
  return path.substr(path.rfind('/') + 1);
}

// A name in the system encoding, length first, cut to `capacity` bytes on a
// character boundary; false when it cannot be represented.
bool ToShortName(const std::string& utf8, unsigned char* out, size_t capacity) {
  TVXStringUTF8 s;
  s.SetUTF8(utf8.c_str());
  const std::string bytes = s.ToStdString();
  if (bytes.empty() && !utf8.empty()) return false;
  size_t n = std::min(bytes.size(), capacity);
  if (bw::platform::SystemEncodingIsDoubleByte() && n < bytes.size()) {
    // Do not end on the first byte of a two-byte character.
    size_t i = 0;
    while (i < n) i += bw::platform::IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    if (i > n) n -= 1;
  }
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, bytes.data(), n);
  return true;
}

OSErr FillSpec(const FSRef& ref, FSSpec* out) {
  *out = FSSpec{};
  int16_t vRefNum = 0;
  const OSErr err = GetVolumeTable().RefNumOfPath(ref.path, &vRefNum);
  if (err != kNoErr) return err;
  out->vRefNum = vRefNum;
  std::string name;
  if (IsVolumeRoot(ref)) {
    out->parID = static_cast<int32_t>(kRootParentID);
    TVXVolumeParameters p;
    if (GetVolumeTable().GetParameters(vRefNum, &p) == kNoErr) name = p.name;
  } else {
    FSRef parent;
    const OSErr perr = MakeRef(ParentPathOf(ref.path), &parent, nullptr);
    if (perr != kNoErr) return perr;
    out->parID = static_cast<int32_t>(NodeIDOf(parent));
    name = LastComponent(ref.path);
  }
  return ToShortName(name, out->name, 63) ? kNoErr : kBadNameErr;
}

UTCDateTime DateFromUnix(int64_t seconds, long nanoseconds) {
  const int64_t s = seconds + kVXSecondsFrom1904To1970;
  UTCDateTime d;
  d.highSeconds = static_cast<uint16_t>((s >> 32) & 0xFFFF);
  d.lowSeconds = static_cast<uint32_t>(s & 0xFFFFFFFF);
  d.fraction = static_cast<uint16_t>((int64_t(nanoseconds) * 65536) / 1000000000);
  return d;
}

// ---- Names ----------------------------------------------------------------------

const char* EncodingNameForHint(uint32_t hint) {
  return hint == kVXTextEncodingUnknown ? bw::platform::SystemEncodingName().c_str() : "MACINTOSH";
}

bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == size_t(-1) || srcLeft != 0) return false;
  out.resize(out.size() - dstLeft);
  return true;
}

}  // namespace

OSErr GetUTCDateTime(UTCDateTime* out) {
  if (out == nullptr) return kParamErr;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  *out = DateFromUnix(now.tv_sec, now.tv_nsec);
  return kNoErr;
}

OSErr PathToFSRef(const TVXStringUTF8& path, FSRef* out, bool* isFolder) {
  return MakeRef(path.UTF8CString(), out, isFolder);
}

OSErr MakeFSRefInFolder(const FSRef& folder, const TVXStringUTF8& name, FSRef* out) {
  TVXStringUTF8 path;
  if (!FSRefToFolderPath(path, folder)) return kFnfErr;
  path += name;
  return PathToFSRef(path, out, nullptr);
}

OSErr FSRefToPath(const FSRef& ref, TVXStringUTF8& out) {
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) {
    out.Clear();
    return err;
  }
  out.SetUTF8(ref.path.c_str());
  return kNoErr;
}

bool FSRefToFolderPath(TVXStringUTF8& out, const FSRef& ref) {
  // One look at the item answers both whether it is still there and
  // whether it is a folder.
  struct stat st {};
  if (Check(ref, &st) != kNoErr) {
    out.Clear();
    return false;
  }
  out.SetUTF8(ref.path.c_str());
  if (S_ISDIR(st.st_mode) && ref.path != "/") out.AppendUniChar(u'/');
  return true;
}

OSErr PathToFSSpec(const char* utf8Path, FSSpec* out, bool* isFolder) {
  if (out == nullptr) return kParamErr;
  FSRef ref;
  const OSErr err = MakeRef(utf8Path != nullptr ? utf8Path : "", &ref, isFolder);
  if (err != kNoErr) return err;
  return FillSpec(ref, out);
}

FSSpec ToFSSpec(const TVXStringUTF8& path) {
  FSSpec spec;
  if (PathToFSSpec(path.UTF8CString(), &spec, nullptr) != kNoErr) spec = FSSpec{};
  return spec;
}

bool FSRefExists(const FSRef& ref) {
  struct stat st {};
  return Check(ref, &st) == kNoErr;
}

OSErr GetParentFolderRef(const FSRef& ref, FSRef* out) {
  if (out == nullptr) return kParamErr;
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  if (IsVolumeRoot(ref)) {
    *out = FSRef{};
    return kNoErr;
  }
  return MakeRef(ParentPathOf(ref.path), out, nullptr);
}

OSErr GetParentFSRef(const FSRef& ref, FSRef* out) {
  if (out == nullptr) return kParamErr;
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  return MakeRef(ParentPathOf(ref.path), out, nullptr);
}

OSErr GetFSRefNodeInfo(const FSRef& ref, uint32_t* nodeID, bool* isFolder) {
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  if (nodeID != nullptr) *nodeID = NodeIDOf(ref);
  if (isFolder != nullptr) *isFolder = S_ISDIR(st.st_mode);
  return kNoErr;
}

OSErr GetVolumeOfFSRef(const FSRef& ref, int16_t* vRefNum) {
  if (vRefNum == nullptr) return kParamErr;
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  return GetVolumeTable().RefNumOfPath(ref.path, vRefNum);
}

OSErr GetFinderInfo(const FSRef& ref, FileInfo* info, ExtendedFileInfo* extended, bool* isFolder) {
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  const bool folder = S_ISDIR(st.st_mode);
  if (info != nullptr) {
    bw::platform::FinderInfo fi;
    const OSErr rerr = bw::platform::ReadFinderInfo(ref.path, &fi);
    if (rerr != kNoErr) return rerr;
    *info = FileInfo{};
    if (!folder) {
      info->fileType = fi.type;
      info->fileCreator = fi.creator;
    }
    info->finderFlags = fi.flags;
  }
  if (extended != nullptr) *extended = ExtendedFileInfo{};
  if (isFolder != nullptr) *isFolder = folder;
  return kNoErr;
}

OSErr GetAccessInfo(const FSRef& ref, uint8_t* userPrivileges, FSPermissionInfo* permissions) {
  struct stat st {};
  const OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  if (userPrivileges != nullptr) {
    uint8_t p = 0;
    const bool folder = S_ISDIR(st.st_mode);
    if (access(ref.path.c_str(), R_OK) != 0)
      p |= folder ? (kVXNoSeeFolderMask | kVXNoSeeFilesMask) : kVXNoSeeFilesMask;
    if (access(ref.path.c_str(), W_OK) != 0) p |= kVXNoMakeChangesMask;
    if (st.st_uid != geteuid()) p |= kVXNotOwnerMask;
    *userPrivileges = p;
  }
  if (permissions != nullptr) {
    *permissions = FSPermissionInfo{};
    permissions->userID = st.st_uid;
    permissions->groupID = st.st_gid;
    permissions->mode = static_cast<uint16_t>(st.st_mode & 0xFFFF);
    uint8_t access = 0;
    if (::access(ref.path.c_str(), R_OK) == 0) access |= 4;
    if (::access(ref.path.c_str(), W_OK) == 0) access |= 2;
    if (::access(ref.path.c_str(), X_OK) == 0) access |= 1;
    permissions->userAccess = access;
  }
  return kNoErr;
}

OSErr SetFinderTypeCreator(const FSRef& ref, OSType creator, OSType type) {
  struct stat st {};
  OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  if (S_ISDIR(st.st_mode)) return kNotAFileErr;
  bw::platform::FinderInfo fi;
  err = bw::platform::ReadFinderInfo(ref.path, &fi);
  if (err != kNoErr) return err;
  if (type != 0) fi.type = type;
  if (creator != 0) fi.creator = creator;
  err = bw::platform::WriteFinderInfo(ref.path, fi);
  if (err == kNoErr) BumpContentModDate(ref);
  return err;
}

OSErr BumpContentModDate(const FSRef& ref) {
  struct stat st {};
  OSErr err = Check(ref, &st);
  if (err != kNoErr) return err;
  const UTCDateTime stored = DateFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  UTCDateTime now;
  err = GetUTCDateTime(&now);
  if (err != kNoErr) return err;
  // Within the stored second the date still moves: one second on.
  if (now.highSeconds == stored.highSeconds && now.lowSeconds == stored.lowSeconds) {
    if (++now.lowSeconds == 0) ++now.highSeconds;
  }
  const int64_t seconds1904 = (int64_t(now.highSeconds) << 32) | now.lowSeconds;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds1904 - kVXSecondsFrom1904To1970);
  times[1].tv_nsec = static_cast<long>((int64_t(now.fraction) * 1000000000) / 65536);
  if (utimensat(AT_FDCWD, ref.path.c_str(), times, 0) != 0)
    return bw::platform::OSErrFromErrno(errno);
  // Nobody on this system listens for folder-changed notes.
  return kNoErr;
}

OSErr MakeFSRef(int16_t vRefNum, int32_t dirID, const unsigned char* name, FSRef* out) {
  if (out == nullptr) return kParamErr;
  std::string folder;
  if (dirID == static_cast<int32_t>(kRootFolderID)) {
    const OSErr err = GetVolumeTable().GetMountPoint(vRefNum, &folder);
    if (err != kNoErr) return err;
  } else {
    auto it = Nodes().paths.find(static_cast<uint32_t>(dirID));
    if (it == Nodes().paths.end()) return bw::platform::kDirNFErr;
    folder = it->second;
  }
  std::string path = folder;
  if (name != nullptr && name[0] != 0) {
    TVXStringUTF8 n(name);
    if (n.Length() == 0) return kBadNameErr;
    if (path.back() != '/') path += '/';
    path += n.UTF8CString();
  }
  return MakeRef(path, out, nullptr);
}

OSErr GetPOSIXPathOfLocation(int16_t vRefNum, int32_t dirID, const unsigned char* name,
                             char* buffer, uint32_t bufferSize) {
  if (buffer == nullptr) return kParamErr;
  FSRef ref;
  OSErr err = MakeFSRef(vRefNum, dirID, name, &ref);
  if (err != kNoErr) return err;
  TVXStringUTF8 path;
  err = FSRefToPath(ref, path);
  if (err == kNoErr && !path.GetFileSystemRepresentation(buffer, bufferSize)) return kParamErr;
  return err;
}

OSErr UnicodeNameToHFSName(uint32_t length, const char16_t* characters, uint32_t encodingHint,
                           unsigned char* out) {
  if (out == nullptr) return kParamErr;
  out[0] = 0;
  if (length == 0) return kNoErr;
  if (characters == nullptr) return kParamErr;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return kBadNameErr;
  const icu::UnicodeString composed =
      nfc->normalize(icu::UnicodeString(characters, static_cast<int32_t>(length)), status);
  std::string utf8;
  if (U_FAILURE(status) || !bw::platform::UnicodeToUTF8(composed, utf8)) return kBadNameErr;
  std::string bytes;
  if (!Iconv(EncodingNameForHint(encodingHint), "UTF-8", utf8, bytes) || bytes.size() > 255)
    return kBadNameErr;
  out[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(out + 1, bytes.data(), bytes.size());
  return kNoErr;
}

OSErr HFSNameToUnicodeName(const unsigned char* name, uint32_t encodingHint, HFSUniStr255* out) {
  if (out == nullptr) return kParamErr;
  *out = HFSUniStr255{};
  if (name == nullptr || name[0] == 0) return kNoErr;
  std::string utf8;
  if (!Iconv("UTF-8", EncodingNameForHint(encodingHint),
             std::string(reinterpret_cast<const char*>(name + 1), name[0]), utf8))
    return kBadNameErr;
  bw::platform::PlatformString text;
  if (!bw::platform::UTF8ToUnicode(utf8.data(), utf8.size(), text)) return kBadNameErr;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return kBadNameErr;
  const icu::UnicodeString decomposed = nfd->normalize(text, status);
  if (U_FAILURE(status) || decomposed.length() > 255) return kBadNameErr;
  out->length = static_cast<uint16_t>(decomposed.length());
  decomposed.extract(0, decomposed.length(), out->unicode);
  return kNoErr;
}

OSErr GetFolderContents(const FSRef& folder, std::vector<FSRef>* out, uint32_t* count,
                        bool* containerChanged) {
  if (out == nullptr || count == nullptr || containerChanged == nullptr) return kParamErr;
  out->clear();
  *count = 0;
  *containerChanged = false;
  struct stat before {};
  OSErr err = Check(folder, &before);
  if (err != kNoErr) return err;
  if (!S_ISDIR(before.st_mode)) return kNotAFolderErr;

  std::vector<std::string> names;
  if (!bw::platform::ListFolderItemNames(folder.path, names))
    return bw::platform::OSErrFromErrno(errno);
  std::sort(names.begin(), names.end());

  const std::string prefix = folder.path == "/" ? "/" : folder.path + "/";
  for (size_t start = 0; start < names.size(); start += kListingBatch) {
    const size_t end = std::min(names.size(), start + kListingBatch);
    for (size_t i = start; i < end; ++i) {
      FSRef item;
      // An item that vanished since the folder was read, or a link to
      // nothing, is not listed.
      if (MakeRef(prefix + names[i], &item, nullptr) != kNoErr) {
        struct stat st {};
        if (lstat((prefix + names[i]).c_str(), &st) != 0) *containerChanged = true;
        continue;
      }
      out->push_back(std::move(item));
      ++*count;
    }
  }
  struct stat after {};
  if (stat(folder.path.c_str(), &after) == 0 && (after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                                                 after.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
    *containerChanged = true;
  return kNoErr;
}

VXStatus GetApplicationPath(TVXStringUTF8& out, bool executable) {
  AppPathCache& cache = AppPaths();
  if (!cache.made) {
    cache.made = true;
    char buffer[1024];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return kVXErrGeneral;
    buffer[n] = 0;
    const std::string exe(buffer);
    const std::string folder = exe.substr(0, std::max<size_t>(exe.rfind('/'), 1));
    cache.bundle.SetUTF8(folder.c_str());
    cache.executable.SetUTF8(exe.c_str());
  }
  out = executable ? cache.executable : cache.bundle;
  return kVXNoErr;
}

VXStatus GetPreferencesFolderPath(TVXStringUTF8& out, bool allUsers) {
  const std::string folder =
      allUsers ? std::string("/etc/xdg/brushwerk") : bw::platform::UserConfigDir();
  if (folder.empty() || !bw::platform::MakeDirs(folder, allUsers ? 0755 : 0700))
    return kVXErrGeneral;
  out.SetUTF8((folder + "/").c_str());
  return kVXNoErr;
}

std::string PosixPathToHFSText(const std::string& posix) {
  auto components = [](const std::string& path, size_t from) {
    std::string out;
    size_t i = from;
    while (i < path.size()) {
      while (i < path.size() && path[i] == '/') ++i;
      if (i >= path.size()) break;
      size_t j = path.find('/', i);
      if (j == std::string::npos) j = path.size();
      std::string c = path.substr(i, j - i);
      std::replace(c.begin(), c.end(), ':', '/');
      out += ":" + c;
      i = j;
    }
    return out;
  };
  if (posix.empty() || posix[0] != '/') return components("/" + posix, 0);  // relative: ":a:b"

  // The deepest mount point above the path (the path need not exist).
  IVXVolumeTable& table = GetVolumeTable();
  std::string bestMount;
  int16_t bestRef = 0;
  for (int16_t index = 1; index < 32767; ++index) {
    int16_t vRefNum = 0;
    std::string m;
    if (table.RefNumOfIndex(index, &vRefNum) != kNoErr) break;
    if (table.GetMountPoint(vRefNum, &m) != kNoErr) continue;
    const bool under = m == "/" || (posix.compare(0, m.size(), m) == 0 &&
                                    (posix.size() == m.size() || posix[m.size()] == '/'));
    if (under && (bestRef == 0 || m.size() >= bestMount.size())) {
      bestMount = m;
      bestRef = vRefNum;
    }
  }
  std::string volume = kVXRootVolumeName;
  size_t from = 0;
  TVXVolumeParameters p;
  if (bestRef != 0 && bestMount != "/" && table.GetParameters(bestRef, &p) == kNoErr) {
    volume = p.name;
    from = bestMount.size();
  }
  std::string rest = components(posix, from);
  return rest.empty() ? volume + ":" : volume + rest;
}

std::string HFSTextToPosixPath(const std::string& hfs) {
  if (hfs.empty()) return std::string();
  std::vector<std::string> parts;
  size_t i = 0;
  while (true) {
    const size_t j = hfs.find(':', i);
    parts.push_back(hfs.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  auto join = [](const std::vector<std::string>& p, size_t from) {
    std::string out;
    for (size_t k = from; k < p.size(); ++k) {
      if (p[k].empty()) continue;
      std::string c = p[k];
      std::replace(c.begin(), c.end(), '/', ':');
      out += "/" + c;
    }
    return out;
  };
  if (parts[0].empty()) {  // ":a:b" is relative
    const std::string rel = join(parts, 1);
    return rel.empty() ? std::string() : rel.substr(1);
  }
  if (parts.size() == 1) return std::string();  // a bare name is no HFS path
  TVXStringUTF8 key;
  key.SetUTF8((parts[0] + ":").c_str());
  int16_t vRefNum = 0;
  std::string mountPoint;
  if (GetVolumeTable().RefNumOfName(key, &vRefNum) != kNoErr ||
      GetVolumeTable().GetMountPoint(vRefNum, &mountPoint) != kNoErr)
    return std::string();
  const std::string rest = join(parts, 1);
  if (rest.empty()) return mountPoint;
  return (mountPoint == "/" ? std::string() : mountPoint) + rest;
}

void PosixPathToHFSPath(const TVXStringUTF8& posix, TVXString& out) {
  TVXStringUTF8 hfs;
  hfs.SetUTF8(PosixPathToHFSText(posix.UTF8CString()).c_str());
  hfs.ToVXString(out);
}

void HFSPathToPosixPath(const TVXString& hfs, TVXStringUTF8& out) {
  const TVXStringUTF8 text(hfs);
  out.SetUTF8(HFSTextToPosixPath(text.UTF8CString()).c_str());
}

VXStatus MakeFSSpecFromPath(const TVXStringUTF8& posix, FSSpec& out) {
  out = FSSpec{};
  FSRef ref;
  const std::string path = posix.UTF8CString();
  OSErr err = MakeRef(path, &ref, nullptr);
  if (err == kNoErr) return StatusFromOSErr(FillSpec(ref, &out));
  if (err != kFnfErr) return StatusFromOSErr(err);
  // A missing item: its folder must exist; the FSSpec names the item in it.
  const std::string trimmed = bw::platform::WithoutTrailingSlash(path);
  const size_t slash = trimmed.rfind('/');
  const std::string parentPath =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
  FSRef parent;
  bool parentIsFolder = false;
  if (MakeRef(parentPath, &parent, &parentIsFolder) != kNoErr || !parentIsFolder)
    return StatusFromOSErr(bw::platform::kDirNFErr);
  int16_t vRefNum = 0;
  err = GetVolumeTable().RefNumOfPath(parent.path, &vRefNum);
  if (err != kNoErr) return StatusFromOSErr(err);
  out.vRefNum = vRefNum;
  out.parID = static_cast<int32_t>(NodeIDOf(parent));
  if (!ToShortName(trimmed.substr(slash + 1), out.name, 63)) return StatusFromOSErr(kBadNameErr);
  return StatusFromOSErr(kFnfErr);
}

bool CopyFileSystemRepresentation(const TVXStringUTF8& path, char* buffer, uint32_t bufferSize) {
  return buffer != nullptr && path.GetFileSystemRepresentation(buffer, bufferSize);
}

uint32_t GetFileSystemRepresentationLength(const TVXStringUTF8& path) {
  return static_cast<uint32_t>(std::strlen(path.UTF8CString()) + 1);
}

bool MoveFileToTrash(const TVXStringUTF8& path) {
  return bw::platform::MoveToTrash(path.UTF8CString());
}

bool RemoveFileAtPath(const TVXStringUTF8& path) {
  return bw::platform::RemoveTree(path.UTF8CString());
}

void reset_folders_for_tests() {
  Nodes() = NodeTable{};
  AppPaths().made = false;
  AppPaths().bundle.Clear();
  AppPaths().executable.Clear();
}
