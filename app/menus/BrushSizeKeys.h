// The brush size, opacity and grain keys ("MenuOther" commands meant for
// keyboard shortcuts; none has a command id, all take the default enabler).
//
// Size keys change the size of the variant in effect (the substituted
// tool's while one is active) at once, but the brush is rebuilt only when
// the keys have rested: each press restarts one one-shot event-loop timer
// (0.25 s) and holds brush building back (set_brush_building_allowed is
// the deferred-build switch: false while size changes are pending); the
// firing allows building again and applies a change of 0, which builds the
// brush once with the final size. Sizes stay between 1 pixel and the
// largest brush radius, and each change records parameter 105 with the
// size in 16.16.
//
// Opacity keys set or step the opacity of the variant in effect while a
// tool paints with a brush variant; with the layer adjuster they set the
// selected layers' opacity instead; either way the variant is published
// again. Grain keys act only while a tool paints with a brush variant.
//
// Main thread only.
#pragma once

#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Menus {

struct BrushSizeTimer {
  bw::platform::EventLoopTimerRef timer = 0;  // 0: none pending
  double delay = 0.25;                        // seconds
  void (*finish)() = nullptr;                 // what the firing finishes
  // The size a key press changes the brush by, in pixels (By10: ten
  // times). The preferences do not hold it yet.
  float size_step = 1.0f;
};
BrushSizeTimer& brush_size_timer();

// Removes a pending timer and installs the timer again; `finish` runs once
// it fires.
void restart_brush_size_timer(void (*finish)());

// Change size by d pixels: restarts the timer, holds building back and
// applies the change.
void change_brush_size_by(float delta);
// Sets the size of the variant in effect plus d (no timer).
void apply_brush_size_change(float delta);
// Set size to v pixels (clamped to 1 .. the largest radius), recorded,
// built when building is allowed, published.
void set_brush_size_pixels(float pixels);
// Set opacity to p percent (see above).
void set_brush_opacity_from_key(float percent);
// Steps of 0.01 below 0.095 (up) or up to 0.105 (down), else 0.1.
void step_brush_opacity_from_key(bool up);
void change_brush_grain_by(float delta);

void register_brush_size_commands();
void reset_brush_size_keys_for_tests();

}  // namespace Quarn::Brushwerk::Menus
