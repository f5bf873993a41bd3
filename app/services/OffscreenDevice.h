// A temporary 32-bit graphics device for drawing into the application's
// offscreen pixel buffers, and the tracking of two-byte characters in key
// input.
//
// The drawing calls that copy into the 32-bit buffers want a current device
// of that depth: they run between new_offscreen_device and
// dispose_offscreen_device. The two do not nest: there is one saved slot.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/PixelMaps.h"
#include "platform/toolbox/qd.h"

inline constexpr int16_t kDirectDeviceType = 2;
// Colour device, active, no driver.
inline constexpr uint16_t kOffscreenDeviceFlags = 0xC001;
inline constexpr int16_t kOffscreenDeviceExtent = 4000;

struct GraphicsDevice {
  int16_t type = kDirectDeviceType;
  uint16_t flags = 0;
  QDRect bounds{0, 0, 0, 0};
  PixMap pixmap;  // no pixel block of its own
  bool inverse_table_built = false;
};

// The device drawing goes to now: the main screen's until an offscreen one
// is made current.
GraphicsDevice* current_graphics_device();
// Remembers the current device and makes a new offscreen one current: bounds
// -4000 to 4000 on both axes, rows of 16,000 bytes, 32-bit 'BGRA' direct
// colour of four 8-bit components. Null when it cannot be made. Nothing
// built draws through a graphics device yet; the tests hold it.
GraphicsDevice* new_offscreen_device();
// Frees `device` and makes the remembered device current again.
void dispose_offscreen_device(GraphicsDevice* device);

// The last two key bytes typed.
struct DoubleByteKeyTracker {
  uint8_t previous = 0;
  uint8_t current = 0;
};
DoubleByteKeyTracker& double_byte_key_tracker();
// Shifts `key` into the tracker and answers whether it completes a
// character. Key input arrives here as whole characters (the system
// encoding is UTF-8 and the key events carry a character each), so every
// byte completes one; the tracker keeps the bytes for whoever reads them.
bool key_completes_character(DoubleByteKeyTracker& tracker, uint8_t key);

// Tests: the main screen's device current, the tracker cleared.
void reset_offscreen_device_for_tests();
