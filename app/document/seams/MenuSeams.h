// What the document model needs of the menus and command states, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the menus and command states.
struct DocumentMenuServices {
  void (*update_menus)() = nullptr;
  // A command's menu item and controls follow a switch.
  void (*update_command_controls)(int32_t command, bool on) = nullptr;
  // The menus disabled (false) or enabled again (true) around a dialog.
  void (*enable_menus)(bool enabled) = nullptr;
  // Sets the Undo and Redo item texts from the first entries of the
  // current canvas's lists.
  void (*update_edit_menu)() = nullptr;
  // A command's availability: 1 available, 0 not, 2 undecided. Null: 0.
  // Used for the layer-count commands 1, 17 and 28.
  int16_t (*command_availability)(int16_t command) = nullptr;
  // Switches the menu bars off (true) or back on (false) around the dialog.
  void (*disable_menus)(bool off) = nullptr;
  // Broadcasts a command state.
  void (*ruler_update_command_controls)(int32_t state, int32_t value) = nullptr;
};
BW_SEAM_TABLE(DocumentMenuServices, update_menus, update_command_controls, enable_menus,
              update_edit_menu, command_availability, disable_menus, ruler_update_command_controls)
inline const DocumentMenuServices& document_menu_services() {
  return bw::seams::current<DocumentMenuServices>();
}
