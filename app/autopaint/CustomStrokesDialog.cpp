#include "app/autopaint/CustomStrokesDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/StyleSelection.h"
#include "app/controls/LegacySlider.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/ResourceFileHelpers.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::autopaint {

namespace custom_strokes_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// The slider steps: one percent, one degree.
constexpr int32_t kPercentStep = 655;
// The least brush size and stroke count the sliders reach (0.01).
constexpr int32_t kLeastShare = 655;

struct Slider {
  int16_t item = 0;
  int32_t AutoPaintingSettings::*field = nullptr;
  int32_t minimum = 0;
  int32_t maximum = kFixedOne;
  int32_t step = kPercentStep;
  bool degrees = false;
  LegacySlider* slider = nullptr;
};

struct Switch {
  int16_t item = 0;
  bool AutoPaintingSettings::*field = nullptr;
};

constexpr std::array<Switch, 3> kSwitches{{
    {kCustomStrokeItemRandomPressure, &AutoPaintingSettings::randomPressure},
    {kCustomStrokeItemRandomLength, &AutoPaintingSettings::randomLength},
    {kCustomStrokeItemRandomRotation, &AutoPaintingSettings::randomRotation},
}};

struct DialogState {
  AutoPaintingSettings working;
  std::unique_ptr<LegacyPort> port;
  std::array<Slider, 6> sliders{{
      {kCustomStrokeItemRandomness, &AutoPaintingSettings::randomness},
      {kCustomStrokeItemPressure, &AutoPaintingSettings::pressure},
      {kCustomStrokeItemLength, &AutoPaintingSettings::length},
      {kCustomStrokeItemRotation, &AutoPaintingSettings::rotation, 0, kRotationSliderMaximum,
       kRotationSliderStep, true},
      {kCustomStrokeItemBrushSize, &AutoPaintingSettings::brushSize, kLeastShare},
      {kCustomStrokeItemStrokeCount, &AutoPaintingSettings::strokeCount, kLeastShare},
  }};

  Slider* find(int16_t item) {
    for (Slider& s : sliders)
      if (s.item == item) return &s;
    return nullptr;
  }
  ~DialogState() {
    for (Slider& s : sliders) dispose_slider(s.slider);
  }
};

void percent_text(int32_t value, unsigned char out[256], bool) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", int(std::lround(double(value) * 100.0 / 65536.0)));
  std_string_to_pstring(text, out);
}

void degrees_text(int32_t value, unsigned char out[256], bool) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(std::lround(double(value) / kRotationSliderStep)));
  std_string_to_pstring(text, out);
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (Slider* s = state->find(item); s != nullptr && s->slider != nullptr && state->port)
    draw_slider_on_dialog(s->slider, *state->port, canvas);
}

void press_slider(DialogState& state, Slider& s, const bp::ModalDialog& dialog) {
  if (s.slider == nullptr || s.slider->dimmed != 0) return;
  const QDPoint at{bp::clamp_to_int16(dialog.click_v), bp::clamp_to_int16(dialog.click_h)};
  if (!slider_hit_test(at, s.slider)) return;
  // The port answers mouse locations in the dialog window's coordinates.
  state.port->window = bp::shown_dialog_window();
  slider_track(s.slider, &at);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* state = static_cast<DialogState*>(data);
  if (Slider* s = state->find(number)) {
    press_slider(*state, *s, dialog);
    return;
  }
  for (const Switch& sw : kSwitches)
    if (sw.item == number)
      if (const bp::DialogItem* box = dialog.Find(number)) state->working.*sw.field = box->checked;
  if (number == kCustomStrokeItemPopup)
    if (const bp::DialogChoice* pop = dialog.FindChoice(number); pop != nullptr && pop->chosen >= 0)
      state->working.strokeIndex = int16_t(pop->chosen + 1);
}

int32_t content_extent(const bp::ModalDialog& dialog, bool width) {
  int32_t extent = 1;
  for (const bp::DialogItem& item : dialog.items)
    extent = std::max(extent, width ? item.bounds.right : item.bounds.bottom);
  return extent;
}

// The sliders over their user items, each shortened on the right by the
// room its value text takes; false when one cannot be made.
bool make_sliders(DialogState& state, bp::ModalDialog& dialog) {
  state.port =
      std::make_unique<LegacyPort>(content_extent(dialog, true), content_extent(dialog, false));
  static const unsigned char kWidest[] = {5, '9', '9', '.', '0', '0'};
  const int32_t value_width = pstring_width_in_font(kWidest, 4, 9);
  for (Slider& s : state.sliders) {
    bp::DialogItem* item = dialog.Find(s.item);
    if (item == nullptr) return false;
    item->kind = bp::DialogItemKind::kUserItem;
    item->draw = &draw_item;
    const bp::RegionRect& r = item->bounds;
    const QDRect rect{int16_t(r.top + 1), int16_t(r.left), int16_t(r.bottom - 1),
                      int16_t(r.right - value_width)};
    s.slider =
        new_dialog_slider(rect, s.minimum, s.maximum, &(state.working.*s.field), state.port.get(),
                          nullptr, "", s.degrees ? &degrees_text : &percent_text, s.step);
    if (s.slider == nullptr) return false;
  }
  return true;
}

void show_values(DialogState& state, bp::ModalDialog& dialog, const AutoPainting& behavior) {
  for (const Switch& sw : kSwitches)
    if (bp::DialogItem* box = dialog.Find(sw.item)) box->checked = state.working.*sw.field;
  bp::DialogChoice strokes;
  strokes.number = kCustomStrokeItemPopup;
  if (behavior.strokeMenu != nullptr)
    for (uint16_t i = 1; i <= bp::CountMenuItems(behavior.strokeMenu); ++i)
      strokes.texts.push_back(bp::GetMenuItemText(behavior.strokeMenu, i));
  const int32_t chosen = state.working.strokeIndex - 1;
  strokes.chosen = chosen >= 0 && chosen < int32_t(strokes.texts.size()) ? chosen : -1;
  dialog.choices.push_back(std::move(strokes));
}

// The behaviour's random-stroke fields back to the chosen style's (the
// speed stays).
void reset_random_fields(AutoPainting& behavior) {
  const AutoPaintingStyle style = chosen_style();
  AutoPaintingSettings& s = behavior.settings;
  set_stroke_name(&s, "");
  behavior.strokeMenuItem = style.shape;
  copy_style_random_fields(style, s);
}

}  // namespace custom_strokes_detail

namespace csd = custom_strokes_detail;

bool EditCustomStrokes() {
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr || Quarn::Brushwerk::Menus::menu_flags().menus_disabled) return false;
  bw::platform::ModalDialog dialog;
  if (!load_numbered_dialog(kCustomStrokesDialog, &dialog)) return false;
  enable_data_source(false, kSourceRandomStrokesUpdate, true);
  csd::DialogState state;
  InitAutoPaintingSettings(state.working);
  set_arrow_cursor();
  BuildSmartStrokeStyleMenu(smart_stroke_style_menu());
  if (!RandomSettingsDiffer()) csd::reset_random_fields(*behavior);
  state.working = behavior->settings;
  bool confirmed = false;
  if (csd::make_sliders(state, dialog)) {
    csd::show_values(state, dialog, *behavior);
    dialog.item_hit = &csd::item_hit;
    dialog.item_hit_data = &state;
    Quarn::Brushwerk::Menus::disable_menus(true);
    confirmed = bw::platform::RunModalDialog(dialog) == bw::platform::ModalDialogResult::kConfirmed;
    Quarn::Brushwerk::Menus::disable_menus(false);
  }
  enable_data_source(true, kSourceRandomStrokesUpdate, true);
  if (!confirmed) return false;
  behavior->settings = state.working;
  behavior->SelectStrokeShape(int16_t(state.working.strokeIndex - 1));
  set_data_source_value(kSourceStroke, int16_t(behavior->strokeMenuItem - 1), true);
  publish_slider_values(behavior->settings);
  if (RandomSettingsDiffer()) {
    if (!IsCustomStyleActive()) ActivateCustomStyle(true);
    if (IsCustomStyleActive()) CopyRandomSettingsToCustom();
  }
  Quarn::Brushwerk::Menus::update_menus();
  return true;
}

}  // namespace bw::autopaint
