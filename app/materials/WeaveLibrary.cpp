#include "app/materials/WeaveLibrary.h"

#include "app/services/ContentFolders.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"

namespace {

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
  set_current_weave(std::move(loaded.value()));
  library().weave_name = name;
  return Status::success();
}

const std::string& current_weave_name() {
  return library().weave_name;
}

Status start_weave_library() {
  ensure_current_weave();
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
  set_current_weave(nullptr);
  library() = WeaveLibraryState{};
}

const bw::startup::Teardown kWeaveLibraryTeardown{"weave library", &shutdown_weave_library};

void reset_weave_library_for_tests() {
  library() = WeaveLibraryState{};
}
