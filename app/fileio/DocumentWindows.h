// The document windows as the File commands and the document files see them:
// each open document with its (headless) platform window, front to back, the
// current one first; File New's document with its window; the New dialog's
// answer in runs without a user; closing; the recent-documents list; and the
// keyed questions of the alert service. The document files (opening,
// saving, the played document file records) call them directly.
//
// Process-wide state lives in document_windows_state(), with a reset for
// tests. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/fileio/RecentDocuments.h"
#include "app/services/Status.h"
#include "platform/os/signals.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

class canvas;

// The remembered settings of File New, kept for the next New of the run.
// Sizes are in their unit codes (1 pixels).
struct NewDocumentSettings {
  int16_t width = 810;
  int16_t height = 500;
  double resolution = 72.0;
  int16_t width_unit = 2;
  int16_t height_unit = 2;
  int16_t resolution_unit = 1;
  int16_t frames = 1;
  bool movie = false;
};

// One entry of the recent-documents list (app/fileio/RecentDocuments.h).
struct RecentDocumentEntry {
  std::string path;
  std::string bounds;   // "%d %d %d %d" of the window when recorded
  bool reopen = false;  // open when the application last quit
  std::string title;    // what its menu item shows
};

// Button sets of ask_by_key.
inline constexpr int16_t kButtonSetOk = 1;           // OK
inline constexpr int16_t kButtonSetOkCancel = 2;     // OK, Cancel
inline constexpr int16_t kButtonSetYesNoCancel = 3;  // Yes, No, Cancel

namespace bw::views {

struct OpenDocumentWindow {
  canvas* document = nullptr;
  bw::platform::WindowRef window = nullptr;
  // The Brush Creator's scratch document: kept with the others, but not
  // counted among the document windows and not shown by opening it.
  bool brush_creator = false;
};

// The space kept around the edit area inside a document window, {top,
// left, bottom, right}: none for a document, the Brush Creator's panels
// round its scratch document.
struct DocumentMargins {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};
inline constexpr DocumentMargins kDocumentMargins{};
inline constexpr DocumentMargins kBrushCreatorMargins{34, 380, 34, 9};

struct DocumentWindowsState {
  // Front to back; the front one is the current document.
  std::vector<OpenDocumentWindow> documents;
  std::vector<RecentDocumentEntry> recent;
  bool reopen_request = false;
  // The menu item before the first recent entry (the separator's once the
  // File menu holds the list).
  int16_t recent_first_item = 0;
  int16_t recent_maximum = 15;
  // Where the list's items go: the Recent submenu, else the File menu from
  // the item after recent_anchor (-1 until the first load).
  bw::platform::MenuRef recent_menu = nullptr;
  bool recent_in_submenu = false;
  int16_t recent_anchor = -1;
  uint32_t recent_command = 0;
  int16_t recent_being_opened = -1;
  // The number the next default document name takes; it runs on for the
  // whole run.
  int16_t next_default_name = 1;
};
DocumentWindowsState& document_windows_state();
// Closes every window without asking (tests).
void reset_document_windows_for_tests();

// The welcome page is wanted where no document window stands: asked for, or
// the last document of a one-document application closed. The interface that
// shows it listens.
inline bw::signals::Signal<> welcome_page_wanted{"welcome_page_wanted"};

// A document's window was opened (or shows another document now), is about
// to close, and the front document changed (null: none is left). The views
// make and drop the window's edit area and follow the front one.
inline bw::signals::Signal<canvas*, bw::platform::WindowRef> document_window_opened{
    "document_window_opened"};
inline bw::signals::Signal<canvas*, bw::platform::WindowRef> document_window_closing{
    "document_window_closing"};
inline bw::signals::Signal<canvas*> front_document_changed{"front_document_changed"};
// The current document is about to give way to another (it is still the
// current picture): work pending on it is finished now.
inline bw::signals::Signal<canvas*> current_document_leaving{"current_document_leaving"};
// A close that asks about changes is about to ask: a listener that keeps
// the document elsewhere stores it now (and clears its changed mark).
inline bw::signals::Signal<canvas*> document_window_close_asked{"document_window_close_asked"};
// Where a window goes when its bounds text gives none, and the step
// between windows opened one after the other.
inline constexpr int32_t kFirstWindowLeft = 40;
inline constexpr int32_t kFirstWindowTop = 60;
inline constexpr int32_t kWindowStagger = 22;
// A stored window rectangle narrower or lower than this is not used.
inline constexpr int32_t kMinStoredWindowSide = 50;

// Where new document windows without stored bounds go (global, structure
// rectangles: a window's title bar included): for the legacy window style
// (`legacy`) or the other: the views' (DocumentWindowViewServices), the
// display of the current document less the room of the docked palettes;
// without them, the main display's work area.
bw::platform::RegionRect new_window_area(bool legacy);

// The resolution and units of new documents: File New's remembered
// settings, which a library item checked out as a document takes too.
NewDocumentSettings& new_document_defaults();
// The next default name: "File New Dialog|Default Document Name" with its
// "{0}"s replaced by the running number (1 first).
std::string default_document_name();
// A new document of the settings (sizes in pixels) on the paper colour,
// without a window; null when the picture cannot be made.
canvas* new_document(const NewDocumentSettings& settings, uint32_t paper, const std::string& name);
// File New's document: made with its window and made current. `kind` 0 is
// a document named `name` (the default name when empty), 1 or more the
// Brush Creator's scratch document. Message 73 when the picture cannot be
// made or its window cannot be opened (the document is released then); the
// command that asked shows it.
Result<canvas*> new_document_with_window(const NewDocumentSettings& settings, uint32_t paper,
                                         int16_t kind, const std::string& name);
// The same for a document (kind 0), null when it cannot be made, telling
// nobody.
canvas* create_document(const NewDocumentSettings& settings, uint32_t paper, int16_t quiet,
                        const std::string& name);
// Opens the window of a document read from a file and makes it current; the
// bounds text "left top right bottom" places it when it is usable.
bool open_document_window(canvas* document, const char* bounds);
// Where a new window of the document goes inside `area` (global pixels):
// the Brush Creator's fits its picture (15 pixels for the scroll bars and
// the margins); in the legacy style a document's takes the first size step
// at which the picture fits (each side at least 100), else the whole area;
// otherwise the whole area, and the window is fitted to its display.
bw::platform::RegionRect default_document_window_rect(const canvas* document, bool brush_creator,
                                                      const bw::platform::RegionRect& area,
                                                      bool legacy);
// Closes the document's window and releases the document, with the current
// tool suspended for the change (a tool that refuses keeps it open). With
// `ask` a changed document is first asked about (confirm_close_document);
// false when the answer kept it open.
bool close_document(canvas* document, bool ask);
// Whether closing may go on: without asking for an unchanged document or
// one in the panel layout; otherwise the save question answers: 1 saves
// (false when the save fails; the saved document joins the recent list),
// 2 closes without saving, 3 keeps it open.
bool confirm_close_document(canvas* document);
// "Message Boxes|ConfirmSave" with every "{0}" replaced by the name, as a
// message box of kind 6: 1 Yes (save), 2 No, 3 Cancel. In chromeless mode
// it answers 2 without a question and logs it, so that no unattended close
// writes over a file nobody asked to save.
inline constexpr int16_t kConfirmSaveYes = 1;
inline constexpr int16_t kConfirmSaveNo = 2;
inline constexpr int16_t kConfirmSaveCancel = 3;
int16_t confirm_save_box(const std::string& name);
// Closes every document window, front first, asking about changed
// documents with `ask`; the first answer that keeps one open stops it with
// false. With `quitting`, the recent entries of the documents closed stay
// marked open, so that the next start can open them again.
bool close_all_documents(bool ask = true, bool quitting = false);
// The document windows, front to back (the Brush Creator's not counted).
int32_t open_document_count();
canvas* document_at(int32_t index);
// Makes the document current (null: none) and brings its window to the
// front, under a tool-suspend guard: false when the current tool refuses to
// be suspended, and then nothing changes. Making the current document
// current again does nothing. A recording gets "change_file" with the
// document's name.
bool set_current_document(canvas* document);
// The same, recording the switch only with `record`.
bool switch_current_document(canvas* document, bool record);
// The same for an open document; nothing for one without a window.
void make_current(canvas* document);
// Shows `fresh` in `old`'s window and releases `old` (unless `fresh` is
// `old`, read back in place).
void replace_document(canvas* old, canvas* fresh);

// Reads the file and shows it in a window of its own; true when it opened
// or was open already. With `paths_answer` (0 to 2) the vector paths of a
// native or "psd" file are settled by it without asking, as a played
// "open" record settles them by the answer it was recorded with.
bool open_file_in_window(const std::string& path, int16_t paths_answer = -1);
// Reads the current document's file into a new document, which takes the
// old one's window only when the read worked; false without a current
// document or when the read failed.
bool revert_current_document();
// Closes the current document, asking to save changes; false without one or
// when the answer kept it open.
bool close_current_document();

// The New dialog: with a user to answer, the views' dialog asks
// (DocumentWindowViewServices). Without one, without a user, or when its
// dialog cannot be shown, it answers OK with the settings as they are (the
// remembered settings); a user is told on stderr.
bool run_new_dialog(NewDocumentSettings* settings, uint32_t* paper, std::string* name);

// Asks the question of string-table key "Section|Key" with the buttons of
// the set (1 OK; 2 OK, Cancel; 3 Yes, No, Cancel) in a message box
// (app/services/MessageBoxes.h); the button answered, numbered in the
// set's order.
// Without a user the first button answers, except for questions whose first
// button throws work away, which answer with the last.
int16_t ask_by_key(const char* key, int16_t button_set);

// The window title of the document shown again (after a rename or a save).
void refresh_document_title(canvas* document);

// Whether the marked entries are to be opened again at start, and taking
// that request back.
bool reopen_requested();
void clear_reopen_request();

}  // namespace bw::views
