// Where brush libraries live on disk, and the rules that turn library,
// category and variant names into folder and file names.
//
// A brush library is a folder, each of its sub-folders a category, each
// category folder holds one XML file per variant beside its companions
// (".nib" and ".stk" previews, a ".jpg" captured dab, "CategoryData.xml").
// The same tree exists twice: the libraries that come with the application
// (the application location) and the user's copy that receives every change
// (the user location).
//
// Texts are UTF-8; every folder path ends with "/". Names become path
// components only through checked_path_component(), which refuses a name
// that could leave its folder. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw::platform {
struct FileStamp;
}

// Location codes: 0 is the application location, any other value the user
// location (callers pass kUserLocation).
inline constexpr uint8_t kApplicationLocation = 0;
inline constexpr uint8_t kUserLocation = 3;

// The longest library folder name, in characters.
inline constexpr size_t kLibraryFolderNameMax = 63;
// The longest path component, in bytes.
inline constexpr size_t kPathComponentMaxBytes = 255;

// `name` as one path component: nullopt when it is empty, is "." or "..",
// holds "/", a control character or text that is not UTF-8, or is longer
// than `max_bytes` bytes.
std::optional<std::string> checked_path_component(std::string_view name,
                                                  size_t max_bytes = kPathComponentMaxBytes);

// The library folder name of a library name: the extension (from the last
// "." on) removed and " Brushes" appended when there was one, then cut to
// its first 63 characters (never inside a character).
std::string brush_library_folder_name(std::string_view library_name);

// True when a category folder entry named `name` (not a folder) is a
// variant file: extension exactly "xml", not starting with "c_", not
// "CategoryData.xml".
bool is_variant_file_name(std::string_view name);
// The variant name of a variant file name (the name without ".xml").
std::string variant_name_of_file(std::string_view file_name);

// The base folder of a location: the user's content folder, or the
// application's resources (the workspace's support folder while the feature
// switch "BrushesOutsideBundle" is on). False when the shell gives none.
bool brush_content_base_path(std::string* out, uint8_t location);
// The brushes folder of a location: base folder + brushes folder name + "/".
bool brush_library_root_path(std::string* out, uint8_t location);

// While one is held, each location's brushes folder is worked out once and
// then remembered (a brush switch asks for it a dozen times, and each ask
// looks at the content folders anew); a failed answer is not remembered.
// Held around work that moves no content folder; they nest. Main thread.
class BrushFoldersHeld {
 public:
  BrushFoldersHeld();
  ~BrushFoldersHeld();
  BrushFoldersHeld(const BrushFoldersHeld&) = delete;
  BrushFoldersHeld& operator=(const BrushFoldersHeld&) = delete;
};
// 0 while no hold is on; otherwise a number that stays the same from the
// outermost hold's start to its end, as long as no brush file is written
// or deleted and no brush folder made meanwhile (note_brush_files_changed),
// and is never given twice. What was read of the library's files under one
// number may be used again under the same number.
uint64_t brush_folders_hold_epoch();
// A brush file was written, or one removed, by a way other than
// delete_brush_file and create_brush_folder (which say so themselves).
void note_brush_files_changed();
// The stamp of the item at `path`, and its type and permission bits in
// `mode` when given (false when it cannot be looked at), for the folders a
// brush switch looks at several times: read_brush_item_stamp always looks,
// and under a hold its answer is kept for the hold's number;
// held_brush_item_stamp gives the answer kept under the current number, and
// looks only when there is none. "a/b" and "a/b/" are one item, which the
// second form names only when it is a folder.
bool read_brush_item_stamp(const std::string& path, bw::platform::FileStamp* out,
                           uint32_t* mode = nullptr);
bool held_brush_item_stamp(const std::string& path, bw::platform::FileStamp* out,
                           uint32_t* mode = nullptr);
// The library folder of a library folder name; false for a name that is not
// a sound path component.
bool brush_library_folder_path(std::string_view library_folder, std::string* out, uint8_t location);
// The category folder of a category in a library folder.
bool brush_category_folder_path(std::string_view library_folder, std::string_view category,
                                std::string* out, uint8_t location);
// A file of a category folder: `file` (variant + suffix, or a fixed name).
bool brush_category_file_path(std::string_view library_folder, std::string_view category,
                              std::string_view file, std::string* out, uint8_t location);

// Visits the items of a folder whose name `accepts` (null: every item) in
// listing order until `visit` answers false; false when the folder cannot
// be listed. The listing is read once, at the start: an item the listing
// names as a plain file or folder is visited without a look of its own.
// `listed_whole`, when given, learns whether the folder's whole listing was
// read (false for a missing or unreadable folder, visited as empty).
bool for_each_folder_item(const std::string& folder,
                          const std::function<bool(const std::string& name, bool is_folder)>& visit,
                          bool (*accepts)(const std::string& name) = nullptr,
                          bool* listed_whole = nullptr);
// True when the folder holds a variant file. A folder that cannot be listed
// holds none.
bool folder_has_variant_file(const std::string& category_folder);
class CompanionFolderListings;
// The first category folder (any sub-folder but ".svn") in listing order.
// With `listings`, the library folder is read from there.
bool first_category_folder(const std::string& library_folder, std::string* out,
                           CompanionFolderListings* listings = nullptr);
// Creates, in the user library folder, every category folder of the
// application library folder that it lacks. False when any creation failed
// (the others are still made); an application folder that cannot be listed
// has nothing to mirror. With `listings`, the application library folder is
// read from there.
bool mirror_category_folders(const std::string& application_library,
                             const std::string& user_library,
                             CompanionFolderListings* listings = nullptr);
// The variant file exists in the user location or else in the application
// location.
bool variant_file_exists(std::string_view library_folder, std::string_view category,
                         std::string_view variant);
// Deletes every customized copy ("c_" + name + ".xml") of a category folder.
void delete_customized_variants(const std::string& category_folder);
// The ".jpg" companion of a variant of the current library.
bool current_library_captured_dab_path(std::string_view category, std::string_view variant,
                                       std::string* out, uint8_t location);

// The items of folders as listed once (name and whether it is a folder, in
// listing order, as for_each_folder_item visits them), for a pass that
// looks at the same folders several times: the companions of a category's
// variants, the categories of a library while it is opened. Each folder is
// read the first time it is asked about, and again after `forget` (the pass
// made a file).
class CompanionFolderListings {
 public:
  using Items = std::vector<std::pair<std::string, bool>>;
  const Items& of(const std::string& folder);
  // Takes the listing another walk of the same pass made of `folder`: the
  // items for_each_folder_item would visit, in its order, and whether the
  // whole listing was read.
  void keep(const std::string& folder, Items items, bool whole);
  // The listing of `folder` when it is held and was read whole, else null.
  const Items* whole_listing(const std::string& folder) const;
  void forget() { listings_.clear(); }

 private:
  struct Listing {
    Items items;
    bool whole = false;
  };
  std::map<std::string, Listing> listings_;
};

// A companion file (preview, captured dab) of a category folder: the path
// as given when that file exists, else a file of the same folder whose
// name differs only in case (libraries copied from a case-insensitive
// volume), else the path as given. With `listings`, the folder is read from
// there.
std::string resolve_companion_path(const std::string& path,
                                   CompanionFolderListings* listings = nullptr);
// False only when `listings` holds the whole listing of the folder of
// `path` and no file there has the name of `path`, in any case: the file is
// then missing, and neither resolve_companion_path nor a read can find it.
// True in every other case, also for names a listing never shows (sidecar
// names) or shows changed (names holding a path separator).
bool folder_may_hold_file(const std::string& path, const CompanionFolderListings* listings);

// Small folder helpers over the foundation's file object. What they find of
// an item whose Finder information is read from the item itself is known by
// the item's stamp once it has settled: while the stamp stands (under a hold,
// the stamp read first) the answer is given without another look.
bool brush_folder_exists(const std::string& path);
bool brush_file_exists(const std::string& path);
bool create_brush_folder(const std::string& path);
bool delete_brush_file(const std::string& path);
// Calls `visit` with the path of every category folder of a library folder,
// in listing order.
void for_each_category_folder(const std::string& library_folder,
                              const std::function<void(const std::string&)>& visit);

// The current library folder name: empty until a library is opened; only
// the library opening writes it.
const std::string& current_library_folder_name();
void set_current_library_folder_name(const std::string& folder);

void reset_brush_library_folders_for_tests();
// Tests: how long an item's stamp must have stood before what
// brush_folder_exists and brush_file_exists found of it is known by it
// (bw::platform::kStampSettleNs until the reset).
void set_brush_items_settle_time_for_tests(int64_t nanoseconds);
