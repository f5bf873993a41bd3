// Fade ("MenuEdit|Fade", entry point "fade_command"): weakens the last
// change by mixing the current pixels with the pixels the last undo entry
// saved before it, over the tiles that entry holds, so only what the last
// operation touched is affected. Fade makes no undo entry of its own: the
// faded operation's entry stays the way back, and Undo after Fade returns
// to the state before that operation.
//
// The amount (0 .. 100 percent, start-up 50, kept between runs) is the share
// of the saved pixels: 0 leaves the image, 100 restores the saved pixels
// (the colour bytes, and for an entry that saved a layer its transparency
// too). A watercolour layer mixes its wet plane and leaves its pixels of
// exactly 0x00FFFFFF (no paint) alone. Only an entry of saved tiles
// (kUndoPixels) of the same-sized target fades; a mask channel's entry does
// not (it saved the channel, not the colour).
//
// Dialog 26: the amount in a field, and a preview of the middle of the saved
// area mixed by the amount as it is typed. Script "fade %d", record type 36
// {amount int16}; played, it fades when the checks pass and does nothing
// otherwise. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;

namespace bw::effectsclassic {

inline constexpr int16_t kFadeDialog = 26;
inline constexpr int16_t kFadeStartAmount = 50;
// Entry 99 of string table 1: the progress message.
inline constexpr int16_t kFadeProgressEntry = 99;

int16_t& fade_amount();

// Whether the document's last undo entry can be faded.
bool fade_available(canvas* document);

// The saved area on the canvas (the entry's saved bounds, moved by a
// layer's position), clipped to the picture; false when nothing fades.
bool fade_rectangle(canvas* document, QDRect* out);

// The mix over the entry's saved tiles; false when nothing could fade.
bool fade_kernel(canvas* document, float fraction);

// The entry: the checks, the dialog unless replaying, the mix and the
// record.
Status fade_command(bool replaying);
bool fade_dialog();

void register_fade();
void reset_fade_for_tests();

}  // namespace bw::effectsclassic
