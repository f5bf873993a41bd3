#include "BrushEngine/dabs/ColourVariability.h"

#include <omp.h>

#include <algorithm>
#include <cstring>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "foundation/FixedPoint.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace {

constexpr uint32_t kCvColorInvert = 0x400;
constexpr uint32_t kCvJitterInvert = 0x80;
constexpr uint8_t kCvChannelJitter = 6;
constexpr uint8_t kCvChannelGraduation = 9;
constexpr int kCvColourSetEntryBytes = 28;
constexpr int32_t kCvTwoPiFixed = 411776;

const stroke_segment* CvSegment(void* p) {
  return static_cast<const stroke_segment*>(p);
}

// ---- Source rows -------------------------------------------------------

// One piece of a source row, read from the picture or, for a canvas, with
// its layers composited.
struct CvSourceReader {
  PaintTarget* source;
  TilePicture* plane;
  void Read(int32_t row, int32_t column, int32_t n, EnginePixel* out) const {
    if (n <= 0) return;
    if (source->target_facts().is_document) {
      if (auto composite = engine_state().callbacks.composite_layer_row)
        composite(source, int16_t(row), int16_t(column), int16_t(n), out);
      return;
    }
    ReadPictureRow(plane, row, column, n, out);
  }
};

// ---- Colour variability --------------------------------------------------

// A jitter of up to j either way: (2 x random16 - 1.0) x j, truncated.
int32_t CvJitterStep(float j) {
  const int64_t r = 2 * int64_t(random16()) - 65536;
  return int32_t(r * truncating_float_to_fixed(j) / 65536);
}
int32_t CvToFraction(uint32_t byte) {
  return fix_ratio(int16_t(byte & 0xFF), 255);
}
uint32_t CvToByte(int32_t v) {
  return uint32_t(((int64_t(v) * 255 + 0x8000) >> 16) & 0xFF);
}
bool CvAnyJitter(const brush_variant* v) {
  return v != nullptr && (v->h_jitter > 0.0f || v->s_jitter > 0.0f || v->v_jitter > 0.0f);
}

}  // namespace

void FetchCanvasSourceRow(int16_t y, int16_t x, int16_t count, EnginePixel* out) {
  PaintTarget* s = engine_clone_source();
  if (s == nullptr || out == nullptr || count <= 0) return;
  const int16_t points = engine_state().globals.clone_mode ? *engine_state().globals.clone_mode : 0;
  if (points >= 2) {
    // The transformed readers map the destination row themselves.
    PaintTarget* front = engine_front_canvas();
    std::fill(out, out + count, front ? front->target_facts().paper_colour : 0xFFFFFFFFu);
    const brush_variant* v = engine_current_variant();
    if (points <= 3)
      fetch_clone_row_affine(x, y, count, out);
    else if (v != nullptr && v->clone_type == kClonePerspective)
      fetch_clone_row_perspective(x, y, count, out);
    else
      fetch_clone_row_bilinear(x, y, count, out);
    return;
  }
  const CvSourceReader reader{s, s->plane_tiles(TargetPlane::colour)};
  if (!s->target_facts().is_document && reader.plane == nullptr) return;
  int16_t h16 = s->target_facts().height, w16 = s->target_facts().width;
  if (auto size = engine_state().callbacks.get_picture_size) size(s, &h16, &w16);
  const int32_t H = h16, W = w16;
  if (H <= 0 || W <= 0) return;
  if (!s->target_facts().wrap_on) {
    // Only the part inside the source is written.
    if (y < 0 || y >= H) return;
    const int32_t l = std::max<int32_t>(x, 0), r = std::min<int32_t>(int32_t(x) + count, W);
    if (r > l) reader.Read(y, l, r - l, out + (l - x));
    return;
  }
  const int32_t shift = uint16_t(s->target_facts().wrap_shift);
  int32_t col = x, row = y;
  if (s->target_facts().wrap_mode == 3) {
    const int32_t k = floor_div(col, W);
    col = floor_mod(col, W);
    row = floor_mod(row - k * shift, H);
    // Every piece across a column boundary moves up by the shift.
    for (int32_t pos = 0; pos < count;) {
      const int32_t n = std::min<int32_t>(count - pos, W - col);
      reader.Read(row, col, n, out + pos);
      pos += n;
      col = 0;
      row = floor_mod(row - shift, H);
    }
    return;
  }
  if (s->target_facts().wrap_mode == 2) col -= floor_div(row, H) * shift;
  col = floor_mod(col, W);
  row = floor_mod(row, H);
  // From x to the right edge, then whole widths (read once, then copied),
  // then the remainder.
  const int32_t first = std::min<int32_t>(count, W - col);
  reader.Read(row, col, first, out);
  const EnginePixel* whole = col == 0 && first == W ? out : nullptr;
  for (int32_t pos = first; pos < count;) {
    const int32_t n = std::min<int32_t>(count - pos, W);
    if (whole != nullptr) {
      std::memcpy(out + pos, whole, size_t(n) * sizeof(EnginePixel));
    } else {
      reader.Read(row, 0, n, out + pos);
      if (n == W) whole = out + pos;
    }
    pos += n;
  }
}

uint8_t apply_color_jitter(int16_t operation, void*, uint32_t* colour) {
  const brush_variant* v = engine_current_variant();
  switch (operation) {
    case kColourProcWorksOnHls:
      return 1;
    case kColourProcActive:
      return CvAnyJitter(v) ? 1 : 0;
    case kColourProcApply: {
      if (!CvAnyJitter(v) || colour == nullptr) return 0;
      int32_t h = CvToFraction(*colour >> 24), s = CvToFraction(*colour >> 16),
              l = CvToFraction(*colour >> 8);
      if (v->h_jitter > 0.0f) {
        h += CvJitterStep(v->h_jitter);
        if (h < 0) h += 0x10000;
        if (h > 0x10000) h -= 0x10000;
      }
      if (v->s_jitter > 0.0f) s = std::clamp(s + CvJitterStep(v->s_jitter), 0, 0x10000);
      if (v->v_jitter > 0.0f) l = std::clamp(l + CvJitterStep(v->v_jitter), 0, 0x10000);
      *colour = (CvToByte(h) << 24) | (CvToByte(s) << 16) | (CvToByte(l) << 8) | (*colour & 0xFF);
      return 1;
    }
    default:
      return 0;
  }
}

uint8_t apply_rgb_jitter(int16_t operation, void*, uint32_t* colour) {
  const brush_variant* v = engine_current_variant();
  if (operation == 2) return CvAnyJitter(v) ? 1 : 0;
  if (operation != 3 || !CvAnyJitter(v) || colour == nullptr) return 0;
  const float jitters[3] = {v->h_jitter, v->s_jitter, v->v_jitter};
  uint32_t result = *colour & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    int32_t c = CvToFraction(*colour >> shift);
    if (jitters[i] > 0.0f) c = std::clamp(c + CvJitterStep(jitters[i]), 0, 0x10000);
    result |= CvToByte(c) << shift;
  }
  *colour = result;
  return 1;
}

uint8_t apply_gradient_colour(int16_t operation, void*, uint32_t* colour) {
  if (operation == 2) return 1;
  if (operation != 3 || colour == nullptr) return 0;
  *colour = gradient_colour_at(float(random16()) / 65536.0f);
  return 1;
}

uint8_t apply_colour_set_colour(int16_t operation, void*, uint32_t* colour) {
  if (operation == 2) return 1;
  if (operation != 3 || colour == nullptr) return 0;
  const engine_host_globals& g = engine_state().globals;
  // Slot 2 holds the address of the host's colour-set handle.
  auto* handle = static_cast<uint8_t***>(g.current_colour_set);
  const uint8_t* entries = handle != nullptr && *handle != nullptr ? **handle : nullptr;
  const int32_t count = g.current_colour_set_index ? *g.current_colour_set_index : 0;
  if (entries == nullptr || count <= 0) return 0;
  const int32_t i = int32_t((int64_t(count) * random16()) >> 16);
  std::memcpy(colour, entries + size_t(i) * kCvColourSetEntryBytes + 4, sizeof *colour);
  return 1;
}

uint8_t apply_graduation(int16_t operation, void* segment, uint32_t* colour) {
  const brush_variant* v = engine_current_variant();
  const bool active = v != nullptr && v->graduation_animator != int8_t(AnimatorKind::None);
  if (operation == 2) return active ? 1 : 0;
  // The rake runs it for every dab whatever the variant: without an
  // expression there is no graduation, and no change to report.
  if (operation != 3 || !active || colour == nullptr) return 0;
  const int64_t b =
      evaluate_animator(v->graduation_animator, (v->behavior_flags & kCvColorInvert) != 0 ? 1 : 0,
                        v->direction_color, 0, CvSegment(segment), kCvChannelGraduation);
  const EnginePixel secondary =
      engine_state().globals.background_colour ? *engine_state().globals.background_colour : 0;
  uint32_t result = *colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int64_t s = (secondary >> shift) & 0xFF, c = (*colour >> shift) & 0xFF;
    const int64_t moved = s + ((((c - s) << 16) * b / 65536 + 0x8000) >> 16);
    result |= uint32_t(std::clamp<int64_t>(moved, 0, 255)) << shift;
  }
  *colour = result;
  return 1;
}

void jitter_dab_position(stroke_point* position, const stroke_segment* segment) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || position == nullptr || !(v->jitter > 0.0f)) return;
  const int32_t a = int32_t(int64_t(random16()) * kCvTwoPiFixed / 65536);
  const int64_t r = random16();
  const int64_t j =
      evaluate_animator(v->jitter_animator, (v->behavior_flags & kCvJitterInvert) ? 1 : 0,
                        v->direction_jitter, 0, segment, kCvChannelJitter);
  const int64_t size = engine_state().globals.dab_radius ? *engine_state().globals.dab_radius : 0;
  const int64_t g =
      int64_t(int64_t(r * truncating_float_to_fixed(v->jitter) / 65536) * size / 65536) * j / 65536;
  const int64_t c = FracCos(a) >> 14, s = FracSin(a) >> 14;
  position->x = int32_t(position->x + c * g / 65536);
  position->y = int32_t(position->y + g * s / 65536);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
void install_colour_variability() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  engine_state().dab_position_callback = v->jitter > 0.0f ? &jitter_dab_position : nullptr;
  colour_proc_t proc = nullptr;
  switch (static_cast<ColourVariabilityType>(v->color_variability_type)) {
    case ColourVariabilityType::kHsv:
      proc = &apply_color_jitter;
      break;
    case ColourVariabilityType::kRgb:
      proc = &apply_rgb_jitter;
      break;
    case ColourVariabilityType::kGradient:
      proc = &apply_gradient_colour;
      break;
    case ColourVariabilityType::kColorSet:
      proc = &apply_colour_set_colour;
      break;
    default:
      break;
  }
  const engine_host_globals& g = engine_state().globals;
  if (proc != nullptr) {
    if (g.colour_proc) *g.colour_proc = proc;
    if (g.colour_variability_proc) *g.colour_variability_proc = proc;
  }
  colour_proc_t installed = g.colour_proc ? *g.colour_proc : nullptr;
  if (installed == nullptr || installed(2, nullptr, nullptr) == 0) {
    colour_proc_t replacement =
        v->graduation_animator != int8_t(AnimatorKind::None) ? &apply_graduation : nullptr;
    if (g.colour_proc) *g.colour_proc = replacement;
  }
}
#pragma GCC diagnostic pop

bool colour_variability_active() {
  colour_proc_t* slot = engine_state().globals.colour_variability_proc;
  colour_proc_t proc = slot ? *slot : nullptr;
  return proc != nullptr && proc(kColourProcActive, nullptr, nullptr) != 0;
}

EnginePixel apply_colour_variability(EnginePixel colour) {
  colour_proc_t* slot = engine_state().globals.colour_variability_proc;
  colour_proc_t proc = slot ? *slot : nullptr;
  if (proc == nullptr || proc(2, nullptr, nullptr) == 0) return colour;
  if (proc(1, nullptr, nullptr) != 0) {
    uint32_t hls = rgb_to_hls(colour);
    proc(3, nullptr, &hls);
    return hls_to_rgb(hls);
  }
  proc(3, nullptr, &colour);
  return colour;
}

EnginePixel gradient_colour_at(float position) {
  engine_painting_state& e = engine_state();
  // The host rebuilds its lookup on the main thread only; painting threads
  // read the lookup as it stands.
  if (e.callbacks.build_gradient_ramp_table && !omp_in_parallel())
    e.callbacks.build_gradient_ramp_table();
  uint32_t*** handle = e.globals.gradient_ramp;
  if (handle == nullptr || *handle == nullptr || **handle == nullptr) return 0;
  const double scaled = double(position) * 65536.0;
  int32_t i;
  if (!(scaled == scaled) || scaled <= 0.0)
    i = 0;
  else if (scaled >= 2147483648.0)
    i = 0x7FFFFFFF;
  else
    i = int32_t(scaled);
  i = std::clamp<int32_t>(i, 0, 0x10000);
  return (**handle)[i >> 4];
}
