// The one palette text field that has the keyboard is kept by the shell,
// which also ends its editing when a click lands elsewhere; the palettes'
// fields reach it through this table.
//
// Main thread only.
#pragma once

#include "platform/os/seams.h"

class palette_obj_base;

// Owner: shell.
struct PaletteFieldShellServices {
  // Makes the object the field with the keyboard (the keyboard switches to
  // Roman for it). Null: fields are never active.
  void (*activate_field)(palette_obj_base* object) = nullptr;
  // The field with the keyboard, or null.
  palette_obj_base* (*active_field)() = nullptr;
  // Ends the active field's editing (it keeps its text and runs its
  // command); nothing when none is active.
  void (*commit_active_field)() = nullptr;
};
BW_SEAM_TABLE(PaletteFieldShellServices, activate_field, active_field, commit_active_field)
inline const PaletteFieldShellServices& palette_field_shell_services() {
  return bw::seams::current<PaletteFieldShellServices>();
}
