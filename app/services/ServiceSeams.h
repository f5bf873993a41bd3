// What the application services need of the areas above them, in tables those
// owners install from their install_<area>_services(). A member left null
// means that owner is not in this process; each member says what happens
// then. Main thread only unless a member says otherwise.
#pragma once

#include "platform/seams.h"

#include <cstdint>

// What the services need of the shell.
struct ServicesShellServices {
  // Whether the event queue holds a user cancel (Command- or Control-period,
  // or Escape). Null: none.
  bool (*user_cancel_pending)() = nullptr;
};
BW_SEAM_TABLE(ServicesShellServices, user_cancel_pending)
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

// A display rectangle in global pixels.
struct DisplayRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

// What the alerts need of the document windows.
struct ServicesViewServices {
  // The display holding the current document's window, the main display
  // when there is no document. Null or false: unknown, and alerts keep the
  // place their resource gives them.
  bool (*display_for_current_document)(DisplayRect* out) = nullptr;
};
BW_SEAM_TABLE(ServicesViewServices, display_for_current_document)
inline const ServicesViewServices& services_view_services() {
  return bw::seams::current<ServicesViewServices>();
}

// What the bridge needs of the menu commands.
struct ServicesMenuServices {
  // Whether the command of a menu key (length-prefixed) is enabled now.
  // Null: the command buttons are left as they are.
  bool (*is_command_key_enabled)(const unsigned char* key) = nullptr;
};
BW_SEAM_TABLE(ServicesMenuServices, is_command_key_enabled)
inline const ServicesMenuServices& services_menu_services() {
  return bw::seams::current<ServicesMenuServices>();
}

// What the info read-outs need of the image effects: the rectangle the Info
// palette shows. Null: it is not stored.
struct ServicesInfoServices {
  void (*set_info_rectangle)(int16_t top, int16_t left, int16_t bottom, int16_t right) = nullptr;
};
BW_SEAM_TABLE(ServicesInfoServices, set_info_rectangle)
inline const ServicesInfoServices& services_info_services() {
  return bw::seams::current<ServicesInfoServices>();
}
