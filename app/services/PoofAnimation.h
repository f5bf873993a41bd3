// The cloud that the legacy palettes show where an item dragged off them is
// dropped on the desktop: "poof.png" of the application's resources, a
// vertical strip of five frames (the top one first), played in a borderless
// window centred on the drop point, one frame every four ticks.
//
// The picture is our own artwork (resources/poof.png, made by
// tools/make_poof_png.py). Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

inline constexpr int32_t kPoofFrameCount = 5;
// A fifteenth of a second, as trunc(seconds x 60 + 0.5).
inline constexpr uint32_t kPoofFrameTicks = 4;

// The frame size of a strip `width` x `height` under `size_limit` (0 or less:
// none): height / 5 rows each (the remainder rows belong to no frame); a
// limit below the width makes the width the limit when the frame is taller
// than it, and the height at most the limit.
void poof_frame_size(int32_t width, int32_t height, float size_limit, int32_t* frame_width,
                     int32_t* frame_height);

// Plays the animation centred on the global point (h, v); false, showing
// nothing, when the picture cannot be loaded. A custom palette's button
// dragged off its card plays it (app/palettes/CustomPalettes.h).
bool show_poof_animation(int32_t h, int32_t v, float size_limit);
// The same with the strip already decoded; false for an empty strip.
bool play_poof_strip(const bw::platform::cg::ArgbImage& strip, int32_t h, int32_t v,
                     float size_limit);

// Told each frame as it is flushed: the window and its pixels. For tests and
// the display back end; null: nobody.
using PoofFrameWatcher = void (*)(int32_t frame, bw::platform::WindowRef window,
                                  const bw::platform::Surface& pixels);
void set_poof_frame_watcher(PoofFrameWatcher watcher);
