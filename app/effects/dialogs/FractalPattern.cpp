#include "app/effects/dialogs/FractalPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileHelpers.h"
#include "app/materials/DialogSliders.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuResources.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "rip/Tiles.h"

namespace bw::effectsdialogs {
namespace fractal_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr size_t kX = bp::kExtendedBytes;
constexpr int32_t kPhaseEntries = 4096;
constexpr float kTwoPi = 6.2831854820251465f;
// The step of the phase table, computed in single precision.
constexpr float kPhaseStep = 0.0015339807878856412f;
constexpr float kDcValue = 0.70710677f;
constexpr int32_t kAngleMaximum = 411776;  // just above 2 pi in 16.16

FractalValues g_values;

struct CosineTable {
  std::vector<float> table;
  int32_t n = 0;
};
CosineTable g_cosines;

bool power_of_two(int32_t n) {
  return n > 0 && (n & (n - 1)) == 0;
}

int32_t to_fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

// --- The synthesis -------------------------------------------------------------

struct Plane {
  std::unique_ptr<float[]> data;  // n x n (re, im)
  int32_t n = 0;
  float* at(int32_t y, int32_t x) { return &data[(size_t(y) * size_t(n) + size_t(x)) * 2]; }
};

// Progress only for a document's synthesis; a preview shows none.
struct Progress {
  bool shown;
  explicit Progress(bool show, int16_t message) : shown(show) {
    if (shown) begin_progress(localized_string_or(1, message, "Making the pattern"));
  }
  ~Progress() {
    if (shown) end_progress();
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // True when the user cancelled.
  bool at(int32_t done, int32_t total) const {
    return shown && update_progress_clamped(int32_t(int64_t(done) * 65536 / std::max(total, 1)));
  }
};

struct Band {
  bool enabled = false;
  float q = 0, s = 0;
};

Band band_of(int32_t n, float feature, float softness, float thinness) {
  Band b;
  b.enabled = !((feature == 0.0f || feature == 1.0f) && softness == 0.0f && thinness == 1.0f);
  if (!b.enabled) return b;
  // A feature size of 0 means no lower edge, as it does where the band is
  // off: the band starts at one cycle per image instead of at infinity.
  const float f = feature > 0.0f ? feature : 1.0f;
  b.q = 1.0f / f;
  b.s = (1.0f - softness) * (float(n) / 2.0f - b.q) + b.q;
  return b;
}

float radius_of(int32_t fx, int32_t fy, float angle, float thinness, int64_t* l) {
  if (thinness < 1.0f) {
    float u = 0, v = 0;
    if (angle != 0.0f) {
      const float c = std::cos(angle), s = std::sin(angle);
      u = c * float(fx) - s * float(fy);
      v = (s * float(fx) + c * float(fy)) / thinness;
    } else {
      u = float(fx);
      v = float(fy) / thinness;
    }
    const float r = std::sqrt(u * u + v * v);
    *l = int64_t(std::trunc(double(r) * 65536.0 + 0.5));
    return r;
  }
  *l = fixed_distance(int16_t(fy), int16_t(fx));
  return float(double(*l) / 65536.0);
}

// Fills the spectrum; false when the user cancelled.
bool fill_spectrum(Plane& plane, float e, const std::vector<float>& amplitudes, const Band& band,
                   float angle, float thinness, const std::vector<float>& sines,
                   const std::vector<float>& cosines, const Progress& progress) {
  const int32_t n = plane.n;
  const auto table_size = int64_t(amplitudes.size());
  const float lo0 = band.q - band.q / 8, lo1 = band.q + band.q / 8;
  const float hi0 = band.s - band.s / 8, hi1 = band.s + band.s / 8;
  for (int32_t y = 0; y < n; ++y) {
    const int32_t fy = y <= n - y ? y : y - n;
    for (int32_t x = 0; x < n; ++x) {
      const int32_t fx = x <= n - x ? x : x - n;
      int64_t l = 0;
      const float r = radius_of(fx, fy, angle, thinness, &l);
      double d = 0;
      if (r > 0) {
        if (r < 10) {
          d = std::pow(double(r), double(e));
        } else {
          const int64_t i = (l + 8192) >> 14;
          d = i < table_size ? double(amplitudes[size_t(i)]) : std::pow(double(r), double(e));
        }
      }
      float* element = plane.at(y, x);
      if (band.enabled) {
        if (r < lo0 || r > hi1) {
          element[0] = element[1] = 0;
          continue;
        }
        if (r < lo1) {
          const float t = (r - lo0) / (band.q / 4);
          d *= double((3 - 2 * t) * t * t);
        } else if (r > hi0) {
          const float t = (r - hi0) / (band.s / 4);
          d *= double((2 * t - 3) * t * t + 1);
        }
      }
      const int32_t k = (random_next() >> 16) & (kPhaseEntries - 1);
      element[0] = float(d * double(cosines[size_t(k)]));
      element[1] = float(d * double(sines[size_t(k)]));
    }
    if (progress.at(y + 1, n)) return false;
  }
  return true;
}

void fft_2d(Plane& plane, bool preview) {
  const int32_t n = plane.n;
  Progress progress(!preview, kFractalTransformProgress);
  for (int32_t y = 0; y < n; ++y) {
    fft_1d(plane.at(y, 0), n, 1);
    // A cancel here is noticed once the transform is through.
    progress.at(y, 2 * n);
  }
  std::vector<float> column(size_t(n) * 2);
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      column[size_t(y) * 2] = plane.at(y, x)[0];
      column[size_t(y) * 2 + 1] = plane.at(y, x)[1];
    }
    fft_1d(column.data(), n, 1);
    for (int32_t y = 0; y < n; ++y) {
      plane.at(y, x)[0] = column[size_t(y) * 2];
      plane.at(y, x)[1] = column[size_t(y) * 2 + 1];
    }
    progress.at(n + x, 2 * n);
  }
}

// Modulus into the real part, phase fraction into the imaginary one, then
// the modulus normalised to 0..1; false when the user cancelled.
bool to_modulus(Plane& plane, bool preview) {
  const int32_t n = plane.n;
  Progress progress(!preview, kFractalShadeProgress);
  float* first = plane.at(0, 0);
  float lo = std::sqrt(first[0] * first[0] + first[1] * first[1]), hi = lo;
  const size_t count = size_t(n) * size_t(n);
  for (size_t i = 0; i < count; ++i) {
    float* e = &plane.data[i * 2];
    const float m = std::sqrt(e[0] * e[0] + e[1] * e[1]);
    float phi = std::atan2(e[1], e[0]);
    if (phi < 0) phi += kTwoPi;
    e[0] = m;
    e[1] = phi / kTwoPi;
    lo = std::min(lo, m);
    hi = std::max(hi, m);
  }
  const float range = hi - lo;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      float* e = plane.at(y, x);
      e[0] = range > 0 ? (e[0] - lo) / range : 0.0f;
    }
    if (progress.at(y + 1, 2 * n)) return false;
  }
  return true;
}

float angle_fraction(float up, float left, float c) {
  float psi = std::atan2(up - c, left - c);
  if (psi < 0) psi += kTwoPi;
  return psi / kTwoPi;
}

// Writes the rows; false when the user cancelled or a row could not be
// written.
bool write_output(Plane& plane, TilePicture* target, uint32_t* buffer, int16_t type, bool preview,
                  bool* written) {
  const int32_t n = plane.n;
  Progress progress(!preview, kFractalShadeProgress);
  auto m = [&](int32_t y, int32_t x) { return plane.at((y + n) % n, (x + n) % n)[0]; };
  float min_left = 0, max_left = 0, min_up = 0, max_up = 0;
  if (type == kFractalDirectionAndSlopes) {
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const float c = m(y, x);
        min_left = std::min(min_left, m(y, x - 1) - c);
        max_left = std::max(max_left, m(y, x - 1) - c);
        min_up = std::min(min_up, m(y - 1, x) - c);
        max_up = std::max(max_up, m(y - 1, x) - c);
      }
  }
  const float scale_left = max_left > min_left ? 255 / (max_left - min_left) : 0;
  const float scale_up = max_up > min_up ? 255 / (max_up - min_up) : 0;
  std::vector<uint32_t> row(size_t(n), 0xFF000000u);
  *written = true;
  for (int32_t y = 0; y < n; ++y) {
    uint32_t* out = preview ? buffer + size_t(y) * size_t(n) : row.data();
    if (type >= kFractalHeight && type <= kFractalDirectionAndSlopes) {
      for (int32_t x = 0; x < n; ++x) {
        const float c = m(y, x), left = m(y, x - 1), up = m(y - 1, x);
        const auto grey = uint32_t(std::clamp(int32_t(255 * c + 0.5f), 0, 255));
        uint32_t red = grey, green = grey, blue = grey;
        if (type >= kFractalDirectionAndHeight)
          red = uint32_t(std::clamp(int32_t(255 * angle_fraction(up, left, c)), 0, 255));
        if (type == kFractalDirectionAndSlopes) {
          green = uint32_t(std::clamp(int32_t((left - c - min_left) * scale_left), 0, 255));
          blue = uint32_t(std::clamp(int32_t((up - c - min_up) * scale_up), 0, 255));
        }
        out[x] = 0xFF000000u | red << 16 | green << 8 | blue;
      }
    }
    if (!preview && !WritePictureRow(target, y, 0, n, out)) {
      *written = false;
      return false;
    }
    if (progress.at(n + y + 1, 2 * n)) return false;
  }
  return true;
}

Status cancelled_synthesis() {
  clear_user_cancelled();
  return Status::from_code(kVXErrUserCancelled);
}

// --- The record and its script command ----------------------------------------

std::vector<uint8_t> record_bytes(const FractalValues& v) {
  std::vector<uint8_t> r(static_cast<size_t>(kFractalRecordBytes));
  bp::StoreBE16(&r[0], uint16_t(kRecordMakeFractalTexture));
  bp::StoreBE16(&r[2], 0);
  bp::StoreBE32(&r[4], uint32_t(kFractalRecordBytes));
  bp::StoreBE16(&r[8], uint16_t(v.edge));
  bp::double_to_extended(v.power, &r[10]);
  bp::double_to_extended(v.feature_size, &r[10 + kX]);
  bp::double_to_extended(v.softness, &r[10 + 2 * kX]);
  bp::StoreBE32(&r[10 + 3 * kX], uint32_t(to_fixed(v.angle)));
  bp::double_to_extended(v.thinness, &r[14 + 3 * kX]);
  return r;
}

void record_make_fractal_pattern() {
  const std::vector<uint8_t> r = record_bytes(g_values);
  bw::effectsclassic::write_effect_record(kRecordMakeFractalTexture, r.data() + 8,
                                          int32_t(r.size() - 8));
}

// The values a record carries; a record of another length than 62 ends
// after the softness.
struct Read {
  int16_t edge = 0;
  double power = 0, feature = 0, softness = 0, angle = 0, thinness = 0;
  bool full = false;
};

bool read_record(const uint8_t* bytes, size_t size, Read* out) {
  if (bytes == nullptr || size < 10 + 3 * kX) return false;
  out->edge = int16_t(bp::LoadBE16(bytes + 8));
  out->power = bp::extended_to_double(bytes + 10);
  out->feature = bp::extended_to_double(bytes + 10 + kX);
  out->softness = bp::extended_to_double(bytes + 10 + 2 * kX);
  out->full = bp::LoadBE32(bytes + 4) == uint32_t(kFractalRecordBytes) &&
              size >= size_t(kFractalRecordBytes);
  if (out->full) {
    out->angle = int32_t(bp::LoadBE32(bytes + 10 + 3 * kX)) / 65536.0;
    out->thinness = bp::extended_to_double(bytes + 14 + 3 * kX);
  }
  return true;
}

constexpr ScriptField kFields[] = {
    {.name = "edge", .type = ScriptFieldType::kInt16, .minimum = 64, .maximum = 2048, .label = 125},
    {.name = "power",
     .type = ScriptFieldType::kExtended,
     .minimum = -2,
     .maximum = 0,
     .label = 126,
     .form = "%8.5f",
     .shown_minimum = -3,
     .shown_maximum = 1},
    {.name = "feature_size",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 1,
     .label = 127,
     .form = "%8.5f",
     .shown_minimum = 0.001,
     .shown_maximum = 1},
    {.name = "softness",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 1,
     .label = 128,
     .form = "%8.5f"},
    // A line may end before the angle (then 0) or the thinness (then 1).
    {.name = "angle",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = 6.28319,
     .optional = true,
     .label = 186,
     .step = 1143,
     .display_code = 5},
    {.name = "thinness",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 1,
     .optional = true,
     .label = 187,
     .form = "%8.5f"},
};

// A line that stops before the angle or the thinness still makes the full
// record: angle 0, and thinness 1 (isotropic) rather than the 0 that would
// divide the spectrum by nothing.
ScriptTextError complete_record(std::vector<uint8_t>* record) {
  const size_t angle_at = 10 + 3 * kX;
  if (record->size() < angle_at) return ScriptTextError::kBadRecord;
  if (record->size() < angle_at + 4) record->resize(angle_at + 4, 0);
  if (record->size() < size_t(kFractalRecordBytes)) {
    record->resize(size_t(kFractalRecordBytes));
    bp::double_to_extended(1.0, record->data() + angle_at + 4);
  }
  bp::StoreBE32(record->data() + 4, uint32_t(kFractalRecordBytes));
  return ScriptTextError::kNone;
}

bool print_fractal(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Read r;
  if (!read_record(bytes, size, &r)) return false;
  char line[256];
  std::snprintf(line, sizeof line,
                "make_fractal_texture edge %d power %8.5f feature_size %8.5f softness %8.5f "
                "angle %8.5f thinness %8.5f",
                int(r.edge), r.power, r.feature, r.softness, r.full ? r.angle : 0.0,
                r.full ? r.thinness : 0.0);
  lines->push_back(line);
  return true;
}

bool play_fractal(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Read r;
  if (!read_record(bytes, size, &r)) return false;
  g_values.edge = r.edge;
  g_values.power = r.power;
  g_values.feature_size = r.feature;
  g_values.softness = r.softness;
  if (r.full) {
    g_values.angle = r.angle;
    g_values.thinness = r.thinness;
  }
  return played_ok(make_fractal_pattern(true));
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordMakeFractalTexture, kFields,
                   {.print = &print_fractal, .play = &play_fractal, .check = &complete_record});

// --- The dialog ------------------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kFirstSliderItem = 4;
constexpr int16_t kFirstEdgeItem = 9;
constexpr int16_t kLastEdgeItem = 13;
constexpr int16_t kOutputItem = 15;

struct DialogState {
  DialogSlider sliders[5];
  int16_t edge = 512;
  int16_t output_type = 1;
  std::vector<uint32_t> preview;
};

double slider_value(const DialogSlider& s) {
  return s.value / 65536.0;
}

void draw_preview(DialogState& state, bp::DialogCanvas& canvas) {
  const double feature = std::max(1.0 / 64, slider_value(state.sliders[1]));
  const double thinness = std::max(1.0 / 64, slider_value(state.sliders[4]));
  set_wait_cursor();
  const Status made = synthesize_fractal(
      kFractalPreviewSide, nullptr, true, float(slider_value(state.sliders[0])), float(feature),
      float(slider_value(state.sliders[3])), float(thinness), float(slider_value(state.sliders[2])),
      state.preview.data(), state.output_type);
  set_arrow_cursor();
  if (!made.ok()) return;
  const bp::RegionRect& r = canvas.bounds;
  for (int32_t y = 0; y < kFractalPreviewSide && r.top + y < r.bottom; ++y) {
    const uint32_t* row = &state.preview[size_t(y) * kFractalPreviewSide];
    for (int32_t x = 0; x < kFractalPreviewSide && r.left + x < r.right;) {
      int32_t end = x + 1;
      while (end < kFractalPreviewSide && row[end] == row[x]) ++end;
      bp::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + end, r.top + y + 1},
                         row[x] & 0xFFFFFFu);
      x = end;
    }
  }
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item == kPreviewItem) draw_preview(*state, canvas);
  if (item >= kFirstSliderItem && item < kFirstSliderItem + 5)
    draw_dialog_slider(state->sliders[item - kFirstSliderItem], canvas);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (item >= kFirstSliderItem && item < kFirstSliderItem + 5)
    track_dialog_slider(state->sliders[item - kFirstSliderItem], dialog.click_h);
  if (item >= kFirstEdgeItem && item <= kLastEdgeItem) {
    set_radio_group(dialog, kFirstEdgeItem, kLastEdgeItem, item);
    state->edge = int16_t(128 << (item - kFirstEdgeItem));
  }
  if (const bp::DialogChoice* pop = dialog.FindChoice(kOutputItem);
      pop != nullptr && pop->chosen >= 0)
    state->output_type = int16_t(pop->chosen + 1);
}

bool run_dialog() {
  set_arrow_cursor();
  if (!EnsureTileMemory(GetTileManager(), 65536)) return false;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kFractalDialog, &dialog)) return false;
  FractalValues& v = g_values;
  DialogState state;
  state.preview.assign(size_t(kFractalPreviewSide) * kFractalPreviewSide, 0xFFFFFFFFu);
  const double values[5] = {v.power, v.feature_size, v.softness, v.angle, v.thinness};
  const int32_t minima[5] = {-3 * 65536, to_fixed(1.0 / 1000), 0, 0, 1310};
  const int32_t maxima[5] = {65536, 65536, 65536, kAngleMaximum, 65536};
  for (int i = 0; i < 5; ++i) {
    DialogSlider& s = state.sliders[i];
    s.item = int16_t(kFirstSliderItem + i);
    s.minimum = minima[i];
    s.maximum = maxima[i];
    s.value = std::clamp(to_fixed(values[i]), s.minimum, s.maximum);
  }
  const int64_t available = GetTileMemoryLimit() - kFractalMemoryReserve;
  const uint32_t offered = fractal_edges_offered(available);
  state.edge = v.edge;
  for (int i = 4; i >= 2; --i)
    if ((offered & (1u << i)) == 0 && state.edge == (128 << i)) state.edge = 256;
  for (bp::DialogItem& item : dialog.items) {
    if (item.number == kPreviewItem || (item.number >= kFirstSliderItem && item.number <= 8)) {
      item.kind = bp::DialogItemKind::kUserItem;
      item.draw = &draw_item;
    }
    if (item.number >= kFirstEdgeItem && item.number <= kLastEdgeItem) {
      const int i = item.number - kFirstEdgeItem;
      item.enabled = (offered & (1u << i)) != 0;
      item.checked = state.edge == (128 << i);
    }
  }
  bp::DialogChoice outputs;
  outputs.number = kOutputItem;
  const char* fallback[] = {"Height", "Direction and height", "Direction and slopes"};
  bp::MenuRef menu = menus::GetMenu(kFractalOutputMenu);
  for (int16_t i = 1; i <= 3; ++i) {
    const std::string text = menu != nullptr ? bp::GetMenuItemText(menu, uint16_t(i)) : "";
    outputs.texts.push_back(text.empty() ? fallback[i - 1] : text);
  }
  if (menu != nullptr) bp::DisposeMenu(menu);
  state.output_type = std::clamp<int16_t>(v.output_type, 1, 3);
  outputs.chosen = state.output_type - 1;
  dialog.choices.push_back(outputs);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &state;
  menus::disable_menus(true);
  const bool confirmed = bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
  menus::disable_menus(false);
  if (!confirmed) return false;
  v.power = slider_value(state.sliders[0]);
  v.feature_size = slider_value(state.sliders[1]);
  v.softness = slider_value(state.sliders[2]);
  v.angle = slider_value(state.sliders[3]);
  v.thinness = slider_value(state.sliders[4]);
  v.edge = state.edge;
  v.output_type = state.output_type;
  return true;
}

}  // namespace fractal_detail

namespace frd = fractal_detail;

FractalValues& fractal_values() {
  return frd::g_values;
}

void fft_1d(float* values, int32_t n, int direction) {
  if (!frd::power_of_two(n)) return;
  frd::CosineTable& c = frd::g_cosines;
  if (c.n != n) {
    c.table.assign(size_t(n), 0.0f);
    for (int32_t j = 0; j < n; ++j)
      c.table[size_t(j)] = float(std::cos(2.0 * M_PI * double(j) / double(n)));
    c.n = n;
  }
  for (int32_t i = 1, j = 0; i < n; ++i) {
    int32_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(values[2 * size_t(i)], values[2 * size_t(j)]);
      std::swap(values[2 * size_t(i) + 1], values[2 * size_t(j) + 1]);
    }
  }
  const int32_t offset = direction > 0 ? 3 * n / 4 : n / 4;
  for (int32_t span = 2; span <= n; span <<= 1) {
    const int32_t half = span / 2;
    const int32_t stride = n / span;
    for (int32_t start = 0; start < n; start += span) {
      for (int32_t j = 0; j < half; ++j) {
        const int32_t k = j * stride;
        const float m = c.table[size_t(k)];
        const float o = c.table[size_t((k + offset) % n)];
        float* r = &values[2 * size_t(start + j)];
        float* q = &values[2 * size_t(start + j + half)];
        const float t = q[0], u = q[1];
        const float w_re = (t + u) * m - (m + o) * u;
        const float w_im = (m + o) * u + (t - u) * o;
        q[0] = r[0] - w_re;
        q[1] = r[1] - w_im;
        r[0] = r[0] + w_re;
        r[1] = r[1] + w_im;
      }
    }
  }
  const double scale = 1.0 / std::sqrt(double(n));
  for (int32_t i = 0; i < 2 * n; ++i) values[i] = float(double(values[i]) * scale);
}

uint32_t fractal_edges_offered(int64_t available) {
  uint32_t offered = 0x1F;
  if (available < 38600000) offered &= ~(1u << 4);
  if (available < 9650000) offered &= ~(1u << 3);
  if (available < 2420000) offered &= ~(1u << 2);
  return offered;
}

Status synthesize_fractal(int32_t n, TilePicture* target, bool preview, float power, float feature,
                          float angle, float thinness, float softness, uint32_t* buffer,
                          int16_t output_type) {
  Status no_memory = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  if (!frd::power_of_two(n) || n > 16384 || (preview ? buffer == nullptr : target == nullptr))
    return no_memory;
  const float e = power - 0.5f;
  // A thinness of 0 would stretch every frequency to infinity: it is held
  // to the least the preview uses.
  thinness = std::max(thinness, 1.0f / 64);
  frd::Plane plane;
  plane.n = n;
  plane.data.reset(new (std::nothrow) float[size_t(n) * size_t(n) * 2]());
  if (plane.data == nullptr) return no_memory;
  std::vector<float> sines(frd::kPhaseEntries), cosines(frd::kPhaseEntries);
  for (int32_t k = 0; k < frd::kPhaseEntries; ++k) {
    const float theta = float(k) * frd::kPhaseStep;
    sines[size_t(k)] = std::sin(theta);
    cosines[size_t(k)] = std::cos(theta);
  }
  std::vector<float> amplitudes(size_t(3) * size_t(n), 0.0f);
  for (size_t i = 1; i < amplitudes.size(); ++i) amplitudes[i] = std::pow(float(i) / 4.0f, e);
  const frd::Band band = frd::band_of(n, feature, softness, thinness);
  {
    frd::Progress progress(!preview, kFractalSpectrumProgress);
    if (!frd::fill_spectrum(plane, e, amplitudes, band, angle, thinness, sines, cosines, progress))
      return frd::cancelled_synthesis();
  }
  if (user_cancelled()) return frd::cancelled_synthesis();
  plane.at(0, 0)[0] = frd::kDcValue;
  plane.at(0, 0)[1] = frd::kDcValue;
  frd::fft_2d(plane, preview);
  if (!frd::to_modulus(plane, preview) || user_cancelled()) return frd::cancelled_synthesis();
  bool written = true;
  const bool through = frd::write_output(plane, target, buffer, output_type, preview, &written);
  if (!written) return no_memory;
  if (!through || user_cancelled()) return frd::cancelled_synthesis();
  return Status::success();
}

Status create_fractal_document() {
  const FractalValues& v = frd::g_values;
  set_wait_cursor();
  const std::string name = localized_string_or(1, 6, "Untitled").ToStdString() + "-" +
                           std::to_string(take_new_picture_number());
  const int32_t n = v.edge;
  if (!frd::power_of_two(n)) {
    set_arrow_cursor();
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  canvas* document =
      NewPicture(n, n, bw::fileio::app_base_string_with(name).c_str(), 0xFFFFFFFFu, false);
  if (document == nullptr) {
    set_arrow_cursor();
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  Status made = synthesize_fractal(n, colour_plane_of(document), false, float(v.power),
                                   float(v.feature_size), float(v.angle), float(v.thinness),
                                   float(v.softness), nullptr, v.output_type);
  set_arrow_cursor();
  if (!made.ok()) {
    release_picture(document);
    return made;
  }
  document->paper_colour = current_paper_colour();
  bw::views::open_document_window(document, nullptr);
  MarkDocumentChanged(document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

Status make_fractal_pattern(bool replaying) {
  if (!replaying && !frd::run_dialog()) return Status::from_code(kVXErrUserCancelled);
  Status made = create_fractal_document();
  // Only a document made is recorded: a replay of a cancelled or failed run
  // would make one the user never had.
  if (made.ok()) frd::record_make_fractal_pattern();
  return made;
}

void register_fractal_pattern() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("make_fractal_pattern", [](const menus::EntryArguments&) {
    const Status done = make_fractal_pattern(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? int32_t(0) : menus::kEntryCancelled;
  });
  bw::scriptcore::register_script_command_decl(frd::kCommand);
}

void reset_fractal_pattern_for_tests() {
  frd::g_values = FractalValues{};
  frd::g_cosines = frd::CosineTable{};
}

}  // namespace bw::effectsdialogs
