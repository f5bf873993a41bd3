// What layer compositing needs from the subsystems above the document model.
//
// Row and point compositing read a floater's planes, fields and tree here,
// but the wet-paint record's dry flag belongs to the brush engine, the
// impasto lighting map to the wet-media code, layer masks to the selection
// code, kernel selection by a layer's composite settings to the colour code,
// and shape and text drawing to their renderers. Each owner installs its members at start-up;
// a member left null means that service is absent from this process, and
// the compositing then does what the comment of the member says.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct TilePicture;
class canvas;
class cruiser;
class picture;
class shape;
class text_cruiser;
namespace Renderer {
class CEmap;
}

// The brush engine's record of a floater's wet paint (opaque here; the
// floater holds it as picture::wet_paint_state).
struct WetPaintRecord;

// The enabled layer mask of a floater: one byte per pixel, its pixel (0, 0)
// at canvas point (h, v).
struct LayerMaskPlane {
  TilePicture* plane = nullptr;
  int16_t h = 0;
  int16_t v = 0;
};

// The float affine transform the text renderer takes:
// (x, y) -> (a x + c y + tx, b x + d y + ty).
struct TextTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct CompositingServices {
  // --- Brush engine: the wet-paint record's dry flag. Null: records never
  // dry.
  bool (*wet_paint_is_dry)(const WetPaintRecord* record) = nullptr;

  // --- Wet media: the rendering layer's lighting map behind the canvas's
  // impasto map (canvas::emap). Null: impasto is never shaded.
  Renderer::CEmap* (*lighting_map)(const canvas* c) = nullptr;

  // --- Selections: the floater's layer-mask entry when its enabled byte is
  // set. Null: no layer has a mask.
  bool (*layer_mask)(const cruiser* floater, LayerMaskPlane* out) = nullptr;

  // --- Selections: the current channel entry's kind (0 none; 2 mask
  // channel, 3 layer transparency, 4 layer mask) and its value at a
  // layer-local point in bits 24-31, wrapped by the layer's pattern. Null:
  // no channel entry is current.
  int16_t (*current_channel_kind)() = nullptr;
  uint32_t (*channel_value_wrapped)(picture* layer, int16_t x, int16_t y) = nullptr;

  // --- Undo: the copy of the colour plane saved in the document's top undo
  // entry, and the size of the picture that entry belongs to. Null or
  // false: nothing saved.
  bool (*top_undo_saved_colour)(canvas* document, TilePicture** plane, int16_t* width,
                                int16_t* height) = nullptr;

  // --- Colour: kernel selection into the raster globals record.
  // SelectLayerCompositeKernel(layer, transparent destination): the layer's
  // opacity, full-composite byte, composite method and its four source and
  // destination bytes. Null: every layer is drawn with the normal method
  // through its pixels' transparency at its opacity.
  void (*select_layer_kernel)(const picture* layer, bool transparent_destination) = nullptr;
  // The same for a shape's fill (stroke false) or stroke. Null: normal.
  void (*select_shape_kernel)(const shape* s, bool stroke) = nullptr;

  // --- Vector shapes: draws the fill (stroke false) or stroke into rows of
  // a pixel buffer. `into_depth` is set when the buffer is a combined depth
  // row. Null: shapes without rasters draw nothing.
  void (*render_shape_to_buffer)(shape* s, const QDRect& source, int32_t scale, uint32_t* buffer,
                                 int16_t rows, int16_t row_length, const QDRect& destination,
                                 bool stroke, bool option, bool into_depth) = nullptr;
  // Fill and stroke hit tests of a 16.16 canvas point.
  bool (*shape_fill_contains_point)(LongPoint point, const shape* s) = nullptr;
  bool (*shape_stroke_contains_point)(LongPoint point, const shape* s) = nullptr;

  // --- Text: draws a text layer through the transform into the rows. Null:
  // text layers draw nothing.
  void (*render_text_layer)(text_cruiser* text, const TextTransform& transform, uint32_t* buffer,
                            int16_t rows, int16_t row_length, const QDRect& clip,
                            bool flag) = nullptr;
};

CompositingServices& compositing_services();

// SelectLayerCompositeKernel: the colour code's selection when installed;
// otherwise the layer's opacity, full-composite byte and composite method
// through its pixels' transparency (a picture that is not a layer: full
// opacity, normal method).
void select_layer_composite_kernel(const picture* layer, bool transparent_destination);
// The same for a shape's fill or stroke; otherwise normal at full opacity.
void select_shape_composite_kernel(const shape* s, bool stroke);
void reset_compositing_services();
