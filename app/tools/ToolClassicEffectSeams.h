// What the tools need of the classic effects' commands (owner: fxclassic):
// the crop of the canvas and the pattern shift's drag. The owner installs the table with one
// bw::seams::install(...) from its install_<area>_services(). A null member: that step does
// nothing, and a click on it reports nothing done. Main thread only.
#pragma once

#include "app/tools/DocEventContext.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

class canvas;

struct ToolClassicEffectServices {
  // Crops the document's canvas to the rectangle (picture pixels) as one
  // undoable, recorded crop; false when nothing was cropped (refused or out
  // of memory, told to the user by the owner).
  bool (*commit_crop)(canvas* document, const QDRect& rect) = nullptr;
  // The wrap-around pattern mode's drag of the image (Shift with the hand
  // tool): the picture shifted while the button is down, then recorded;
  // false when the document is not in that mode.
  bool (*track_shift_pattern)(const DocEventContext* event) = nullptr;
};
BW_SEAM_TABLE(ToolClassicEffectServices, commit_crop, track_shift_pattern)
inline const ToolClassicEffectServices& tool_classic_effect_services() {
  return bw::seams::current<ToolClassicEffectServices>();
}
