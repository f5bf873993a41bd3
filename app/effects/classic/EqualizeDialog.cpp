// Dialog 67 of Equalize: the target's histogram with its black-point and
// white-point markers (a click moves the nearer marker there), the gamma
// slider, the two points as percentages, and Entire Image. Every change
// rebuilds the tone tables, so the document shows the result while the
// dialog is up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/controls/LegacySlider.h"
#include "app/effects/classic/Equalize.h"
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
namespace equalize_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kHistogramItem = 3;
constexpr int16_t kGammaItem = 4;
constexpr int16_t kBlackItem = 5;
constexpr int16_t kWhiteItem = 6;
constexpr int16_t kEntireItem = 7;

constexpr int32_t kContentWidth = 300;
constexpr int32_t kContentHeight = 200;
// 256 levels a pixel wide, the marker strip of 9 pixels below the bars.
constexpr bp::RegionRect kHistogramBounds{20, 16, 276, 116};
constexpr bp::RegionRect kGammaBounds{16, 124, 284, 146};
constexpr int32_t kStripHeight = 9;

struct DialogState {
  EqualizeHistogram histogram;
  std::unique_ptr<LegacyPort> port;
  LegacySlider* gamma = nullptr;
  bp::DialogCanvas last_canvas;
};
DialogState* g_open = nullptr;

// Tenths of a percent in six characters: "%3d" whole percent, the decimal
// separator, the tenths digit and "%".
std::string percent_text(int32_t tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d.%d%%", tenths / 10, tenths % 10);
  return text;
}
std::string point_text(int16_t level) {
  return percent_text((255 - level) * 1000 / 255);
}

void gamma_text(int32_t value, unsigned char out[256], bool) {
  std_string_to_pstring(percent_text(int32_t(std::lround(double(value) / 65536.0 * 1000.0))), out);
}

void sync_position() {
  EqualizeValues& v = equalize_values();
  if (g_open != nullptr && g_open->gamma != nullptr) {
    v.gamma_position = g_open->gamma->position;
    v.gamma_width = std::max<int16_t>(g_open->gamma->range, 2);
  }
}

void draw_histogram(const DialogState& s, bp::DialogCanvas& canvas) {
  const bp::RegionRect& r = kHistogramBounds;
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  int32_t highest = 1;
  for (int32_t c : s.histogram.counts) highest = std::max(highest, c);
  const int32_t tall = (r.bottom - r.top) - 15;
  const int32_t base = r.bottom - kStripHeight - 1;
  for (int32_t i = 0; i < 256; ++i) {
    const auto bar = int32_t(int64_t(s.histogram.counts[i]) * tall / highest);
    if (bar >= 1) bp::FillDialogRect(canvas, {r.left + i, base - bar, r.left + i + 1, base}, 0);
  }
  const EqualizeValues& v = equalize_values();
  const int32_t strip = r.bottom - kStripHeight;
  bp::FillDialogRect(canvas, {r.left + v.black - 2, strip, r.left + v.black + 3, r.bottom}, 0);
  bp::FillDialogRect(canvas, {r.left + v.white - 2, strip, r.left + v.white + 3, r.bottom},
                     0xFFFFFF);
  bp::FrameDialogRect(canvas, {r.left + v.white - 2, strip, r.left + v.white + 3, r.bottom}, 0);
}

void draw_item(void*, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (g_open == nullptr) return;
  g_open->last_canvas = canvas;
  if (item == kHistogramItem) draw_histogram(*g_open, canvas);
  if (item == kGammaItem && g_open->gamma != nullptr && g_open->port != nullptr)
    draw_slider_on_dialog(g_open->gamma, *g_open->port, canvas);
}

void refresh(bp::ModalDialog& dialog) {
  if (bp::DialogItem* b = dialog.Find(kBlackItem)) b->text = point_text(equalize_values().black);
  if (bp::DialogItem* w = dialog.Find(kWhiteItem)) w->text = point_text(equalize_values().white);
  sync_position();
  update_equalize_preview();
  if (g_open != nullptr && g_open->last_canvas.surface != nullptr) {
    bp::DialogCanvas canvas = g_open->last_canvas;
    canvas.bounds = kHistogramBounds;
    draw_histogram(*g_open, canvas);
  }
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void gamma_moved() {
  sync_position();
  update_equalize_preview();
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  EqualizeValues& v = equalize_values();
  if (item == kHistogramItem) {
    const auto level = int16_t(std::clamp<int32_t>(dialog.click_h - kHistogramBounds.left, 0, 255));
    if (std::abs(level - v.black) <= std::abs(level - v.white))
      v.black = std::clamp<int16_t>(level, 0, int16_t(v.white - 1));
    else
      v.white = std::clamp<int16_t>(level, int16_t(v.black + 1), 255);
    refresh(dialog);
  } else if (item == kGammaItem && s->gamma != nullptr) {
    const QDPoint at{int16_t(std::clamp<int32_t>(dialog.click_v, -32768, 32767)),
                     int16_t(std::clamp<int32_t>(dialog.click_h, -32768, 32767))};
    if (slider_hit_test(at, s->gamma)) {
      s->port->window = bp::shown_dialog_window();
      slider_track(s->gamma, &at);
    }
    refresh(dialog);
  } else if (item == kEntireItem) {
    refresh(dialog);
  }
}

bp::ModalDialog build_dialog(DialogState& s, bool entire, bool entire_enabled) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kEqualizeDialog;
  dialog.title = "Equalize";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  for (const auto& [number, bounds] :
       {std::pair{kHistogramItem, kHistogramBounds}, std::pair{kGammaItem, kGammaBounds}}) {
    bp::DialogItem item = bp::make_dialog_item(number, Kind::kUserItem);
    item.bounds = bounds;
    item.draw = &draw_item;
    dialog.items.push_back(item);
  }
  dialog.items.push_back(
      bp::make_dialog_item(kBlackItem, Kind::kStaticText, point_text(equalize_values().black)));
  dialog.items.push_back(
      bp::make_dialog_item(kWhiteItem, Kind::kStaticText, point_text(equalize_values().white)));
  bp::DialogItem check = bp::make_dialog_item(kEntireItem, Kind::kCheckBox, "Entire Image");
  check.checked = entire;
  check.enabled = entire_enabled;
  dialog.items.push_back(check);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  return dialog;
}

}  // namespace equalize_dialog_detail

bool run_equalize_dialog(bool* entire_image, bool entire_enabled, Status* status) {
  namespace edd = equalize_dialog_detail;
  *status = Status::success();
  if (edd::g_open != nullptr || edd::menus::menu_flags().menus_disabled) return false;
  edd::DialogState state;
  // The histogram as the points were found from (a failed scan draws none).
  equalize_histogram(&state.histogram);
  EqualizeValues& v = equalize_values();
  v.gamma_value = 32768;
  state.port = std::make_unique<LegacyPort>(edd::kContentWidth, edd::kContentHeight);
  const std::string title = localized_string_or(2, 34, "Gamma").ToStdString();
  const QDRect bounds{int16_t(edd::kGammaBounds.top + 1), int16_t(edd::kGammaBounds.left + 1),
                      int16_t(edd::kGammaBounds.bottom - 1), int16_t(edd::kGammaBounds.right - 1)};
  state.gamma = new_dialog_slider(bounds, 0, 65536, &v.gamma_value, state.port.get(),
                                  &edd::gamma_moved, title.c_str(), &edd::gamma_text, 256);
  if (state.gamma == nullptr) {
    *status = Status::alert(11, kVXErrNoMemory);
    return false;
  }
  edd::g_open = &state;
  edd::sync_position();
  update_equalize_preview();
  bw::platform::ModalDialog dialog = edd::build_dialog(state, *entire_image, entire_enabled);
  set_arrow_cursor();
  edd::menus::disable_menus(true);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  edd::menus::disable_menus(false);
  edd::sync_position();
  edd::g_open = nullptr;
  dispose_slider(state.gamma);
  edd::menus::update_menus();
  if (const bw::platform::DialogItem* check = dialog.Find(edd::kEntireItem))
    *entire_image = check->checked;
  return result == bw::platform::ModalDialogResult::kConfirmed;
}

}  // namespace bw::effectsclassic
