// The decisions of the lasso and polygon selection tools that do not depend
// on a view: what a click means, which cursor shows, and when a polygon
// click closes the outline. The tools' classes apply them to their events.
#pragma once

#include <cstdint>

#include "app/tools/ModifierClicks.h"
#include "platform/toolbox/tablet.h"

class canvas;

namespace Quarn::Brushwerk::Tools {

enum class SelectionClick : uint8_t {
  kPlain,          // replace, or a click on the selection goes to it
  kAdd,            // combine operation 1
  kSubtract,       // combine operation 2
  kSampleColour,   // the dropper, no outline
  kTemporaryTool,  // the click goes to the temporary tool
};

// How the finished outline combines with the selection.
inline constexpr int32_t kCombineReplace = 0;
inline constexpr int32_t kCombineAdd = 1;
inline constexpr int32_t kCombineSubtract = 2;

// The default from the "Selection Mode" value (0 subtract, 1 add, any other
// plain), overridden by the exact combination of Command, Shift, Option and
// Control held: Command alone or with Shift or Option a temporary tool
// (except on the Brush Creator's scratch document, where the default
// stays), Option subtract, Shift add, Shift+Option sample colour.
SelectionClick classify_selection_click(int32_t selection_mode, uint32_t modifiers,
                                        bool scratch_document);

// The Brush Creator's scratch document, which the Brush Creator names when
// it makes one (none until then).
void set_scratch_document(const canvas* document);
bool is_scratch_document(const canvas* document);

// Cursor ids: 212 plain; add, subtract and sample colour are the click
// modes' own (ModifierClicks.h: 220, 221, 204).
inline constexpr int32_t kCursorLassoPlain = 212;
// While an outline is open: by its combine operation.
int32_t active_outline_cursor(int32_t combine_op);
// While none is: by the click the modifiers would make; 0 when the tool's
// own choice (temporary tool, or the selection under the pointer) decides.
int32_t idle_outline_cursor(SelectionClick click);

// The polygon's double-click: a click within the double-click interval of
// the last one (ticks, unsigned difference; no last click when 0) and
// closer than 4 pixels to it (squared distance below 16) closes it.
bool polygon_double_click(uint32_t last_click_time, uint32_t now, uint32_t double_click_ticks,
                          int32_t last_x, int32_t last_y, int32_t x, int32_t y);

// The double-click interval in ticks.
inline constexpr uint32_t kDefaultDoubleClickTicks = 30;
uint32_t double_click_interval();

}  // namespace Quarn::Brushwerk::Tools
