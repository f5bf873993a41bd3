// Playing a script's stroke records: "stroke_start" runs the stroke-start
// checks and opens the stroke, each point (single or packed) paints on, and
// "stroke_end" finishes it. Recorded points are in the target layer's
// coordinates; they are moved onto the canvas by the layer's origin before
// they are played.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quarn::Brushwerk::Tools {

// The player's marks for the stroke being played.
struct StrokePlaybackContext {
  bool stroke_open = false;
  bool first_point_pending = false;
  bool skip = false;  // the stroke's points paint nothing
};

// Plays one stored stroke record. False for a malformed record or a stroke
// that could not start or go on (the player stops).
bool play_stroke_record(const uint8_t* bytes, size_t size, StrokePlaybackContext* context);
// A script that stops with a stroke open finishes it.
void end_open_stroke(StrokePlaybackContext* context);

}  // namespace Quarn::Brushwerk::Tools
