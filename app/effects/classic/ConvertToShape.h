// Convert to Shape ("MenuSelect|Convert_To_Shape", command 75; the entry
// point "convert_selection_to_shape"): the selected friskets, or the
// selection mask traced into friskets when none is selected, become generic
// shape layers on top of the document, their holes compound members of the
// shape around them.
//
// A frisket without a curve is fitted first (CurveFitting.h); a hole lying
// outside every converted outline is dropped. One undo entry (operation
// 229) takes the new layers back out; "convert_to_shape" (record 229,
// header only, needing a document) is written when something was done.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kConvertToShapeCommand = 75;

// The command. Success also when there is nothing to convert (then nothing
// is recorded); alert 11 after a conversion some outline of which ran out
// of memory (the rest was converted and recorded; kAlertOutOfMemory,
// DocumentAlerts.h).
Status convert_selection_to_shape();

// The menu's entry point and the script command.
void register_convert_to_shape();

}  // namespace bw::effectsclassic
