// What the views' dialogs (Preferences, New Image) need of the shell, which
// owns the contents manager's resource files and stores the general
// preferences record. The shell installs the table from its install
// function; each member says what happens while it is null.
#pragma once

#include <cstdint>

#include "platform/seams.h"

struct ViewsShellServices {
  // The contents manager's primary resource file; -1 while none is open.
  // Null: none is open (the palettes settings read as their defaults and
  // are not stored; the shortcut editor cannot be shown).
  int16_t (*primary_resource_file)() = nullptr;
  // Stores the general preferences record of the run; false when it could
  // not be written. Null: the record changes in memory only.
  bool (*save_general_preferences)() = nullptr;
  // The contents manager's settings resource file; -1 while none is open.
  // Null: none is open (the New-image defaults are read from the primary
  // file alone).
  int16_t (*settings_resource_file)() = nullptr;
};
BW_SEAM_TABLE(ViewsShellServices, primary_resource_file, save_general_preferences,
              settings_resource_file)
inline const ViewsShellServices& views_shell_services() {
  return bw::seams::current<ViewsShellServices>();
}
