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

// What the alerts need of the workspace.
struct ServicesWorkspaceServices {
  // Takes the splash screen down if it is up. Null: there is none.
  void (*close_splash_screen)() = nullptr;
};
BW_SEAM_TABLE(ServicesWorkspaceServices, close_splash_screen)
inline const ServicesWorkspaceServices& services_workspace_services() {
  return bw::seams::current<ServicesWorkspaceServices>();
}

namespace Quarn::Brushwerk::DataBinding {
class PaletteValueObject;
}
struct radio_group;

// What the numbered data-source bridge needs of the older palette layer: the
// registry of its palettes and the walks over their objects.
struct ServicesPaletteServices {
  // The number of entries of the palette registry. Null: none.
  int32_t (*legacy_palette_count)() = nullptr;
  // The root object of palette `index`, or null.
  Quarn::Brushwerk::DataBinding::PaletteValueObject* (*get_palette_object)(int32_t index) = nullptr;
  // True when the palette of `root` shows only its title bar.
  bool (*palette_collapsed)(Quarn::Brushwerk::DataBinding::PaletteValueObject* root) = nullptr;
  // The child of `root` after `after` (the first with null); null at the end.
  Quarn::Brushwerk::DataBinding::PaletteValueObject* (*next_child)(
      Quarn::Brushwerk::DataBinding::PaletteValueObject* root,
      Quarn::Brushwerk::DataBinding::PaletteValueObject* after) = nullptr;
  // The objects of the palette that holds `member`, in order: the one after
  // `after` (the first with null); null at the end or when `member` lies in
  // no palette.
  Quarn::Brushwerk::DataBinding::PaletteValueObject* (*next_palette_object)(
      Quarn::Brushwerk::DataBinding::PaletteValueObject* member,
      Quarn::Brushwerk::DataBinding::PaletteValueObject* after) = nullptr;
  // The flag word of the palette that holds `member`.
  uint16_t (*palette_flags)(Quarn::Brushwerk::DataBinding::PaletteValueObject* member) = nullptr;
  // A radio button's fields: its item id, its selected and disabled bytes,
  // its group and (icon radio buttons) the second group it may hold.
  int16_t (*item_id)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object) = nullptr;
  void (*set_selected)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object,
                       bool selected) = nullptr;
  bool (*disabled)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object) = nullptr;
  void (*set_disabled)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object,
                       bool disabled) = nullptr;
  radio_group* (*radio_group_of)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object) =
      nullptr;
  radio_group* (*second_radio_group_of)(Quarn::Brushwerk::DataBinding::PaletteValueObject* object) =
      nullptr;
};
BW_SEAM_TABLE(ServicesPaletteServices, legacy_palette_count, get_palette_object, palette_collapsed,
              next_child, next_palette_object, palette_flags, item_id, set_selected, disabled,
              set_disabled, radio_group_of, second_radio_group_of)
inline const ServicesPaletteServices& services_palette_services() {
  return bw::seams::current<ServicesPaletteServices>();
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
