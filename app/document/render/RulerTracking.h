// A press in the rulers of an edit area, tracked to its release: the corner
// box moves the rulers' origin, a guide marker drags its guide, and a press
// elsewhere in a ruler drags out a new guide, each drawn as it follows the
// pointer.
#pragma once

#include <cstdint>

#include "app/document/view/Rulers.h"
#include "rip/GeometryTypes.h"

class canvas;

// A mouse-down at `where` (view pixels of the edit area whose bounds are
// `view`) with `modifiers` (0x800 Option). Handles the corner box, guide
// markers and new guides as the ruler does; answers true when it handled
// the click.
bool ruler_mouse_down(canvas* c, const QDRect& view, QDPoint where, uint32_t ticks,
                      uint16_t modifiers, MouseEventSource* drag);
