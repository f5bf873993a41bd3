// The pattern and nozzle library objects: a record file of kind 'PATL' or
// 'NOZL' found (or made) in a folder, or opened by its path, and kept open;
// the pair of such libraries each kind has (the application's, or the one
// the user opened, first; the user's own second), and which of the two is
// current.
//
// The pair is held by the kind's content item (PortfolioFolder,
// app/workspace/BrushwerkContents.h), which also gives the two folders and
// re-creates the user's folder on a restore; the library objects are made
// here, since the content items sit below the libraries.
//
// A folder's library is the first file of the kind by name (the system's
// listing order differs between machines, so the names are sorted); the
// Finder-information sidecars are never candidates. A file counts when its
// own type or the type of its name's extension is the kind.
//
// Main thread only, between strokes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/materials/LibraryRecordFile.h"
#include "app/workspace/BrushwerkContents.h"

enum class PortfolioKind : uint8_t;

// Named as the older code names it; a library object, owned by its pair.
struct portfolio_folder : PortfolioLibrary {
  // Opens the library record file at a full path.
  explicit portfolio_folder(const std::string& file_path);
  // The library of `kind` in `folder` (the first file of the kind by name),
  // made under `default_name` when the folder holds none and a name is
  // given.
  portfolio_folder(const std::string& folder, uint32_t kind, const std::string& default_name);
  ~portfolio_folder() override;
  LibraryRecordFile* RecordFile() const override { return file.get(); }
  portfolio_folder(const portfolio_folder&) = delete;
  portfolio_folder& operator=(const portfolio_folder&) = delete;

  // The folder holding the file, ending in "/", for an object made from a
  // folder; the file's own path for one made from a path; empty when no
  // file opened.
  std::string path;
  std::unique_ptr<LibraryRecordFile> file;
  // The names of every file of the kind in the folder, the opened one
  // first; empty for an object made from a path.
  std::vector<std::string> names;
};

// With a file name, the object for folder + file name; without, the
// library found in (or made in) the folder. Null when no file opened.
std::unique_ptr<portfolio_folder> new_pattern_library_object(const std::string& folder,
                                                             const std::string& default_name,
                                                             const std::string& file_name);
std::unique_ptr<portfolio_folder> new_nozzle_library_object(const std::string& folder,
                                                            const std::string& default_name,
                                                            const std::string& file_name);
LibraryRecordFile* library_object_file(const PortfolioLibrary* object);
std::string library_object_path(const PortfolioLibrary* object);
// The last path component of the record file's path; "" without a file.
std::string library_object_file_name(const PortfolioLibrary* object);

enum class PortfolioKind : uint8_t { kPatterns, kNozzles };
// The kind's content item, which holds its pair.
PortfolioFolder& portfolio_pair(PortfolioKind kind);

// The library file name and the two folders: set by opening the default
// pair, empty strings until then.
const std::string& get_pattern_library_path();
const std::string& get_nozzle_library_path();
const std::string& get_app_pattern_folder();
const std::string& get_user_pattern_folder();
const std::string& get_app_nozzle_folder();
const std::string& get_user_nozzle_folder();

// The record-file getters of the pair: the user's and the first make their
// library current; the current one changes nothing.
LibraryRecordFile* get_user_pattern_library_file();
LibraryRecordFile* get_app_pattern_library_file();
LibraryRecordFile* get_current_pattern_library_file();
LibraryRecordFile* get_user_nozzle_library_file();
LibraryRecordFile* get_app_nozzle_library_file();
LibraryRecordFile* get_current_nozzle_library_file();

// Opens the pair of a kind: the application's library found in the item's
// application folder + name (nothing made there), then the user's in its
// user folder + name, made empty under the application library's file name
// when missing. False, with nothing changed, when either fails.
bool open_default_pattern_libraries(const std::string& name, const PortfolioFolder& item);
bool open_default_nozzle_libraries(const std::string& name, const PortfolioFolder& item);
// The same with the content item's two folders (each ending in "/").
bool open_default_libraries_in(PortfolioKind kind, const std::string& app_root,
                               const std::string& user_root, const std::string& name);

// The restore commands: the user's content folder of the kind opened (made
// again when missing), the default pair opened, the preference of an opened
// library cleared, the selectors refreshed. False when the item cannot be
// opened (nothing else done) or the pair does not open.
bool restore_default_pattern_library();
bool restore_default_nozzle_library();

// "Open Pattern Library" and "Open Nozzle Library": the library file dialog
// for the kind; the chosen file (or a new one) becomes the first library,
// remembered for the next start, and the selectors reload. False when
// nothing was chosen or the file is no library of the kind (after alert
// 19); the first library then stays.
bool open_pattern_library_command();
bool open_nozzle_library_command();

// Start-up, when the user's content is set up: for each kind whose feature
// switch is on, the library the user opened last (its preference), else
// the default pair. False when a kind's libraries did not open.
bool open_pattern_and_nozzle_libraries_at_start();

// The record file the application holds open at `path` (compared as a
// whole file path, case ignored): the image portfolio's, or one of the
// pattern and nozzle pairs'; null when none.
LibraryRecordFile* find_open_record_library(const std::string& path);

void reset_pattern_libraries_for_tests();
