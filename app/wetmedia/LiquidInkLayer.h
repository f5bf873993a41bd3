// The liquid-ink layer (kind 5): the engine's liquid-ink dabs lay ink as a
// height field (the depth plane, one float a pixel, -0.5 empty) with a
// colour (the wet plane); the colour plane shows the ink where its height
// stands above the layer's threshold, with edges anti-aliased along the
// contour at the threshold, lit as a relief through the canvas's lighting
// map when the layer's relief is above 0.
//
// Main thread only, except the per-thread ink buffers, which painting
// threads use through their getters, each its own entry.
#pragma once

#include "app/services/Status.h"

#include <cstdint>

#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/Renderer.h"

// The layer record with the fields the ink adds.
class liquid_ink_layer_record : public liquid_ink_layer {
 public:
  // The ink surface level and the scale of the height differences for
  // lighting (0 or less: no lighting).
  float threshold = 0.0f;
  float relief = 0.0f;
  // The light record the shading hands to the lighting map.
  uint8_t light[Renderer::kPhotvecentBytes] = {};
};

// The height of a pixel without ink.
inline constexpr float kNoInkHeight = -0.5f;

// A new liquid-ink layer of the rectangle's size (the canvas's bounds when
// null) at its position, its planes empty; null when it cannot be made.
liquid_ink_layer_record* new_liquid_ink_layer_object(canvas* c, const QDRect* rect);
// A new liquid-ink layer over the canvas and 50 pixels beyond every edge
// (a margin layer, as a new watercolour layer is), its planes empty.
liquid_ink_layer_record* new_liquid_ink_layer_for_canvas(canvas* c);
// New Liquid Ink Layer ("create_new_liquid_ink_layer", record 308): a new
// margin layer over the canvas linked as New Watercolour Layer links its layer;
// nothing to tell (cancelled()) without a current picture, alert 11 when
// memory is short, for the caller to show.
using bw::scriptcore::kRecordCreateLiquidInkLayer;
Result<liquid_ink_layer_record*> new_liquid_ink_layer(bool select, bool after_current);
// The liquid-ink layer of a floater; null for any other floater.
liquid_ink_layer_record* as_liquid_ink_layer(cruiser* floater);
// Copies threshold, relief and light record between liquid-ink layers.
void copy_liquid_ink_settings(layer* copy, const layer* source);
// Sets threshold and relief; false when the floater is no liquid-ink layer.
bool set_liquid_ink_options(cruiser* floater, float threshold, float relief);

// Rebuilds the colour plane over a rectangle of plane coordinates (the
// layer's bounds moved by minus its origin when null).
void shade_liquid_ink_rect(liquid_ink_layer_record* l, const QDRect* rect);
// The share of a pixel's unit square on the ink side of the contour at the
// threshold, from its four corner heights (top left, top right, bottom
// left, bottom right); heights at the threshold count as outside.
float liquid_ink_coverage(float h00, float h01, float h10, float h11, float threshold);
// One ink colour (0x00RRGGBB) lit by the slopes of its corner heights;
// unchanged without a lighting map.
uint32_t shade_liquid_ink_pixel(const liquid_ink_layer_record& l, const Renderer::CEmap* map,
                                uint32_t colour, float h00, float h01, float h10);

// Per-thread ink buffers: three rows of (row length) 32-bit entries and one
// area of kInkScratchEntries entries per thread. Made for a layer at least
// as wide as the rows (all freed and made again); alert 11, with everything
// freed, when that fails, for the caller to show.
inline constexpr int32_t kInkScratchEntries = 30000;
Status ensure_liquid_ink_buffers(int32_t layer_width);
// The calling thread's buffers (null before they are made or for a thread
// number out of range), the row length and the area size in bytes.
void* liquid_ink_row_buffer(int32_t which, int32_t thread);
int32_t liquid_ink_row_length();
void* liquid_ink_scratch_area(int32_t thread);
int32_t liquid_ink_scratch_bytes();

void reset_liquid_ink_for_tests();
