// Duplicating shapes: "MenuShapes|Duplicate" (121) copies every selected
// layer, puts each copy right after its source and moves it by the
// program-wide duplicate transform (app/document/layers/ReferenceScripts.h)
// about the centre of the source's bounds; the sources are deselected and
// the last copy becomes current. Undoable (202) and recorded as
// "duplicate_shapes" (ShapeEditScripts.h).
//
// "MenuShapes|Set_Duplicate_Transform" (386) edits that transform in dialog
// 304: the two offsets in pixels, the two scales in percent (kept equal
// while the proportional box is on), the angle and the slant in degrees;
// a value outside its field's range beeps and is not taken. OK makes the
// transform from the six values and records "set_duplicate_transform".
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"

inline constexpr int32_t kDuplicateShapesCommand = 121;
inline constexpr int32_t kSetDuplicateTransformCommand = 386;
inline constexpr int16_t kDuplicateTransformDialog = 304;

// Nothing without a current layer in the current document.
void duplicate_selected_shapes();
// One selected layer's copy (plug-in layers are left alone); false when
// the copy could not be made.
bool duplicate_layer_transformed(cruiser* layer);
// Groups: each member, then the group's bounds; shapes: every anchor and
// handle, the closing copy, the compound members, then the bounds; other
// kinds are left as they are.
void transform_layer_points(cruiser* layer, const layer_transform& t);

// The dialog's items.
enum : int16_t {
  kDupItemOk = 1,
  kDupItemCancel = 2,
  kDupItemHorizontalOffset = 3,
  kDupItemVerticalOffset = 4,
  kDupItemHorizontalScale = 5,
  kDupItemVerticalScale = 6,
  kDupItemProportional = 7,
  kDupItemAngle = 8,
  kDupItemSlant = 9,
  kDupItemFirstLabel = 10,
  kDupItemLastLabel = 19,
};

// The dialog's values, taken from the duplicate transform on opening and
// stored as the dialog stores them: offsets 16.16 pixels, scales 16.16
// factors, angle and slant 16.16 radians (pi taken as 205888 / 65536).
class DuplicateTransformDialog {
 public:
  DuplicateTransformDialog();

  // A value typed into an edit field (pixels, percent or degrees); a value
  // outside the field's range beeps and is not taken (false).
  bool enter(int16_t item, double value);
  void toggle_proportional() { proportional_ = !proportional_; }
  bool proportional() const { return proportional_; }
  // What a field shows, in its units.
  double shown(int16_t item) const;
  int32_t stored(int16_t item) const;
  // OK: the duplicate transform made from the six values, and recorded.
  void confirm() const;

 private:
  int32_t values_[kDupItemSlant + 1] = {};
  bool proportional_ = false;
};

// Dialog 304, run modally; the menus are off meanwhile. Answers 0.
int32_t run_duplicate_transform_dialog();

// The two menu commands.
void register_shape_duplicate_commands();
