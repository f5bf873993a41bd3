#include "app/wetmedia/LiquidInkLayer.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/Status.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "app/wetmedia/WetTiles.h"
#include "rip/PicDB.h"

namespace {

// The marked pixels from which a shade is shared among the team.
constexpr int64_t kShadeTeamPixels = 8192;

struct InkBuffers {
  int32_t row_length = 0;
  std::vector<std::vector<uint32_t>> rows[3];
  std::vector<std::vector<uint32_t>> scratch;
};
InkBuffers& buffers() {
  static InkBuffers b;
  return b;
}

void free_buffers() {
  InkBuffers& b = buffers();
  for (auto& r : b.rows) r.clear();
  b.scratch.clear();
  b.row_length = 0;
}

bool make_planes(liquid_ink_layer_record* l) {
  if (!l->wet_plane.IsValid() &&
      !(l->wet_plane.Create(l, l->width, l->height, int32_t(kTransparentFill), kPixelARGB, 1, 0.0,
                            0.0) &&
        l->wet_plane.IsValid()))
    return false;
  if (!l->depth_plane.IsValid() &&
      !(l->depth_plane.Create(l, l->width, l->height, std::bit_cast<int32_t>(kNoInkHeight),
                              kPixelFloat, 1, 0.0, 0.0) &&
        l->depth_plane.IsValid()))
    return false;
  return true;
}

float bend(float h, float t) {
  return h > t ? t + std::sqrt(h - t) : t - std::sqrt(t - h);
}

// Reads a row of heights from `left` (count values, or count - 1 and the
// last repeated when the row would pass the plane's right edge), bent
// toward the threshold.
void read_heights(TilePicture* depth, int16_t y, int16_t left, int32_t count, int32_t plane_width,
                  float t, std::vector<float>* out) {
  const int32_t n = std::min(count, plane_width - left);
  std::vector<uint32_t> words(size_t(std::max(n, 1)));
  GetPictureRow(depth, y, left, int16_t(n), words.data());
  out->resize(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    (*out)[size_t(i)] = bend(std::bit_cast<float>(words[size_t(std::min(i, n - 1))]), t);
}

}  // namespace

liquid_ink_layer_record* new_liquid_ink_layer_object(canvas* c, const QDRect* rect) {
  QDRect r{0, 0, 0, 0};
  if (rect != nullptr)
    r = *rect;
  else if (c != nullptr)
    r = {0, 0, c->height, c->width};
  auto* l = new (std::nothrow) liquid_ink_layer_record();
  if (l == nullptr) return nullptr;
  if (init_layer_planes(l, int32_t(r.bottom) - r.top, int32_t(r.right) - r.left,
                        kTransparentFill) == nullptr ||
      !make_planes(l)) {
    release_cruiser(l);
    return nullptr;
  }
  l->origin_h = r.left;
  l->origin_v = r.top;
  l->bounds = r;
  Renderer::make_photvecent(0.3f, 0.7f, 0.0f, l->light);
  return l;
}

liquid_ink_layer_record* new_liquid_ink_layer_for_canvas(canvas* c) {
  if (c == nullptr) return nullptr;
  const int32_t m = kLayerMargin;
  const QDRect r{int16_t(-m), int16_t(-m), int16_t(c->height + m), int16_t(c->width + m)};
  liquid_ink_layer_record* l = new_liquid_ink_layer_object(c, &r);
  if (l == nullptr) return nullptr;
  l->content_h = int16_t(m);
  l->content_v = int16_t(m);
  l->margin_layer = 1;
  TilePicture* t = l->colour_plane.GetPicture();
  l->height = int16_t(GetTilesDown(t) * kTileSize);
  l->width = int16_t(GetTilesAcross(t) * kTileSize);
  return l;
}

Result<liquid_ink_layer_record*> new_liquid_ink_layer(bool select, bool after_current) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::from_code(kVXErrUserCancelled);
  liquid_ink_layer_record* l = new_liquid_ink_layer_for_canvas(document);
  // One answer for either want of memory (the buffers' used to come first,
  // then this one again).
  if (l == nullptr || !ensure_liquid_ink_buffers(l->width).ok()) {
    if (l != nullptr) release_cruiser(l);
    return Status::alert(kAlertOutOfMemory);
  }
  link_new_wet_layer(document, l, select, after_current, kRecordCreateLiquidInkLayer);
  return l;
}

liquid_ink_layer_record* as_liquid_ink_layer(cruiser* floater) {
  return dynamic_cast<liquid_ink_layer_record*>(floater);
}

void copy_liquid_ink_settings(layer* copy, const layer* source) {
  auto* to = dynamic_cast<liquid_ink_layer_record*>(copy);
  const auto* from = dynamic_cast<const liquid_ink_layer_record*>(source);
  if (to == nullptr || from == nullptr) return;
  to->threshold = from->threshold;
  to->relief = from->relief;
  std::copy(std::begin(from->light), std::end(from->light), to->light);
}

bool set_liquid_ink_options(cruiser* floater, float threshold, float relief) {
  liquid_ink_layer_record* l = as_liquid_ink_layer(floater);
  if (l == nullptr) return false;
  l->threshold = threshold;
  l->relief = relief;
  return true;
}

float liquid_ink_coverage(float h00, float h01, float h10, float h11, float threshold) {
  const float h[4] = {h00, h01, h10, h11};
  bool in[4];
  int inside = 0;
  for (int k = 0; k < 4; ++k) inside += (in[k] = h[k] > threshold) ? 1 : 0;
  if (inside == 0) return 0.0f;
  if (inside == 4) return 1.0f;
  // Corners 0 (top left), 1 (top right), 2 (bottom left), 3 (bottom right);
  // each has two neighbours along the square's edges.
  static constexpr int kNeighbours[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
  // The crossing on the edge from inside corner a to outside corner b, as
  // the fraction of the edge from a.
  auto t = [&](int a, int b) { return (h[a] - threshold) / (h[a] - h[b]); };
  auto corner_triangle = [&](int a) {
    return t(a, kNeighbours[a][0]) * t(a, kNeighbours[a][1]) / 2.0f;
  };
  if (inside == 1) {
    for (int k = 0; k < 4; ++k)
      if (in[k]) return corner_triangle(k);
  }
  if (inside == 3) {
    for (int k = 0; k < 4; ++k)
      if (!in[k]) {
        const int a = kNeighbours[k][0], b = kNeighbours[k][1];
        return 1.0f - (1.0f - t(a, k)) * (1.0f - t(b, k)) / 2.0f;
      }
  }
  int a = -1, b = -1;
  for (int k = 0; k < 4; ++k)
    if (in[k]) (a < 0 ? a : b) = k;
  if (a + b == 3) return corner_triangle(a) + corner_triangle(b);  // opposite corners
  const int oa = kNeighbours[a][0] == b ? kNeighbours[a][1] : kNeighbours[a][0];
  const int ob = kNeighbours[b][0] == a ? kNeighbours[b][1] : kNeighbours[b][0];
  return (t(a, oa) + t(b, ob)) / 2.0f;
}

uint32_t shade_liquid_ink_pixel(const liquid_ink_layer_record& l, const Renderer::CEmap* map,
                                uint32_t colour, float h00, float h01, float h10) {
  if (map == nullptr) return colour & 0xFFFFFFu;
  const double dx = double(l.relief) * (double(h01) - h00);
  const double dy = double(l.relief) * (double(h10) - h00);
  const double r = 1.0 / std::sqrt(1.0 + dx * dx + dy * dy);
  // The map takes the slopes across and down the rows and lights their
  // normal (-gx, -gy, 1) itself: it gets (dx, dy). Handing it the normal's
  // across part (-dx) lit ink rising to the right as if it faced right.
  const int16_t normal[2] = {int16_t(std::clamp(std::trunc(dx * 4096.0 * r), -32768.0, 32767.0)),
                             int16_t(std::clamp(std::trunc(dy * 4096.0 * r), -32768.0, 32767.0))};
  const uint16_t channels[3] = {uint16_t(((colour >> 16) & 0xFF) * 16),
                                uint16_t(((colour >> 8) & 0xFF) * 16),
                                uint16_t((colour & 0xFF) * 16)};
  return map->xrender_shade(normal, l.light, channels);
}

void shade_liquid_ink_rect(liquid_ink_layer_record* l, const QDRect* rect) {
  if (l == nullptr || !l->depth_plane.IsValid() || !l->wet_plane.IsValid()) return;
  // A shade that cannot be had leaves the layer as it was: the stroke or
  // command that asked for it is not refused for it.
  if (!ensure_liquid_ink_buffers(l->width).ok()) return;
  QDRect area =
      rect != nullptr
          ? *rect
          : QDRect{int16_t(l->bounds.top - l->origin_v), int16_t(l->bounds.left - l->origin_h),
                   int16_t(l->bounds.bottom - l->origin_v), int16_t(l->bounds.right - l->origin_h)};
  area.top = std::max<int16_t>(area.top, 0);
  area.left = std::max<int16_t>(area.left, 0);
  area.bottom = std::min(area.bottom, l->height);
  area.right = std::min(area.right, l->width);
  if (area.bottom <= area.top || area.right <= area.left) return;
  const int32_t w = area.right - area.left;
  const float t = l->threshold;

  canvas* document = get_current_picture();
  if (document != nullptr && document->emap == nullptr) {
    if (auto* map = new (std::nothrow) ImpastoMap()) {
      map->init_lightvec();
      report_failure(rebuild_impasto_lighting(map));
      document->emap = map;
    }
  }
  const Renderer::CEmap* map = document != nullptr ? document->emap : nullptr;

  TilePicture* colour_plane = l->colour_plane.GetPicture();
  TilePicture* depth = l->depth_plane.GetPicture();
  TilePicture* ink = l->wet_plane.GetPicture();
  auto shade = [&](float h00, float h01, float h10, float h11, uint32_t ink_colour) {
    const float c = liquid_ink_coverage(h00, h01, h10, h11, t);
    uint32_t colour = ink_colour & 0xFFFFFFu;
    if (c > 0.0f && l->relief > 0.0f)
      colour = shade_liquid_ink_pixel(*l, map, colour, h00, h01, h10);
    const uint32_t transparency =
        uint32_t(std::clamp(std::lround((1.0 - double(c)) * 255.0), 0L, 255L));
    return transparency << 24 | colour;
  };
  // A tile of one height, whose neighbours to the right and below (which
  // its last column and row read) hold that height too, and of one ink
  // colour shades to one pixel: when its colour cell already holds that
  // pixel the tile is left as it is.
  const int16_t across = GetTilesAcross(depth), down = GetTilesDown(depth);
  WetTileMap tiles(area, l->height, l->width);
  tiles.mark_where([&](int32_t c, int32_t r) {
    uint32_t h = 0, ink_colour = 0, shown = 0;
    if (!wet_cell_constant(depth, c, r, &h) || !wet_cell_constant(ink, c, r, &ink_colour) ||
        !wet_cell_constant(colour_plane, c, r, &shown))
      return true;
    for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
      if (c + dc < across && r + dr < down && !wet_cell_holds(depth, c + dc, r + dr, h))
        return true;
    const float b = bend(std::bit_cast<float>(h), t);
    return shown != shade(b, b, b, b, ink_colour);
  });

  // Rows are independent (each reads its own ink row and its own and the
  // next depth rows, and writes its own colour row), so the marked tiles'
  // rows of a stroke's end or a whole layer are shared by rows among the
  // team. A shaded pixel costs about 6 ns on one thread: a stroke's end of
  // a few tens of thousands of them pays for the team's wake-up many times.
  run_marked_row_slices(
      tiles, wet_row_slices(tiles.marked_pixels(), kShadeTeamPixels),
      [&](int32_t, int32_t y0, int32_t y1) {
        std::vector<float> above, below;
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int32_t top = y0; top < y1;) {
          const int32_t bottom = std::min<int32_t>(y1, (top / kTileSize + 1) * kTileSize);
          tiles.for_each_run(top, [&](int32_t left, int32_t right) {
            const int32_t n = right - left;
            const std::vector<uint32_t> clear(size_t(n), kTransparentFill);
            for (int32_t y = top; y < bottom; ++y)
              PutPictureRow(colour_plane, int16_t(y), int16_t(left), int16_t(n), clear.data());
            read_heights(depth, int16_t(top), int16_t(left), n + 1, l->width, t, &above);
            for (int32_t y = top; y < bottom; ++y) {
              if (y + 1 < l->height)
                read_heights(depth, int16_t(y + 1), int16_t(left), n + 1, l->width, t, &below);
              else
                below = above;
              GetPictureRow(ink, int16_t(y), int16_t(left), int16_t(n), row.data());
              for (int32_t x = 0; x < n; ++x)
                row[size_t(x)] = shade(above[size_t(x)], above[size_t(x) + 1], below[size_t(x)],
                                       below[size_t(x) + 1], row[size_t(x)]);
              PutPictureRow(colour_plane, int16_t(y), int16_t(left), int16_t(n), row.data());
              above.swap(below);
            }
          });
          top = bottom;
        }
      });
}

Status ensure_liquid_ink_buffers(int32_t layer_width) {
  InkBuffers& b = buffers();
  const size_t threads = size_t(std::max(1, omp_get_max_threads()));
  try {
    if (b.scratch.empty()) b.scratch.assign(threads, std::vector<uint32_t>(kInkScratchEntries));
    if (layer_width >= b.row_length || b.rows[0].empty()) {
      for (auto& r : b.rows) r.clear();
      const size_t n = size_t(std::max(layer_width, 0)) + 1;
      for (auto& r : b.rows) r.assign(threads, std::vector<uint32_t>(n));
      b.row_length = int32_t(n);
    }
  } catch (const std::bad_alloc&) {
    free_buffers();
    return Status::alert(kAlertOutOfMemory);
  }
  return Status::success();
}

void* liquid_ink_row_buffer(int32_t which, int32_t thread) {
  InkBuffers& b = buffers();
  if (which < 0 || which > 2 || thread < 0 || size_t(thread) >= b.rows[which].size())
    return nullptr;
  return b.rows[which][size_t(thread)].data();
}

int32_t liquid_ink_row_length() {
  return buffers().row_length;
}

void* liquid_ink_scratch_area(int32_t thread) {
  InkBuffers& b = buffers();
  if (thread < 0 || size_t(thread) >= b.scratch.size()) return nullptr;
  return b.scratch[size_t(thread)].data();
}

int32_t liquid_ink_scratch_bytes() {
  return buffers().scratch.empty() ? 0 : int32_t(kInkScratchEntries * sizeof(uint32_t));
}

void reset_liquid_ink_for_tests() {
  free_buffers();
}
