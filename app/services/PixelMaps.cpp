#include "app/services/PixelMaps.h"

#include <new>

namespace {

int32_t& color_table_seed() {
  static int32_t seed = 1024;
  return seed;
}

}  // namespace

PixMap* new_argb_pixmap() {
  PixMap* map = new (std::nothrow) PixMap();
  if (map == nullptr) return nullptr;
  map->pixel_type = kRgbDirectPixelType;
  map->pixel_size = 32;
  map->component_count = 4;
  map->component_size = 8;
  map->pixel_format = kArgbPixelFormat;
  return map;
}

void set_pixmap_size(PixMap* map, int16_t height, int16_t width) {
  if (map == nullptr) return;
  map->bounds = QDRect{0, 0, height, width};
  const int32_t bytes_per_pixel = map->pixel_size == 8 ? 1 : 4;
  map->row_bytes = uint16_t(kPixMapRowBytesFlag | uint16_t(int32_t(width) * bytes_per_pixel));
}

void attach_pixmap_buffer(PixMap* map, int16_t height, int16_t width, void* buffer) {
  if (map == nullptr) return;
  set_pixmap_size(map, height, width);
  map->base_address = buffer;
}

void dispose_argb_pixmap(PixMap* map) {
  if (map == nullptr) return;
  delete[] static_cast<uint32_t*>(map->base_address);
  map->base_address = nullptr;
  delete map;
}

PixMap* new_gray_pixmap() {
  PixMap* map = new (std::nothrow) PixMap();
  if (map == nullptr) return nullptr;
  ColorTable* table = new (std::nothrow) ColorTable();
  if (table == nullptr) {
    delete map;
    return nullptr;
  }
  table->seed = ++color_table_seed();
  table->size = 255;
  for (int i = 0; i < 256; ++i) {
    const uint16_t level = uint16_t(i * 257);
    table->table[i] = ColorSpec{int16_t(i), {level, level, level}};
  }
  map->pixel_type = 0;
  map->pixel_size = 8;
  map->component_count = 1;
  map->component_size = 8;
  map->pixel_format = 8;
  map->color_table = table;
  return map;
}

void attach_gray_pixmap_buffer(PixMap* map, int16_t height, int16_t width, void* buffer) {
  attach_pixmap_buffer(map, height, width, buffer);
}

void dispose_gray_pixmap(PixMap* map) {
  if (map == nullptr) return;
  delete map->color_table;
  delete map;
}
