#include "app/views/dialogs/SavePreviewCtrls.h"

#include <algorithm>
#include <utility>

#include "app/document/model/Picture.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/CursorManager.h"
#include "app/services/LegacyPort.h"

namespace save_preview_ctrls_detail {

// Mapping a large picture takes a moment: the watch shows meanwhile, back
// to the arrow the dialogs use.
struct BusyCursor {
  BusyCursor() { SetCursorById(kWatchCursorId, false, nullptr); }
  ~BusyCursor() { SetCursorById(kArrowCursorId, false, nullptr); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace save_preview_ctrls_detail

CSavePreviewCtrl::~CSavePreviewCtrl() {
  ReleasePreview();
  ReleasePicture();
}

void CSavePreviewCtrl::SetDocument(canvas* document) {
  ReleasePreview();
  if (document == nullptr) {
    ReleasePicture();
    document_ = nullptr;
    return;
  }
  if (document == document_) {
    SetPictureSize(document->width, document->height);
    return;
  }
  // SetPicture takes over a reference: ours, not the caller's.
  retain_picture(document);
  SetPicture(document);
  document_ = document;
}

void CSavePreviewCtrl::ReleasePreview() {
  preview_.clear();
  preview_.shrink_to_fit();
}

uint32_t CSavePreviewCtrl::preview_pixel(int32_t x, int32_t y) const {
  if (document_ == nullptr || preview_.empty() || x < 0 || y < 0 || x >= document_->width ||
      y >= document_->height)
    return 0xFFFFFFFFu;
  return preview_[size_t(y) * size_t(document_->width) + size_t(x)];
}

void CSavePreviewCtrl::SetPreviewPixels(std::vector<uint32_t> pixels) {
  if (document_ == nullptr ||
      pixels.size() != size_t(document_->width) * size_t(document_->height)) {
    ReleasePreview();
    return;
  }
  preview_ = std::move(pixels);
}

void CSavePreviewCtrl::DrawPreviewRows(LegacyPort& port, const QDRect& source,
                                       const QDRect& destination) {
  if (document_ == nullptr || preview_.empty()) return;
  const int32_t width = document_->width;
  const int32_t rows =
      std::min(int32_t(source.bottom) - source.top, int32_t(destination.bottom) - destination.top);
  const int32_t columns =
      std::min(int32_t(source.right) - source.left, int32_t(destination.right) - destination.left);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t sy = source.top + r, dy = destination.top + r;
    if (sy < 0 || sy >= document_->height || dy < 0 || dy >= port.height) continue;
    if (port.clipped && (dy < port.clip.top || dy >= port.clip.bottom)) continue;
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t sx = source.left + c, dx = destination.left + c;
      if (sx < 0 || sx >= width || dx < 0 || dx >= port.width) continue;
      if (port.clipped && (dx < port.clip.left || dx >= port.clip.right)) continue;
      port.pixels[size_t(dy) * size_t(port.width) + size_t(dx)] =
          preview_[size_t(sy) * size_t(width) + size_t(sx)] & 0xFFFFFFu;
    }
  }
}

void CSavePreviewCtrl::DrawPicture(LegacyPort& port, const QDRect& source,
                                   const QDRect& destination) {
  DrawPreviewRows(port, source, destination);
  if (drawn_) drawn_(destination);
}

void CSavePreviewCtrl::Reset() {
  SetDocument(nullptr);
  DetachFromDialog();
  drawn_ = nullptr;
}

void CGIFPreviewCtrl::SetPreviewOptions(int16_t bits, bool use_colour_set, int16_t histogram_bits,
                                        bool dither, bool transparency,
                                        bool grey_transparent_colour, uint32_t threshold) {
  colour_bits_ = bits;
  use_colour_set_ = use_colour_set;
  histogram_bits_ = histogram_bits;
  dither_ = dither;
  transparency_ = transparency;
  grey_transparent_colour_ = grey_transparent_colour;
  transparency_threshold_ = threshold;
  ReleasePreview();
  canvas* c = document();
  if (c == nullptr || c->width < 1 || c->height < 1) return;
  GifPreviewSettings s;
  s.bits = bits;
  s.use_colour_set = use_colour_set;
  s.histogram_bits = histogram_bits;
  s.dither = dither;
  s.transparency = transparency;
  s.grey_transparent_colour = grey_transparent_colour;
  s.transparency_threshold = threshold;
  const save_preview_ctrls_detail::BusyCursor busy;
  std::vector<uint32_t> pixels;
  // A palette that cannot be made leaves the preview empty.
  if (map_gif_preview_rows(c, s, 0, c->height, 0, c->width, &pixels).ok())
    SetPreviewPixels(std::move(pixels));
}

void CJPEGPreviewCtrl::SetPreviewOptions(float quality, float smoothing) {
  quality_ = quality;
  smoothing_ = smoothing;
  refresh_jpeg_preview(*this);
}

void refresh_jpeg_preview(CJPEGPreviewCtrl& control) {
  control.ReleasePreview();
  canvas* c = control.document();
  if (c == nullptr || c->width < 1 || c->height < 1) return;
  // The shared settings are left as they are: the control's values go
  // into a copy.
  JpegSaveOptions options = jpeg_save_options();
  options.quality = control.quality();
  options.smoothing = control.smoothing();
  const save_preview_ctrls_detail::BusyCursor busy;
  std::vector<uint32_t> pixels;
  if (jpeg_round_trip_rows(c, options, 0, c->height, 0, c->width, &pixels).ok())
    control.SetPreviewPixels(std::move(pixels));
}

CGIFPreviewCtrl& gif_preview_ctrl() {
  static CGIFPreviewCtrl control;
  return control;
}

CJPEGPreviewCtrl& jpeg_preview_ctrl() {
  static CJPEGPreviewCtrl control;
  return control;
}

void reset_save_preview_ctrls_for_tests() {
  gif_preview_ctrl().Reset();
  jpeg_preview_ctrl().Reset();
}
