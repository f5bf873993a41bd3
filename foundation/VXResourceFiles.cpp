#include "foundation/VXResourceFiles.h"

#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "platform/os/forks.h"

#include <cstring>
#include <string>
#include <vector>

namespace bp = bw::platform;

namespace {

struct OpenResFile {
  ResFileRefNum refNum;
  std::string forkPath;  // the file holding the map (the file or its sidecar)
  TVXResourceMap* map;
};

struct ResourceFileState {
  std::vector<OpenResFile> files;  // in opening order
  ResFileRefNum current = 0;
  ResFileRefNum nextRefNum = 1;
  bool load = true;
  OSErr lastError = 0;
};

ResourceFileState& ResourceFileGlobals() {
  static ResourceFileState state;
  return state;
}

OSErr SetError(OSErr e) {
  return ResourceFileGlobals().lastError = e;
}

std::string ForkPath(const TVXStringUTF8& path, bool dataFork) {
  std::string p = path.UTF8CString();
  return dataFork ? p : bp::ResourceForkPath(p);
}

OSErr ErrFromStatus(VXStatus st) {
  switch (st) {
    case kVXNoErr:
      return 0;
    case kVXErrNotFound:
      return -43;
    case kVXErrBadPosition:
      return kMapReadErr;
    case kVXErrNoMemory:
    case kVXErrMemoryFull:
      return -108;
    case kVXErrPermission:
    case kVXErrFileLocked:
      return -54;
    default:
      return -36;
  }
}

bp::Handle LoadInto(TVXResourceMap* map, uint32_t type, int16_t id, bool* found) {
  *found = false;
  TVXResource* res = nullptr;
  bool load = ResourceFileGlobals().load;
  if (map->Get(type, id, &res, load) != kVXNoErr || !res) return nullptr;
  *found = true;
  bp::Handle h = bp::NewHandle(load ? int32_t(res->Size()) : 0);
  if (h && load && res->Size() > 0) {
    std::memcpy(*h, res->Data(), res->Size());
    RunResourceFlipper(type, id, *h, res->Size(), false);
  }
  if (h && !load) bp::EmptyHandle(h);  // not loaded: an empty handle
  res->Release();
  if (!h) SetError(-108);
  return h;
}

}  // namespace

OSErr ResError() {
  return ResourceFileGlobals().lastError;
}

ResFileRefNum CurResFile() {
  return ResourceFileGlobals().current;
}

void UseResFile(ResFileRefNum refNum) {
  auto& s = ResourceFileGlobals();
  for (const auto& f : s.files)
    if (f.refNum == refNum) {
      s.current = refNum;
      SetError(0);
      return;
    }
  SetError(kResFNotFound);
}

void SetResLoad(bool load) {
  ResourceFileGlobals().load = load;
}
bool GetResLoad() {
  return ResourceFileGlobals().load;
}

ResFileRefNum FindOpenResFile(const TVXStringUTF8& path, bool dataFork) {
  std::string fork = ForkPath(path, dataFork);
  for (const auto& f : ResourceFileGlobals().files)
    if (f.forkPath == fork) return f.refNum;
  return -1;
}

ResFileRefNum OpenResFileAtPath(const TVXStringUTF8& path, int8_t permission, bool dataFork) {
  auto& s = ResourceFileGlobals();
  if (ResFileRefNum open = FindOpenResFile(path, dataFork); open > 0) {
    s.current = open;
    SetError(0);
    return open;
  }
  std::string fork = ForkPath(path, dataFork);
  TVXFileHolder holder;
  CreateVXFile(&holder);
  if (!holder) {
    SetError(-108);
    return -1;
  }
  TVXStringUTF8 forkPath;
  forkPath.SetUTF8(fork.c_str());
  holder->SetPath(forkPath, false);
  if (!holder->Exists()) {
    SetError(dataFork ? -43 : kResFNotFound);
    return -1;
  }
  IVXFile* file = holder.get();
  file->AddRef();
  auto* map = new TVXResourceMap(file, (permission & 2) != 0, false);
  if (map->Status() != kVXNoErr) {
    SetError(ErrFromStatus(map->Status()));
    delete map;
    return -1;
  }
  ResFileRefNum refNum = s.nextRefNum;
  s.nextRefNum = s.nextRefNum == 32767 ? 1 : ResFileRefNum(s.nextRefNum + 1);
  s.files.push_back({refNum, fork, map});
  s.current = refNum;
  SetError(0);
  return refNum;
}

TVXResourceMap* ResourceMapOf(ResFileRefNum refNum) {
  for (const auto& f : ResourceFileGlobals().files)
    if (f.refNum == refNum) return f.map;
  return nullptr;
}

ResFileRefNum HOpenResFile(const FSRef& ref, int8_t permission) {
  TVXStringUTF8 path;
  path.SetUTF8(ref.path.c_str());
  return OpenResFileAtPath(path, permission, false);
}

OSErr FSOpenResourceFile(const FSRef& ref, bool dataFork, int8_t permission,
                         ResFileRefNum* refNum) {
  if (!refNum || ref.IsEmpty()) return SetError(-50);
  TVXStringUTF8 path;
  path.SetUTF8(ref.path.c_str());
  *refNum = OpenResFileAtPath(path, permission, dataFork);
  return *refNum > 0 ? 0 : ResError();
}

OSErr FSCreateResourceFile(const FSRef& folder, const bp::HFSUniStr255& name, bool dataFork,
                           FSRef* newRef) {
  if (folder.IsEmpty() || name.length == 0) return SetError(-50);
  TVXStringUTF8 n;
  for (uint16_t i = 0; i < name.length && i < 255; ++i) n.AppendUniChar(name.unicode[i]);
  std::string path = folder.path;
  if (path.empty() || path.back() != '/') path += '/';
  path += n.UTF8CString();
  TVXStringUTF8 upath;
  upath.SetUTF8(path.c_str());

  TVXFileHolder file;
  CreateVXFile(&file);
  if (!file) return SetError(-108);
  file->SetPath(upath, false);
  if (file->Exists()) return SetError(kDupFNErr);
  VXStatus st = file->Create();
  if (st == kVXNoErr) {
    if (dataFork) {
      st = CreateResourceFile(file.get(), 0, 0);
    } else {
      TVXFileHolder fork;
      CreateVXFile(&fork);
      TVXStringUTF8 forkPath;
      forkPath.SetUTF8(bp::ResourceForkPath(path).c_str());
      fork->SetPath(forkPath, false);
      st = CreateResourceFile(fork.get(), 0, 0);
    }
  }
  if (st != kVXNoErr) return SetError(ErrFromStatus(st));
  if (newRef) PathToFSRef(upath, newRef);
  return SetError(0);
}

void CloseResFile(ResFileRefNum refNum) {
  auto& s = ResourceFileGlobals();
  for (auto it = s.files.begin(); it != s.files.end(); ++it) {
    if (it->refNum != refNum) continue;
    VXStatus st = it->map->Close();
    SetError(ErrFromStatus(st));
    delete it->map;
    s.files.erase(it);
    if (s.current == refNum) s.current = s.files.empty() ? 0 : s.files.back().refNum;
    return;
  }
  SetError(kResFNotFound);
}

bp::Handle Get1Resource(uint32_t type, int16_t id) {
  auto& s = ResourceFileGlobals();
  for (const auto& f : s.files)
    if (f.refNum == s.current) {
      bool found = false;
      bp::Handle h = LoadInto(f.map, type, id, &found);
      if (found) {
        if (h) SetError(0);
        return h;
      }
      break;
    }
  SetError(kResNotFound);
  return nullptr;
}

bp::Handle GetResource(uint32_t type, int16_t id) {
  auto& s = ResourceFileGlobals();
  // From the current file back through the files opened before it.
  int start = -1;
  for (int i = 0; i < int(s.files.size()); ++i)
    if (s.files[size_t(i)].refNum == s.current) start = i;
  for (int i = start; i >= 0; --i) {
    bool found = false;
    bp::Handle h = LoadInto(s.files[size_t(i)].map, type, id, &found);
    if (found) {
      if (h) SetError(0);
      return h;
    }
  }
  SetError(kResNotFound);
  return nullptr;
}

bool GetResourceName(uint32_t type, int16_t id, std::string* name) {
  auto& s = ResourceFileGlobals();
  int start = -1;
  for (int i = 0; i < int(s.files.size()); ++i)
    if (s.files[size_t(i)].refNum == s.current) start = i;
  for (int i = start; i >= 0; --i) {
    TVXResource* res = nullptr;
    if (s.files[size_t(i)].map->Get(type, id, &res, false) != kVXNoErr || res == nullptr) continue;
    if (name != nullptr) name->assign(res->Name().Buffer(), res->Name().ByteLength());
    res->Release();
    SetError(0);
    return true;
  }
  SetError(kResNotFound);
  return false;
}

void ReleaseResource(bp::Handle resource) {
  if (resource) bp::DisposeHandle(resource);
}

void reset_resource_files_for_tests() {
  auto& s = ResourceFileGlobals();
  while (!s.files.empty()) CloseResFile(s.files.back().refNum);
  s = ResourceFileState{};
}
