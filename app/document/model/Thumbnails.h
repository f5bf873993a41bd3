// Thumbnails: small images of a document, of the canvas, of one layer or of
// one mask, fitted into a square of a given size. Every kind is built by the
// one down-sampler of CThumbnail::GetImage from full-resolution rows that the
// kind reads (ReadRow) over what it shows behind them (FillBackgroundRow).
//
// The sampling is nearest-neighbour: one full-width source row per
// thumbnail row, so a build costs tH x W pixels, never the whole picture.
// An image stays until it is asked for at another size or its object is
// destroyed; it does not follow later changes of its source, which is why
// the cache (LayerThumbnailCache.h) drops the objects a change makes stale.
//
// Memory: the image (a 32-bit 'ARGB' pixel map, PixelMaps.h) is owned by its
// thumbnail object. The tile store is asked for room first; without it a
// build gives null quietly. A buffer that cannot be had gives null and
// reports alert 11 (report_failure, app/services/Status.h).
//
// Pixels are the painting core's words: blue in bits 0-7, green 8-15, red
// 16-23; in layers the top byte is the transparency (0 opaque).
//
// Main thread only: the rows are read through the compositor's buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/PixelMaps.h"

class canvas;
class cruiser;
class picture;
struct channel_entry;

// The checkerboard's two squares behind a layer's transparency.
inline constexpr uint32_t kThumbnailCheckerLight = 0xFFFFFF;
inline constexpr uint32_t kThumbnailCheckerDark = 0xCCCCCC;

// The debug switch of the "thumbnail-debug" option: builds and cache hits
// are written to the standard error.
void set_thumbnail_debug_switch(bool on);
bool thumbnail_debug_switch();

class CThumbnail {
 public:
  explicit CThumbnail(void* source) : source_(source) {}
  CThumbnail(const CThumbnail&) = delete;
  CThumbnail& operator=(const CThumbnail&) = delete;
  // Releases the image.
  virtual ~CThumbnail();

  // The image fitted to `size` with the proportions of `frame`, built when
  // none of that size is held; null when it cannot be (see the header).
  PixMap* GetImage(int16_t size, canvas* frame);

  // A new document of the thumbnail's size (at least 1 x 1) holding the
  // sampled rows without any background; null when it cannot be made. The
  // caller owns it. It takes the frame's colour-management settings.
  canvas* MakeDocument(int16_t size, canvas* frame);

  // The checkerboard of white and light grey squares four thumbnail pixels
  // wide, painted at the source positions the sampler reads.
  virtual void FillBackgroundRow(uint16_t row, int16_t count, int16_t limit, double step,
                                 uint32_t* out);
  // `count` pixels of document row `row` from column `x` into out[0..).
  virtual void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) = 0;

  void* source() const { return source_; }
  PixMap* image() const { return image_; }
  int32_t image_size() const { return image_size_; }

 private:
  void ReleaseImage();

  PixMap* image_ = nullptr;
  int32_t image_size_ = 0;
  void* source_ = nullptr;
};

// The whole document as it is composited for display (opaque rows).
class CDocumentThumbnail : public CThumbnail {
 public:
  explicit CDocumentThumbnail(canvas* document);
  void FillBackgroundRow(uint16_t, int16_t, int16_t, double, uint32_t*) override {}
  void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) override;
};

// The canvas's own pixels with their wet paint, no layers.
class CCanvasThumbnail : public CThumbnail {
 public:
  explicit CCanvasThumbnail(canvas* document);
  void FillBackgroundRow(uint16_t, int16_t, int16_t, double, uint32_t*) override {}
  void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) override;
};

// Masks, as grey: 0 black, 255 white, opaque.
class CMaskThumbnail : public CThumbnail {
 public:
  using CThumbnail::CThumbnail;
  void FillBackgroundRow(uint16_t, int16_t, int16_t, double, uint32_t*) override {}
};

// A user mask (a channel-list entry of kind 2 or 3), read from its plane at
// document positions; outside the plane black.
class CUserMaskThumbnail : public CMaskThumbnail {
 public:
  explicit CUserMaskThumbnail(channel_entry* entry);
  void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) override;
};

// A layer mask (a channel-list entry of kind 4), which lies at its own
// origin. Outside the mask's rectangle the thumbnail is black: the mask is
// never read outside its plane.
class CLayerMaskThumbnail : public CMaskThumbnail {
 public:
  explicit CLayerMaskThumbnail(channel_entry* entry);
  void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) override;
};

// One layer over the checkerboard: the row clipped to the layer's bounds,
// then the kind's span composited into it.
class CLayerThumbnailBase : public CThumbnail {
 public:
  explicit CLayerThumbnailBase(cruiser* layer);
  void ReadRow(int16_t row, int16_t x, int16_t count, uint32_t* out) override;
  virtual void ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t local_row,
                             int32_t local_column, int32_t length, int32_t offset,
                             uint32_t* out) = 0;

 protected:
  cruiser* layer() const { return static_cast<cruiser*>(source()); }
  std::vector<uint32_t> span_;
};

// Pixel, plug-in, watercolour and liquid-ink layers: the content with the
// normal kernel at full opacity, so the layer shows unblended.
class CLayerThumbnail : public CLayerThumbnailBase {
 public:
  using CLayerThumbnailBase::CLayerThumbnailBase;
  void ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t local_row, int32_t local_column,
                     int32_t length, int32_t offset, uint32_t* out) override;
};

// Text layers, through the text kind's renderer.
class CTextThumbnail : public CLayerThumbnailBase {
 public:
  using CLayerThumbnailBase::CLayerThumbnailBase;
  void ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t local_row, int32_t local_column,
                     int32_t length, int32_t offset, uint32_t* out) override;
};

// Shape layers: the fill, then the stroke, from their rendered pictures
// when the shape keeps them, else through the shape kind's renderer.
class CShapeThumbnail : public CLayerThumbnailBase {
 public:
  using CLayerThumbnailBase::CLayerThumbnailBase;
  void ReadLayerSpan(int16_t row, int16_t x, int16_t count, int32_t local_row, int32_t local_column,
                     int32_t length, int32_t offset, uint32_t* out) override;
};

// Tests: the debug switch off.
void reset_thumbnails_for_tests();
