#include "app/services/ResourceFileHelpers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFolders.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXVolume.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace bp = bw::platform;

int16_t open_resource_file(const TVXStringUTF8& path, bool writable) {
  return OpenResourceFileForPath(path, writable, true, true);
}

int16_t open_resource_file_at(const TVXStringUTF8& path, int8_t permission, bool data_fork_first,
                              bool fall_back) {
  return OpenResourceFileForPath(path, permission == kResourceReadWrite, data_fork_first,
                                 fall_back);
}

bool create_resource_file(const TVXStringUTF8& path, uint32_t file_type, uint32_t creator) {
  const std::filesystem::path p(path.UTF8CString());
  if (!p.has_filename() || std::filesystem::exists(p)) return false;
  FSRef folder;
  const std::string parent = p.parent_path().empty() ? "." : p.parent_path().string();
  if (PathToFSRef(TVXStringUTF8(parent.c_str()), &folder) != 0) return false;
  return CreateResourceFileInFolder(folder, TVXStringUTF8(p.filename().c_str()), file_type, creator,
                                    true) == 0;
}

int16_t open_or_create_resource_file(const TVXStringUTF8& path, uint32_t file_type,
                                     uint32_t creator, bool create) {
  int16_t file = open_resource_file_at(path, kResourceReadWrite, true, false);
  if (file > 0) return file;
  if (!create) return 0;
  if (!create_resource_file(path, file_type, creator)) return -1;
  file = open_resource_file_at(path, kResourceReadWrite, true, false);
  return file > 0 ? file : int16_t(-1);
}

namespace {

// The map's resource of (type, id) or of that name, or null.
TVXResource* find_in_file(TVXResourceMap* map, uint32_t type, bool by_name, const std::string& name,
                          int16_t id, bool load) {
  TVXResource* found = nullptr;
  VXStatus status;
  if (by_name) {
    TVXString255 title;
    title = name;
    status = map->GetByName(type, title, &found, load);
  } else {
    status = map->Get(type, id, &found, load);
  }
  return status == kVXNoErr ? found : nullptr;
}

}  // namespace

bool put_resource_bytes(TVXResourceMap* map, uint32_t type, int16_t id, const TVXString255& name,
                        const void* bytes, uint32_t size) {
  if (map == nullptr || (size > 0 && bytes == nullptr)) return false;
  TVXResource* old = nullptr;
  if (map->Get(type, id, &old, true) != kVXNoErr) old = nullptr;
  VXStatus status = kVXNoErr;
  if (old != nullptr && size > 0 && old->Size() == size && old->Data() != nullptr) {
    std::memcpy(old->Data(), bytes, size);
    status = map->MarkChanged(old);
    if (status == kVXNoErr) status = map->Update();
    old->Release();
    return status == kVXNoErr;
  }
  void* block = size > 0 ? VXMemMgr::NewPtr(size) : nullptr;
  auto* fresh = (block != nullptr || size == 0) ? new (std::nothrow)
                                                      TVXResource(block, size, id, type, name)
                                                : nullptr;
  if (fresh == nullptr) {
    if (block != nullptr) VXMemMgr::DisposePtr(block);
    if (old != nullptr) old->Release();
    return false;
  }
  if (size > 0) std::memcpy(block, bytes, size);
  if (old != nullptr) {
    map->Remove(old);
    old->Release();
  }
  status = map->Add(fresh);
  if (status == kVXNoErr) status = map->Update();
  if (status == kVXNoErr) map->Detach(fresh);
  fresh->Release();
  return status == kVXNoErr;
}

bool remove_resources_of_type(int16_t file, uint32_t type) {
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return false;
  for (int32_t index = map->CountOf(type); index >= 1; --index) {
    TVXResource* resource = nullptr;
    if (map->GetByIndex(type, index, &resource, false) != kVXNoErr || resource == nullptr) continue;
    map->Remove(resource);
    resource->Release();
  }
  return map->Update() == kVXNoErr;
}

bool write_resource_bytes(int16_t file, uint32_t size, const void* bytes, uint32_t type,
                          int16_t* id, const std::string& name, bool replace) {
  // The map of the file is worked on directly, so the current resource file
  // is never changed.
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr || id == nullptr || (size > 0 && bytes == nullptr)) return false;
  if (*id < 0) *id = map->UniqueId(type);
  if (TVXResource* old = find_in_file(map, type, false, std::string(), *id, false)) {
    old->Release();
    if (!replace) return false;
  }
  TVXString255 title;
  title = name;
  return put_resource_bytes(map, type, *id, title, bytes, size) && map->Update() == kVXNoErr;
}

bool write_resource(int16_t file, bp::Handle* handle, uint32_t type, int16_t* id,
                    const std::string& name, bool replace) {
  if (handle == nullptr || *handle == nullptr) return false;
  const uint32_t size = uint32_t(bp::GetHandleSize(*handle));
  if (!write_resource_bytes(file, size, **handle, type, id, name, replace)) return false;
  bp::DisposeHandle(*handle);
  *handle = nullptr;
  return true;
}

bool read_resource(int16_t file, uint32_t size, void* destination, uint32_t type, bool by_name,
                   const std::string& name, int16_t id, std::string* out_name) {
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr || (size > 0 && destination == nullptr)) return false;
  TVXResource* found = find_in_file(map, type, by_name, name, id, true);
  if (found == nullptr) return false;
  if (out_name != nullptr)
    *out_name = std::string(found->Name().Buffer(), found->Name().ByteLength());
  // A resource shorter than asked for is never read past its end.
  const uint32_t stored = found->Data() != nullptr ? found->Size() : 0;
  const uint32_t copied = std::min(size, stored);
  if (copied > 0) std::memcpy(destination, found->Data(), copied);
  if (copied < size) std::memset(static_cast<uint8_t*>(destination) + copied, 0, size - copied);
  found->Release();
  return copied == size;
}

bool read_named_resource(int16_t file, uint32_t size, void* destination, uint32_t type,
                         const std::string& name) {
  return read_resource(file, size, destination, type, true, name, 0, nullptr);
}

bool read_named_resource_bytes(int16_t file, uint32_t type, const std::string& name,
                               std::vector<uint8_t>* out) {
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr || out == nullptr) return false;
  TVXResource* found = find_in_file(map, type, true, name, 0, true);
  if (found == nullptr) return false;
  const auto* data = static_cast<const uint8_t*>(found->Data());
  if (data != nullptr)
    out->assign(data, data + found->Size());
  else
    out->clear();
  found->Release();
  return true;
}

bool read_resource_by_id(int16_t file, uint32_t size, void* destination, uint32_t type, int16_t id,
                         std::string* out_name) {
  return read_resource(file, size, destination, type, false, std::string(), id, out_name);
}

int32_t count_resources(int16_t file, uint32_t type) {
  int32_t count = 0;
  for (TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr; map != nullptr;
       map = map->Next())
    count += map->CountOf(type);
  return count;
}

uint64_t volume_free_bytes(int16_t volume) {
  std::unique_ptr<TVXVolume> info = NewVolume();
  if (info == nullptr || FillVolumeInfo(*info, volume) != kVXNoErr) return 0;
  return info->GetFreeBytes();
}

void flush_volume(int16_t volume) {
  if (volume == 0) return;
  std::string mount;
  if (GetVolumeTable().GetMountPoint(volume, &mount) != 0) return;
  bp::FlushVolumeOf(mount);
}

bool bundle_resource_file(const std::string& name, std::string* path) {
  std::string p = bp::ResourcesDir();
  if (!p.empty() && p.back() != '/') p += '/';
  p += name;
  bool is_folder = false;
  const bool exists = bp::ItemExists(p, &is_folder);
  if (exists && is_folder && p.back() != '/') p += '/';
  if (path != nullptr) *path = p;
  return exists;
}

std::wstring display_path(const std::wstring& path) {
  return path;
}

bool parent_path(const std::wstring& path, std::wstring* parent) {
  std::wstring p = path;
  if (!p.empty() && p.back() == L'/') p.pop_back();
  const size_t slash = p.rfind(L'/');
  if (slash == std::wstring::npos) return false;
  p.resize(slash);
  if (p.empty()) return false;
  if (parent != nullptr) *parent = p;
  return true;
}

void std_string_to_pstring(const std::string& text, unsigned char out[256]) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text.data(), n);
}

bool pstring_block_greater(const uint8_t* block, size_t block_size, int16_t a, int16_t b) {
  auto string_at = [&](int16_t offset, const int8_t** text, size_t* length) {
    *text = nullptr;
    *length = 0;
    if (block == nullptr || offset < 0 || size_t(offset) >= block_size) return;
    const size_t n = block[offset];
    if (size_t(offset) + 1 + n > block_size) return;
    *text = reinterpret_cast<const int8_t*>(block + offset + 1);
    *length = n;
  };
  const int8_t *x = nullptr, *y = nullptr;
  size_t nx = 0, ny = 0;
  string_at(a, &x, &nx);
  string_at(b, &y, &ny);
  const size_t common = std::min(nx, ny);
  for (size_t i = 0; i < common; ++i)
    if (x[i] != y[i]) return x[i] > y[i];
  return nx > ny;
}
