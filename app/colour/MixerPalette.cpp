#include "app/colour/MixerPalette.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/brushes/BrushControls.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerFiles.h"
#include "app/colour/MixerPad.h"
#include "app/document/palettes/PaletteRectHooks.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeInput.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

using namespace bw::scriptcore;

namespace mixer_palette_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr uint32_t kModCommand = bp::kModifierCommand;
constexpr uint32_t kModOption = bp::kModifierOption;
constexpr uint32_t kModControl = bp::kModifierControl;
// The tracking wait of the drag loops: 0.08 s.
constexpr uint32_t kTrackTicks = 5;
constexpr int16_t kMixerSizeParameter = 165;
constexpr int16_t kSliderRecordType = 5;
constexpr uint32_t kSliderRecordBytes = 12;
constexpr int16_t kToggleUsePickupColour = 395;
constexpr uint16_t kKeyEvents =
    uint16_t(1u << bp::kKeyDownEvent | 1u << bp::kKeyUpEvent | 1u << bp::kAutoKeyEvent);

struct PaletteState {
  int32_t saved_mode = kMixerNoMode;
  int32_t brush_size = 24 << 16;
  // The press being tracked was paired with the stroke input's stream of
  // samples: the drags take their places from it, and a pen's pressure
  // through its curve.
  bool sampled_press = false;
};
PaletteState& state() {
  static PaletteState s;
  return s;
}

CColorMixToolBase& tool_for_mode(int32_t mode) {
  MixerPad& pad = mixer_pad();
  return mode == kMixerSmear ? static_cast<CColorMixToolBase&>(pad.Smear())
                             : static_cast<CColorMixToolBase&>(pad.Oil());
}

// The offset from global to the palette window's coordinates.
MixerVector window_offset(const palette_rect_item* palette) {
  int32_t h = 0, v = 0;
  if (palette != nullptr && palette->window != nullptr)
    bp::GlobalToLocal(static_cast<bp::WindowRef>(palette->window), &h, &v);
  return {float(h), float(v)};
}

// The stroke input's packets taken while there are any (`once`: one), the
// latest kept, for at most 2 ticks: its place in the palette window's
// coordinates and, from the pen, its pressure, bearing and wheel (a mouse
// keeps those of `previous`). False when the stream had none.
bool take_packets(const palette_rect_item* palette, const MixerPoint& previous, MixerPoint* out,
                  bool once = false) {
  namespace tools = Quarn::Brushwerk::Tools;
  tools::StrokeInput& input = tools::get_stroke_input();
  const uint32_t start = bp::TickCount();
  bool took = false;
  tools::StrokePoint p;
  while (!input.pen_up && bp::TickCount() - start <= 2) {
    // A false answer with the pen now up is the release's packet.
    if (!tools::stroke_input_tablet_sample(input, &p) && !input.pen_up) break;
    took = true;
    if (once) break;
  }
  if (!took) return false;
  const MixerVector at =
      MixerVector{float(p.x / 65536.0), float(p.y / 65536.0)} + window_offset(palette);
  *out = MixerPoint(at.x, at.y, previous.pressure, previous.bearing, previous.wheel);
  if (input.current.device == kTabletDeviceTablet) {
    out->pressure = float(p.pressure / 65536.0);
    out->bearing = float(p.bearing / 65536.0);
    out->wheel = float(p.wheel / 65536.0);
  }
  return true;
}

// A pointer sample in window coordinates; `released` once the button is up.
struct Sample {
  MixerPoint point;
  bool released = false;
};

// The events follow and end the drag; a sampled press takes its place and
// pressure from the stream, which holds every sample the events carry (it
// has them as they are posted): a drag event without a packet left is one
// already read, and the sample stays where it was.
Sample next_sample(const palette_rect_item* palette, const MixerPoint& previous) {
  Sample s;
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  const int16_t answer = bp::TrackMouseLocationWithTimeout(&h, &v, &modifiers, kTrackTicks);
  if (answer == bp::kMouseTrackReleased) s.released = true;
  if (state().sampled_press) {
    s.point = previous;
    take_packets(palette, previous, &s.point);
    return s;
  }
  const MixerVector at = MixerVector{float(h), float(v)} + window_offset(palette);
  // A mouse keeps the pressure, bearing and wheel of the sample before.
  s.point = MixerPoint(at.x, at.y, previous.pressure, previous.bearing, previous.wheel);
  return s;
}

MixerVector origin_of(const palette_rect_item* palette) {
  return {float(palette->rect.left), float(palette->rect.top)};
}

// The paint and smear press: lead-in, stroke, release.
uint8_t stroke(const palette_rect_item* palette, CColorMixToolBase& tool, MixerVector press,
               int channel) {
  MixerPad& pad = mixer_pad();
  const QDRect& view = palette->rect;
  const MixerVector start = pad.WindowToPad(view, press);
  if (pad.IsInside(start)) {
    const uint8_t status = mixer_lead_in(tool, start, channel);
    if (status != 0) return status;
  }
  // The first sample is the press's: a mouse's has no pressure.
  MixerPoint sample(press.x, press.y);
  if (state().sampled_press) take_packets(palette, sample, &sample, true);
  const MixerVector first = pad.WindowToPad(view, sample.xy());
  MixerPoint at(first.x, first.y, sample.pressure, sample.bearing, sample.wheel);
  if (!pad.IsInside(at.xy())) return 0;
  uint8_t status = tool.BeginStroke(pad, at, channel);
  if (status != 0) return status;
  for (;;) {
    const Sample s = next_sample(palette, sample);
    sample = s.point;
    const MixerVector p = pad.WindowToPad(view, sample.xy());
    at = MixerPoint(p.x, p.y, sample.pressure, sample.bearing, sample.wheel);
    if (s.released) break;
    if (pad.IsInside(p)) {
      status = tool.ContinueStroke(pad, at, channel);
      if (status != 0) return status;
    }
  }
  if (pad.IsInside(at.xy())) status = tool.EndStroke(pad, at, channel);
  if (status == 0) mixer_modified_flag() = true;
  return status;
}

// The sampling drags act on the first sample and on every one that moved.
template <typename F>
void sample_drag(const palette_rect_item* palette, MixerVector press, F act) {
  MixerPad& pad = mixer_pad();
  MixerVector previous{-1000, -1000};
  MixerPoint sample(press.x, press.y);
  for (bool released = false;;) {
    const MixerVector p = pad.WindowToPad(palette->rect, sample.xy());
    if (!(p == previous) && pad.IsInside(p)) act(p);
    previous = p;
    if (released) break;
    const Sample s = next_sample(palette, sample);
    sample = s.point;
    released = s.released;
  }
}

void pan_drag(const palette_rect_item* palette, MixerVector press) {
  MixerPad& pad = mixer_pad();
  pad.Panning() = 1;
  const float scale = pad.GetScale();
  const MixerVector range{
      float(kMixerPadSize) - float(palette->rect.right - palette->rect.left) / scale,
      float(kMixerPadSize) - float(palette->rect.bottom - palette->rect.top) / scale};
  MixerVector previous = press;
  MixerPoint sample(press.x, press.y);
  for (;;) {
    const Sample s = next_sample(palette, sample);
    // The space bar repeats while it is held; its keys are not for later.
    bp::FlushEvents(kKeyEvents);
    sample = s.point;
    const MixerVector now = sample.xy();
    MixerVector pan = pad.GetPan();
    const auto step = [](float value, float delta, float span) {
      if (span == 0) return value;
      return std::fmin(std::fmax(value + delta / span, 0.0f), 1.0f);
    };
    pan.x = step(pan.x, (previous.x - now.x) / scale, range.x);
    pan.y = step(pan.y, (previous.y - now.y) / scale, range.y);
    pad.SetPan(pan);
    previous = now;
    notify_data_source(kSourceMixerPaletteUpdate, 0, false);
    if (s.released) break;
  }
  pad.Panning() = 0;
  notify_data_source(kSourceMixerPaletteUpdate, 0, false);
}

void set_cursor(int32_t id) {
  SetCursorById(id, true, nullptr);
}

// --- The script command ---

bool parse_size_line(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int32_t value = 0;
  if (!read_int32_arg(&p, nullptr, &value, 0, -1) || !expect_end_of_line(&p)) {
    line->error = script_parse_state().error;
    return false;
  }
  records->assign(kSliderRecordBytes, 0);
  bp::StoreBE16(records->data(), uint16_t(kSliderRecordType));
  bp::StoreBE16(records->data() + 2, uint16_t(kMixerSizeParameter));
  bp::StoreBE32(records->data() + 4, kSliderRecordBytes);
  bp::StoreBE32(records->data() + 8, uint32_t(value));
  return true;
}

bool read_size_record(const uint8_t* bytes, size_t size, int32_t* value) {
  if (bytes == nullptr || size != kSliderRecordBytes || bp::LoadBE16(bytes) != kSliderRecordType ||
      (bp::LoadBE16(bytes + 2) & 0xFF) != uint16_t(kMixerSizeParameter) ||
      bp::LoadBE32(bytes + 4) != kSliderRecordBytes)
    return false;
  *value = int32_t(bp::LoadBE32(bytes + 8));
  return true;
}

bool print_size_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  int32_t value = 0;
  if (!read_size_record(bytes, size, &value)) return false;
  lines->push_back("mixer_brush_size_slider " + std::to_string(value));
  return true;
}

// A brush below one pixel paints nothing and one wider than the pad would
// ask for a scratch buffer of gigabytes: such a size is refused.
constexpr int32_t kSmallestSize = 1 << 16;
constexpr int32_t kLargestSize = kMixerPadSize << 16;

bool play_size_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  int32_t value = 0;
  if (!read_size_record(bytes, size, &value)) return false;
  if (value < kSmallestSize || value > kLargestSize) return false;
  set_mixer_brush_size_value(value);
  mixer_set_brush_size();
  notify_data_source(kSourceMixerBrushSize, value, false);
  record_brush_parameter32(kMixerSizeParameter, value);
  return true;
}

constexpr ScriptField kSizeField{.type = ScriptFieldType::kParameterReal,
                                 .minimum = 0.0,
                                 .maximum = 1.0,
                                 .label = 841,
                                 .step = 65536 / 100,
                                 .display_code = 27};

// --- Menu commands ---

void clear_pad() {
  mixer_modified_flag() = true;
  mixer_pad().Clear(true);
}

void change_background() {
  mixer_modified_flag() = true;
  MixerPad& pad = mixer_pad();
  const TVXStringUTF8 prompt = localized_string_or(1, 536, "Choose the mixer background");
  const char* text = prompt.UTF8CString();
  uint32_t chosen = 0;
  if (run_system_color_picker(pad.GetBackground() & 0x00FFFFFFu, &chosen,
                              text != nullptr ? text : ""))
    pad.SetBackground((chosen & 0x00FFFFFFu) | 0xFF000000u);
}

void toggle_subtractive() {
  mixer_modified_flag() = true;
  MixerPad& pad = mixer_pad();
  pad.Oil().ToggleSubtractive();
  pad.Smear().ToggleSubtractive();
  // The brush models that take colours from the pad follow the switch.
  notify_brush_model_color_changed();
}

void reset_swatches() {
  mixer_modified_flag() = true;
  mixer_swatches().ResetSwatches();
  notify_data_source(kSourceMixerSwatches, 0, false);
}

void toggle_dirty_brush() {
  const bool on = mixer_pad().ToggleDirtyBrush();
  notify_brush_model_color_changed();
  notify_data_source_state(kToggleUsePickupColour, on, false);
}

}  // namespace mixer_palette_detail

namespace mxp = mixer_palette_detail;
namespace bp = bw::platform;

uint8_t mixer_lead_in(CColorMixToolBase& tool, MixerVector press, int channel) {
  if (!CColorMixToolBase::ValidChannel(channel)) return 6;
  MixerPad& pad = mixer_pad();
  MixerVector delta = press - tool.channel(channel).last.xy();
  int32_t d = int32_t(delta.Length());
  if (d >= 6) {
    delta = delta.Normalised() * 5.0f;
    d = 5;
  }
  if (d == 0) return 0;
  for (int32_t i = 0; i <= d; ++i) {
    const MixerVector p = press - delta * (float(d - i) / float(d));
    const uint8_t status = tool.FeedPoint(pad, MixerPoint(p.x, p.y), channel);
    if (status != 0) return status;
  }
  return 0;
}

uint8_t mixer_mouse_down(const palette_rect_item* palette, QDPoint local, uint16_t modifiers,
                         int channel) {
  if (palette == nullptr) return 6;
  MixerPad& pad = mixer_pad();
  if (pad.EnsureReady() != 0) return 0;
  pad.SetView(palette);
  const MixerVector window = mxp::origin_of(palette) + MixerVector{float(local.h), float(local.v)};
  const int32_t mode = pad.GetMode();
  switch (mode) {
    case kMixerSampleColour:
      mxp::sample_drag(palette, window, [&](MixerVector p) {
        const int32_t x = std::clamp(mixer_round(p.x), 0, kMixerPadSize - 1);
        const int32_t y = std::clamp(mixer_round(p.y), 0, kMixerPadSize - 1);
        set_current_color(pad.ShownColourAt(x, y, true) & 0x00FFFFFFu, false);
      });
      return 0;
    case kMixerSampleArea:
      mxp::sample_drag(palette, window, [&](MixerVector p) { pad.SampleArea(p); });
      return 0;
    case kMixerZoom:
      if ((modifiers & (mxp::kModCommand | mxp::kModControl)) != 0)
        pad.ZoomOut();
      else
        pad.ZoomIn();
      return 0;
    case kMixerPan:
      mxp::pan_drag(palette, window);
      return 0;
    case kMixerPaint:
    case kMixerSmear: {
      uint16_t& busy = pad.Busy();
      const uint16_t was = busy;
      busy = 1;
      const uint8_t status = mxp::stroke(palette, mxp::tool_for_mode(mode), window, channel);
      busy = was;
      return status;
    }
    default:
      return 0;
  }
}

int32_t mixer_palette_click(const palette_rect_item* palette, const MixerPress& press) {
  if (palette == nullptr) return 0;
  // Pointer sampling starts at the press: with the pen on the tablet the
  // drags take its samples from the stroke input.
  namespace tools = Quarn::Brushwerk::Tools;
  tools::StrokeInput& input = tools::get_stroke_input();
  int32_t h = press.where.h, v = press.where.v;
  if (palette->window != nullptr)
    bp::LocalToGlobal(static_cast<bp::WindowRef>(palette->window), &h, &v);
  tools::stroke_input_sample(input, h, v, press.when);
  struct SampledPress {
    explicit SampledPress(bool sampled) { mxp::state().sampled_press = sampled; }
    ~SampledPress() { mxp::state().sampled_press = false; }
    SampledPress(const SampledPress&) = delete;
    SampledPress& operator=(const SampledPress&) = delete;
  } const sampled(input.tablet != nullptr && !input.pen_up);
  mixer_modified_flag() = true;
  const QDPoint local{int16_t(press.where.v - palette->rect.top),
                      int16_t(press.where.h - palette->rect.left)};
  if (bp::KeyIsDown(bp::kSpaceBarKeyCode)) {
    MixerPad& pad = mixer_pad();
    if ((press.modifiers & mxp::kModCommand) != 0) {
      const bool out = (press.modifiers & mxp::kModOption) != 0;
      mxp::set_cursor(out ? kMixerCursorZoomOut : kMixerCursorZoomIn);
      if (out)
        pad.ZoomOut();
      else
        pad.ZoomIn();
    } else {
      mxp::set_cursor(kMixerCursorPan);
      mxp::pan_drag(palette, {float(press.where.h), float(press.where.v)});
    }
    return 1;
  }
  return mixer_mouse_down(palette, local, press.modifiers, 0) == 0 ? 1 : 0;
}

int32_t mixer_cursor_for_mode() {
  switch (mixer_pad().GetMode()) {
    case kMixerPaint:
      return kMixerCursorPaint;
    case kMixerSmear:
      return kMixerCursorSmear;
    case kMixerSampleColour:
      return kMixerCursorSample;
    case kMixerSampleArea:
      return kMixerCursorSampleArea;
    case kMixerZoom:
      return (bp::CurrentModifiers() & mxp::kModCommand) != 0 ? kMixerCursorZoomOut
                                                              : kMixerCursorZoomIn;
    case kMixerPan:
      return kMixerCursorPan;
    default:
      return 0;
  }
}

int32_t mixer_adjust_cursor(uint16_t modifiers, bool space) {
  MixerPad& pad = mixer_pad();
  int32_t& saved = mxp::state().saved_mode;
  const int32_t current = pad.GetMode();
  int32_t chosen = (modifiers & mxp::kModOption) != 0 ? int32_t(kMixerSampleColour) : saved;
  int32_t cursor = 0;
  if ((modifiers & mxp::kModCommand) != 0) {
    const int32_t g = saved != kMixerNoMode ? saved : current;
    if (g == kMixerPaint) chosen = kMixerSmear;
    if (g == kMixerSmear) chosen = kMixerPaint;
  }
  if (space) {
    if ((modifiers & mxp::kModCommand) != 0) {
      chosen = kMixerZoom;
      cursor = (modifiers & mxp::kModOption) != 0 ? kMixerCursorZoomOut : kMixerCursorZoomIn;
    } else {
      chosen = kMixerPan;
    }
  }
  if (chosen != current && chosen != kMixerNoMode) {
    if (saved == kMixerNoMode) saved = current;
    pad.SetMode(chosen);
    if (chosen == saved) saved = kMixerNoMode;
  }
  return cursor != 0 ? cursor : mixer_cursor_for_mode();
}

int32_t mixer_adjust_cursor() {
  return mixer_adjust_cursor(bp::CurrentModifiers(), bp::KeyIsDown(bp::kSpaceBarKeyCode));
}

int32_t mixer_saved_mode() {
  return mxp::state().saved_mode;
}

int32_t mixer_control_press(float x, float y, int channel) {
  MixerPad& pad = mixer_pad();
  if (pad.EnsureReady() != 0) return 1;
  if (!pad.IsInside({x, y})) return 1;
  if (pad.GetMode() == kMixerSampleColour) {
    pad.SampleColourAt(x, y);
    return 1;
  }
  if (pad.GetMode() != kMixerPaint) return 1;
  uint16_t& busy = pad.Busy();
  const uint16_t was = busy;
  busy = 1;
  uint8_t status = mixer_lead_in(pad.Oil(), {x, y}, channel);
  if (status == 0) status = pad.Oil().BeginStroke(pad, MixerPoint(x, y, 1), channel);
  busy = was;
  return status != 0 ? 0 : 1;
}

int32_t mixer_control_drag(float x, float y, int channel) {
  MixerPad& pad = mixer_pad();
  if (!pad.IsInside({x, y})) return 1;
  if (pad.GetMode() == kMixerSampleColour) {
    pad.SampleColourAt(x, y);
    return 1;
  }
  if (pad.GetMode() != kMixerPaint) return 1;
  return pad.Oil().ContinueStroke(pad, MixerPoint(x, y, 1), channel) != 0 ? 0 : 1;
}

int32_t mixer_control_release(float x, float y, int channel) {
  MixerPad& pad = mixer_pad();
  if (pad.GetMode() != kMixerPaint) return 1;
  if (!pad.IsInside({x, y})) return 1;
  if (pad.Oil().EndStroke(pad, MixerPoint(x, y, 1), channel) != 0) return 0;
  mixer_modified_flag() = true;
  return 1;
}

int32_t mixer_brush_size() {
  return mxp::state().brush_size;
}

void set_mixer_brush_size_value(int32_t size) {
  mxp::state().brush_size = size;
}

void mixer_set_brush_size() {
  int32_t& size = mxp::state().brush_size;
  size = std::clamp(size, mxp::kSmallestSize, mxp::kLargestSize);
  MixerPad& pad = mixer_pad();
  pad.Oil().SetSize(float(size) / 65536.0f);
  pad.Smear().SetSize(float(size) / 65536.0f);
  notify_data_source(kSourceMixerBrushSize, size, true);
}

void register_mixer_commands() {
  namespace menus = mxp::menus;
  using menus::EntryArguments;
  const auto bind = [](std::string_view name, void (*action)()) {
    menus::register_named_entry_point(name, [action](const EntryArguments&) {
      action();
      return 0;
    });
  };
  bind("change_mixer_background", &mxp::change_background);
  bind("clear_mixer_pad", &mxp::clear_pad);
  bind("ReadMixerPad", [] { ReadMixerPad(""); });
  bind("save_mixer_pad", &SaveMixerPadAs);
  bind("ReadMixerSwatches", [] { ReadMixerSwatches(""); });
  bind("save_mixer_swatches", &SaveMixerColorsAs);
  bind("reset_mixer_colors", &mxp::reset_swatches);
  bind("toggle_dirty_brush_mode", &mxp::toggle_dirty_brush);
  bind("toggle_subtractive_mixing", &mxp::toggle_subtractive);
  menus::register_named_entry_point(
      "dirty_brush_mode", [](const EntryArguments&) { return mixer_pad().IsDirtyBrush() ? 1 : 0; });
  menus::register_named_entry_point("subtractive_mixing", [](const EntryArguments&) {
    return mixer_pad().Oil().IsSubtractive() ? 1 : 0;
  });

  // The palette controls of the mixer.
  menus::register_palette_control_case(
      "Mixer Palette Zoom In", [](const menus::PaletteControlValue&) { mixer_pad().ZoomIn(); });
  menus::register_palette_control_case(
      "Mixer Palette Zoom Out", [](const menus::PaletteControlValue&) { mixer_pad().ZoomOut(); });
  menus::register_palette_control_case("Set Mixer Brush Size",
                                       [](const menus::PaletteControlValue& v) {
                                         set_mixer_brush_size_value(v.number);
                                         mixer_set_brush_size();
                                       });
  // The "Mixer Tool" group's double click on the zoom tool shows the pad
  // at its own size again.
  menus::tool_group_double_click_table().bind("Mixer Tool", [](int16_t item) {
    if (item == kMixerZoom) mixer_pad().ResetZoom();
  });

  register_script_command_decl({.name = "mixer_brush_size_slider",
                                .parameter = mxp::kMixerSizeParameter,
                                .wide = true,
                                .fields = {&mxp::kSizeField, 1},
                                .entries = {.parse = &mxp::parse_size_line,
                                            .print = &mxp::print_size_record,
                                            .play = &mxp::play_size_record}});
}

void reset_mixer_palette_for_tests() {
  mxp::state() = mxp::PaletteState{};
}
