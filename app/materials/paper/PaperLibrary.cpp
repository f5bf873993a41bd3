#include "app/materials/paper/PaperLibrary.h"

#include <cstring>
#include <memory>

#include "app/materials/paper/PaperGrain.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/UpdateFlags.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

namespace {

struct PaperLibraryState {
  int16_t file = -1;
  std::string path;
  std::unique_ptr<GrainStateArchiver> archiver;
  // The current paper was selected from this library. Until then it is
  // none of the library's papers, whatever its name (start-up's own paper
  // is named like the one it gives an empty library), and keeps nothing.
  bool selected = false;
};

PaperLibraryState& Library() {
  static PaperLibraryState library;
  return library;
}

TVXResourceMap* LibraryMap() {
  const int16_t file = Library().file;
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

uint32_t ItemType() {
  return current_paper().older_kind != 0 ? kOlderPaperItemType : kPaperItemType;
}

// A stored item into host order: the header as the grain item's flipper
// converts it, and for the older kind every 32-bit pixel after it.
void ItemToHost(uint32_t type, std::vector<uint8_t>& item) {
  if (item.size() < kPaperGrainHeaderBytes) return;
  FlipProgramResource(1, kPaperItemType, int32_t(kPaperGrainHeaderBytes), item.data());
  if (type != kOlderPaperItemType) return;
  for (size_t at = kPaperGrainHeaderBytes; at + 4 <= item.size(); at += 4) {
    const int32_t v = int32_t(bw::platform::LoadBE32(&item[at]));
    std::memcpy(&item[at], &v, 4);
  }
}

}  // namespace

void use_paper_library(int16_t file, const std::string& path) {
  PaperLibraryState& library = Library();
  library.file = file;
  library.path = file > 0 ? path : std::string();
  library.selected = false;
  const TVXResourceMap* map = LibraryMap();
  set_paper_older_kind(map != nullptr && map->CountOf(kPaperItemType) == 0 &&
                       map->CountOf(kOlderPaperItemType) > 0);
  if (map != nullptr) mark_update_flags(kArtMaterialsChanged);
}

int16_t paper_library_file() {
  return LibraryMap() != nullptr ? Library().file : int16_t(-1);
}

std::string get_paper_library_path() {
  const std::string& path = Library().path;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<std::vector<uint8_t>> load_paper_resource(const std::string& name) {
  const Status missing =
      Status::keyed("Error Messages", "Paper Resource Not Found", kVXErrNoSuchData, name);
  TVXResourceMap* map = LibraryMap();
  if (map == nullptr) return missing;
  const uint32_t type = ItemType();
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(type, title, &found, true) != kVXNoErr || found == nullptr) return missing;
  std::vector<uint8_t> item;
  if (found->Data() != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(found->Data());
    item.assign(bytes, bytes + found->Size());
  }
  found->Release();
  ItemToHost(type, item);
  return item;
}

Status add_paper_item(const std::vector<uint8_t>& item, const std::string& name) {
  const int16_t file = paper_library_file();
  if (file < 0 || item.size() < kPaperGrainHeaderBytes)
    return Status::alert(kUnusableGrainMessage, kVXErrNoSuchData, name);
  std::vector<uint8_t> stored = item;
  FlipProgramResource(0, kPaperItemType, int32_t(stored.size()), stored.data());
  int16_t id = -1;
  // The classic map keeps data offsets in 3 bytes: an item past them is a
  // resource error rather than a wrapped offset.
  if (!write_resource_bytes(file, uint32_t(stored.size()), stored.data(), kPaperItemType, &id, name,
                            false))
    return Status::alert(562, kVXErrGeneral, name);
  mark_paper_library_modified();
  return Status::success();
}

std::vector<std::string> paper_item_names() {
  std::vector<std::string> names;
  TVXResourceMap* map = LibraryMap();
  if (map == nullptr) return names;
  const uint32_t type = ItemType();
  const int32_t count = map->CountOf(type);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(type, i, &r, false) != kVXNoErr || r == nullptr) continue;
    names.emplace_back(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
  }
  return names;
}

Status install_paper_by_name(const std::string& name) {
  Result<std::vector<uint8_t>> item = load_paper_resource(name);
  if (!item.ok()) return item.status();
  return install_paper_grain(item.value().data(), item.value().size(), name);
}

Status select_paper(const std::string& name) {
  save_paper_grain_state();
  const GrainState state = grain_state_archiver().entry(name);
  set_paper_scale(state.scale);
  set_paper_contrast(state.contrast);
  set_paper_brightness(state.brightness);
  // Stored before the install, which bakes the inversion in.
  const bool was_inverted = current_paper().inverted != 0;
  const bool inverted = state.inverted != 0;
  if (was_inverted != inverted) {
    set_paper_inverted(inverted);
  }
  Status installed = install_paper_by_name(name);
  SetCursorById(kArrowCursorId, false, nullptr);
  if (!installed.ok()) return installed;
  Library().selected = true;
  set_current_paper_name(name);
  notify_data_source_state(kPaperInvertSource, inverted, false);
  unsigned char shown[256];
  std_string_to_pstring(display_paper_name(name), shown);
  set_data_source_text(int16_t(kPaperNameSource), shown);
  notify_data_source_state(kPaperPreviewSource, false, false);
  return installed;
}

Status reload_current_paper(bool preview) {
  Status installed = install_paper_by_name(get_current_paper_name());
  notify_data_source_state(kPaperPreviewSource, preview, false);
  SetCursorById(kArrowCursorId, false, nullptr);
  return installed;
}

GrainStateArchiver::GrainStateArchiver() {
  const int16_t file = paper_library_file();
  if (file < 0) return;
  const int32_t count = count_resources(file, kGrainStateType);
  for (int32_t i = 0; i < count && i <= INT16_MAX; ++i) {
    uint8_t bytes[kGrainStateBytes];
    std::string name;
    if (!read_resource_by_id(file, kGrainStateBytes, bytes, kGrainStateType, int16_t(i), &name))
      continue;
    GrainState& s = states_[name];
    s.inverted = int32_t(bw::platform::LoadBE32(bytes));
    s.scale = int32_t(bw::platform::LoadBE32(bytes + 4));
    s.contrast = int32_t(bw::platform::LoadBE32(bytes + 8));
    s.brightness = int32_t(bw::platform::LoadBE32(bytes + 12));
  }
}

GrainStateArchiver::~GrainStateArchiver() {
  TVXResourceMap* map = LibraryMap();
  if (map == nullptr || states_.empty()) return;
  int16_t id = 0;
  for (const auto& [name, s] : states_) {
    uint8_t bytes[kGrainStateBytes];
    bw::platform::StoreBE32(bytes, uint32_t(s.inverted));
    bw::platform::StoreBE32(bytes + 4, uint32_t(s.scale));
    bw::platform::StoreBE32(bytes + 8, uint32_t(s.contrast));
    bw::platform::StoreBE32(bytes + 12, uint32_t(s.brightness));
    // An entry the file holds already is left alone: a quit without a
    // change does not rewrite the library.
    uint8_t stored[kGrainStateBytes];
    std::string stored_name;
    const bool same = read_resource_by_id(Library().file, kGrainStateBytes, stored, kGrainStateType,
                                          id, &stored_name) &&
                      stored_name == name && std::memcmp(stored, bytes, kGrainStateBytes) == 0;
    TVXString255 title;
    title = name;
    // A read-only library keeps what it had: the adjustments of this
    // session are lost, never the file.
    if (!same && !put_resource_bytes(map, kGrainStateType, id, title, bytes, kGrainStateBytes))
      break;
    if (id == INT16_MAX) break;
    ++id;
  }
}

GrainStateArchiver& grain_state_archiver() {
  std::unique_ptr<GrainStateArchiver>& archiver = Library().archiver;
  if (archiver == nullptr) archiver = std::make_unique<GrainStateArchiver>();
  return *archiver;
}

void save_paper_grain_state() {
  const current_paper_state& p = current_paper();
  if (p.name.empty() || !Library().selected) return;
  GrainState& s = grain_state_archiver().entry(p.name);
  s.inverted = p.inverted;
  s.scale = p.scale;
  s.contrast = p.contrast;
  s.brightness = p.brightness;
}

void shutdown_paper_grain() {
  save_paper_grain_state();
  Library().archiver.reset();
  Library().file = -1;
  Library().path.clear();
  Library().selected = false;
}

Status start_paper_library() {
  if (paper_library_file() < 0) return Status::from_code(kVXErrNotFound, "paper library");
  std::vector<std::string> names = paper_item_names();
  if (names.empty()) {
    if (Status added = add_paper_item(default_paper_grain_item(), kDefaultPaperName); !added.ok())
      return added;
    names = paper_item_names();
    if (names.empty()) return Status::from_code(kVXErrNotFound, "paper library");
  }
  return select_paper(names.front());
}

void reset_paper_library_for_tests() {
  // The archiver goes without writing: a test's library is its own.
  PaperLibraryState& library = Library();
  library.file = -1;
  library.archiver.reset();
  library.path.clear();
  library.selected = false;
}
