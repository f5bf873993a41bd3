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

// SelectLayerCompositeKernel: the colour code's selection when installed;
// otherwise the layer's opacity, full-composite byte and composite method
// through its pixels' transparency (a picture that is not a layer: full
// opacity, normal method).
void select_layer_composite_kernel(const picture* layer, bool transparent_destination);
// The same for a shape's fill or stroke; otherwise normal at full opacity.
void select_shape_composite_kernel(const shape* s, bool stroke);
