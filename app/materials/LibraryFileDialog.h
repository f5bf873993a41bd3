// The dialog through which every library file is chosen or made: the open
// dialog restricted to the kind's file types, a grid of the selected
// library's items (40 x 55 cells: a 30 x 30 picture above the name) beside
// the file list, and two buttons, one making a new empty library of the
// kind, the other opening the application's web page.
//
// Kinds: 1 papers, 2 selections, 3 looks, 4 scripts, 5 images, 6 gradients,
// 7 weaves, 8 lighting presets, 9 patterns, 10 nozzles. Kinds 5, 9 and 10
// are record files, scripts are session data files ('K4SD', the type such
// files are made with) or resource files ('VURE'), the others resource
// files. A cell shows an item's stored thumbnail (record files), icon
// (papers, gradients, weaves) or preview (selections, scripts); the cells
// of looks and lighting presets, and of an item whose picture is missing
// or damaged, are light grey.
//
// It sits with the libraries because its grid reads their files (and uses
// the ones the application holds open rather than a second copy of them):
// every library the dialog serves is one of this area's or below it.
//
// Main thread only; its state lasts for one call.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t kFirstLibraryKind = 1;
inline constexpr int16_t kLastLibraryKind = 10;
inline constexpr int16_t kLibraryKindPapers = 1;
inline constexpr int16_t kLibraryKindSelections = 2;
inline constexpr int16_t kLibraryKindLooks = 3;
inline constexpr int16_t kLibraryKindScripts = 4;
inline constexpr int16_t kLibraryKindImages = 5;
inline constexpr int16_t kLibraryKindGradients = 6;
inline constexpr int16_t kLibraryKindWeaves = 7;
inline constexpr int16_t kLibraryKindLighting = 8;
inline constexpr int16_t kLibraryKindPatterns = 9;
inline constexpr int16_t kLibraryKindNozzles = 10;
// The custom area's item list: its two buttons (new library, the web page).
inline constexpr int16_t kLibraryDialogItemList = 906;

// A chosen file: its name, the volume and folder id it lies in (the
// foundation's), and its path.
struct LibraryFileChoice {
  std::string name;
  int16_t volume = 0;
  int32_t folder = 0;
  std::string path;
};

// True when a file was chosen or a new library made (`out` says which);
// false when cancelled, after the web button, or for a kind outside 1-10.
// The chosen file's folder becomes the kind's starting folder.
bool choose_library_file(int16_t kind, LibraryFileChoice* out);
// The put-file dialog for a new, empty library of the kind.
bool new_library_file_dialog(int16_t kind, LibraryFileChoice* out);

// The resource type the grid lists for a kind, and the file type of a new
// library of it; 0 for a kind outside 1-10.
uint32_t library_kind_item_type(int16_t kind);
uint32_t library_kind_new_file_type(int16_t kind);

// Whether the dialog lists a file for the kind: its own type or the type of
// its name's extension is one the kind accepts (folders always).
bool library_kind_accepts(int16_t kind, const std::string& path);

// True for a resource file the application keeps open (the libraries of
// the contents manager and its primary and settings files), which nothing
// that opened it for a look may close.
bool is_library_res_file(int16_t reference);

// Tests: how often the grid was built during the last call.
int32_t library_dialog_grid_builds();
