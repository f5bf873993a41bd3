// The selection library: named sets of friskets kept in a resource file
// (type 'QZPF', creator 'QZPC') so that they can be placed into any
// document later. One library is open at a time.
//
// Each entry is a 'QZKT' resource named for the selection, holding a packed
// frisket block (QzktBlock.h) or, in the old form, a bare array of 8-byte
// points (x and y, 16.16) describing one outline. Beside it a 'QZPI'
// resource of the same id and name holds its 30 x 30 preview: four 16-bit
// values (0, 0, 30, 30) and 900 32-bit pixels, row by row. Resources are
// kept in file byte order (big-endian words) in the map.
//
// Scripts store library file names in their portable form: the default
// library's localised name (content kind 3) becomes its fixed name. A file
// name from a script is one path component; anything else is refused, so
// a script cannot reach outside the current library's folder.
//
// Failures are reported once here through the numbered alerts (11 out of
// memory, 119 a library that cannot be opened, 335 a name too long) and the
// callers see false. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rip/GeometryTypes.h"

class canvas;
struct EditArea;

inline constexpr int32_t kSelectionPreviewSide = 30;
// The header and the pixels of a preview.
inline constexpr size_t kSelectionPreviewBytes = 8 + 4 * 30 * 30;
inline constexpr uint32_t kSelectionPreviewWhite = 0x00FFFFFF;
inline constexpr uint32_t kSelectionPreviewBlack = 0x00000000;
// Entries a script adds take ids above this one.
inline constexpr int16_t kScriptLibraryEntryFloor = 1023;
// The longest entry name the save dialog takes, in system-encoding bytes.
inline constexpr size_t kLibraryEntryNameMost = 31;

// Alerts and messages of the library.
inline constexpr int16_t kAlertLibraryNoMemory = 11;
inline constexpr int16_t kAlertReplaceSelection = 25;
inline constexpr int16_t kAlertLibraryNotOpened = 119;
inline constexpr int16_t kAlertSelectionNameTooLong = 335;
// The save dialog: its name field, and the default name's entry of string
// table 1.
inline constexpr int16_t kSaveSelectionDialog = 24;
inline constexpr int16_t kSaveSelectionNameItem = 3;
inline constexpr int16_t kDefaultSelectionNameEntry = 6;

// The open library: its path (UTF-8, empty when none) and its resource file
// reference (-1 when none).
const std::string& get_selection_library_path();
int16_t get_selection_library_resfile();

// Opens the library (read and write, else read only), closes the one open
// before and brings its previews up to date. A file that cannot be opened
// shows alert 119 with its name, unless a library is open already: then
// the request is ignored. False when it was not opened.
bool open_selection_library(const std::string& path);
void close_selection_library();

// Open Selections Library: asks for a library file (type 'QZPF'), starting
// in the open library's folder, else in that of the library opened last;
// opens it, remembers its path in "UserLibraries/sel_port_file", refreshes
// the palette's list and records "path_library_change" with its file name.
// False when nothing was opened.
bool open_selection_library_command();

// The selections palette's list ("Selection List") belongs to the palettes
// (DocumentPaletteServices). Rebuilds the list and tells data source 375;
// nothing without a list.
void refresh_selection_list();
// False without a list.
bool point_over_selection_list(LongPoint global);
void frame_selection_list(bool on);

// Library file names as scripts store them, and back.
std::string to_portable_library_name(const std::string& name);
std::string from_portable_library_name(const std::string& name);

// The preview of an entry's data (stored form): blank when it is no block
// (the old form) or bounds nothing; the shape keeps its aspect ratio,
// touches the box on its longer axis and is centred on the other.
std::vector<uint8_t> make_selection_preview(const std::vector<uint8_t>& entry);
// Rebuilds missing or misnamed previews and deletes those without an entry.
void sync_selection_previews();
// Writes the preview of the entry with that id (replacing any of its name).
bool build_selection_preview(int16_t id);

// The stored data and name of an entry of the open library; false when it
// is not there.
bool library_entry_by_id(int16_t id, std::vector<uint8_t>* data, std::string* name);
bool library_entry_by_name(const std::string& name, std::vector<uint8_t>* data, int16_t* id);
// The entries of the open library in file order: (id, name).
std::vector<std::pair<int16_t, std::string>> library_entries();
// The preview of an entry, or false without one.
bool library_entry_preview(int16_t id, std::vector<uint8_t>* preview);
// The bounds of an entry's outlines as stored (16.16 picture coordinates:
// left, top, right, bottom); false when the entry is missing or has no point.
bool library_entry_bounds(int16_t id, int32_t bounds[4]);

// The selections palette's thumbnail cell of an entry: its preview copied
// into the cell less a one-pixel frame (scaled to it), then the cell framed
// in grey; without a preview only the frame is drawn and the answer is
// false. `pixels` is a block of 0x00RRGGBB words, `row_pixels` apart,
// `width` x `height`; what falls outside it is cut.
inline constexpr uint32_t kSelectionCellFrame = 0x00999999;
bool draw_selection_thumbnail_cell(uint32_t* pixels, int32_t row_pixels, int32_t width,
                                   int32_t height, const QDRect& cell, int16_t id);

// Save Selection: asks the name (dialog 24, starting with the first active
// frisket's name, else entry 6 of string table 1); a name of 32 bytes or
// more in the system encoding shows alert 335 and asks again. An entry of
// that name already in the library asks alert 25 first (2 keeps it). The
// active friskets are packed (curved ones by their control points), stored
// under a fresh id with a new preview. False when nothing was saved.
bool save_selection_to_library();
// The storing half of saving, for a name already chosen.
bool store_selection_in_library(const std::string& name);

// The entry the palette's list has picked.
void choose_library_entry(int16_t id);
int16_t chosen_library_entry_id();
const std::string& chosen_library_entry_name();

// Places the entry of that id into the view's document as its selection,
// moved by the offset (16.16); nothing when the entry is missing.
bool place_library_selection(EditArea* view, LongPoint offset, int16_t id);
// Shows the marquee, makes the selection active and sets drawing mode 2.
void activate_placed_selection(EditArea* view);
// Places the picked entry the way the palette does: records its body, places
// it, activates it and records the placement.
bool place_chosen_library_selection(EditArea* view, LongPoint offset);

// Makes sure the library `library_path`'s folder holds the file named by
// its last component (portable form mapped back) with an entry `name`;
// without `lookup_only` a missing entry is added from `block` (stored form)
// under the first fresh id above 1023, creating the file when it does not
// exist. A name equal to a text of string table 17600 (the names of the
// shipped selections, localised) is looked for, and added, under that
// entry's reference form "<str t=17600 i=NNN>" when the library has no
// entry of the name itself. True when the entry is (now) there; its name in
// the library goes to `stored_name`.
bool add_library_entry(bool lookup_only, const std::string& library_path, const std::string& name,
                       const std::vector<uint8_t>& block, std::string* stored_name = nullptr);
// The string table of the shipped selections' names.
inline constexpr int16_t kShippedSelectionNames = 17600;
// The name a list shows for an entry: the localised text of a reference
// into table 17600 (system encoding), any other name as it is stored.
std::string library_entry_display_name(const std::string& stored);

// A document file's friskets (a stored block) become the document's
// outlines, not selected and not rendered: the marquee is hidden and spans
// the whole picture, the outlines are shown when there are any, and the
// current document drops to drawing mode 0 (none is selected). Data that
// is no block adds nothing. False when no frisket was read.
bool load_friskets_from_block(canvas* document, const std::vector<uint8_t>& stored);

// Recording: "path_library_change" with a library file name (portable form
// written), "path_body" with an entry's data, "place_path" with an offset.
void record_selection_library_change(const std::string& file_name);
// The stored "path_library_change" record of the open library, which a
// recording starts with so that its playback uses the same library; empty
// when no library is open.
std::vector<uint8_t> open_library_change_record();
bool record_path_body(const std::string& entry_name);
void record_place_path(LongPoint offset, const std::string& entry_name);

void register_selection_library_commands();
void reset_selection_library_for_tests();
