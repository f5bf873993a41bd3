// The "MenuOther" commands reached by keyboard shortcuts, custom palettes
// and scripts: stepping through the open documents, closing them all,
// deselecting, climbing to the enclosing group, align to path, the movie,
// the colour helpers, the memory figures, the actual-pixels zoom, snap to
// grid, the script delay, floating a copy and the reference layer
// commands. (The shape point steps and deletion, the layer deletion, the
// transform helpers, the display switches and moving and nudging the
// selection register from their own areas.)
//
// Operations owned above the menus run named entry points through the
// registry of EffectCommands.h and log "effect not available: <name>"
// until their owners bind them (other_entry_point_names()).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

// The script's delay command: a parameter record {6, 51, 10} with 5.
inline constexpr int16_t kScriptDelayParameter = 51;
inline constexpr int16_t kScriptDelayValue = 5;
inline constexpr int16_t kConditionColourSetEditBlocked = 68;
inline constexpr int16_t kConditionReferenceLayer = 37;

// The view point Actual pixels keeps in place, for the view scale s
// (16.16), the saved view position (fx, fy; 16.16 picture coordinates) and
// the picture size: each coordinate is (f / 65536 - size / 2) x s / 65536 +
// size div 2 + 0.5, truncated towards zero.
struct ViewPoint {
  int32_t x = 0;
  int32_t y = 0;
};
ViewPoint actual_pixels_view_point(int32_t scale, int32_t fx, int32_t fy, int32_t width,
                                   int32_t height);

// Makes the document `step` places after the current one (the open
// documents in front-to-back order, -1 the one behind) current, wrapping
// round; the document it leaves goes to the back when stepping forward, so
// that repeated steps visit every document. Nothing with fewer than two.
void step_current_document(int32_t step);
// Closes the front document again and again while closing succeeds and a
// document is left; the first close the user cancels stops it.
void close_all_windows();
// Whether the movie is being played from the Play Movie command.
bool movie_playing();

std::span<const char* const> other_entry_point_names();
void register_other_commands();
// The MenuOther, Canvas and brush-size key families in one go (the menus'
// install function calls it).
void register_canvas_and_other_commands();
void reset_other_commands_for_tests();

}  // namespace Quarn::Brushwerk::Menus
