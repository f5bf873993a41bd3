// The Window menu's document items and the Clone Source submenu, rebuilt
// together, and the clone source chosen from the submenu, which records
// "set_clone_source".
//
// The Window menu keeps its own items 1 .. F - 2 (F is the first document
// item, recorded when the menu bar is built); item F - 1 is the separator
// and item F + k shows entry k of open_edit_areas (MenuDispatch.h), the
// current one checked. The Clone Source submenu keeps its menu id across
// rebuilds, only its menu changes: item 1 is the current pattern, item
// k + 2 entry k of open_edit_areas (disabled for a frame stack), each
// running "Set Clone Source" and checked when it is the clone source.
// With the feature "Sketchbook" on, neither menu is rebuilt; with no open
// document the Window menu loses its document items and the submenu stays
// as it was.
//
// "set_clone_source" (type 76, a document must be open) holds the
// document's name in the system encoding as a length byte, the bytes and a
// zero pad when the length is even: "set_clone_source \"Sunset\"" is
// 00 4C 00 00 00 00 00 10 06 S u n s e t 00. A character the system
// encoding cannot hold is written '?' both when recording and when
// matching, so such a name is still found unless two names then read the
// same; playback takes the first open document (front first) of the name.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/signals.h"

class canvas;
class picture;

namespace Quarn::Brushwerk::Menus {

inline constexpr char kWindowMenuKey[] = "MenuWindow|Window";
inline constexpr char kCloneSourceMenuKey[] = "MenuFile|Clone_Source";
// The command of the Window menu's document items, when the menu data has
// its item data.
inline constexpr char kSetCurrentImageKey[] = "MenuWindow|SetCurrentImage";
inline constexpr char kSetCloneSourceCommand[] = "Set Clone Source";
inline constexpr int32_t kSetCloneSourceCommandId = 352;
// The clone source's choice is published as false through this data
// source when the menu picks a document.
inline constexpr int32_t kSourceCloneSourceChoice = 138;
// The submenu's first item: entry 156 of string table 400.
inline constexpr int16_t kCloneSourceStringTable = 400;
inline constexpr int16_t kCloneSourcePatternString = 156;
using bw::scriptcore::kRecordSetCloneSource;

struct WindowMenuState {
  // The Window menu's first document item (its own item count + 2), set
  // when the menu bar is built; 0 until then.
  int16_t first_document_item = 0;
};
WindowMenuState& window_menu_state();

// Rebuilds the Window menu's document items and the Clone Source submenu.
void rebuild_window_menu();
// After every rebuild of the document items: the other menus that list the
// open documents follow.
inline bw::signals::Signal<> window_menu_documents_rebuilt{"window_menu_documents_rebuilt"};

// The name of a document as the script records it: the system encoding,
// '?' for each character it cannot hold, at most 255 bytes.
std::string clone_source_record_name(const canvas* document);

// Makes the document the clone source from the menu: the clone-source bit
// of the pending updates is raised, the clone points follow it, a movie's
// clone source is dropped, "set_clone_source" is recorded, data source 138
// is published false, the submenu's check marks follow and, under tracing
// paper, every document view is redrawn. Nothing for null.
void set_clone_source_document(canvas* document);

// Appends "set_clone_source" with the name (system encoding, at most 255
// bytes kept) to every recording.
void record_set_clone_source(const std::string& name);

// "Set Clone Source" from the submenu (selection = menu id << 16 | item):
// item 1 the current pattern, item k >= 2 the document of open_edit_areas
// entry k - 2, nothing past the list.
void choose_clone_source_item(int32_t menu_selection);

// Registers "set_clone_source" and the "Set Clone Source" command, and
// rebuilds the menus as document windows retitle (from install_menus_services).
void register_window_menu_commands();

void reset_window_menu_for_tests();

}  // namespace Quarn::Brushwerk::Menus
