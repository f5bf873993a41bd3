// What the canvas commands need of the colour areas above the menus: the
// current colour that Set Paper Colour takes (owner: colour) and the
// document's colour proofing (owner: colourmanagement). A member left null:
// the command says it is not available. Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/seams.h"

class canvas;

struct CanvasColourServices {
  // The current colour (packed 0x00RRGGBB); false when there is none.
  bool (*current_colour)(uint32_t* rgb) = nullptr;
};
BW_SEAM_TABLE(CanvasColourServices, current_colour)
inline const CanvasColourServices& canvas_colour_services() {
  return bw::seams::current<CanvasColourServices>();
}

struct CanvasProofingServices {
  bool (*is_proofing)(const canvas* document) = nullptr;
  void (*set_proofing)(canvas* document, bool on) = nullptr;
};
BW_SEAM_TABLE(CanvasProofingServices, is_proofing, set_proofing)
inline const CanvasProofingServices& canvas_proofing_services() {
  return bw::seams::current<CanvasProofingServices>();
}
