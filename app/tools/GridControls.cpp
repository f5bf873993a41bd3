#include "app/tools/GridControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/view/GridRecord.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/GridPresets.h"
#include "app/tools/ToolManager.h"
#include "platform/os/endian.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint32_t kGoldenPresetType = bw::platform::FourCC("GGPS");
constexpr uint32_t kLayoutPresetType = bw::platform::FourCC("LGPS");
constexpr uint32_t kPerspectivePresetType = bw::platform::FourCC("PGPS");
constexpr double kAngleUnits = 205888.0;  // 16.16 units of pi

struct GridControlsState {
  std::optional<GoldenGridParam> golden;
  std::optional<LayoutGridParam> layout;
  GoldenGridSliders golden_sliders;
  LayoutGridSliders layout_sliders;
};
GridControlsState& State() {
  static GridControlsState s;
  return s;
}

int32_t PercentCell(int32_t percent) {
  return percent * 65536 / 100;
}
int32_t AngleCell(double angle) {
  return int32_t(std::trunc(angle * kAngleUnits / std::numbers::pi));
}
int32_t RoundedWhole(int32_t v) {
  return int32_t((int64_t(v) + 0x8000) >> 16);
}
// A count below 0 would wrap into the unsigned field; one above the short
// range cannot come from a slider.
int32_t SliderCount(int32_t v) {
  return std::clamp(RoundedWhole(v), 0, 32767);
}
// An opacity slider's percentage, kept to 0..100.
int16_t SliderPercent(int32_t v) {
  return int16_t(std::clamp<int64_t>((int64_t(v) * 100 + 0x8000) >> 16, 0, 100));
}

// A pop-up choice names its item; one given by number only takes the item's
// text from the pop-up.
std::string PresetName(int16_t popup, const GridCommandValue& v) {
  if (!v.text.empty()) return v.text;
  const std::vector<std::string>& items = preset_menu(popup).items;
  return v.number >= 0 && size_t(v.number) < items.size() ? items[size_t(v.number)] : std::string();
}

void RedrawCurrentView() {
  if (canvas* c = get_current_picture()) view_invalidated(c->edit_area, nullptr, true);
}

void Enable(int32_t id, bool on) {
  enable_data_source(on, id, false);
}

// ---- Golden grid ----

template <typename Edit>
void EditGolden(Edit edit) {
  {
    CGoldenGridDocumentAndPresetDirty guard;
    GoldenGridParam p = current_golden_grid();
    edit(p);
    set_current_golden_grid(p);
  }
  RedrawCurrentView();
}

void ShowGolden(bool visible) {
  {
    CGoldenGridDocumentDirty guard;
    GoldenGridParam p = current_golden_grid();
    p.visible = visible;
    set_current_golden_grid(p);
  }
  update_golden_grid_controls(false);
}

void FillGoldenPreset(void* block, size_t size) {
  const GoldenGridParam p = current_golden_grid();
  std::memcpy(block, &p, std::min(size, kGoldenPresetBytes));
}
void ApplyGoldenPreset(const void* data, size_t size) {
  GoldenGridParam p = current_golden_grid();
  std::memcpy(&p, data, std::min(size, kGoldenPresetBytes));
  set_current_golden_grid(p);
}

void GoldenSwatch(bool GoldenGridParam::*flag, int32_t swatch, int32_t state, bool on) {
  EditGolden([&](GoldenGridParam& p) { p.*flag = on; });
  const GoldenGridParam p = current_golden_grid();
  Enable(swatch, get_current_picture() != nullptr && p.visible && on);
  notify_data_source_state(state, on, false);
}

void ResetCurrentTool() {
  if (CTool* tool = get_current_tool_object()) tool->Reset();
}

// ---- Layout grid ----

template <typename Edit>
void EditLayout(Edit edit) {
  {
    CLayoutGridDocumentAndPresetDirty guard;
    LayoutGridParam p = current_layout_grid();
    edit(p);
    set_current_layout_grid(p);
  }
  RedrawCurrentView();
}

void ShowLayout(bool visible) {
  {
    CLayoutGridDocumentDirty guard;
    LayoutGridParam p = current_layout_grid();
    p.visible = visible;
    set_current_layout_grid(p);
  }
  update_layout_grid_controls(false);
}

void FillLayoutPreset(void* block, size_t size) {
  const LayoutGridParam p = current_layout_grid();
  std::memcpy(block, &p, std::min(size, kLayoutPresetBytes));
}
void ApplyLayoutPreset(const void* data, size_t size) {
  LayoutGridParam p = current_layout_grid();
  std::memcpy(&p, data, std::min(size, kLayoutPresetBytes));
  set_current_layout_grid(p);
}

// A perspective preset is nine 32-bit words (host order; the resource
// layer stores them big-endian): point a's second and first coordinates,
// point b's, the two line switches, the spacing and the two colours.
void FillPerspectivePreset(void* block, size_t size) {
  const PerspectiveGridRecord& p = perspective_grid_record();
  const int32_t words[9] = {p.a_second,
                            p.a_first,
                            p.b_second,
                            p.b_first,
                            p.show_horizontal,
                            p.show_vertical,
                            p.spacing,
                            int32_t(p.horizontal_colour),
                            int32_t(p.vertical_colour)};
  std::memcpy(block, words, std::min(size, sizeof words));
}
void ApplyPerspectivePreset(const void* data, size_t size) {
  int32_t w[9] = {};
  std::memcpy(w, data, std::min(size, sizeof w));
  PerspectiveGridRecord& p = perspective_grid_record();
  p.a_second = int16_t(w[0]);
  p.a_first = int16_t(w[1]);
  p.b_second = int16_t(w[2]);
  p.b_first = int16_t(w[3]);
  p.show_horizontal = w[4] != 0 ? 1 : 0;
  p.show_vertical = w[5] != 0 ? 1 : 0;
  p.spacing = int16_t(std::clamp<int32_t>(w[6], 0, 32767));
  p.horizontal_colour = uint32_t(w[7]) & 0x00FFFFFFu;
  p.vertical_colour = uint32_t(w[8]) & 0x00FFFFFFu;
}

void LayoutLines(bool LayoutGridParam::*flag, int32_t swatch, int32_t state, bool on) {
  EditLayout([&](LayoutGridParam& p) { p.*flag = on; });
  const LayoutGridParam p = current_layout_grid();
  Enable(swatch, get_current_picture() != nullptr && p.visible && on);
  notify_data_source_state(state, on, false);
}

// One count or size slider and, while its pair is synchronised, the other.
void LayoutCount(int32_t v, bool vertical) {
  LayoutGridSliders& s = State().layout_sliders;
  bool synced = false;
  EditLayout([&](LayoutGridParam& p) {
    const int32_t n = SliderCount(v);
    (vertical ? s.vertical : s.horizontal) = v;
    if (vertical)
      p.verticalCount = uint16_t(n);
    else
      p.horizontalCount = int16_t(n);
    if (p.countSync) {
      (vertical ? s.horizontal : s.vertical) = v;
      if (vertical)
        p.horizontalCount = int16_t(n);
      else
        p.verticalCount = uint16_t(n);
      synced = true;
    }
  });
  if (synced) notify_data_source(vertical ? 462 : 461, v, true);
}

void LayoutSize(int32_t v, bool vertical) {
  LayoutGridSliders& s = State().layout_sliders;
  bool synced = false;
  EditLayout([&](LayoutGridParam& p) {
    const double size = double(v) * 100 / 65536;
    (vertical ? s.size_vertical : s.size_horizontal) = v;
    // The packed record's doubles are set by name: no reference to them.
    if (vertical || p.sizeSync) p.verticalSize = size;
    if (!vertical || p.sizeSync) p.horizontalSize = size;
    if (p.sizeSync) {
      (vertical ? s.size_horizontal : s.size_vertical) = v;
      synced = true;
    }
  });
  if (synced) notify_data_source(vertical ? 469 : 468, v, true);
}

const std::vector<GridMenuCommand> kCommands = {
    {"Enable Golden Section", 788, [](const GridCommandValue& v) { ShowGolden(v.flag); }},
    {"Toggle Golden Section", 742,
     [](const GridCommandValue&) { ShowGolden(!current_golden_grid().visible); }},
    {"Golden Presets Popup", 789,
     [](const GridCommandValue& v) {
       {
         CGoldenGridDocumentDirty guard;
         load_named_preset(kGoldenPresetType, PresetName(kGoldenPresetsPopup, v),
                           kGoldenPresetBytes, &ApplyGoldenPreset);
       }
       update_golden_grid_controls(false);
       if (current_golden_grid().visible) RedrawCurrentView();
       choose_preset_item(kGoldenPresetsPopup, v.number);
     }},
    {"Golden Add Preset", 790,
     [](const GridCommandValue&) {
       save_named_preset(kGoldenPresetsPopup, kGoldenPresetType, kGoldenPresetBytes,
                         &FillGoldenPreset, nullptr);
     }},
    {"Golden Delete Preset", 791,
     [](const GridCommandValue&) {
       delete_named_preset(kGoldenPresetsPopup, kGoldenPresetType);
       clear_preset_choice(kGoldenPresetsPopup);
     }},
    {"Golden Orientation", 792,
     [](const GridCommandValue& v) {
       // Only the eight orientations the fitting knows.
       if (v.number < 0 || v.number > 7) return;
       EditGolden([&](GoldenGridParam& p) { p.orientation = int8_t(v.number); });
     }},
    {"Set Golden Size", 793,
     [](const GridCommandValue& v) {
       EditGolden([&](GoldenGridParam& p) { p.size = double(v.fixed) * 100 / 65536; });
     }},
    {"Set Golden Angle", 794,
     [](const GridCommandValue& v) {
       EditGolden([&](GoldenGridParam& p) {
         p.angle = wrap_grid_angle(double(v.fixed) * std::numbers::pi / kAngleUnits);
       });
     }},
    {"Golden Grid", 795, [](const GridCommandValue&) {}},
    {"Enable Golden Grid", 796,
     [](const GridCommandValue& v) { GoldenSwatch(&GoldenGridParam::gridOn, 447, 448, v.flag); }},
    {"Golden Spiral", 797, [](const GridCommandValue&) {}},
    {"Enable Golden Spiral", 798,
     [](const GridCommandValue& v) { GoldenSwatch(&GoldenGridParam::spiralOn, 449, 450, v.flag); }},
    {"Golden Axis", 799, [](const GridCommandValue&) {}},
    {"Enable Golden Axis", 800,
     [](const GridCommandValue& v) { GoldenSwatch(&GoldenGridParam::axisOn, 451, 452, v.flag); }},
    {"Set Golden Opacity", 801,
     [](const GridCommandValue& v) {
       EditGolden([&](GoldenGridParam& p) { p.opacity = SliderPercent(v.fixed); });
       State().golden_sliders.opacity = PercentCell(current_golden_grid().opacity);
       notify_data_source(453, State().golden_sliders.opacity, false);
     }},
    {"Set Golden Levels", 802,
     [](const GridCommandValue& v) {
       EditGolden([&](GoldenGridParam& p) { p.levels = uint16_t(SliderCount(v.fixed)); });
     }},
    {"Reset Golden", 737, [](const GridCommandValue&) { ResetCurrentTool(); }},

    {"Enable Layout Grid", 803, [](const GridCommandValue& v) { ShowLayout(v.flag); }},
    {"Toggle Layout Grid", 743,
     [](const GridCommandValue&) { ShowLayout(!current_layout_grid().visible); }},
    {"Layout Grid Presets Popup", 804,
     [](const GridCommandValue& v) {
       {
         CLayoutGridDocumentDirty guard;
         load_named_preset(kLayoutPresetType, PresetName(kLayoutPresetsPopup, v),
                           kLayoutPresetBytes, &ApplyLayoutPreset);
       }
       update_layout_grid_controls(false);
       if (current_layout_grid().visible) RedrawCurrentView();
       choose_preset_item(kLayoutPresetsPopup, v.number);
     }},
    {"Layout Grid Add Preset", 805,
     [](const GridCommandValue&) {
       save_named_preset(kLayoutPresetsPopup, kLayoutPresetType, kLayoutPresetBytes,
                         &FillLayoutPreset, nullptr);
     }},
    {"Layout Grid Delete Preset", 806,
     [](const GridCommandValue&) {
       delete_named_preset(kLayoutPresetsPopup, kLayoutPresetType);
       clear_preset_choice(kLayoutPresetsPopup);
     }},
    {"Grid Presets Popup", 701,
     [](const GridCommandValue& v) {
       if (!load_named_preset(kPerspectivePresetType, PresetName(kPerspectivePresetsPopup, v),
                              kPerspectivePresetBytes, &ApplyPerspectivePreset))
         return;
       publish_perspective_grid();
       if (grid_settings().shown != 0) RedrawCurrentView();
       choose_preset_item(kPerspectivePresetsPopup, v.number);
     }},
    {"Grid Add Preset", 679,
     [](const GridCommandValue&) {
       save_named_preset(kPerspectivePresetsPopup, kPerspectivePresetType, kPerspectivePresetBytes,
                         &FillPerspectivePreset, nullptr);
     }},
    {"Grid Delete Preset", 680,
     [](const GridCommandValue&) {
       delete_named_preset(kPerspectivePresetsPopup, kPerspectivePresetType);
       clear_preset_choice(kPerspectivePresetsPopup);
     }},
    {"Set Layout Grid Vertical", 807,
     [](const GridCommandValue& v) { LayoutCount(v.fixed, true); }},
    {"Set Layout Grid Horizontal", 808,
     [](const GridCommandValue& v) { LayoutCount(v.fixed, false); }},
    {"Layout Grid Vertical Color", 809, [](const GridCommandValue&) {}},
    {"Enable Layout Grid Vertical", 810,
     [](const GridCommandValue& v) {
       LayoutLines(&LayoutGridParam::verticalOn, 458, 464, v.flag);
     }},
    {"Layout Grid Horizontal Color", 811, [](const GridCommandValue&) {}},
    {"Enable Layout Grid Horizontal", 812,
     [](const GridCommandValue& v) {
       LayoutLines(&LayoutGridParam::horizontalOn, 459, 465, v.flag);
     }},
    {"Set Layout Grid Opacity", 813,
     [](const GridCommandValue& v) {
       State().layout_sliders.opacity = v.fixed;
       EditLayout([&](LayoutGridParam& p) { p.opacity = SliderPercent(v.fixed); });
       notify_data_source(460, v.fixed, false);
     }},
    {"Layout Grid Sync", 814,
     [](const GridCommandValue& v) {
       LayoutGridSliders& s = State().layout_sliders;
       EditLayout([&](LayoutGridParam& p) {
         p.countSync = v.flag;
         if (v.flag) {
           s.horizontal = s.vertical;
           p.horizontalCount = int16_t(p.verticalCount);
         }
       });
       if (v.flag) notify_data_source(462, s.horizontal, true);
       notify_data_source_state(466, v.flag, false);
     }},
    {"Set Layout Grid Angle", 815,
     [](const GridCommandValue& v) {
       EditLayout([&](LayoutGridParam& p) {
         p.angle = wrap_grid_angle(double(v.fixed) * std::numbers::pi / kAngleUnits);
       });
     }},
    {"Set Layout Grid Size Vertical", 816,
     [](const GridCommandValue& v) { LayoutSize(v.fixed, true); }},
    {"Set Layout Grid Size Horizontal", 817,
     [](const GridCommandValue& v) { LayoutSize(v.fixed, false); }},
    {"Layout Grid Size Sync", 818,
     [](const GridCommandValue& v) {
       LayoutGridSliders& s = State().layout_sliders;
       EditLayout([&](LayoutGridParam& p) {
         p.sizeSync = v.flag;
         if (v.flag) {
           s.size_horizontal = s.size_vertical;
           p.horizontalSize = p.verticalSize;
         }
       });
       if (v.flag) notify_data_source(469, s.size_horizontal, true);
       notify_data_source_state(467, v.flag, false);
     }},
    {"Reset Proportional Grid", 738, [](const GridCommandValue&) { ResetCurrentTool(); }},
};

}  // namespace

GoldenGridParam current_golden_grid() {
  if (const canvas* c = get_current_picture()) return golden_grid_param(c);
  std::optional<GoldenGridParam>& app = State().golden;
  if (!app) app = golden_grid_defaults();
  return *app;
}

void set_current_golden_grid(const GoldenGridParam& p) {
  if (canvas* c = get_current_picture())
    set_golden_grid_param(c, p);
  else
    State().golden = p;
}

LayoutGridParam current_layout_grid() {
  if (const canvas* c = get_current_picture()) return layout_grid_param(c);
  std::optional<LayoutGridParam>& app = State().layout;
  if (!app) app = layout_grid_defaults();
  return *app;
}

void set_current_layout_grid(const LayoutGridParam& p) {
  if (canvas* c = get_current_picture())
    set_layout_grid_param(c, p);
  else
    State().layout = p;
}

bool same_golden_grid(const GoldenGridParam& a, const GoldenGridParam& b) {
  return a.orientation == b.orientation && a.size == b.size && a.angle == b.angle &&
         a.gridOn == b.gridOn && a.gridColor == b.gridColor && a.spiralOn == b.spiralOn &&
         a.spiralColor == b.spiralColor && a.axisOn == b.axisOn && a.axisColor == b.axisColor &&
         a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.opacity == b.opacity &&
         a.levels == b.levels && a.visible == b.visible;
}

bool same_layout_grid(const LayoutGridParam& a, const LayoutGridParam& b) {
  return a.countSync == b.countSync && a.verticalCount == b.verticalCount &&
         a.horizontalCount == b.horizontalCount && a.sizeSync == b.sizeSync &&
         a.verticalSize == b.verticalSize && a.horizontalSize == b.horizontalSize &&
         a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.angle == b.angle &&
         a.verticalOn == b.verticalOn && a.verticalColor == b.verticalColor &&
         a.horizontalOn == b.horizontalOn && a.horizontalColor == b.horizontalColor &&
         a.opacity == b.opacity && a.visible == b.visible;
}

namespace {
bool SameParam(const GoldenGridParam& a, const GoldenGridParam& b) {
  return same_golden_grid(a, b);
}
bool SameParam(const LayoutGridParam& a, const LayoutGridParam& b) {
  return same_layout_grid(a, b);
}
}  // namespace

template <typename Param>
CSetDocumentDirty<Param>::~CSetDocumentDirty() {
  if (!Changed()) return;
  if (canvas* c = get_current_picture()) MarkDocumentChanged(c, true);
}

template <typename Param>
bool CSetDocumentDirty<Param>::Changed() const {
  return !SameParam(before_, accessor_());
}

template class CSetDocumentDirty<GoldenGridParam>;
template class CSetDocumentDirty<LayoutGridParam>;

CGoldenGridDocumentAndPresetDirty::~CGoldenGridDocumentAndPresetDirty() {
  if (Changed()) clear_preset_choice(kGoldenPresetsPopup);
}

CLayoutGridDocumentAndPresetDirty::~CLayoutGridDocumentAndPresetDirty() {
  if (Changed()) clear_preset_choice(kLayoutPresetsPopup);
}

void update_golden_grid_controls(bool reset_preset) {
  const bool open = get_current_picture() != nullptr;
  const GoldenGridParam p = current_golden_grid();
  const bool on = open && p.visible;
  Enable(440, open);
  for (int32_t id : {441, 442, 443, 444, 445, 446, 448, 450, 452, 453, 454}) Enable(id, on);
  Enable(447, on && p.gridOn);
  Enable(449, on && p.spiralOn);
  Enable(451, on && p.axisOn);

  GoldenGridSliders& s = State().golden_sliders;
  s.size = int32_t(std::trunc(p.size * 65536 / 100));
  s.opacity = PercentCell(p.opacity);
  s.levels = int32_t(p.levels) * 65536;
  s.angle = AngleCell(p.angle);
  set_data_source_value(444, p.orientation, false);
  notify_data_source(445, s.size, false);
  notify_data_source(453, s.opacity, false);
  notify_data_source(454, s.levels, false);
  notify_data_source(446, s.angle, false);
  notify_data_source_state(440, p.visible, false);
  notify_data_source_state(448, p.gridOn, false);
  notify_data_source_state(450, p.spiralOn, false);
  notify_data_source_state(452, p.axisOn, false);
  for (int32_t id : {447, 449, 451}) notify_data_source_flag(id, false);
  if (reset_preset) clear_preset_choice(kGoldenPresetsPopup);
  RedrawCurrentView();
}

void update_layout_grid_controls(bool reset_preset) {
  const bool open = get_current_picture() != nullptr;
  const LayoutGridParam p = current_layout_grid();
  const bool on = open && p.visible;
  Enable(463, open);
  for (int32_t id : {455, 456, 457, 460, 461, 462, 464, 465, 466, 467, 468, 469, 470})
    Enable(id, on);
  Enable(458, on && p.verticalOn);
  Enable(459, on && p.horizontalOn);

  LayoutGridSliders& s = State().layout_sliders;
  s.opacity = PercentCell(p.opacity);
  s.vertical = int32_t(p.verticalCount) * 65536;
  s.horizontal = p.countSync ? s.vertical : int32_t(p.horizontalCount) * 65536;
  s.angle = AngleCell(p.angle);
  s.size_vertical = int32_t(std::trunc(p.verticalSize / 100 * 65536 + 0.5));
  s.size_horizontal =
      p.sizeSync ? s.size_vertical : int32_t(std::trunc(p.horizontalSize / 100 * 65536 + 0.5));
  notify_data_source(460, s.opacity, false);
  notify_data_source(461, s.vertical, false);
  notify_data_source(462, s.horizontal, false);
  notify_data_source(470, s.angle, false);
  notify_data_source(468, s.size_vertical, false);
  notify_data_source(469, s.size_horizontal, false);
  notify_data_source_state(463, p.visible, false);
  notify_data_source_state(464, p.verticalOn, false);
  notify_data_source_state(465, p.horizontalOn, false);
  notify_data_source_state(466, p.countSync, false);
  notify_data_source_state(467, p.sizeSync, false);
  for (int32_t id : {458, 459}) notify_data_source_flag(id, false);
  if (reset_preset) clear_preset_choice(kLayoutPresetsPopup);
  RedrawCurrentView();
}

const GoldenGridSliders& golden_grid_sliders() {
  return State().golden_sliders;
}

const LayoutGridSliders& layout_grid_sliders() {
  return State().layout_sliders;
}

double wrap_grid_angle(double angle) {
  constexpr double kTurn = 2 * std::numbers::pi;
  if (!std::isfinite(angle)) return 0;
  while (angle > kTurn) angle -= kTurn;
  while (angle < 0) angle += kTurn;
  return angle;
}

const std::vector<GridMenuCommand>& grid_menu_commands() {
  return kCommands;
}

void publish_perspective_grid() {
  const PerspectiveGridRecord& p = perspective_grid_record();
  notify_data_source(kSourceShowHorizontalGrid, p.show_horizontal, false);
  notify_data_source(kSourceShowVerticalGrid, p.show_vertical, false);
  notify_data_source(kSourcePerspectiveSpacing, int32_t(p.spacing) << 16, false);
  notify_data_source(kSourceGridVerticalColour, int32_t(p.vertical_colour), false);
  notify_data_source(kSourceGridHorizontalColour, int32_t(p.horizontal_colour), false);
}

void rebuild_grid_preset_menus() {
  rebuild_preset_menu(kPerspectivePresetsPopup, kPerspectivePresetType, nullptr);
  rebuild_preset_menu(kGoldenPresetsPopup, kGoldenPresetType, nullptr);
  rebuild_preset_menu(kLayoutPresetsPopup, kLayoutPresetType, nullptr);
}

void reset_grid_controls_for_tests() {
  State() = GridControlsState{};
}

}  // namespace Quarn::Brushwerk::Tools
