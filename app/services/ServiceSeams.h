// What the application services need of the areas above them, in tables those
// owners install from their install_<area>_services(). A member left null
// means that owner is not in this process; each member says what happens
// then. Main thread only unless a member says otherwise.
#pragma once

#include "platform/os/seams.h"
#include "platform/toolbox/events.h"

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/cg/argb_image.h"

// What the services need of the shell.
struct ServicesShellServices {
  // Whether the event queue holds a user cancel (Command- or Control-period,
  // or Escape). Null: none.
  bool (*user_cancel_pending)() = nullptr;
  // The contents manager's primary resource file; -1 while none is open.
  // Null: none is open (the older dialogs' settings read as their defaults
  // and are not stored; the shortcut editor cannot be shown).
  int16_t (*primary_resource_file)() = nullptr;
  // Stores the general preferences record of the run; false when it could
  // not be written. Null: the record changes in memory only.
  bool (*save_general_preferences)() = nullptr;
  // The contents manager's settings resource file; -1 while none is open.
  // Null: none is open (the New-image defaults are read from the primary
  // file alone).
  int16_t (*settings_resource_file)() = nullptr;
  // Hands one event to the main dispatcher (the events a long run, such as
  // an auto-painting, lets through between its steps). Null: dropped.
  void (*dispatch_event)(const bw::platform::EventRecord& event) = nullptr;
};
BW_SEAM_TABLE(ServicesShellServices, user_cancel_pending, primary_resource_file,
              save_general_preferences, settings_resource_file, dispatch_event)
inline const ServicesShellServices& services_shell_services() {
  return bw::seams::current<ServicesShellServices>();
}

// What the cursor needs of the tools.
struct ServicesToolServices {
  // The current tool takes down its on-canvas feedback (drawn where the
  // cursor is) before the cursor changes. Null: no tool shows any.
  void (*hide_current_tool_feedback)() = nullptr;
};
BW_SEAM_TABLE(ServicesToolServices, hide_current_tool_feedback)
inline const ServicesToolServices& services_tool_services() {
  return bw::seams::current<ServicesToolServices>();
}

// What the bridge and the message boxes need of the menu commands.
struct ServicesMenuServices {
  // Whether the command of a menu key (length-prefixed) is enabled now.
  // Null: the command buttons are left as they are.
  bool (*is_command_key_enabled)(const unsigned char* key) = nullptr;
  // The modal lock of the message boxes (nests; true switches the command
  // menus off). Null: no menus to switch.
  void (*disable_menus)(bool off) = nullptr;
};
BW_SEAM_TABLE(ServicesMenuServices, is_command_key_enabled, disable_menus)
inline const ServicesMenuServices& services_menu_services() {
  return bw::seams::current<ServicesMenuServices>();
}
