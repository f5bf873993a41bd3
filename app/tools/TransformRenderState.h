// What the transform tool holds while a transformation is under way: copies
// of the target's pixels (and depth) over the transformed rectangle, the
// selection mask over it, a temporary preview layer the size of the canvas
// plus 100, and the renderer's row buffers. Nothing in the document changes
// until the first rendered preview lifts the area off the target (so
// choosing the tool without dragging changes no pixel); RestoreOriginal
// writes the saved pixels back.
//
// Main thread only; only the distort renderer runs in parallel.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "app/tools/TransformDistort.h"
#include "app/tools/TransformQuad.h"

class canvas;
class layer;
class picture;
struct TilePicture;

// The transformed area never grows a side past this many pixels: the
// destination layer adds its 100-pixel margin on top.
inline constexpr int32_t kMaxTransformSide = 16382;

class TransformRenderState {
 public:
  TransformRenderState() = default;
  ~TransformRenderState() { Free(); }
  TransformRenderState(const TransformRenderState&) = delete;
  TransformRenderState& operator=(const TransformRenderState&) = delete;

  void Init(TransformQuad* quad);
  // Starts on the document's current layer, or on the canvas without one,
  // over the picture rectangle; `zoom` (16.16) sets the preview step. When
  // the copies, the preview layer or the row buffers cannot be had, nothing
  // is kept, the document is untouched and the status says why: the tool
  // stays inert rather than lifting pixels it could not put back.
  Status Begin(canvas* document, int16_t top, int16_t left, int16_t bottom, int16_t right,
               int32_t zoom);
  // Clears the source rectangle off the target (paper colour on the canvas,
  // transparent on a layer; partly for a feathered selection).
  void LiftOriginal();
  // The saved pixels and depth back into the source; nothing in duplicate
  // mode or without a source.
  void RestoreOriginal();
  bool ClearPreview();
  // Renders the quad into the preview layer (lifting first, once) when
  // `render` and the drawn rectangle follow the quad either way; the view
  // draws the old and the new rectangle again at once (a drag's steps run
  // inside the mouse tracking, which lets no update through).
  bool UpdatePreview(bool render);
  // The view draws the rectangle ({top, left, bottom, right} picture pixels;
  // null: none) again at once, united with the quad's bounds, its handles
  // and its reference point (TransformQuad::BoundsWithMargin); the whole
  // view when that reaches past the canvas. The current edit area's view, or
  // the document's.
  void RedrawArea(const int16_t* rect);
  // Empties the copies, removes and releases the preview layer, frees the
  // row buffers.
  void Free();
  void Reset();

  // The destination of the final rendering: a new layer over the whole
  // canvas (canvas source) or over the drawn rectangle united with the
  // layer's bounds, each side at most kMaxTransformSide (centred on the
  // area), plus 100; its tiles loaded for writing. Null when it cannot be
  // made. The offsets map picture coordinates onto its planes.
  layer* CreateDestinationLayer(int32_t* x_offset, int32_t* y_offset);
  // Renders the transformation into `destination` at full quality, with the
  // transformed selection mask into the canvas when `had_selection`.
  bool RenderFinal(layer* destination, int32_t x_offset, int32_t y_offset, bool had_selection);

  canvas* document = nullptr;
  picture* source = nullptr;  // the current layer, or the document
  int32_t height = 0, width = 0;
  TilePicture* source_copy = nullptr;
  TilePicture* source_depth_copy = nullptr;
  TilePicture* saved_pixels = nullptr;
  TilePicture* saved_depth = nullptr;
  TilePicture* mask_copy = nullptr;
  layer* preview_layer = nullptr;
  // {top, left, bottom, right}
  int16_t source_rect[4] = {0, 0, 0, 0};
  int16_t drawn_rect[4] = {0, 0, 0, 0};
  int16_t canvas_rect[4] = {0, 0, 0, 0};
  int32_t preview_step = 0;
  int32_t zoom = 0x10000;  // 16.16, the view's when the state began
  TransformQuad* quad = nullptr;
  bool duplicate = false;
  bool translation_only = false;
  bool not_lifted = true;
  bool had_selection = false;
  std::vector<DistortRowBuffers> row_buffers;

 private:
  DistortSource distort_source();
  bool source_is_canvas() const;
};

// Composites p over q (transparency in the top byte, 0 opaque), in single
// precision.
uint32_t composite_over(uint32_t p, uint32_t q);
