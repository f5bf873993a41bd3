// How the rest of the system gets a text layer's pixels: drawn into a
// caller's 32-bit buffer (canvas, edit view, thumbnails, previews), sampled
// at one pixel, or turned into ordinary pixel layers.
//
// A set whose opacity is at most kTextOpacityGate is invisible.
//
// Main thread only: the text engine is not reentrant.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/qd.h"
#include "rip/AffineTransform.h"
#include "rip/DTGeometry.h"
#include "rip/GeometryTypes.h"

class layer;
class text_cruiser;
struct TextAttributes;

inline constexpr float kTextOpacityGate = 0.001f;
inline constexpr int16_t kRasterTileSize = 240;

// Draws shadow then text into `rows` rows of `width` pixels through
// `transform` (picture to buffer pixels), within `clip` (buffer pixels).
// Nothing at all when the text set is invisible.
void render_text_layer(TextAttributes* attributes, const DTMatrix& transform, uint32_t* pixels,
                       int16_t rows, int16_t width, const QDRect& clip, bool flag);
// The caret or selection, origin marker, frame and baseline handles.
void draw_text_edit_decorations(TextAttributes* attributes, const DTMatrix& transform,
                                uint32_t* pixels, int16_t rows, int16_t width, const QDRect& clip);
// Coverage (0-255) of the text set and the shadow set at the buffer pixel
// (0, 0) that `transform` maps the picture onto, each times its opacity.
// `separate` is set when the shadow is not drawn with the text.
void text_coverage_at(TextAttributes* attributes, const DTMatrix& transform, uint8_t* text,
                      uint8_t* shadow, bool* separate);
// The same for the text layer at the pixel `point` of the space that
// `layer_transform` maps the picture into (the picture itself for picking
// layers under the cursor). With `flag`, or when the layer is selected, the
// text is sampled where a drag shows it: moved by the drag offset of the
// floaters being dragged.
void text_layer_coverage_at(const fixed_xform& layer_transform, text_cruiser* layer, uint8_t* text,
                            uint8_t* shadow, bool* separate, QDPoint point, bool flag);
// Whether the 16.16 picture point lies in the text.
bool text_layer_hit_test(TextAttributes* attributes, LongPoint point);

// New pixel layers for the text and for its shadow (either may come back
// null: an invisible or empty set makes none). `text_above_shadow` is false
// only for the inner shadow. False when a layer cannot be allocated (a text
// layer already made stays handed out).
bool RasterizeTextIntoLayers(TextAttributes* attributes, layer** text, layer** shadow,
                             bool* text_above_shadow, const TVXStringUTF8& name);
// Fills `target` (made for its bounds) with one set, tile by tile: the
// colour everywhere, fully transparent, and the set's coverage as opacity.
void rasterize_text_into_layer(TextAttributes* attributes, layer* target, uint32_t colour,
                               float opacity, const TVXStringUTF8& name, bool shadow);
// The 16-bit opacity of a rasterised set: 0xFFFF for exactly 1.
uint16_t rasterised_layer_opacity(float opacity);
