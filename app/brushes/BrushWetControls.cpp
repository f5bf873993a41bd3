#include "app/brushes/BrushWetControls.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "foundation/FixedPoint.h"
#include "foundation/NumberText.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "rip/OutlineRasteriser.h"

using namespace bw::scriptcore;

namespace {

constexpr int16_t wc_kWetFringePen = 35;
constexpr int16_t wc_kLastWetPen = 39;
constexpr int16_t wc_kTwoDimensionalWellIndex = 84;
constexpr int16_t wc_kMultiColorLoadingIndex = 166;
constexpr uint32_t wc_kTwoDimensionalWell = 0x40;
constexpr uint32_t wc_kMultiColorBrush = 0x200000;
constexpr int16_t wc_kWindDirectionLabel = 320;
constexpr double wc_kDegreesPerRadian = 57.29578;
constexpr uint32_t wc_kIndicatorGrey = 0x808080;
constexpr int32_t wc_kDeadZone = 3;

void wc_publish_state(int32_t id, bool on) {
  notify_data_source_flag(id, on);
}
void wc_enable_source(int32_t id, bool enabled) {
  enable_data_source(enabled, id, false);
}
void wc_notify_flag(int32_t id, bool flag) {
  notify_data_source_flag(id, flag);
}

void wc_set_flag(uint32_t flag, bool on) {
  if (on)
    current_brush_variant().behavior_flags |= flag;
  else
    current_brush_variant().behavior_flags &= ~flag;
}

}  // namespace

// --- Refresh ---

void refresh_watercolor_control_values() {
  BrushControlState& s = brush_control_state();
  const brush_variant& v = current_brush_variant();
  s.wetness = cell_from_field(v.wetness);
  s.pickup = cell_from_field(v.pickup);
  s.dry_rate = cell_from_field(v.dry_rate);
  s.evaporation_threshold = cell_from_field(v.evaporation_threshold);
  s.diffusion_amount = cell_from_field(v.diffusion_amount);
  s.capillary_factor = cell_from_field(v.capillary_factor);
  s.grain_soak_in = cell_from_field(v.grain_soak_in);
  s.diffuse_direction_amount = cell_from_field(v.diffuse_direction_amount);
}

void refresh_wet_fringe_control_values() {
  const brush_variant& v = current_brush_variant();
  const int32_t fringe = cell_from_field(v.wet_fringe);
  if (v.pen_type < wc_kWetFringePen || v.pen_type > wc_kLastWetPen) return;
  brush_control_state().post_diffuse = int32_t(uint32_t(int32_t(v.post_diffuse)) << 16);
  brush_control_state().wet_fringe = fringe;
}

void refresh_well_control_values() {
  BrushControlState& s = brush_control_state();
  brush_variant& v = current_brush_variant();
  s.resaturation = cell_from_field(v.resat);
  s.bleed = cell_from_field(v.bleed);
  if (v.tapering_resat > 1) v.tapering_resat = 0;
  if (v.tapering_resat == 1)
    s.dryout = cell_from_field(std::log(v.resat_taper_dist));
  else
    s.dryout = kDryoutOff;
}

void apply_dryout_taper(int32_t cell) {
  if (cell == kDryoutOff) {
    current_brush_variant().tapering_resat = 0;
    return;
  }
  current_brush_variant().tapering_resat = 1;
  current_brush_variant().resat_taper_dist = float(std::exp(cell * (1.0 / 65536.0)));
}

void redraw_current_document() {
  canvas* c = get_current_picture();
  if (c != nullptr) invalidate_picture_rect(c, c->bounds);
}

// --- The well switches ---

void set_two_dimensional_well(bool on) {
  wc_set_flag(wc_kTwoDimensionalWell, on);
  record_brush_parameter16(wc_kTwoDimensionalWellIndex, on ? 1 : 0);
  wc_publish_state(kSourceTwoDimensionalWell, on);
  wc_enable_source(kSourceMultiColorLoading, on);
}

void set_multi_color_brush_loading(bool on) {
  wc_set_flag(wc_kMultiColorBrush, on);
  record_brush_parameter16(wc_kMultiColorLoadingIndex, on ? 1 : 0);
  wc_publish_state(kSourceMultiColorLoading, on);
}

void format_resat_taper_distance(int32_t cell, unsigned char* text) {
  if (text == nullptr) return;
  const double distance = std::exp(cell * (1.0 / 65536.0));
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, distance, std::chars_format::fixed, 1);
  std::string s(buf, r.ptr);
  // "%4.1f" pads to four characters; the blanks are stripped again.
  for (char& c : s)
    if (c == '.') c = GetDecimalPoint();
  const size_t n = std::min<size_t>(s.size(), 255);
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, s.data(), n);
}

// --- Wind direction ---

int32_t wind_direction_degrees(float radians) {
  const float scaled = radians * float(wc_kDegreesPerRadian) * 65536.0f;
  int32_t fixed = 0x7fffffff;
  if (std::isfinite(scaled) && scaled < 2147483648.0f && scaled >= -2147483648.0f)
    fixed = static_cast<int32_t>(scaled);
  const int32_t degrees = int32_t((int64_t(fixed) + 0x8000) >> 16);
  return std::clamp(degrees, 0, 359);
}

// A text object draws its text as it is set, so the flag changes nothing.
void publish_wind_direction_text(bool /*flag*/) {
  std::string format = localized_string_or(400, 106, "%d\xC2\xB0").UTF8CString();
  // The entry's one "%d" takes the degrees; nothing else is interpreted.
  const std::string degrees =
      std::to_string(wind_direction_degrees(current_brush_variant().diffuse_direction));
  const size_t at = format.find("%d");
  if (at != std::string::npos)
    format.replace(at, 2, degrees);
  else
    format += degrees;
  publish_data_source_text(kSourceWindDirectionText, format);
}

void write_wind_direction_record(std::vector<uint8_t>* out) {
  append_record_int16(out, kWindDirectionRecordType);
  append_record_int16(out, 0);
  append_record_int32(out, kWindDirectionRecordSize);
  uint8_t angle[4];
  bw::platform::StoreBEFloat(angle, current_brush_variant().diffuse_direction);
  out->insert(out->end(), angle, angle + 4);
}

void record_wind_direction() {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kWindDirectionRecordType, 0, kWindDirectionRecordSize);
  const float angle = current_brush_variant().diffuse_direction;
  write(&angle, 4, 3);
}

namespace {

// The angle in radians, held to 0 .. 2 pi in single precision, and shown to
// the script editor as that real range.
constexpr ScriptField kWindDirectionFields[] = {
    {.type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = kWindDirectionMax,
     .label = wc_kWindDirectionLabel},
};
constexpr ScriptCommandDecl kWindDirectionCommands[] = {
    script_command(kWindDirectionRecordType, kWindDirectionFields),
};

bool wc_decode_wind_record(const uint8_t* bytes, size_t size, float* angle) {
  if (bytes == nullptr || size < size_t(kWindDirectionRecordSize)) return false;
  if (int16_t(bw::platform::LoadBE16(bytes)) != kWindDirectionRecordType) return false;
  if (int32_t(bw::platform::LoadBE32(bytes + 4)) != kWindDirectionRecordSize) return false;
  *angle = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 8));
  return true;
}

}  // namespace

std::span<const ScriptCommandDecl> wind_direction_field_commands() {
  return kWindDirectionCommands;
}

ScriptTextError parse_wind_direction_line(const std::string& line, std::vector<uint8_t>* record) {
  return parse_script_fields(kWindDirectionCommands[0], line, record);
}

bool print_wind_direction_record(const uint8_t* bytes, size_t size, std::string* line) {
  return print_script_fields(kWindDirectionCommands[0], bytes, size, line);
}

bool play_wind_direction_record(const uint8_t* bytes, size_t size) {
  float angle = 0;
  if (!wc_decode_wind_record(bytes, size, &angle)) return false;
  current_brush_variant().diffuse_direction = angle;
  wc_notify_flag(kSourceWindDirection, true);
  publish_wind_direction_text(true);
  return true;
}

bool list_wind_direction_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  return describe_script_fields(kWindDirectionCommands[0], bytes, size, base_position);
}

// --- The indicator ---

bool decode_wind_indicator_picture(const uint8_t* bytes, size_t size, WindIndicatorPicture* out) {
  if (bytes == nullptr || size < 8) return false;
  WindIndicatorPicture p;
  p.top = int16_t(bw::platform::LoadBE16(bytes));
  p.left = int16_t(bw::platform::LoadBE16(bytes + 2));
  p.bottom = int16_t(bw::platform::LoadBE16(bytes + 4));
  p.right = int16_t(bw::platform::LoadBE16(bytes + 6));
  if (p.width() <= 0 || p.height() <= 0) return false;
  const size_t count = size_t(p.width()) * size_t(p.height());
  if ((size - 8) / 4 < count) return false;
  p.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) p.pixels[i] = bw::platform::LoadBE32(bytes + 8 + 4 * i);
  *out = std::move(p);
  return true;
}

void wind_arrow_points(int32_t width, int32_t height, float angle, int32_t xs[7], int32_t ys[7]) {
  const double mx = width / 2.0, my = height / 2.0;
  const double fx = std::cos(angle) * (width - 1) / 2.0, fy = -std::sin(angle) * (height - 1) / 2.0;
  const double lx = 2.0 * std::sin(angle), ly = 2.0 * std::cos(angle);
  // (f along the shaft, l across it) of each point.
  const double k[7][2] = {{-0.75, -0.5}, {0.75, -0.5}, {0.75, -1.5}, {1.0, 0.0},
                          {0.75, 1.5},   {0.75, 0.5},  {-0.75, 0.5}};
  for (int i = 0; i < 7; ++i) {
    xs[i] = truncating_float_to_fixed(mx + k[i][0] * fx + k[i][1] * lx);
    ys[i] = truncating_float_to_fixed(my + k[i][0] * fy + k[i][1] * ly);
  }
}

void render_wind_indicator(WindIndicatorPicture* picture, float angle, uint32_t arrow_colour) {
  if (picture == nullptr) return;
  const int32_t w = picture->width(), h = picture->height();
  for (uint32_t& px : picture->pixels) px = (px & 0xFF000000u) | wc_kIndicatorGrey;
  int32_t xs[7], ys[7];
  wind_arrow_points(w, h, angle, xs, ys);
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int i = 0; i < 7; ++i) {
    left = std::min(left, xs[i] >> 16);
    top = std::min(top, ys[i] >> 16);
    right = std::max(right, (xs[i] >> 16) + 1);
    bottom = std::max(bottom, (ys[i] >> 16) + 1);
  }
  if (right <= 0 || bottom <= 0 || left >= w || top >= h) return;
  OutlineRasteriser rasteriser;
  rasteriser.begin(0, 0, w, h);
  rasteriser.add_polygon(xs, ys, 7);
  rasteriser.fill_pixels(picture->pixels.data(), w, h, arrow_colour);
  // The centre mark: M +- (3, 3).
  const int32_t mx = w * 32768, my = h * 32768, d = 3 * 65536;
  const int32_t cx[4] = {mx - d, mx + d, mx + d, mx - d};
  const int32_t cy[4] = {my - d, my - d, my + d, my + d};
  rasteriser.begin(0, 0, w, h);
  rasteriser.add_polygon(cx, cy, 4);
  rasteriser.fill_pixels(picture->pixels.data(), w, h, arrow_colour);
}

bool drag_wind_direction(int32_t width, int32_t height, int32_t dx, int32_t dy) {
  const double x = dx - width / 2.0, y = dy - height / 2.0;
  if (std::sqrt(x * x + y * y) < wc_kDeadZone) return false;
  double a = std::atan2(-y, x);
  if (a < 0) a += 6.283185307179586;
  const float angle = float(a);
  const float old = current_brush_variant().diffuse_direction;
  if (angle == old && !std::isnan(angle) && !std::isnan(old)) return false;
  current_brush_variant().diffuse_direction = angle;
  wc_notify_flag(kSourceWindDirection, true);
  publish_wind_direction_text(true);
  return true;
}

int16_t track_wind_direction_indicator(const WindIndicatorPicture& picture, int32_t item_left,
                                       int32_t item_top, int32_t mouse_x, int32_t mouse_y) {
  const int32_t w = picture.width(), h = picture.height();
  const int32_t px = mouse_x - item_left, py = mouse_y - item_top;
  if (px < 0 || py < 0 || px >= w || py >= h || picture.pixels.size() < size_t(w) * size_t(h))
    return 0;
  if ((picture.pixels[size_t(py) * size_t(w) + size_t(px)] >> 24) == 255) return 0;
  bw::platform::MouseTrack track;
  track.h = mouse_x;
  track.v = mouse_y;
  drag_wind_direction(w, h, px, py);
  while (bw::platform::track_mouse_location(&track)) {
    drag_wind_direction(w, h, track.h - item_left, track.v - item_top);
    if (track.released) break;
  }
  record_wind_direction();
  return 1;
}
