// Create Drop Shadow: the current layer gets a soft shadow. A new layer
// holds the layer's black silhouette, its transparency blurred by an
// elliptical kernel, moved by an offset and given its own opacity; it goes
// beneath the layer, and the two are wrapped in a new group named after the
// layer, optionally collapsed at once into one image layer. A group gives
// every layer inside it (at any depth) its own shadow group. Reached from
// "MenuObjects|Create_Drop_Shadow" (entry point "create_drop_shadow_command",
// dialog 161) and the "create_drop_shadow" script command (record 130).
//
// The whole command is one undo step; a run that fails part way (memory, a
// cancel, a collapse that cannot be made) undoes what it made and records
// nothing.
//
// The blur: every transparency byte of a rectangle becomes the rounded mean
// of the bytes under the kernel centred on it, the colour kept. The kernel
// is held as one span per row, each with a running sum slid across the row,
// so flat areas cost one comparison per kernel row and pixel; rows are read
// once each into a ring of as many rows as the kernel has.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
class layer;

namespace fximage {

struct DropShadowSettings {
  int16_t dx = 5;
  int16_t dy = 7;
  uint16_t opacity = 40960;  // 0..65535 for 0..1
  float radius = 10.0f;      // pixels, the kernel's semi-major axis
  float angle = 2.0f;        // radians, the major axis's direction
  float thinness = 0.45f;    // the minor axis over the major
  bool collapse = false;
};
DropShadowSettings& drop_shadow_settings();

// One row of the kernel: columns lo .. lo + count - 1 of row `row`.
struct ShadowSpan {
  int16_t row = 0;
  int16_t lo = 0;
  int16_t count = 0;
};
// The kernel's spans, top row first (rows without points left out), its
// bounding rectangle and its point count; false when the kernel is
// degenerate (no spans).
bool shadow_kernel(float radius, float angle, float thinness, std::vector<ShadowSpan>* spans,
                   QDRect* bounds, int32_t* points);

// Blurs the transparency of `rect` of the layer's colour plane in place.
// Alert 11 when memory is short (the layer as it was); cancelled() after a
// cancel (rows done stay: the caller releases the layer).
Status blur_transparency_elliptic(layer* l, const QDRect& rect, float radius, float angle,
                                  float thinness);

// The shadow group for the layer (or for every layer inside a group) under
// one undo step, with the current settings; `ask` lets the user refuse
// turning layers that draw themselves into pixels.
Status apply_drop_shadow(canvas* document, cruiser* target, bool ask);

// The command on the current layer; `interactive` shows the dialog first.
Status run_drop_shadow(bool interactive);

// The dialog's opacity percentage and back (62.5 % shows as 63; 63 stores
// 41287).
int32_t shadow_opacity_percent(uint16_t opacity);
uint16_t shadow_opacity_from_percent(int32_t percent);

void register_drop_shadow();
void reset_drop_shadow_for_tests();

}  // namespace fximage
