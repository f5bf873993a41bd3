// Enforce Printables: every colour of the paint target (the canvas, the
// selected part of it, or the current layer) becomes the colour the
// current CMYK separation set-up prints for it, each pixel sent from RGB to
// inks and back through the separation tables (app/printing). The
// selection mask of the canvas and a layer's transparency stay as they
// were: only bytes 0..2 change, whatever channel entry is current.
//
// The command has no menu item and no dialog: it runs when a script plays
// its record, "enforce_printables" (record type 10, the 8-byte header
// alone, needing a document; anything after the name on its line is not
// read). Record type 10 is also its undo kind.
//
// The separation tables are prepared for the run and released after it
// when this command loaded them, on every path, so that tables somebody
// else loaded stay. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

// Entry 191 of string table 1: the progress message.
inline constexpr int16_t kEnforcePrintablesProgressEntry = 191;

// One row of RGB pixels through the loaded separation tables, the top
// byte of each pixel kept; `scratch` holds `count` ink words.
void enforce_printables_row(uint32_t* row, uint32_t* scratch, int32_t count);

// The command: success when done (or nothing to do), cancelled() after a
// cancel; otherwise the failure (the set-up or its table missing: alert
// 158 or 157; no memory: 11), the document untouched and nothing recorded.
Status do_enforce_printables();

void record_enforce_printables();

// The script command "enforce_printables".
void register_enforce_printables();

}  // namespace bw::effectsclassic
