// Posterize: each 8-bit component of the paint target reduced to `levels`
// evenly spaced levels through one 256-entry table (band q of the L bands
// of about 256 / L inputs maps to q x 255 / (L - 1), so the lowest band
// gives 0 and the highest 255). The current channel entry chooses the
// colour bytes, the layer's transparency or a mask channel, as for every
// classic effect.
//
// The level count keeps its last value between runs (start-up 8). The
// dialog (resource 68) takes 2..128 and shows the result on the document
// itself through the shared tone tables while it is up; a line takes
// 1..255, and a count below 2, which has no table, is played as 2.
//
// Script: "posterize levels %d", record type 23 {levels int16}, needing a
// document. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kPosterizeDialog = 68;
inline constexpr int16_t kPosterizeStartLevels = 8;
inline constexpr int16_t kPosterizeDialogMin = 2;
inline constexpr int16_t kPosterizeDialogMax = 128;
// Entry 168 of string table 1: the progress message.
inline constexpr int16_t kPosterizeProgressEntry = 168;
// Messages 15 (too few levels) and 16 (too many) of message table 10.
inline constexpr int16_t kPosterizeMessageTable = 10;
inline constexpr int16_t kPosterizeTooFewMessage = 15;
inline constexpr int16_t kPosterizeTooManyMessage = 16;

// The effect's level count, which the dialog's field is bound to.
int16_t& posterize_levels();

// The level table of `levels` (below 2 taken as 2).
void build_posterize_table(uint8_t table[256], int16_t levels);

// The shared tone tables from the current count (the dialog's preview).
void build_posterize_tone_tables();

// The entry. Interactive: the dialog, then on OK the kernel and the
// record. Replaying: the current count. Success also when nothing was to be
// done; cancelled() after a cancel of the dialog or the progress (nothing
// recorded); otherwise the failure, nothing recorded.
Status do_posterize(bool replaying);

// The dialog: true on OK with the count stored; false on Cancel with the
// count it opened with. *status says why it could not run.
bool run_posterize_dialog(Status* status);

// The menu's entry point "posterize_command" and the script command.
void register_posterize();
void reset_posterize_for_tests();

}  // namespace bw::effectsclassic
