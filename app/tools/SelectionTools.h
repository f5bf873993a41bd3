// The decisions of the selection, wand and crop tools that do not need the
// selection itself: which operation a modifier combination picks, where a
// point lies on the crop rectangle, the wand's sample rectangle and the
// slow blink of the crop cursor.
//
// Modifiers are the event's bits masked with 0x1B00. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/SelectionToolRules.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

// Combine modes: kCombineReplace, kCombineAdd, kCombineSubtract
// (SelectionToolRules.h).
// The mode of a plain click from the tools' combine setting (2 new, 1 add,
// 0 subtract).
int16_t plain_click_combine_mode(int16_t setting);

// The rectangle and oval tools: 0-2 a combine mode, 4 the temporary-tool
// click (the plain-click mode when the view has an event delegate), 5 the
// colour sample.
inline constexpr int16_t kSelectTemporary = 4;
inline constexpr int16_t kSelectSampleColour = 5;
int16_t marquee_tool_mode(uint32_t modifiers, int16_t setting, bool event_delegate);

// The magic wand: 0-2 a combine mode, 3 the temporary-tool click, 4 the
// sample-rectangle drag.
inline constexpr int16_t kWandTemporary = 3;
inline constexpr int16_t kWandSampleRectangle = 4;
int16_t magic_wand_mode(uint32_t modifiers, int16_t setting);

// Where (x, y) lies on the rectangle with tolerance t: 0 outside (and for a
// rectangle without width or height), the handles clockwise from the
// top-left 1-8, 9 inside.
int16_t hit_test_crop_rectangle(const QDRect& r, int32_t t, int32_t x, int32_t y);
// The cursor of a handle hit (1-8); 0 for another hit.
int16_t crop_handle_cursor(int16_t hit);

// The wand's sample rectangle from the rectangle dragged between anchor and
// pointer (any order) in the source's coordinates: at least 16 pixels wide
// or high, it is used clamped to the source; smaller, the whole source is
// sampled and the rectangle flag is cleared.
struct WandSample {
  QDRect rect{0, 0, 0, 0};
  bool use_rectangle = false;
};
inline constexpr int16_t kWandMinimumSample = 16;
WandSample wand_sample_rectangle(int16_t anchor_h, int16_t anchor_v, int16_t h, int16_t v,
                                 const QDRect& source);

// The cursor over the inside of the crop rectangle: 145 and 146 in turn,
// switching only when at least 31 ticks passed since the last switch.
inline constexpr int16_t kCursorCropInsideA = 145;
inline constexpr int16_t kCursorCropInsideB = 146;
inline constexpr uint32_t kCropBlinkTicks = 31;
int16_t crop_inside_cursor(uint32_t now_ticks);

void reset_selection_tools_for_tests();

}  // namespace Quarn::Brushwerk::Tools
