#include "app/menus/PaletteProcedures.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/menus/CommandIds.h"
#include "app/services/DataSourceIds.h"
#include "app/services/NumberFormat.h"

namespace Quarn::Brushwerk::Menus {

namespace {

using Names = std::vector<std::string_view>;

// The 149 commands whose sliders and edit fields have change and attach
// procedures.
const Names& slider_commands() {
  static const Names names = {"Set Blue",
                              "Set Boost",
                              "Set Bristle Clumpiness",
                              "Set Bristle Hair Scale",
                              "Set Bristle Number",
                              "Set Bristle Scale Size",
                              "Set Bristle Thickness",
                              "Set Brush Angle",
                              "Set Brush Angle Range",
                              "Set Brush Angle Squeeze",
                              "Set Brush Angle Step",
                              "Set Brush Bleed",
                              "Set Brush Bristle Fraction",
                              "Set Brush Bristle Random Size",
                              "Set Brush Bristle Random Volume",
                              "Set Brush Capillary Factor",
                              "Set Brush Diffuse Direction Amount",
                              "Set Brush Diffusion Amount",
                              "Set Brush Dryout",
                              "Set Brush Dry Rate",
                              "Set Brush Evaporation Threshold",
                              "Set Brush Grain",
                              "Set Brush Grain Soak In",
                              "Set Brush Min Feature Size",
                              "Set Brush Min Volume",
                              "Set Brush Opacity",
                              "Set Brush Pickup",
                              "Set Brush Random Size",
                              "Set Brush Random Volume",
                              "Set Brush Resaturation",
                              "Set Brush Size",
                              "Set Brush Size Plus Minus",
                              "Set Brush Size Step",
                              "Set Brush Smoothness",
                              "Set Brush Volume",
                              "Set Brush Wetness",
                              "Set Bucket Color Feather",
                              "Set Bucket Tolerance",
                              "Set Clone Location Randomness",
                              "Set Clone Time Randomness",
                              "Set Color Variability Hue",
                              "Set Color Variability Saturation",
                              "Set Color Variability Value",
                              "Set Dab Min Spacing",
                              "Set Dab Placement Randomness",
                              "Set Dab Spacing Size",
                              "Set Damping",
                              "Set Direction Angle",
                              "Set Direction Bleed",
                              "Set Direction Color",
                              "Set Direction Depth",
                              "Set Direction Feature",
                              "Set Direction Flow",
                              "Set Direction Grain",
                              "Set Direction Jitter",
                              "Set Direction Opacity",
                              "Set Direction Rank",
                              "Set Direction Resaturation",
                              "Set Direction Size",
                              "Set Direction Volume",
                              "Set Feature Size",
                              "Set Floater Feather",
                              "Set Floater Opacity",
                              "Set Flow",
                              "Set Green",
                              "Set Impasto Depth",
                              "Set Impasto Smoothing",
                              "Set Impasto Plow",
                              "Set Min Flow",
                              "Set Min Spread",
                              "Set Mixer Brush Size",
                              "Set Mouse Bearing",
                              "Set Mouse Pressure",
                              "Set Mouse Tilt",
                              "Set Mouse Wheel",
                              "Set N Cubic Intermediates",
                              "Set Nozzle Scale",
                              "Set Oil Load",
                              "Set Oil Viscosity",
                              "Set Oil Blend",
                              "Set Oil Bristling",
                              "Set Oil Clumpiness",
                              "Set Oil Trail-off",
                              "Set Oil Wetness",
                              "Set Paper Brightness",
                              "Set Paper Contrast",
                              "Set Paper Scale",
                              "Set Pattern Offset",
                              "Set Pattern Scale",
                              "Set Rake Brush Scale",
                              "Set Rake Contact Angle",
                              "Set Rake Turn Amount",
                              "Set Red",
                              "Set Shape Stroke Width",
                              "Set Spread",
                              "Set Text Blur",
                              "Set Text Blur Direction",
                              "Set Text Curve Centering",
                              "Set Text Leading",
                              "Set Text Opacity",
                              "Set Text Point Size",
                              "Set Text Tracking",
                              "Set Wand Color Feather",
                              "Set Wand Tolerance",
                              "Set Weave H Scale",
                              "Set Weave H Thickness",
                              "Set Weave V Scale",
                              "Set Weave V Thickness",
                              "Set Wet Brush Diffusion",
                              "Set Wet Brush Fringe",
                              "Set Rotation Angle",
                              "Perspective Grid Spacing",
                              "Set Smart Blur",
                              "AutoPaint Randomness",
                              "AutoPaint Pressure",
                              "AutoPaint Length",
                              "AutoPaint Direction",
                              "AutoPaint Size",
                              "AP Speed",
                              "Set Edge Amount",
                              "UP Set Hue",
                              "UP Set Saturation",
                              "UP Set Value",
                              "UP Set Contrast",
                              "UP Set Brightness",
                              "Set Brush DM Fanness",
                              "Set Brush DM Roundness",
                              "Set Brush DM Profile",
                              "Set Brush DM Length",
                              "Set Brush DM Rigidity",
                              "Set Brush DM Friction",
                              "Set Brush DM Height Min",
                              "Set Golden Size",
                              "Set Golden Angle",
                              "Set Golden Opacity",
                              "Set Golden Levels",
                              "Set Layout Grid Vertical",
                              "Set Layout Grid Horizontal",
                              "Set Layout Grid Opacity",
                              "Set Layout Grid Angle",
                              "Set Layout Grid Size Vertical",
                              "Set Layout Grid Size Horizontal",
                              "Set VMin Squeeze",
                              "Set VMax Squeeze",
                              "Set HMin Squeeze",
                              "Set HMax Squeeze",
                              "Set HMSqueeze Step",
                              "Set Transition Start",
                              "Set Transition Finish"};
  return names;
}

// The drawn rectangles' click names: their draw names less the read-outs.
const Names& quickdraw_click_names() {
  static const Names names = {"Color Set List",
                              "Current Brush",
                              "Current Brush Look",
                              "Current Grad",
                              "Current Nozzle",
                              "Current Paper",
                              "Current Pattern",
                              "Current Script",
                              "Current Weave",
                              "Floater List",
                              "Mask List",
                              "Script List",
                              "Current Variant",
                              "Fill Selector",
                              "Brushes Palette Menu",
                              "Golden Grid",
                              "Golden Spiral",
                              "Golden Axis",
                              "Layout Grid Vertical Color",
                              "Layout Grid Horizontal Color"};
  return names;
}

const Names& quickdraw_draw_names() {
  static const Names names = [] {
    Names n = quickdraw_click_names();
    for (std::string_view extra :
         {"Current Variant Label", "Info Preview", "Info Docinfo", "Info XY", "Info WH", "Info TL",
          "Info BR", "Current Selection", "Current Image"})
      n.push_back(extra);
    return n;
  }();
  return names;
}

const Names& scroll_names() {
  static const Names names = {"Color Set List", "Floater List", "Mask List",
                              "Palette Scroll", "Script List",  "Current Paper List",
                              "Image List",     "Tracker"};
  return names;
}

struct Formats {
  SliderFormatProc procs[12] = {};
  Formats() {
    procs[3] = &format_fixed_1dp;
    procs[4] = &format_fixed_2dp;
    procs[5] = &format_fixed_3dp;
    procs[7] = [](int32_t value, unsigned char out[256]) {
      format_fixed_percent(value, out, true);
    };
    procs[11] = &format_fixed_pixels;
  }
};

Formats& formats() {
  static Formats f;
  return f;
}

struct LastClick {
  bool any = false;
  uint32_t when = 0;
  int32_t h = 0, v = 0;
};

LastClick& last_click() {
  static LastClick c;
  return c;
}

}  // namespace

template <typename Proc>
int32_t ProcedureTable<Proc>::id_of(std::string_view name) const {
  switch (column_) {
    case ProcedureNames::kDataSource:
      return ds_name_to_id(std::string(name).c_str());
    case ProcedureNames::kCommand:
      return command_name_to_id(name);
    case ProcedureNames::kRadioGroup:
      for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int32_t>(i);
      return -1;
  }
  return -1;
}

template <typename Proc>
ProcedureTable<Proc>::ProcedureTable(ProcedureNames column, std::vector<std::string_view> names)
    : column_(column), names_(std::move(names)) {
  ids_.reserve(names_.size());
  for (std::string_view held : names_) ids_.push_back(id_of(held));
}

template <typename Proc>
bool ProcedureTable<Proc>::holds(std::string_view name) const {
  const int32_t id = id_of(name);
  if (id < 0) return false;
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

template <typename Proc>
bool ProcedureTable<Proc>::bind(std::string_view name, Proc proc) {
  if (!holds(name)) return false;
  bound_[id_of(name)] = proc;
  return true;
}

template <typename Proc>
Proc ProcedureTable<Proc>::lookup(std::string_view name) const {
  const int32_t id = id_of(name);
  if (id < 0) return nullptr;
  const auto it = bound_.find(id);
  return it != bound_.end() ? it->second : nullptr;
}

// Every procedure type the tables hold (a refresh and a slider's attach
// procedure are one type, and so are the click procedures of a rectangle
// and a scroll bar).
template class ProcedureTable<RectDrawProc>;
template class ProcedureTable<RectClickProc>;
template class ProcedureTable<RectDoubleClickProc>;
template class ProcedureTable<RectResizeProc>;
template class ProcedureTable<RefreshProc>;
template class ProcedureTable<ScrollRangeProc>;
template class ProcedureTable<SliderChangeProc>;
template class ProcedureTable<MenuFillProc>;
template class ProcedureTable<ToolGroupDoubleClickProc>;

ProcedureTable<RectDrawProc>& rect_program_draw_table() {
  static ProcedureTable<RectDrawProc> t(
      ProcedureNames::kDataSource,
      {"Background Color", "Brush Dab Preview", "Current Color", "Current Grad", "Linear Grad",
       "Current Paper", "Current Pattern", "Current Weave", "Fill With", "Flat Color",
       "Current Color 2", "Mask Color", "Variable Color", "Info HSV Icon", "Info RGB Icon",
       "Info BR Icon", "Info TL Icon"});
  return t;
}

ProcedureTable<RectClickProc>& rect_program_click_table() {
  static ProcedureTable<RectClickProc> t(
      ProcedureNames::kCommand,
      {"Adjust Grain Origin", "Adjust Pattern Origin", "Animate Grad Square",
       "Set Background Color", "Set Current Color", "Set Mask Color", "Set Shape Fill Color",
       "Set Shape Stroke Color", "Show Color Palette", "Toggle Brush Dab Preview",
       "Toggle HSV RGB Square"});
  return t;
}

ProcedureTable<RectDoubleClickProc>& rect_program_double_click_table() {
  static ProcedureTable<RectDoubleClickProc> t(ProcedureNames::kCommand,
                                               {"Set Background Color", "Set Current Color"});
  return t;
}

ProcedureTable<RectDrawProc>& quickdraw_rect_draw_table() {
  static ProcedureTable<RectDrawProc> t(ProcedureNames::kDataSource, quickdraw_draw_names());
  return t;
}

ProcedureTable<RectClickProc>& quickdraw_rect_click_table() {
  static ProcedureTable<RectClickProc> t(ProcedureNames::kDataSource, quickdraw_click_names());
  return t;
}

ProcedureTable<RectResizeProc>& quickdraw_rect_resize_table() {
  static ProcedureTable<RectResizeProc> t(ProcedureNames::kDataSource, {"Color Set List"});
  return t;
}

ProcedureTable<RectClickProc>& masked_24_bit_click_table() {
  static ProcedureTable<RectClickProc> t(
      ProcedureNames::kDataSource,
      {"Color Hue Ring", "Color Triangle", "Grad Angle Ring", "Horizontal Hue Picker",
       "Swap Colors", "Wind Direction", "CS Palette Click"});
  return t;
}

ProcedureTable<RectDrawProc>& masked_24_bit_draw_table() {
  static ProcedureTable<RectDrawProc> t(ProcedureNames::kDataSource,
                                        {"Color Triangle", "Wind Direction", "CS Palette Click"});
  return t;
}

ProcedureTable<RefreshProc>& masked_24_bit_refresh_table() {
  static ProcedureTable<RefreshProc> t(
      ProcedureNames::kDataSource,
      {"Color Hue Ring", "Color Triangle", "Grad Angle Ring", "Horizontal Hue Picker"});
  return t;
}

ProcedureTable<ScrollClickProc>& scroll_click_table() {
  static ProcedureTable<ScrollClickProc> t(ProcedureNames::kDataSource, scroll_names());
  return t;
}

ProcedureTable<ScrollRangeProc>& scroll_range_table() {
  static ProcedureTable<ScrollRangeProc> t(ProcedureNames::kDataSource, scroll_names());
  return t;
}

ProcedureTable<SliderChangeProc>& slider_change_table() {
  static ProcedureTable<SliderChangeProc> t(ProcedureNames::kCommand, slider_commands());
  return t;
}

ProcedureTable<SliderAttachProc>& slider_attach_table() {
  static ProcedureTable<SliderAttachProc> t(ProcedureNames::kCommand, slider_commands());
  return t;
}

ProcedureTable<MenuFillProc>& menu_fill_table() {
  static ProcedureTable<MenuFillProc> t(
      ProcedureNames::kDataSource,
      {"Brush Method", "Brush Submethod", "Floater Composite Depth", "Floater Composite Method",
       "Text Font", "Zoom Factor", "UP Color Scheme", "AutoPaint Stroke", "Auto Painting Style",
       "Edge Effect Type"});
  return t;
}

ProcedureTable<ToolGroupDoubleClickProc>& tool_group_double_click_table() {
  static ProcedureTable<ToolGroupDoubleClickProc> t(ProcedureNames::kRadioGroup,
                                                    {"Tool", "Mixer Tool"});
  return t;
}

RectDrawProc rect_program_draw_proc(std::string_view n) {
  return rect_program_draw_table().lookup(n);
}
RectClickProc rect_program_click_proc(std::string_view n) {
  return rect_program_click_table().lookup(n);
}
RectDoubleClickProc rect_program_double_click_proc(std::string_view n) {
  return rect_program_double_click_table().lookup(n);
}
RectDrawProc quickdraw_rect_draw_proc(std::string_view n) {
  return quickdraw_rect_draw_table().lookup(n);
}
RectClickProc quickdraw_rect_click_proc(std::string_view n) {
  return quickdraw_rect_click_table().lookup(n);
}
RectResizeProc quickdraw_rect_resize_proc(std::string_view n) {
  return quickdraw_rect_resize_table().lookup(n);
}
RectClickProc masked_24_bit_click_proc(std::string_view n) {
  return masked_24_bit_click_table().lookup(n);
}
RectDrawProc masked_24_bit_draw_proc(std::string_view n) {
  return masked_24_bit_draw_table().lookup(n);
}
RefreshProc masked_24_bit_refresh_proc(std::string_view n) {
  return masked_24_bit_refresh_table().lookup(n);
}
bool masked_24_bit_is_mixer_click(std::string_view n) {
  return n == "Mixer Palette Click";
}
ScrollClickProc find_scroll_click_proc(std::string_view n) {
  return scroll_click_table().lookup(n);
}
ScrollRangeProc find_scroll_range_proc(std::string_view n) {
  return scroll_range_table().lookup(n);
}
SliderChangeProc slider_change_proc(std::string_view n) {
  return slider_change_table().lookup(n);
}
SliderAttachProc slider_attach_proc(std::string_view n) {
  return slider_attach_table().lookup(n);
}
MenuFillProc menu_fill_proc(std::string_view n) {
  return menu_fill_table().lookup(n);
}
ToolGroupDoubleClickProc tool_group_double_click_proc(std::string_view n) {
  return tool_group_double_click_table().lookup(n);
}

SliderFormatProc slider_format_proc(int16_t code) {
  if (code < 1 || code > 11) return nullptr;
  return formats().procs[code];
}

bool bind_slider_format(int16_t code, SliderFormatProc proc) {
  if (code < 1 || code > 11) return false;
  formats().procs[code] = proc;
  return true;
}

bool program_rect_double_click(uint32_t when, int32_t h, int32_t v) {
  LastClick& last = last_click();
  const bool twice = last.any && when - last.when <= kDoubleClickTicks &&
                     std::abs(h - last.h) < kDoubleClickSlop &&
                     std::abs(v - last.v) < kDoubleClickSlop;
  last = {true, when, h, v};
  return twice;
}

void reset_palette_procedures_for_tests() {
  rect_program_draw_table().clear();
  rect_program_click_table().clear();
  rect_program_double_click_table().clear();
  quickdraw_rect_draw_table().clear();
  quickdraw_rect_click_table().clear();
  quickdraw_rect_resize_table().clear();
  masked_24_bit_click_table().clear();
  masked_24_bit_draw_table().clear();
  masked_24_bit_refresh_table().clear();
  scroll_click_table().clear();
  scroll_range_table().clear();
  slider_change_table().clear();
  slider_attach_table().clear();
  menu_fill_table().clear();
  tool_group_double_click_table().clear();
  formats() = Formats{};
  last_click() = LastClick{};
}

}  // namespace Quarn::Brushwerk::Menus
