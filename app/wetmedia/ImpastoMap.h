// The canvas's impasto lighting map: the rendering layer's lighting map with
// the state of the lighting dialog, the application's rebuild (alert 11 when
// the table cannot be made), the depth plane it lights, its copies, its
// packed record and the helpers of the light preview.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/Renderer.h"

class canvas;
class picture;

// One light's marker on the preview: centre (vertical, horizontal), the
// rectangle around it (top, left, bottom, right) and its colour 0x00RRGGBB.
struct impasto_light_marker {
  int16_t v = 0;
  int16_t h = 0;
  int16_t rect[4] = {0, 0, 0, 0};
  uint32_t colour = 0;
};

struct ImpastoMap : public Renderer::CEmap {
  ImpastoMap() = default;
  ImpastoMap(const ImpastoMap&) = default;
  ImpastoMap& operator=(const ImpastoMap&) = default;
  ~ImpastoMap() override = default;

  // compute_map; false, the previous table kept, when it fails (see
  // rebuild_impasto_lighting).
  bool rebuild_map() override;
  // The clone source reflected at (u, v), each in 1/8192 of its size, read
  // bilinearly; black when there is no clone source.
  void sample_reflection(int32_t u, int32_t v, int16_t rgb[3]) override;

  // The lighting dialog's state; only meaningful while it is open.
  int32_t exposure_slider_start = 92682;  // 16.16, the square root of 2
  uint8_t preview_dirty = 0;
  int16_t dialog_position[2] = {15555, 100};  // 15555: never placed
  std::array<uint8_t, 16> carried{};
  void* dialog_window = nullptr;
  std::vector<impasto_light_marker> markers;
  int16_t preview_rect[4] = {0, 0, 0, 0};
  std::vector<uint32_t> preview_pixels;
  int16_t selected_light = 0;
  int16_t preview_gain = 4096;
  uint8_t show_markers = 1;
  uint8_t markers_moved = 1;
  // Brightness, exposure, concentration, preview gain x 16, amount / 100,
  // shine x 16, picture x 16, reflection x 16 (16.16).
  int32_t sliders[8] = {0, 0, 0, 65536, 0, 0, 0, 0};
  void* slider_controls[8] = {};
};

// Rebuilds the map's shading table from its lights; alert 11, the previous
// table kept, when it cannot be had, for the caller to tell.
Status rebuild_impasto_lighting(ImpastoMap* map);

using emap_impasto = ImpastoMap;

// The neutral (flat) height a new depth plane is filled with.
inline constexpr int32_t kDepthPlaneFill = Renderer::kNeutralHeight;

// Makes the picture's depth plane at its size when it has none; false when
// the plane cannot be made.
bool ensure_depth_plane(picture* p);
// Gives the canvas a lighting map (lights initialised, table built) and a
// depth plane. Fails with message 11 when either cannot be made; a map
// whose lighting cannot be built is not kept.
Status ensure_impasto_map(canvas* document);
// A new map with the settings of `map`, through the packed record, its
// lighting built (null for no map). Fails with message 11 when it cannot be
// made or lit.
Result<ImpastoMap*> copy_impasto_map(const ImpastoMap* map);
void delete_impasto_map(ImpastoMap* map);
// The rendering layer's map behind the canvas's impasto map; null without.
Renderer::CEmap* canvas_lighting_map(const canvas* c);

// The 702-byte packed record of documents and copies.
void pack_emap_impasto(const ImpastoMap& map, uint8_t out[Renderer::kPackedImpastoBytes]);

// The gain of the light preview from the computed table: 256 when the
// table is empty or dark, else max(256, 0x1000000 / brightest sum).
int16_t impasto_preview_gain(const ImpastoMap& map);
// The lit sphere of the preview, width x height pixels 0x00RRGGBB into
// `pixels` (row-major); pixels outside the sphere are 0.
void render_light_preview(const ImpastoMap& map, uint32_t* pixels,
                          const Renderer::emap_entry* entries, int16_t gain, int16_t width,
                          int16_t height);
// One marker per light on the preview rectangle (left, top, width, height).
std::vector<impasto_light_marker> light_marker_positions(const ImpastoMap& map, int16_t left,
                                                         int16_t top, int16_t width,
                                                         int16_t height);
