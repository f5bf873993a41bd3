#include "app/framework/PixelHandle.h"

#include <algorithm>
#include <vector>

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

void blend_color_into_pixel_handle(Handle pixels, const int16_t rect[4], uint32_t colour,
                                   int32_t weight) {
  const PixelBlockRef block = pixel_block_of(pixels, 4);
  const QDRect r{rect[0], rect[1], rect[2], rect[3]};
  const int32_t height = r.bottom - r.top;
  const int32_t width = r.right - r.left;
  if (block.data == nullptr || height <= 0 || width <= 0 || weight <= 0) return;
  std::vector<uint32_t> source(size_t(height) * size_t(width), colour & 0x00FFFFFFu);
  const uint16_t opacity = uint16_t(std::min<int32_t>(weight, 0xFFFF));
  blend_pixel_rect(pixel_record(QDRect{0, 0, int16_t(height), int16_t(width)}, source.data()),
                   QDRect{0, 0, int16_t(height), int16_t(width)}, block, r, opacity);
}
