// Feather, Clear and Invert of the current mask: the selection mask of the
// canvas (channel entry kind 0), the current layer's transparency (kind 1),
// or the samples of a mask channel or layer mask (kinds 2, 3, 4).
//
// | menu key               | entry point       | script command       | record     |
// | "MenuSelect|Feather"   | "feather_command" | "feather_selection"  | 112 flags 0 |
// | "MenuMasksPal|Feather" | "feather_command" | "feather_mask"       | 112 flags 1 |
// | "MenuMasksPal|Clear"   | "clear_mask"      | "clear_the_mask"     | 142        |
// | "MenuMasksPal|Invert"  | "invert_mask"     | "invert_the_mask"    | 143        |
//
// Both Feathers run one entry point: the Select menu passes (0, 1), the
// Masks palette (0), the second number saying "the selection". Feather
// blurs with the mask's box kernel (app/document/selection/SoftenKernel.h)
// by the radius of dialog 191 (0 .. 50; start-up 3, kept between runs; a
// line takes 0 .. 127): Select > Feather softens the selection and nothing
// else, the palette's Feather the current mask (the selection when the
// composite is current). The selection's outlines are dropped: they no
// longer describe the softened mask. Clear empties the mask (a channel all
// 255, a transparency opaque, the selection dropped); Invert turns it
// inside out, through the selection where one limits it.
//
// Each command is one undo step, finished and recorded once it succeeded;
// a cancel or a failure takes back what was done and records nothing.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kFeatherDialog = 191;
inline constexpr int32_t kFeatherStartRadius = 3 * 65536;
// The dialog refuses radii above 50 with alert 403.
inline constexpr double kFeatherDialogMax = 50.0;
inline constexpr int16_t kAlertFeatherTooLarge = 403;
// Entry 393 of string table 1: Invert's progress message.
inline constexpr int16_t kInvertMaskProgressEntry = 393;

// The radius both Feathers use (16.16).
int32_t& feather_radius();

Status feather_command(bool replaying, bool selection);
bool feather_dialog(bool selection);
Status clear_mask(bool replaying);
Status invert_mask(bool replaying);

// The entry points and the three script commands.
void register_mask_commands();
void reset_mask_commands_for_tests();

}  // namespace bw::effectsclassic
