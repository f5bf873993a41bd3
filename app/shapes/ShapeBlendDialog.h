// Dialog 303 of the blend: the steps (1..100) and perspective (0.01..100)
// fields, one radio button per ramp kind and per colour space, and the
// arc-length and align-starts check boxes, which are checked whenever the
// dialog opens. OK is dimmed while a field does not hold a valid value, and
// a dialog ended by OK with such a value counts as cancelled; a confirmed
// dialog stores all six settings, Cancel none.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/shapes/ShapeBlend.h"

enum : int16_t {
  kBlendItemOk = 1,
  kBlendItemCancel = 2,
  kBlendItemSteps = 3,
  kBlendItemPerspective = 4,
  kBlendItemFirstRamp = 5,   // ramp kinds 1..4: items 5..8
  kBlendItemFirstSpace = 9,  // colour spaces 1..3: items 9..11
  kBlendItemArcLength = 12,
  kBlendItemAlignStarts = 13,
  kBlendItemPreview = 16,  // drawn by the dialog's own procedure
  kBlendItemHidden = 17,
  kBlendItemCount = 19,
};

// The dialog's values while it is up.
class BlendDialogModel {
 public:
  BlendDialogModel();
  // What the fields hold, as typed.
  std::string steps_text;
  std::string perspective_text;
  int16_t ramp_kind = 1;
  int16_t colour_space = 1;
  bool arc_length = true;
  bool align_starts = true;
  bool fields_valid() const;
  // Both fields valid: the settings take all six values (true).
  bool confirm() const;
};

// Runs the dialog modally, the menus off meanwhile; true when the user
// confirmed it (the settings then hold its values).
bool blend_dialog();
