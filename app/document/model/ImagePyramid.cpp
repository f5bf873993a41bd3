#include "app/document/model/ImagePyramid.h"

#include <cmath>
#include <vector>

#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/SubpixelSampling.h"

uint32_t average_four_pixels(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
  const uint32_t high = ((p1 & 0xFCFCFCFCu) >> 2) + ((p2 & 0xFCFCFCFCu) >> 2) +
                        ((p3 & 0xFCFCFCFCu) >> 2) + ((p4 & 0xFCFCFCFCu) >> 2);
  const uint32_t low = (p1 & 0x03030303u) + (p2 & 0x03030303u) + (p3 & 0x03030303u) +
                       (p4 & 0x03030303u) + 0x02020202u;
  return high + ((low >> 2) & 0x03030303u);
}

namespace {

void record_level(ImagePyramid* pyr, int level) {
  picture* p = pyr->levels[level];
  PyramidLevelInfo& info = pyr->level_info[level];
  info.height = p->height;
  info.width = p->width;
  TilePicture* tp = colour_plane_of(p);
  info.tiles_across = tp != nullptr ? GetTilesAcross(tp) : 0;
  info.tiles_down = tp != nullptr ? GetTilesDown(tp) : 0;
  info.spare = -1;
}

struct Progress {
  explicit Progress(int16_t message) {
    TVXStringUTF8 text;
    if (!localized_string(1, message, &text)) text = "";
    begin_progress(text);
  }
  void update(double fraction) { update_progress(static_cast<float>(fraction)); }
  ~Progress() { end_progress(); }
};

// Halves `from` into a new layer; null on failure. Progress runs from
// `base` over `share`.
layer* halve_level(picture* from, Progress* progress, double base, double share) {
  TilePicture* src = colour_plane_of(from);
  if (src == nullptr) return nullptr;
  const int32_t h = from->height, w = from->width;
  const int32_t nh = (h + 1) / 2, nw = (w + 1) / 2;
  layer* out = new_layer(nh, nw, GetPictureFillValue(src));
  if (out == nullptr) return nullptr;
  std::vector<uint32_t> row0(static_cast<size_t>(w + 1)), row1(static_cast<size_t>(w + 1)),
      half(static_cast<size_t>(nw));
  TilePicture* dst = colour_plane_of(out);
  for (int32_t r = 0; r < h; r += 2) {
    const int32_t r2 = r + 1 < h ? r + 1 : r;
    if (!ReadPictureRow(src, r, 0, w, row0.data()) || !ReadPictureRow(src, r2, 0, w, row1.data())) {
      release_layer(out);
      return nullptr;
    }
    row0[static_cast<size_t>(w)] = row0[static_cast<size_t>(w - 1)];
    row1[static_cast<size_t>(w)] = row1[static_cast<size_t>(w - 1)];
    for (int32_t c = 0; c < nw; ++c) {
      const size_t i = static_cast<size_t>(2 * c);
      half[static_cast<size_t>(c)] =
          average_four_pixels(row0[i], row0[i + 1], row1[i], row1[i + 1]);
    }
    if (!WritePictureRow(dst, r / 2, 0, nw, half.data())) {
      release_layer(out);
      return nullptr;
    }
    if (progress != nullptr) progress->update(base + share * (r + 2) / h);
  }
  return out;
}

// Level 0 for the current document: its visible layers composited.
layer* composite_level0(picture* doc) {
  layer* l = new_layer(doc->height, doc->width, 0);
  if (l == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(doc->width));
  CompositeRows rows(doc, 0, doc->width, false, false, true);
  for (int32_t y = 0; y < doc->height; ++y) {
    rows.Row(static_cast<int16_t>(y), row.data());
    if (!WritePictureRow(colour_plane_of(l), y, 0, doc->width, row.data())) {
      release_layer(l);
      return nullptr;
    }
  }
  return l;
}

}  // namespace

ImagePyramid* build_image_pyramid(picture* source) {
  if (source == nullptr || colour_plane_of(source) == nullptr) return nullptr;
  auto* pyr = new (std::nothrow) ImagePyramid();
  if (pyr == nullptr) return nullptr;
  if (source == get_current_picture()) {
    pyr->levels[0] = composite_level0(source);
    if (pyr->levels[0] == nullptr) {
      delete pyr;
      return nullptr;
    }
    pyr->owns_level0 = 1;
  } else {
    retain_picture(source);
    pyr->levels[0] = source;
  }
  int count = 1;
  {
    Progress progress(464);
    double base = 0, share = 0.75;
    while (count < kMaxPyramidLevels) {
      picture* cur = pyr->levels[count - 1];
      if (cur->height <= kPyramidSmallestSide && cur->width <= kPyramidSmallestSide) break;
      layer* next = halve_level(cur, &progress, base, share);
      if (next == nullptr) break;
      pyr->levels[count++] = next;
      base += share;
      share /= 4;
    }
  }
  pyr->level_count = static_cast<int16_t>(count);
  pyr->reference_count = 1;
  pyr->levels_dropped = 0;
  for (int i = 0; i < count; ++i) record_level(pyr, i);
  picture* l0 = pyr->levels[0];
  float res = 0;
  int16_t units = 1;
  if (auto* c = dynamic_cast<canvas*>(source)) {
    res = c->resolution;
    units = c->resolution_settings[1];
  } else if (auto* l = dynamic_cast<layer*>(source)) {
    res = l->resolution;
    units = l->resolution_settings[1];
  }
  if (l0->is_document == 0 || !(res > 0)) {
    pyr->resolution = 0x480000;
    pyr->units = 1;
  } else {
    pyr->resolution = static_cast<int32_t>(static_cast<double>(res) * 65536.0 + 0.5);
    pyr->units = units;
  }
  if (auto* c = dynamic_cast<canvas*>(source)) pyr->source_file = c->file_name;
  return pyr;
}

void retain_image_pyramid(ImagePyramid* pyramid) {
  if (pyramid != nullptr) ++pyramid->reference_count;
}

void release_image_pyramid(ImagePyramid* pyramid) {
  if (pyramid == nullptr) return;
  if (--pyramid->reference_count > 0) return;
  for (int i = 0; i < kMaxPyramidLevels; ++i) {
    if (pyramid->levels[i] != nullptr) release_picture(pyramid->levels[i]);
    pyramid->levels[i] = nullptr;
  }
  delete pyramid;
}

bool build_pyramid_level(ImagePyramid* pyramid, int level) {
  if (pyramid == nullptr || level < 0 || level >= pyramid->level_count) return false;
  if (pyramid->levels[level] != nullptr) return true;
  // Level 0 is the source itself: nothing to rebuild it from.
  if (level == 0 || !build_pyramid_level(pyramid, level - 1)) return false;
  layer* l = halve_level(pyramid->levels[level - 1], nullptr, 0, 0);
  if (l == nullptr) return false;
  const PyramidLevelInfo& info = pyramid->level_info[level];
  if (l->height != info.height || l->width != info.width) {
    release_layer(l);
    return false;
  }
  pyramid->levels[level] = l;
  return true;
}

namespace {

SampleLayer sample_record(picture* p) {
  SampleLayer s;
  s.width = p->width;
  s.height = p->height;
  s.colour = colour_plane_of(p);
  s.is_layer = 1;
  return s;
}

}  // namespace

uint32_t sample_pyramid(ImagePyramid* pyramid, int32_t x, int32_t y, int32_t level) {
  if (pyramid == nullptr || pyramid->level_count < 1) return 0;
  int32_t whole = level >> 16;
  int32_t fraction = level & 0xFFFF;
  if (whole < 0) {
    whole = 0;
    fraction = 0;
  } else if (whole >= pyramid->level_count - 1) {
    if (whole > pyramid->level_count - 1 || fraction != 0) fraction = 0;
    whole = pyramid->level_count - 1;
  }
  x >>= whole;
  y >>= whole;
  if (!build_pyramid_level(pyramid, whole)) return 0;
  SampleLayer a = sample_record(pyramid->levels[whole]);
  if (fraction == 0) return sample_tile_store(&a, x + 0x8000, y + 0x8000);
  if (!build_pyramid_level(pyramid, whole + 1)) return 0;
  SampleLayer b = sample_record(pyramid->levels[whole + 1]);
  int16_t ca[4], cb[4];
  if (!sample_layer_argb12(&a, x + 0x8000, y + 0x8000, ca) ||
      !sample_layer_argb12(&b, x / 2 + 0x8000, y / 2 + 0x8000, cb))
    return 0;
  // Channels come red, green, blue, transparency.
  static const int kShift[4] = {16, 8, 0, 24};
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t c = ca[i] + ((static_cast<int64_t>(cb[i] - ca[i]) * fraction + 0x8000) >> 16);
    int64_t v = (c * 255 + 0x800) >> 12;
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    out |= static_cast<uint32_t>(v) << kShift[i];
  }
  return out;
}

canvas* resample_pyramid_to_resolution(ImagePyramid* pyramid, int32_t resolution, int16_t units,
                                       int32_t level_bias) {
  if (pyramid == nullptr || resolution <= 0 || pyramid->resolution <= 0 || pyramid->level_count < 1)
    return nullptr;
  const double from = pyramid->resolution / 65536.0 * (pyramid->units == 1 ? 1.0 : 2.54);
  const double to = resolution / 65536.0 * (units == 1 ? 1.0 : 2.54);
  const double factor = from / to;
  const double scale = std::trunc(65536.0 / factor + 0.5) / 65536.0;
  const int32_t h = static_cast<int32_t>(std::lround(pyramid->level_info[0].height * scale));
  const int32_t w = static_cast<int32_t>(std::lround(pyramid->level_info[0].width * scale));
  if (h < 1 || w < 1 || h > kMaxPictureSide || w > kMaxPictureSide) return nullptr;
  const std::string name = pyramid->source_file.Length() == 0 ? std::string("Untitled")
                                                              : pyramid->source_file.ToStdString();
  canvas* doc = NewPicture(h, w, name.c_str(), 0xFFFFFFFF, false);
  if (doc == nullptr) return nullptr;
  doc->resolution = static_cast<float>(resolution / 65536.0);
  doc->resolution_settings[1] = units;
  const int32_t step = static_cast<int32_t>(std::trunc(factor * 65536.0 + 0.5));
  const int32_t level =
      static_cast<int32_t>(std::trunc(0.5 + 65536.0 * std::log2(factor))) + level_bias;
  Progress progress(466);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  TilePicture* plane = doc->colour_plane.GetPicture();
  for (int32_t r = 0; r < h; ++r) {
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(r) * step);
    for (int32_t c = 0; c < w; ++c)
      row[static_cast<size_t>(c)] =
          sample_pyramid(pyramid, static_cast<int32_t>(static_cast<int64_t>(c) * step), sy, level);
    if (!WritePictureRow(plane, r, 0, w, row.data())) {
      release_picture(doc);
      return nullptr;
    }
    progress.update(static_cast<double>(r + 1) / h);
  }
  return doc;
}
