#include "app/fileio/SavedDialogFolders.h"

#include <cstring>
#include <memory>

#include "foundation/TVXResourceMap.h"
#include "foundation/VXFolders.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXVolume.h"
#include "platform/os/endian.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace bw::fileio {

namespace {

constexpr int16_t kResourceId = 0;
constexpr const char kResourceName[] = "Saved SF State";
constexpr size_t kPackedSize = 36;
constexpr size_t kVolumeNameBytes = 32;

// Where each stored slot sits, in stored order.
struct StoredSlot {
  size_t offset;
  int slot;
};
constexpr StoredSlot kStored[] = {{4, 1},    {40, 2},   {112, 5},  {148, 6},  {184, 7},  {220, 3},
                                  {256, 4},  {508, 11}, {544, 12}, {580, 13}, {616, 14}, {652, 15},
                                  {688, 16}, {724, 17}, {760, 18}, {796, 19}, {832, 20}, {868, 21}};

std::unique_ptr<SavedSFState>& instance() {
  static std::unique_ptr<SavedSFState> state;
  return state;
}

std::string volume_name(int16_t volume) {
  std::unique_ptr<TVXVolume> v = NewVolume();
  if (v == nullptr || FillVolumeInfo(*v, volume) != kVXNoErr) return std::string();
  const char* name = v->GetName().UTF8CString();
  return name != nullptr ? name : "";
}

void pack_location(const DialogLocation& location, uint8_t* out) {
  std::memset(out, 0, kPackedSize);
  if (location.empty()) return;
  const std::string text = volume_name(location.volume) + ":";
  if (text.size() < 2 || text.size() > kVolumeNameBytes - 1) return;
  out[0] = uint8_t(text.size());
  std::memcpy(out + 1, text.data(), text.size());
  bw::platform::StoreBE32(out + kVolumeNameBytes, location.directory);
}

// The volume is found again by its name; a name no longer mounted gives an
// empty slot.
DialogLocation unpack_location(const uint8_t* in) {
  DialogLocation location;
  const size_t n = std::min<size_t>(in[0], kVolumeNameBytes - 1);
  if (n == 0) return location;
  const std::string name(reinterpret_cast<const char*>(in + 1), n);
  int16_t volume = 0;
  if (GetVolumeTable().RefNumOfName(TVXStringUTF8(name.c_str()), &volume) != 0 || volume == 0)
    return location;
  location.volume = volume;
  location.directory = bw::platform::LoadBE32(in + kVolumeNameBytes);
  return location;
}

}  // namespace

SavedSFState* get_saved_sf_state() {
  if (!instance()) instance() = std::make_unique<SavedSFState>();
  return instance().get();
}

void destroy_saved_sf_state() {
  instance().reset();
}

void reset_saved_sf_state_for_tests() {
  destroy_saved_sf_state();
}

DialogLocation dialog_location_of(const std::string& folder) {
  DialogLocation location;
  FSRef ref;
  bool is_folder = false;
  if (PathToFSRef(TVXStringUTF8(folder.c_str()), &ref, &is_folder) != 0 || !is_folder)
    return location;
  int16_t volume = 0;
  uint32_t node = 0;
  if (GetVolumeOfFSRef(ref, &volume) != 0 || GetFSRefNodeInfo(ref, &node, nullptr) != 0)
    return location;
  location.volume = volume;
  location.directory = node;
  return location;
}

std::string dialog_location_path(const DialogLocation& location) {
  if (location.empty()) return std::string();
  FSRef ref;
  if (MakeFSRef(location.volume, int32_t(location.directory), nullptr, &ref) != 0)
    return std::string();
  return ref.path;
}

int16_t find_documents_folder(int16_t* volume, uint32_t* directory) {
  const std::string path = bw::platform::DocumentsDir();
  if (!bw::platform::MakeDirs(path, 0755)) return bw::platform::kDirNFErr;
  const DialogLocation location = dialog_location_of(path);
  if (location.empty()) return bw::platform::kDirNFErr;
  if (volume != nullptr) *volume = location.volume;
  if (directory != nullptr) *directory = location.directory;
  return 0;
}

int16_t documents_folder_path(std::string* path) {
  DialogLocation location;
  const int16_t err = find_documents_folder(&location.volume, &location.directory);
  if (err != 0) return err;
  const std::string found = dialog_location_path(location);
  if (path != nullptr) *path = found;
  return found.empty() ? 0 : 1;
}

void init_saved_sf_state(SavedSFState* state, const std::string& legacy_folder) {
  if (state == nullptr) return;
  if (!legacy_folder.empty())
    state->slots[kLegacyNavigationSlot] = dialog_location_of(legacy_folder);
  DialogLocation documents;
  if (find_documents_folder(&documents.volume, &documents.directory) != 0) return;
  for (int i = 0; i < kSavedDialogSlots; ++i)
    if (i != kLegacyNavigationSlot) state->slots[i] = documents;
}

int16_t library_kind_folder_slot(const SavedSFState* state, int16_t kind) {
  if (state == nullptr) return -1;
  static constexpr int16_t kSlots[] = {19, 6, 16, 7, 18, 9, 8, 10, 20, 17};
  return kind >= 1 && kind <= 10 ? kSlots[kind - 1] : int16_t(-1);
}

std::vector<uint8_t> pack_saved_sf_state(const SavedSFState& state) {
  std::vector<uint8_t> bytes(kSavedStateSize, 0);
  bw::platform::StoreBE32(bytes.data(), kSavedStateMagic);
  for (const StoredSlot& s : kStored) pack_location(state.slots[s.slot], bytes.data() + s.offset);
  return bytes;
}

bool unpack_saved_sf_state(const std::vector<uint8_t>& bytes, SavedSFState* state) {
  if (state == nullptr || bytes.size() != kSavedStateSize ||
      bw::platform::LoadBE32(bytes.data()) != kSavedStateMagic)
    return false;
  for (const StoredSlot& s : kStored) {
    const uint8_t* packed = bytes.data() + s.offset;
    // The navigation folder only when one was stored.
    if (s.slot == kLegacyNavigationSlot && bw::platform::LoadBE32(packed + kVolumeNameBytes) == 0)
      continue;
    state->slots[s.slot] = unpack_location(packed);
  }
  for (int slot : {5, 13})
    if (state->slots[slot].empty()) state->slots[slot] = state->slots[0];
  return true;
}

void restore_saved_sf_state(SavedSFState* state) {
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (state == nullptr || map == nullptr) return;
  TVXResource* resource = nullptr;
  if (map->Get(kSavedStateResourceType, kResourceId, &resource, true) != kVXNoErr ||
      resource == nullptr)
    return;
  const auto* data = static_cast<const uint8_t*>(resource->Data());
  std::vector<uint8_t> bytes;
  if (data != nullptr) bytes.assign(data, data + resource->Size());
  const bool magic = bytes.size() >= 4 && bw::platform::LoadBE32(bytes.data()) == kSavedStateMagic;
  if (magic) {
    // A resource of another size is padded or cut to the stored size.
    bytes.resize(kSavedStateSize, 0);
    unpack_saved_sf_state(bytes, state);
    resource->Release();
    return;
  }
  // Not ours: it goes, and the start-up locations stay.
  map->Remove(resource);
  resource->Release();
}

void save_saved_sf_state(SavedSFState* state) {
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (state == nullptr || map == nullptr) return;
  const std::vector<uint8_t> bytes = pack_saved_sf_state(*state);
  void* data = VXMemMgr::NewPtr(uint32_t(bytes.size()));
  if (data == nullptr) return;
  std::memcpy(data, bytes.data(), bytes.size());
  TVXResource* old = nullptr;
  if (map->Get(kSavedStateResourceType, kResourceId, &old, false) == kVXNoErr && old != nullptr) {
    old->SetData(data, uint32_t(bytes.size()));
    if (map->MarkChanged(old) == kVXNoErr) map->Update();
    old->Release();
    return;
  }
  auto* resource = new TVXResource(data, uint32_t(bytes.size()), kResourceId,
                                   kSavedStateResourceType, TVXString255(kResourceName));
  if (map->Add(resource) == kVXNoErr) map->Update();
  resource->Release();
}

}  // namespace bw::fileio
