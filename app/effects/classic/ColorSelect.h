// Color Select and New From Color Range: the pixels whose colour lies near
// a chosen colour, measured with the membership curves of Adjust Selected
// Colors (HlsShift.h), become the selection (Color Select) or a new mask
// channel (New From Color Range). One dialog (resource 139), one kernel
// and one script command serve both; the variant tells them apart.
//
// A pixel's mask byte is (65536 - A) >> 8, A the product of its three
// memberships (0 fully selected, the canvas selection's sense), or A >> 8
// with invert; on a layer the layer's transparency is a floor, so a
// transparent pixel is never selected. The previous selection is dropped
// first. While the dialog runs its preview tints what would be selected red
// and a click on the document picks the chosen colour.
//
// The new channel is made once the dialog is confirmed, and undone as one
// step that removes it; a cancel of the dialog or of the progress leaves no
// channel behind and never undoes what came before.
//
// Script: "color_select" (select) or "color_mask" (new channel), "hf %10.5f
// he .. sf .. se .. vf .. ve .. red %d green %d blue %d inv %d", record
// type 109 with flags 1 for the channel {six 16.16 values, colour int32,
// invert int16}, needing a document. The ranges read 0..2 and the feathers
// 0..1, as the dialog holds them.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/effects/classic/HlsShift.h"
#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kColorSelectDialog = 139;
// The progress message, entry 356 of string table 1.
inline constexpr int16_t kColorSelectProgressEntry = 356;

struct ColorSelectValues {
  ColourRange range{13107, 65536, 65536, 65536, 65536, 65536};
  int32_t chosen = 0;  // 0x00RRGGBB
  int16_t invert = 0;
};
ColorSelectValues& color_select_values();

// The mask byte of a pixel under the tables (layer: its byte 3 is a floor).
uint8_t color_select_byte(const MembershipTables& tables, uint32_t pixel, bool invert, bool layer);

// The entry of both commands. Success also when nothing was to be done;
// cancelled() after a cancel (nothing recorded, nothing left changed but
// the dropped selection); otherwise the failure, nothing recorded.
Status do_color_select(bool replaying, bool select_variant);

bool run_color_select_dialog(bool select_variant, Status* status);

// The entry point "color_select_command" (its second argument 1 for the
// Select menu's Color Select, else New From Color Range) and the script
// command under both names.
void register_color_select();
void reset_color_select_for_tests();

}  // namespace bw::effectsclassic
