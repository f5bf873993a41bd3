#include "app/document/model/ThumbnailSizes.h"

#include <cstring>
#include <iterator>
#include <optional>

#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace {

std::optional<ThumbListSettings> g_thumbnail_settings;

uint8_t checked(int32_t value) {
  return (value >= 0 && value <= 3) ? uint8_t(value) : 1;
}

uint8_t ReadSize(int16_t id) {
  // The user's choice lives in the primary resource file, which opens after
  // the application's file and so lies outside the current file's chain.
  // Its bytes are read as stored (big-endian), whether or not the resource
  // flippers are installed yet.
  const ServicesShellServices& shell = services_shell_services();
  const int16_t primary =
      shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
  uint8_t stored[4] = {0, 0, 0, 0};
  if (primary > 0 &&
      read_resource_by_id(primary, sizeof stored, stored, kThumbnailSizeResourceType, id))
    return checked(int32_t(bw::platform::LoadBE32(stored)));
  // Else the application's defaults.
  bw::platform::Handle h = GetResource(kThumbnailSizeResourceType, id);
  if (h == nullptr) return 1;
  int32_t value = 1;
  if (bw::platform::GetHandleSize(h) >= int32_t(sizeof(value)) && *h != nullptr)
    std::memcpy(&value, *h, sizeof(value));  // host order after the flipper
  ReleaseResource(h);
  return checked(value);
}

}  // namespace

void load_thumbnail_sizes(ThumbListSettings* settings) {
  if (settings == nullptr) return;
  settings->layer_size = ReadSize(kLayerThumbnailSizeId);
  settings->mask_size = ReadSize(kMaskThumbnailSizeId);
}

uint8_t layer_thumbnail_size(const ThumbListSettings* settings) {
  return settings != nullptr ? settings->layer_size : 1;
}

uint8_t mask_thumbnail_size(const ThumbListSettings* settings) {
  return settings != nullptr ? settings->mask_size : 1;
}

ThumbListSettings& thumbnail_list_settings() {
  if (!g_thumbnail_settings) {
    g_thumbnail_settings.emplace();
    load_thumbnail_sizes(&*g_thumbnail_settings);
  }
  return *g_thumbnail_settings;
}

int16_t thumbnail_pixels(uint8_t size) {
  // By size; any other size is the smallest.
  static constexpr int16_t kPixels[] = {14, 32, 64, 96};
  return size < std::size(kPixels) ? kPixels[size] : kPixels[0];
}

void reset_thumbnail_sizes_for_tests() {
  g_thumbnail_settings.reset();
}
