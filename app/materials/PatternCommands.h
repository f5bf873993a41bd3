// The commands over the pattern and nozzle libraries and the image
// portfolio: checking the current item out as a new document (a nozzle at a
// scale the user gives), opening another image portfolio and storing a
// layer in it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/materials/LibraryRecordFile.h"
#include "app/services/Status.h"
#include "app/workspace/BrushwerkContents.h"
#include "platform/toolbox/qd.h"

class canvas;
class cruiser;

// The checkout scale's dialog and the messages of these commands.
inline constexpr int16_t kNozzleCheckoutDialog = 224;
inline constexpr int16_t kCheckoutDialogMissingAlert = 217;
inline constexpr int32_t kLargestCheckoutPercent = 10000;

// The name of a checked-out nozzle's layer: "image hose %d items (height %d,
// width %d)" for one rank, "... %d by %d items ..." for two, "... %d by %d
// by %d items ..." for three; empty for any other rank count.
std::string nozzle_checkout_name(int16_t ranks, const int16_t rank_items[3], int16_t item_height,
                                 int16_t item_width);

// A percent typed into the checkout dialog as a 16.16 scale: a whole number
// from 1 to 10,000; false for anything else.
bool checkout_percent_to_scale(const std::string& typed, int32_t* scale);

// The current pattern as a new document in a window, at the pattern scale;
// the document (null when the item does not load, the status says why).
Result<canvas*> check_out_pattern();
// The current library nozzle as a new document at the checkout scale the
// dialog asks for; the current nozzle is unchanged. Cancelled: a status
// that says so.
Result<canvas*> check_out_nozzle();
// The same without the dialog, at `scale` (tests and scripts).
Result<canvas*> check_out_nozzle_at(int32_t scale);

// The dialog and alerts of adding the current pattern to the user's
// library.
inline constexpr int16_t kAddPatternDialog = 126;
inline constexpr int16_t kAddPatternLabel = 525;
inline constexpr int16_t kItemNameTooLongAlert = 335;
inline constexpr int16_t kPatternExistsAlert = 134;
inline constexpr size_t kLongestTypedItemName = 31;

// The current document, a pattern, added to the user's pattern library under
// the name the user gives (31 characters at most; a taken name is replaced
// after a question), and made the current pattern. Nothing without a
// pattern document or a writable user library; cancelled: a status that
// says so.
Status add_pattern_to_library();

// The dialog and alert of adding the current nozzle to the user's library.
inline constexpr int16_t kAddNozzleDialog = 129;
inline constexpr int16_t kNozzleExistsAlert = 131;

// The current nozzle, opened from its own file, added to the user's nozzle
// library with its grid under the name the user gives (as a pattern's), and
// made the library nozzle the image hose paints with. Nothing while the
// current nozzle is the library nozzle or without a writable user library;
// cancelled: a status that says so.
Status add_nozzle_to_library();

// The image portfolio: its record file and path, opened from the
// preference at start and replaced by open_image_portfolio.
LibraryRecordFile* get_image_portfolio_file();
const std::string& get_image_portfolio_path();
// Makes the file at `path` the image portfolio; false, with the portfolio
// and its path as they were, when it does not open.
bool open_image_portfolio(const std::string& path);
// The library file dialog for kind 5; the chosen file becomes the image
// portfolio and is remembered for the next start.
bool open_image_portfolio_command();
// At start and on a workspace switch: the remembered portfolio
// ("UserLibraries/image_port_file") when it opens, else the workspace's
// copy of the one named by "portfolio_file", else of the default one.
void open_image_portfolio_at_start();
void close_image_portfolio();
// The content item's opener (WorkspaceShellServices): the portfolio library
// file at `path`, which becomes the portfolio's path; null when it does not
// open or is of another kind.
LibraryRecordFile* open_portfolio_library_file(const char* path, LibraryFileCloser* close);
void close_portfolio_library_file(LibraryRecordFile* file);
// Whether the portfolio holds a top-level item of that name (UTF-8; the file
// keeps names in the system encoding).
bool portfolio_holds_item(LibraryRecordFile& portfolio, const std::string& name);
// A copy of the layer or group written to the portfolio as a top-level item
// of that name, replacing an item of the name; the floater stays the
// caller's. Fails with add_floater_record's messages (246, 11).
Status store_floater_in_portfolio(LibraryRecordFile& portfolio, cruiser* floater,
                                  const std::string& name);

// The portfolio item the Image List has chosen: its record and its name
// (system encoding), read from the record; no record and an empty name when
// the record is no 'FLOT' record.
void choose_image_portfolio_item(RecordLocation key);
RecordLocation chosen_image_portfolio_key();
const std::string& chosen_image_portfolio_name();

// Places the portfolio's item `name` (system encoding; looked up by name
// when `key` is no record) as a new layer of the current document with its
// top-left corner at `point` (picture pixels), made current with an undo
// entry (kind 3, undo text 103), its outlines marked active selected, the
// layer adjuster chosen. While bodies are recorded the item's "floater_body"
// goes first; an item that cannot travel so (a group) is not placed.
// "portfolio_place" is recorded whether or not the item loaded. The status
// says why nothing was placed.
Status place_portfolio_item(QDPoint point, const std::string& name, RecordLocation key);

// The portfolio's items changed: its list (app/palettes) rebuilds itself.
void refresh_image_portfolio_list();

void reset_pattern_commands_for_tests();
