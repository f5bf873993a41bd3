#include "app/document/model/TileRen.h"

#include <algorithm>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace {

constexpr uint32_t kEmptyCoverage = 0xFF000000u;
constexpr int32_t kSubSamples = 4;
constexpr int kFullCounter = kSubSamples * kSubSamples;

// An edge in sub-pixel units (16.16 of a quarter pixel).
struct RenEdge {
  int32_t next;  // the bucket's or the active list's next edge, -1 at the end
  int32_t top;   // first sub-scanline
  int64_t x;     // at the current sub-scanline
  int64_t dx;    // per sub-scanline
  int64_t bottom;
  bool down;
};

struct RenCrossing {
  int64_t x;  // whole sub-pixels
  bool down;
};

struct TileRenderer {
  int16_t width = 0;
  int16_t height = 0;
  bool ready = false;
  std::vector<int32_t> buckets;  // 4 x height heads
  std::vector<RenEdge> edges;
  std::vector<int16_t> counters;  // width
  std::vector<uint32_t> row;      // width
  std::vector<RenCrossing> crossings;
};

TileRenderer g_renderer;
int32_t g_messages = 0;

void tell(const char* text) {
  ++g_messages;
  show_message_text(text);
}

bool make_buffers(TileRenderer* r, int16_t width, int16_t height) {
  try {
    r->buckets.assign(size_t(height) * kSubSamples, -1);
    r->edges.clear();
    r->edges.reserve(100);
    r->counters.assign(size_t(width), 0);
    r->row.assign(size_t(width), 0);
    r->crossings.reserve(50);
  } catch (const std::bad_alloc&) {
    *r = TileRenderer{};
    return false;
  }
  r->width = width;
  r->height = height;
  r->ready = true;
  return true;
}

// The changed rectangle of a call, started by its first write.
struct RenChanged {
  bool any = false;
  QDRect rect{0, 0, 0, 0};
  void add(int16_t y, int16_t x0, int16_t x1) {
    if (!any) {
      rect = {y, x0, int16_t(y + 1), x1};
      any = true;
      return;
    }
    rect.top = std::min(rect.top, y);
    rect.bottom = std::max(rect.bottom, int16_t(y + 1));
    rect.left = std::min(rect.left, x0);
    rect.right = std::max(rect.right, x1);
  }
};

// Combines counters [x, x + count) of value `coverage` (16 bits) into the
// coverage row y.
void write_piece(canvas* c, TileRenderer* r, int16_t y, int32_t x, int32_t count, uint32_t coverage,
                 RenChanged* changed) {
  if (count > r->width) {
    tell("TileRen: Buffer Length Overrun in Tile Render");
    return;
  }
  const int32_t x0 = std::max(x, 0), x1 = std::min(x + count, int32_t(r->width));
  if (x1 <= x0) return;
  uint32_t* buf = r->row.data();
  ReadPictureRow(c->mosaic_coverage, y, x0, x1 - x0, buf);
  for (int32_t i = 0; i < x1 - x0; ++i) {
    uint32_t top = buf[i] >> 24;
    if (coverage == 0xFFFF)
      top = 0;
    else
      top = (top * (255 - coverage / 256) + 127) / 255;
    buf[i] = (buf[i] & 0x00FFFFFFu) | (top << 24);
  }
  WritePictureRow(c->mosaic_coverage, y, x0, x1 - x0, buf);
  changed->add(y, int16_t(x0), int16_t(x1));
}

void flush_row(canvas* c, TileRenderer* r, int16_t y, int32_t w0, int32_t w1, RenChanged* changed) {
  int16_t* k = r->counters.data();
  for (int32_t x = w0; x < w1;) {
    if (k[x] == 0) {
      ++x;
      continue;
    }
    if (k[x] >= kFullCounter) {
      int32_t run = x;
      while (run < w1 && k[run] >= kFullCounter) ++run;
      write_piece(c, r, y, x, run - x, 0xFFFF, changed);
      x = run;
      continue;
    }
    write_piece(c, r, y, x, 1, uint32_t(k[x]) * 4096, changed);
    ++x;
  }
  std::fill(k + w0, k + w1, int16_t(0));
}

// The coverage picture, made again when the canvas outgrew it (Canvas Size).
bool coverage_ready(canvas* c) {
  const TilePicture* p = c->mosaic_coverage;
  if (p != nullptr && int32_t(p->tiles_across) * kTileSize >= c->width &&
      int32_t(p->tiles_down) * kTileSize >= c->height)
    return true;
  return alloc_tile_coverage(c);
}

int64_t ceil_sub(int64_t v) {  // 16.16 sub-pixels up to a whole one
  return (v + 0xFFFF) >> 16;
}

}  // namespace

bool alloc_tile_renderer(canvas* c) {
  free_tile_renderer();
  if (c == nullptr || c->width <= 0 || c->height <= 0) return false;
  return make_buffers(&g_renderer, c->width, c->height);
}

bool tile_renderer_ready(const canvas* c) {
  return c != nullptr && g_renderer.ready && g_renderer.width == c->width &&
         g_renderer.height == c->height;
}

void free_tile_renderer() {
  g_renderer = TileRenderer{};
}

QDRect tile_bounds_rect(const int32_t bounds[4]) {
  const auto floor_px = [](int32_t v) { return int16_t(std::clamp(v >> 16, -32767, 32767)); };
  const auto ceil_px = [](int32_t v) {
    return int16_t(std::clamp(int32_t((int64_t(v) + 0xFFFF) >> 16), -32767, 32767));
  };
  return {floor_px(bounds[1]), floor_px(bounds[0]), ceil_px(bounds[3]), ceil_px(bounds[2])};
}

bool render_tile_coverage(canvas* c, const TilePolygon* shape, QDRect* out_rect) {
  *out_rect = {0, 0, 0, 0};
  if (c == nullptr || shape == nullptr || shape->n < 2) return false;
  if (!coverage_ready(c)) return false;
  TileRenderer scratch;
  TileRenderer* r = &g_renderer;
  if (!tile_renderer_ready(c)) {
    if (!make_buffers(&scratch, c->width, c->height)) return false;
    r = &scratch;
  }
  const int64_t sub_w = int64_t(c->width) * kSubSamples, sub_h = int64_t(c->height) * kSubSamples;
  // The box in whole sub-pixels, rounded to nearest and widened by a pixel.
  const auto sub_round = [](int32_t v) { return (int64_t(v) + 0x2000) >> 14; };
  const int64_t box_l = sub_round(shape->bounds[0]) - 4, box_t = sub_round(shape->bounds[1]) - 4;
  const int64_t box_r = sub_round(shape->bounds[2]) + 4, box_b = sub_round(shape->bounds[3]) + 4;
  if (box_r < 0 || box_b < 0 || box_l >= sub_w || box_t >= sub_h) return false;
  const int32_t w0 = int32_t(std::max<int64_t>(box_l, 0) / 4);
  const int32_t w1 = int32_t(std::min<int64_t>((box_r + 3) / 4, c->width));
  std::fill(r->counters.begin() + w0, r->counters.begin() + w1, int16_t(0));
  // Edges in sub-pixel 16.16.
  r->edges.clear();
  int64_t first_line = sub_h, last_line = -1;
  const TilePoint* v = tile_vertices(shape);
  for (int16_t i = 0; i < shape->n; ++i) {
    int64_t x0 = int64_t(v[i].x) * kSubSamples, y0 = int64_t(v[i].y) * kSubSamples;
    int64_t x1 = int64_t(v[i + 1].x) * kSubSamples, y1 = int64_t(v[i + 1].y) * kSubSamples;
    if (y0 == y1) continue;
    const bool down = y1 > y0;
    if (!down) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    if (y1 < 0) continue;
    int64_t top = ceil_sub(y0);
    if (top < 0) top = 0;
    if (top >= sub_h) continue;
    const int64_t dx = (x1 - x0) * 65536 / (y1 - y0);
    RenEdge e;
    e.top = int32_t(top);
    e.x = x0 + ((top << 16) - y0) * dx / 65536;
    e.dx = dx;
    e.bottom = y1;
    e.down = down;
    e.next = r->buckets[size_t(top)];
    r->buckets[size_t(top)] = int32_t(r->edges.size());
    r->edges.push_back(e);
    first_line = std::min(first_line, top);
    last_line = std::max(last_line, top);
  }
  RenChanged changed;
  int32_t active = -1;
  int64_t y = first_line;
  bool row_dirty = false;
  const int64_t win_l = int64_t(w0) * kSubSamples, win_r = int64_t(w1) * kSubSamples;
  // Sub-scanlines above the first edge hold nothing, so the sweep starts
  // there rather than at the canvas top: the pixels are the same.
  for (; y < sub_h && (y <= last_line || active >= 0); ++y) {
    // The bucket's edges join the active list.
    for (int32_t e = r->buckets[size_t(y)]; e >= 0;) {
      const int32_t next = r->edges[size_t(e)].next;
      r->edges[size_t(e)].next = active;
      active = e;
      e = next;
    }
    r->buckets[size_t(y)] = -1;
    // Edges that ended go; the others give their crossing.
    r->crossings.clear();
    int32_t* link = &active;
    while (*link >= 0) {
      RenEdge& e = r->edges[size_t(*link)];
      if (e.bottom <= (y << 16)) {
        *link = e.next;
        continue;
      }
      r->crossings.push_back({ceil_sub(e.x), e.down});
      link = &e.next;
    }
    if (r->crossings.size() % 2 == 1) r->crossings.pop_back();
    std::sort(r->crossings.begin(), r->crossings.end(),
              [](const RenCrossing& a, const RenCrossing& b) { return a.x < b.x; });
    for (size_t i = 0; i + 1 < r->crossings.size(); i += 2) {
      const int64_t s0 = std::max(r->crossings[i].x, win_l);
      const int64_t s1 = std::min(r->crossings[i + 1].x, win_r);
      for (int64_t s = s0; s < s1; ++s) {
        const int64_t col = s / kSubSamples;
        if (col >= c->width) {
          tell("TileRen: Caught a Tile Rendering Error");
          break;
        }
        ++r->counters[size_t(col)];
        row_dirty = true;
      }
    }
    if (y % kSubSamples == kSubSamples - 1) {
      if (row_dirty) flush_row(c, r, int16_t(y / kSubSamples), w0, w1, &changed);
      row_dirty = false;
    }
    for (int32_t e = active; e >= 0; e = r->edges[size_t(e)].next)
      r->edges[size_t(e)].x += r->edges[size_t(e)].dx;
  }
  if (row_dirty) flush_row(c, r, int16_t(y / kSubSamples), w0, w1, &changed);
  // Buckets the sweep did not reach (it ran off the canvas) are cleared for
  // the next shape.
  for (; y <= last_line && y < sub_h; ++y) r->buckets[size_t(y)] = -1;
  *out_rect = changed.rect;
  return true;
}

void composite_coverage(canvas* c, uint32_t colour, const QDRect& rect, const QDRect& clip) {
  TilePicture* pixels = colour_plane_of(c);
  if (c->mosaic_coverage == nullptr || qd_rect_empty(rect)) return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> cov(static_cast<size_t>(width)), px(static_cast<size_t>(width));
  const int16_t grout_r = int16_t((c->paper_colour >> 16) & 0xFF);
  const int16_t grout_g = int16_t((c->paper_colour >> 8) & 0xFF);
  const int16_t grout_b = int16_t(c->paper_colour & 0xFF);
  const int16_t tile_r = int16_t((colour >> 16) & 0xFF), tile_g = int16_t((colour >> 8) & 0xFF);
  const int16_t tile_b = int16_t(colour & 0xFF);
  const std::vector<uint32_t> empty(static_cast<size_t>(width), kEmptyCoverage);
  for (int16_t y = rect.top; y < rect.bottom; ++y) {
    ReadPictureRow(c->mosaic_coverage, y, rect.left, width, cov.data());
    if (pixels != nullptr && y >= clip.top && y < clip.bottom) {
      const int32_t x0 = std::max(rect.left, clip.left), x1 = std::min(rect.right, clip.right);
      if (x1 > x0) {
        ReadPictureRow(pixels, y, x0, x1 - x0, px.data());
        bool wrote = false;
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t k = 255 - int32_t(cov[size_t(x - rect.left)] >> 24);
          uint32_t& p = px[size_t(x - x0)];
          if (k == 0) continue;
          wrote = true;
          if (k == 255) {
            p = (p & 0xFF000000u) | (colour & 0x00FFFFFFu);
            continue;
          }
          const int32_t r = grout_r + (tile_r - grout_r) * k / 255;
          const int32_t g = grout_g + (tile_g - grout_g) * k / 255;
          const int32_t b = grout_b + (tile_b - grout_b) * k / 255;
          p = (p & 0xFF000000u) | uint32_t(r << 16) | uint32_t(g << 8) | uint32_t(b);
        }
        if (wrote) WritePictureRow(pixels, y, x0, x1 - x0, px.data());
      }
    }
    WritePictureRow(c->mosaic_coverage, y, rect.left, width, empty.data());
  }
}

void composite_tile(canvas* c, const MosaicTile* tile, const QDRect& clip) {
  QDRect rect;
  if (tile->shape == nullptr || !render_tile_coverage(c, tile->shape, &rect)) return;
  composite_coverage(c, tile->colour, rect, clip);
}

void rerender_tiles(canvas* c, const QDRect& area, bool with_progress) {
  if (c == nullptr) return;
  QDRect rect{std::max<int16_t>(area.top, 0), std::max<int16_t>(area.left, 0),
              std::min(area.bottom, c->height), std::min(area.right, c->width)};
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  if (!coverage_ready(c)) return;
  if (TilePicture* pixels = colour_plane_of(c)) {
    const int32_t width = rect.right - rect.left;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    const uint32_t grout = c->paper_colour & 0x00FFFFFFu;
    for (int16_t y = rect.top; y < rect.bottom; ++y) {
      ReadPictureRow(pixels, y, rect.left, width, row.data());
      for (uint32_t& p : row) p = (p & 0xFF000000u) | grout;
      WritePictureRow(pixels, y, rect.left, width, row.data());
    }
  }
  const bool temporary = !tile_renderer_ready(c);
  if (temporary && !alloc_tile_renderer(c)) return;
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  const int32_t total = std::max(count_tiles(c), 1);
  if (with_progress)
    begin_progress(localized_string_or(1, kRerenderProgressEntry, "Rendering tiles"));
  int32_t done = 0;
  for (ListLinks* l = head->next; l != head; l = l->next, ++done) {
    const MosaicTile* t = tile_of(l);
    if (t->shape == nullptr) continue;
    const QDRect b = tile_bounds_rect(t->shape->bounds);
    if (b.right <= rect.left || b.left >= rect.right || b.bottom <= rect.top ||
        b.top >= rect.bottom)
      continue;
    composite_tile(c, t, rect);
    // A half-drawn canvas would be worse than waiting: no cancel here.
    if (with_progress) update_progress_clamped(int32_t(int64_t(done) * 65536 / total), false);
  }
  if (with_progress) end_progress();
  if (temporary) free_tile_renderer();
  inval_picture_rect(c, rect);
}

void rerender_all_tiles(canvas* c, bool with_progress) {
  if (c != nullptr) rerender_tiles(c, QDRect{0, 0, c->height, c->width}, with_progress);
}

Status render_tiles_into_mask(canvas* c) {
  if (c == nullptr) return Status::success();
  mask_channel* channel =
      add_mask_channel(c, c, localized_string_or(kTileMaskNameTable, kTileMaskNameEntry, "Tiles"));
  channel_entry* entry = channel != nullptr
                             ? new_channel_entry(c, nullptr, kChannelMask, channel->name, channel)
                             : nullptr;
  if (entry == nullptr) {
    if (channel != nullptr) delete_mask_channel(c, channel);
    return Status::alert(kTileMaskAlert, kVXErrNoMemory);
  }
  TilePicture* plane = channel->plane.GetPicture();
  const bool temporary = !tile_renderer_ready(c);
  if (temporary && !alloc_tile_renderer(c)) return Status::alert(11, kVXErrNoMemory);
  begin_progress(localized_string_or(1, kTileMaskProgressEntry, "Making a mask from the tiles"));
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  const int32_t total = std::max(count_tiles(c), 1);
  int32_t done = 0;
  const QDRect canvas_rect{0, 0, c->height, c->width};
  for (ListLinks* l = head->next; l != head; l = l->next, ++done) {
    QDRect rect;
    const MosaicTile* t = tile_of(l);
    if (t->shape == nullptr || !render_tile_coverage(c, t->shape, &rect)) continue;
    const int32_t width = rect.right - rect.left;
    std::vector<uint32_t> cov(static_cast<size_t>(width));
    std::vector<uint8_t> mask(static_cast<size_t>(width));
    const std::vector<uint32_t> empty(static_cast<size_t>(width), kEmptyCoverage);
    for (int16_t y = rect.top; y < rect.bottom; ++y) {
      ReadPictureRow(c->mosaic_coverage, y, rect.left, width, cov.data());
      if (plane != nullptr && y < canvas_rect.bottom) {
        GetPictureRowBytes(plane, y, rect.left, int16_t(width), mask.data(), false);
        for (int32_t i = 0; i < width; ++i) {
          const int32_t k = 255 - int32_t(cov[size_t(i)] >> 24);
          const int32_t m = mask[size_t(i)];
          if (k == 255)
            mask[size_t(i)] = 255;
          else if (k > 0)
            mask[size_t(i)] = uint8_t(255 - ((255 - m) - k * (255 - m) / 255));
        }
        PutPictureRowBytes(plane, y, rect.left, int16_t(width), mask.data());
      }
      WritePictureRow(c->mosaic_coverage, y, rect.left, width, empty.data());
    }
    update_progress_clamped(int32_t(int64_t(done) * 65536 / total), false);
  }
  end_progress();
  if (temporary) free_tile_renderer();
  select_channel(c, entry);
  channel->visible = 1;
  update_mask_display_state(c);
  rebuild_channel_list(c);
  return Status::success();
}

int32_t tile_render_message_count() {
  return g_messages;
}

void reset_tile_renderer_for_tests() {
  free_tile_renderer();
  g_messages = 0;
}
