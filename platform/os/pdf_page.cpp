#include "platform/os/pdf_page.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace bw::platform {

namespace {

struct Page {
  std::unique_ptr<poppler::document> document;
  std::unique_ptr<poppler::page> page;
};

bool OpenFirstPage(const uint8_t* data, size_t size, Page* out) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
  out->document.reset(
      poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data), int(size)));
  if (!out->document || out->document->is_locked() || out->document->pages() < 1) return false;
  out->page.reset(out->document->create_page(0));
  return out->page != nullptr;
}

}  // namespace

bool PdfFirstPageSize(const uint8_t* data, size_t size, double* width, double* height) {
  Page p;
  if (!OpenFirstPage(data, size, &p)) return false;
  // The size of what DrawPdfFirstPage draws: the crop box, turned by the
  // page's own rotation. The media box would leave a blank band around a
  // cropped page and cut the edge of a turned one.
  const poppler::rectf box = p.page->page_rect(poppler::crop_box);
  const poppler::page::orientation_enum turn = p.page->orientation();
  const bool sideways = turn == poppler::page::landscape || turn == poppler::page::seascape;
  *width = sideways ? box.height() : box.width();
  *height = sideways ? box.width() : box.height();
  return true;
}

bool DrawPdfFirstPage(const uint8_t* data, size_t size, int32_t width, int32_t height,
                      std::vector<uint8_t>* rgba) {
  if (rgba == nullptr || width < 1 || height < 1) return false;
  Page p;
  if (!OpenFirstPage(data, size, &p)) return false;
  // The renderer gives opaque pixels: the page is drawn once on black and
  // once on white paper, and the difference between the two is what the
  // page lets through. On black a pixel is a x c, on white a x c + (1 - a)
  // x 255.
  auto render = [&](poppler::argb paper) {
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(paper);
    return renderer.render_page(p.page.get(), 72.0, 72.0, 0, 0, width, height);
  };
  const poppler::image on_black = render(0xff000000u);
  const poppler::image on_white = render(0xffffffffu);
  for (const poppler::image* image : {&on_black, &on_white})
    if (!image->is_valid() || image->width() < width || image->height() < height ||
        image->format() != poppler::image::format_argb32)
      return false;
  try {
    rgba->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Pixels are native-order 0xAARRGGBB words.
  uint8_t* d = rgba->data();
  for (int32_t y = 0; y < height; ++y) {
    const auto* black = reinterpret_cast<const uint32_t*>(
        on_black.const_data() + static_cast<size_t>(y) * on_black.bytes_per_row());
    const auto* white = reinterpret_cast<const uint32_t*>(
        on_white.const_data() + static_cast<size_t>(y) * on_white.bytes_per_row());
    for (int32_t x = 0; x < width; ++x) {
      int32_t through = 0;  // the largest (1 - a) x 255 of the three channels
      for (int shift = 0; shift < 24; shift += 8)
        through = std::max(
            through, int32_t((white[x] >> shift) & 0xffu) - int32_t((black[x] >> shift) & 0xffu));
      const int32_t a = 255 - std::clamp(through, 0, 255);
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int32_t c = int32_t((black[x] >> shift) & 0xffu);
        *d++ = static_cast<uint8_t>(a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a));
      }
      *d++ = static_cast<uint8_t>(a);
    }
  }
  return true;
}

}  // namespace bw::platform
