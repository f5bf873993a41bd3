// What the command conditions need of areas above the menus, in tables
// those owners install with one bw::seams::install(...) from their
// install_<area>_services(). A member left null means that service is not
// in this process; each caller says what it does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

class canvas;
struct palette_obj;

// The legacy palette controls (owner: palettes).
struct PaletteObjectCommandServices {
  // Enables or disables a control; drawn with the next update of its
  // window. Null: controls keep their state.
  void (*enable_palette_object)(palette_obj* object, bool enable) = nullptr;
  // Gives a control a new name (at most 63 bytes) and short label (at most
  // 31 bytes) and redraws it. Null: labels stay.
  void (*set_palette_object_label)(palette_obj* object, const std::string& name,
                                   const std::string& short_label) = nullptr;
  // The command name a control carries. Null: none.
  std::string (*palette_object_command_name)(const palette_obj* object) = nullptr;
};
BW_SEAM_TABLE(PaletteObjectCommandServices, enable_palette_object, set_palette_object_label,
              palette_object_command_name)
inline const PaletteObjectCommandServices& palette_object_command_services() {
  return bw::seams::current<PaletteObjectCommandServices>();
}
