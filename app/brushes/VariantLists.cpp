#include "app/brushes/VariantLists.h"
#include "app/databinding/FeatureSwitches.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <strings.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/VariantFiles.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/VXFile.h"
#include "platform/os/file_stamp.h"

namespace {

// Separates the library from the category in a cache key; no name holds it.
constexpr const char* kCacheKeySeparator = "{6F1C2A0E-5B7D-4E38-9A41-2C3D8B7F0E15}";

using CellList = std::vector<CVariantSelector::CVariantCellInfo>;

// What a category's list was made from: the files it reads (variant files
// and their previews) in both category folders, by name, with their
// stamps, and the switches that decide what a cell holds. A list made
// again from the same files would be the same list.
struct ListSource {
  using Files = std::vector<std::pair<std::string, bw::platform::FileStamp>>;
  Files user, app;
  bool user_content = false;
  bool static_previews = false;
  bool operator==(const ListSource&) const = default;
};

// A list read whole from its files, kept beside the cache of the last few:
// a script's brush switches walk more categories than the cache keeps, and
// reading every cell's previews again costs each switch more than the
// switch itself. It is used again only while its files are unchanged.
struct KeptList {
  ListSource source;
  CellList cells;
  bool while_playing = false;  // used only while a script plays
  // The stamps of the two category folders (all zeros for one that is
  // not there) when the list was last found to show them; none when they
  // had not settled. While a folder keeps its stamp no file was added to
  // it or removed from it, and the list knows which variant files it has.
  std::optional<std::pair<bw::platform::FileStamp, bw::platform::FileStamp>> folders;
};

// The names in both brushes folders (the library folders), with those
// folders' stamps: while a brushes folder keeps its stamp nothing was added
// to it or removed from it. Scripts of older versions look for each brush
// in four libraries that are seldom there.
struct LibraryNames {
  uint64_t epoch = 0;  // of the hold they were last looked at under
  std::array<std::string, 2> roots;
  std::array<std::optional<bw::platform::FileStamp>, 2> stamps;  // none: not known
  std::array<std::set<std::string>, 2> names;
};

struct VariantListState {
  std::vector<CVariantSelector*> registered;
  std::unique_ptr<CVariantSelector> main_selector;
  // Created on first use; the key order decides which list is evicted.
  std::unique_ptr<std::map<std::string, CellList>> cache;
  std::map<std::string, KeptList> kept;
  LibraryNames libraries;
  int64_t kept_settle_ns = bw::platform::kStampSettleNs;
};

VariantListState& lists() {
  static VariantListState s;
  return s;
}

// The whole key is kept: cut to a length-prefixed 255 bytes, two long
// category names could share a key and show each other's variants.
std::string cache_key(const std::string& library_folder, const std::string& category) {
  return library_folder + kCacheKeySeparator + category;
}

bool feature_on(const char* name) {
  return feature_switch_on(name);
}

// Reads a preview file; true when it is a JPEG of exactly that size.
bool read_preview(const std::string& path, int32_t width, int32_t height,
                  std::vector<uint32_t>* out, CompanionFolderListings* listings) {
  if (!folder_may_hold_file(path, listings)) return false;
  const std::string resolved = resolve_companion_path(path, listings);
  // Looking for the name in any case lists the folder: listed whole without
  // it, the folder has no file to open.
  if (resolved == path && !folder_may_hold_file(path, listings)) return false;
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> pixels;
  if (read_colour_jpeg_file(resolved, &h, &w, &pixels) != 0) return false;
  if (w != width || h != height || pixels.size() != size_t(width) * size_t(height)) return false;
  *out = std::move(pixels);
  return true;
}

using RenderPreview = bool (*)(const std::string&, const std::string&, const std::string&);

// The category folder of both locations, asked once for all the cells of a
// list (each ask resolves the content folders anew); empty for a location
// that has none.
struct CategoryFolders {
  std::string user;
  std::string app;
};

CategoryFolders category_folders(const std::string& library, const std::string& category) {
  CategoryFolders folders;
  if (!brush_category_folder_path(library, category, &folders.user, kUserLocation))
    folders.user.clear();
  if (!brush_category_folder_path(library, category, &folders.app, kApplicationLocation))
    folders.app.clear();
  return folders;
}

// A file of a category folder, as brush_category_file_path gives it.
bool category_file_path(const std::string& folder, const std::string& file, std::string* out) {
  if (folder.empty()) return false;
  const auto component = checked_path_component(file);
  if (!component) return false;
  *out = folder + *component;
  return true;
}

// One preview of a cell: the user location's file, else (for a variant
// that is not the user's) the application's, else rendered anew once into
// the user location and read from there. Empty when all of that fails.
// The category's folders are listed once for all its cells (a preview not
// found under its exact name is looked for in any case).
std::vector<uint32_t> load_preview(const std::string& library, const std::string& category,
                                   const CategoryFolders& folders, const std::string& variant,
                                   const char* suffix, int32_t width, int32_t height,
                                   RenderPreview render, bool user_variant,
                                   CompanionFolderListings* listings) {
  std::vector<uint32_t> pixels;
  std::string user_path;
  std::string app_path;
  const std::string file = variant + suffix;
  const bool has_user_path = category_file_path(folders.user, file, &user_path);
  if (has_user_path && read_preview(user_path, width, height, &pixels, listings)) return pixels;
  if (!user_variant && category_file_path(folders.app, file, &app_path) &&
      read_preview(app_path, width, height, &pixels, listings))
    return pixels;
  // Without a renderer in the process (a headless run) the cell simply has
  // no preview: nothing a user can act on, so nothing is said.
  if (render == nullptr) return {};
  if (has_user_path && render(library, category, variant)) {
    // A file was made: the folders are listed anew.
    if (listings != nullptr) listings->forget();
    read_preview(user_path, width, height, &pixels, listings);
  }
  return pixels;
}

CVariantSelector::CVariantCellInfo make_cell(const std::string& library,
                                             const std::string& category,
                                             const CategoryFolders& folders,
                                             const VariantListEntry& entry,
                                             CompanionFolderListings* listings) {
  CVariantSelector::CVariantCellInfo cell;
  cell.name = entry.name;
  cell.alternate_name = variant_display_name(entry);
  // With static previews the drop-down control loads the files itself and
  // nothing is rendered.
  if (feature_on("StaticNibAndStrokePreviews")) return cell;
  std::string user_file;
  const bool user_variant = category_file_path(folders.user, entry.name + ".xml", &user_file) &&
                            folder_may_hold_file(user_file, listings) &&
                            brush_file_exists(user_file);
  const BrushPreviewServices& previews = brush_preview_services();
  cell.small_picture =
      load_preview(library, category, folders, entry.name, ".nib", kNibPreviewSize, kNibPreviewSize,
                   &render_nib_preview_file, user_variant, listings);
  cell.stroke_picture = load_preview(library, category, folders, entry.name, ".stk",
                                     kStrokePreviewWidth, kStrokePreviewHeight,
                                     previews.render_stroke_preview_file, user_variant, listings);
  return cell;
}

bool ends_with_ignoring_case(const char* name, const char* suffix) {
  const size_t n = std::strlen(name), k = std::strlen(suffix);
  return n >= k && ::strcasecmp(name + n - k, suffix) == 0;
}

// The files of one category folder a list reads, sorted by name: its
// variant files and its previews in any case of their suffix (a preview
// is found in any case). Other files (the category's current-variant
// record among them) change nothing in the list. Empty for a folder that
// cannot be listed.
ListSource::Files list_files(const std::string& folder) {
  ListSource::Files files;
  if (folder.empty()) return files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  const int fd = ::dirfd(dir);
  while (const dirent* item = ::readdir(dir)) {
    const char* name = item->d_name;
    if (!is_variant_file_name(name) && !ends_with_ignoring_case(name, ".nib") &&
        !ends_with_ignoring_case(name, ".stk"))
      continue;
    bw::platform::FileStamp stamp;
    // A file gone since the listing is left out, as a listing after it
    // would leave it.
    uint32_t mode = 0;
    // A folder is no file of the list.
    if (bw::platform::ReadFileStampAt(fd, name, &stamp, &mode) && !S_ISDIR(mode))
      files.emplace_back(name, stamp);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return files;
}

// The stamps of both category folders, when they have settled.
std::optional<std::pair<bw::platform::FileStamp, bw::platform::FileStamp>> folder_stamps(
    const CategoryFolders& folders) {
  std::pair<bw::platform::FileStamp, bw::platform::FileStamp> stamps;
  // Read afresh, and kept for the rest of a hold: the category check and the
  // variant reads of a switch look at the same folders after this.
  if (!folders.user.empty()) read_brush_item_stamp(folders.user, &stamps.first);
  if (!folders.app.empty()) read_brush_item_stamp(folders.app, &stamps.second);
  const int64_t settle = lists().kept_settle_ns;
  if (!bw::platform::StampSettled(stamps.first, settle) ||
      !bw::platform::StampSettled(stamps.second, settle))
    return std::nullopt;
  return stamps;
}

const std::string& name_of(const std::pair<std::string, bw::platform::FileStamp>& file) {
  return file.first;
}
const std::string& name_of(const std::string& name) {
  return name;
}

ListSource list_source(const CategoryFolders& folders) {
  ListSource source;
  source.user = list_files(folders.user);
  source.app = list_files(folders.app);
  source.user_content = feature_on("UserContent");
  source.static_previews = feature_on("StaticNibAndStrokePreviews");
  return source;
}

// A file changed a moment ago could change again without its stamp
// moving (the times advance in clock ticks): such a list is not kept.
bool source_settled(const ListSource& source) {
  for (const ListSource::Files* files : {&source.user, &source.app})
    for (const auto& [name, stamp] : *files)
      if (!bw::platform::StampSettled(stamp, lists().kept_settle_ns)) return false;
  return true;
}

// How a list read again would differ: not at all when every cell has both
// previews (or shows the static ones). A missing nib preview is rendered
// when the list is read again. A missing stroke preview is too, except
// while a script plays, when the renderer makes none: such a list is the
// list again only while a script plays.
enum class Reread { kSame, kSameWhilePlaying, kMayDiffer };

Reread reread_of(const CellList& cells, const ListSource& source) {
  if (source.static_previews) return Reread::kSame;
  bool stroke_missing = false;
  for (const auto& cell : cells) {
    if (cell.small_picture.empty()) return Reread::kMayDiffer;
    stroke_missing = stroke_missing || cell.stroke_picture.empty();
  }
  if (!stroke_missing || brush_preview_services().render_stroke_preview_file == nullptr)
    return Reread::kSame;
  return variant_saving_suspended() ? Reread::kSameWhilePlaying : Reread::kMayDiffer;
}

void store_in_cache(const std::string& key, const CellList& cells) {
  auto& cache = lists().cache;
  if (!cache) cache = std::make_unique<std::map<std::string, CellList>>();
  // Key order, not age, decides: the smallest key goes first.
  if (cache->size() >= kVariantListCacheLimit && cache->find(key) == cache->end())
    cache->erase(cache->begin());
  (*cache)[key] = cells;
}

}  // namespace

std::string variant_display_name(const VariantListEntry& entry) {
  if (entry.substitution_table != -1 && entry.substitution_index != -1) {
    TVXStringUTF8 text;
    if (localized_string(entry.substitution_table, entry.substitution_index, &text))
      return text.UTF8CString();
  }
  return entry.name;
}

void collect_variant_files(VariantList* list, const std::string& category,
                           const std::string& library_folder, uint8_t location,
                           CompanionFolderListings* listings) {
  std::string folder;
  if (!brush_category_folder_path(library_folder, category, &folder, location)) return;
  // The walk is for_each_folder_item's, so its items are the companion
  // listing of the folder.
  CompanionFolderListings::Items listed;
  bool whole = false;
  const auto visit = [&](const std::string& file, bool is_folder) {
    if (listings != nullptr) listed.emplace_back(file, is_folder);
    if (is_folder || !is_variant_file_name(file)) return true;
    VariantListEntry entry;
    entry.name = variant_name_of_file(file);
    if (entry.name.empty() || list->count(entry.name) != 0) return true;
    int16_t table = -1;
    int16_t index = -1;
    if (ReadVariantSubstitution(folder + file, &table, &index)) {
      entry.substitution_table = table;
      entry.substitution_index = index;
    }
    list->emplace(entry.name, entry);
    return true;
  };
  if (!for_each_folder_item(folder, visit, nullptr, &whole)) return;
  if (listings != nullptr) listings->keep(folder, std::move(listed), whole);
}

void collect_category_variants(const std::string& library_folder, const std::string& category,
                               VariantList* list, CompanionFolderListings* listings) {
  list->clear();
  if (feature_on("UserContent"))
    collect_variant_files(list, category, library_folder, kUserLocation, listings);
  collect_variant_files(list, category, library_folder, kApplicationLocation, listings);
}

std::vector<uint32_t> load_nib_pixels(const std::string& library_folder,
                                      const std::string& category, const std::string& variant) {
  const CategoryFolders folders = category_folders(library_folder, category);
  std::vector<uint32_t> pixels;
  std::string path;
  if (category_file_path(folders.user, variant + ".nib", &path) &&
      read_preview(path, kNibPreviewSize, kNibPreviewSize, &pixels, nullptr))
    return pixels;
  std::string user_file;
  if (category_file_path(folders.user, variant + ".xml", &user_file) &&
      brush_file_exists(user_file))
    return {};
  if (category_file_path(folders.app, variant + ".nib", &path) &&
      read_preview(path, kNibPreviewSize, kNibPreviewSize, &pixels, nullptr))
    return pixels;
  return {};
}

// ---- The selector ----

std::vector<uint32_t> opaque_preview_pixels(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> opaque(pixels);
  for (uint32_t& pixel : opaque) pixel |= 0xFF000000u;
  return opaque;
}

CVariantSelector::CVariantSelector(bool unregistered) : registered_(!unregistered) {
  Restamp();
  if (registered_) lists().registered.push_back(this);
}

void CVariantSelector::Restamp() {
  // Not reset with the lists: a selector made after a reset must not meet
  // the stamp of one before it.
  static uint64_t last = 0;
  items_stamp_ = ++last;
}

CVariantSelector::~CVariantSelector() {
  auto& list = lists().registered;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CVariantSelector::select_name(const std::string& name) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].name == name) {
      selection_ = int16_t(i);
      return true;
    }
  }
  return false;
}

const CVariantSelector::CVariantCellInfo* CVariantSelector::selected_cell() const {
  if (selection_ < 0 || size_t(selection_) >= items_.size()) return nullptr;
  return &items_[size_t(selection_)];
}

void CVariantSelector::LoadItems() {
  load_variant_list(*this, current_library_folder_name(), &category_);
}

void CVariantSelector::OnItemChosen() {
  if (selection_ >= 0) select_variant_index(selection_);
}

void CVariantSelector::ApplyWorkspaceFilter() {
  if (selection_ < 0 || size_t(selection_) >= items_.size()) selection_ = 0;
}

// ---- Loading ----

bool load_variant_cells(CVariantSelector& selector, const std::string& library_folder,
                        const std::string& category) {
  selector.set_category_name(category);
  const std::string key = cache_key(library_folder, category);
  auto& items = selector.items();
  items.clear();

  auto& cache = lists().cache;
  auto hit = cache ? cache->find(key) : decltype(cache->end()){};
  if (cache && hit != cache->end()) {
    items = hit->second;  // copies: the selector and the cache share only the previews' pixels
    // A kept list whose folders had not settled when it was last found to
    // show them is looked at again until they have: the question whether a
    // variant is there is then answered from it.
    if (const auto same = lists().kept.find(key);
        same != lists().kept.end() && !same->second.folders) {
      const CategoryFolders folders = category_folders(library_folder, category);
      const auto stamps = folder_stamps(folders);
      if (stamps && list_source(folders) == same->second.source) same->second.folders = stamps;
    }
    selector.Restamp();
    return true;
  }
  selector.select_item(0);
  const CategoryFolders folders = category_folders(library_folder, category);
  // Taken first: a change while the files are looked at leaves them stale.
  const auto stamps = folder_stamps(folders);
  const ListSource before = list_source(folders);
  auto& kept = lists().kept;
  if (const auto same = kept.find(key);
      same != kept.end() && same->second.source == before &&
      (!same->second.while_playing || variant_saving_suspended())) {
    same->second.folders = stamps;
    items = same->second.cells;
    store_in_cache(key, items);
    selector.Restamp();
    return true;
  }
  kept.erase(key);
  VariantList list;
  CompanionFolderListings listings;
  collect_category_variants(library_folder, category, &list, &listings);
  if (list.empty()) {
    selector.Restamp();
    return false;
  }

  begin_progress(localized_string_or(800, 26, "Loading brush variants"));
  size_t i = 0;
  items.reserve(list.size());
  for (const auto& [name, entry] : list) {
    update_progress(float(i) / float(list.size()));
    items.push_back(make_cell(library_folder, category, folders, entry, &listings));
    ++i;
  }
  end_progress();
  selector.Restamp();
  store_in_cache(key, items);
  // Kept only when nothing changed while it was read (a preview rendered
  // for it changes its folder: the next read keeps it).
  const Reread reread = reread_of(items, before);
  if (reread != Reread::kMayDiffer && source_settled(before) && list_source(folders) == before)
    kept[key] = KeptList{before, items, reread == Reread::kSameWhilePlaying, stamps};
  return true;
}

namespace {

// True when neither brushes folder has an item of that name. Under one
// hold of the brushes folders (a brush switch) they are looked at once.
bool library_folder_missing(const std::string& library_folder) {
  LibraryNames& known = lists().libraries;
  const uint64_t epoch = brush_folders_hold_epoch();
  if (epoch == 0 || known.epoch != epoch) {
    known.epoch = epoch;
    for (size_t i = 0; i < 2; ++i) {
      std::string root;
      bw::platform::FileStamp stamp;
      if (!brush_library_root_path(&root, i == 0 ? kUserLocation : kApplicationLocation) ||
          !bw::platform::ReadFileStamp(root, &stamp) ||
          !bw::platform::StampSettled(stamp, lists().kept_settle_ns)) {
        known.stamps[i].reset();
        continue;
      }
      if (known.stamps[i] == stamp && known.roots[i] == root) continue;
      known.roots[i] = root;
      known.stamps[i].reset();
      known.names[i].clear();
      DIR* dir = ::opendir(root.c_str());
      if (dir == nullptr) continue;
      while (const dirent* item = ::readdir(dir)) known.names[i].insert(item->d_name);
      ::closedir(dir);
      bw::platform::FileStamp after;
      if (bw::platform::ReadFileStamp(root, &after) && after == stamp) known.stamps[i] = stamp;
    }
  }
  for (size_t i = 0; i < 2; ++i)
    if (!known.stamps[i] || known.names[i].count(library_folder) != 0) return false;
  return true;
}

}  // namespace

bool listed_variant_file_exists(const std::string& library_folder, const std::string& category,
                                const std::string& variant) {
  if (library_folder_missing(library_folder)) return false;
  const auto kept = lists().kept.find(cache_key(library_folder, category));
  if (kept != lists().kept.end() && kept->second.folders) {
    const CategoryFolders folders = category_folders(library_folder, category);
    if (folder_stamps(folders) == kept->second.folders) {
      const std::string file = variant + ".xml";
      for (const ListSource::Files* files : {&kept->second.source.user, &kept->second.source.app})
        if (std::binary_search(
                files->begin(), files->end(), file,
                [](const auto& a, const auto& b) { return name_of(a) < name_of(b); }))
          return true;
    }
  }
  // Not a variant file the list knows of (a changed copy's name, say), or
  // the folders changed: the files say.
  return variant_file_exists(library_folder, category, variant);
}

void load_variant_list(CVariantSelector& selector, const std::string& library_folder,
                       const std::string* category) {
  if (category == nullptr || !load_variant_cells(selector, library_folder, *category)) return;
  std::string current;
  if (!(read_category_current_variant(library_folder, *category, &current) &&
        selector.select_name(current)))
    selector.select_item(0);
  set_current_variant_number(int16_t(selector.selection() + 1));
  selector.OnItemChosen();
}

CVariantSelector& get_variant_selector() {
  auto& main = lists().main_selector;
  if (!main) {
    main = std::make_unique<CVariantSelector>(false);
    const std::string category = current_brush_category_name();
    load_variant_list(*main, current_library_folder_name(), &category);
    main->ApplyWorkspaceFilter();
  }
  return *main;
}

void refresh_variant_selectors_for_category(const std::string& category) {
  // A copy: loading may make variants current, which must not disturb the
  // walk.
  const std::vector<CVariantSelector*> selectors = lists().registered;
  for (CVariantSelector* selector : selectors) {
    if (selector->category_name() != category) continue;
    const auto* cell = selector->selected_cell();
    const std::string selected = cell != nullptr ? cell->name : std::string();
    load_variant_list(*selector, current_library_folder_name(), &category);
    selector->ApplyWorkspaceFilter();
    selector->select_name(selected);
  }
}

void refresh_variant_selector() {
  CVariantSelector& selector = get_variant_selector();
  selector.LoadItems();
  selector.ApplyWorkspaceFilter();
  selector.OnItemChosen();
  const EditArea* area = current_edit_area();
  if (area != nullptr && area->shows_brush_outline) shown_variant_changed(false);
}

bool variant_menu_item_enabled(bool read_ok, const brush_variant& variant) {
  if (!read_ok) return false;
  const bool plugin_method =
      variant.pen_type >= kFirstPluginPenType || variant.stroke_type > kLastBuiltInStrokeType;
  if (!plugin_method) return true;
  const std::string identifier(reinterpret_cast<const char*>(variant.identifier + 1),
                               std::min<size_t>(variant.identifier[0], 31));
  return find_plugin_method(identifier);
}

std::vector<VariantMenuItem> variant_menu_items() {
  VariantList list;
  collect_category_variants(current_library_folder_name(), current_brush_category_name(), &list);
  std::vector<VariantMenuItem> items;
  for (const auto& [name, entry] : list) {
    brush_variant scratch;
    const bool read_ok = open_and_parse_variant(name, &scratch);
    items.push_back({variant_display_name(entry), variant_menu_item_enabled(read_ok, scratch)});
  }
  return items;
}

void build_variant_menu(int16_t menu, int16_t first) {
  if (auto insert = brush_menu_services().insert_variant_menu)
    insert(menu, first, variant_menu_items());
}

void clear_variant_list_cache() {
  // What changes here may read the library's folders as files (a library
  // moved or published, a workspace exported): they hold the records.
  write_held_category_data();
  lists().cache.reset();
  lists().kept.clear();
  lists().libraries = LibraryNames{};
}

size_t variant_list_cache_size() {
  return lists().cache ? lists().cache->size() : 0;
}

bool variant_list_is_cached(const std::string& library_folder, const std::string& category) {
  return lists().cache && lists().cache->count(cache_key(library_folder, category)) != 0;
}

bool variant_list_is_kept(const std::string& library_folder, const std::string& category) {
  return lists().kept.count(cache_key(library_folder, category)) != 0;
}

void dispose_variant_selector() {
  lists().main_selector.reset();
  clear_variant_list_cache();
}

void set_variant_list_settle_time_for_tests(int64_t nanoseconds) {
  lists().kept_settle_ns = nanoseconds;
}

void reset_variant_lists_for_tests() {
  forget_held_category_data_for_tests();
  dispose_variant_selector();
  lists().registered.clear();
  lists().kept_settle_ns = bw::platform::kStampSettleNs;
}
