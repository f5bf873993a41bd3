#include "app/views/dialogs/SavePreviewCtrls.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/menus/CanvasColourSeams.h"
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
  // The columns shown: inside the picture, the port and its clip.
  int32_t first = std::max({0, -int32_t(source.left), -int32_t(destination.left)});
  int32_t end =
      std::min({int32_t(source.right) - source.left, int32_t(destination.right) - destination.left,
                width - source.left, int32_t(port.width) - destination.left});
  if (port.clipped) {
    first = std::max(first, int32_t(port.clip.left) - destination.left);
    end = std::min(end, int32_t(port.clip.right) - destination.left);
  }
  if (end <= first) return;
  std::vector<uint32_t> row(size_t(end - first));
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t sy = source.top + r, dy = destination.top + r;
    if (sy < 0 || sy >= document_->height || dy < 0 || dy >= port.height) continue;
    if (port.clipped && (dy < port.clip.top || dy >= port.clip.bottom)) continue;
    const uint32_t* from = &preview_[size_t(sy) * size_t(width) + size_t(source.left + first)];
    std::copy(from, from + row.size(), row.begin());
    MatchRow(row.data(), int32_t(row.size()));
    uint32_t* to = &port.pixels[size_t(dy) * size_t(port.width) + size_t(destination.left + first)];
    for (size_t i = 0; i < row.size(); ++i) to[i] = row[i] & 0xFFFFFFu;
  }
}

void CSavePreviewCtrl::MatchRow(uint32_t* /*row*/, int32_t /*count*/) {}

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
  // A colour set that makes the palette decides its size, and the bits
  // shown follow it, as a save stores them back.
  const size_t set_colours = gif_colour_set_colours().size();
  colour_bits_ = gif_uses_colour_set(bits, use_colour_set, set_colours)
                     ? gif_palette_bits(bits, use_colour_set, set_colours)
                     : bits;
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

CJPEGPreviewCtrl::~CJPEGPreviewCtrl() {
  ReleasePreview();
}

void CJPEGPreviewCtrl::ColourStateDeleter::operator()(canvas* c) const {
  release_picture(c);
}

void CJPEGPreviewCtrl::ReleasePreview() {
  colour_state_.reset();
  CSavePreviewCtrl::ReleasePreview();
}

void CJPEGPreviewCtrl::TakeColourState(const canvas* document) {
  colour_state_.reset();
  const DocumentColourManagementServices& cms = document_colour_management_services();
  if (document == nullptr || document->colour_management == nullptr ||
      cms.copy_colour_management == nullptr || cms.release_colour_management == nullptr)
    return;
  ColourManagement* copy = cms.copy_colour_management(document->colour_management);
  if (copy == nullptr) return;
  // A bare canvas: the colour services reach a colour state through its
  // canvas, and the preview needs no planes of its own.
  std::unique_ptr<canvas, ColourStateDeleter> holder(new (std::nothrow) canvas());
  if (holder == nullptr) {
    cms.release_colour_management(copy);
    return;
  }
  if (holder->colour_management != nullptr)
    cms.release_colour_management(holder->colour_management);
  holder->colour_management = copy;
  // The decoded file carries its profile as embedded, never the default
  // flag, and a preview is never proofed.
  if (const auto set_proofing = canvas_proofing_services().set_proofing; set_proofing != nullptr)
    set_proofing(holder.get(), false);
  if (cms.set_uses_default_profile != nullptr) cms.set_uses_default_profile(holder.get(), false);
  colour_state_ = std::move(holder);
}

void CJPEGPreviewCtrl::MatchRow(uint32_t* row, int32_t count) {
  const auto match = document_colour_management_services().match_display_rows;
  if (colour_state_ == nullptr || match == nullptr || count < 1) return;
  match(colour_state_.get(), row, size_t(count) * sizeof(uint32_t), 1);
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
  if (jpeg_round_trip_rows(c, options, 0, c->height, 0, c->width, &pixels).ok()) {
    control.SetPreviewPixels(std::move(pixels));
    if (control.has_preview()) control.TakeColourState(c);
  }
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
