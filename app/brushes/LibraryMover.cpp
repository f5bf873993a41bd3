#include "app/brushes/LibraryMover.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/LooksLibrary.h"
#include "app/formats/pict/PictFiles.h"
#include "app/services/Status.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/surface.h"
#include "rip/GeometryTypes.h"

namespace {

constexpr uint32_t MoverCode(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

constexpr uint32_t kMoverScriptItemType = MoverCode("RECS");
constexpr uint32_t kMoverScriptChainType = MoverCode("RECC");
constexpr uint32_t kMoverScriptPreviewType = MoverCode("SESP");

const MoverKindInfo kMoverKinds[] = {
    {MoverKind::kPapers,
     MoverStorage::kResources,
     MoverCode("QZPG"),
     0,
     MoverCode("QZPP"),
     {MoverCode("QZPI"), 0}},
    {MoverKind::kSelections,
     MoverStorage::kResources,
     MoverCode("QZKT"),
     0,
     MoverCode("QZPF"),
     {0, 0}},
    {MoverKind::kLooks,
     MoverStorage::kResources,
     kLookScriptType,
     kLookChainType,
     kLooksFileType,
     {kLookPixelsType, kLookPictureType}},
    {MoverKind::kScripts,
     MoverStorage::kResources,
     kMoverScriptItemType,
     kMoverScriptChainType,
     MoverCode("VURE"),
     {kMoverScriptPreviewType, 0}},
    {MoverKind::kImagePortfolio, MoverStorage::kRecords, 0, 0, MoverCode("PICD"), {0, 0}},
    {MoverKind::kGradients,
     MoverStorage::kResources,
     MoverCode("QZRA"),
     0,
     MoverCode("QZGZ"),
     {MoverCode("QZRI"), 0}},
    {MoverKind::kWeaves,
     MoverStorage::kResources,
     MoverCode("WEAV"),
     0,
     MoverCode("QZWZ"),
     {MoverCode("QZWI"), 0}},
    {MoverKind::kLighting,
     MoverStorage::kResources,
     MoverCode("LITE"),
     0,
     MoverCode("QZLZ"),
     {MoverCode("LITP"), 0}},
    {MoverKind::kPatterns, MoverStorage::kRecords, 0, 0, MoverCode("PATL"), {0, 0}},
    {MoverKind::kNozzles, MoverStorage::kRecords, 0, 0, MoverCode("NOZL"), {0, 0}},
};

TVXString255 MoverResName(const std::string& name) {
  TVXString255 s;
  s.Assign(name.data(), uint32_t(std::min(name.size(), size_t(255))));
  return s;
}

std::string MoverNameOf(const TVXResource* r) {
  return std::string(r->Name().Buffer(), r->Name().ByteLength());
}

// A resource of a map, known by type and id.
struct MoverResKey {
  uint32_t type;
  int16_t id;
};

bool MoverFind(TVXResourceMap* map, uint32_t type, const std::string& name, MoverResKey* key) {
  TVXResource* r = nullptr;
  if (type == 0 || map->GetByName(type, MoverResName(name), &r, false) != kVXNoErr || r == nullptr)
    return false;
  *key = {type, r->Id()};
  r->Release();
  return true;
}

bool MoverHas(TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
  r->Release();
  return true;
}

bool MoverRemove(TVXResourceMap* map, const MoverResKey& key) {
  TVXResource* r = nullptr;
  if (map->Get(key.type, key.id, &r, false) != kVXNoErr || r == nullptr) return false;
  map->Remove(r);
  r->Release();
  return true;
}

bool MoverAddBytes(TVXResourceMap* map, const MoverResKey& key, const std::string& name,
                   const void* bytes, size_t size) {
  void* data = VXMemMgr::NewPtr(uint32_t(size));
  if (data == nullptr && size > 0) return false;
  if (size > 0) std::memcpy(data, bytes, size);
  auto* r = new TVXResource(data, uint32_t(size), key.id, key.type, MoverResName(name));
  const bool ok = map->Add(r) == kVXNoErr;
  r->Release();
  return ok;
}

// Copies the source resource `from` into the destination under `to`.
bool MoverCopyOne(TVXResourceMap* source, const MoverResKey& from, TVXResourceMap* destination,
                  const MoverResKey& to, const std::string& name) {
  TVXResource* r = nullptr;
  if (source->Get(from.type, from.id, &r, true) != kVXNoErr || r == nullptr) return false;
  const bool ok = MoverAddBytes(destination, to, name, r->Data(), r->Size());
  r->Release();
  return ok;
}

int32_t MoverHighestId(TVXResourceMap* map, uint32_t type) {
  int32_t highest = INT16_MIN;
  const int32_t n = map->CountOf(type);
  for (int32_t k = 1; k <= n; ++k) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(type, k, &r, false) != kVXNoErr || r == nullptr) continue;
    highest = std::max<int32_t>(highest, r->Id());
    r->Release();
  }
  return highest;
}

// The resources that make up the named item: the item, its chain and its
// companions. False when there is no item.
bool MoverItemParts(TVXResourceMap* map, const MoverKindInfo& kind, const std::string& name,
                    std::vector<MoverResKey>* parts) {
  MoverResKey item{};
  if (!MoverFind(map, kind.item_type, name, &item)) return false;
  parts->push_back(item);
  if (kind.chain_type != 0)
    for (int32_t id = int32_t(item.id) + 1;
         id <= INT16_MAX && MoverHas(map, kind.chain_type, int16_t(id)); ++id)
      parts->push_back({kind.chain_type, int16_t(id)});
  for (uint32_t type : kind.companions) {
    if (type == 0) continue;
    if (type == kMoverScriptPreviewType) {
      if (MoverHas(map, type, item.id)) parts->push_back({type, item.id});
      continue;
    }
    MoverResKey companion{};
    if (MoverFind(map, type, name, &companion)) parts->push_back(companion);
  }
  return true;
}

}  // namespace

const MoverKindInfo* mover_kind_info(int16_t kind) {
  if (kind < 1 || kind > 10) return nullptr;
  return &kMoverKinds[kind - 1];
}

int16_t open_mover_library(const std::string& path) {
  const ResFileRefNum saved = CurResFile();
  const TVXStringUTF8 p(path.c_str());
  ResFileRefNum file = OpenResFileAtPath(p, kResPermReadWrite, true);
  if (file == -1) file = OpenResFileAtPath(p, kResPermRead, true);
  UseResFile(saved);
  if (file == -1) report_failure(Status::alert_with(kAlertLibraryFileNotOpened, path));
  return file;
}

int16_t create_mover_library(const std::string& path, const MoverKindInfo& kind) {
  const std::filesystem::path target(path);
  FSRef folder;
  bw::platform::HFSUniStr255 name{};
  const std::string leaf = target.filename().string();
  bool made = !leaf.empty() &&
              PathToFSRef(TVXStringUTF8(target.parent_path().string().c_str()), &folder) == 0 &&
              TVXStringUTF8(leaf.c_str()).ToHFSUniStr255(&name) == kVXNoErr;
  if (made) {
    FSRef created;
    made = FSCreateResourceFile(folder, name, true, &created) == 0;
  }
  if (!made) {
    report_failure(Status::alert_with(kAlertLibraryFileNotOpened, path));
    return -1;
  }
  bw::platform::FinderInfo info;
  info.type = kind.file_type;
  info.creator = MoverCode("QZPC");
  bw::platform::WriteFinderInfo(path, info);
  return open_mover_library(path);
}

std::vector<std::string> library_item_names(TVXResourceMap* map, const MoverKindInfo& kind) {
  std::vector<std::string> names;
  if (map == nullptr || kind.item_type == 0) return names;
  const int32_t n = map->CountOf(kind.item_type);
  for (int32_t k = 1; k <= n; ++k) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kind.item_type, k, &r, false) != kVXNoErr || r == nullptr) continue;
    names.push_back(MoverNameOf(r));
    r->Release();
  }
  return names;
}

bool copy_library_resource(TVXResourceMap* source, TVXResourceMap* destination,
                           const MoverKindInfo& kind, const std::string& name) {
  if (source == nullptr || destination == nullptr || source == destination ||
      kind.storage != MoverStorage::kResources)
    return false;
  std::vector<MoverResKey> from;
  if (!MoverItemParts(source, kind, name, &from)) return false;
  const MoverResKey item = from.front();
  // What the destination holds under that name now: replaced once the copy
  // is complete.
  std::vector<MoverResKey> old;
  MoverItemParts(destination, kind, name, &old);

  int16_t main_id = 0;
  if (kind.chain_type != 0) {
    const int32_t highest = std::max(MoverHighestId(destination, kind.item_type),
                                     MoverHighestId(destination, kind.chain_type));
    const int32_t least = kind.kind == MoverKind::kLooks ? 1 : 0;
    const int32_t id = std::max(highest + 1, least);
    if (id > INT16_MAX) return false;
    main_id = int16_t(id);
  } else {
    main_id = free_resource_id(destination, {kind.item_type});
    if (main_id == 0) return false;
  }

  std::vector<MoverResKey> added;
  auto add = [&](bool ok, const MoverResKey& key) {
    if (ok) added.push_back(key);
    return ok;
  };
  bool ok = add(MoverCopyOne(source, item, destination, {kind.item_type, main_id}, name),
                {kind.item_type, main_id});
  if (ok && kind.kind == MoverKind::kLooks) {
    // The picture as 'PIKT' only, under a new id; a look that has only a
    // 'PICT' gets one drawn from it.
    const int16_t pid = free_resource_id(destination, {kLookPixelsType, kLookPictureType});
    MoverResKey pikt{};
    MoverResKey pict{};
    if (MoverFind(source, kLookPixelsType, name, &pikt)) {
      ok = add(MoverCopyOne(source, pikt, destination, {kLookPixelsType, pid}, name),
               {kLookPixelsType, pid});
    } else if (MoverFind(source, kLookPictureType, name, &pict)) {
      TVXResource* r = nullptr;
      std::vector<uint32_t> pixels(size_t(kLookPixelCount), 0x00FFFFFFu);
      if (source->Get(pict.type, pict.id, &r, true) == kVXNoErr && r != nullptr) {
        const bool drawn = draw_pict_band(static_cast<const uint8_t*>(r->Data()), r->Size(), 0,
                                          kLookPictureHeight, pixels.data(), kLookPictureWidth);
        r->Release();
        // A picture that cannot be drawn is left behind: the look is copied
        // without one rather than with a made-up one.
        if (drawn) {
          const std::vector<uint8_t> bytes = encode_look_pixels(pixels.data());
          ok = add(
              MoverAddBytes(destination, {kLookPixelsType, pid}, name, bytes.data(), bytes.size()),
              {kLookPixelsType, pid});
        }
      }
    }
  } else if (ok) {
    for (uint32_t type : kind.companions) {
      if (type == 0 || !ok) continue;
      MoverResKey companion{};
      const bool by_id = type == kMoverScriptPreviewType;
      if (by_id ? !MoverHas(source, type, item.id) : !MoverFind(source, type, name, &companion))
        continue;
      if (by_id) companion = {type, item.id};
      ok =
          add(MoverCopyOne(source, companion, destination, {type, main_id}, name), {type, main_id});
    }
  }
  if (ok && kind.chain_type != 0) {
    for (int32_t k = 1; ok && int32_t(item.id) + k <= INT16_MAX &&
                        MoverHas(source, kind.chain_type, int16_t(item.id + k));
         ++k) {
      if (int32_t(main_id) + k > INT16_MAX) {
        ok = false;
        break;
      }
      const MoverResKey to{kind.chain_type, int16_t(main_id + k)};
      ok = add(MoverCopyOne(source, {kind.chain_type, int16_t(item.id + k)}, destination, to, ""),
               to);
    }
  }
  if (!ok) {
    for (const MoverResKey& key : added) MoverRemove(destination, key);
    return false;
  }
  for (const MoverResKey& key : old) MoverRemove(destination, key);
  return destination->WriteResourceFile() == kVXNoErr;
}

bool remove_library_resource(TVXResourceMap* map, const MoverKindInfo& kind,
                             const std::string& name) {
  if (map == nullptr || kind.storage != MoverStorage::kResources) return false;
  std::vector<MoverResKey> parts;
  if (!MoverItemParts(map, kind, name, &parts)) return false;
  if (kind.kind == MoverKind::kLooks) {
    // Every picture of that name goes with the look.
    MoverResKey extra{};
    for (uint32_t type : {kLookPixelsType, kLookPictureType})
      while (MoverFind(map, type, name, &extra) && MoverRemove(map, extra)) {
      }
  }
  for (const MoverResKey& key : parts) MoverRemove(map, key);
  return map->WriteResourceFile() == kVXNoErr;
}

int16_t check_rename(const std::string& new_name, const std::vector<std::string>& list) {
  if (new_name.empty() || new_name.size() > kMoverRenameLimit) return kAlertMoverNameTooLong;
  if (std::find(list.begin(), list.end(), new_name) != list.end()) return kAlertMoverNameInUse;
  return 0;
}

bool rename_library_resource(TVXResourceMap* map, const MoverKindInfo& kind,
                             const std::string& old_name, const std::string& new_name) {
  if (map == nullptr || kind.storage != MoverStorage::kResources) return false;
  std::vector<MoverResKey> parts;
  if (!MoverItemParts(map, kind, old_name, &parts)) return false;
  const TVXString255 renamed = MoverResName(new_name);
  for (const MoverResKey& key : parts) {
    if (key.type == kind.chain_type) continue;  // chain blocks carry no name
    TVXResource* r = nullptr;
    if (map->Get(key.type, key.id, &r, false) != kVXNoErr || r == nullptr) continue;
    r->SetInfo(key.id, &renamed);
    r->Release();
  }
  return map->WriteResourceFile() == kVXNoErr;
}

void invert_frame_rect(bw::platform::Surface* surface, const QDRect& r) {
  if (surface == nullptr) return;
  const int32_t t = r.top, l = r.left, b = r.bottom, rt = r.right;
  const int32_t bands[4][4] = {
      {t, l - 2, b + 2, l}, {b, l, b + 2, rt + 2}, {t - 2, rt, b, rt + 2}, {t - 2, l - 2, t, rt}};
  for (const auto& band : bands) {
    const int32_t top = std::max(band[0], 0), bottom = std::min(band[2], surface->height());
    const int32_t left = std::max(band[1], 0), right = std::min(band[3], surface->width());
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        surface->pixels()[size_t(y) * size_t(surface->width()) + size_t(x)] ^= 0x00FFFFFFu;
  }
}
