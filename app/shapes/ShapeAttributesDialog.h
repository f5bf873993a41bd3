// The shape attributes dialog: the thirteen attributes of the selected
// shapes (dialog 305; every change applied live, Cancel takes them all
// back through the undo entry pushed on opening, OK keeps that entry and
// records "set_shape_attr" with the attributes changed), or the defaults
// for new shapes (dialog 316; OK stores them). Mixed values show as 0 on
// sliders, unchecked boxes, no marked choice, a crossed swatch and the
// mixed-name text; they change only when the user changes them.
//
// The five sliders are legacy sliders drawn into one port of the dialog's
// size and copied onto the dialog window by their user items; the swatches
// and the picture choices (cap, join, fill rule) are user items too, drawn
// by draw_attribute_item.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/controls/LegacySlider.h"
#include "app/shapes/ShapeAttributes.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"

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
  // Our layout's captions over the choice rows and the name.
  kAttrItemCapCaption = 22,
  kAttrItemJoinCaption = 23,
  kAttrItemRuleCaption = 24,
  kAttrItemNameCaption = 25,
};

// Where an item lies in the dialog's content (both variants).
bw::platform::RegionRect shape_attribute_item_bounds(int16_t item);

class ShapeAttributesDialog {
 public:
  // Fills the pending attributes: from the default shape, or from the
  // selected shapes after saving them into a new undo entry (kind 32,
  // operation 214). ready() is false when that entry could not be made.
  explicit ShapeAttributesDialog(bool for_defaults);
  ~ShapeAttributesDialog();
  ShapeAttributesDialog(const ShapeAttributesDialog&) = delete;
  ShapeAttributesDialog& operator=(const ShapeAttributesDialog&) = delete;

  bool ready() const { return ready_; }
  bool for_defaults() const { return for_defaults_; }

  // A click on a swatch, check box, radio choice or item 21, at (h, v) in
  // the content. A second click on the same swatch within the double-click
  // time and less than 5 pixels away both ways opens the system colour
  // dialog for it.
  void hit(int16_t item, int32_t h = 0, int32_t v = 0);
  // A slider moved to `value` (in its item's units, held to its range).
  void set_slider(int16_t item, int32_t value);

  // The five sliders over their items, showing the pending values; false
  // (and none kept) when one cannot be made.
  bool make_sliders();
  void dispose_attribute_sliders();
  const LegacySlider* slider(int16_t item) const;
  // A press at (h, v) in the content on a slider item: the slider follows
  // the mouse until it is released, each move applied live. A press beside
  // the slider's bar changes nothing.
  void press_slider(int16_t item, int32_t h, int32_t v);
  // Draws one user item (sliders, swatches, picture choices).
  void draw_attribute_item(int16_t item, bw::platform::DialogCanvas& canvas);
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

  // The colour picker edits the two colours while the dialog is up: its
  // primary colour takes the stroke colour, its secondary the fill colour,
  // and it edits the active swatch's. Its changes become the active
  // swatch's colour, applied live. Untying gives the picker back the slot
  // it edited and, unless the dialog stored its colours as the defaults,
  // the colours it had.
  void tie_colour_picker();
  void untie_colour_picker();
  // The picker's colour changed (the secondary one when `fill`).
  void picker_colour_changed(bool fill, uint32_t colour);

 private:
  void change(ShapeAttribute which, bool real_change);
  friend void shape_attribute_slider_moved();
  void slider_moved();
  void draw_slider(int16_t item, bw::platform::DialogCanvas& canvas);

  bool for_defaults_ = false;
  bool ready_ = false;
  bool name_was_common_ = false;
  bool name_changed_ = false;
  std::string name_text_;
  int16_t active_swatch_ = kAttrItemFillSwatch;
  int16_t last_swatch_hit_ = 0;
  uint32_t last_swatch_tick_ = 0;
  int32_t last_swatch_h_ = 0;
  int32_t last_swatch_v_ = 0;
  ShapeAttributeFlags changes_{};
  bool picker_tied_ = false;
  bool picker_edited_fill_ = false;
  uint32_t picker_stroke_ = 0;
  uint32_t picker_fill_ = 0;
  bool defaults_stored_ = false;
  // The sliders draw into the port; the values are what they show (the
  // opacities up to 65536, stored as 65535).
  std::unique_ptr<LegacyPort> port_;
  std::array<LegacySlider*, 5> sliders_{};
  std::array<int32_t, 5> slider_values_{};
  int16_t tracking_ = 0;
  // The dialog window's surface as the last drawing found it, so a drag
  // shows each step.
  bw::platform::DialogCanvas last_canvas_{};
};

// The sliders' change procedure: the slider being dragged moved.
void shape_attribute_slider_moved();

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
