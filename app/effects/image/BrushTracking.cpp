#include "app/effects/image/BrushTracking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/DialogFields.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeInput.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "rip/FixedMath.h"

namespace fximage {
using Quarn::Brushwerk::Tools::get_stroke_input;
using Quarn::Brushwerk::Tools::set_brush_tracking_pressure;
using Quarn::Brushwerk::Tools::StrokeInput;

namespace brush_tracking_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
constexpr uint32_t kRecordBytes = 16;

int16_t primary_file() {
  const ServicesShellServices& shell = services_shell_services();
  return shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
}

void make_current(const BrushTrackingSettings& s) {
  engine_host_variables& host = engine_host_store();
  host.default_velocity_scale = s.velocity_scale;
  host.default_velocity_power = s.velocity_power;
  set_brush_tracking_pressure(s.pressure_scale, s.pressure_power);
}

// The Preferences dialog's copy between taking and applying it.
BrushTrackingSettings& panel_copy() {
  static BrushTrackingSettings copy;
  return copy;
}

// --- The panel ---------------------------------------------------------------------

constexpr int16_t kTestArea = 3;
constexpr int16_t kFirstValueItem = 4;  // 4..7: velocity scale and power, pressure scale and power
constexpr int16_t kPanelsItem = 11;
constexpr bp::RegionRect kTestBounds{16, 16, 336, 136};
// How long the stroke waits for the pointer's next event before it looks
// at the pen again (ticks).
constexpr uint32_t kTrackWaitTicks = 2;

std::string value_text(int32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v) / 65536.0);
  return text;
}

struct Panel {
  bp::ModalDialog dialog;
  BrushTrackingSettings* record = nullptr;
  int16_t switch_to = 0;

  int32_t* field(int16_t item) const {
    int32_t* f[4] = {&record->velocity_scale, &record->velocity_power, &record->pressure_scale,
                     &record->pressure_power};
    return f[item - kFirstValueItem];
  }
  void show_values() {
    for (int16_t item = kFirstValueItem; item < kFirstValueItem + 4; ++item)
      if (bp::DialogItem* i = dialog.Find(item)) i->text = value_text(*field(item));
  }
  // The fields that read as numbers in their ranges; the others stay.
  void take_fields() {
    static constexpr double kLow[4] = {0.1, -4, 0.01, -4};
    static constexpr double kHigh[4] = {100, 4, 1, 4};
    for (int16_t k = 0; k < 4; ++k) {
      double v = 0;
      if (const bp::DialogItem* i = dialog.Find(int16_t(kFirstValueItem + k));
          i != nullptr && parse_number_in_range(i->text, &v, kLow[k], kHigh[k], false))
        *field(int16_t(kFirstValueItem + k)) = int32_t(std::lround(v * 65536.0));
    }
  }
  // A test stroke in the test area, measured raw: the stroke input's own
  // pressure curve is put aside while it is drawn. While a pen is down its
  // samples are the stroke (their places, pressures and times); the
  // pointer's events only tell when the button goes up. A mouse's stroke
  // is the pointer's drags, at the mouse's stand-in pressure.
  void test_stroke() {
    take_fields();
    StrokeInput& input = get_stroke_input();
    const int32_t scale = input.pressure_scale, power = input.pressure_power;
    set_brush_tracking_pressure(65536, 65536);
    std::vector<TrackingSample> samples;
    bp::WindowRef window = bp::FrontWindow();
    int32_t gh = dialog.click_h, gv = dialog.click_v;
    if (window != nullptr) bp::LocalToGlobal(window, &gh, &gv);
    Quarn::Brushwerk::Tools::stroke_input_sample(input, gh, gv, dialog.click_when);
    const bool pen = input.tablet != nullptr && !input.pen_up;
    const auto take_pen = [&] {
      Quarn::Brushwerk::Tools::StrokePoint p;
      while (Quarn::Brushwerk::Tools::stroke_input_tablet_sample(input, &p)) {
        int32_t h = p.x >> 16, v = p.y >> 16;
        if (window != nullptr) bp::GlobalToLocal(window, &h, &v);
        samples.push_back(TrackingSample{h, v, p.pressure, uint32_t(p.time)});
      }
    };
    if (!pen)
      samples.push_back(
          TrackingSample{dialog.click_h, dialog.click_v, input.mouse_pressure, bp::TickCount()});
    for (;;) {
      if (pen) {
        take_pen();
        if (input.pen_up) break;
      }
      int32_t h = 0, v = 0;
      uint16_t modifiers = 0;
      const int16_t r = bp::TrackMouseLocationWithTimeout(&h, &v, &modifiers, kTrackWaitTicks);
      const bool released = r == bp::kMouseTrackReleased;
      if (!pen && (r == bp::kMouseTrackDragged || released)) {
        if (window != nullptr) bp::GlobalToLocal(window, &h, &v);
        samples.push_back(TrackingSample{h, v, input.mouse_pressure, bp::TickCount()});
      }
      if (released) {
        if (pen) take_pen();
        break;
      }
    }
    set_brush_tracking_pressure(scale, power);
    fit_brush_tracking(samples, record);
    show_values();
  }
  void hit(int16_t item) {
    if (item == kTestArea) {
      test_stroke();
    } else if (item == kPanelsItem) {
      if (const int16_t panel =
              bw::views::picked_panel(dialog, item, bw::views::kPanelBrushTracking);
          panel != 0) {
        switch_to = panel;
        dialog.end_item = item;
      }
    }
  }
};

void on_hit(void* data, bp::ModalDialog&, int16_t item) {
  static_cast<Panel*>(data)->hit(item);
}

void draw_test_area(void*, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (item != kTestArea) return;
  bp::FillDialogRect(canvas, kTestBounds, 0xFFFFFF);
  bp::FrameDialogRect(canvas, kTestBounds, 0x000000);
  const std::string prompt =
      localized_string_or(1, 76, "Draw a stroke here as you usually do").UTF8String();
  bp::DrawDialogText(canvas, prompt, kTestBounds.left + 12, kTestBounds.top + 52, 0x404040);
}

int16_t run_panel(BrushTrackingSettings* record) {
  using Kind = bp::DialogItemKind;
  Panel panel;
  panel.record = record;
  bp::ModalDialog& d = panel.dialog;
  d.resource_id = 20;
  d.title = "Brush Tracking";
  d.items = {{1, Kind::kButton, "OK"}, {2, Kind::kButton, "Cancel"}};
  static const char* const kLabels[4] = {"Velocity Scale", "Velocity Power", "Pressure Scale",
                                         "Pressure Power"};
  static constexpr int16_t kLabelEntries[4] = {13, 14, 20, 21};
  for (int16_t k = 0; k < 4; ++k) {
    d.items.push_back({int16_t(12 + k), Kind::kStaticText,
                       localized_string_or(2, kLabelEntries[k], kLabels[k]).UTF8String()});
    d.items.push_back({int16_t(kFirstValueItem + k), Kind::kEditText, {}});
  }
  bp::DialogItem area = bp::make_dialog_item(kTestArea, Kind::kUserItem);
  area.bounds = kTestBounds;
  area.draw = &draw_test_area;
  d.items.push_back(area);
  d.choices = {bw::views::panel_choice(kPanelsItem, bw::views::kPanelBrushTracking)};
  d.item_hit = &on_hit;
  d.item_hit_data = &panel;
  panel.show_values();
  const BrushTrackingSettings kept = *record;
  const bp::ModalDialogResult result = bw::views::run_panel_modal(d);
  const bool kept_copy = panel.switch_to != 0 || result == bp::ModalDialogResult::kConfirmed;
  if (!kept_copy) {
    // Cancel leaves the copy (and so the current values) as they were.
    *record = kept;
    return bw::views::kPanelCancel;
  }
  panel.take_fields();
  return panel.switch_to != 0 ? panel.switch_to : bw::views::kPanelOK;
}

}  // namespace brush_tracking_detail

void get_brush_tracking_settings(BrushTrackingSettings* out) {
  if (out == nullptr) return;
  const engine_host_variables& host = engine_host_store();
  const StrokeInput& input = get_stroke_input();
  out->velocity_scale = host.default_velocity_scale;
  out->velocity_power = host.default_velocity_power;
  out->pressure_scale = input.pressure_scale;
  out->pressure_power = input.pressure_power;
}

void set_brush_tracking_settings(const BrushTrackingSettings* in) {
  if (in == nullptr) return;
  brush_tracking_detail::make_current(*in);
  save_brush_tracking_settings();
}

bool save_brush_tracking_settings() {
  using namespace brush_tracking_detail;
  BrushTrackingSettings s;
  get_brush_tracking_settings(&s);
  uint8_t bytes[kRecordBytes];
  const int32_t values[4] = {s.velocity_scale, s.velocity_power, s.pressure_scale,
                             s.pressure_power};
  for (size_t i = 0; i < 4; ++i) bp::StoreBE32(bytes + 4 * i, uint32_t(values[i]));
  const int16_t file = primary_file();
  if (file < 0) return false;
  int16_t id = kBrushTrackingId;
  return write_resource_bytes(file, kRecordBytes, bytes, kBrushTrackingType, &id, "", true);
}

void load_brush_tracking_settings() {
  using namespace brush_tracking_detail;
  BrushTrackingSettings s;
  const int16_t file = primary_file();
  uint8_t bytes[kRecordBytes] = {};
  if (file >= 0 && read_resource(file, kRecordBytes, bytes, kBrushTrackingType, false, "",
                                 kBrushTrackingId, nullptr)) {
    s.velocity_scale = int32_t(bp::LoadBE32(bytes));
    s.velocity_power = int32_t(bp::LoadBE32(bytes + 4));
    s.pressure_scale = int32_t(bp::LoadBE32(bytes + 8));
    s.pressure_power = int32_t(bp::LoadBE32(bytes + 12));
  }
  make_current(s);
}

void fit_brush_tracking(const std::vector<TrackingSample>& samples, BrushTrackingSettings* s) {
  if (s == nullptr || samples.size() < 2) return;
  int64_t speed_sum = 0, pressure_sum = 0;
  int32_t speed_max = 0, pressure_max = 0, n = 0;
  const TrackingSample* previous = &samples[0];
  for (size_t i = 1; i < samples.size(); ++i) {
    const TrackingSample& p = samples[i];
    if (p.ticks == previous->ticks) continue;
    const auto dt = int32_t(p.ticks - previous->ticks);
    const int32_t distance = int_distance(p.h - previous->h, p.v - previous->v);
    previous = &p;
    if (dt < 0) {
      // A clock that went back: the measurement starts again here.
      speed_sum = pressure_sum = 0;
      speed_max = pressure_max = n = 0;
      continue;
    }
    const auto speed = int32_t((int64_t(distance) << 16) / dt);
    speed_sum += speed;
    pressure_sum += p.pressure;
    speed_max = std::max(speed_max, speed);
    pressure_max = std::max(pressure_max, p.pressure);
    ++n;
  }
  if (n == 0) return;
  const auto fit = [](int64_t sum, int32_t n, int32_t maximum, int32_t* scale, int32_t* power) {
    // The integer mean, as the sums are kept.
    const int64_t whole_mean = sum / n;
    const auto mean = double(whole_mean);
    if (mean == double(maximum) || maximum <= 0 || mean <= 0) return;
    *scale = maximum;
    *power = int32_t(std::trunc(std::log(0.5) / std::log(mean / maximum) * 65536.0 + 0.5));
  };
  fit(speed_sum, n, speed_max, &s->velocity_scale, &s->velocity_power);
  fit(pressure_sum, n, pressure_max, &s->pressure_scale, &s->pressure_power);
}

void register_brush_tracking_panel() {
  using namespace brush_tracking_detail;
  menus::register_named_entry_point(bw::views::kBrushTrackingPanelEntry,
                                    [](const menus::EntryArguments& arguments) -> int32_t {
                                      switch (arguments.number(0, -1)) {
                                        case bw::views::kPanelEntryTake:
                                          get_brush_tracking_settings(&panel_copy());
                                          return 0;
                                        case bw::views::kPanelEntryRun:
                                          return run_panel(&panel_copy());
                                        case bw::views::kPanelEntryApply:
                                          set_brush_tracking_settings(&panel_copy());
                                          return 0;
                                        default:
                                          return 0;
                                      }
                                    });
}

void reset_brush_tracking_for_tests() {
  brush_tracking_detail::panel_copy() = {};
}

}  // namespace fximage
