#include "app/effects/image/ColorAffinity.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

namespace fximage {
namespace color_affinity_detail {

AffinityReference& reference() {
  static AffinityReference r;
  return r;
}

}  // namespace color_affinity_detail

float lab_hue_fraction(const LabColour& lab) {
  double h = std::atan2(double(lab.b), double(lab.a));
  if (h < 0) h += 6.28319;
  return float(h / 6.28319);
}

void set_affinity_reference(uint32_t colour) {
  AffinityReference& r = color_affinity_detail::reference();
  r.lab = rgb_to_lab(colour);
  r.hue = lab_hue_fraction(r.lab);
  r.chroma = std::sqrt(r.lab.a * r.lab.a + r.lab.b * r.lab.b);
}

const AffinityReference& affinity_reference() {
  return color_affinity_detail::reference();
}

float color_affinity(uint32_t pixel, const AffinityWeights& weights) {
  const AffinityReference& ref = color_affinity_detail::reference();
  const LabColour lab = rgb_to_lab(pixel);
  float sum = 0.0f;
  if (weights.distance != 0.0f) sum += lab_distance(lab, ref.lab) * weights.distance * 0.01f;
  if (weights.hue != 0.0f) {
    float d = lab_hue_fraction(lab) - ref.hue;
    if (d > 0.5f)
      d -= 1.0f;
    else if (d < -0.5f)
      d += 1.0f;
    sum += std::fabs(d) * weights.hue;
  }
  if (weights.saturation != 0.0f)
    sum += std::fabs(std::sqrt(lab.a * lab.a + lab.b * lab.b) - ref.chroma) * weights.saturation *
           0.01f;
  if (weights.lightness != 0.0f) sum += std::fabs(ref.lab.l - lab.l) * weights.lightness * 0.01f;
  return sum;
}

bool color_affinity_plane(TilePicture* p, const QDRect& rect, const AffinityWeights& weights,
                          bool (*progress)(float fraction)) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (p == nullptr) return false;
  if (w <= 0 || h <= 0) return true;
  // A band of rows at a time: read and written here, on the calling
  // thread (the tile store and the progress are its alone), scored in
  // between by a team. Each row is scored on its own, so the result is the
  // same at any thread count.
  constexpr int32_t kBandRows = 32;
  const int32_t band_rows = std::min(kBandRows, h);
  std::unique_ptr<uint32_t[]> band(new (std::nothrow) uint32_t[size_t(w) * size_t(band_rows)]);
  if (band == nullptr) return false;
  for (int32_t top = rect.top; top < rect.bottom; top += band_rows) {
    const int32_t rows = std::min(band_rows, int32_t(rect.bottom) - top);
    for (int32_t r = 0; r < rows; ++r)
      if (!ReadPictureRow(p, top + r, rect.left, w, band.get() + size_t(r) * size_t(w)))
        return false;
    const int threads =
        omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, std::max(rows, 1));
    uint32_t* words = band.get();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t r = 0; r < rows; ++r) {
      uint32_t* row = words + size_t(r) * size_t(w);
      // Flat areas repeat one colour along a row: its score is kept, which
      // changes no result.
      uint32_t last = 0;
      float score = 0.0f;
      bool have = false;
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t colour = row[i] & 0x00FFFFFFu;
        if (!have || colour != last) {
          score = color_affinity(colour, weights);
          last = colour;
          have = true;
        }
        row[i] = std::bit_cast<uint32_t>(score);
      }
    }
    for (int32_t r = 0; r < rows; ++r) {
      if (!WritePictureRow(p, top + r, rect.left, w, band.get() + size_t(r) * size_t(w)))
        return false;
      if (progress != nullptr) progress(float(top + r - rect.top) / float(h));
    }
  }
  return true;
}

void reset_color_affinity_for_tests() {
  color_affinity_detail::reference() = {};
}

}  // namespace fximage
