#include "app/shapes/ShapeAttributesDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeAttributeScripts.h"
#include "app/shapes/ShapePropertyBar.h"
#include "platform/display/dialog_window.h"
#include "platform/os/clock.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"

// Named, so that the unity build keeps these apart from the other files'
// helpers.
namespace shape_attributes_dialog {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kTitleTable = 1;
constexpr int16_t kSelectedTitle = 556;
constexpr int16_t kDefaultsTitle = 555;
constexpr int16_t kMixedNames = 6;
constexpr int16_t kStrokePrompt = 535;
constexpr int16_t kFillPrompt = 536;
constexpr int32_t kOpacityTop = 0x10000;

constexpr int16_t kLabelTable = 2;
constexpr int16_t kFirstLabel = 130;
constexpr uint32_t kChoiceFrame = 0xFF0000;
constexpr uint32_t kActiveSwatchFrame = 0xFFB400;  // RGB 65535, 46260, 0

enum class ValueText { kPercent, kOneDecimal, kWhole };

struct SliderRange {
  int16_t item;
  ShapeAttribute attribute;
  int32_t highest;
  int32_t step;
  ValueText text;
};

// Opacity in 1/256ths, width in hundredths, miter limit in tenths, flatness
// in whole steps.
constexpr SliderRange kSliders[] = {
    {kAttrItemStrokeOpacity, kAttrStrokeOpacity, kOpacityTop, 0x100, ValueText::kPercent},
    {kAttrItemStrokeWidth, kAttrStrokeWidth, kShapeLargestWidth, 0x10000 / 100,
     ValueText::kOneDecimal},
    {kAttrItemMiterLimit, kAttrMiterLimit, kShapeLargestWidth, 0x10000 / 10,
     ValueText::kOneDecimal},
    {kAttrItemFillOpacity, kAttrFillOpacity, kOpacityTop, 0x100, ValueText::kPercent},
    {kAttrItemFlatness, kAttrFlatness, kShapeLargestFlatness << 16, 0x10000, ValueText::kWhole},
};

int slider_index(int16_t item) {
  for (size_t i = 0; i < std::size(kSliders); ++i)
    if (kSliders[i].item == item) return int(i);
  return -1;
}

const SliderRange* slider_of(int16_t item) {
  const int i = slider_index(item);
  return i < 0 ? nullptr : &kSliders[i];
}

void one_decimal_text(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.1f", double(value) / 65536.0);
  std_string_to_pstring(text, out);
}

void whole_text(int32_t value, unsigned char out[256], bool) {
  std_string_to_pstring(std::to_string((int64_t(value) + 0x8000) >> 16), out);
}

SliderFormatter formatter_of(ValueText text) {
  switch (text) {
    case ValueText::kPercent:
      return &format_fixed_percent;
    case ValueText::kOneDecimal:
      return &one_decimal_text;
    case ValueText::kWhole:
      return &whole_text;
  }
  return nullptr;
}

bool is_choice(int16_t item) {
  return (item >= kAttrItemCapFirst && item < kAttrItemStrokeWidth) || item == kAttrItemNonZero ||
         item == kAttrItemEvenOdd;
}

bool is_swatch(int16_t item) {
  return item == kAttrItemStrokeSwatch || item == kAttrItemFillSwatch;
}

// The dialog being dragged in, for the sliders' change procedure (which
// gets no data).
ShapeAttributesDialog*& dragged_dialog() {
  static ShapeAttributesDialog* dialog = nullptr;
  return dialog;
}

// The dialog that holds the colour picker.
ShapeAttributesDialog*& picker_dialog() {
  static ShapeAttributesDialog* dialog = nullptr;
  return dialog;
}

void picker_listener(bool fill, uint32_t colour) {
  if (ShapeAttributesDialog* dialog = picker_dialog()) dialog->picker_colour_changed(fill, colour);
}

int32_t slider_attribute_value(ShapeAttribute which) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  switch (which) {
    case kAttrStrokeOpacity:
      return p.stroke_opacity;
    case kAttrStrokeWidth:
      return p.stroke_width;
    case kAttrMiterLimit:
      return p.miter_limit;
    case kAttrFillOpacity:
      return p.fill_opacity;
    case kAttrFlatness:
      return p.flatness;
    default:
      return 0;
  }
}

// Stores a slider's value; true when the attribute's value changed.
bool store_slider(ShapeAttribute which, int32_t value) {
  PendingShapeAttributes& p = pending_shape_attributes();
  const int32_t before = slider_attribute_value(which);
  switch (which) {
    case kAttrStrokeOpacity:
      p.stroke_opacity = stored_shape_opacity(value);
      break;
    case kAttrStrokeWidth:
      p.stroke_width = value;
      break;
    case kAttrMiterLimit:
      p.miter_limit = value;
      break;
    case kAttrFillOpacity:
      p.fill_opacity = stored_shape_opacity(value);
      break;
    case kAttrFlatness:
      p.flatness = value;
      break;
    default:
      break;
  }
  return slider_attribute_value(which) != before;
}

std::string table_text(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  return localized_string(table, index, &text) ? text.UTF8String() : std::string();
}

}  // namespace
}  // namespace shape_attributes_dialog

using namespace shape_attributes_dialog;

ShapeAttributesDialog::ShapeAttributesDialog(bool for_defaults) : for_defaults_(for_defaults) {
  PendingShapeAttributes& p = pending_shape_attributes();
  if (for_defaults_) {
    pending_from_default_shape();
    name_text_ = p.name;
    name_was_common_ = true;
    ready_ = true;
  } else {
    canvas* document = get_current_picture();
    if (document == nullptr ||
        !push_layer_undo_entry(document, kUndoShapeAttributes, kRecordSetShapeAttributes))
      return;
    run_over_selected_shapes(&save_attributes_step);
    p.first = true;
    run_over_selected_shapes(&gather_shape_attributes);
    // No shape gathered: nothing is common.
    if (p.first) {
      p.first = false;
      p.same.fill(false);
    }
    name_was_common_ = p.same[kAttrName];
    name_text_ = name_was_common_ ? p.name : table_text(kTitleTable, kMixedNames);
    ready_ = true;
  }
  // The stroke's swatch only for a visible stroke without a fill; the fill's
  // otherwise.
  const bool fill_shown = p.same[kAttrFilled] && p.filled != 0;
  const bool stroke_shown =
      p.same[kAttrStroked] && p.stroked != 0 && p.same[kAttrStrokeWidth] && p.stroke_width > 0;
  active_swatch_ = !fill_shown && stroke_shown ? kAttrItemStrokeSwatch : kAttrItemFillSwatch;
}

void ShapeAttributesDialog::change(ShapeAttribute which, bool real_change) {
  pending_shape_attributes().same[which] = true;
  // A hit that leaves the value as it was is no change: recording it would
  // give every shape the first gathered shape's value of a mixed attribute.
  if (!real_change || for_defaults_) return;
  changes_[which] = true;
  apply_pending_to_selected(which);
}

ShapeAttributesDialog::~ShapeAttributesDialog() {
  dispose_attribute_sliders();
  untie_colour_picker();
}

void ShapeAttributesDialog::tie_colour_picker() {
  if (picker_tied_) return;
  const PendingShapeAttributes& p = pending_shape_attributes();
  picker_edited_fill_ = picker_edits_fill();
  picker_stroke_ = picker_stroke_colour();
  picker_fill_ = picker_fill_colour();
  push_shape_colours_to_picker(p.stroke_colour, p.fill_colour);
  picker_edit(active_swatch_ == kAttrItemFillSwatch);
  picker_tied_ = true;
  picker_dialog() = this;
  set_picker_colour_listener(&picker_listener);
}

void ShapeAttributesDialog::untie_colour_picker() {
  if (!picker_tied_) return;
  picker_tied_ = false;
  if (picker_dialog() == this) {
    picker_dialog() = nullptr;
    set_picker_colour_listener(nullptr);
  }
  if (!defaults_stored_) push_shape_colours_to_picker(picker_stroke_, picker_fill_);
  picker_edit(picker_edited_fill_);
}

void ShapeAttributesDialog::picker_colour_changed(bool fill, uint32_t colour) {
  // Only the active swatch follows the picker.
  if (fill != (active_swatch_ == kAttrItemFillSwatch)) return;
  PendingShapeAttributes& p = pending_shape_attributes();
  const ShapeAttribute which = fill ? kAttrFillColour : kAttrStrokeColour;
  uint32_t& value = fill ? p.fill_colour : p.stroke_colour;
  const bool differs = !p.same[which] || value != colour;
  value = colour;
  change(which, differs);
}

void ShapeAttributesDialog::hit(int16_t item, int32_t h, int32_t v) {
  PendingShapeAttributes& p = pending_shape_attributes();
  const auto flip = [&](uint8_t& value, ShapeAttribute which) {
    value = p.same[which] ? uint8_t(value != 0 ? 0 : 1) : uint8_t(1);
    // Setting a mixed value is a change even when the first shape had it.
    change(which, true);
  };
  // The value is stored before the change is applied live.
  const auto choose = [&](auto& value, int16_t choice, ShapeAttribute which) {
    if (p.same[which] && value == choice) return;
    value = static_cast<std::remove_reference_t<decltype(value)>>(choice);
    change(which, true);
  };
  switch (item) {
    case kAttrItemStroked:
      flip(p.stroked, kAttrStroked);
      return;
    case kAttrItemFilled:
      flip(p.filled, kAttrFilled);
      if (!for_defaults_) set_layer_data_source(kSourceShapeFill, p.filled);
      return;
    case kAttrItemCapFirst:
    case kAttrItemCapFirst + 1:
    case kAttrItemCapFirst + 2:
      choose(p.cap, int16_t(item - kAttrItemCapFirst), kAttrCap);
      return;
    case kAttrItemJoinFirst:
    case kAttrItemJoinFirst + 1:
    case kAttrItemJoinFirst + 2:
      choose(p.join, int16_t(item - kAttrItemJoinFirst), kAttrJoin);
      return;
    case kAttrItemNonZero:
    case kAttrItemEvenOdd:
      choose(p.even_odd, int16_t(item == kAttrItemEvenOdd ? 1 : 0), kAttrEvenOdd);
      return;
    case kAttrItemStrokeSwatch:
    case kAttrItemFillSwatch: {
      const uint32_t now = bp::TickCount();
      const bool twice = last_swatch_hit_ == item && now - last_swatch_tick_ <= bp::GetDblTime() &&
                         std::abs(h - last_swatch_h_) < 5 && std::abs(v - last_swatch_v_) < 5;
      last_swatch_hit_ = item;
      last_swatch_tick_ = now;
      last_swatch_h_ = h;
      last_swatch_v_ = v;
      if (active_swatch_ != item) {
        active_swatch_ = item;
        if (picker_tied_) picker_edit(item == kAttrItemFillSwatch);
      }
      if (!twice) return;
      const bool fill = item == kAttrItemFillSwatch;
      uint32_t& colour = fill ? p.fill_colour : p.stroke_colour;
      bp::RGBColor16 chosen = bp::rgb16_from_rgb(colour);
      if (bp::PickColor(table_text(kTitleTable, fill ? kFillPrompt : kStrokePrompt), chosen) !=
          bp::PickerOutcome::kChosen)
        return;
      const ShapeAttribute which = fill ? kAttrFillColour : kAttrStrokeColour;
      const bool differs = !p.same[which] || colour != bp::rgb_from_rgb16(chosen);
      colour = bp::rgb_from_rgb16(chosen);
      change(which, differs);
      if (picker_tied_) push_shape_colours_to_picker(p.stroke_colour, p.fill_colour);
      return;
    }
    case kAttrItemStoreDefaults:
      store_pending_as_defaults();
      defaults_stored_ = true;
      return;
    default:
      return;
  }
}

void ShapeAttributesDialog::set_slider(int16_t item, int32_t value) {
  const SliderRange* s = slider_of(item);
  if (s == nullptr) return;
  const bool was_common = pending_shape_attributes().same[s->attribute];
  const bool differs = store_slider(s->attribute, std::clamp(value, 0, s->highest)) || !was_common;
  change(s->attribute, differs);
  if (for_defaults_ || !differs) return;
  const PendingShapeAttributes& p = pending_shape_attributes();
  if (s->attribute == kAttrStrokeWidth)
    notify_layer_data_source(kSourceShapeStrokeWidth, p.stroke_width, 1);
  if (s->attribute == kAttrFillOpacity)
    notify_layer_data_source(kSourceFloaterOpacity, p.fill_opacity, 1);
}

bool ShapeAttributesDialog::make_sliders() {
  dispose_attribute_sliders();
  const bp::RegionRect whole = shape_attribute_item_bounds(0);
  port_ = std::make_unique<LegacyPort>(whole.right, whole.bottom);
  // Room on the left for the widest label, on the right for "99.00".
  int32_t label_width = 0;
  std::array<std::string, std::size(kSliders)> labels;
  for (size_t i = 0; i < std::size(kSliders); ++i) {
    labels[i] = table_text(kLabelTable, int16_t(kFirstLabel + i));
    unsigned char text[256];
    std_string_to_pstring(labels[i], text);
    label_width = std::max(label_width, pstring_width_in_font(text, 3, 9));
  }
  static const unsigned char kWidest[] = {5, '9', '9', '.', '0', '0'};
  const int32_t value_width = pstring_width_in_font(kWidest, 4, 9);
  for (size_t i = 0; i < std::size(kSliders); ++i) {
    const SliderRange& range = kSliders[i];
    const bp::RegionRect r = shape_attribute_item_bounds(range.item);
    // The title is drawn 5 pixels left of the bar and the value 7 right of
    // it; keep both inside the item whatever the fonts measure.
    const QDRect rect{int16_t(r.top + 1), int16_t(r.left + std::max(label_width, 64) + 8),
                      int16_t(r.bottom - 1), int16_t(r.right - std::max(value_width, 30) - 10)};
    slider_values_[i] = slider_value(range.item);
    sliders_[i] = new_dialog_slider(rect, 0, range.highest, &slider_values_[i], port_.get(),
                                    &shape_attribute_slider_moved, labels[i].c_str(),
                                    formatter_of(range.text), range.step);
    if (sliders_[i] == nullptr) {
      dispose_attribute_sliders();
      return false;
    }
  }
  return true;
}

void ShapeAttributesDialog::dispose_attribute_sliders() {
  for (LegacySlider*& slider : sliders_) {
    dispose_slider(slider);
    slider = nullptr;
  }
}

const LegacySlider* ShapeAttributesDialog::slider(int16_t item) const {
  const int i = slider_index(item);
  return i < 0 ? nullptr : sliders_[size_t(i)];
}

void ShapeAttributesDialog::press_slider(int16_t item, int32_t h, int32_t v) {
  const int i = slider_index(item);
  if (i < 0 || sliders_[size_t(i)] == nullptr) return;
  LegacySlider* s = sliders_[size_t(i)];
  const QDPoint at{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
  if (!slider_hit_test(at, s)) return;
  // The port answers mouse locations in the dialog window's coordinates.
  port_->window = bp::shown_dialog_window();
  tracking_ = item;
  ShapeAttributesDialog* const outer = dragged_dialog();
  dragged_dialog() = this;
  slider_track(s, &at);
  dragged_dialog() = outer;
  tracking_ = 0;
}

void ShapeAttributesDialog::slider_moved() {
  const int i = slider_index(tracking_);
  if (i < 0) return;
  set_slider(tracking_, slider_values_[size_t(i)]);
  if (last_canvas_.surface != nullptr) {
    bp::DialogCanvas canvas = last_canvas_;
    canvas.bounds = shape_attribute_item_bounds(tracking_);
    draw_slider(tracking_, canvas);
  }
}

void shape_attribute_slider_moved() {
  if (ShapeAttributesDialog* dialog = dragged_dialog()) dialog->slider_moved();
}

void ShapeAttributesDialog::set_name(const std::string& text) {
  if (text != name_text_) name_changed_ = true;
  name_text_ = text;
}

bool ShapeAttributesDialog::ok_enabled() const {
  // The defaults dialog's name field is off, and the settings keep no name.
  return for_defaults_ || !name_text_.empty();
}

bool ShapeAttributesDialog::checked(int16_t item) const {
  const PendingShapeAttributes& p = pending_shape_attributes();
  switch (item) {
    case kAttrItemStroked:
      return p.same[kAttrStroked] && p.stroked != 0;
    case kAttrItemFilled:
      return p.same[kAttrFilled] && p.filled != 0;
    case kAttrItemCapFirst:
    case kAttrItemCapFirst + 1:
    case kAttrItemCapFirst + 2:
      return p.same[kAttrCap] && p.cap == item - kAttrItemCapFirst;
    case kAttrItemJoinFirst:
    case kAttrItemJoinFirst + 1:
    case kAttrItemJoinFirst + 2:
      return p.same[kAttrJoin] && p.join == item - kAttrItemJoinFirst;
    case kAttrItemNonZero:
    case kAttrItemEvenOdd:
      return p.same[kAttrEvenOdd] && p.even_odd == (item == kAttrItemEvenOdd ? 1 : 0);
    default:
      return false;
  }
}

int32_t ShapeAttributesDialog::slider_value(int16_t item) const {
  const SliderRange* s = slider_of(item);
  if (s == nullptr || !pending_shape_attributes().same[s->attribute]) return 0;
  return slider_attribute_value(s->attribute);
}

void ShapeAttributesDialog::confirm() {
  PendingShapeAttributes& p = pending_shape_attributes();
  if (for_defaults_) {
    store_pending_as_defaults();
    defaults_stored_ = true;
    changes_.fill(true);
    changes_[kAttrName] = false;
    untie_colour_picker();
    record_default_shape_attributes();
    return;
  }
  p.name = name_text_;
  // Differing names are kept: a new name typed over them renames nothing.
  if (name_was_common_ && name_changed_) {
    changes_[kAttrName] = true;
    apply_pending_to_selected(kAttrName);
  }
  untie_colour_picker();
  canvas* document = get_current_picture();
  if (document != nullptr) mark_document_changed(document);
  record_shape_attributes(changes_);
  rebuild_channel_list();
  update_layer_commands(true);
  menus::update_menus();
}

void ShapeAttributesDialog::cancel() {
  untie_colour_picker();
  if (for_defaults_ || !ready_) return;
  // The entry pushed on opening holds every shape as it was; Cancel uses
  // it up instead of leaving a redo step.
  undo_command(true);
}

namespace shape_attributes_dialog {
namespace {

using Rect = bp::RegionRect;

constexpr int32_t kContentWidth = 440;
constexpr int32_t kContentHeight = 332;

struct Placement {
  int16_t item;
  Rect bounds;
};

// Our layout of dialogs 305 and 316: the stroke's controls, then the
// fill's, then the name; OK and Cancel go below, where the runner puts them.
constexpr Placement kLayout[] = {
    {kAttrItemStrokeSwatch, {16, 12, 56, 40}},      {kAttrItemStroked, {68, 18, 240, 34}},
    {kAttrItemStrokeOpacity, {16, 46, 424, 66}},    {kAttrItemCapCaption, {16, 78, 64, 94}},
    {kAttrItemCapFirst, {64, 72, 100, 100}},        {kAttrItemCapFirst + 1, {104, 72, 140, 100}},
    {kAttrItemCapFirst + 2, {144, 72, 180, 100}},   {kAttrItemJoinCaption, {212, 78, 260, 94}},
    {kAttrItemJoinFirst, {260, 72, 296, 100}},      {kAttrItemJoinFirst + 1, {300, 72, 336, 100}},
    {kAttrItemJoinFirst + 2, {340, 72, 376, 100}},  {kAttrItemStrokeWidth, {16, 108, 424, 128}},
    {kAttrItemMiterLimit, {16, 132, 424, 152}},     {kAttrItemFillSwatch, {16, 168, 56, 196}},
    {kAttrItemFilled, {68, 174, 240, 190}},         {kAttrItemFillOpacity, {16, 202, 424, 222}},
    {kAttrItemRuleCaption, {16, 234, 96, 250}},     {kAttrItemNonZero, {96, 228, 132, 256}},
    {kAttrItemEvenOdd, {136, 228, 172, 256}},       {kAttrItemFlatness, {16, 264, 424, 284}},
    {kAttrItemNameCaption, {16, 302, 64, 318}},     {kAttrItemName, {64, 298, 284, 320}},
    {kAttrItemStoreDefaults, {296, 297, 424, 321}},
};

std::string dialog_text(const char* key) {
  TVXStringUTF8 text;
  return lookup_string("Shape Attributes Dialog", key, &text) ? text.UTF8String() : std::string();
}

// --- Drawing the user items.

void dot(bp::DialogCanvas& canvas, int32_t x, int32_t y, uint32_t rgb) {
  bp::FillDialogRect(canvas, {x, y, x + 1, y + 1}, rgb);
}

Rect inset(const Rect& r, int32_t d) {
  return {r.left + d, r.top + d, r.right - d, r.bottom - d};
}

constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kGuide = 0x3070E0;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kShade = 0x8C8C8C;

// The cap pictures (6016 butt, 6017 round, 6018 projecting): a thick line
// ending at a thin guide where its path ends.
void draw_cap_picture(bp::DialogCanvas& canvas, const Rect& r, int16_t cap) {
  const int32_t mid = (r.top + r.bottom) / 2, half = 5;
  const int32_t end = r.right - 12;
  bp::FillDialogRect(canvas, {r.left + 3, mid - half, end, mid + half}, kInk);
  if (cap == 1) {
    for (int32_t y = -half; y < half; ++y)
      for (int32_t x = 0; x < half; ++x)
        if ((x * 2 + 1) * (x * 2 + 1) + (y * 2 + 1) * (y * 2 + 1) <= 4 * half * half)
          dot(canvas, end + x, mid + y, kInk);
  } else if (cap == 2) {
    bp::FillDialogRect(canvas, {end, mid - half, end + half, mid + half}, kInk);
  }
  bp::FillDialogRect(canvas, {r.left + 3, mid, end, mid + 1}, kGuide);
  bp::FillDialogRect(canvas, {end, r.top + 2, end + 1, r.bottom - 2}, kGuide);
}

// The join pictures (6019 miter, 6020 round, 6021 bevel): a thick corner of
// two butt-ended strokes, its outer quarter filled as the join fills it.
void draw_join_picture(bp::DialogCanvas& canvas, const Rect& r, int16_t join) {
  const int32_t t = 10, h = t / 2;
  const int32_t corner_x = r.right - 8, corner_y = r.top + 4;
  for (int32_t y = corner_y; y < r.bottom - 2; ++y)
    for (int32_t x = r.left + 3; x < corner_x; ++x) {
      const bool across = y < corner_y + t;
      const bool down = x >= corner_x - t;
      if (!across && !down) continue;
      // Distances from the outer point of the corner.
      const int32_t dx = corner_x - 1 - x, dy = y - corner_y;
      if (dx < h && dy < h) {
        const int32_t ex = 2 * (h - dx) - 1, ey = 2 * (h - dy) - 1;
        if (join == 1 && ex * ex + ey * ey > 4 * h * h) continue;
        if (join == 2 && dx + dy < h - 1) continue;
      }
      dot(canvas, x, y, kInk);
    }
  // The path's centre line.
  const int32_t cx = corner_x - h, cy = corner_y + h;
  bp::FillDialogRect(canvas, {r.left + 3, cy, cx + 1, cy + 1}, kGuide);
  bp::FillDialogRect(canvas, {cx, cy, cx + 1, r.bottom - 2}, kGuide);
}

// The fill-rule pictures (6010 non-zero, 6011 even-odd): two overlapping
// squares, their overlap filled or left empty.
void draw_rule_picture(bp::DialogCanvas& canvas, const Rect& r, bool even_odd) {
  const Rect a{r.left + 3, r.top + 2, r.left + 19, r.top + 16};
  const Rect b{r.left + 11, r.top + 8, r.left + 27, r.bottom - 2};
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const bool in_a = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
      const bool in_b = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
      if (in_a && in_b ? !even_odd : in_a || in_b) dot(canvas, x, y, kShade);
    }
  bp::FrameDialogRect(canvas, a, kInk);
  bp::FrameDialogRect(canvas, b, kInk);
}

void draw_choice(const ShapeAttributesDialog& model, int16_t item, bp::DialogCanvas& canvas) {
  const Rect& r = canvas.bounds;
  // The runner has painted the background; only the current common choice
  // gets its frame.
  if (model.checked(item)) {
    bp::FrameDialogRect(canvas, r, kChoiceFrame);
    bp::FrameDialogRect(canvas, inset(r, 1), kChoiceFrame);
  }
  const Rect picture = inset(r, 2);
  bp::FillDialogRect(canvas, picture, kPaper);
  if (item >= kAttrItemCapFirst && item < kAttrItemJoinFirst)
    draw_cap_picture(canvas, picture, int16_t(item - kAttrItemCapFirst));
  else if (item >= kAttrItemJoinFirst && item < kAttrItemStrokeWidth)
    draw_join_picture(canvas, picture, int16_t(item - kAttrItemJoinFirst));
  else
    draw_rule_picture(canvas, picture, item == kAttrItemEvenOdd);
}

void draw_swatch(const ShapeAttributesDialog& model, int16_t item, bp::DialogCanvas& canvas) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  const bool fill = item == kAttrItemFillSwatch;
  Rect r = canvas.bounds;
  bp::FillDialogRect(canvas, r, kPaper);
  bp::FrameDialogRect(canvas, r, kInk);
  r = inset(r, 1);
  if (model.active_swatch() == item) {
    bp::FrameDialogRect(canvas, r, kActiveSwatchFrame);
    bp::FrameDialogRect(canvas, inset(r, 1), kActiveSwatchFrame);
  }
  r = inset(r, 2);
  if (p.same[fill ? kAttrFillColour : kAttrStrokeColour]) {
    bp::FillDialogRect(canvas, r, (fill ? p.fill_colour : p.stroke_colour) & 0xFFFFFF);
    return;
  }
  // A colour the shapes do not share: the box crossed by its diagonals.
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const int32_t steps = std::max(w, h);
  for (int32_t i = 0; i < steps; ++i) {
    const int32_t x = r.left + i * w / steps, y = r.top + i * h / steps;
    dot(canvas, x, y, kInk);
    dot(canvas, r.right - 1 - (x - r.left), y, kInk);
  }
}

}  // namespace
}  // namespace shape_attributes_dialog

bp::RegionRect shape_attribute_item_bounds(int16_t item) {
  if (item == 0) return {0, 0, kContentWidth, kContentHeight};
  for (const Placement& p : kLayout)
    if (p.item == item) return p.bounds;
  return {};
}

void ShapeAttributesDialog::draw_slider(int16_t item, bp::DialogCanvas& canvas) {
  const int i = slider_index(item);
  if (i < 0 || sliders_[size_t(i)] == nullptr || port_ == nullptr) return;
  draw_slider_on_dialog(sliders_[size_t(i)], *port_, canvas);
}

void ShapeAttributesDialog::draw_attribute_item(int16_t item, bp::DialogCanvas& canvas) {
  last_canvas_ = canvas;
  if (slider_of(item) != nullptr)
    draw_slider(item, canvas);
  else if (is_swatch(item))
    draw_swatch(*this, item, canvas);
  else if (is_choice(item))
    draw_choice(*this, item, canvas);
}

namespace shape_attributes_dialog {
namespace {

void draw_item_proc(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  static_cast<ShapeAttributesDialog*>(data)->draw_attribute_item(item, canvas);
}

// The items as the model shows them.
void show(const ShapeAttributesDialog& model, bp::ModalDialog& dialog) {
  for (bp::DialogItem& item : dialog.items) {
    if (item.number == kAttrItemOk) item.enabled = model.ok_enabled();
    if (item.kind == bp::DialogItemKind::kCheckBox) item.checked = model.checked(item.number);
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* model = static_cast<ShapeAttributesDialog*>(data);
  const bp::DialogItem* item = dialog.Find(number);
  if (item == nullptr) return;
  if (number == kAttrItemName)
    model->set_name(item->text);
  else if (slider_of(number) != nullptr)
    model->press_slider(number, dialog.click_h, dialog.click_v);
  else
    model->hit(number, dialog.click_h, dialog.click_v);
  show(*model, dialog);
}

bp::ModalDialog build_dialog(ShapeAttributesDialog& model) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id =
      model.for_defaults() ? kDefaultShapeAttributesDialog : kShapeAttributesDialog;
  dialog.title = table_text(kTitleTable, model.for_defaults() ? kDefaultsTitle : kSelectedTitle);
  dialog.items.push_back({kAttrItemOk, Kind::kButton, {}});
  dialog.items.push_back({kAttrItemCancel, Kind::kButton, {}});
  for (const Placement& p : kLayout) {
    const int16_t n = p.item;
    if (n == kAttrItemStoreDefaults && model.for_defaults()) continue;
    bp::DialogItem item{n, Kind::kUserItem, {}};
    item.bounds = p.bounds;
    item.draw = &draw_item_proc;
    switch (n) {
      case kAttrItemStroked:
        item.kind = Kind::kCheckBox;
        item.text = dialog_text("Stroke");
        break;
      case kAttrItemFilled:
        item.kind = Kind::kCheckBox;
        item.text = dialog_text("Fill");
        break;
      case kAttrItemName:
        item.kind = Kind::kEditText;
        item.text = model.name_text();
        item.select_text = true;
        item.enabled = !model.for_defaults();
        break;
      case kAttrItemStoreDefaults:
        item.kind = Kind::kButton;
        item.text = dialog_text("Set as Default");
        break;
      case kAttrItemCapCaption:
      case kAttrItemJoinCaption:
      case kAttrItemRuleCaption:
      case kAttrItemNameCaption: {
        static constexpr const char* kCaptions[] = {"Cap", "Join", "Fill Rule", "Name"};
        item.kind = Kind::kStaticText;
        item.text = dialog_text(kCaptions[n - kAttrItemCapCaption]);
        item.enabled = n != kAttrItemNameCaption || !model.for_defaults();
        break;
      }
      default:
        break;
    }
    if (item.kind != Kind::kUserItem) item.draw = nullptr;
    dialog.items.push_back(item);
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &model;
  show(model, dialog);
  return dialog;
}

}  // namespace
}  // namespace shape_attributes_dialog

bool run_shape_attributes_dialog(bool for_defaults) {
  if (menus::menu_flags().menus_disabled) return false;
  ShapeAttributesDialog model(for_defaults);
  if (!model.ready()) return false;
  if (!model.make_sliders()) {
    show_alert(kAlertOutOfMemory);
    model.cancel();
    return false;
  }
  bp::ModalDialog dialog = build_dialog(model);
  model.tie_colour_picker();
  set_arrow_cursor();
  menus::disable_menus(true);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus::disable_menus(false);
  model.dispose_attribute_sliders();
  // OK pressed while the name is empty cannot happen with a runner that
  // keeps disabled items off; were it to, it counts as Cancel.
  if (result == bp::ModalDialogResult::kConfirmed && model.ok_enabled()) {
    if (const bp::DialogItem* name = dialog.Find(kAttrItemName)) model.set_name(name->text);
    model.confirm();
    return true;
  }
  model.cancel();
  return false;
}

void register_shape_attributes_command() {
  menus::register_command_record(
      {"MenuShapes|Set_Shape_Attributes",
       463,
       [](const menus::CommandCall& call) {
         if (call.valid == 0) return;
         canvas* document = get_current_picture();
         const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
         const bool shapes =
             layer != nullptr && (layer->kind == kFloaterShape ||
                                  (layer->kind == kFloaterGroup && group_has_only_shapes(layer)));
         run_shape_attributes_dialog(!shapes);
       },
       {}});
  // The layer options of a shape layer edit the selected shapes.
  menus::register_named_entry_point("shape_layer_options", [](const menus::EntryArguments&) {
    return run_shape_attributes_dialog(false) ? 1 : 0;
  });
}
