#include "app/document/model/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/Status.h"
#include "rip/CompositeKernels.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

bool g_debug = false;

// Half away from zero, to 16 bits: the sampler's positions and sizes. The
// document's other rounding helpers round ties to even and must not be used
// here: a 0.5 step would sample other pixels.
int16_t round16(double v) {
  return int16_t(std::lround(v));
}

struct Fit {
  int16_t height = 0;
  int16_t width = 0;
  double step = 0.0;
};

// False for a missing frame, a size or side of 0 or less, or a scale that
// gives nothing.
bool fit_frame(int16_t size, const canvas* frame, Fit* fit) {
  if (frame == nullptr || size <= 0 || frame->height <= 0 || frame->width <= 0) return false;
  const double f = std::min(double(size) / frame->width, double(size) / frame->height);
  if (f <= 0.0) return false;
  // A very long, thin frame rounds one side to 0: it keeps one pixel rather
  // than making an image of no pixels.
  fit->height = std::max<int16_t>(1, round16(frame->height * f));
  fit->width = std::max<int16_t>(1, round16(frame->width * f));
  fit->step = 1.0 / f;
  return true;
}

void sample_row(const uint32_t* source, int16_t limit, int16_t count, double step, uint32_t* out) {
  double x = 0.0;
  for (int16_t j = 0; j < count; ++j, x += step)
    out[j] = source[std::min<int32_t>(round16(x), limit - 1)];
}

void debug_line(const char* text) {
  if (g_debug) std::fputs(text, stderr);
}

// Grey (m, m, m), opaque in the top byte, from the mask byte in the red lane.
void grey_from_red_lane(uint32_t* out, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    const uint32_t p = out[i];
    out[i] = p | (p >> 8) | (p >> 16) | 0xFF000000u;
  }
}

}  // namespace

void set_thumbnail_debug_switch(bool on) {
  g_debug = on;
}
bool thumbnail_debug_switch() {
  return g_debug;
}
void reset_thumbnails_for_tests() {
  g_debug = false;
}

// --- CThumbnail ---

CThumbnail::~CThumbnail() {
  ReleaseImage();
}

void CThumbnail::ReleaseImage() {
  dispose_argb_pixmap(image_);
  image_ = nullptr;
  image_size_ = 0;
}

PixMap* CThumbnail::GetImage(int16_t size, canvas* frame) {
  if (image_ != nullptr && image_size_ == size) {
    debug_line("\n*** Cache hit ***\n\n");
    return image_;
  }
  debug_line("\n*** Generating new thumbnail ***\n\n");
  ReleaseImage();
  Fit fit;
  if (!fit_frame(size, frame, &fit)) return nullptr;
  const int16_t W = frame->width, H = frame->height;
  const int64_t pixels = int64_t(fit.height) * fit.width;
  if (!EnsureTileMemory(GetTileManager(), (W + pixels) * 4)) return nullptr;
  // The pixel map frees its buffer with delete[] of uint32_t.
  std::unique_ptr<uint32_t[]> destination(new (std::nothrow) uint32_t[size_t(pixels)]);
  std::unique_ptr<uint32_t[]> row(destination ? new (std::nothrow) uint32_t[size_t(W)] : nullptr);
  if (!destination || !row) {
    report_failure(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
    return nullptr;
  }
  double y = 0.0;
  for (int16_t i = 0; i < fit.height; ++i, y += fit.step) {
    FillBackgroundRow(uint16_t(i), fit.width, W, fit.step, row.get());
    ReadRow(std::min<int16_t>(round16(y), int16_t(H - 1)), 0, W, row.get());
    sample_row(row.get(), W, fit.width, fit.step, destination.get() + int64_t(i) * fit.width);
  }
  PixMap* map = new_argb_pixmap();
  if (map == nullptr) return nullptr;
  attach_pixmap_buffer(map, fit.height, fit.width, destination.release());
  image_ = map;
  image_size_ = size;
  // A colour-managed frame shows its thumbnails as the display shows it.
  if (frame->colour_management != nullptr &&
      document_colour_management_services().match_display_rows != nullptr)
    document_colour_management_services().match_display_rows(
        frame, static_cast<uint32_t*>(map->base_address), size_t(pixmap_row_bytes(*map)),
        size_t(fit.height));
  return image_;
}

canvas* CThumbnail::MakeDocument(int16_t size, canvas* frame) {
  Fit fit;
  if (!fit_frame(size, frame, &fit)) return nullptr;
  const int16_t W = frame->width, H = frame->height;
  std::unique_ptr<uint32_t[]> source(new (std::nothrow) uint32_t[size_t(W)]);
  std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(fit.width)]);
  if (!source || !row) return nullptr;
  canvas* document = NewPicture(fit.height, fit.width, "Thumbnail", 0xFFFFFF, false);
  if (document == nullptr) return nullptr;
  TilePicture* plane = document->colour_plane.GetPicture();
  double y = 0.0;
  for (int16_t i = 0; i < fit.height; ++i, y += fit.step) {
    ReadPictureRow(plane, i, 0, fit.width, row.get());
    ReadRow(std::min<int16_t>(round16(y), int16_t(H - 1)), 0, W, source.get());
    sample_row(source.get(), W, fit.width, fit.step, row.get());
    WritePictureRow(plane, i, 0, fit.width, row.get());
  }
  const auto& cms = document_colour_management_services();
  if (frame->colour_management != nullptr && cms.copy_colour_management != nullptr) {
    if (ColourManagement* copy = cms.copy_colour_management(frame->colour_management)) {
      if (document->colour_management != nullptr && cms.release_colour_management != nullptr)
        cms.release_colour_management(document->colour_management);
      document->colour_management = copy;
    }
  }
  return document;
}

void CThumbnail::FillBackgroundRow(uint16_t row, int16_t count, int16_t limit, double step,
                                   uint32_t* out) {
  double p = 0.0;
  for (int16_t i = 0; i < count; ++i, p += step) {
    const bool light = (((i >> 2) + (row >> 2)) & 1) != 0;
    out[std::min<int32_t>(round16(p), limit - 1)] =
        light ? kThumbnailCheckerLight : kThumbnailCheckerDark;
  }
}

// --- Document and canvas ---

CDocumentThumbnail::CDocumentThumbnail(canvas* document) : CThumbnail(document) {}

void CDocumentThumbnail::ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) {
  // The document compositor's own row: hidden canvas as white, the visible
  // layers bottom to top with their kernels, render caches and masks, text
  // and shapes through their renderers.
  composite_layer_row(static_cast<canvas*>(source()), row, x, count, out, false, false, true);
}

CCanvasThumbnail::CCanvasThumbnail(canvas* document) : CThumbnail(document) {}

void CCanvasThumbnail::ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) {
  get_layer_row_wet_paint(static_cast<canvas*>(source()), row, x, count, out);
}

// --- Masks ---

CUserMaskThumbnail::CUserMaskThumbnail(channel_entry* entry) : CMaskThumbnail(entry) {}

void CUserMaskThumbnail::ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) {
  std::fill(out, out + count, 0u);
  auto* entry = static_cast<channel_entry*>(source());
  mask_channel* channel = channel_from_object(entry);
  TilePicture* plane = channel != nullptr ? channel->plane.GetPicture() : nullptr;
  if (plane != nullptr && row >= 0 && row < channel->height) {
    const int32_t from = std::max<int32_t>(x, 0);
    const int32_t to = std::min<int32_t>(x + count, channel->width);
    if (to > from)
      ReadByteRowIntoChannel(plane, row, int16_t(from), int16_t(to - from), out + (from - x), 2,
                             false);
  }
  grey_from_red_lane(out, count);
}

CLayerMaskThumbnail::CLayerMaskThumbnail(channel_entry* entry) : CMaskThumbnail(entry) {}

void CLayerMaskThumbnail::ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) {
  std::fill(out, out + count, 0u);
  auto* entry = static_cast<channel_entry*>(source());
  auto* mask = entry != nullptr ? static_cast<LayerMask*>(entry->mask) : nullptr;
  if (mask != nullptr) {
    const QDRect r = channel_origin(mask);
    if (row >= r.top && row < r.bottom) {
      const int32_t from = std::max<int32_t>(x, r.left);
      const int32_t to = std::min<int32_t>(x + count, r.right);
      for (int32_t c = from; c < to; ++c)
        out[c - x] = uint32_t(layer_mask_value(mask, c, row)) << 16;
    }
  }
  grey_from_red_lane(out, count);
}

// --- Layers ---

CLayerThumbnailBase::CLayerThumbnailBase(cruiser* layer) : CThumbnail(layer) {}

void CLayerThumbnailBase::ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) {
  LayerSpan span;
  if (!clip_layer_span(layer(), row, x, count, false, &span)) return;
  if (span_.size() < size_t(count)) span_.resize(size_t(count));
  ReadLayerSpan(row, x, count, span.row, span.column, span.count, span.start, out);
}

void CLayerThumbnail::ReadLayerSpan(int16_t, int16_t, int16_t, int32_t local_row,
                                    int32_t local_column, int32_t length, int32_t offset,
                                    uint32_t* out) {
  auto* p = dynamic_cast<picture*>(layer());
  if (p == nullptr) return;
  get_layer_row_wet(p, int16_t(local_row), int16_t(local_column), int16_t(length), span_.data());
  composite_normal_opaque(out + offset, span_.data(), int16_t(length));
}

void CTextThumbnail::ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t, int32_t, int32_t,
                                   int32_t, uint32_t* out) {
  auto* text = static_cast<text_cruiser*>(layer());
  if (text->text_attributes == nullptr) return;
  const QDRect& b = text->bounds;
  const QDRect in{std::max<int16_t>(row, b.top), std::max<int16_t>(x, b.left),
                  std::min<int16_t>(int16_t(row + 1), b.bottom),
                  std::min<int16_t>(int16_t(x + count), b.right)};
  if (in.bottom <= in.top || in.right <= in.left) return;
  TextTransform transform;
  transform.tx = float(-x);
  transform.ty = float(-row);
  const QDRect local{int16_t(in.top - row), int16_t(in.left - x), int16_t(in.bottom - row),
                     int16_t(in.right - x)};
  text_kind().render(text, transform, out, 1, count, local, false);
}

void CShapeThumbnail::ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t local_row,
                                    int32_t local_column, int32_t length, int32_t offset,
                                    uint32_t* out) {
  auto* s = static_cast<shape*>(layer());
  const QDRect& b = s->bounds;
  const QDRect in{std::max<int16_t>(row, b.top), std::max<int16_t>(x, b.left),
                  std::min<int16_t>(int16_t(row + 1), b.bottom),
                  std::min<int16_t>(int16_t(x + count), b.right)};
  if (in.bottom <= in.top || in.right <= in.left) return;
  const QDRect local{int16_t(in.top - row), int16_t(in.left - x), int16_t(in.bottom - row),
                     int16_t(in.right - x)};
  const auto pass = [&](::layer* raster, uint32_t drawn_bit, uint32_t method_bits, bool stroke) {
    if (raster != nullptr) {
      const int32_t r = local_row + s->origin_v - raster->origin_v;
      const int32_t c = local_column + s->origin_h - raster->origin_h;
      ReadPictureRowClipped(raster->colour_plane.GetPicture(), int16_t(r), int16_t(c),
                            int16_t(length), span_.data());
      composite_normal_opaque(out + offset, span_.data(), int16_t(length));
      return;
    }
    if ((s->flags & drawn_bit) == 0) return;
    // The thumbnail shows the shape unblended: its composite method bits
    // are cleared for the rendering and given back after it.
    const uint32_t saved = s->flags;
    s->flags &= ~method_bits;
    shape_kind().render_to_buffer(s, in, 1, out, 1, count, local, stroke, false, false);
    s->flags = saved;
  };
  pass(s->fill_raster, kFloaterShapeFilled, kShapeMethodMask, false);
  pass(s->stroke_raster, kFloaterShapeStroked, 0x3Fu << 26, true);
}
