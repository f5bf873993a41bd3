// What the workspace manager needs of the shell: the one table through which
// a workspace switch reaches the parts of a workspace that live above the
// workspace area (the application state saved at quit, the libraries the
// art-material area opens, the palettes, the colour mixer, the selectors,
// the menu data), and through which the welcome pages' commands reach the
// commands they run. The shell installs it from its wiring; the workspace area
// registers it.
//
// A member left null means no such part is in this process; each member
// says what the manager does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/seams.h"
#include "platform/toolbox/cg/argb_image.h"

// The answers of WorkspaceShellServices::library_item_picture.
inline constexpr int32_t kNoLibrarySelector = -1;
inline constexpr int32_t kLibraryItemNotListed = 0;
inline constexpr int32_t kLibraryItemPictured = 1;

struct LibraryRecordFile;
using LibraryFileCloser = void (*)(LibraryRecordFile*);

struct WorkspaceShellServices {
  // Saves the application state of the workspace being left (the current
  // variant, the colours, the settings); false when the user cancelled.
  // Null: nothing to save.
  bool (*save_application_state)() = nullptr;
  // Resets the colour mixer for the new workspace. Null: no mixer.
  void (*reset_colour_mixer)() = nullptr;
  // Opens the libraries of the new workspace that the areas above open and
  // reads its records (the general preferences and shape settings, the
  // brush library, the paper, look, gradient, weave, pattern and nozzle
  // libraries); false when one the workspace cannot do without failed.
  // Null: true.
  bool (*open_workspace_libraries)() = nullptr;
  // Shows the palettes the workspace marks visible and lists its saved
  // layouts; false when the interface cannot be shown. Null: true.
  bool (*reload_workspace_interface)() = nullptr;
  // Tells the library selectors to reload their lists. Null: none.
  void (*reload_library_selectors)() = nullptr;
  // Makes the workspace's brush library, category and variant current in
  // their selectors. Null: none.
  void (*refresh_brush_selectors)() = nullptr;
  // Applies the stored palette layout of the workspace. Null: none.
  void (*apply_palette_layout)() = nullptr;
  // The number of the command record of a menu key (the 'QZPC'/'GUID'
  // item property's value); 0 when the menu data do not know the key.
  // Null: the workspace items carry no command.
  uint32_t (*menu_command_number)(const char* key) = nullptr;
  // The names of the items of a material library or portfolio of the
  // workspace element tree ("papers", "patterns", "gradients", "weaves",
  // "looks", "nozzles", "imageportfolio", "selectionportfolio"), as the
  // workspace's library selector lists them; false when there is none for
  // that group. Null: the groups hold only what Workspace.xml gives them.
  bool (*list_library_items)(const char* group_tag, std::vector<std::string>* names) = nullptr;
  // Reads the menu and shortcut data again and makes the new workspace's
  // own shortcut set current (the data files' set kept as its factory
  // set); false when the data could not be read. Null: true.
  bool (*load_menu_data)() = nullptr;
  // Puts the menu model back to its defaults: the data files' shortcuts,
  // kept as the workspace's factory set. Null: none.
  void (*reset_menu_model)() = nullptr;
  // Makes the named shortcut table of the menu model current; false when
  // there is none. Null: none.
  bool (*load_shortcut_table)(const char* name) = nullptr;
  // Reads the interface resources the new workspace's settings file keeps
  // (the function keys, the palette layout record). Null: none.
  void (*reset_interface_resources)() = nullptr;
  // Moves every palette window that lies off the screens back onto them.
  // Null: none.
  void (*move_palettes_onscreen)() = nullptr;
  // Tells every open document to derive its colour management again.
  // Null: none.
  void (*refresh_colour_management)() = nullptr;
  // Opens the image-portfolio library file at a full path: the file, with
  // how to close it in `close`; null when there is no such file or it is
  // no portfolio. Null: the portfolio item opens nothing (-43).
  LibraryRecordFile* (*open_portfolio_library_file)(const char* path,
                                                    LibraryFileCloser* close) = nullptr;
  // The picture the library selector of an item kind ("paper", "pattern",
  // "gradient", "weave", "nozzle") shows in its cells for the item named
  // `name`: kLibraryItemPictured with the picture in *picture (empty when
  // the item has none), kLibraryItemNotListed when the selector does not
  // list the item, kNoLibrarySelector when no selector draws that kind
  // (the workspace dialog then draws the name alone). Null:
  // kNoLibrarySelector for every kind.
  int32_t (*library_item_picture)(const char* item_tag, const char* name,
                                  bw::platform::cg::ArgbImage* picture) = nullptr;

  // What the welcome pages' commands run once the dialog has closed, and
  // what its pages list (app/workspace/welcome/). Null: the command does
  // nothing, the list is empty.
  // File New and File Open as their menu commands run them.
  void (*welcome_file_new)() = nullptr;
  void (*welcome_file_open)() = nullptr;
  // Opens the document at the path (an empty path: asks with the open
  // dialog titled `title`), the opened-from-welcome mark cleared first;
  // true when a new document became current. Null: false.
  bool (*welcome_open_document)(const char* path, const wchar_t* title) = nullptr;
  // The template names in menu order; opens template n (from 1).
  void (*welcome_template_names)(std::vector<std::string>* names) = nullptr;
  void (*welcome_open_template)(int32_t n) = nullptr;
  // The recent documents' display names in menu order; opens entry n (from
  // 1).
  void (*welcome_recent_document_names)(std::vector<std::wstring>* names) = nullptr;
  void (*welcome_open_recent_document)(int32_t n) = nullptr;
  // The colour-management settings dialog; the preferences dialog on a page.
  void (*welcome_show_colour_settings)() = nullptr;
  void (*welcome_show_preferences)(int16_t page) = nullptr;
  // Opens a numbered help entry (string table, index), or a named help file
  // of the application, as the Help menu does.
  void (*welcome_open_help_entry)(int16_t table, int16_t index) = nullptr;
  void (*welcome_open_help_file)(const wchar_t* name) = nullptr;
  // The photo-painting command on the current document.
  void (*welcome_photo_painting)() = nullptr;
  // How many documents are open; the Quit command.
  int32_t (*welcome_open_document_count)() = nullptr;
  void (*welcome_quit)() = nullptr;
};
BW_SEAM_TABLE(WorkspaceShellServices, save_application_state, reset_colour_mixer,
              open_workspace_libraries, reload_workspace_interface, reload_library_selectors,
              refresh_brush_selectors, apply_palette_layout, menu_command_number,
              list_library_items, load_menu_data, reset_menu_model, load_shortcut_table,
              reset_interface_resources, move_palettes_onscreen, refresh_colour_management,
              open_portfolio_library_file, library_item_picture, welcome_file_new,
              welcome_file_open, welcome_open_document, welcome_template_names,
              welcome_open_template, welcome_recent_document_names, welcome_open_recent_document,
              welcome_show_colour_settings, welcome_show_preferences, welcome_open_help_entry,
              welcome_open_help_file, welcome_photo_painting, welcome_open_document_count,
              welcome_quit)
inline const WorkspaceShellServices& workspace_shell_services() {
  return bw::seams::current<WorkspaceShellServices>();
}
