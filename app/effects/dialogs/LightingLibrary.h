// The light presets of Apply Lighting and the light library that keeps
// them. A preset is a named 'LITE' resource (exposure, ambient light and the
// lights) beside a 'LITP' of the same name, its thumbnail: the application's
// sample picture lit by the preset, as PNG bytes. The preset strip lists the
// presets by their thumbnails, in increasing id order.
//
// 'LITE' layout, little-endian field by field (zero-filled; 60 + 80 n
// bytes): int16 version 0, int16 light count n, float exposure, ambient red,
// green, blue, 40 reserved bytes, then per light: int32 0, float x, y, dist,
// vx, vy, vz, spread, brightness, uint32 colour 0x00RRGGBB, 40 reserved
// bytes. The resource layer has no flipper for either type: the bytes go to
// the file as written here.
//
// The library is a resource file opened by path (read and write, else read
// only); until one is opened the application's settings file serves. It
// stays open for the run: opening another closes the previous one unless
// that is the settings file or the same file.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/effects/dialogs/ApplyLighting.h"

namespace bw::effectsdialogs {

inline constexpr uint32_t kLightPresetType = 0x4C495445;     // 'LITE'
inline constexpr uint32_t kLightThumbnailType = 0x4C495450;  // 'LITP'
// The light library's file types and creator.
inline constexpr uint32_t kLightLibraryType = 0x515A4C5A;     // 'QZLZ'
inline constexpr uint32_t kLightLibraryAltType = 0x44455641;  // 'DEVA'
inline constexpr uint32_t kLightLibraryCreator = 0x515A5043;  // 'QZPC'
// The sample picture the thumbnails show (a PNG resource of the
// application's own file).
inline constexpr uint32_t kLightSampleType = 0x504E4720;  // 'PNG '
inline constexpr int16_t kLightSampleId = 128;
// The library file could not be opened.
inline constexpr int16_t kAlertLightLibraryNotOpened = 312;

inline constexpr size_t kLightPresetHeadBytes = 60;
inline constexpr size_t kLightPresetEntryBytes = 80;

std::vector<uint8_t> encode_light_preset(const LightingState& state);
// The preset's exposure, ambient light and lights in file order; false
// (nothing changed) for bytes too short for their count or a negative one.
bool decode_light_preset(const uint8_t* bytes, size_t size, LightingState* out);
// What loading a preset does to the state: its exposure and ambient light,
// and its lights each put at the front of the list (so the list holds them
// in reverse file order), the direction made a unit vector again (a zero
// one stays zero).
void apply_light_preset(const LightingState& preset, LightingState* state);

// Opens `path` as the light library; false, after alert 312, with the
// previous library still open when it opens neither way.
bool open_light_library(const std::string& path);
// The path of the library opened (empty while the settings file serves).
const std::string& get_light_library_path();
// The library's reference number; -1 when there is none.
int16_t get_light_library_refnum();
// The light library of a workspace just loaded, at start and at each
// switch: the workspace's settings file serves again and a library file
// opened by path before is closed. No path is passed: the settings file is
// open by then and serves by its number. False when the workspace has no
// settings file open.
bool load_lighting_library();

struct LightPresetCell {
  int16_t id = 0;                  // the thumbnail's id
  std::string stored_name;         // as stored (system encoding)
  std::string shown_name;          // display form
  std::vector<uint8_t> thumbnail;  // the 'LITP' bytes (PNG); may not decode
};
// The library's presets by their thumbnails, in increasing id order.
std::vector<LightPresetCell> light_preset_cells();
// The stored name a shown name stands for.
std::string light_preset_stored_name(const std::string& shown);

// Reads the named 'LITE'; false when the library has none of that name (or
// its bytes are damaged): then *out is unchanged.
bool read_light_preset(const std::string& stored_name, LightingState* out);
bool light_preset_exists(const std::string& stored_name);
// Writes the 'LITE' (replacing one of that name); false when it could not
// be written. Then the thumbnail: the sample picture lit by the state
// (*thumbnail_made false when it could not be made; the 'LITE' stays).
bool store_light_preset(const std::string& stored_name, const LightingState& state,
                        bool* thumbnail_made);

// The sample picture over white, 0x00RRGGBB row after row (a plain grey
// square when the application's file has none).
std::vector<uint32_t> light_sample_pixels(int32_t* width, int32_t* height);
// The PNG of the sample picture lit by the state; empty when it cannot be
// encoded.
std::vector<uint8_t> light_thumbnail_png(const LightingState& state);

void reset_light_library_for_tests();

}  // namespace bw::effectsdialogs
