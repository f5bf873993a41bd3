#include "rip/PixelView.h"

#include "rip/BoundingBox.h"
#include "rip/LongRects.h"
#include "rip/MemoryBlocks.h"

namespace {

// |v| with 32-bit wrap-around (INT32_MIN stays itself).
int32_t AbsWrap(int32_t v) {
  return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

}  // namespace

void init_pixmap_fields(RasterBitmap* b, void* pixels, int32_t row_bytes, int32_t width,
                        int32_t height, int32_t depth, int32_t pixel_size, int32_t bytes_per_pixel,
                        bool top_down, int32_t user_value) {
  b->pixels = pixels;
  b->valid = 1;
  b->row_bytes = row_bytes;
  b->width = width;
  b->height = AbsWrap(height);
  b->depth = depth;
  b->pixel_size = pixel_size;
  b->bytes_per_pixel = bytes_per_pixel;
  b->top_down = top_down ? 1 : 0;
  b->user_value = user_value;
  b->row_data_bytes =
      static_cast<int32_t>(static_cast<uint32_t>(bytes_per_pixel) * static_cast<uint32_t>(width));
  b->row_padding = static_cast<int32_t>(static_cast<uint32_t>(row_bytes) -
                                        static_cast<uint32_t>(b->row_data_bytes));
  if (pixel_size != 0) {
    b->stride = top_down ? row_bytes : static_cast<int32_t>(0u - static_cast<uint32_t>(row_bytes));
    b->row_skip = static_cast<int32_t>(static_cast<uint32_t>(b->stride) -
                                       static_cast<uint32_t>(b->row_data_bytes));
  } else {
    b->stride = 0;
    b->row_skip = 0;
  }
}

void init_pixmap(RasterBitmap* b, void* pixels, int32_t row_bytes, int32_t width, int32_t height,
                 int32_t depth, int32_t bytes_per_pixel, bool top_down, int32_t user_value) {
  init_pixmap_fields(b, pixels, row_bytes, width, height, depth, depth, bytes_per_pixel, top_down,
                     user_value);
}

uint8_t pixmap_flag(const RasterBitmap& b) {
  return b.valid;
}

void pixel_view_clear(RasterBitmap* view) {
  view->valid = 0;
  view->pixels = nullptr;
  view->aux_word = 0;
  view->owns_pixels = 0;
}

template <class P>
void pixel_view_alloc(RasterBitmap* view, const IntRect& rect) {
  pixel_view_clear(view);
  const auto width =
      static_cast<int16_t>(static_cast<uint32_t>(rect.right) - static_cast<uint32_t>(rect.left));
  const auto height =
      static_cast<int16_t>(static_cast<uint32_t>(rect.bottom) - static_cast<uint32_t>(rect.top));
  constexpr int32_t bpp = static_cast<int32_t>(sizeof(P));
  void* memory = nullptr;
  // A negative size (an inverted rectangle or one wider than 32767) is an
  // allocation failure, never a block of some wrapped-around size.
  if (width >= 0 && height >= 0) {
    const int64_t bytes = int64_t{width} * height * bpp;
    if (bytes <= INT32_MAX) memory = new_counted_ptr(static_cast<int32_t>(bytes));
  }
  init_pixmap(view, memory, width * bpp, width, height, bpp * 8, bpp, true, 0);
  view->owns_pixels = 1;
}

template void pixel_view_alloc<MaskPixel>(RasterBitmap*, const IntRect&);
template void pixel_view_alloc<Rgb555Pixel>(RasterBitmap*, const IntRect&);
template void pixel_view_alloc<ArgbPixel>(RasterBitmap*, const IntRect&);

void pixel_view_alias(RasterBitmap* view, const RasterBitmap* source) {
  view->valid = 0;
  if (source != nullptr && source->valid != 0) {
    const RasterBitmap s = *source;  // the view may be the source itself
    view->aux_word = s.aux_word;
    init_pixmap_fields(view, s.pixels, s.row_bytes, s.width, s.height, s.depth, s.pixel_size,
                       s.bytes_per_pixel, s.top_down != 0, s.user_value);
  }
  view->owns_pixels = 0;
}

void pixel_view_subview(const RasterBitmap& source, LongPoint origin, const IntRect& rect,
                        RasterBitmap* view) {
  const RasterBitmap s = source;  // the view may be the source itself
  view->valid = 0;
  IntRect r = rect;
  offset_long_rect_back(&r, origin);  // an empty rectangle is not shifted
  const int64_t row = s.top_down ? int64_t{r.top} : int64_t{s.height} - r.bottom;
  void* start = nullptr;
  if (s.pixels != nullptr) {
    start = static_cast<uint8_t*>(s.pixels) +
            static_cast<std::ptrdiff_t>(int64_t{r.left} * s.bytes_per_pixel + row * s.row_bytes);
  }
  const int32_t width = static_cast<int16_t>(bbox_width(r));
  const int32_t height = static_cast<int16_t>(bbox_height(r));
  init_pixmap_fields(view, start, s.row_bytes, width, height, s.depth, s.depth, s.bytes_per_pixel,
                     s.top_down != 0, 0);
  view->owns_pixels = 0;
}

void pixel_view_free(RasterBitmap* view) {
  if (view->valid != 0 && view->owns_pixels != 0 && view->pixels != nullptr) {
    dispose_offset_ptr(view->pixels);
  }
}

int32_t rgb555_row_stride(const RasterBitmap& view) {
  return view.stride >> 1;
}

uint32_t* pixel_buffer_row(const RasterBitmap& buffer, int16_t y) {
  const int64_t r = buffer.top_down ? int64_t{y} : int64_t{y} + 1 - buffer.height;
  return static_cast<uint32_t*>(buffer.pixels) +
         static_cast<std::ptrdiff_t>(r * (buffer.stride >> 2));
}

int32_t pixel_buffer_stride_words(const RasterBitmap& buffer) {
  return buffer.stride >> 2;
}
void* pixel_buffer_pixels(const RasterBitmap& buffer) {
  return buffer.pixels;
}
int32_t pixel_buffer_width(const RasterBitmap& buffer) {
  return buffer.width;
}
int32_t pixel_buffer_height(const RasterBitmap& buffer) {
  return buffer.height;
}
