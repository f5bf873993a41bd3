// The script list's rectangle in the Scripts palette ("Script List", 286):
// the shown script's rows drawn 20 pixels high from the list's first row in
// view, and the clicks on them. The rows, their marks and the edits are the
// script list's own (app/scripts/ScriptList.h); its scroll bar is
// ListScrollBars.h.
//
// A row is framed in grey; a selected one is filled with the highlight
// colour and its text is bold. A record row that holds more than its
// header has a disclosure triangle in the 16 x 20 pixels at its
// indentation (16 pixels a level), pointing down while the record is
// expanded; the label follows, then the value. Rows past the script's end
// are empty, and a darker line marks the top of the first of them.
//
// A press: on no row it clears the selection; Control alone opens the
// list's context menu; on a disclosure it expands or collapses the record;
// with Shift it selects from the selected row to this one, else this row
// alone; a second press on the same row within the double-click time and
// 3 pixels runs the row's value editor. The list redraws through its
// source, which the script list tells of every change. The rows that fit, (height - 1) / 20, follow
// the rectangle each time it is drawn or pressed.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/PaletteProcedures.h"

namespace palettes {

inline constexpr int16_t kScriptListRowHeight = 20;
inline constexpr int16_t kScriptListIndent = 16;
inline constexpr uint32_t kScriptListFrameGrey = 0x999999;
inline constexpr uint32_t kScriptListEndGrey = 0x808080;

void draw_script_list(palette_obj* object, const QDRect& area, int16_t mode, bool* highlight);
// False for a press outside the rectangle or without a shown script.
bool click_script_list(palette_obj* object, const bw::platform::EventRecord& event);

// Tests: no press remembered for the double click.
void reset_script_list_panel_for_tests();

void register_script_list_procedures();

}  // namespace palettes
