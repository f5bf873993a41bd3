#include "app/services/CursorManager.h"

#include "app/services/ServiceSeams.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"

#include <cstring>

namespace bp = bw::platform;

namespace {

constexpr uint32_t kPlainCursorType = 0x43555253;  // 'CURS'
constexpr uint32_t kColorCursorType = 0x63727372;  // 'crsr'

std::unique_ptr<CursorCache>& cursor_cache_storage() {
  static std::unique_ptr<CursorCache> cache;
  return cache;
}

uint16_t rd16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{rd16(b, at)} << 16) | rd16(b, at + 2);
}

bool resource_bytes(uint32_t type, int32_t id, std::vector<uint8_t>* out) {
  if (id < INT16_MIN || id > INT16_MAX) return false;
  bp::Handle h = GetResource(type, static_cast<int16_t>(id));
  if (h == nullptr) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  out->assign(p, p + bp::GetHandleSize(h));
  ReleaseResource(h);
  return true;
}

// Image, mask and hot spot: 68 bytes at `at`.
bool read_plain(const std::vector<uint8_t>& b, size_t at, PlainCursor* out) {
  if (b.size() < at + 68) return false;
  for (int r = 0; r < 16; ++r) {
    out->data[r] = rd16(b, at + 2 * r);
    out->mask[r] = rd16(b, at + 32 + 2 * r);
  }
  out->hot_v = static_cast<int16_t>(rd16(b, at + 64));
  out->hot_h = static_cast<int16_t>(rd16(b, at + 66));
  return true;
}

std::unique_ptr<PlainCursor> load_plain(int32_t id) {
  std::vector<uint8_t> b;
  auto cursor = std::make_unique<PlainCursor>();
  if (!resource_bytes(kPlainCursorType, id, &b) || !read_plain(b, 0, cursor.get())) return nullptr;
  return cursor;
}

// A 'crsr' resource: its header (type, the offsets of the pixel map and the
// pixel data, then the one-bit image, mask and hot spot at 20), the pixel
// map (row bytes at +4, pixel size at +32, the colour table's offset at
// +42) and the colour table (seed, flags, size field, entries of value and
// three 16-bit channels). Offsets are checked; a damaged resource counts as
// missing.
std::unique_ptr<ColorCursor> load_colour(int32_t id) {
  std::vector<uint8_t> b;
  if (!resource_bytes(kColorCursorType, id, &b) || b.size() < 96) return nullptr;
  auto cursor = std::make_unique<ColorCursor>();
  if (!read_plain(b, 20, &cursor->plain)) return nullptr;
  const uint32_t map = rd32(b, 2);
  const uint32_t data = rd32(b, 6);
  if (map == 0) return cursor;
  if (size_t{map} + 50 > b.size()) return nullptr;
  cursor->has_pixel_map = true;
  cursor->row_bytes = static_cast<int16_t>(rd16(b, map + 4) & 0x3FFF);
  cursor->pixel_size = static_cast<int16_t>(rd16(b, map + 32));
  const uint32_t table = rd32(b, map + 42);
  if (table != 0) {
    if (size_t{table} + 8 > b.size()) return nullptr;
    cursor->size_field = static_cast<int16_t>(rd16(b, table + 6));
    for (int i = 0; i <= cursor->size_field; ++i) {
      const size_t at = table + 8 + 8 * size_t(i);
      if (at + 8 > b.size()) return nullptr;
      cursor->table.push_back({rd16(b, at), rd16(b, at + 2), rd16(b, at + 4), rd16(b, at + 6)});
    }
  }
  const size_t pixel_bytes = size_t(cursor->row_bytes) * 16;
  if (data != 0) {
    if (size_t{data} + pixel_bytes > b.size()) return nullptr;
    cursor->pixels.assign(b.begin() + data, b.begin() + data + pixel_bytes);
  }
  return cursor;
}

bp::CursorImage image_of(const PlainCursor& plain) {
  bp::CursorImage image;
  std::memcpy(image.data, plain.data, sizeof image.data);
  std::memcpy(image.mask, plain.mask, sizeof image.mask);
  image.hot_v = plain.hot_v;
  image.hot_h = plain.hot_h;
  return image;
}

// The pixels through the colour table (pixel value = entry index); pixels
// outside the mask are transparent.
bp::CursorImage image_of(const ColorCursor& cursor) {
  bp::CursorImage image = image_of(cursor.plain);
  const int depth = cursor.pixel_size;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return image;
  if (cursor.pixels.size() < size_t(cursor.row_bytes) * 16) return image;
  image.argb.assign(256, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const size_t bit = size_t(x) * depth;
      if (bit / 8 >= size_t(cursor.row_bytes)) continue;
      const uint8_t byte = cursor.pixels[size_t(y) * cursor.row_bytes + bit / 8];
      const int index = (byte >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
      if (!(cursor.plain.mask[y] & (0x8000 >> x))) continue;
      if (size_t(index) >= cursor.table.size()) continue;
      const CursorColorEntry& e = cursor.table[size_t(index)];
      image.argb[size_t(y) * 16 + x] =
          0xFF000000u | uint32_t(e.red >> 8) << 16 | uint32_t(e.green >> 8) << 8 | e.blue >> 8;
    }
  return image;
}

}  // namespace

CursorLoaders ResourceCursorLoaders() {
  return CursorLoaders{&load_plain, &load_colour};
}

const PlainCursor* CursorCache::GetPlainCursor(int32_t id) {
  if (id == kArrowCursorId) return &arrow;
  const auto it = plain_.find(id);
  if (it != plain_.end()) return it->second;
  std::unique_ptr<PlainCursor> loaded = loaders_.plain ? loaders_.plain(id) : nullptr;
  const PlainCursor* record = &arrow;
  if (loaded) {
    plain_store_.push_back(std::move(loaded));
    record = plain_store_.back().get();
  }
  plain_[id] = record;
  return record;
}

ColorCursor* CursorCache::GetColorCursor(int32_t id) {
  const auto it = colour_.find(id);
  if (it != colour_.end()) return it->second;
  std::unique_ptr<ColorCursor> loaded = loaders_.colour ? loaders_.colour(id) : nullptr;
  if (!loaded) return nullptr;
  colour_store_.push_back(std::move(loaded));
  colour_[id] = colour_store_.back().get();
  return colour_[id];
}

CursorCache* GetCursorCache() {
  auto& cache = cursor_cache_storage();
  if (!cache) {
    cache = std::make_unique<CursorCache>();
    const bp::CursorImage& arrow = bp::StandardArrowCursor();
    std::memcpy(cache->arrow.data, arrow.data, sizeof arrow.data);
    std::memcpy(cache->arrow.mask, arrow.mask, sizeof arrow.mask);
    cache->arrow.hot_v = arrow.hot_v;
    cache->arrow.hot_h = arrow.hot_h;
  }
  return cache.get();
}

void SetCursorById(int32_t id, bool use_colour, const uint32_t* tint) {
  CursorCache* cache = GetCursorCache();
  if (cache->frozen) return;
  if (id != kBrushOutlineCursorId) {
    if (auto hide = services_tool_services().hide_current_tool_feedback) hide();
  }
  if (use_colour) {
    if (ColorCursor* cursor = cache->GetColorCursor(id)) {
      if (tint != nullptr) tint_color_cursor(cursor, *tint);
      bp::SetCurrentCursor(id, image_of(*cursor));
      return;
    }
  }
  bp::SetCurrentCursor(id, image_of(*cache->GetPlainCursor(id)));
}

void set_arrow_cursor() {
  SetCursorById(kArrowCursorId, false, nullptr);
}

void set_wait_cursor() {
  SetCursorById(kWatchCursorId, false, nullptr);
}

void set_cursor_frozen(bool frozen) {
  GetCursorCache()->frozen = frozen;
}

void tint_color_cursor(ColorCursor* cursor, uint32_t pixel) {
  if (cursor == nullptr || !cursor->has_pixel_map) return;
  const int n = cursor->size_field;
  if (n <= 0) return;
  for (int i = 0; i < n && i < int(cursor->table.size()); ++i) {
    CursorColorEntry& e = cursor->table[size_t(i)];
    if (e.red == 0xFFFF && e.green == 0xFFFF && e.blue == 0xFFFF) continue;
    e.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
    e.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
    e.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
    return;
  }
}

void reset_cursor_cache_for_tests() {
  cursor_cache_storage().reset();
}
