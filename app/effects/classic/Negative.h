// Negative: inverts the paint target without a dialog. The current channel
// entry chooses what: the colour bytes 0..2 of the canvas or the layer
// (255 minus each), the layer's transparency (byte 3), or a mask channel's
// samples; twice restores the target exactly.
//
// Script: "negative", record type 24, header only, needing a document.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

// Entry 172 of string table 1: the progress message.
inline constexpr int16_t kNegativeProgressEntry = 172;

// One row in the target's mode (the frame's routine).
void negative_row(uint32_t* row, int32_t count, bool transparency);

// The entry, for the menu and for replay: the target inverted under undo
// and recorded. Success also when there is nothing to invert; cancelled()
// after a cancel (nothing recorded); otherwise the failure, nothing
// recorded.
Status do_negative(bool replaying);

// The menu's entry point "negative_command" and the script command.
void register_negative();

}  // namespace bw::effectsclassic
