#include "app/text/DTFillSource.h"

#include "platform/os/endian.h"
#include "rip/DTArray.h"

DTFillSource::~DTFillSource() {
  fill_source_free(this);
}

void fill_source_init(DTFillSource* f) {
  fill_source_free(f);
  f->kind = kFillSourceColour;
  f->target = IntRect{0, 0, 0, 0};
}

void fill_source_init_colour(DTFillSource* f, uint8_t top, uint8_t red, uint8_t green,
                             uint8_t blue) {
  fill_source_init(f);
  f->colour = (uint32_t(top) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

void fill_source_free(DTFillSource* f) {
  if (f->pixels == nullptr) return;
  dt_free(f->pixels);
  f->pixels = nullptr;
}

size_t fill_source_pixel_count(const QDRect& r) {
  const int32_t width = int32_t(r.right) - r.left;
  const int32_t height = int32_t(r.bottom) - r.top;
  if (width <= 0 || height <= 0) return 0;
  return size_t(width) * size_t(height);
}

bool fill_source_alloc(DTFillSource* f, const QDRect& r) {
  fill_source_free(f);
  f->block = r;
  const size_t count = fill_source_pixel_count(r);
  if (count == 0) return true;
  f->pixels = static_cast<uint32_t*>(dt_alloc(count * sizeof(uint32_t)));
  return f->pixels != nullptr;
}

bool fill_source_is_colour(const DTFillSource& f) {
  return (f.kind & 0xFFu) == kFillSourceColour;
}

size_t fill_source_stored_size(const DTFillSource& f) {
  if (fill_source_is_colour(f)) return kFillSourceColourBytes;
  return kFillSourceBlockHeaderBytes + 4 * fill_source_pixel_count(f.block);
}

void fill_source_write(const DTFillSource& f, uint8_t** cursor) {
  uint8_t* p = *cursor;
  p[0] = uint8_t(f.kind & 0xFFu);
  if (fill_source_is_colour(f)) {
    bw::platform::StoreBE32(p + 1, f.colour);
    *cursor = p + kFillSourceColourBytes;
    return;
  }
  bw::platform::StoreBE16(p + 1, uint16_t(f.block.top));
  bw::platform::StoreBE16(p + 3, uint16_t(f.block.left));
  bw::platform::StoreBE16(p + 5, uint16_t(f.block.bottom));
  bw::platform::StoreBE16(p + 7, uint16_t(f.block.right));
  p += kFillSourceBlockHeaderBytes;
  const size_t count = fill_source_pixel_count(f.block);
  // A block whose pixels could not be had is written as cleared pixels, so
  // that the record keeps the size it announces.
  for (size_t i = 0; i < count; ++i, p += 4)
    bw::platform::StoreBE32(p, f.pixels ? f.pixels[i] : 0u);
  *cursor = p;
}

bool fill_source_read(DTFillSource* f, const uint8_t** cursor, size_t* remaining) {
  const uint8_t* p = *cursor;
  if (*remaining < 1) return false;
  const uint16_t kind = p[0];
  if (kind == kFillSourceColour) {
    if (*remaining < kFillSourceColourBytes) return false;
    fill_source_free(f);
    f->kind = kind;
    f->colour = bw::platform::LoadBE32(p + 1);
    *cursor = p + kFillSourceColourBytes;
    *remaining -= kFillSourceColourBytes;
    return true;
  }
  if (*remaining < kFillSourceBlockHeaderBytes) return false;
  const QDRect r{int16_t(bw::platform::LoadBE16(p + 1)), int16_t(bw::platform::LoadBE16(p + 3)),
                 int16_t(bw::platform::LoadBE16(p + 5)), int16_t(bw::platform::LoadBE16(p + 7))};
  const size_t count = fill_source_pixel_count(r);
  // The rectangle comes from the record: its pixels must be there before a
  // block that size is allocated.
  if (count > (*remaining - kFillSourceBlockHeaderBytes) / 4) return false;
  f->kind = kind;
  if (!fill_source_alloc(f, r)) return false;
  p += kFillSourceBlockHeaderBytes;
  for (size_t i = 0; i < count; ++i, p += 4) f->pixels[i] = bw::platform::LoadBE32(p);
  const size_t used = kFillSourceBlockHeaderBytes + 4 * count;
  *cursor += used;
  *remaining -= used;
  return true;
}
