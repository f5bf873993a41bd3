#include "app/autopaint/SmartBlur.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/effects/image/PictureRects.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace bw::autopaint {

namespace {

constexpr int16_t kBlurCursorBusy = 4;

// One pass's progress: rows add their share, the team's first thread
// reports the running total.
struct PassProgress {
  RowProgress report = nullptr;
  float step = 0.0f;
  float total = 0.0f;
};

void UpdateProgress(PassProgress& p) {
  if (p.report == nullptr) return;
  float now = 0.0f;
#pragma omp atomic capture
  now = p.total += p.step;
  if (omp_get_thread_num() == 0) (void)p.report(now);
}

// The rectangle's colours and three float work planes of its size, in plain memory, a
// row of the rectangle after another. Every pass reads and writes each of
// their pixels: through the tile store each row crossed a row of tiles on
// every pass (pins, modified marks, and paging once the planes outgrew the
// budget), which cost far more than the arithmetic and serialised threads
// on the store. Static row chunks keep each thread's rows contiguous.
// The planes are not cleared: the first pass that writes each one does so
// on the team (a cleared 240 MB at 12 MP was a serial tenth of the run).
template <typename T>
struct Plane {
  std::unique_ptr<T[]> words;
  T* data() { return words.get(); }
  const T* data() const { return words.get(); }
};

struct Planes {
  int32_t width = 0;
  int32_t height = 0;
  Plane<float> y, gx, gy;
  Plane<uint32_t> rgb;  // the rectangle's colours, then the result

  bool Create(int32_t w, int32_t h) {
    width = w;
    height = h;
    const size_t n = size_t(w) * size_t(h);
    for (Plane<float>* p : {&y, &gx, &gy}) {
      p->words.reset(new (std::nothrow) float[n]);
      if (!p->words) return false;
    }
    rgb.words.reset(new (std::nothrow) uint32_t[n]);
    return rgb.words != nullptr;
  }
};

struct Span {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t width = 0;
};

float* row_of(Plane<float>& plane, const Span& s, int32_t y) {
  return plane.data() + size_t(y - s.top) * size_t(s.width);
}
const float* row_of(const Plane<float>& plane, const Span& s, int32_t y) {
  return plane.data() + size_t(y - s.top) * size_t(s.width);
}

// Reads the rectangle's colours once, into memory, beside their luminance.
void ConvertRGB2Y(TilePicture* source, Plane<uint32_t>& rgb, Plane<float>& y_plane, const Span& s,
                  PassProgress& p) {
#pragma omp parallel for schedule(static)
  for (int32_t y = s.top; y < s.bottom; ++y) {
    uint32_t* in = rgb.data() + size_t(y - s.top) * size_t(s.width);
    (void)ReadPictureRow(source, y, s.left, s.width, in);
    float* out = row_of(y_plane, s, y);
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t v = in[x];
      const float r = channel_fraction((v >> 16) & 0xFF);
      const float g = channel_fraction((v >> 8) & 0xFF);
      const float b = channel_fraction(v & 0xFF);
      out[x] = float(65.481 * double(r) + 128.553 * double(g) + 24.966 * double(b));
    }
    UpdateProgress(p);
  }
}

// The x difference of one row (central inside, one-sided at the ends, 0 for
// a single column); `out` is another row.
void DifferenceX(const float* v, float* out, int32_t w) {
  if (w == 1) {
    out[0] = 0.0f;
    return;
  }
  out[0] = v[1] - v[0];
  for (int32_t c = 1; c + 1 < w; ++c) out[c] = (v[c + 1] - v[c - 1]) * 0.5f;
  out[w - 1] = v[w - 1] - v[w - 2];
}

// The rows around row y for its y differences, and their factor: one-sided
// (1) on the first and last rows, central (0.5) inside; null for a single
// row, whose differences are 0. d x 1 is d exactly, so one loop serves
// every row.
struct Around {
  const float* above = nullptr;
  const float* below = nullptr;
  float factor = 0.5f;
};
Around RowsAround(const Plane<float>& plane, const Span& s, int32_t y) {
  if (s.bottom - s.top == 1) return {};
  const bool first = y == s.top;
  const bool last = y == s.bottom - 1;
  return {row_of(plane, s, first ? y : y - 1), row_of(plane, s, last ? y : y + 1),
          first || last ? 1.0f : 0.5f};
}

// The first half of a round: the luminance's gradient, made a unit vector
// (gx, gy). One pass over the planes instead of three: the passes are
// bound by memory, and each row needs only its neighbours in y.
void Directions(const Plane<float>& y_plane, Plane<float>& gx_plane, Plane<float>& gy_plane,
                const Span& s, PassProgress& p) {
#pragma omp parallel for schedule(static)
  for (int32_t y = s.top; y < s.bottom; ++y) {
    float* gx = row_of(gx_plane, s, y);
    float* gy = row_of(gy_plane, s, y);
    DifferenceX(row_of(y_plane, s, y), gx, s.width);
    const Around r = RowsAround(y_plane, s, y);
    for (int32_t x = 0; x < s.width; ++x) {
      const float a = gx[x];
      const float b = r.above != nullptr ? (r.below[x] - r.above[x]) * r.factor : 0.0f;
      const float m = a * a + b * b;
      const float e = m > 0.0f ? 1.0f / (std::sqrt(m) + 0.000001f) : 1.0f;
      gx[x] = a * e;
      gy[x] = b * e;
    }
    UpdateProgress(p);
  }
}

// The second half: the luminance moves by lambda times the directions'
// divergence. Reads the directions of the rows around, so it follows the
// whole first half.
void Step(Plane<float>& y_plane, const Plane<float>& gx_plane, const Plane<float>& gy_plane,
          float lambda, const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<float> dx(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      DifferenceX(row_of(gx_plane, s, y), dx.data(), s.width);
      float* v = row_of(y_plane, s, y);
      const Around r = RowsAround(gy_plane, s, y);
      if (r.above == nullptr) {
        for (int32_t x = 0; x < s.width; ++x) v[x] = v[x] + lambda * (dx[size_t(x)] + 0.0f);
      } else {
        for (int32_t x = 0; x < s.width; ++x)
          v[x] = v[x] + lambda * (dx[size_t(x)] + (r.below[x] - r.above[x]) * r.factor);
      }
      UpdateProgress(p);
    }
  }
}

// Ties to even (the float is exact as a double).
int32_t nearest(float v) {
  return double_to_int_rounded(double(v));
}

// The colours in `rgb` take the blurred luminance, in place.
void ConvertYCbCr2RGB(Plane<uint32_t>& rgb, const Plane<float>& y_plane, const Span& s,
                      PassProgress& p) {
#pragma omp parallel for schedule(static)
  for (int32_t y = s.top; y < s.bottom; ++y) {
    uint32_t* row = rgb.data() + size_t(y - s.top) * size_t(s.width);
    const float* yv = row_of(y_plane, s, y);
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t v = row[x];
      const float r = channel_fraction((v >> 16) & 0xFF);
      const float g = channel_fraction((v >> 8) & 0xFF);
      const float b = channel_fraction(v & 0xFF);
      const float cb = -37.797f * r - 74.203f * g + 112.0f * b;
      const float cr = 112.0f * r - 93.786f * g - 18.214f * b;
      const float l = yv[x] * 0.00456621f;
      auto byte = [](float f) { return uint32_t(std::clamp(nearest(f * 255.0f), 0, 255)); };
      const uint32_t rr = byte(0.00625893f * cr + l);
      const uint32_t gg = byte(l - 0.00153632f * cb - 0.00318811f * cr);
      const uint32_t bb = byte(0.00791071f * cb + l);
      row[x] = (v & 0xFF000000u) | (rr << 16) | (gg << 8) | bb;
    }
    UpdateProgress(p);
  }
}

}  // namespace

int32_t smart_blur_rounds(float strength) {
  const float o = 32.0f * strength;
  return std::max(4, int32_t(std::ceil(o)));
}

void SmartBlur(picture* target, const QDRect& rect, bool blendInSelection, bool progress,
               float strength, RowProgress report) {
  if (target == nullptr) return;
  TilePicture* plane = target->colour_plane.GetPicture();
  if (plane == nullptr) return;
  Span s;
  s.top = std::max<int32_t>(rect.top, 0);
  s.bottom = std::min<int32_t>(rect.bottom, target->height);
  s.left = std::max<int32_t>(rect.left, 0);
  const int32_t right = std::min<int32_t>(rect.right, target->width);
  s.width = right - s.left;
  if (s.top >= s.bottom || s.width <= 0) return;

  const float o = 32.0f * strength;
  const int32_t rounds = smart_blur_rounds(strength);
  const float lambda = o / float(rounds);
  if (progress) {
    set_document_cursor(kBlurCursorBusy);
    begin_progress(GetIndString(kSmartBlurStrings, kSmartBlurProgressText));
    if (report == nullptr) report = &fximage::StageProgressProc;
  }
  struct Closer {
    bool progress;
    ~Closer() {
      if (!progress) return;
      end_progress();
      set_document_cursor(-1);
    }
  } closer{progress};

  Planes work;
  if (!work.Create(s.width, s.bottom - s.top)) return;

  fximage::StageProgress& stage = fximage::progress_stage();
  stage.scale = 1.0f / float(6 * rounds + 3);
  stage.offset = 0.0f;
  PassProgress pass{report, 1.0f / float(s.bottom - s.top), 0.0f};
  auto advance = [&] {
    stage.offset += stage.scale;
    pass.total = 0.0f;
  };

  ConvertRGB2Y(plane, work.rgb, work.y, s, pass);
  advance();
  // Each half of a round does the work of three of the stages counted.
  PassProgress halves{report, 3.0f / float(s.bottom - s.top), 0.0f};
  auto advance_half = [&] {
    for (int k = 0; k < 3; ++k) advance();
    halves.total = 0.0f;
  };
  for (int32_t n = 0; n < rounds; ++n) {
    Directions(work.y, work.gx, work.gy, s, halves);
    advance_half();
    Step(work.y, work.gx, work.gy, lambda, s, halves);
    advance_half();
  }
  ConvertYCbCr2RGB(work.rgb, work.y, s, pass);
  advance();
  const QDRect r{int16_t(s.top), int16_t(s.left), int16_t(s.bottom), int16_t(s.left + s.width)};
  write_back_rows(work.rgb.data(), target, r, blendInSelection, report, pass.step);
  advance();
}

}  // namespace bw::autopaint
