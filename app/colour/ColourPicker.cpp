#include "app/colour/ColourPicker.h"

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "app/colour/CurrentColours.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/selection/MaskChannels.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteProcedures.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFontResources.h"
#include "platform/os/fonts.h"
#include "platform/os/trig.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/tablet.h"
#include "rip/PackedColour.h"
#include "rip/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace colour_picker_detail {

namespace menus = Quarn::Brushwerk::Menus;
namespace bp = bw::platform;

enum : int16_t {
  kIdBackgroundColor = 4,
  kIdColorBlue = 103,
  kIdColorGreen = 104,
  kIdColorRed = 107,
  kIdCurrentColor = 136,
  kIdHsvSquare = 212,
};
// The command states that check "Display as RGB" and the info box's mode.
constexpr int16_t kConditionInfoPercent = 104;
constexpr int16_t kConditionSlidersHsv = 171;
constexpr int16_t kDropperCursor = 204;
// The full turn of the ring's angles (one more than 2 pi in 16.16 would
// round to; the ring's hue steps are measured against it).
constexpr int64_t kRingTurn = 411776;
constexpr int16_t kDrawPhase = 2;
constexpr int16_t kInfoTextSize = 9;

struct State {
  std::array<int32_t, 3> sliders{0, 0, 0};
  bool hsv = false;
  int16_t info_mode = kColorInfoPercent;
  bool tracking = false;
  uint32_t start_colour = 0;
  bool dropper_active = false;
  DocEventPosition dropper_last;
  bool dropper_masks = false;
};

State& state() {
  static State s;
  return s;
}

std::string general_text(const wchar_t* key) {
  return TVXStringUTF8(menus::general_label(key)).ToStdString();
}

uint32_t grey_of_low_byte(uint32_t c) {
  return (c & 0xFF) * 0x010101u;
}

bool mask_channel_edited() {
  return is_mask_channel_kind(current_channel_kind());
}

uint32_t paint_word(int index) {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  const uint32_t c = (index == 0 ? main : background) & 0x00FFFFFFu;
  return mask_channel_edited() ? grey_of_low_byte(c) : c;
}

int32_t block_width(const PixelBlockRef& b) {
  return b.bounds.right - b.bounds.left;
}
int32_t block_height(const PixelBlockRef& b) {
  return b.bounds.bottom - b.bounds.top;
}
bool block_usable(const PixelBlockRef& b) {
  return b.data != nullptr && block_width(b) > 0 && block_height(b) > 0;
}

uint32_t pixel(const PixelBlockRef& b, int32_t row, int32_t col) {
  uint32_t p = 0;
  std::memcpy(&p, b.data + (size_t(row) * size_t(block_width(b)) + size_t(col)) * 4, 4);
  return p;
}
void put_pixel(const PixelBlockRef& b, int32_t row, int32_t col, uint32_t p) {
  std::memcpy(b.data + (size_t(row) * size_t(block_width(b)) + size_t(col)) * 4, &p, 4);
}

// Only phase 2 draws, and a swatch is never dimmed.
bool begin_draw(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (dimmed != nullptr) *dimmed = false;
  return phase == kDrawPhase && block_usable(block);
}

// The engine's colour variability (host slot 50) while it is installed and
// active: the swatches then show colours as a stroke would vary them.
colour_proc_t active_swatch_hook() {
  const colour_proc_t hook = engine_host_store().colour_variability_proc;
  return hook != nullptr && hook(2, nullptr, nullptr) != 0 ? hook : nullptr;
}

// One varied colour of `c`, through the HLS form when the hook works on it;
// grey while a mask channel is edited.
uint32_t hook_colour(colour_proc_t hook, uint32_t c) {
  if (hook(1, nullptr, nullptr) != 0) {
    uint32_t hls = rgb_to_hls(c);
    if (hook(3, nullptr, &hls) != 0) c = hls_to_rgb(hls);
  } else {
    uint32_t varied = c;
    if (hook(3, nullptr, &varied) != 0) c = varied;
  }
  c &= 0x00FFFFFFu;
  return mask_channel_edited() ? grey_of_low_byte(c) : c;
}

// Drawing through the hook draws from the generator strokes vary their
// colours with; it is put back afterwards, so drawing a swatch does not
// change what the next stroke paints.
struct KeptRandomState {
  RandomStateA saved = random_state_a;
  KeptRandomState() = default;
  KeptRandomState(const KeptRandomState&) = delete;
  KeptRandomState& operator=(const KeptRandomState&) = delete;
  ~KeptRandomState() { random_state_a = saved; }
};

// The slot swatches: a two-pixel black frame for the edited slot, one
// pixel for the other; `split` shows the drag's start colour in the right
// half of the inner pixels. With `hook` the inner pixels are varied colours
// of `hooked` (and of `start`).
void draw_slot_swatch(const PixelBlockRef& block, uint32_t colour, bool edited, bool split,
                      uint32_t start, colour_proc_t hook = nullptr, uint32_t hooked = 0) {
  const int32_t rows = block_height(block);
  const int32_t n = block_width(block);
  const int32_t inner = std::max(0, n - 4);
  for (int32_t r = 0; r < rows; ++r) {
    const bool black_row = r == 0 || r == rows - 1 || (edited && (r == 1 || r == rows - 2));
    for (int32_t col = 0; col < n; ++col) {
      uint32_t p = colour;
      if (black_row || col == 0 || col == n - 1) {
        p = 0;
      } else if (col == 1 || col == n - 2) {
        p = edited ? 0 : colour;
      } else if (split && col - 2 >= inner / 2) {
        p = hook != nullptr ? hook_colour(hook, start) : start;
      } else if (hook != nullptr) {
        p = hook_colour(hook, hooked);
      }
      put_pixel(block, r, col, p);
    }
  }
}

void fill_block(const PixelBlockRef& block, uint32_t colour) {
  fill_pixel_rect(block, QDRect{0, 0, int16_t(block_height(block)), int16_t(block_width(block))},
                  colour);
}

std::string label_of(int16_t index, const char* fallback) {
  const std::string text = localized_system_string(1, index);
  return (text.empty() ? std::string(fallback) : text.substr(0, 1)) + ":";
}

// The info box's lines in black in the theme's font, each `v` its baseline
// below the block's top. Without the font the box stays blank.
void draw_info_text(const PixelBlockRef& block, const std::array<ColourInfoLine, 3>& lines) {
  const int32_t w = block_width(block), h = block_height(block);
  const int32_t face = bp::MatchFontFace(bp::FontFamilyName(bp::SystemFontFamily()), false, false);
  bp::FontSizeMetrics metrics;
  if (face < 0 || !bp::GetFontSizeMetrics(face, kInfoTextSize, metrics)) return;
  std::vector<uint32_t> words(size_t(w) * size_t(h));
  std::memcpy(words.data(), block.data, words.size() * 4);
  {
    bp::cg::Context context(words.data(), w, h, w * 4);
    if (!context.IsValid()) return;
    const bp::cg::ColorComponents black{0, 0, 0, 1};
    for (const ColourInfoLine& line : lines) {
      const double top = line.v - metrics.ascent;
      bp::draw_theme_text_line(&context, SystemStringToWString(line.label), kInfoTextSize,
                               line.label_h, top, black);
      bp::draw_theme_text_line(&context, SystemStringToWString(line.value), kInfoTextSize,
                               line.value_h, top, black);
    }
  }
  // The block's top byte is its transparency: every pixel stays opaque.
  for (uint32_t& p : words) p &= 0x00FFFFFFu;
  std::memcpy(block.data, words.data(), words.size() * 4);
}

// ---- Shared steps of the ring, triangle and bar drags ----

void begin_tracking() {
  if (!current_slot_edited()) return;
  State& s = state();
  s.tracking = true;
  const uint32_t rgb = current_colour_slot().rgb;
  s.start_colour = mask_channel_edited() ? grey_of_low_byte(rgb) : rgb;
}

// A sample's new HLS into the edited slot and out to everything that shows
// it; false when the colour stayed.
bool push_sample(uint32_t hls, bool ids_first) {
  if (hls == edited_colour_slot().hls) return false;
  if (ids_first) {
    notify_data_source_flag(kIdCurrentColor, true);
    notify_data_source_flag(kIdHsvSquare, true);
  }
  set_current_color_hls_unrecorded(hls, true);
  refresh_color_sliders();
  if (!ids_first) {
    notify_data_source_flag(kIdCurrentColor, true);
    notify_data_source_flag(kIdHsvSquare, true);
    notify_data_source(kIdCurrentColor, int32_t(edited_colour_slot().rgb), true);
  }
  return true;
}

void end_tracking(bool readouts) {
  State& s = state();
  if (s.tracking) {
    s.tracking = false;
    update_color_picker_controls(true, true);
  }
  if (readouts) publish_color_readouts(false);
  finish_current_colour_change();
  const bool current = current_slot_edited();
  record_color_command(current, current ? current_colour_slot().rgb : background_colour_slot().rgb);
}

bool inside(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// The press must hit an opaque pixel of the loaded picture.
bool press_hits(const PickerControl& c, const bp::EventRecord& e) {
  if (!inside(c.rect, e.h, e.v) || !block_usable(c.picture)) return false;
  const int32_t row = e.v - c.rect.top, col = e.h - c.rect.left;
  if (row >= block_height(c.picture) || col >= block_width(c.picture)) return false;
  return (pixel(c.picture, row, col) >> 24) != 0xFF;
}

// Runs `sample` on every pointer move until the button is released.
template <typename Sample>
void track_until_release(Sample sample) {
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  while (bp::TrackMouseLocation(&h, &v, &modifiers) != bp::kMouseTrackReleased) sample(h, v);
}

uint32_t with_hue(uint32_t hls, uint8_t hue) {
  return (hls & 0x00FFFFFFu) | uint32_t(hue) << 24;
}

// The whole part of v + 0.5, taken as a 16.16 number's whole part is (an
// arithmetic shift), so a marker lies as far below its centre as above it.
int32_t near_int(double v) {
  return int32_t(std::floor(v + 0.5));
}

// Row extent of the triangle (W - 1 at the right corner); half > 0.
int32_t triangle_extent(int32_t y, int32_t w, int32_t h) {
  const int32_t half = (h - 1) / 2;
  return y <= half ? (w - 1) * y / half : (w - 1) * (h - 1 - y) / half;
}

bool triangle_fits(int32_t w, int32_t h) {
  return w >= 2 && h >= 3 && h - 1 <= INT16_MAX;
}

// ---- Dropper ----

bool dropper_skips(bool brush_dropper) {
  return brush_dropper && !IsFeatureEnabled("Single-Color-Picker");
}

uint32_t sample_at(const DocEventContext& event) {
  canvas* document = event.document;
  if (document == nullptr) return edited_colour_slot().rgb;
  const auto x = int16_t(std::clamp(event.picture_where.h, -32767, 32767));
  const auto y = int16_t(std::clamp(event.picture_where.v, -32767, 32767));
  if (!state().dropper_masks) return get_composite_pixel(document, x, y) & 0x00FFFFFFu;
  if (!is_mask_channel_kind(current_channel_kind(document))) return 0;
  return (current_channel_value_wrapped(document, x, y) >> 24) * 0x010101u;
}

int32_t key_selector() {
  if (!bp::KeyIsDown(58)) return 0;
  if (bp::KeyIsDown(122)) return 1;
  return bp::KeyIsDown(120) ? 2 : 0;
}

void sample_into_edited(const DocEventContext& event) {
  const uint32_t rgb = sample_at(event);
  set_edited_colour_slot({rgb_to_hls(rgb), rgb});
  select_color_slot(key_selector());
}

// ---- The procedures as the palette kinds call them ----

ColourPickerItem* item_of(palette_obj* object) {
  return dynamic_cast<ColourPickerItem*>(object);
}

template <void (*Draw)(const PixelBlockRef&, int16_t, bool*)>
void draw_proc(palette_obj* object, const QDRect&, int16_t phase, bool* dimmed) {
  if (ColourPickerItem* item = item_of(object)) Draw(item->picker_item_pixels(), phase, dimmed);
}

PickerControl control_of(ColourPickerItem& item) {
  PickerControl c;
  c.rect = item.picker_item_rect();
  c.picture = item.picker_item_picture();
  if (const QDRect* marker = item.picker_item_marker()) c.marker = *marker;
  return c;
}

template <bool (*Track)(PickerControl&, const bp::EventRecord&)>
bool track_proc(palette_obj* object, const bp::EventRecord& event) {
  ColourPickerItem* item = item_of(object);
  if (item == nullptr) return false;
  PickerControl c = control_of(*item);
  return Track(c, event);
}

template <void (*Place)(PickerControl&)>
void marker_proc(palette_obj* object) {
  ColourPickerItem* item = item_of(object);
  if (item == nullptr || item->picker_item_marker() == nullptr) return;
  PickerControl c = control_of(*item);
  Place(c);
  *item->picker_item_marker() = c.marker;
}

void triangle_draw_proc(palette_obj* object, const QDRect&, int16_t, bool*) {
  ColourPickerItem* item = item_of(object);
  if (item == nullptr) return;
  PickerControl c = control_of(*item);
  render_color_triangle(c);
}

template <int Index>
void slider_attach(palette_obj* slider) {
  if (ColourPickerItem* item = item_of(slider))
    item->picker_slider_value_address(color_slider_value(Index));
}

template <int Index>
void slider_change(palette_obj*, int32_t value) {
  *color_slider_value(Index) = value;
  apply_color_sliders();
}

}  // namespace colour_picker_detail

namespace cpd = colour_picker_detail;

// ---- Swatches ----

void draw_current_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (!cpd::begin_draw(block, phase, dimmed)) return;
  const cpd::State& s = cpd::state();
  const cpd::KeptRandomState kept;
  cpd::draw_slot_swatch(block, cpd::paint_word(0), current_slot_edited(), s.tracking,
                        s.start_colour, cpd::active_swatch_hook(), current_colour_slot().rgb);
}

void draw_background_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (!cpd::begin_draw(block, phase, dimmed)) return;
  cpd::draw_slot_swatch(block, cpd::paint_word(1), colour_slot_edited() && !current_slot_edited(),
                        false, 0);
}

void draw_flat_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (cpd::begin_draw(block, phase, dimmed)) cpd::fill_block(block, cpd::paint_word(0));
}

void draw_variable_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (!cpd::begin_draw(block, phase, dimmed)) return;
  const colour_proc_t hook = cpd::active_swatch_hook();
  // Without the engine's colour variability every pixel is the colour.
  if (hook == nullptr) {
    cpd::fill_block(block, cpd::paint_word(0));
    return;
  }
  const cpd::KeptRandomState kept;
  const uint32_t rgb = current_colour_slot().rgb;
  for (int32_t r = 0; r < cpd::block_height(block); ++r)
    for (int32_t col = 0; col < cpd::block_width(block); ++col)
      cpd::put_pixel(block, r, col, cpd::hook_colour(hook, rgb));
}

void draw_color_info(const PixelBlockRef& block, int16_t phase, bool* dimmed) {
  if (!cpd::begin_draw(block, phase, dimmed)) return;
  cpd::fill_block(block, 0x00FFFFFFu);
  cpd::draw_info_text(block, color_info_lines());
}

std::array<ColourInfoLine, 3> color_info_lines() {
  const int16_t mode = cpd::state().info_mode;
  const ColourSlot slot = edited_colour_slot();
  static constexpr const char* kHls[3] = {"H", "S", "L"};
  static constexpr const char* kRgb[3] = {"R", "G", "B"};
  std::array<ColourInfoLine, 3> lines;
  for (int i = 0; i < 3; ++i) {
    ColourInfoLine& line = lines[size_t(i)];
    line.v = int16_t(10 + 9 * i);
    char text[16] = {};
    if (mode == kColorInfoPercent) {
      line.label = cpd::label_of(int16_t(160 + i), kHls[i]);
      const uint32_t byte = (slot.hls >> (24 - 8 * i)) & 0xFF;
      std::snprintf(text, sizeof text, "%-4s", (std::to_string(byte * 100 / 255) + "%").c_str());
    } else {
      line.label = cpd::label_of(int16_t(255 + i), kRgb[i]);
      const unsigned byte = (slot.rgb >> (16 - 8 * i)) & 0xFF;
      if (mode == kColorInfoDecimal)
        std::snprintf(text, sizeof text, "%-3u", byte);
      else
        std::snprintf(text, sizeof text, " %02X", byte);
    }
    line.value = text;
  }
  return lines;
}

int16_t color_info_mode() {
  return cpd::state().info_mode;
}

void cycle_color_info_mode(const bw::platform::EventRecord* event) {
  int16_t& mode = cpd::state().info_mode;
  const bool shift = event != nullptr && (event->modifiers & bw::platform::kModifierShift) != 0;
  if (shift && mode != kColorInfoHex) {
    mode = kColorInfoHex;
  } else {
    ++mode;
    if (mode >= kColorInfoHex) mode = kColorInfoPercent;
  }
  notify_data_source_flag(cpd::kIdCurrentColor, false);
  notify_data_source_flag(cpd::kIdHsvSquare, false);
  cpd::menus::UpdateCommandControls(cpd::kConditionInfoPercent, mode == kColorInfoPercent ? 1 : 0);
}

// ---- Ring, triangle, bar ----

uint8_t hue_ring_hue(int32_t h, int32_t v, int32_t ch, int32_t cv) {
  int64_t theta = FixATan2(h - ch, cv - v);
  if (theta < 0) theta += cpd::kRingTurn;
  const int64_t f = theta * 65536 / cpd::kRingTurn;
  const int64_t q = ((f + 128) >> 8) & 0xFF;
  return uint8_t((-q - 64) & 0xFF);
}

TriangleSample triangle_sample(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!cpd::triangle_fits(w, h)) return {};
  const int32_t half = (h - 1) / 2;
  const int64_t w1 = w - 1;
  const auto ratio = [](int32_t n, int32_t d) {
    return int64_t(FixRatio(int16_t(std::clamp(n, -32767, 32767)), int16_t(d)));
  };
  if (x <= 0) {
    if (y <= 0) return {0, 255};
    if (y >= h - 1) return {0, 0};
    return {0, uint8_t(255 - ratio(y, h - 1) / 257)};
  }
  const bool upper = y <= half;
  const int32_t ye = upper ? y : h - 1 - y;  // distance from the nearer tip
  if (w1 * ye - int64_t(x) * half >= 0) {
    const int64_t extent = ratio(ye, half) * w1;
    const auto s = uint8_t(std::min<int64_t>(255, (int64_t(x) << 16) * 65536 / extent / 257));
    const auto l = int64_t(ratio(ye, h - 1) / 257);
    return {s, uint8_t(upper ? 255 - l : l)};
  }
  // Beyond the edge: projected onto it.
  const double t = std::trunc(double(int64_t(ye) * half + x * w1) /
                              double(w1 * w1 + int64_t(half) * half) * 65536.0);
  if (t <= 0) return {0, uint8_t(upper ? 255 : 0)};
  if (t >= 65536) return {255, 128};
  const auto l = int64_t(t) / 2 / 257;
  return {255, uint8_t(upper ? 255 - l : l)};
}

uint8_t hue_bar_hue(const QDRect& rect, int32_t h, int32_t v) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const bool horizontal = height < width;
  const int32_t length = horizontal ? width : height;
  if (length <= 1) return 0;
  const int32_t p = std::clamp(horizontal ? h - rect.left : v - rect.top, 0, length - 1);
  return uint8_t(p * 255 / (length - 1));
}

bool track_hue_ring(PickerControl& control, const bw::platform::EventRecord& event) {
  if (!cpd::press_hits(control, event)) return false;
  const int32_t cx = (control.rect.left + control.rect.right) / 2;
  const int32_t cy = (control.rect.top + control.rect.bottom) / 2;
  cpd::begin_tracking();
  int last = -1;
  const auto sample = [&](int32_t h, int32_t v, int32_t ch, int32_t cv) {
    const uint8_t hue = hue_ring_hue(h, v, ch, cv);
    if (hue == last) return;
    last = hue;
    cpd::push_sample(cpd::with_hue(edited_colour_slot().hls, hue), false);
  };
  sample(event.h, event.v, cx - 1, cy - 1);
  cpd::track_until_release([&](int32_t h, int32_t v) { sample(h, v, cx, cy); });
  cpd::end_tracking(true);
  return true;
}

bool track_color_triangle(PickerControl& control, const bw::platform::EventRecord& event) {
  if (!cpd::press_hits(control, event)) return false;
  const int32_t w = cpd::block_width(control.picture), h = cpd::block_height(control.picture);
  cpd::begin_tracking();
  const auto sample = [&](int32_t ph, int32_t pv) {
    const TriangleSample s =
        triangle_sample(ph - control.rect.left - 1, pv - control.rect.top - 1, w, h);
    const uint32_t hls = edited_colour_slot().hls;
    cpd::push_sample(
        (hls & 0xFF0000FFu) | uint32_t(s.saturation) << 16 | uint32_t(s.lightness) << 8, true);
  };
  sample(event.h, event.v);
  cpd::track_until_release(sample);
  cpd::end_tracking(false);
  return true;
}

bool track_hue_bar(PickerControl& control, const bw::platform::EventRecord& event) {
  if (!cpd::press_hits(control, event)) return false;
  cpd::begin_tracking();
  int last = -1;
  const auto sample = [&](int32_t h, int32_t v) {
    const uint8_t hue = hue_bar_hue(control.rect, h, v);
    if (hue == last) return;
    last = hue;
    cpd::push_sample(cpd::with_hue(edited_colour_slot().hls, hue), false);
  };
  sample(event.h, event.v);
  cpd::track_until_release(sample);
  cpd::state().tracking = false;
  if (current_slot_edited()) update_color_picker_controls(true, true);
  finish_current_colour_change();
  const bool current = current_slot_edited();
  record_color_command(current, current ? current_colour_slot().rgb : background_colour_slot().rgb);
  return true;
}

namespace colour_picker_detail {
void centre_marker(QDRect& marker, int32_t x, int32_t y) {
  const int32_t width = marker.right - marker.left, height = marker.bottom - marker.top;
  marker.left = int16_t(x - width / 2);
  marker.top = int16_t(y - height / 2);
  marker.right = int16_t(marker.left + width);
  marker.bottom = int16_t(marker.top + height);
}
}  // namespace colour_picker_detail

void place_hue_ring_marker(PickerControl& control) {
  const QDRect& r = control.rect;
  const int64_t hue = edited_colour_slot().hls >> 24;
  const int64_t q = (-hue - 64) & 0xFF;
  const auto theta = int32_t(q * 256 * cpd::kRingTurn / 65536);
  // The radii in whole pixels: half the size, rounded down, less 9.
  const int32_t rx = (r.right - r.left) / 2 - 9;
  const int32_t ry = (r.bottom - r.top) / 2 - 9;
  // 2.30 fractions shifted into 16.16, as the marker was always placed.
  const double cosine = double(FracCos(theta) >> 14) / 65536.0;
  const double sine = double(FracSin(theta) >> 14) / 65536.0;
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  cpd::centre_marker(control.marker, cx - 1 + cpd::near_int(cosine * rx),
                     cy - cpd::near_int(sine * ry));
}

void place_triangle_marker(PickerControl& control) {
  const int32_t w = cpd::block_width(control.picture), h = cpd::block_height(control.picture);
  if (!cpd::triangle_fits(w, h)) return;
  const ColourSlot slot = edited_colour_slot();
  const auto s = int16_t((slot.hls >> 16) & 0xFF), l = int16_t((slot.hls >> 8) & 0xFF);
  const int32_t y = cpd::near_int((h - 1) * (1.0 - FixRatio(l, 255) / 65536.0));
  const int32_t x = cpd::near_int(FixRatio(s, 255) / 65536.0 * cpd::triangle_extent(y, w, h));
  cpd::centre_marker(control.marker, control.rect.left + x, control.rect.top + y);
}

void place_hue_bar_marker(PickerControl& control) {
  const QDRect& r = control.rect;
  QDRect& m = control.marker;
  const int32_t hue = int32_t(edited_colour_slot().hls >> 24);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  const int32_t mw = m.right - m.left, mh = m.bottom - m.top;
  if (height < width) {
    m.left = int16_t(r.left + (hue * width >> 8) - mw / 2);
    m.top = int16_t(r.bottom - 4);
  } else {
    m.top = int16_t(r.top + (hue * height >> 8) - mh / 2);
    m.left = int16_t(r.left + width / 2 - mw / 2 - 1);
  }
  m.right = int16_t(m.left + mw);
  m.bottom = int16_t(m.top + mh);
}

bool render_color_triangle(PickerControl& control) {
  const PixelBlockRef& p = control.picture;
  if (!cpd::block_usable(p)) return false;
  const int32_t w = cpd::block_width(p), h = cpd::block_height(p);
  // A picture of fewer than three rows has no triangle (its half height
  // would be 0).
  if (!cpd::triangle_fits(w, h)) return false;
  const uint32_t hue = edited_colour_slot().hls & 0xFF000000u;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t e = std::min(cpd::triangle_extent(y, w, h), w - 1);
    const uint32_t l = uint32_t(255 * (h - 1 - y) / (h - 1)) << 8;
    for (int32_t x = 0; x <= e; ++x) {
      const uint32_t s = e == 0 ? 0 : uint32_t(x * 255 / e);
      cpd::put_pixel(p, y, x, hls_to_rgb(hue | s << 16 | l) & 0x00FFFFFFu);
    }
  }
  return true;
}

bool current_colour_tracking() {
  return cpd::state().tracking;
}
uint32_t tracking_start_colour() {
  return cpd::state().start_colour;
}

// ---- Sliders ----

int32_t* color_slider_value(int index) {
  return &cpd::state().sliders[size_t(std::clamp(index, 0, 2))];
}

void apply_color_sliders() {
  const cpd::State& s = cpd::state();
  uint32_t c[3];
  for (size_t i = 0; i < 3; ++i)
    c[i] = uint32_t(std::clamp((int64_t(s.sliders[i]) + 0x8000) >> 16, int64_t(0), int64_t(255)));
  if (s.hsv)
    set_current_color_hls(c[0] << 24 | c[1] << 16 | c[2] << 8, true);
  else
    set_current_color(c[0] << 16 | c[1] << 8 | c[2], true);
}

void set_slider_mode(bool hsv) {
  cpd::state().hsv = hsv;
  cpd::menus::UpdateCommandControls(cpd::kConditionSlidersHsv, hsv ? 1 : 0);
  const int16_t base = hsv ? 202 : 205;
  static constexpr int16_t kIds[3] = {cpd::kIdColorRed, cpd::kIdColorGreen, cpd::kIdColorBlue};
  for (int i = 0; i < 3; ++i) {
    unsigned char text[256] = {};
    unsigned char strings[256] = {};
    const std::string a = localized_system_string(400, int16_t(base + i));
    const std::string b = localized_system_string(400, int16_t(base + 10 + i));
    text[0] = uint8_t(std::min<size_t>(a.size(), 255));
    std::memcpy(text + 1, a.data(), text[0]);
    strings[0] = uint8_t(std::min<size_t>(b.size(), 255));
    std::memcpy(strings + 1, b.data(), strings[0]);
    set_data_source_text(kIds[i], text);
    set_data_source_strings(kIds[i], strings);
  }
  refresh_color_sliders();
}

bool is_slider_mode_hsv() {
  return cpd::state().hsv;
}

void refresh_color_sliders() {
  if (!colour_slot_edited()) return;
  cpd::State& s = cpd::state();
  ColourSlot slot = edited_colour_slot();
  if (s.hsv)
    slot.rgb = hls_to_rgb(slot.hls);
  else
    slot.hls = rgb_to_hls(slot.rgb);
  set_edited_colour_slot(slot);
  publish_bound_colours(slot);
  const uint32_t c[3] = {
      s.hsv ? slot.hls >> 24 : (slot.rgb >> 16) & 0xFF,
      s.hsv ? (slot.hls >> 16) & 0xFF : (slot.rgb >> 8) & 0xFF,
      s.hsv ? (slot.hls >> 8) & 0xFF : slot.rgb & 0xFF,
  };
  static constexpr int16_t kIds[3] = {cpd::kIdColorRed, cpd::kIdColorGreen, cpd::kIdColorBlue};
  for (size_t i = 0; i < 3; ++i) {
    const auto value = int32_t(c[i] << 16);
    if (s.sliders[i] == value) continue;
    s.sliders[i] = value;
    notify_data_source(kIds[i], value, false);
  }
}

// ---- Dropper ----

void dropper_begin(const DocEventContext& event, bool brush_dropper) {
  cpd::State& s = cpd::state();
  s.dropper_active = true;
  s.dropper_last = event.where;
  if (cpd::dropper_skips(brush_dropper)) {
    set_saved_dab_position(uint32_t(event.picture_where.v & 0xFFFF) << 16 |
                           uint32_t(event.picture_where.h & 0xFFFF));
    return;
  }
  SetCursorById(cpd::kDropperCursor, false, nullptr);
  constexpr uint32_t kKeys = bw::platform::kModifierCommand | bw::platform::kModifierShift |
                             bw::platform::kModifierOption | bw::platform::kModifierControl;
  s.dropper_masks = (event.modifiers & kKeys) == bw::platform::kModifierShift;
  cpd::sample_into_edited(event);
}

void dropper_track_sample(const DocEventContext& event, bool brush_dropper) {
  cpd::State& s = cpd::state();
  if (event.where.h == s.dropper_last.h && event.where.v == s.dropper_last.v) return;
  s.dropper_last = event.where;
  if (!cpd::dropper_skips(brush_dropper)) cpd::sample_into_edited(event);
}

void dropper_finish(const DocEventContext&, bool brush_dropper) {
  cpd::state().dropper_active = false;
  if (cpd::dropper_skips(brush_dropper)) return;
  const bool current = current_slot_edited();
  record_color_command(current, current ? current_colour_slot().rgb : background_colour_slot().rgb);
}

void sample_colour_at_event(const DocEventContext* event, bool from_clone_source) {
  if (event == nullptr) return;
  DocEventContext at = *event;
  if (from_clone_source)
    if (auto* source = dynamic_cast<canvas*>(engine_host_store().clone_source)) {
      at.document = source;
      // The clone source's point that the brush would paint from here.
      const auto h = int16_t(std::clamp(event->picture_where.h, -32767, 32767));
      const auto v = int16_t(std::clamp(event->picture_where.v, -32767, 32767));
      int16_t sh = h, sv = v;
      map_clone_pixel(h, v, &sh, &sv);
      at.picture_where.h = sh;
      at.picture_where.v = sv;
    }
  dropper_begin(at, false);
  dropper_finish(at, false);
}

bool dropper_active() {
  return cpd::state().dropper_active;
}

// ---- Registration ----

void register_colour_picker_procedures() {
  namespace menus = cpd::menus;
  menus::ProcedureTable<menus::RectDrawProc>& draw = menus::rect_program_draw_table();
  draw.bind("Current Color", &cpd::draw_proc<&draw_current_color_swatch>);
  draw.bind("Background Color", &cpd::draw_proc<&draw_background_color_swatch>);
  draw.bind("Flat Color", &cpd::draw_proc<&draw_flat_color_swatch>);
  draw.bind("Variable Color", &cpd::draw_proc<&draw_variable_color_swatch>);
  // "HSV Square" shares its id with "Current Color 2".
  draw.bind("HSV Square", &cpd::draw_proc<&draw_color_info>);

  menus::ProcedureTable<menus::RectClickProc>& click = menus::rect_program_click_table();
  click.bind("Set Current Color", [](palette_obj*, const bw::platform::EventRecord&) {
    return make_current_color_edited();
  });
  click.bind("Set Background Color", [](palette_obj*, const bw::platform::EventRecord&) {
    return make_background_color_edited();
  });
  click.bind("Toggle HSV RGB Square", [](palette_obj*, const bw::platform::EventRecord& e) {
    cycle_color_info_mode(&e);
    return true;
  });
  click.bind("Show Color Palette",
             [](palette_obj*, const bw::platform::EventRecord&) { return true; });
  menus::rect_program_double_click_table().bind("Set Current Color", [] { pick_current_color(); });
  menus::rect_program_double_click_table().bind("Set Background Color",
                                                [] { pick_background_color(); });

  menus::ProcedureTable<menus::RectClickProc>& masked = menus::masked_24_bit_click_table();
  masked.bind("Color Hue Ring", &cpd::track_proc<&track_hue_ring>);
  masked.bind("Color Triangle", &cpd::track_proc<&track_color_triangle>);
  masked.bind("Horizontal Hue Picker", &cpd::track_proc<&track_hue_bar>);
  masked.bind("Swap Colors", [](palette_obj*, const bw::platform::EventRecord&) {
    swap_colors();
    return true;
  });
  menus::ProcedureTable<menus::RefreshProc>& markers = menus::masked_24_bit_refresh_table();
  markers.bind("Color Hue Ring", &cpd::marker_proc<&place_hue_ring_marker>);
  markers.bind("Color Triangle", &cpd::marker_proc<&place_triangle_marker>);
  markers.bind("Horizontal Hue Picker", &cpd::marker_proc<&place_hue_bar_marker>);
  menus::masked_24_bit_draw_table().bind("Color Triangle", &cpd::triangle_draw_proc);

  menus::slider_attach_table().bind("Set Red", &cpd::slider_attach<0>);
  menus::slider_attach_table().bind("Set Green", &cpd::slider_attach<1>);
  menus::slider_attach_table().bind("Set Blue", &cpd::slider_attach<2>);
  menus::slider_change_table().bind("Set Red", &cpd::slider_change<0>);
  menus::slider_change_table().bind("Set Green", &cpd::slider_change<1>);
  menus::slider_change_table().bind("Set Blue", &cpd::slider_change<2>);

  // The colours palette's menu item "Display as HSV" / "Display as RGB"
  // clicks the info box, with the menu record's modifier keys.
  menus::register_named_entry_point("toggle_hsv_rgb_square", [](const menus::EntryArguments& a) {
    bw::platform::EventRecord event;
    event.modifiers = uint16_t(a.number(0));
    cycle_color_info_mode(&event);
    return int32_t{0};
  });
  menus::register_named_entry_point(
      "color_square_mode", [](const menus::EntryArguments&) { return int32_t(color_info_mode()); });
  menus::set_condition_provider(cpd::kConditionInfoPercent, [] {
    return int16_t(cpd::state().info_mode == kColorInfoPercent ? 1 : 0);
  });
  menus::set_condition_provider(cpd::kConditionSlidersHsv,
                                [] { return int16_t(cpd::state().hsv ? 1 : 0); });
  // The items say what choosing them shows next.
  menus::set_label_provider(cpd::kConditionInfoPercent, [](int16_t) {
    const int16_t mode = cpd::state().info_mode;
    return cpd::general_text(
        mode == kColorInfoDecimal || mode == kColorInfoHex ? L"Display as HSV" : L"Display as RGB");
  });
  menus::set_label_provider(cpd::kConditionSlidersHsv, [](int16_t) {
    return cpd::general_text(cpd::state().hsv ? L"Display as RGB" : L"Display as HSV");
  });
  // The colour set's "Display as RGB" item switches the colour values
  // between the two forms.
  menus::register_named_entry_point("set_hsv_display", [](const menus::EntryArguments& a) {
    set_slider_mode(a.number(0) != 0);
    return int32_t{1};
  });
  menus::register_named_entry_point("hsv_display", [](const menus::EntryArguments&) {
    return int32_t(cpd::state().hsv ? 1 : 0);
  });
}

void reset_colour_picker_for_tests() {
  cpd::state() = cpd::State{};
}
