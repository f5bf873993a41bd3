#include "app/fileio/DocumentPreview.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "platform/os/endian.h"

namespace bw::fileio {

namespace {

constexpr uint32_t kPreviewCheckerLight = 0xFFFFFFFFu;
constexpr uint32_t kPreviewCheckerDark = 0xFFCCCCCCu;

// The transparent background at a destination pixel: 8 x 8 squares, light
// where the square's row and column differ in parity.
uint32_t preview_checker(int32_t v, int32_t h) {
  return (((v >> 3) ^ (h >> 3)) & 1) ? kPreviewCheckerLight : kPreviewCheckerDark;
}

int32_t rounded_up_to(int32_t side, int32_t step) {
  return (side + step - 1) / step * step;
}

}  // namespace

int16_t reduction_step(int32_t scale) {
  if (scale >= 0x10000) return 1;
  for (const int16_t s : kPreviewSteps)
    if (0x10000 / s <= scale) return s;
  return kPreviewSteps[std::size(kPreviewSteps) - 1];
}

void reduced_size(int16_t height, int16_t width, int16_t* reduced_height, int16_t* reduced_width,
                  int32_t* scale) {
  if (height <= 0 || width <= 0) {
    *reduced_height = 0;
    *reduced_width = 0;
    return;
  }
  const int32_t step = reduction_step(*scale);
  int32_t h = height, w = width;
  if (step > 1) {
    h = rounded_up_to(h, step);
    w = rounded_up_to(w, step);
  }
  const int32_t rh = (h - 1) / step + 1;
  const int32_t rw = (w - 1) / step + 1;
  *reduced_height = int16_t(rh);
  *reduced_width = int16_t(rw);
  *scale = int32_t((int64_t(std::max(rh, rw)) << 16) / std::max(h, w));
}

void composite_document_reduced(canvas* doc, const QDRect& destination, const PreviewPixelMap& map,
                                int32_t scale) {
  if (doc == nullptr || map.pixels == nullptr || doc->height <= 0 || doc->width <= 0) return;
  const int32_t step = reduction_step(scale);
  // The reduced picture: its pixel (v, h) samples picture pixel (v step, h step).
  const int32_t top = std::max<int32_t>(destination.top, 0);
  const int32_t left = std::max<int32_t>(destination.left, 0);
  const int32_t bottom =
      std::min<int32_t>({destination.bottom, (doc->height - 1) / step + 1, int32_t(map.height)});
  const int32_t right =
      std::min<int32_t>({destination.right, (doc->width - 1) / step + 1, int32_t(map.width)});
  if (bottom <= top || right <= left) return;
  // One sampled picture row across the drawn columns.
  const int32_t x0 = left * step;
  const int32_t count = (right - 1) * step + 1 - x0;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  reset_composite_cache();
  const bool transparent_background = floater_hidden(doc);
  for (int32_t v = top; v < bottom; ++v) {
    const auto y = int16_t(v * step);
    if (transparent_background) {
      for (int32_t i = 0; i < count; ++i) row[size_t(i)] = preview_checker(v, (x0 + i) / step);
      composite_layers_over_row(doc, y, int16_t(x0), int16_t(count), row.data());
    } else {
      composite_layer_row(doc, y, int16_t(x0), int16_t(count), row.data(), false, false, true);
    }
    uint32_t* out = map.pixels + int64_t(v) * map.row_pixels;
    for (int32_t h = left; h < right; ++h) out[h] = row[size_t(h * step - x0)] | 0xFF000000u;
  }
}

std::unique_ptr<DocumentPreview> make_document_preview(canvas* doc) {
  if (doc == nullptr || doc->height <= 0 || doc->width <= 0) return nullptr;
  int32_t scale =
      int32_t((int64_t(kPreviewLongestSide) << 16) / std::max<int32_t>(doc->height, doc->width));
  int16_t height = 0, width = 0;
  reduced_size(doc->height, doc->width, &height, &width, &scale);
  std::unique_ptr<DocumentPreview> preview(new (std::nothrow) DocumentPreview);
  if (preview == nullptr) return nullptr;
  try {
    preview->pixels.assign(size_t(height) * size_t(width), 0xFFFFFFFFu);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  preview->bottom = height;
  preview->right = width;
  const PreviewPixelMap map{preview->pixels.data(), width, height, width};
  composite_document_reduced(doc, QDRect{0, 0, height, width}, map, scale);
  return preview;
}

std::vector<uint8_t> encode_preview_record(const DocumentPreview& preview) {
  std::vector<uint8_t> out(kPreviewRecordHead + 4 * preview.pixels.size());
  uint8_t* p = out.data();
  bw::platform::StoreBE16(p, uint16_t(preview.top));
  bw::platform::StoreBE16(p + 2, uint16_t(preview.left));
  bw::platform::StoreBE16(p + 4, uint16_t(preview.bottom));
  bw::platform::StoreBE16(p + 6, uint16_t(preview.right));
  p += kPreviewRecordHead;
  for (const uint32_t pixel : preview.pixels) {
    bw::platform::StoreBE32(p, pixel);
    p += 4;
  }
  return out;
}

}  // namespace bw::fileio
