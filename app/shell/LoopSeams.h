// What the event loop needs of areas built above the tools that have their
// own place in the layering: the script player, the document views and the
// menus. Each owner installs its table from its install_<area>_services();
// while a member is null the loop does what its comment says.
#pragma once

#include "platform/events.h"
#include "platform/seams.h"
#include "platform/window.h"

// The script player.
struct ShellScriptServices {
  // True while a script plays. Null: never.
  bool (*is_playing)() = nullptr;
  // Plays the next record; false when playback is over.
  bool (*play_next_record)() = nullptr;
  void (*end_playback)() = nullptr;
  // The bookkeeping after each played record.
  void (*finish_playback_step)() = nullptr;
  // A click during playback, and the abort of Command-period.
  void (*click)(const bw::platform::EventRecord& event) = nullptr;
  void (*abort)() = nullptr;
};
BW_SEAM_TABLE(ShellScriptServices, is_playing, play_next_record, end_playback, finish_playback_step,
              click, abort)

// The document views.
struct ShellViewServices {
  // True while a stroke or another drawing holds the views. Null: never.
  bool (*is_drawing_busy)() = nullptr;
  // The key-equivalent handling of the document windows (shortcut table,
  // tools, menus). Null: the key goes nowhere.
  void (*handle_key)(const bw::platform::EventRecord& event) = nullptr;
  // Highlights (or removes the highlight of) the current edit area's
  // document window.
  void (*highlight_document_window)(bool on) = nullptr;
  // The document-changed flags the document windows raise; the loop reads
  // and clears them in refresh_pending_lists.
  bool (*document_changed)(bool* redraw_thumbnails) = nullptr;
  void (*clear_document_changed)() = nullptr;
  // Lets the current tool hide its feedback in the current edit area.
  // Null: no edit area, nothing shown.
  void (*hide_tool_feedback)() = nullptr;
  // The window of the current edit area. Null (or answering null): there is
  // no current edit area.
  bw::platform::WindowRef (*current_edit_window)() = nullptr;
};
BW_SEAM_TABLE(ShellViewServices, is_drawing_busy, handle_key, highlight_document_window,
              document_changed, clear_document_changed, hide_tool_feedback, current_edit_window)

// The menus.
struct ShellMenuServices {
  void (*draw_menu_bar)() = nullptr;
  void (*update_menus)() = nullptr;
  // A click in the menu bar: tracks the menu and runs the chosen command.
  void (*menu_click)(const bw::platform::EventRecord& event) = nullptr;
  // Tracks the menu bar from a global point: the choice as menu id << 16 |
  // item, 0 for none (with the menu title unhighlighted again). Null: no
  // choice.
  int32_t (*menu_select)(int32_t h, int32_t v) = nullptr;
  // Runs a menu choice with the event's modifiers.
  void (*handle_menu_selection)(int32_t choice, uint16_t modifiers) = nullptr;
};
BW_SEAM_TABLE(ShellMenuServices, draw_menu_bar, update_menus, menu_click, menu_select,
              handle_menu_selection)
