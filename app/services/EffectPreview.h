// The live preview of the older effect dialogs: a rectangle of the dialog
// showing part of the picture with the effect applied, recomputed when a
// setting changes and scrolled by dragging.
//
// One preview exists at a time (the process-wide state below). Its cycle,
// run by the dialog on each update: preview_fill_source hands the effect a
// work buffer holding the source pixels under the preview; the effect
// processes its rows in place (preview_pad_row whitens the rest of a short
// row); preview_blank_remaining_rows whitens the rows it did not reach and
// composites the result into the display buffer; draw_preview copies that
// into the dialog's port. A changed setting calls invalidate_preview, whose
// update runs the cycle again.
//
// Both buffers are 32-bit pixels in the application's layout (blue in bits
// 0-7, green 8-15, red 16-23, the fourth byte as in layers), rows of the
// preview rectangle's width. The pictures live above this area (the
// document), so the preview reads them through a PreviewPicture that the
// dialog's caller supplies and keeps alive until dispose_preview_buffers.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/LegacyDialog.h"
#include "app/services/PixelMaps.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"

// What the preview reads of one picture and its document. Rectangles are in
// document coordinates; rows are `count` pixels from (y, x).
class PreviewPicture {
 public:
  virtual ~PreviewPicture() = default;
  // The layer's position in the document; (0, 0) for the canvas.
  virtual QDPoint layer_position() const = 0;
  // The document's current channel is a mask (kinds 2, 3 and 4).
  virtual bool mask_channel_current() const = 0;
  // The picture's own pixels.
  virtual void read_pixels(int16_t y, int16_t x, int16_t count, uint32_t* out) = 0;
  // The canvas row under a mask.
  virtual void read_canvas(int16_t y, int16_t x, int16_t count, uint32_t* out) = 0;
  // The current mask's 8-bit values.
  virtual void read_mask(int16_t y, int16_t x, int16_t count, uint8_t* out) = 0;
  // The document as its display composites it.
  virtual void read_display_composite(int16_t y, int16_t x, int16_t count, uint32_t* out) = 0;
  // `processed` (this layer's pixels after the effect) over the document
  // with the layer compositor and its option, into `out`.
  virtual void composite_layer(int16_t y, int16_t x, int16_t count, const uint32_t* processed,
                               uint8_t option, uint32_t* out) = 0;
};

// The cursors of the preview (application resources).
inline constexpr int32_t kPreviewPickCursorId = 204;
inline constexpr int32_t kPreviewDragCursorId = 205;
// Pixels beyond the source, and the rectangle without a preview.
inline constexpr uint32_t kPreviewWhite = 0x00FFFFFF;
inline constexpr uint32_t kPreviewNoneGrey = 0x808080;

struct EffectPreview {
  LegacyDialog* dialog = nullptr;
  PreviewPicture* picture = nullptr;
  PreviewPicture* reference = nullptr;
  QDRect preview_rect{0, 0, 0, 0};  // dialog-local
  QDRect source_rect{0, 0, 0, 0};   // document coordinates
  int16_t offset_h = 0;
  int16_t offset_v = 0;
  PixMap* display = nullptr;
  PixMap* work = nullptr;
  int16_t row_width = 0;
  uint8_t layer_composite_option = 0;
  uint8_t composite_mode = 0;
  uint8_t picking = 0;
  int16_t mask_lane = 3;
};

// The one preview state.
EffectPreview& effect_preview();
// Frees the buffers and forgets everything (tests, and start-up twice).
void reset_effect_preview();

// A 'BGRA' direct-colour map of height x width with its own pixel block
// (freed by dispose_argb_pixmap); null when either allocation fails.
PixMap* new_pixmap_with_buffer(int16_t height, int16_t width);

// Starts the preview centred on the source (offset per axis: half the source
// less half the preview, each half truncated, when the source is at least
// as large). Without a picture there are no buffers and the answer is true;
// false, with the picture forgotten, when the buffers cannot be had. Its
// callers are the effect dialogs, not built yet.
bool init_preview(LegacyDialog* dialog, PreviewPicture* picture, const QDRect& source,
                  const QDRect& preview, uint8_t layer_composite_option, uint8_t composite_mode,
                  bool keep_reference);
// The part of the source visible now (the offsets clamped and stored so it
// lies inside the source), and the picture it comes from: the reference
// picture when asked for. Null picture without a preview or reference.
void preview_source_rect(PreviewPicture** picture, QDRect* rect, bool reference);
// Fills the work buffer from the visible part (white beyond it) and answers
// its pixels; null without a preview.
uint32_t* preview_fill_source();
// Whitens `row` of the work buffer from `first_column`; answers the row width.
int16_t preview_pad_row(int16_t row, int16_t first_column);
// Whitens the rows from `next_row` on, then makes the display buffer: the
// work buffer as it is in composite mode or over a mask, else the processed
// layer composited over the document.
void preview_blank_remaining_rows(int16_t next_row, int16_t rows_done);
// The display buffer into the dialog's port; grey without a preview.
void draw_preview();
// A mouse-down in the preview drags the image (the offsets clamped), showing
// the unprocessed view while it moves; on release the preview is invalidated
// so the dialog recomputes the effect. False when the click is not the
// preview's.
bool preview_track_click(const bw::platform::EventRecord& event);
// The preview's cursor for the mouse of `event`: 205 inside the preview, 204
// with picking on and Command held, the arrow outside.
void preview_adjust_cursor(const bw::platform::EventRecord& event);
// The display pixel at a dialog-local point; false outside the preview.
bool preview_pixel_at(QDPoint point, uint32_t* pixel);
void invalidate_preview();
void dispose_preview_buffers();
void set_preview_mask_lane(int16_t lane);
// The dialog whose preview is open (a picture is set); null otherwise.
bw::platform::WindowRef preview_window();
