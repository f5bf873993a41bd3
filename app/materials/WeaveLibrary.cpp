#include "app/materials/WeaveLibrary.h"

#include "app/materials/LibraryIcons.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/WeaveCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/UpdateFlags.h"
#include "app/tools/PaintBucket.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"

namespace {

constexpr int32_t kWeaveFillWithSource = 181;
constexpr int32_t kWeaveFillPreview = 138;
constexpr int16_t kWeaveCommandControls = 99;

struct WeaveLibraryState {
  int16_t file = -1;
  std::string path;
  std::string weave_name;
};

WeaveLibraryState& library() {
  static WeaveLibraryState state;
  return state;
}

TVXResourceMap* library_map() {
  const int16_t file = library().file;
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

}  // namespace

void use_weave_library(int16_t file, const std::string& path) {
  library().file = file;
  library().path = file > 0 ? path : std::string();
}

int16_t weave_library_file() {
  return library_map() != nullptr ? library().file : int16_t(-1);
}

std::string get_weave_library_path() {
  return library().path;
}

std::vector<std::string> weave_names() {
  std::vector<std::string> names;
  TVXResourceMap* map = library_map();
  if (map == nullptr) return names;
  const int32_t count = map->CountOf(kWeaveItemType);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kWeaveItemType, i, &r, false) != kVXNoErr || r == nullptr) continue;
    names.emplace_back(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
  }
  return names;
}

Result<std::unique_ptr<WeaveRecord>> load_weave_resource(const std::string& name) {
  const Status missing = Status::keyed("Error Messages", "Weave Not Found", kVXErrNoSuchData, name);
  TVXResourceMap* map = library_map();
  if (map == nullptr) return missing;
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(kWeaveItemType, title, &found, true) != kVXNoErr || found == nullptr)
    return missing;
  std::vector<uint8_t> bytes;
  if (found->Data() != nullptr) {
    const auto* data = static_cast<const uint8_t*>(found->Data());
    bytes.assign(data, data + found->Size());
  }
  found->Release();
  return weave_from_resource(bytes.data(), bytes.size(), name);
}

Status select_weave_by_name(const std::string& name) {
  Result<std::unique_ptr<WeaveRecord>> loaded = load_weave_resource(name);
  if (!loaded.ok()) return loaded.status();
  const bool had_weave = current_weave() != nullptr;
  set_current_weave(std::move(loaded.value()));
  library().weave_name = name;
  mark_update_flags(kArtMaterialsChanged);
  take_weave_scales();
  publish_weave();
  if (had_weave) {
    Quarn::Brushwerk::Tools::set_fill_source(Quarn::Brushwerk::Tools::kFillWithWeave);
    notify_data_source(kWeaveFillWithSource, Quarn::Brushwerk::Tools::kFillWithWeave, false);
    notify_data_source_flag(kWeaveFillPreview, false);
  }
  Quarn::Brushwerk::Menus::UpdateCommandControls(kWeaveCommandControls, 0);
  record_weave_selection(library().path, name);
  return Status::success();
}

namespace {

constexpr int16_t kWeaveLibraryNotOpened = 313;

// The weave drawn at 64 x 64 and averaged down to a 30 x 30 stored icon.
std::vector<uint8_t> weave_thumbnail_icon(WeaveRecord& weave) {
  std::vector<uint32_t> big(size_t(kLibraryThumbnailSource) * kLibraryThumbnailSource, 0);
  render_weave(weave, WeaveRect{0, 0, kLibraryThumbnailSource, kLibraryThumbnailSource}, big.data(),
               kLibraryThumbnailSource);
  return shrink_to_stored_icon(big, kLibraryThumbnailSource, kLibraryIconSide);
}

bool held_by_contents_manager(int16_t file) {
  ContentsManager& m = GetContentsManager();
  return file == m.GetWeaveLibrary().GetRefNum() || file == m.GetPaperLibrary().GetRefNum() ||
         file == m.GetGradientLibrary().GetRefNum() || file == m.GetLookLibrary().GetRefNum() ||
         file == m.GetSelectionLibrary().GetRefNum() ||
         file == m.GetPrimaryResourceFile().GetRefNum() ||
         file == m.GetSettingsFile().GetRefNum() || file == m.GetScriptLibrary().GetRefNum() ||
         file == m.GetResourceFileNumber();
}

}  // namespace

void rebuild_weave_thumbnails() {
  TVXResourceMap* map = library_map();
  if (map == nullptr) return;
  bool changed = false;
  const int32_t count = map->CountOf(kWeaveItemType);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* item = nullptr;
    if (map->GetByIndex(kWeaveItemType, i, &item, true) != kVXNoErr || item == nullptr) continue;
    const int16_t id = item->Id();
    const std::string name(item->Name().Buffer(), item->Name().ByteLength());
    TVXResource* icon = nullptr;
    const bool has = map->Get(kWeaveIconType, id, &icon, false) == kVXNoErr && icon != nullptr;
    if (has) icon->Release();
    Result<std::unique_ptr<WeaveRecord>> weave =
        has ? Result<std::unique_ptr<WeaveRecord>>(Status::success())
            : weave_from_resource(static_cast<const uint8_t*>(item->Data()), item->Size(), name);
    item->Release();
    if (has || !weave.ok()) continue;
    const std::vector<uint8_t> pixels = weave_thumbnail_icon(*weave.value());
    TVXString255 title;
    title = name;
    // A read-only library keeps what it has: its selector lists less.
    if (!put_resource_bytes(map, kWeaveIconType, id, title, pixels.data(), uint32_t(pixels.size())))
      return;
    changed = true;
  }
  for (int32_t i = map->CountOf(kWeaveIconType); i >= 1; --i) {
    TVXResource* icon = nullptr;
    if (map->GetByIndex(kWeaveIconType, i, &icon, false) != kVXNoErr || icon == nullptr) continue;
    TVXResource* item = nullptr;
    if (map->Get(kWeaveItemType, icon->Id(), &item, false) == kVXNoErr && item != nullptr) {
      item->Release();
      icon->Release();
      continue;
    }
    map->Remove(icon);
    icon->Release();
    changed = true;
  }
  if (changed) map->Update();
}

Status open_weave_library(const std::string& path) {
  ResourceFile& item = GetContentsManager().GetWeaveLibrary();
  TVXStringUTF8 folder;
  const std::string item_path =
      item.GetRefNum() > 0 && item.GetUserFolderPath(folder)
          ? std::string(folder.UTF8CString()) +
                ContentFolders::GetContentPath(kContentWeaveLibrary, 0).UTF8CString()
          : std::string();
  const int16_t previous = library().file;
  int16_t file = -1;
  if (!item_path.empty() && path == item_path) {
    file = item.GetRefNum();
  } else {
    file = open_resource_file_at(TVXStringUTF8(path.c_str()), kResourceReadWrite, true, true);
    if (file <= 0)
      file = open_resource_file_at(TVXStringUTF8(path.c_str()), kResourceReadOnly, true, true);
    if (file <= 0) return Status::alert(kWeaveLibraryNotOpened, kVXErrNotFound, path);
  }
  if (previous > 0 && previous != file && !held_by_contents_manager(previous))
    CloseResFile(previous);
  use_weave_library(file, path);
  rebuild_weave_thumbnails();
  return start_weave_library();
}

const std::string& current_weave_name() {
  return library().weave_name;
}

Status start_weave_library() {
  ensure_current_weave();
  rebuild_weave_thumbnails();
  // A weave that cannot be drawn is passed over for the next one: one
  // damaged item does not leave the library without a current weave.
  Status first = Status::success();
  for (const std::string& name : weave_names()) {
    Status selected = select_weave_by_name(name);
    if (selected.ok()) return selected;
    if (first.ok()) first = selected;
  }
  return first;
}

void open_startup_weave_library() {
  ResourceFile& item = GetContentsManager().GetWeaveLibrary();
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentWeaveLibrary, 0);
  try {
    if (item.Open(name, kContentsOpenUserCopy, kWeaveLibraryType) != 0) return;
  } catch (const char*) {
    return;  // the item was never set up
  }
  TVXStringUTF8 folder;
  item.GetUserFolderPath(folder);
  use_weave_library(item.GetRefNum(), std::string(folder.UTF8CString()) + name.UTF8CString());
  if (const Status started = start_weave_library(); !started.ok()) report_failure(started);
}

bool save_weave_allowed() {
  return current_weave() != nullptr && weave_library_file() > 0;
}

void ensure_current_weave() {
  if (current_weave() == nullptr) set_current_weave(new_weave());
}

void shutdown_weave_library() {
  dispose_weave_selectors();
  set_current_weave(nullptr);
  library() = WeaveLibraryState{};
}

const bw::startup::Teardown kWeaveLibraryTeardown{"weave library", &shutdown_weave_library};

void reset_weave_library_for_tests() {
  library() = WeaveLibraryState{};
}
