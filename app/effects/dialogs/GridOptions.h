// Grid Options (dialog 102) and the grid renderer that Grid Paper paints
// with. The dialog edits any grid settings record (ViewOverlays.h): the
// display grid's, from "MenuGrid|Grid_Options" through the named entry
// point "run_grid_options_dialog" (answering 1 when confirmed), or Grid
// Paper's own.
//
// The dialog shows spacing and thickness in the application's unit at the
// current document's resolution (72 pixels an inch without a document); a
// unit pop-up converts its field's shown value into the new unit. OK refuses
// (and keeps the dialog up) a spacing outside 0.9 x one pixel .. 16382
// pixels or a thickness outside 0.9 x one pixel .. 1638.2 pixels, both in
// the field's unit; else it stores the values in pixels, the units, the kind
// and both colours, and clears the transparent byte.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/ViewOverlays.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kGridOptionsDialog = 102;
// Items of dialog 102.
inline constexpr int16_t kGridKindItem = 3;
inline constexpr int16_t kGridSpacingXItem = 4;
inline constexpr int16_t kGridSpacingYItem = 5;
inline constexpr int16_t kGridThicknessItem = 6;
inline constexpr int16_t kGridFirstUnitItem = 7;  // 7, 8, 9: the units of 4, 5, 6
inline constexpr int16_t kGridLineColourItem = 10;
inline constexpr int16_t kGridBackgroundItem = 11;
// The colour pickers' prompts: entries 396 and 397 of string table 1.
inline constexpr int16_t kGridLinePrompt = 396;
inline constexpr int16_t kGridBackgroundPrompt = 397;

// True when the user confirmed (the record then holds the new values);
// false on Cancel or when the dialog cannot be shown (nothing changes).
bool grid_options_dialog(GridSettings& settings);

// Paints the grid over the picture rectangle `r` into `pixels`, (r.right -
// r.left) x (r.bottom - r.top) words 0x00RRGGBB row by row: the background
// first unless the record is transparent, then the lines (or the dots at
// the crossings) in the line colour, each the thickness rounded to the
// nearest whole pixel wide (a half rounding down, at least one) and
// centred on its line. The answer is that line width.
int32_t render_grid_rect(const GridSettings& g, const QDRect& r, uint32_t* pixels);

void register_grid_options();

}  // namespace bw::effectsdialogs
