// Brightness/Contrast: brightness is a gamma applied to every level,
// contrast an S-curve about the middle level, both 16.16 within
// -kBrightnessContrastLimit..kBrightnessContrastLimit (about +-1.386). The
// curve fills the shared tone tables (ToneTables.h), so the dialog shows
// the adjustment on the document itself; the kernel then maps the paint
// target through the same tables (colour bytes, a layer's transparency, or
// a mask channel's samples).
//
// The values start at 0 whenever the dialog opens and go back to 0, with
// the tables to the identity, when the command ends either way.
//
// Script: "brightness_contrast brightness %7.5f contrast %7.5f", record
// type 67 {brightness, contrast} as 32-bit 16.16, needing a document.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int32_t kBrightnessContrastLimit = 90832;
// The slider step, 1/50.
inline constexpr int32_t kBrightnessContrastStep = 1310;
// Entry 10 of string table 1: the progress message.
inline constexpr int16_t kBrightnessContrastProgressEntry = 10;
inline constexpr int16_t kBrightnessContrastDialog = 2;

struct BrightnessContrastValues {
  int32_t brightness = 0;  // 16.16
  int32_t contrast = 0;    // 16.16
};
// The effect's values, which the dialog's sliders are bound to.
BrightnessContrastValues& brightness_contrast_values();

// The curve at level x (16.16, 0..65535) for the gamma m, the contrast
// exponent k and their product km (16.16).
int32_t brightness_contrast_curve(int32_t x, int32_t m, int32_t k, int32_t km);
// The master curve of (b, c): entry 0 = 0, entry 255 = 255, the identity
// for (0, 0).
void compute_brightness_contrast_table(int32_t brightness, int32_t contrast, uint8_t table[256]);

// The sliders' change: the tables from the current values (the identity
// for 0/0), and the current document's target redrawn.
void build_brightness_contrast_tables();
// Both values to 0 and the tables rebuilt.
void reset_brightness_contrast();

// The target through the tables as they stand; `undo_kind` 0 opens no undo
// entry and shows no progress (the callers inside other effects).
Status brightness_contrast_kernel(int16_t undo_kind);

void record_brightness_contrast(int32_t brightness, int32_t contrast);

// The entry. Interactive (replaying false): the dialog, then on OK the
// kernel and the record. Replaying: the given values, then the same run.
// Success also when nothing was to be done (no document, a layer group);
// cancelled() when the user cancelled the dialog or the progress; otherwise
// the failure, for the caller to show once.
Status do_brightness_contrast(bool replaying, const int32_t* brightness, const int32_t* contrast);

// The dialog (resource 2): true on OK with the values set, false on Cancel
// (the values and tables reset). Shows the preview through the tables
// while it runs. *status says why it could not run.
bool run_brightness_contrast_dialog(Status* status);

// The menu's entry point "brightness_contrast_effect" and the script
// command.
void register_brightness_contrast();
void reset_brightness_contrast_for_tests();

}  // namespace bw::effectsclassic
