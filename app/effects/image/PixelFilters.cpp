#include "app/effects/image/PixelFilters.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/document/model/Picture.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace fximage {
namespace pixel_filters_detail {

// The relay every kernel reports through: its caller's procedure, the
// share of the bar its stage takes and where that stage starts.
struct Relay {
  FilterProgressProc proc = nullptr;
  float weight = 1.0f;
  float base = 0.0f;
};
Relay& relay() {
  static Relay r;
  return r;
}
void report(float f) {
  const Relay& r = relay();
  if (r.proc != nullptr) r.proc(f * r.weight + r.base);
}

enum class Access : uint8_t { kWords, kLane0 };
enum class Combine : uint8_t { kNone, kHighPass, kSharpen };

// What one kernel does, as data.
struct Form {
  Access access = Access::kWords;
  bool widened = false;
  bool weighted = false;  // the opacity-weighted tap
  uint8_t bytes = 0x7;    // the filtered bytes, bit k for byte k
  Combine combine = Combine::kNone;
  // High pass and sharpen: the bytes the combine stage changes; the others
  // come from the keep row (colour kernels) or stay the source's.
  uint8_t combined = 0x7;
  bool others_from_keep = false;
  int32_t highlight = 0, shadow = 0;  // 16.16
};

uint32_t byte_of(uint32_t w, int k) {
  return (w >> (8 * k)) & 0xFFu;
}
uint32_t with_byte(uint32_t w, int k, uint32_t b) {
  return (w & ~(0xFFu << (8 * k))) | ((b & 0xFFu) << (8 * k));
}

// --- Line access -----------------------------------------------------------

bool read_column(const Form& f, TilePicture* p, int32_t y, int32_t x, int32_t n, uint32_t* buf) {
  if (n <= 0) return true;
  if (f.access == Access::kLane0)
    return ReadByteColumnIntoChannel(p, int16_t(y), int16_t(x), int16_t(n), buf, 0);
  return ReadPictureColumn(p, int16_t(y), int16_t(x), int16_t(n), buf);
}
bool write_column(const Form& f, TilePicture* p, int32_t y, int32_t x, int32_t n,
                  const uint32_t* buf) {
  if (n <= 0) return true;
  if (f.access == Access::kLane0)
    return WriteByteColumnFromChannel(p, int16_t(y), int16_t(x), int16_t(n), buf, 0);
  return WritePictureColumn(p, int16_t(y), int16_t(x), int16_t(n), buf);
}
bool read_row(const Form& f, TilePicture* p, int32_t y, int32_t x, int32_t n, uint32_t* buf) {
  if (n <= 0) return true;
  if (f.access == Access::kLane0)
    return ReadByteRowIntoChannel(p, int16_t(y), int16_t(x), int16_t(n), buf, 0, false);
  return ReadPictureRow(p, y, x, n, buf);
}
bool write_row(const Form& f, TilePicture* p, int32_t y, int32_t x, int32_t n,
               const uint32_t* buf) {
  if (n <= 0) return true;
  if (f.access == Access::kLane0)
    return WriteByteRowFromChannel(p, int16_t(y), int16_t(x), int16_t(n), buf, 0, false);
  return WritePictureRow(p, y, x, n, buf);
}

// A run along one line that may leave the picture: the fixed coordinate
// repeated or wrapped, the part inside read in one piece, the rest repeated
// from its ends or wrapped around. `column` reads down column `fixed`.
void read_extended(const Form& f, TilePicture* p, const FilterBounds& b, bool column, int32_t fixed,
                   int32_t start, int32_t count, uint32_t* buf) {
  const int32_t across = column ? b.width : b.height;
  const int32_t along = column ? b.height : b.width;
  if (fixed >= across)
    fixed = b.wrap ? fixed - across : across - 1;
  else if (fixed < 0)
    fixed = b.wrap ? fixed + across : 0;
  fixed = std::clamp(fixed, 0, across - 1);
  const auto read = [&](int32_t from, int32_t n, uint32_t* to) {
    if (n <= 0) return;
    if (column)
      read_column(f, p, from, fixed, n, to);
    else
      read_row(f, p, fixed, from, n, to);
  };
  const int32_t first = std::max(start, 0);
  const int32_t last = std::min(start + count, along);  // one past
  const int32_t lead = first - start;
  read(first, last - first, buf + lead);
  const int32_t trail = (start + count) - last;
  if (b.wrap) {
    // A run leaves the picture by at most its own size on either side.
    read(along - lead, std::min(lead, along), buf);
    read(0, std::min(trail, along), buf + (last - start));
  } else if (last > first) {
    std::fill(buf, buf + lead, buf[lead]);
    std::fill(buf + (last - start), buf + count, buf[last - start - 1]);
  }
}

// A write cut to the picture.
void write_clipped(const Form& f, TilePicture* p, const FilterBounds& b, bool column, int32_t fixed,
                   int32_t start, int32_t count, const uint32_t* buf) {
  const int32_t across = column ? b.width : b.height;
  const int32_t along = column ? b.height : b.width;
  // With the wrap, a line beyond the border is the one the reads take for
  // it: the next pass reads it back from there (only the scratch picture
  // is written beyond the rectangle).
  if (b.wrap && fixed < 0) fixed += across;
  if (b.wrap && fixed >= across) fixed -= across;
  if (fixed < 0 || fixed >= across) return;
  const int32_t first = std::max(start, 0);
  const int32_t last = std::min(start + count, along);
  if (last <= first) return;
  if (column)
    write_column(f, p, first, fixed, last - first, buf + (first - start));
  else
    write_row(f, p, fixed, first, last - first, buf + (first - start));
}

// --- The line filter -------------------------------------------------------

constexpr uint32_t kTransparent = 0xFF000000u;

uint32_t weighted_tap(uint32_t a, uint32_t c, uint32_t b) {
  const uint32_t wa = 255 - byte_of(a, 3), wc = 255 - byte_of(c, 3), wb = 255 - byte_of(b, 3);
  const uint32_t s = wa + 2 * wc + wb;
  if (s == 0) return kTransparent;
  uint32_t out = 0;
  if (s == 1020) {
    for (int k = 0; k < 3; ++k)
      out |= ((byte_of(a, k) + 2 * byte_of(c, k) + byte_of(b, k) + 2) >> 2) << (8 * k);
    return out;
  }
  for (int k = 0; k < 3; ++k)
    out |= ((byte_of(a, k) * wa + 2 * byte_of(c, k) * wc + byte_of(b, k) * wb + (s >> 1)) / s)
           << (8 * k);
  const uint32_t t = (byte_of(a, 3) + 2 * byte_of(c, 3) + byte_of(b, 3) + 2) >> 2;
  return out | (t << 24);
}

// bit k of `bytes` set: byte k of the mask is 0xFF.
uint32_t byte_mask(uint8_t bytes) {
  uint32_t m = 0;
  for (int k = 0; k < 4; ++k)
    if ((bytes >> k) & 1u) m |= 0xFFu << (8 * k);
  return m;
}

// (l + 2c + r + 2) >> 2 on all four bytes at once: bytes 0 and 2, then 1
// and 3, each in a 16-bit lane that holds the sum (at most 1022) without
// spilling into the next, so every byte is exactly the per-byte formula.
uint32_t tap_bytes(uint32_t l, uint32_t c, uint32_t r) {
  constexpr uint32_t kLanes = 0x00FF00FFu, kRound = 0x00020002u;
  const uint32_t even = (((l & kLanes) + 2 * (c & kLanes) + (r & kLanes) + kRound) >> 2) & kLanes;
  const uint32_t odd =
      (((((l >> 8) & kLanes) + 2 * ((c >> 8) & kLanes) + ((r >> 8) & kLanes) + kRound) >> 2) &
       kLanes)
      << 8;
  return even | odd;
}

void filter_line(const Form& f, const uint32_t* p, int32_t n, int32_t s, uint32_t* q) {
  const uint32_t left_edge = f.weighted ? kTransparent : p[0];
  const uint32_t right_edge = f.weighted ? kTransparent : p[n - 1];
  if (f.weighted) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t l = i >= s ? p[i - s] : left_edge;
      const uint32_t r = i + s < n ? p[i + s] : right_edge;
      q[i] = weighted_tap(l, p[i], r);
    }
    return;
  }
  const uint32_t filtered = byte_mask(f.bytes), kept = ~filtered;
  const auto one = [&](int32_t i, uint32_t l, uint32_t r) {
    const uint32_t c = p[i];
    q[i] = (tap_bytes(l, c, r) & filtered) | (c & kept);
  };
  // The edges apart, so the middle runs without tests.
  const int32_t lead = std::min(s, n);
  const int32_t tail = std::max(lead, n - s);
  for (int32_t i = 0; i < lead; ++i) one(i, left_edge, i + s < n ? p[i + s] : right_edge);
  for (int32_t i = lead; i < tail; ++i) one(i, p[i - s], p[i + s]);
  for (int32_t i = tail; i < n; ++i) one(i, i >= s ? p[i - s] : left_edge, right_edge);
}

uint32_t blend_byte(uint32_t a, uint32_t b, int32_t F) {
  const int64_t d = (int64_t(b) - int64_t(a)) * F + 32768;
  const int64_t step = d >= 0 ? d / 65536 : -((-d + 65535) / 65536);  // floor
  return uint32_t(int64_t(a) + step) & 0xFFu;
}

// The word before the step (a) towards the filtered one (b) by F / 65536.
uint32_t blend_word(const Form& f, uint32_t a, uint32_t b, int32_t F) {
  if (!f.weighted) {
    // The whole step, or none of it, is the filtered or the old bytes.
    if (F == 0) return a;
    if (F == 65536) {
      const uint32_t filtered = byte_mask(f.bytes);
      return (b & filtered) | (a & ~filtered);
    }
    uint32_t out = a;
    for (int k = 0; k < 4; ++k)
      if ((f.bytes >> k) & 1u) out = with_byte(out, k, blend_byte(byte_of(a, k), byte_of(b, k), F));
    return out;
  }
  const uint32_t a3 = byte_of(a, 3), b3 = byte_of(b, 3);
  const uint32_t t = blend_byte(a3, b3, F);
  if (t == 255) return kTransparent;
  uint32_t colour = 0;
  if (a3 == 255)
    colour = b & 0x00FFFFFFu;
  else if (b3 == 255)
    colour = a & 0x00FFFFFFu;
  else
    for (int k = 0; k < 3; ++k) colour |= blend_byte(byte_of(a, k), byte_of(b, k), F) << (8 * k);
  return colour | (t << 24);
}

// --- The stages ------------------------------------------------------------

struct Run {
  PixelFilterState* state;
  Form form;
  TilePicture* source;
  TilePicture* scratch;
  TilePicture* keep;
  int32_t top, left, bottom, right, w, h;
};

bool octave_step(const Run& r, int32_t s, bool final_step, int32_t F) {
  PixelFilterState* st = r.state;
  const Form& f = r.form;
  const FilterBounds& b = st->bounds;
  const int32_t margin = f.widened ? s : 0;
  float fraction = 0;
  const float grow = 1.0f / float(r.w + r.h + 2 * margin);
  // Down the columns into the scratch picture.
  const int32_t column_length = r.h + 2 * margin;
  if (!pixel_filter_state_reserve(st, column_length)) return false;
  uint32_t* in = st->line0.get();
  uint32_t* out = st->line1.get();
  for (int32_t x = r.left - margin; x < r.right + margin; ++x) {
    if (f.widened)
      read_extended(f, r.source, b, true, x, r.top - margin, column_length, in);
    else
      read_column(f, r.source, r.top, x, r.h, in);
    filter_line(f, in, column_length, s, out);
    write_clipped(f, r.scratch, b, true, x, r.top, r.h, out + margin);
    report(fraction);
    fraction += grow;
  }
  // Along the rows back into the source.
  const int32_t row_length = r.w + 2 * margin;
  if (!pixel_filter_state_reserve(st, row_length)) return false;
  in = st->line0.get();
  out = st->line1.get();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (f.widened)
      read_extended(f, r.scratch, b, false, y, r.left - margin, row_length, in);
    else
      read_row(f, r.scratch, y, r.left, r.w, in);
    filter_line(f, in, row_length, s, out);
    const uint32_t* result = out + margin;
    if (final_step) {
      read_row(f, r.source, y, r.left, r.w, in + margin);
      for (int32_t i = 0; i < r.w; ++i)
        in[margin + i] = blend_word(f, in[margin + i], out[margin + i], F);
      result = in + margin;
    }
    write_clipped(f, r.source, b, false, y, r.left, r.w, result);
    report(fraction);
    fraction += grow;
  }
  return true;
}

void copy_stage(const Run& r) {
  uint32_t* buf = r.state->line0.get();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    read_row(r.form, r.source, y, r.left, r.w, buf);
    write_row(r.form, r.keep, y, r.left, r.w, buf);
    report(float(y - r.top) / float(r.h));
  }
}

uint32_t clamp_byte(int32_t v) {
  return uint32_t(std::clamp(v, 0, 255));
}

uint32_t combine_word(const Form& f, uint32_t softened, uint32_t kept) {
  uint32_t out = f.others_from_keep ? kept : softened;
  for (int k = 0; k < 4; ++k) {
    if (((f.combined >> k) & 1u) == 0) continue;
    const auto o = int32_t(byte_of(kept, k)), q = int32_t(byte_of(softened, k));
    int32_t v = 0;
    if (f.combine == Combine::kHighPass) {
      v = o - q + 128;
    } else {
      const int32_t d = o - q;
      const int64_t factor = d > 0 ? f.highlight : f.shadow;
      // An arithmetic shift: rounding towards minus infinity.
      v = o + int32_t((factor * d) >> 16);
    }
    out = with_byte(out, k, clamp_byte(v));
  }
  return out;
}

void combine_stage(const Run& r) {
  uint32_t* soft = r.state->line0.get();
  uint32_t* kept = r.state->line1.get();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    read_row(r.form, r.source, y, r.left, r.w, soft);
    read_row(r.form, r.keep, y, r.left, r.w, kept);
    for (int32_t i = 0; i < r.w; ++i) soft[i] = combine_word(r.form, soft[i], kept[i]);
    write_row(r.form, r.source, y, r.left, r.w, soft);
    report(float(y - r.top) / float(r.h));
  }
}

bool run_kernel(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                TilePicture* scratch, TilePicture* keep, const QDRect& rect, float radius,
                FilterProgressProc progress, const Form& form) {
  if (source == nullptr || scratch == nullptr) return false;
  if (!pixel_filter_state_setup(state, bounds, source, scratch, rect)) return false;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const float half = std::min(0.5f * float(w), 0.5f * float(h));
  const double ln2 = std::log(2.0);
  if (radius == 0.0f) return true;
  // Too small a rectangle has no spacing to filter with.
  if (w < 2 || h < 2 || !(radius > 0.0f)) return true;
  const int16_t m = floor_double_to_short(double(std::log(half)) / ln2);
  const float t = std::max(0.0f, float(double(std::log(radius)) / ln2));
  const int16_t v = floor_float_to_short(t);
  const auto n = int16_t(std::max<int16_t>(0, std::min(m, v)));
  const float frac = std::clamp(t - float(n), 0.0f, 1.0f);
  const bool combined = form.combine != Combine::kNone;
  Relay& rl = relay();
  rl.proc = progress;
  rl.base = 0;
  rl.weight = 1.0f / float(int16_t(n + (combined ? 3 : 1)));
  Run run{state, form, source, scratch, keep, rect.top, rect.left, rect.bottom, rect.right, w, h};
  if (combined) {
    copy_stage(run);
    rl.base += rl.weight;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!octave_step(run, int32_t(1) << i, false, 0)) return false;
    rl.base += rl.weight;
  }
  const auto F = int32_t(double(frac) * 65536.0 + 0.5);
  if (!octave_step(run, int32_t(1) << n, true, F)) return false;
  if (combined) {
    rl.base += rl.weight;
    combine_stage(run);
  }
  return true;
}

int32_t fixed_factor(float v) {
  return int32_t(double(v) * 65536.0 + 0.5);
}

}  // namespace pixel_filters_detail

FilterBounds filter_bounds_of(const picture* p) {
  if (p == nullptr) return {};
  return FilterBounds{p->height, p->width, p->wrap_on != 0};
}

bool pixel_filter_state_reserve(PixelFilterState* state, int32_t n) {
  if (state == nullptr) return false;
  if (n <= state->capacity) return true;
  state->line0.reset();
  state->line1.reset();
  state->capacity = 0;
  state->line0.reset(new (std::nothrow) uint32_t[size_t(std::max(n, 1))]);
  state->line1.reset(new (std::nothrow) uint32_t[size_t(std::max(n, 1))]);
  if (state->line0 == nullptr || state->line1 == nullptr) {
    state->line0.reset();
    state->line1.reset();
    return false;
  }
  state->capacity = n;
  return true;
}

bool pixel_filter_state_setup(PixelFilterState* state, const FilterBounds& bounds,
                              TilePicture* source, TilePicture* scratch, const QDRect& rect) {
  if (state == nullptr) return false;
  state->bounds = bounds;
  state->source = source;
  state->scratch = scratch;
  state->rect = rect;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  return pixel_filter_state_reserve(state, std::max(w, h) + 200);
}

int16_t blur_margin(float radius) {
  if (radius == 0.0f) return 0;
  return int16_t(floor_float_to_short(float(double(radius) + 0.25 * double(radius))) + 1);
}

namespace {
using namespace pixel_filters_detail;

Form colour_form(bool all_bytes) {
  Form f;
  f.widened = true;
  f.bytes = all_bytes ? 0xF : 0x7;
  return f;
}
Form channel_form() {
  Form f;
  f.access = Access::kLane0;
  f.bytes = 0x1;
  return f;
}
Form transparency_form() {
  Form f;
  f.bytes = 0x8;
  return f;
}
Form high_pass(Form f) {
  f.combine = Combine::kHighPass;
  f.combined = f.bytes;
  return f;
}
Form sharpen(Form f, float highlight, float shadow) {
  f.combine = Combine::kSharpen;
  f.combined = f.bytes;
  f.highlight = fixed_factor(highlight);
  f.shadow = fixed_factor(shadow);
  return f;
}
}  // namespace

bool soften_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                         TilePicture* scratch, const QDRect& rect, float radius,
                         FilterProgressProc progress, bool all_bytes) {
  return run_kernel(state, bounds, source, scratch, nullptr, rect, radius, progress,
                    colour_form(all_bytes));
}

bool soften_channel_plane(PixelFilterState* state, const FilterBounds& bounds, TilePicture* channel,
                          TilePicture* scratch, const QDRect& rect, float radius,
                          FilterProgressProc progress) {
  return run_kernel(state, bounds, channel, scratch, nullptr, rect, radius, progress,
                    channel_form());
}

bool soften_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                              TilePicture* source, TilePicture* scratch, const QDRect& rect,
                              float radius, FilterProgressProc progress) {
  return run_kernel(state, bounds, source, scratch, nullptr, rect, radius, progress,
                    transparency_form());
}

bool soften_color_and_transparency(PixelFilterState* state, const FilterBounds& bounds,
                                   TilePicture* source, TilePicture* scratch, const QDRect& rect,
                                   float radius, FilterProgressProc progress) {
  Form f;
  f.weighted = true;
  f.bytes = 0xF;
  return run_kernel(state, bounds, source, scratch, nullptr, rect, radius, progress, f);
}

bool highpass_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                           TilePicture* scratch, TilePicture* keep, const QDRect& rect,
                           float radius, FilterProgressProc progress, bool all_bytes) {
  Form f = high_pass(colour_form(all_bytes));
  f.others_from_keep = true;
  return run_kernel(state, bounds, source, scratch, keep, rect, radius, progress, f);
}

bool highpass_channel_plane(PixelFilterState* state, const FilterBounds& bounds,
                            TilePicture* channel, TilePicture* scratch, TilePicture* keep,
                            const QDRect& rect, float radius, FilterProgressProc progress) {
  return run_kernel(state, bounds, channel, scratch, keep, rect, radius, progress,
                    high_pass(channel_form()));
}

bool highpass_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                                TilePicture* source, TilePicture* scratch, TilePicture* keep,
                                const QDRect& rect, float radius, FilterProgressProc progress) {
  return run_kernel(state, bounds, source, scratch, keep, rect, radius, progress,
                    high_pass(transparency_form()));
}

bool sharpen_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                          TilePicture* scratch, TilePicture* keep, const QDRect& rect, float radius,
                          const SharpenAmounts& amounts, FilterProgressProc progress,
                          bool all_bytes) {
  Form f = sharpen(colour_form(all_bytes), amounts.highlight, amounts.shadow);
  f.combined = uint8_t((amounts.blue ? 0x1 : 0) | (amounts.green ? 0x2 : 0) |
                       (amounts.red ? 0x4 : 0) | (all_bytes ? 0x8 : 0));
  f.others_from_keep = true;
  return run_kernel(state, bounds, source, scratch, keep, rect, radius, progress, f);
}

bool sharpen_channel_plane(PixelFilterState* state, const FilterBounds& bounds,
                           TilePicture* channel, TilePicture* scratch, TilePicture* keep,
                           const QDRect& rect, float radius, float highlight, float shadow,
                           FilterProgressProc progress) {
  return run_kernel(state, bounds, channel, scratch, keep, rect, radius, progress,
                    sharpen(channel_form(), highlight, shadow));
}

bool sharpen_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                               TilePicture* source, TilePicture* scratch, TilePicture* keep,
                               const QDRect& rect, float radius, float highlight, float shadow,
                               FilterProgressProc progress) {
  return run_kernel(state, bounds, source, scratch, keep, rect, radius, progress,
                    sharpen(transparency_form(), highlight, shadow));
}

void reset_pixel_filters_for_tests() {
  pixel_filters_detail::relay() = {};
}

}  // namespace fximage
