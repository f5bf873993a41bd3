// Super Soften ("MenuFocus|Super_Soften", entry point
// "super_soften_command"): the colour twin of the mask's soften kernel
// (app/document/selection/SoftenKernel.h). The same running-sum box passes
// and division table blur bytes 0..2 of the paint target, byte 3 (its
// selection mask or transparency) never changes, and the results go back
// through the selection.
//
// The whole-pixel radius is capped at a third of the target's height and
// width (D = min(B, height / 3, width / 3)), so a small selection is never
// blurred past its size; below 3 one cycle of radius D runs, from 3 on two
// of floor(71 D / 100). With wraps on, a line read past an edge of the
// picture continues from its opposite edge (for seamless patterns);
// otherwise the edge pixel repeats.
//
// The radius (start-up 3.0) and the wrap option (off) keep their last
// values. Dialog 192: the radius in a field (0 .. 10000), the wrap option
// in a check box.
//
// A run that could not get its memory or was cancelled changes nothing and
// records nothing (its undo entry takes back what it did): a replayed
// script never "succeeds" without the blur.
//
// Script: "super_soften radius %8.3f wraps %d", record type 127 {wraps
// int16, radius 16.16}, needing a document. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class picture;

namespace bw::effectsclassic {

inline constexpr int16_t kSuperSoftenDialog = 192;
inline constexpr int32_t kSuperSoftenStartRadius = 3 * 65536;
// Entry 169 of string table 1: the progress message.
inline constexpr int16_t kSuperSoftenProgressEntry = 169;

struct SuperSoftenSettings {
  int32_t radius = kSuperSoftenStartRadius;  // 16.16
  bool wraps = false;
};
SuperSoftenSettings& super_soften_settings();

// The capped whole-pixel radius D over `rect`.
int32_t super_soften_whole_radius(const QDRect& rect, int32_t radius);

// The kernel on the picture's colour plane (canvas or layer) around
// `*rect`; on success and on a cancel `*rect` becomes R3 clipped to the
// picture, on a failure (alert 11) it stays and nothing changed.
Status super_soften_rect(QDRect* rect, int32_t radius, bool wraps, picture* target);

// The entry: the dialog unless replaying, then the kernel under an undo
// entry and the record.
Status super_soften(bool replaying);

// The dialog: true on OK with the settings stored.
bool super_soften_dialog(SuperSoftenSettings* settings);

// The menu's entry point and the script command.
void register_super_soften();
void reset_super_soften_for_tests();

}  // namespace bw::effectsclassic
