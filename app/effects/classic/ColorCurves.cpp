#include "app/effects/classic/ColorCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/BrightnessContrast.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace color_curves_detail {

using namespace bw::scriptcore;

ColorCurve g_curves[4];
CurveEditorState g_editor;

// FixRatio: the 16.16 quotient of two integers.
int32_t fix_ratio(int32_t a, int32_t b) {
  if (b == 0) return a >= 0 ? INT32_MAX : INT32_MIN;
  return int32_t((int64_t(a) << 16) / b);
}

void set_fraction_and_level(ColorCurve* c, int i, double t) {
  c->fraction[i] = int32_t(std::trunc(t * 65536.0 + 0.5));
  c->level[i] = int16_t(std::trunc(t * 255.0 + 0.5));
}

// The lane of the display tables each curve feeds: blue 0, green 1, red 2.
constexpr int kLaneOfCurve[3] = {2, 1, 0};

constexpr size_t kTableBytes = 256;
constexpr size_t kRecordSize = 8 + 4 * kTableBytes;
constexpr size_t kHexBytesPerLine = 32;

const uint8_t* table_of(int index) {
  return index < 3 ? display_tone_table(kLaneOfCurve[index]) : tone_curve_table();
}
uint8_t* writable_table_of(int index) {
  return index < 3 ? display_tone_table(kLaneOfCurve[index]) : tone_curve_table();
}

bool parse_correct_colors(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* c = line->line.c_str() + line->cursor;
  if (line_end_error(&c) != ScriptTextError::kNone)
    return fail_script_line(line, ScriptTextError::kTextLeft);
  std::vector<uint8_t> tables;
  for (int t = 0; t < 4; ++t)
    if (!read_hex_data_lines(line, kTableBytes, &tables)) return false;
  if (records == nullptr) return true;
  std::vector<uint8_t> r(8, 0);
  bw::platform::StoreBE16(r.data(), uint16_t(kRecordCorrectColors));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(kRecordSize));
  r.insert(r.end(), tables.begin(), tables.end());
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_correct_colors(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size != kRecordSize) return false;
  lines->push_back("correct_colors");
  write_hex_data_lines(bytes + 8, 4 * kTableBytes, lines, kHexBytesPerLine);
  return true;
}

bool play_correct_colors(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size != kRecordSize) return false;
  for (int t = 0; t < 4; ++t)
    std::memcpy(writable_table_of(t), bytes + 8 + size_t(t) * kTableBytes, kTableBytes);
  set_tone_tables_identity(false);
  const Status done = brightness_contrast_kernel(kRecordCorrectColors);
  if (done.cancelled()) {
    clear_user_cancelled();
    reset_tone_tables();
    return false;
  }
  if (done.ok()) write_effect_record(kRecordCorrectColors, bytes + 8, int32_t(4 * kTableBytes));
  reset_brightness_contrast();
  if (canvas* document = get_current_picture())
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  if (done.ok()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordCorrectColors, {},
                   {.parse = &parse_correct_colors,
                    .print = &print_correct_colors,
                    .describe = [](const uint8_t*, size_t, int32_t) { return true; },
                    .play = &play_correct_colors});

// A natural cubic spline through (x_k, y_k), k = 0..4, evaluated at x.
double natural_spline(const double x[5], const double y[5], double at) {
  double h[4], alpha[5] = {}, l[5], mu[5], z[5], c[5], b[4], d[4];
  for (int i = 0; i < 4; ++i) h[i] = x[i + 1] - x[i];
  for (int i = 1; i < 4; ++i)
    alpha[i] = 3.0 / h[i] * (y[i + 1] - y[i]) - 3.0 / h[i - 1] * (y[i] - y[i - 1]);
  l[0] = 1.0;
  mu[0] = z[0] = 0.0;
  for (int i = 1; i < 4; ++i) {
    l[i] = 2.0 * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
    mu[i] = h[i] / l[i];
    z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
  }
  l[4] = 1.0;
  z[4] = c[4] = 0.0;
  for (int j = 3; j >= 0; --j) {
    c[j] = z[j] - mu[j] * c[j + 1];
    b[j] = (y[j + 1] - y[j]) / h[j] - h[j] * (c[j + 1] + 2.0 * c[j]) / 3.0;
    d[j] = (c[j + 1] - c[j]) / (3.0 * h[j]);
  }
  // The interval, by bisection.
  int lo = 0, hi = 4;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (at < x[mid])
      hi = mid;
    else
      lo = mid;
  }
  const double dx = at - x[lo];
  return y[lo] + b[lo] * dx + c[lo] * dx * dx + d[lo] * dx * dx * dx;
}

}  // namespace color_curves_detail

namespace ccd = color_curves_detail;

ColorCurve* color_curves() {
  return ccd::g_curves;
}
CurveEditorState& curve_editor_state() {
  return ccd::g_editor;
}

void init_color_curve(ColorCurve* curve) {
  *curve = ColorCurve{};
  for (int i = 0; i < 256; ++i) {
    curve->level[i] = int16_t(i);
    curve->fraction[i] = ccd::fix_ratio(i, 255);
  }
}

void reset_color_curves() {
  for (ColorCurve& c : ccd::g_curves) init_color_curve(&c);
  ccd::g_editor.bend_level = -1;
  build_tone_tables_from_curves();
}

void compute_gamma_contrast_curve(ColorCurve* curve) {
  const double a = (curve->contrast - 50) * 0.02772;
  const double b = (curve->gamma - 50) * 0.02772;
  if (a == 0.0 && b == 0.0) {
    const ColorCurve kept = *curve;
    init_color_curve(curve);
    curve->gamma = kept.gamma;
    curve->contrast = kept.contrast;
    std::memcpy(curve->knots, kept.knots, sizeof curve->knots);
    return;
  }
  const double p = std::exp(a);
  const double q = std::exp(-b);
  double x = 0.0;
  for (int i = 0; i < 256; ++i) {
    const double y = std::pow(x, q);
    const double t =
        y < 0.5 ? 0.5 * std::pow(2.0 * y, p) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - y), p);
    ccd::set_fraction_and_level(curve, i, t);
    // Accumulated by repeated addition, as the curve always was.
    x += 0.00392156862745098;
  }
}

void set_curve_segment(int channel, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (channel < 0 || channel > 3 || x0 == x1) return;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  x0 = std::clamp(x0, 0, 255);
  x1 = std::clamp(x1, 0, 255);
  ColorCurve& c = ccd::g_curves[channel];
  const int32_t slope = ccd::fix_ratio(y1 - y0, x1 - x0);
  int64_t v = int64_t(y0) * 65536;
  for (int32_t x = x0; x <= x1; ++x) {
    c.level[x] = int16_t(std::clamp<int64_t>((v + 32768) >> 16, 0, 255));
    c.fraction[x] = int32_t(std::trunc(double(v) / 16711680.0 * 65536.0));
    v += slope;
  }
}

void curves_from_black_white_points() {
  const CurveEditorState& e = ccd::g_editor;
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = 16 - 8 * channel;  // red byte 2, green 1, blue 0
    const int32_t b = int32_t((e.black_point >> shift) & 0xFF);
    const int32_t w = int32_t((e.white_point >> shift) & 0xFF);
    if (b > 0) set_curve_segment(channel, 0, 0, b, 0);
    set_curve_segment(channel, b, 0, w, 255);
    if (w < 255) set_curve_segment(channel, w, 255, 255, 255);
  }
  build_tone_tables_from_curves();
}

bool find_black_white_points(Status* status) {
  EffectTarget t;
  Status ignored;
  if (status == nullptr) status = &ignored;
  if (!resolve_effect_target(false, &t, status)) return false;
  const int32_t width = t.rect.right - t.rect.left;
  const int32_t height = t.rect.bottom - t.rect.top;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max(width, 0)));
  } catch (const std::bad_alloc&) {
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    return false;
  }
  int64_t counts[3][256] = {};
  int64_t n = 0;
  TilePicture* pixels = colour_plane_of(t.target);
  // A large target takes a while: the watch, and the progress dialog
  // whose cancel does not stop a scan that changes nothing.
  SetCursorById(kWatchCursorId, false, nullptr);
  ProgressScope progress(localized_string_or(1, kFindPointsProgressEntry, "").ToStdString());
  bool served = true;
  for (int32_t y = t.rect.top; y < t.rect.bottom && served; ++y) {
    served = ReadPictureRow(pixels, y, t.rect.left, width, row.data());
    if (!served) break;
    for (uint32_t p : row) {
      ++counts[0][(p >> 16) & 0xFF];
      ++counts[1][(p >> 8) & 0xFF];
      ++counts[2][p & 0xFF];
    }
    n += width;
    progress.update(int64_t(y) - t.rect.top + 1, int64_t(height), false);
  }
  if (!served) {
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    return false;
  }
  if (n == 0) return false;
  // Below 200 pixels the 0.5 % threshold would be 0, which no level passes
  // (the points would collapse onto white): the darkest and lightest levels
  // present are taken instead.
  const int64_t g = std::max<int64_t>(n / 200, 1);
  uint32_t black = 0, white = 0;
  for (int channel = 0; channel < 3; ++channel) {
    int64_t running = 0;
    int level_white = 255;
    for (int level = 255; level >= 1; --level) {
      if (running < g) level_white = level;
      running += counts[channel][level];
    }
    running = 0;
    int level_black = 0;
    for (int level = 0; level <= 255; ++level) {
      if (running < g) level_black = level;
      running += counts[channel][level];
    }
    const int shift = 16 - 8 * channel;
    white |= uint32_t(level_white) << shift;
    black |= uint32_t(level_black) << shift;
  }
  ccd::g_editor.black_point = black;
  ccd::g_editor.white_point = white;
  return true;
}

void start_curve_bend(int16_t level, int channel) {
  CurveEditorState& e = ccd::g_editor;
  if (channel < 0 || channel > 3) return;
  level = std::clamp<int16_t>(level, 0, 255);
  const ColorCurve& c = ccd::g_curves[channel];
  e.channel = int16_t(channel);
  e.bend_level = level;
  std::memcpy(e.bend_copy, c.fraction, sizeof e.bend_copy);
  e.bend_start_level = c.level[level];
  e.bend_first = int16_t(std::max(level - e.bend_width, 0));
  e.bend_last = int16_t(std::min(level + e.bend_width, 255));
}

void bend_curve(int16_t target_level) {
  const CurveEditorState& e = ccd::g_editor;
  if (e.bend_level < 0 || e.bend_width < 1) return;
  ColorCurve& c = ccd::g_curves[e.channel];
  const int32_t delta = ccd::fix_ratio(target_level - e.bend_start_level, 255);
  for (int32_t b = e.bend_first; b <= e.bend_last; ++b) {
    const double g = double(std::abs(b - e.bend_level)) / double(e.bend_width);
    const double weight = 1.0 - 3.0 * g * g + 2.0 * g * g * g;
    c.fraction[b] = int32_t(std::trunc(double(delta) * weight + 0.5)) + e.bend_copy[b];
    c.level[b] = int16_t(std::clamp<int64_t>((int64_t(c.fraction[b]) * 255 + 32768) >> 16, 0, 255));
  }
}

void compute_spline_curves(int channel) {
  if (channel < 0) {
    for (int k = 0; k < 3; ++k) compute_spline_curves(k);
    return;
  }
  if (channel > 3) return;
  ColorCurve& c = ccd::g_curves[channel];
  const double x[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
  double y[5];
  for (int k = 0; k < 5; ++k) y[k] = x[k] + c.knots[k] / 100.0;
  for (int i = 0; i < 256; ++i) {
    const double t = std::clamp(ccd::natural_spline(x, y, i / 255.0), 0.0, 1.0);
    ccd::set_fraction_and_level(&c, i, t);
  }
}

void build_tone_tables_from_curves() {
  const int16_t* master = ccd::g_curves[kCurveMaster].level;
  auto m = [master](int16_t level) { return uint8_t(master[std::clamp<int16_t>(level, 0, 255)]); };
  for (int channel = 0; channel < 3; ++channel) {
    uint8_t* table = ccd::writable_table_of(channel);
    for (int i = 0; i < 256; ++i) table[i] = m(ccd::g_curves[channel].level[i]);
  }
  for (int i = 0; i < 256; ++i) tone_curve_table()[i] = m(int16_t(i));
  update_curves_identity_flag();
}

void update_curves_identity_flag() {
  bool identity = true;
  for (const ColorCurve& c : ccd::g_curves)
    for (int i = 0; i < 256 && identity; ++i) identity = c.level[i] == i;
  set_tone_tables_identity(identity);
}

Status apply_gamma_contrast_correction(int16_t gamma, int16_t contrast) {
  reset_color_curves();
  ColorCurve& c = ccd::g_curves[std::clamp<int16_t>(ccd::g_editor.channel, 0, 3)];
  c.gamma = std::clamp<int16_t>(gamma, 0, 100);
  c.contrast = std::clamp<int16_t>(contrast, 0, 100);
  compute_gamma_contrast_curve(&c);
  build_tone_tables_from_curves();
  Status done = brightness_contrast_kernel(0);
  reset_color_curves();
  return done;
}

void copy_correct_colors_tables(uint8_t out[4 * 256]) {
  for (int t = 0; t < 4; ++t)
    std::memcpy(out + size_t(t) * ccd::kTableBytes, ccd::table_of(t), ccd::kTableBytes);
}

void register_correct_colors() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("correct_colors_command", [](const menus::EffectArguments&) {
    const Status done = correct_colors_command();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(ccd::kCommand);
}

void reset_color_curves_for_tests() {
  for (ColorCurve& c : ccd::g_curves) init_color_curve(&c);
  ccd::g_editor = CurveEditorState{};
}

}  // namespace bw::effectsclassic
