// Grid Paper ("MenuEsoterica|Grid_Paper", command 150; effect entry point
// "grid_paper_command"): a grid of lines, vertical or horizontal lines, or
// dots on a background painted into the selected area of the canvas or the
// current layer, in register with the canvas wherever the layer lies. Its
// own settings record (GridSettings with the transparent byte) lives for the
// run, keeps the last values used (a replayed record's too) and is edited
// with Grid Options. With transparent set only the lines change the
// picture.
//
// Record "grid_paper" (type 74, 46 bytes, needing a document): offset x, y,
// spacing x, y, thickness (floats), line and background colour
// (0x00RRGGBB), kind, unit x, unit y, unit of thickness, transparent
// (16-bit each). Its text is two lines, "grid_paper kind .. units .." and
// "grid_paper2 color .. background_color ..".
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/view/ViewOverlays.h"
#include "app/services/Status.h"

namespace bw::effectsdialogs {

inline constexpr int32_t kGridPaperRecordBytes = 46;

GridSettings& grid_paper_settings();

// The menu runs it with `replaying` false (the dialog first); a script's
// replay with true. Cancelled when the dialog or the progress is
// cancelled; nothing changes and nothing is recorded then.
Status grid_paper_command(bool replaying);

void register_grid_paper();
void reset_grid_paper_for_tests();

}  // namespace bw::effectsdialogs
