// The alerts the stroke and tool code shows (through the document's alert
// service), one name per number.
#pragma once

#include <cstdint>

// The current layer is locked: a stroke cannot paint on it.
inline constexpr int16_t kAlertPaintTargetLocked = 606;
