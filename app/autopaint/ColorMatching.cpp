#include "app/autopaint/ColorMatching.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace bw::autopaint {

namespace {

int32_t trunc_to_int(double v) {
  return int32_t(std::trunc(v));
}

uint32_t channel(uint32_t word, int c) {
  return (word >> (8 * (3 - c))) & 0xFFu;
}

bool rect_empty(const QDRect& r) {
  return r.top >= r.bottom || r.left >= r.right;
}

// The rectangle held to the picture.
QDRect clip_to(const QDRect& r, const picture* p) {
  QDRect out = r;
  out.top = std::max<int16_t>(out.top, 0);
  out.left = std::max<int16_t>(out.left, 0);
  out.bottom = std::min<int16_t>(out.bottom, p->height);
  out.right = std::min<int16_t>(out.right, p->width);
  return out;
}

bool row_buffer(std::vector<uint32_t>* row, int32_t width) {
  try {
    row->assign(size_t(std::max(width, 1)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A work picture of the picture's size, filled 0xFF000000.
bool make_work_picture(TilePictureRef* ref, const picture* like) {
  ref->Create(nullptr, like->width, like->height, int32_t(0xFF000000u), kPixelARGB, 1, 0.0, 0.0);
  return ref->GetPicture() != nullptr;
}

QDRect whole(const picture* p) {
  return QDRect{0, 0, p->height, p->width};
}

struct Statistics {
  double mean[kChannels] = {};
  double deviation[kChannels] = {};
};

// Target (mean', dev') from P's statistics and T's with the weights and
// spreads; the mapping then runs from P's own.
void weighted_target(const Statistics& p, const Statistics& t, double lumWeight, double lumSpread,
                     double colorWeight, double colorSpread, Statistics* out) {
  const double weight[kChannels] = {0.0, lumWeight, colorWeight, colorWeight};
  const double spread[kChannels] = {1.0, lumSpread, colorSpread, colorSpread};
  for (int c = 1; c < kChannels; ++c) {
    out->mean[c] = p.mean[c] + (t.mean[c] - p.mean[c]) * weight[c];
    out->deviation[c] =
        (p.deviation[c] + (t.deviation[c] - p.deviation[c]) * weight[c]) * spread[c];
  }
}

// The destination's rect converted, mapped to (target from T) and written
// back; T's statistics are given.
void match_with(const Statistics& t, picture* destination, const QDRect& rect,
                bool blendInSelection, PreviewCursor* preview, double lumWeight, double lumSpread,
                double colorWeight, double colorSpread) {
  TilePicture* d = destination->colour_plane.GetPicture();
  if (d == nullptr) return;
  const QDRect r = clip_to(rect, destination);
  if (rect_empty(r)) return;
  TilePictureRef work;
  if (!make_work_picture(&work, destination)) return;
  TilePicture* w = work.GetPicture();
  convert_rgb_to_ycbcr(d, w, r);
  Statistics p;
  compute_channel_statistics(w, r, kMatchedChannels, p.mean, p.deviation);
  Statistics target;
  weighted_target(p, t, lumWeight, lumSpread, colorWeight, colorSpread, &target);
  map_channel_statistics(w, r, kMatchedChannels, target.mean, target.deviation, p.mean,
                         p.deviation);
  convert_ycbcr_to_rgb(w, w, r);
  write_back_rows(w, destination, preview, r, blendInSelection, nullptr, 0.0f);
  work.Free();
}

// T's statistics over the whole source picture.
bool picture_statistics(picture* source, Statistics* t) {
  TilePicture* s = source->colour_plane.GetPicture();
  if (s == nullptr) return false;
  TilePictureRef work;
  if (!make_work_picture(&work, source)) return false;
  const QDRect all = whole(source);
  convert_rgb_to_ycbcr(s, work.GetPicture(), all);
  compute_channel_statistics(work.GetPicture(), all, kMatchedChannels, t->mean, t->deviation);
  work.Free();
  return true;
}

}  // namespace

uint32_t rgb_to_ycbcr(uint32_t pixel) {
  const float r = channel_fraction((pixel >> 16) & 0xFF);
  const float g = channel_fraction((pixel >> 8) & 0xFF);
  const float b = channel_fraction(pixel & 0xFF);
  // The weighted sums in double, rounded to single, scaled in double. The
  // green weight of Y is 0.5876 on purpose (the stored statistics use it).
  const auto fy = float(0.299 * double(r) + 0.5876 * double(g) + 0.114 * double(b));
  const auto fcb = float(-0.169 * double(r) - 0.331 * double(g) + 0.5 * double(b));
  const auto fcr = float(0.5 * double(r) - 0.419 * double(g) - 0.081 * double(b));
  const int32_t y = trunc_to_int(double(fy) * 219.0 + 0.5) + 16;
  const int32_t cb = trunc_to_int(double(fcb) * 224.0 + 0.5) + 128;
  const int32_t cr = trunc_to_int(double(fcr) * 224.0 + 0.5) + 128;
  return (pixel & 0xFF000000u) | (uint32_t(y & 0xFF) << 16) | (uint32_t(cb & 0xFF) << 8) |
         uint32_t(cr & 0xFF);
}

uint32_t ycbcr_to_rgb(uint32_t pixel) {
  const int32_t yv = int32_t((pixel >> 16) & 0xFF);
  const int32_t cbv = int32_t((pixel >> 8) & 0xFF);
  const int32_t crv = int32_t(pixel & 0xFF);
  const double y = double(float(double(yv - 16) * 0.00456621)) * 0.9994;
  const auto cb = double(float(double(cbv - 128) * 0.004464285));
  const auto cr = double(float(double(crv - 128) * 0.004464285));
  auto byte = [](double v) { return uint32_t(std::clamp(trunc_to_int(v * 255.0 + 0.5), 0, 255)); };
  const uint32_t r = byte(-0.0007 * cb + y + 1.4021 * cr);
  const uint32_t g = byte(-0.3435 * cb + y - 0.7137 * cr);
  const uint32_t b = byte(y + 1.7724 * cb + 0.0014 * cr);
  return (pixel & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

void convert_rgb_to_ycbcr(TilePicture* source, TilePicture* destination, const QDRect& rect) {
  if (source == nullptr || destination == nullptr || rect_empty(rect)) return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> row;
  if (!row_buffer(&row, width)) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(source, y, rect.left, width, row.data());
    // Runs of four pixels at once; the per-pixel form is the reference.
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      uint32_t* p = row.data() + x;
      p[0] = rgb_to_ycbcr(p[0]);
      p[1] = rgb_to_ycbcr(p[1]);
      p[2] = rgb_to_ycbcr(p[2]);
      p[3] = rgb_to_ycbcr(p[3]);
    }
    for (; x < width; ++x) row[size_t(x)] = rgb_to_ycbcr(row[size_t(x)]);
    (void)WritePictureRow(destination, y, rect.left, width, row.data());
  }
}

void convert_ycbcr_to_rgb(TilePicture* source, TilePicture* destination, const QDRect& rect) {
  if (source == nullptr || destination == nullptr || rect_empty(rect)) return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> row;
  if (!row_buffer(&row, width)) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(source, y, rect.left, width, row.data());
    for (uint32_t& p : row) p = ycbcr_to_rgb(p);
    (void)WritePictureRow(destination, y, rect.left, width, row.data());
  }
}

void compute_channel_statistics(TilePicture* work, const QDRect& rect, const bool flags[kChannels],
                                double mean[kChannels], double deviation[kChannels]) {
  if (work == nullptr || rect_empty(rect)) return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> row;
  if (!row_buffer(&row, width)) return;
  double sum[kChannels] = {};
  double n = 0.0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(work, y, rect.left, width, row.data());
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < kChannels; ++c)
        if (flags[c]) sum[c] += double(channel(row[size_t(x)], c));
    n += double(width);
  }
  if (n < 1.0) return;
  double m[kChannels] = {};
  for (int c = 0; c < kChannels; ++c)
    if (flags[c]) m[c] = sum[c] / n;
  double squares[kChannels] = {};
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(work, y, rect.left, width, row.data());
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < kChannels; ++c) {
        if (!flags[c]) continue;
        const double d = double(channel(row[size_t(x)], c)) - m[c];
        squares[c] += d * d;
      }
  }
  for (int c = 0; c < kChannels; ++c) {
    if (!flags[c]) continue;
    mean[c] = m[c];
    deviation[c] = std::sqrt(squares[c] / n);
  }
}

void map_channel_statistics(TilePicture* work, const QDRect& rect, const bool flags[kChannels],
                            const double targetMean[kChannels],
                            const double targetDeviation[kChannels],
                            const double sourceMean[kChannels],
                            const double sourceDeviation[kChannels]) {
  if (work == nullptr || rect_empty(rect)) return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> row;
  if (!row_buffer(&row, width)) return;
  double ratio[kChannels] = {};
  double offset[kChannels] = {};
  for (int c = 0; c < kChannels; ++c) {
    if (!flags[c]) continue;
    // A flat channel maps with a divisor of 1: it becomes the target mean.
    const double s = sourceDeviation[c] < 0.00001 ? 1.0 : sourceDeviation[c];
    ratio[c] = targetDeviation[c] / s;
    offset[c] = targetMean[c] + 0.5;
  }
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(work, y, rect.left, width, row.data());
    for (uint32_t& p : row) {
      uint32_t out = 0;
      for (int c = 0; c < kChannels; ++c) {
        const int shift = 8 * (3 - c);
        uint32_t v = channel(p, c);
        if (flags[c])
          v = uint32_t(
              std::clamp(trunc_to_int((double(v) - sourceMean[c]) * ratio[c] + offset[c]), 0, 255));
        out |= v << shift;
      }
      p = out;
    }
    (void)WritePictureRow(work, y, rect.left, width, row.data());
  }
}

namespace {

// The write-back of rows handed over by `fetch(y, row)`.
template <class Fetch>
void write_back_with(Fetch fetch, picture* destination, PreviewCursor* preview, const QDRect& rect,
                     bool blendInSelection, RowProgress progress, float step) {
  if (destination == nullptr || rect_empty(rect)) return;
  TilePicture* d = destination->colour_plane.GetPicture();
  if (d == nullptr) return;
  const int32_t width = rect.right - rect.left;
  // The new row (blended with the old one inside the selection).
  auto compose = [&](int32_t y, uint32_t* row, uint32_t* old) {
    fetch(y, row);
    if (blendInSelection) {
      (void)ReadPictureRow(d, y, rect.left, width, old);
      (void)blend_row_in_selection(destination, int16_t(y), rect.left, int16_t(width), row, old,
                                   false);
    }
  };
  if (preview != nullptr && preview->at != nullptr) {
    std::vector<uint32_t> row;
    std::vector<uint32_t> old;
    if (!row_buffer(&row, width) || !row_buffer(&old, width)) return;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      compose(y, row.data(), old.data());
      const int32_t n = std::min(width, preview->width);
      std::copy(row.begin(), row.begin() + n, preview->at);
      std::fill(preview->at + n, preview->at + preview->width, 0xFFFFFFFFu);
      preview->at += preview->width;
    }
    return;
  }
  // Each row depends on nothing but itself, so the rows go out on the team:
  // a band of one row of tiles to a thread, so that no two threads write
  // one tile. Every thread's two rows are had before any is written.
  const int threads = std::max(1, omp_get_max_threads());
  std::vector<uint32_t> buffers;
  if (!row_buffer(&buffers, 2 * width * threads)) return;
  const int32_t first_band = rect.top / kTileSize;
  const int32_t bands = (rect.bottom - 1) / kTileSize - first_band + 1;
  float done = 0.0f;
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int32_t band = 0; band < bands; ++band) {
    uint32_t* row = buffers.data() + 2 * size_t(width) * size_t(omp_get_thread_num());
    uint32_t* old = row + width;
    const int32_t top = std::max<int32_t>(rect.top, (first_band + band) * kTileSize);
    const int32_t bottom = std::min<int32_t>(rect.bottom, (first_band + band + 1) * kTileSize);
    for (int32_t y = top; y < bottom; ++y) {
      compose(y, row, old);
      (void)WritePictureRow(d, y, rect.left, width, row);
      if (progress != nullptr) {
        float now = 0.0f;
#pragma omp atomic capture
        now = done += step;
        // The reporter draws: only the first thread (the caller's) calls it.
        if (omp_get_thread_num() == 0) (void)progress(now);
      }
    }
  }
  // The first thread's rows may not be the last done.
  if (progress != nullptr) (void)progress(done);
}

}  // namespace

void write_back_rows(TilePicture* work, picture* destination, PreviewCursor* preview,
                     const QDRect& rect, bool blendInSelection, RowProgress progress, float step) {
  if (work == nullptr) return;
  const int32_t width = rect.right - rect.left;
  write_back_with(
      [&](int32_t y, uint32_t* row) { (void)ReadPictureRow(work, y, rect.left, width, row); },
      destination, preview, rect, blendInSelection, progress, step);
}

void write_back_rows(const uint32_t* rows, picture* destination, const QDRect& rect,
                     bool blendInSelection, RowProgress progress, float step) {
  if (rows == nullptr) return;
  const size_t width = size_t(rect.right - rect.left);
  write_back_with(
      [&](int32_t y, uint32_t* row) {
        const uint32_t* from = rows + size_t(y - rect.top) * width;
        std::copy(from, from + width, row);
      },
      destination, nullptr, rect, blendInSelection, progress, step);
}

void match_picture_colors(picture* source, picture* destination, const QDRect& rect,
                          bool blendInSelection, PreviewCursor* preview, double lumWeight,
                          double lumSpread, double colorWeight, double colorSpread, double amount) {
  if (source == nullptr || destination == nullptr) return;
  Statistics t;
  if (!picture_statistics(source, &t)) return;
  // Amount 0 gives weights 0 and spreads 1 whatever the sliders say.
  const double lw = lumWeight * amount;
  const double ls = ((lumSpread + 1.0) - 1.0) * amount + 1.0;
  const double cw = colorWeight * amount;
  const double cs = ((colorSpread + 1.0) - 1.0) * amount + 1.0;
  match_with(t, destination, rect, blendInSelection, preview, lw, ls, cw, cs);
}

void match_to_color_statistics(const ColorStatistics& record, picture* destination,
                               const QDRect& rect, bool blendInSelection) {
  if (destination == nullptr) return;
  Statistics t;
  for (size_t c = 1; c < size_t(kChannels); ++c) {
    t.mean[c] = record.values[2 * (c - 1)];
    t.deviation[c] = record.values[2 * (c - 1) + 1];
  }
  match_with(t, destination, rect, blendInSelection, nullptr, record.values[6], record.values[7],
             record.values[8], record.values[9]);
}

void match_to_picture(picture* source, picture* destination, const QDRect& rect,
                      bool blendInSelection, double lumSpread, double colorSpread, double lumWeight,
                      double colorWeight) {
  if (source == nullptr || destination == nullptr) return;
  Statistics t;
  if (!picture_statistics(source, &t)) return;
  match_with(t, destination, rect, blendInSelection, nullptr, lumWeight, lumSpread, colorWeight,
             colorSpread);
}

}  // namespace bw::autopaint
