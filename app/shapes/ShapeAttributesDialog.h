// The shape attributes dialog: the thirteen attributes of the selected
// shapes (dialog 305; every change applied live, Cancel takes them all
// back through the undo entry pushed on opening, OK keeps that entry and
// records "set_shape_attr" with the attributes changed), or the defaults
// for new shapes (dialog 316; OK stores them). Mixed values show as 0 on
// sliders, unchecked boxes, no marked choice, a crossed swatch and the
// mixed-name text; they change only when the user changes them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/shapes/ShapeAttributes.h"

inline constexpr int16_t kShapeAttributesDialog = 305;
inline constexpr int16_t kDefaultShapeAttributesDialog = 316;

// The dialog's items. Sliders carry the decimal text of their value: the
// opacities 0 to 65536, the width and miter limit 16.16 0 to 50.0, the
// flatness 16.16 0 to 100.
enum : int16_t {
  kAttrItemOk = 1,
  kAttrItemCancel = 2,
  kAttrItemStrokeSwatch = 3,
  kAttrItemStroked = 4,
  kAttrItemStrokeOpacity = 5,
  kAttrItemCapFirst = 6,   // 6, 7, 8: cap kinds 0, 1, 2
  kAttrItemJoinFirst = 9,  // 9, 10, 11: join kinds 0, 1, 2
  kAttrItemStrokeWidth = 12,
  kAttrItemMiterLimit = 13,
  kAttrItemFillSwatch = 14,
  kAttrItemFilled = 15,
  kAttrItemFillOpacity = 16,
  kAttrItemNonZero = 17,
  kAttrItemEvenOdd = 18,
  kAttrItemFlatness = 19,
  kAttrItemName = 20,
  kAttrItemStoreDefaults = 21,
};

class ShapeAttributesDialog {
 public:
  // Fills the pending attributes: from the default shape, or from the
  // selected shapes after saving them into a new undo entry (kind 32,
  // operation 214). ready() is false when that entry could not be made.
  explicit ShapeAttributesDialog(bool for_defaults);

  bool ready() const { return ready_; }
  bool for_defaults() const { return for_defaults_; }

  // A click on a swatch, check box, radio choice or item 21. A second click
  // on the same swatch within the double-click time opens the system colour
  // dialog for it.
  void hit(int16_t item);
  // A slider moved to `value` (in its item's units, held to its range).
  void set_slider(int16_t item, int32_t value);
  // The name field's text (UTF-8).
  void set_name(const std::string& text);

  // What the dialog shows.
  bool ok_enabled() const;
  bool checked(int16_t item) const;  // check boxes and radio choices
  int32_t slider_value(int16_t item) const;
  const std::string& name_text() const { return name_text_; }
  int16_t active_swatch() const { return active_swatch_; }
  const ShapeAttributeFlags& changes() const { return changes_; }

  // OK and Cancel, as the dialog ends.
  void confirm();
  void cancel();

 private:
  void change(ShapeAttribute which, bool real_change);

  bool for_defaults_ = false;
  bool ready_ = false;
  bool name_was_common_ = false;
  bool name_changed_ = false;
  std::string name_text_;
  int16_t active_swatch_ = kAttrItemFillSwatch;
  int16_t last_swatch_hit_ = 0;
  uint32_t last_swatch_tick_ = 0;
  ShapeAttributeFlags changes_{};
};

// Runs the dialog modally (for the selected shapes of the current document,
// or for the defaults). False when it was cancelled, when another modal
// operation has switched the menus off or when it could not be shown.
bool run_shape_attributes_dialog(bool for_defaults);

// "MenuShapes|Set_Shape_Attributes" (463): the dialog for the selected
// shapes when the current layer is a shape or a group of shapes only, else
// for the defaults. The layer options of a shape layer ("MenuLayers|Options",
// through the entry point "shape_layer_options") open it for the selected
// shapes.
void register_shape_attributes_command();
