#include "app/framework/PixelHandle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/brushes/VariantSaving.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/services/LegacyPort.h"
#include "app/services/PixelMaps.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

using bw::platform::DisposeHandle;
using bw::platform::DisposePtr;
using bw::platform::GetHandleSize;
using bw::platform::Handle;
using bw::platform::NewHandle;
using bw::platform::NewHandleClear;
using bw::platform::NewPtr;
using bw::platform::Ptr;
using bw::platform::qd_rect_contains;
using bw::platform::Size;

namespace pixel_handle_detail {

constexpr int32_t kInitialScratchBytes = 314984;
// Below this the scratch block is not halved again.
constexpr int32_t kSmallestScratchBytes = 10000;

struct State {
  bool (*room_for_tests)(int64_t bytes) = nullptr;
  Handle scratch = nullptr;
  int32_t scratch_size = kInitialScratchBytes;
  bool lent = false;
  uint32_t ticket = 0;  // of the current loan; 0 is never one
};

State& state() {
  static State s;
  return s;
}

// The tile store gives up tiles until the bytes fit beside it.
bool make_room(int64_t bytes) {
  if (state().room_for_tests != nullptr) return state().room_for_tests(bytes);
  return EnsureTileMemory(GetTileManager(), bytes);
}

void keep_reserve() {
  if (state().room_for_tests != nullptr) return;
  reserve_tile_memory();
}

int64_t block_bytes(int32_t height, int32_t width, int bytes_per_pixel) {
  return int64_t(kPixelBlockHeaderBytes) + int64_t(height) * int64_t(width) * bytes_per_pixel;
}

Handle new_block(int16_t height, int16_t width, int bytes_per_pixel, bool clear) {
  if (height < 0 || width < 0) return nullptr;
  const int64_t bytes = block_bytes(height, width, bytes_per_pixel);
  if (bytes > std::numeric_limits<Size>::max() || !make_room(bytes)) return nullptr;
  Handle h = clear ? NewHandleClear(Size(bytes)) : NewHandle(Size(bytes));
  if (h != nullptr) set_pixel_block_header(h, height, width, bytes_per_pixel);
  keep_reserve();
  return h;
}

uint32_t* pixels_of(const PixelBlockRef& b) {
  return reinterpret_cast<uint32_t*>(b.data);
}

int32_t height_of(const PixelBlockRef& b) {
  return int32_t(b.bounds.bottom) - b.bounds.top;
}

int32_t width_of(const PixelBlockRef& b) {
  return int32_t(b.bounds.right) - b.bounds.left;
}

// The paper's values at its origin, row by row (the tile repeats each row
// after its columns, so the first `columns` bytes of a row are the row).
const uint8_t* grain_row(const current_paper_state& paper, int32_t row) {
  return paper.tile_pixels + size_t(row) * size_t(paper.stride);
}

int32_t wrap(int32_t value, int32_t size) {
  const int32_t r = value % size;
  return r < 0 ? r + size : r;
}

// Copies the map's pixels (optionally through a mask's channels) into the
// port's rectangle, nearest source pixel for each destination pixel.
void copy_into_port(const uint32_t* src, int32_t src_width, int32_t src_height, int32_t src_row,
                    const PixelBlockRef* mask, const QDRect& dest, LegacyPort& port) {
  const int32_t dw = int32_t(dest.right) - dest.left;
  const int32_t dh = int32_t(dest.bottom) - dest.top;
  if (src == nullptr || dw <= 0 || dh <= 0 || src_width <= 0 || src_height <= 0) return;
  const int32_t mask_width = mask != nullptr ? width_of(*mask) : 0;
  const int32_t mask_height = mask != nullptr ? height_of(*mask) : 0;
  const int32_t top = std::max<int32_t>(dest.top, 0);
  const int32_t bottom = std::min<int32_t>(dest.bottom, port.height);
  const int32_t left = std::max<int32_t>(dest.left, 0);
  const int32_t right = std::min<int32_t>(dest.right, port.width);
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t sy = int32_t(int64_t(y - dest.top) * src_height / dh);
    const uint32_t* row = src + size_t(sy) * size_t(src_row);
    uint32_t* out = port.pixels.data() + size_t(y) * size_t(port.width);
    for (int32_t x = left; x < right; ++x) {
      if (port.clipped && !qd_rect_contains(port.clip, x, y)) continue;
      const int32_t sx = int32_t(int64_t(x - dest.left) * src_width / dw);
      const uint32_t s = row[sx] & 0x00FFFFFFu;
      if (mask == nullptr) {
        out[x] = s;
        continue;
      }
      // The mask covers the source's rectangle (its own size scaled).
      const int32_t my = int32_t(int64_t(sy) * mask_height / src_height);
      const int32_t mx = int32_t(int64_t(sx) * mask_width / src_width);
      const uint32_t m = pixels_of(*mask)[size_t(my) * size_t(mask_width) + size_t(mx)];
      uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t w = (m >> shift) & 0xFF;
        const uint32_t sc = (s >> shift) & 0xFF, dc = (out[x] >> shift) & 0xFF;
        mixed |= ((sc * (255 - w) + dc * w + 127) / 255) << shift;
      }
      out[x] = mixed;
    }
  }
}

struct ResizeRows {
  const uint32_t* source;
  uint32_t* destination;
  int32_t source_width;
  int32_t destination_width;
  int32_t destination_rows;
  int32_t written = 0;
};

}  // namespace pixel_handle_detail

using namespace pixel_handle_detail;

Handle new_pixel_handle(int16_t height, int16_t width) {
  return new_block(height, width, 4, false);
}

Handle new_byte_handle(int16_t height, int16_t width) {
  return new_block(height, width, 1, true);
}

namespace pixel_handle_detail {

// Each row of the picture's bounds from its colour plane, handed to `row`.
template <typename RowFn>
bool read_layer_rows(const picture* layer, RowFn row) {
  TilePicture* plane = layer->colour_plane.GetPicture();
  if (plane == nullptr) return false;
  const QDRect& b = layer->bounds;
  for (int32_t y = b.top; y < b.bottom; ++y)
    row(y - b.top, plane, y - layer->origin_v, int32_t(b.left) - layer->origin_h);
  return true;
}

}  // namespace pixel_handle_detail

Handle pixel_handle_from_layer(const picture* layer) {
  if (layer == nullptr || layer->colour_plane.GetPicture() == nullptr) return nullptr;
  const QDRect& b = layer->bounds;
  const int32_t width = int32_t(b.right) - b.left;
  Handle h = new_pixel_handle(int16_t(b.bottom - b.top), int16_t(width));
  if (h == nullptr) return nullptr;
  uint32_t* out = pixels_of(pixel_block_of(h, 4));
  read_layer_rows(layer, [&](int32_t row, TilePicture* plane, int32_t y, int32_t x) {
    ReadPictureRow(plane, y, x, width, out + size_t(row) * size_t(width));
  });
  keep_reserve();
  return h;
}

Handle mask_handle_from_layer(const picture* layer) {
  if (layer == nullptr || layer->colour_plane.GetPicture() == nullptr) return nullptr;
  const QDRect& b = layer->bounds;
  const int32_t width = int32_t(b.right) - b.left;
  Handle h = new_byte_handle(int16_t(b.bottom - b.top), int16_t(width));
  if (h == nullptr) return nullptr;
  Ptr buffer = NewPtr(Size(std::max(width, 1) * 4));
  if (buffer == nullptr) {
    DisposeHandle(h);
    return nullptr;
  }
  auto* row_pixels = reinterpret_cast<uint32_t*>(buffer);
  uint8_t* out = pixel_block_of(h, 1).data;
  read_layer_rows(layer, [&](int32_t row, TilePicture* plane, int32_t y, int32_t x) {
    ReadPictureRow(plane, y, x, width, row_pixels);
    for (int32_t i = 0; i < width; ++i)
      out[size_t(row) * size_t(width) + size_t(i)] = uint8_t(row_pixels[i] >> 24);
  });
  DisposePtr(buffer);
  keep_reserve();
  return h;
}

Handle clone_source_pixel_handle() {
  return pixel_handle_from_layer(picture_globals().clone_source);
}

ScratchPixels borrow_scratch_pixels(int16_t height, int16_t width) {
  State& s = state();
  if (s.lent || height < 0 || width < 0) return {};
  const int64_t need = block_bytes(height, width, 4);
  if (need > s.scratch_size) return {};
  if (s.scratch == nullptr) {
    keep_reserve();
    for (;;) {
      if (make_room(s.scratch_size)) s.scratch = NewHandle(s.scratch_size);
      if (s.scratch != nullptr) break;
      if (s.scratch_size < kSmallestScratchBytes) return {};
      s.scratch_size /= 2;
      keep_reserve();
    }
    keep_reserve();
    if (need > s.scratch_size) return {};
  }
  set_pixel_block_header(s.scratch, height, width, 4);
  s.lent = true;
  if (++s.ticket == 0) ++s.ticket;
  return ScratchPixels{s.scratch, s.ticket};
}

bool release_scratch_pixels(const ScratchPixels& loan) {
  State& s = state();
  if (!s.lent || loan.pixels != s.scratch || loan.ticket != s.ticket) return false;
  s.lent = false;
  return true;
}

int32_t scratch_pixels_size() {
  return state().scratch_size;
}

bool scratch_pixels_lent() {
  return state().lent;
}

void pixmap_from_pixel_handle(Handle pixels, PixmapDescriptor* out) {
  const PixelBlockRef b = pixel_block_of(pixels, 4);
  if (b.data == nullptr || out == nullptr) return;
  init_pixmap32(out, height_of(b), width_of(b), b.data);
}

void blend_color_into_pixel_handle(Handle pixels, const int16_t rect[4], uint32_t colour,
                                   int32_t weight) {
  if (rect == nullptr) return;
  const PixelBlockRef b = pixel_block_of(pixels, 4);
  const QDRect r{rect[0], rect[1], rect[2], rect[3]};
  if (b.data == nullptr || r.bottom <= r.top || r.right <= r.left) return;
  // Writing outside the block would overwrite the heap.
  if (r.top < 0 || r.left < 0 || r.bottom > height_of(b) || r.right > width_of(b)) return;
  const int64_t w = std::clamp<int32_t>(weight, 0, 0x10000);
  const int32_t stride = width_of(b);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = pixels_of(b) + size_t(y) * size_t(stride);
    for (int32_t x = r.left; x < r.right; ++x) {
      uint32_t p = row[x];
      uint32_t out = p & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t c = (p >> shift) & 0xFF, t = (colour >> shift) & 0xFF;
        // An arithmetic shift: the floor, also for a negative difference.
        const int64_t v = c + ((w * (t - c)) >> 16);
        out |= uint32_t(v) << shift;
      }
      row[x] = out;
    }
  }
}

Handle resize_pixel_handle(Handle pixels, int16_t height, int16_t width) {
  const PixelBlockRef b = pixel_block_of(pixels, 4);
  if (b.data == nullptr) return nullptr;
  if (height_of(b) == height && width_of(b) == width) return pixels;
  if (height <= 0 || width <= 0 || height_of(b) <= 0 || width_of(b) <= 0) return nullptr;
  const auto resample = bw::seams::current<BrushCaptureServices>().resample_rows;
  if (resample == nullptr) return nullptr;
  Handle out = new_pixel_handle(height, width);
  if (out == nullptr) return nullptr;
  // The old block is read where it is: nothing moves blocks here.
  ResizeRows rows{pixels_of(b), pixels_of(pixel_block_of(out, 4)), width_of(b), width, height};
  const bool done = resample(
      width_of(b), height_of(b), width, height, 0,
      [](void* user, int32_t row, uint32_t* line) {
        const auto* r = static_cast<ResizeRows*>(user);
        std::memcpy(line, r->source + size_t(row) * size_t(r->source_width),
                    size_t(r->source_width) * 4);
        return true;
      },
      [](void* user, const uint32_t* line) {
        auto* r = static_cast<ResizeRows*>(user);
        if (r->written >= r->destination_rows) return;
        std::memcpy(r->destination + size_t(r->written) * size_t(r->destination_width), line,
                    size_t(r->destination_width) * 4);
        ++r->written;
      },
      &rows);
  if (!done || rows.written != height) {
    DisposeHandle(out);
    return nullptr;
  }
  return out;
}

bool load_resource_if_room(Handle resource) {
  return resource != nullptr && *resource != nullptr && GetHandleSize(resource) > 0;
}

Handle duplicate_handle(Handle handle) {
  if (handle == nullptr || *handle == nullptr) return nullptr;
  const Size size = GetHandleSize(handle);
  if (!make_room(size)) return nullptr;
  Handle copy = NewHandle(size);
  if (copy != nullptr) std::memcpy(*copy, *handle, size_t(size));
  keep_reserve();
  return copy;
}

PixMap* pixmap_for_pixel_handle(Handle pixels) {
  const PixelBlockRef b = pixel_block_of(pixels, 4);
  if (b.data == nullptr) return nullptr;
  PixMap* map = new_argb_pixmap();
  if (map != nullptr)
    attach_pixmap_buffer(map, int16_t(height_of(b)), int16_t(width_of(b)), b.data);
  return map;
}

void dispose_wrapped_pixmap(PixMap* map, Handle pixels) {
  if (map != nullptr) {
    map->base_address = nullptr;  // the pixels are the handle's
    dispose_argb_pixmap(map);
  }
  if (pixels != nullptr) DisposeHandle(pixels);
}

void draw_pixmap_masked(const PixMap* map, const QDRect& dest, Handle mask, bool dispose_mask,
                        LegacyPort& port) {
  if (map != nullptr && map->base_address != nullptr) {
    const PixelBlockRef m = pixel_block_of(mask, 4);
    const bool masked = mask != nullptr && m.data != nullptr && height_of(m) > 0 && width_of(m) > 0;
    copy_into_port(static_cast<const uint32_t*>(map->base_address),
                   int32_t(map->bounds.right) - map->bounds.left,
                   int32_t(map->bounds.bottom) - map->bounds.top, pixmap_row_bytes(*map) / 4,
                   masked ? &m : nullptr, dest, port);
  }
  if (dispose_mask && mask != nullptr) DisposeHandle(mask);
}

void draw_pixel_handle(Handle pixels, const QDRect& dest, LegacyPort& port) {
  draw_pixel_handle_masked(pixels, dest, nullptr, false, port);
}

void draw_pixel_handle_masked(Handle pixels, const QDRect& dest, Handle mask, bool dispose_mask,
                              LegacyPort& port) {
  PixMap* map = pixmap_for_pixel_handle(pixels);
  draw_pixmap_masked(map, dest, mask, dispose_mask, port);
  dispose_wrapped_pixmap(map, nullptr);
}

Handle grain_byte_handle() {
  const current_paper_state& paper = current_paper();
  if (paper.tile_pixels == nullptr || paper.rows <= 0 || paper.columns <= 0) return nullptr;
  Handle h = new_byte_handle(paper.rows, paper.columns);
  if (h == nullptr) return nullptr;
  uint8_t* out = pixel_block_of(h, 1).data;
  for (int32_t y = 0; y < paper.rows; ++y)
    std::memcpy(out + size_t(y) * size_t(paper.columns), grain_row(paper, y),
                size_t(paper.columns));
  return h;
}

Handle grain_color_handle(uint32_t a, uint32_t b) {
  const current_paper_state& paper = current_paper();
  if (paper.tile_pixels == nullptr || paper.rows <= 0 || paper.columns <= 0) return nullptr;
  Handle h = new_pixel_handle(paper.rows, paper.columns);
  if (h == nullptr) return nullptr;
  uint32_t* out = pixels_of(pixel_block_of(h, 4));
  for (int32_t y = 0; y < paper.rows; ++y) {
    const uint8_t* row = grain_row(paper, y);
    for (int32_t x = 0; x < paper.columns; ++x)
      out[size_t(y) * size_t(paper.columns) + size_t(x)] =
          lerp_rgb(a, b, uint16_t(row[x] * 257)) & 0x00FFFFFFu;
  }
  return h;
}

void tile_gray_from_byte_handle(Handle dest, int16_t dx, int16_t dy, Handle src) {
  const PixelBlockRef d = pixel_block_of(dest, 4);
  const PixelBlockRef s = pixel_block_of(src, 1);
  if (d.data == nullptr || s.data == nullptr || height_of(s) <= 0 || width_of(s) <= 0) return;
  const int32_t sw = width_of(s), sh = height_of(s), dw = width_of(d);
  for (int32_t y = 0; y < height_of(d); ++y) {
    const uint8_t* row = s.data + size_t(wrap(dy + y, sh)) * size_t(sw);
    uint32_t* out = pixels_of(d) + size_t(y) * size_t(dw);
    for (int32_t x = 0; x < dw; ++x) {
      const uint32_t g = row[wrap(dx + x, sw)];
      out[x] = (out[x] & 0xFF000000u) | (g << 16) | (g << 8) | g;
    }
  }
}

void tile_pixel_handle(Handle dest, int16_t dx, int16_t dy, Handle src) {
  const PixelBlockRef d = pixel_block_of(dest, 4);
  const PixelBlockRef s = pixel_block_of(src, 4);
  if (d.data == nullptr || s.data == nullptr || height_of(s) <= 0 || width_of(s) <= 0) return;
  const int32_t sw = width_of(s), sh = height_of(s), dw = width_of(d);
  for (int32_t y = 0; y < height_of(d); ++y) {
    const uint32_t* row = pixels_of(s) + size_t(wrap(dy + y, sh)) * size_t(sw);
    uint32_t* out = pixels_of(d) + size_t(y) * size_t(dw);
    for (int32_t x = 0; x < dw; ++x)
      out[x] = (out[x] & 0xFF000000u) | (row[wrap(dx + x, sw)] & 0x00FFFFFFu);
  }
}

void whiten_transparent_pixels(Handle src, const QDRect& rect, Handle dest, QDPoint at) {
  const PixelBlockRef s = pixel_block_of(src, 4);
  const PixelBlockRef d = pixel_block_of(dest, 4);
  if (s.data == nullptr || d.data == nullptr) return;
  const int32_t top = std::max<int32_t>(rect.top, 0), left = std::max<int32_t>(rect.left, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, height_of(s));
  const int32_t right = std::min<int32_t>(rect.right, width_of(s));
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t dy = at.v + (y - rect.top);
    if (dy < 0 || dy >= height_of(d)) continue;
    for (int32_t x = left; x < right; ++x) {
      const int32_t dx = at.h + (x - rect.left);
      if (dx < 0 || dx >= width_of(d)) continue;
      if ((pixels_of(s)[size_t(y) * size_t(width_of(s)) + size_t(x)] >> 24) != 0)
        pixels_of(d)[size_t(dy) * size_t(width_of(d)) + size_t(dx)] = 0x00FFFFFFu;
    }
  }
}

void set_pixel_handle_room_check_for_tests(bool (*room)(int64_t bytes)) {
  state().room_for_tests = room;
}

void reset_pixel_handles_for_tests() {
  State& s = state();
  if (s.scratch != nullptr) DisposeHandle(s.scratch);
  s = State{};
}
