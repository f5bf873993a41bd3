// The alerts the brush engine shows through the host's show_alert callback,
// one name per number. The engine also shows the document's
// kAlertOutOfMemory (DocumentAlerts.h).
#pragma once

#include <cstdint>

#include "app/document/model/DocumentAlerts.h"

// A clone or colour-well source rectangle larger than the dab buffers.
inline constexpr int16_t kAlertSourceRectTooLarge = 24;
// The captured dab the variant paints with could not be loaded.
inline constexpr int16_t kAlertCapturedDabMissing = 292;
// A nozzle element lies outside its sheet (a malformed nozzle).
inline constexpr int16_t kAlertNozzleElementOutsideSheet = 388;
