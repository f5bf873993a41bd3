#include "app/brushes/BrushLibraryListing.h"

#include <algorithm>
#include <map>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/Tiles.h"

namespace {

constexpr int64_t kCategoryIconMemory = 2 * 1024 * 1024;
constexpr size_t kLibraryNameCharacters = 64;  // characters; names must be shorter

TVXStringUTF8 listing_text(const std::string& text) {
  TVXStringUTF8 s;
  s.AssignUTF8(text.c_str());
  return s;
}

size_t character_count(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

constexpr size_t kCachedLibraries = 6;

std::map<std::string, std::vector<CategoryEntry>>& category_cache() {
  static std::map<std::string, std::vector<CategoryEntry>> cache;
  return cache;
}

uint64_t& cache_generation() {
  static uint64_t generation = 1;
  return generation;
}

}  // namespace

bool list_brush_libraries(std::vector<std::string>* out) {
  out->clear();
  for (const uint8_t location : {kApplicationLocation, kUserLocation}) {
    std::string root;
    const bool listed = brush_library_root_path(&root, location) && brush_folder_exists(root) &&
                        for_each_folder_item(root, [&](const std::string& name, bool is_folder) {
                          if (is_folder && character_count(name) < kLibraryNameCharacters &&
                              std::find(out->begin(), out->end(), name) == out->end())
                            out->push_back(name);
                          return true;
                        });
    if (!listed) {
      out->clear();
      return false;
    }
  }
  std::sort(out->begin(), out->end(), [](const std::string& a, const std::string& b) {
    return listing_text(a) < listing_text(b);
  });
  return true;
}

bool read_category_icon(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width,
                        int32_t* height) {
  if (TileManager* tiles = GetTileManager();
      tiles != nullptr && !EnsureTileMemory(tiles, kCategoryIconMemory)) {
    report_failure(Status::alert_with(kAlertBrushOutOfMemory));
    return false;
  }
  return read_colour_jpeg_file(path, height, width, pixels) == 0;
}

void list_category_entries(uint8_t location, std::vector<CategoryEntry>* out,
                           const std::string& library_folder) {
  const std::string& library =
      library_folder.empty() ? current_library_folder_name() : library_folder;
  std::string folder;
  if (!brush_library_folder_path(library, &folder, location)) return;
  const auto icon_name = [](const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
  };
  // Only the icons are looked at: the library folder's category folders
  // would each cost their information read for nothing.
  for_each_folder_item(
      folder,
      [&](const std::string& name, bool is_folder) {
        if (is_folder || !icon_name(name)) return true;
        CategoryEntry entry;
        int32_t width = 0, height = 0;
        if (!read_category_icon(folder + name, &entry.pixels, &width, &height)) return true;
        if (width != kCategoryIconSize || height != kCategoryIconSize ||
            entry.pixels.size() != size_t(kCategoryIconSize * kCategoryIconSize)) {
          report_failure(Status::alert_with(kAlertCategoryIconSize, name));
          return true;
        }
        entry.name = name.substr(0, name.size() - 4);
        BrushCategoryLookup::GetInstance().GetDisplayName(entry.name, &entry.label);
        localized_name_table().Add(entry.label, entry.name);
        out->push_back(std::move(entry));
        return true;
      },
      icon_name);
}

CReverseLookup& localized_name_table() {
  static CReverseLookup table;
  return table;
}

bool original_name_of(const CReverseLookup& table, const std::string& display, std::string* out) {
  if (!table.Holds(display)) return false;
  *out = table.Lookup(display);
  return true;
}

bool cached_category_list(const std::string& library, std::vector<CategoryEntry>* out) {
  const auto found = category_cache().find(library);
  if (found == category_cache().end()) return false;
  *out = found->second;
  return true;
}

void store_category_list(const std::string& library, const std::vector<CategoryEntry>& list) {
  auto& cache = category_cache();
  // The map is ordered by the names' bytes: its first entry sorts first.
  if (cache.size() >= kCachedLibraries && cache.count(library) == 0) cache.erase(cache.begin());
  cache[library] = list;
  ++cache_generation();
}

void drop_category_list_cache() {
  category_cache().clear();
  ++cache_generation();
}

uint64_t category_list_generation() {
  return cache_generation();
}

size_t category_list_cache_size() {
  return category_cache().size();
}

std::vector<CategoryEntry> load_category_list(const std::string& library) {
  const std::string name = library.empty() ? current_library_folder_name() : library;
  std::vector<CategoryEntry> list;
  if (cached_category_list(name, &list)) return list;
  // The localised names come from the lookup file beside the shipped
  // library; a user's own library folder has none.
  std::string shipped;
  BrushCategoryLookup::GetInstance().Load(
      brush_library_folder_path(name, &shipped, kApplicationLocation) ? shipped : std::string());
  list_category_entries(kUserLocation, &list, name);
  list_category_entries(kApplicationLocation, &list, name);
  store_category_list(name, list);
  return list;
}

std::string make_category_key(const std::string& library, const std::string& category) {
  return library + kCategoryKeySeparator + category;
}

void split_category_key(const std::string& key, std::string* library, std::string* category) {
  const size_t at = key.find(kCategoryKeySeparator);
  if (at == std::string::npos) {
    *library = current_library_folder_name();
    *category = key;
    return;
  }
  *library = key.substr(0, at);
  *category = key.substr(at + std::char_traits<char>::length(kCategoryKeySeparator));
}

void reset_brush_library_listing_for_tests() {
  drop_category_list_cache();
  localized_name_table().Clear();
}
