// The chosen sizes of the Layers palette's thumbnails: one for the layer
// thumbnails and one for the mask thumbnails, each 0 none, 1 small, 2
// medium, 3 large. They are read at start-up from the 'ThSz' resources (id
// 1 the layer size, id 2 the mask size: a 32-bit value each) and the menu
// enablers check the chosen size items by them.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint32_t kThumbnailSizeResourceType = 0x5468537A;  // 'ThSz'
inline constexpr int16_t kLayerThumbnailSizeId = 1;
inline constexpr int16_t kMaskThumbnailSizeId = 2;

struct ThumbListSettings {
  uint8_t layer_size = 1;
  uint8_t mask_size = 1;
};

// Fills both sizes from the 'ThSz' resources of the primary resource file
// (the user's choice, saved at quit), else of the current resource file
// and the files opened before it: a missing resource, one shorter than 4
// bytes or a value outside 0..3 gives 1 (small).
void load_thumbnail_sizes(ThumbListSettings* settings);
uint8_t layer_thumbnail_size(const ThumbListSettings* settings);
uint8_t mask_thumbnail_size(const ThumbListSettings* settings);

// The process-wide settings, loaded on first use.
ThumbListSettings& thumbnail_list_settings();
// The layer list's thumbnail edge in pixels for a size: 14, 32, 64 or 96.
int16_t thumbnail_pixels(uint8_t size);

void reset_thumbnail_sizes_for_tests();
