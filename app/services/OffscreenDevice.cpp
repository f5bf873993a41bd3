#include "app/services/OffscreenDevice.h"

#include <new>

namespace {

constexpr uint32_t kBgraPixelFormat = 0x42475241;  // 'BGRA'

struct DeviceState {
  GraphicsDevice main_screen;
  GraphicsDevice* current = &main_screen;
  GraphicsDevice* saved = nullptr;
  DoubleByteKeyTracker tracker;
};

DeviceState& devices() {
  static DeviceState state;
  return state;
}

}  // namespace

GraphicsDevice* current_graphics_device() {
  return devices().current;
}

GraphicsDevice* new_offscreen_device() {
  DeviceState& s = devices();
  s.saved = s.current;
  auto* device = new (std::nothrow) GraphicsDevice();
  if (device == nullptr) return nullptr;
  device->type = kDirectDeviceType;
  device->flags = kOffscreenDeviceFlags;
  device->bounds = QDRect{-kOffscreenDeviceExtent, -kOffscreenDeviceExtent, kOffscreenDeviceExtent,
                          kOffscreenDeviceExtent};
  PixMap& map = device->pixmap;
  map.base_address = nullptr;
  map.bounds = device->bounds;
  map.row_bytes = uint16_t(kPixMapRowBytesFlag | (kOffscreenDeviceExtent * 4));
  map.pixel_type = kRgbDirectPixelType;
  map.pixel_size = 32;
  map.component_count = 4;
  map.component_size = 8;
  map.pixel_format = kBgraPixelFormat;
  // Direct colour looks nothing up: the inverse table is only marked.
  device->inverse_table_built = true;
  s.current = device;
  return device;
}

void dispose_offscreen_device(GraphicsDevice* device) {
  DeviceState& s = devices();
  if (device == nullptr || device == &s.main_screen) return;
  s.current = s.saved != nullptr ? s.saved : &s.main_screen;
  s.saved = nullptr;
  delete device;
}

DoubleByteKeyTracker& double_byte_key_tracker() {
  return devices().tracker;
}

bool key_completes_character(DoubleByteKeyTracker& tracker, uint8_t key) {
  tracker.previous = tracker.current;
  tracker.current = key;
  return true;
}

void reset_offscreen_device_for_tests() {
  DeviceState& s = devices();
  if (s.current != &s.main_screen) delete s.current;
  s.current = &s.main_screen;
  s.saved = nullptr;
  s.tracker = DoubleByteKeyTracker{};
}
