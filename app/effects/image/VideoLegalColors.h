// Video Legal Colors: darkens the pixels of the current paint target whose
// encoded television signal would leave the legal range, so that the image
// can be put on video. The user picks one of two systems (1 NTSC, 2 PAL)
// with a live preview. Reached from "MenuTonalControl|Video_Legal_Colors"
// (entry point "video_legal_colors_command") and from the
// "enforce_video_legal" script command (record type 66, the system).
//
// The tables and the per-pixel limit are the effects dialogs' video-legal
// limiter; this drives it. The chosen system lives for the run of the
// application and is what the record carries; a replayed record makes its
// system the current one. Bits 24-31 (selection mask or transparency)
// never change. A cancelled or failed run is undone and records nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace fximage {

int16_t& video_legal_system();

// The command: `replay` applies the current system without the dialog.
Status run_video_legal(bool replay);

void register_video_legal();
void reset_video_legal_colors_for_tests();

}  // namespace fximage
