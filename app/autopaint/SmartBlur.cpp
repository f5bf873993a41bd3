#include "app/autopaint/SmartBlur.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/effects/image/PictureRects.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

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

// Four float pictures of the picture's size, every tile made (fetched for
// writing) before the first region, so that the regions only read and
// write tiles that exist. They are not kept pinned: under a budget too
// small for all of them the store pages them through its scratch file
// (serialised there), which costs time and never changes a pixel.
class WorkPictures {
 public:
  bool Create(const picture* like) {
    for (TilePictureRef& ref : refs_) {
      ref.Create(nullptr, like->width, like->height, int32_t(0xFF000000u), kPixelARGB, 1, 0.0, 0.0);
      TilePicture* p = ref.GetPicture();
      if (p == nullptr) return false;
      for (int16_t r = 0; r < GetTilesDown(p); ++r)
        for (int16_t c = 0; c < GetTilesAcross(p); ++c) {
          Tile* t = FetchTile(p, c, r, true, false);
          if (t == nullptr) return false;
          UnlockTile(t);
        }
    }
    return true;
  }
  ~WorkPictures() {
    for (TilePictureRef& ref : refs_) ref.Free();
  }
  TilePicture* operator[](int i) const { return refs_[i].GetPicture(); }

 private:
  TilePictureRef refs_[4];
};

struct Span {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t width = 0;
};

void read_floats(TilePicture* p, int32_t y, const Span& s, float* out) {
  (void)ReadPictureRow(p, y, s.left, s.width, reinterpret_cast<uint32_t*>(out));
}
void write_floats(TilePicture* p, int32_t y, const Span& s, const float* in) {
  (void)WritePictureRow(p, y, s.left, s.width, reinterpret_cast<const uint32_t*>(in));
}

void ConvertRGB2Y(TilePicture* source, TilePicture* y_plane, const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<uint32_t> in(size_t(s.width));
    std::vector<float> out(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      (void)ReadPictureRow(source, y, s.left, s.width, in.data());
      for (int32_t x = 0; x < s.width; ++x) {
        const uint32_t v = in[size_t(x)];
        const float r = channel_fraction((v >> 16) & 0xFF);
        const float g = channel_fraction((v >> 8) & 0xFF);
        const float b = channel_fraction(v & 0xFF);
        out[size_t(x)] = float(65.481 * double(r) + 128.553 * double(g) + 24.966 * double(b));
      }
      write_floats(y_plane, y, s, out.data());
      UpdateProgress(p);
    }
  }
}

void GradientX(TilePicture* source, TilePicture* destination, const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<float> v(size_t(s.width));
    std::vector<float> out(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      read_floats(source, y, s, v.data());
      const int32_t w = s.width;
      if (w == 1) {
        out[0] = 0.0f;
      } else {
        out[0] = v[1] - v[0];
        for (size_t c = 1; c + 1 < size_t(w); ++c) out[c] = (v[c + 1] - v[c - 1]) * 0.5f;
        out[size_t(w - 1)] = v[size_t(w - 1)] - v[size_t(w - 2)];
      }
      write_floats(destination, y, s, out.data());
      UpdateProgress(p);
    }
  }
}

void GradientY(TilePicture* source, TilePicture* destination, const Span& s, PassProgress& p) {
  const int32_t h = s.bottom - s.top;
#pragma omp parallel
  {
    std::vector<float> above(size_t(s.width));
    std::vector<float> below(size_t(s.width));
    std::vector<float> out(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      if (h == 1) {
        std::fill(out.begin(), out.end(), 0.0f);
      } else {
        const bool first = y == s.top;
        const bool last = y == s.bottom - 1;
        read_floats(source, first ? y : y - 1, s, above.data());
        read_floats(source, last ? y : y + 1, s, below.data());
        for (int32_t x = 0; x < s.width; ++x) {
          const float d = below[size_t(x)] - above[size_t(x)];
          out[size_t(x)] = first || last ? d : d * 0.5f;
        }
      }
      write_floats(destination, y, s, out.data());
      UpdateProgress(p);
    }
  }
}

void Normalise(TilePicture* gx_plane, TilePicture* gy_plane, const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<float> gx(size_t(s.width));
    std::vector<float> gy(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      read_floats(gx_plane, y, s, gx.data());
      read_floats(gy_plane, y, s, gy.data());
      for (int32_t x = 0; x < s.width; ++x) {
        const float a = gx[size_t(x)];
        const float b = gy[size_t(x)];
        const float m = a * a + b * b;
        const float e = m > 0.0f ? 1.0f / (std::sqrt(m) + 0.000001f) : 1.0f;
        gx[size_t(x)] = a * e;
        gy[size_t(x)] = b * e;
      }
      write_floats(gx_plane, y, s, gx.data());
      write_floats(gy_plane, y, s, gy.data());
      UpdateProgress(p);
    }
  }
}

void Update(TilePicture* y_plane, TilePicture* gx_plane, TilePicture* dy_plane, float lambda,
            const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<float> v(size_t(s.width));
    std::vector<float> gx(size_t(s.width));
    std::vector<float> dy(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      read_floats(y_plane, y, s, v.data());
      read_floats(gx_plane, y, s, gx.data());
      read_floats(dy_plane, y, s, dy.data());
      for (int32_t x = 0; x < s.width; ++x)
        v[size_t(x)] = v[size_t(x)] + lambda * (gx[size_t(x)] + dy[size_t(x)]);
      write_floats(y_plane, y, s, v.data());
      UpdateProgress(p);
    }
  }
}

// Ties to even (the float is exact as a double).
int32_t nearest(float v) {
  return double_to_int_rounded(double(v));
}

void ConvertYCbCr2RGB(TilePicture* source, TilePicture* y_plane, const Span& s, PassProgress& p) {
#pragma omp parallel
  {
    std::vector<uint32_t> in(size_t(s.width));
    std::vector<float> yv(size_t(s.width));
    std::vector<uint32_t> out(size_t(s.width));
#pragma omp for schedule(static)
    for (int32_t y = s.top; y < s.bottom; ++y) {
      (void)ReadPictureRow(source, y, s.left, s.width, in.data());
      read_floats(y_plane, y, s, yv.data());
      for (int32_t x = 0; x < s.width; ++x) {
        const uint32_t v = in[size_t(x)];
        const float r = channel_fraction((v >> 16) & 0xFF);
        const float g = channel_fraction((v >> 8) & 0xFF);
        const float b = channel_fraction(v & 0xFF);
        const float cb = -37.797f * r - 74.203f * g + 112.0f * b;
        const float cr = 112.0f * r - 93.786f * g - 18.214f * b;
        const float l = yv[size_t(x)] * 0.00456621f;
        auto byte = [](float f) { return uint32_t(std::clamp(nearest(f * 255.0f), 0, 255)); };
        const uint32_t rr = byte(0.00625893f * cr + l);
        const uint32_t gg = byte(l - 0.00153632f * cb - 0.00318811f * cr);
        const uint32_t bb = byte(0.00791071f * cb + l);
        out[size_t(x)] = (v & 0xFF000000u) | (rr << 16) | (gg << 8) | bb;
      }
      (void)WritePictureRow(y_plane, y, s.left, s.width, out.data());
      UpdateProgress(p);
    }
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

  WorkPictures work;
  if (!work.Create(target)) return;
  TilePicture* Y = work[0];
  TilePicture* GX = work[1];
  TilePicture* GY = work[2];
  TilePicture* DY = work[3];

  fximage::StageProgress& stage = fximage::progress_stage();
  stage.scale = 1.0f / float(6 * rounds + 3);
  stage.offset = 0.0f;
  PassProgress pass{report, 1.0f / float(s.bottom - s.top), 0.0f};
  auto advance = [&] {
    stage.offset += stage.scale;
    pass.total = 0.0f;
  };

  ConvertRGB2Y(plane, Y, s, pass);
  advance();
  for (int32_t n = 0; n < rounds; ++n) {
    GradientX(Y, GX, s, pass);
    advance();
    GradientY(Y, GY, s, pass);
    advance();
    Normalise(GX, GY, s, pass);
    advance();
    GradientX(GX, GX, s, pass);
    advance();
    GradientY(GY, DY, s, pass);
    advance();
    Update(Y, GX, DY, lambda, s, pass);
    advance();
  }
  ConvertYCbCr2RGB(plane, Y, s, pass);
  advance();
  const QDRect r{int16_t(s.top), int16_t(s.left), int16_t(s.bottom), int16_t(s.left + s.width)};
  write_back_rows(Y, target, nullptr, r, blendInSelection, report, pass.step);
  advance();
}

}  // namespace bw::autopaint
