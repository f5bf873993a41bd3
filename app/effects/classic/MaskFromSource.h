// New From ("MenuMasksPal|New_From", entry point "new_mask_from_command")
// and Auto Select ("MenuSelect|Auto_Select", "auto_select_command"): an
// 8-bit value for every pixel of the target from one of six sources, stored
// (optionally inverted) as a mask or as the selection.
//
// | source | value                                                           |
// | 1      | the current paper's grain at the pixel's canvas position        |
// | 2      | (|R - Rs| + |G - Gs| + |B - Bs|) / 3 against the clone source   |
// | 3      | the clone source's byte 3 (its selection)                       |
// | 4      | the luminance (30 R + 59 G + 11 B) / 100                        |
// | 5      | the clone source's luminance at the canvas position             |
// | 6      | min(255, 10 x (|R - Rc| + |G - Gc| + |B - Bc|)), Rc.. the current colour |
//
// Sources 2, 3 and 5 need a clone source (3 one with a selection); without
// one they are taken as 4. Where the clone source has no pixel the target's
// own pixel stands in for it.
//
// New From writes into the current mask channel, the current layer's
// transparency, or, with the composite current, a new mask channel that
// Undo removes again; Auto Select writes the canvas's selection mask (over
// a layer, never selecting what the layer leaves transparent). Both share
// dialog 118 and one record (type 104 {source int16, inverted int16}):
// "generate_mask %d [inverted]" (flags 1) and "generate_selection %d
// [inverted]" (flags 0); a source past 1 .. 6 is held there. A cancel or a
// failure takes back what was done (a new channel included) and records
// nothing. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kMaskSourceDialog = 118;
// Entry 228 of string table 1: the progress message.
inline constexpr int16_t kMaskSourceProgressEntry = 228;

enum MaskSource : int16_t {
  kMaskFromGrain = 1,
  kMaskFromCloneDifference = 2,
  kMaskFromCloneSelection = 3,
  kMaskFromLuminance = 4,
  kMaskFromCloneLuminance = 5,
  kMaskFromCurrentColour = 6,
};

struct MaskSourceSettings {
  int16_t source = kMaskFromLuminance;
  bool inverted = false;
};
MaskSourceSettings& mask_source_settings();

// The value of source 6 for a pixel against the current colour (both
// 0x..RRGGBB): 0 for the colour itself, 255 from a summed difference of 26.
uint8_t current_colour_closeness(uint32_t pixel, uint32_t colour);

// The source as a run takes it: 2, 3 and 5 without what they need become 4.
int16_t checked_mask_source(int16_t source);

Status new_mask_from(bool replaying);
Status auto_select(bool replaying);
// The dialog; true on OK with the settings stored.
bool mask_source_dialog(bool new_from);

void register_mask_from_source();
void reset_mask_from_source_for_tests();

}  // namespace bw::effectsclassic
