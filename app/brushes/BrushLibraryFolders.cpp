#include "app/brushes/BrushLibraryFolders.h"

#include <sys/stat.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/services/ContentFolders.h"
#include "foundation/VXFile.h"
#include "platform/os/file_stamp.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace {

std::string& current_library_storage() {
  static std::string folder;
  return folder;
}

TVXStringUTF8 to_vx(const std::string& text) {
  TVXStringUTF8 out;
  out.AssignUTF8(text.c_str());
  return out;
}

// The length in bytes of the UTF-8 character that starts with `lead`; 0 for
// a byte no character starts with.
size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when `text` is well-formed UTF-8 (overlong forms and surrogates
// refused) without control characters.
bool is_clean_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = utf8_sequence_length(c);
    if (n == 0 || i + n > text.size()) return false;
    if (n == 1) {
      if (c < 0x20 || c == 0x7F) return false;
    } else {
      unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
      if ((c1 & 0xC0) != 0x80) return false;
      if (c == 0xE0 && c1 < 0xA0) return false;   // overlong
      if (c == 0xED && c1 >= 0xA0) return false;  // surrogate
      if (c == 0xF0 && c1 < 0x90) return false;   // overlong
      if (c == 0xF4 && c1 >= 0x90) return false;  // beyond U+10FFFF
      for (size_t k = 2; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      // C1 controls U+0080..U+009F.
      if (c == 0xC2 && c1 < 0xA0) return false;
    }
    i += n;
  }
  return true;
}

bool is_customized_copy_name(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".xml" && name.substr(0, 2) == "c_";
}

}  // namespace

std::optional<std::string> checked_path_component(std::string_view name, size_t max_bytes) {
  if (name.empty() || name.size() > max_bytes) return std::nullopt;
  if (name == "." || name == "..") return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  if (!is_clean_utf8(name)) return std::nullopt;
  return std::string(name);
}

std::string brush_library_folder_name(std::string_view library_name) {
  std::string name(library_name);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    name.erase(dot);
    name += " Brushes";
  }
  // Cut to 63 characters, counting a UTF-8 sequence as one.
  size_t chars = 0;
  for (size_t i = 0; i < name.size();) {
    if (chars == kLibraryFolderNameMax) {
      name.erase(i);
      break;
    }
    size_t n = utf8_sequence_length(static_cast<unsigned char>(name[i]));
    i += n == 0 ? 1 : n;
    ++chars;
  }
  if (name.size() > kPathComponentMaxBytes) name.erase(kPathComponentMaxBytes);
  return name;
}

bool is_variant_file_name(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.substr(dot + 1) != "xml") return false;
  if (name.substr(0, 2) == "c_") return false;
  return name != "CategoryData.xml";
}

std::string variant_name_of_file(std::string_view file_name) {
  return std::string(file_name.substr(0, file_name.size() >= 4 ? file_name.size() - 4 : 0));
}

bool brush_content_base_path(std::string* out, uint8_t location) {
  std::string path;
  bool ok = false;
  if (location != kApplicationLocation) {
    ok = user_content_folder_path(&path);
  } else {
    // Outside the bundle: the folder that holds the application, not its
    // bundle resources.
    const int kind =
        feature_switch_on("BrushesOutsideBundle") ? kFolderApplication : kFolderBundleResources;
    ok = content_folder_path(kind, &path);
  }
  if (!ok || path.empty()) return false;
  if (path.back() != '/') path += '/';
  *out = std::move(path);
  return true;
}

namespace {

struct HeldRoots {
  int depth = 0;
  uint64_t epoch = 0;                               // of the current hold; 0 without one
  uint64_t last_epoch = 0;                          // the last one given
  std::array<std::optional<std::string>, 2> roots;  // user, application
};

HeldRoots& held_roots() {
  static HeldRoots s;
  return s;
}

bool work_out_library_root_path(std::string* out, uint8_t location) {
  std::string base;
  std::string name;
  if (!brush_content_base_path(&base, location)) return false;
  if (!content_name(kContentBrushesFolder, 0, &name)) return false;
  auto component = checked_path_component(name);
  if (!component) return false;
  *out = base + *component + "/";
  return true;
}

}  // namespace

BrushFoldersHeld::BrushFoldersHeld() {
  HeldRoots& held = held_roots();
  if (held.depth++ == 0) held.epoch = ++held.last_epoch;
}

BrushFoldersHeld::~BrushFoldersHeld() {
  HeldRoots& held = held_roots();
  // A reset for tests may have come between.
  if (held.depth > 0 && --held.depth == 0) {
    for (auto& root : held.roots) root.reset();
    held.epoch = 0;
  }
}

uint64_t brush_folders_hold_epoch() {
  return held_roots().depth > 0 ? held_roots().epoch : 0;
}

void note_brush_files_changed() {
  HeldRoots& held = held_roots();
  if (held.depth > 0) held.epoch = ++held.last_epoch;
}

bool brush_library_root_path(std::string* out, uint8_t location) {
  HeldRoots& held = held_roots();
  std::optional<std::string>& root = held.roots[location == kApplicationLocation ? 1 : 0];
  if (held.depth > 0 && root) {
    *out = *root;
    return true;
  }
  if (!work_out_library_root_path(out, location)) return false;
  if (held.depth > 0) root = *out;
  return true;
}

bool brush_library_folder_path(std::string_view library_folder, std::string* out,
                               uint8_t location) {
  auto component = checked_path_component(library_folder);
  std::string root;
  if (!component || !brush_library_root_path(&root, location)) return false;
  *out = root + *component + "/";
  return true;
}

bool brush_category_folder_path(std::string_view library_folder, std::string_view category,
                                std::string* out, uint8_t location) {
  auto component = checked_path_component(category);
  std::string library;
  if (!component || !brush_library_folder_path(library_folder, &library, location)) return false;
  *out = library + *component + "/";
  return true;
}

bool brush_category_file_path(std::string_view library_folder, std::string_view category,
                              std::string_view file, std::string* out, uint8_t location) {
  auto component = checked_path_component(file);
  std::string folder;
  if (!component || !brush_category_folder_path(library_folder, category, &folder, location))
    return false;
  *out = folder + *component;
  return true;
}

bool for_each_folder_item(const std::string& folder,
                          const std::function<bool(const std::string& name, bool is_folder)>& visit,
                          bool (*accepts)(const std::string& name), bool* listed_whole) {
  if (listed_whole != nullptr) *listed_whole = false;
  TVXFileHolder item;
  CreateVXFile(&item);
  if (!item) return false;
  auto it = NewFileIterator(to_vx(folder));
  if (!it) return false;
  it->SetNameFilter(accepts);
  it->SetNamesAndKindsOnly(true);
  for (it->First(*item); it->HasCurrent(); it->Next(*item)) {
    TVXStringUTF8 name;
    item->GetName(name);
    if (!visit(std::string(name.UTF8CString()), item->IsFolder())) break;
  }
  if (listed_whole != nullptr) *listed_whole = it->ListedWhole();
  return true;
}

bool folder_has_variant_file(const std::string& category_folder) {
  bool found = false;
  // Items of other names are not looked at: a category holds several
  // preview files per variant.
  for_each_folder_item(
      category_folder,
      [&](const std::string& name, bool is_folder) {
        found = !is_folder && is_variant_file_name(name);
        return !found;
      },
      [](const std::string& name) { return is_variant_file_name(name); });
  return found;
}

namespace {

// Visits the items of a folder as for_each_folder_item does, from
// `listings` when given.
void visit_listed_items(const std::string& folder, CompanionFolderListings* listings,
                        const std::function<bool(const std::string& name, bool is_folder)>& visit) {
  if (listings == nullptr) {
    for_each_folder_item(folder, visit);
    return;
  }
  for (const auto& [name, is_folder] : listings->of(folder))
    if (!visit(name, is_folder)) break;
}

}  // namespace

bool first_category_folder(const std::string& library_folder, std::string* out,
                           CompanionFolderListings* listings) {
  bool found = false;
  visit_listed_items(library_folder, listings, [&](const std::string& name, bool is_folder) {
    if (!is_folder || name == ".svn") return true;
    *out = library_folder + name + "/";
    found = true;
    return false;
  });
  return found;
}

bool mirror_category_folders(const std::string& application_library,
                             const std::string& user_library, CompanionFolderListings* listings) {
  bool ok = true;
  visit_listed_items(application_library, listings, [&](const std::string& name, bool is_folder) {
    if (!is_folder) return true;
    std::string user = user_library + name + "/";
    if (!brush_folder_exists(user) && !create_brush_folder(user)) ok = false;
    return true;
  });
  return ok;
}

bool variant_file_exists(std::string_view library_folder, std::string_view category,
                         std::string_view variant) {
  std::string file = std::string(variant) + ".xml";
  for (uint8_t location : {kUserLocation, kApplicationLocation}) {
    std::string path;
    if (brush_category_file_path(library_folder, category, file, &path, location) &&
        brush_file_exists(path))
      return true;
  }
  return false;
}

void delete_customized_variants(const std::string& category_folder) {
  // A pass that deleted something is followed by a fresh listing, until one
  // pass deletes nothing; a copy that cannot be deleted fails again in the
  // next pass without counting, so the loop ends.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for_each_folder_item(category_folder, [&](const std::string& name, bool is_folder) {
      if (is_folder || !is_customized_copy_name(name)) return true;
      if (delete_brush_file(category_folder + name)) deleted = true;
      return true;
    });
  }
}

bool current_library_captured_dab_path(std::string_view category, std::string_view variant,
                                       std::string* out, uint8_t location) {
  return brush_category_file_path(current_library_folder_name(), category,
                                  std::string(variant) + ".jpg", out, location);
}

const CompanionFolderListings::Items& CompanionFolderListings::of(const std::string& folder) {
  if (const auto known = listings_.find(folder); known != listings_.end())
    return known->second.items;
  Listing& listing = listings_[folder];
  for_each_folder_item(
      folder,
      [&listing](const std::string& name, bool is_folder) {
        listing.items.emplace_back(name, is_folder);
        return true;
      },
      nullptr, &listing.whole);
  return listing.items;
}

void CompanionFolderListings::keep(const std::string& folder, Items items, bool whole) {
  listings_[folder] = Listing{std::move(items), whole};
}

const CompanionFolderListings::Items* CompanionFolderListings::whole_listing(
    const std::string& folder) const {
  const auto known = listings_.find(folder);
  return known != listings_.end() && known->second.whole ? &known->second.items : nullptr;
}

std::string resolve_companion_path(const std::string& path, CompanionFolderListings* listings) {
  if (brush_file_exists(path)) return path;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  const std::string folder = path.substr(0, slash + 1);
  TVXStringUTF8 wanted;
  wanted.AssignUTF8(path.c_str() + slash + 1);
  std::string found;
  const auto matches = [&](const std::string& name, bool is_folder) {
    TVXStringUTF8 candidate;
    candidate.AssignUTF8(name.c_str());
    if (is_folder || !candidate.EqualsIgnoreCase(wanted)) return true;
    found = folder + name;
    return false;
  };
  if (listings != nullptr) {
    for (const auto& [name, is_folder] : listings->of(folder))
      if (!matches(name, is_folder)) break;
  } else {
    for_each_folder_item(folder, matches);
  }
  return found.empty() ? path : found;
}

bool folder_may_hold_file(const std::string& path, const CompanionFolderListings* listings) {
  const size_t slash = path.rfind('/');
  if (listings == nullptr || slash == std::string::npos) return true;
  const CompanionFolderListings::Items* items = listings->whole_listing(path.substr(0, slash + 1));
  if (items == nullptr) return true;
  const std::string name = path.substr(slash + 1);
  // A name the file layer hides from listings, or one a file object reads
  // with a separator in it, is not answered from the listing.
  if (name.empty() || bw::platform::IsSidecarName(name) ||
      name.find_first_of(":\\") != std::string::npos)
    return true;
  TVXStringUTF8 wanted;
  wanted.AssignUTF8(name.c_str());
  for (const auto& [listed, is_folder] : *items) {
    if (is_folder) continue;
    TVXStringUTF8 candidate;
    candidate.AssignUTF8(listed.c_str());
    if (candidate.EqualsIgnoreCase(wanted)) return true;
  }
  return false;
}

namespace {

// The stamps looked at under the current hold, by item (the path without
// its trailing slash): the folders of a category are looked at by the kept
// list, the category check and the variant reads of one switch.
struct HeldStamp {
  bool read = false;
  bw::platform::FileStamp stamp;
  uint32_t mode = 0;
};
struct HeldStamps {
  uint64_t epoch = 0;
  std::map<std::string, HeldStamp> items;
};

HeldStamps& held_stamps() {
  static HeldStamps s;
  return s;
}

bool names_folder(const std::string& path) {
  return !path.empty() && path.back() == '/';
}

// The held stamps of the current hold; null without one.
HeldStamps* current_held_stamps() {
  const uint64_t epoch = brush_folders_hold_epoch();
  if (epoch == 0) return nullptr;
  HeldStamps& held = held_stamps();
  if (held.epoch != epoch) held = HeldStamps{epoch, {}};
  return &held;
}

// What brush_folder_exists and brush_file_exists found of an item, by its
// stamp then. Only an answer the item alone decides is kept: one read from
// a sidecar beside it could change with the item's stamp standing.
struct KnownItem {
  bw::platform::FileStamp stamp;
  int state = 0;
};
constexpr size_t kKnownItemsKept = 256;
struct KnownItems {
  std::map<std::string, KnownItem> items;
  int64_t settle_ns = bw::platform::kStampSettleNs;
};

KnownItems& known_items() {
  static KnownItems s;
  return s;
}

// 0 for a missing item or one whose information cannot be read, 1 for a
// file, 2 for a folder. A file object would answer the same from its
// existence check and a full ReadInfo; what decides is only whether the item
// is there and a folder, and whether its Finder information can be read, so
// one existence check and one read of that information answer it.
int item_state(const std::string& path) {
  // The path a file object would address: its separators normalised.
  TVXStringUTF8 normalized = to_vx(path);
  NormalizePathSeparators(normalized);
  const char* disk = normalized.CString();
  if (disk == nullptr || *disk == '\0') return 0;
  const std::string item = bw::platform::WithoutTrailingSlash(disk);
  KnownItems& known = known_items();
  // Taken before the look: a change after it moves the stamp. A hold's
  // failed look is looked at again; a fresh one that fails answers at once,
  // as the information read would fail as well.
  bw::platform::FileStamp before;
  const HeldStamps* held = current_held_stamps();
  const auto looked = held != nullptr ? held->items.find(item) : decltype(held->items.end()){};
  if (held != nullptr && looked != held->items.end() && looked->second.read)
    before = looked->second.stamp;
  else if (!read_brush_item_stamp(item, &before))
    return 0;
  const auto found = known.items.find(item);
  if (found != known.items.end() && found->second.stamp == before) return found->second.state;
  bool is_folder = false;
  bool from_item = false;
  bw::platform::FinderInfo finder;
  const bool read =
      bw::platform::ReadFinderInfo(disk, &finder, &is_folder, &from_item) == bw::platform::kNoErr;
  const int state = !read ? 0 : is_folder ? 2 : 1;
  if (read && from_item && bw::platform::StampHeldWhileRead(item, before, known.settle_ns)) {
    if (known.items.size() >= kKnownItemsKept) known.items.clear();
    known.items[item] = KnownItem{before, state};
  } else if (found != known.items.end()) {
    known.items.erase(item);
  }
  return state;
}

}  // namespace

bool read_brush_item_stamp(const std::string& path, bw::platform::FileStamp* out, uint32_t* mode) {
  HeldStamp now;
  now.read = bw::platform::ReadFileStamp(path, &now.stamp, &now.mode);
  *out = now.stamp;
  if (mode != nullptr) *mode = now.mode;
  if (HeldStamps* held = current_held_stamps()) {
    const std::string item = bw::platform::WithoutTrailingSlash(path);
    // A look through "a/b/" fails for a file "a/b" as well as for nothing
    // there: only the other form's failure says the item cannot be looked at.
    if (now.read || !names_folder(path))
      held->items[item] = now;
    else
      held->items.erase(item);
  }
  return now.read;
}

bool held_brush_item_stamp(const std::string& path, bw::platform::FileStamp* out, uint32_t* mode) {
  HeldStamps* held = current_held_stamps();
  if (held == nullptr) return read_brush_item_stamp(path, out, mode);
  const auto found = held->items.find(bw::platform::WithoutTrailingSlash(path));
  if (found == held->items.end()) return read_brush_item_stamp(path, out, mode);
  const HeldStamp& h = found->second;
  if (!h.read || (names_folder(path) && !S_ISDIR(h.mode))) {
    *out = bw::platform::FileStamp{};
    if (mode != nullptr) *mode = 0;
    return false;
  }
  *out = h.stamp;
  if (mode != nullptr) *mode = h.mode;
  return true;
}

bool brush_folder_exists(const std::string& path) {
  return item_state(path) == 2;
}
bool brush_file_exists(const std::string& path) {
  return item_state(path) == 1;
}

bool create_brush_folder(const std::string& path) {
  TVXFileHolder item;
  CreateVXFile(&item);
  if (!item) return false;
  item->SetFullPath(to_vx(path), true);
  note_brush_files_changed();
  return item->Create() == kVXNoErr && brush_folder_exists(path);
}

bool delete_brush_file(const std::string& path) {
  TVXFileHolder item;
  CreateVXFile(&item);
  if (!item) return false;
  item->SetFullPath(to_vx(path), false);
  note_brush_files_changed();
  return item->Delete(false) == kVXNoErr;
}

void for_each_category_folder(const std::string& library_folder,
                              const std::function<void(const std::string&)>& visit) {
  for_each_folder_item(library_folder, [&](const std::string& name, bool is_folder) {
    if (is_folder && name != ".svn") visit(library_folder + name + "/");
    return true;
  });
}

const std::string& current_library_folder_name() {
  return current_library_storage();
}
void set_current_library_folder_name(const std::string& folder) {
  current_library_storage() = folder;
}

void reset_brush_library_folders_for_tests() {
  current_library_storage().clear();
  // Epochs are never given twice, across tests too: reads kept under one
  // must not be taken for another's.
  const uint64_t last_epoch = held_roots().last_epoch;
  held_roots() = HeldRoots{};
  held_roots().last_epoch = last_epoch;
  held_stamps() = HeldStamps{};
  known_items() = KnownItems{};
}

void set_brush_items_settle_time_for_tests(int64_t nanoseconds) {
  known_items().settle_ns = nanoseconds;
}
