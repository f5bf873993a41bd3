// Dialog 2 of Brightness/Contrast: two sliders bound to the effect's
// values, a reset button and a ramp showing the curve. Every slider move
// rebuilds the tone tables, so the document shows the adjustment while the
// dialog is up.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "app/controls/LegacySlider.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/effects/classic/BrightnessContrast.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/CursorManager.h"
#include "app/services/LegacyPort.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"

namespace bw::effectsclassic {
namespace brightness_contrast_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kContrastItem = 3;
constexpr int16_t kBrightnessItem = 4;
constexpr int16_t kResetItem = 5;
constexpr int16_t kPictureItem = 6;

// The slider titles are labels 72 (contrast) and 71 (brightness) of string
// table 24, the ones the script editor shows the values with.
constexpr int16_t kLabelTable = 24;
constexpr int16_t kBrightnessLabel = 71;
constexpr int16_t kContrastLabel = 72;

constexpr int32_t kContentWidth = 340;
constexpr int32_t kContentHeight = 150;
constexpr bp::RegionRect kContrastBounds{16, 16, 324, 38};
constexpr bp::RegionRect kBrightnessBounds{16, 50, 324, 72};
constexpr bp::RegionRect kPictureBounds{16, 84, 324, 110};

struct DialogState {
  std::unique_ptr<LegacyPort> port;
  LegacySlider* contrast = nullptr;
  LegacySlider* brightness = nullptr;
  int16_t tracking = 0;
  bp::DialogCanvas last_canvas;
};

// Non-null while the dialog is open: the slider change procedure and the
// user items get no data of their own.
DialogState* g_open = nullptr;

void value_text(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", double(value) / 65536.0);
  std_string_to_pstring(text, out);
}

void dispose_sliders(DialogState& s) {
  dispose_slider(s.contrast);
  dispose_slider(s.brightness);
  s.contrast = s.brightness = nullptr;
}

QDRect inset_by_one(const bp::RegionRect& r) {
  return QDRect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
                int16_t(r.right - 1)};
}

void draw_slider_item(DialogState& s, int16_t item, bp::DialogCanvas& canvas) {
  LegacySlider* slider = item == kContrastItem ? s.contrast : s.brightness;
  if (slider != nullptr && s.port != nullptr) draw_slider_on_dialog(slider, *s.port, canvas);
}

// The levels 0..255 from left to right, the upper half as they are and the
// lower half through the curve.
void draw_ramp(bp::DialogCanvas& canvas) {
  const bp::RegionRect& r = kPictureBounds;
  const uint8_t* curve = tone_curve_table();
  const int32_t width = r.right - r.left;
  const int32_t middle = (r.top + r.bottom) / 2;
  for (int32_t x = 0; x < width; ++x) {
    const auto level = uint32_t(x * 255 / std::max(width - 1, 1));
    const uint32_t before = level * 0x010101u;
    const uint32_t after = uint32_t(curve[level]) * 0x010101u;
    bp::FillDialogRect(canvas, {r.left + x, r.top, r.left + x + 1, middle}, before);
    bp::FillDialogRect(canvas, {r.left + x, middle, r.left + x + 1, r.bottom}, after);
  }
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void draw_item(void*, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (g_open == nullptr) return;
  g_open->last_canvas = canvas;
  if (item == kContrastItem || item == kBrightnessItem)
    draw_slider_item(*g_open, item, canvas);
  else if (item == kPictureItem)
    draw_ramp(canvas);
}

void redraw_live_items() {
  if (g_open == nullptr || g_open->last_canvas.surface == nullptr) return;
  for (const auto& [item, bounds] :
       {std::pair{kContrastItem, kContrastBounds}, std::pair{kBrightnessItem, kBrightnessBounds}}) {
    bp::DialogCanvas canvas = g_open->last_canvas;
    canvas.bounds = bounds;
    draw_slider_item(*g_open, item, canvas);
  }
  bp::DialogCanvas canvas = g_open->last_canvas;
  canvas.bounds = kPictureBounds;
  draw_ramp(canvas);
}

void slider_moved() {
  build_brightness_contrast_tables();
  redraw_live_items();
  // The slider's drag holds the dialog's loop: the document shows the new
  // tables now, not at the release.
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void press_slider(DialogState& s, int16_t item, int32_t h, int32_t v) {
  LegacySlider* slider = item == kContrastItem ? s.contrast : s.brightness;
  if (slider == nullptr) return;
  const QDPoint at{int16_t(std::clamp<int32_t>(v, -32768, 32767)),
                   int16_t(std::clamp<int32_t>(h, -32768, 32767))};
  if (!slider_hit_test(at, slider)) return;
  // The port answers mouse locations in the dialog window's coordinates.
  s.port->window = bp::shown_dialog_window();
  s.tracking = item;
  slider_track(slider, &at);
  s.tracking = 0;
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  if (item == kContrastItem || item == kBrightnessItem) {
    press_slider(*s, item, dialog.click_h, dialog.click_v);
  } else if (item == kResetItem) {
    reset_brightness_contrast();
    slider_set_value(s->contrast, 0, false);
    slider_set_value(s->brightness, 0, false);
    redraw_live_items();
  }
}

bool make_sliders(DialogState& s) {
  s.port = std::make_unique<LegacyPort>(kContentWidth, kContentHeight);
  BrightnessContrastValues& v = brightness_contrast_values();
  const std::string contrast =
      localized_string_or(kLabelTable, kContrastLabel, "Contrast").ToStdString();
  const std::string brightness =
      localized_string_or(kLabelTable, kBrightnessLabel, "Brightness").ToStdString();
  s.contrast = new_dialog_slider(inset_by_one(kContrastBounds), -kBrightnessContrastLimit,
                                 kBrightnessContrastLimit, &v.contrast, s.port.get(), &slider_moved,
                                 contrast.c_str(), &value_text, kBrightnessContrastStep);
  s.brightness =
      new_dialog_slider(inset_by_one(kBrightnessBounds), -kBrightnessContrastLimit,
                        kBrightnessContrastLimit, &v.brightness, s.port.get(), &slider_moved,
                        brightness.c_str(), &value_text, kBrightnessContrastStep);
  align_dialog_slider_bars({s.contrast, s.brightness});
  return s.contrast != nullptr && s.brightness != nullptr;
}

bp::ModalDialog build_dialog(DialogState& s) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kBrightnessContrastDialog;
  dialog.title = localized_string_or(kLabelTable, kBrightnessLabel, "Brightness").ToStdString() +
                 "/" + localized_string_or(kLabelTable, kContrastLabel, "Contrast").ToStdString();
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  for (const auto& [number, bounds] :
       {std::pair{kContrastItem, kContrastBounds}, std::pair{kBrightnessItem, kBrightnessBounds},
        std::pair{kPictureItem, kPictureBounds}}) {
    bp::DialogItem item = bp::make_dialog_item(number, Kind::kUserItem);
    item.bounds = bounds;
    item.draw = &draw_item;
    dialog.items.push_back(item);
  }
  dialog.items.push_back(bp::make_dialog_item(kResetItem, Kind::kButton, "Reset"));
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  return dialog;
}

}  // namespace brightness_contrast_dialog_detail

namespace bcdd = brightness_contrast_dialog_detail;

bool run_brightness_contrast_dialog(Status* status) {
  *status = Status::success();
  if (bcdd::g_open != nullptr || bcdd::menus::menu_flags().menus_disabled) return false;
  bcdd::DialogState state;
  // The dialog always starts at 0/0 with the tables the identity.
  reset_brightness_contrast();
  if (!bcdd::make_sliders(state)) {
    bcdd::dispose_sliders(state);
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    reset_brightness_contrast();
    return false;
  }
  bw::platform::ModalDialog dialog = bcdd::build_dialog(state);
  bcdd::g_open = &state;
  set_arrow_cursor();
  bcdd::menus::disable_menus(true);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  bcdd::menus::disable_menus(false);
  bcdd::g_open = nullptr;
  bcdd::dispose_sliders(state);
  if (result == bw::platform::ModalDialogResult::kConfirmed) return true;
  bcdd::menus::update_menus();
  reset_brightness_contrast();
  return false;
}

}  // namespace bw::effectsclassic
