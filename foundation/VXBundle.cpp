#include "foundation/VXBundle.h"

#include "foundation/VXFile.h"
#include "platform/os/bundle.h"
#include "platform/os/paths.h"

#include <string>

namespace {

bool FileObjectExists(const std::string& path) {
  TVXFileHolder f;
  CreateVXFile(&f);
  if (!f) return false;
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  f->SetPath(p, bw::platform::IsFolderPath(path));
  return f->Exists();
}

}  // namespace

bool FindBundleResourcePath(const TVXStringUTF8& name, TVXStringUTF8& out) {
  std::string n = name.UTF8CString();
  if (n.empty()) return false;
  TVXStringUTF8 loc;
  auto preferred = localization_services().preferred_bundle_localization;
  if (preferred && preferred(loc) && loc.Length() > 0) {
    std::string path = bw::platform::ResourcesDir() + "/" + loc.UTF8CString() + ".lproj/" + n;
    if (bw::platform::IsFolderPath(path) && path.back() != '/') path += '/';
    if (FileObjectExists(path)) {
      out.SetUTF8(path.c_str());
      return true;
    }
  }
  size_t slash = n.find('/');
  std::string head = n.substr(0, slash);
  std::string rest = slash == std::string::npos ? std::string() : n.substr(slash + 1);
  std::string path = bw::platform::BundleResourcePath(head);
  if (path.empty()) return false;
  if (!rest.empty()) {
    if (path.back() != '/') path += '/';
    path += rest;
  }
  if (bw::platform::IsFolderPath(path) && path.back() != '/') path += '/';
  out.SetUTF8(path.c_str());
  return true;
}

bool GetBundleResourceRef(const TVXStringUTF8& name, FSRef* out) {
  TVXStringUTF8 path;
  if (!out || !FindBundleResourcePath(name, path)) return false;
  return PathToFSRef(path, out) == 0;
}

ResFileRefNum OpenResourceFileForPath(const TVXStringUTF8& path, bool writable, bool dataFork,
                                      bool fallBack) {
  int8_t permission = writable ? kResPermReadWrite : kResPermRead;
  if (dataFork) {
    if (ResFileRefNum open = FindOpenResFile(path, true); open > 0) return open;
    FSRef ref;
    ResFileRefNum refNum = -1;
    if (PathToFSRef(path, &ref) == 0 && FSOpenResourceFile(ref, true, permission, &refNum) == 0)
      return refNum;
    if (!fallBack) return -1;
    return OpenResFileAtPath(path, permission, false);
  }
  if (ResFileRefNum open = FindOpenResFile(path, false); open > 0) return open;
  return OpenResFileAtPath(path, permission, false);
}

OSErr CreateResourceFileInFolder(FSRef folder, const TVXStringUTF8& name, OSType fileType,
                                 OSType creator, bool dataFork) {
  bw::platform::HFSUniStr255 uni;
  if (name.ToHFSUniStr255(&uni) != kVXNoErr) return -37;
  FSRef created;
  OSErr err = FSCreateResourceFile(folder, uni, dataFork, &created);
  if (err != 0) return err;
  if (fileType || creator) err = SetFinderTypeCreator(created, creator, fileType);
  return err;
}

ResFileScope::ResFileScope(ResFileRefNum refNum, bool forceLoad)
    : wasLoading_(GetResLoad() ? 1 : 0), forceLoad_(forceLoad ? 1 : 0), saved_(CurResFile()) {
  UseResFile(refNum);
  if (forceLoad_ && !wasLoading_) SetResLoad(true);
}

ResFileScope::~ResFileScope() {
  UseResFile(saved_);
  if (forceLoad_ && !wasLoading_) SetResLoad(false);
}
