#include "app/framework/PixelHandle.h"

#include "app/document/compositing/PixelBlocks.h"

using namespace bw::platform;

namespace {
Handle new_block(int16_t height, int16_t width, int bytes_per_pixel) {
  if (height < 0 || width < 0) return nullptr;
  const int64_t bytes =
      int64_t(kPixelBlockHeaderBytes) + int64_t(height) * int64_t(width) * bytes_per_pixel;
  if (bytes > 0x7FFFFFFF) return nullptr;
  Handle h = NewHandle(static_cast<Size>(bytes));
  if (h == nullptr) return nullptr;
  set_pixel_block_header(h, height, width, bytes_per_pixel);
  return h;
}
}  // namespace

Handle new_pixel_handle(int16_t height, int16_t width) {
  return new_block(height, width, 4);
}

Handle new_byte_handle(int16_t height, int16_t width) {
  return new_block(height, width, 1);
}
