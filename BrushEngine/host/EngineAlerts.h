// The alerts the brush engine shows through the host's show_alert callback,
// one name per number of the host's alert table.
#pragma once

#include <cstdint>

// Memory for the painting could not be had (the host's out-of-memory alert).
inline constexpr int16_t kEngineAlertOutOfMemory = 11;

// A clone or colour-well source rectangle larger than the dab buffers.
inline constexpr int16_t kAlertSourceRectTooLarge = 24;
// The captured dab the variant paints with could not be loaded.
inline constexpr int16_t kAlertCapturedDabMissing = 292;
// A nozzle element lies outside its sheet (a malformed nozzle).
inline constexpr int16_t kAlertNozzleElementOutsideSheet = 388;
