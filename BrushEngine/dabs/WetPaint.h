// The wet-paint record of a picture: which wet plane holds the paint of the
// digital-wet (pen types 35-37) and marker (38, 39) methods, where the paint
// lies and whether anything is wet; creating the wet planes, finding the
// bounds and drying the paint into the colour plane.
//
// A wet plane holds one 32-bit word per pixel: 0 is dry, anything else is
// wet paint. Main thread only; the bounds scan and the drying pass read the
// whole tile grid and run at stroke ends and on commands, never per dab.
#pragma once

#include <cstdint>

#include "BrushEngine/host/PaintTarget.h"
#include "rip/GeometryTypes.h"

inline constexpr int16_t kWetPaintTag = 153;

struct WetPaintRecord {
  uint8_t pending = 0;  // digital-wet paint laid since the last diffusion
  uint8_t dry = 1;      // the wet plane holds no wet word
  int16_t tag = kWetPaintTag;
  QDRect bounds{};  // first and last wet row and column, inclusive; 0 when dry
};

// True when the current variant (host slot 64) is a marker method.
bool current_variant_is_marker();

// Stores the tag; then over the plane in question (wet_paint_plane_2 for a
// marker variant unless force_plain, else wet_paint_plane): when it is valid
// computes the bounds of wet_paint_plane (not for a marker variant without
// force_plain); when it is not, creates the planes. Returns 0.
int16_t compute_wet_area(WetPaintRecord* record, PaintTarget* p, int16_t tag, bool force_plain);
// Creates wet_paint_plane_2 (tile-grid sized) for a marker variant, and
// wet_paint_plane (picture sized, marked dry) otherwise or with force_plain;
// both filled with 0. The bounds become 0. Returns 0.
int16_t create_wet_planes(WetPaintRecord* record, PaintTarget* p, bool force_plain);
// Scans wet_paint_plane for non-zero words: bounds and dry from what it
// finds. Nothing for a null picture or an invalid plane.
void wet_paint_bounds(WetPaintRecord* record, PaintTarget* p);

void copy_wet_area(WetPaintRecord* destination, const WetPaintRecord* source);
uint8_t wet_paint_is_dry(const WetPaintRecord* record);
QDRect* wet_paint_rect(WetPaintRecord* record);
void offset_wet_area(WetPaintRecord* record, int16_t dh, int16_t dv);

// Dries wet_paint_plane into colour_plane (wet fringe 16.16), then marks the
// record dry with no bounds and nothing pending and tells the host (callback
// 43). Nothing for a null picture or an invalid plane.
void dry_wet_layer(WetPaintRecord* record, PaintTarget* p, int32_t wet_fringe);
// The same pass over wet_paint_plane_2; the record is not touched.
void dry_marker_paint(WetPaintRecord* record, PaintTarget* p);

// One row through the rendering layer (canvas form / layer form).
void apply_wet_paint_row(WetPaintRecord* record, uint32_t* pixels, const uint32_t* wet,
                         int32_t count, int32_t wet_fringe);
void apply_wet_paint_layer_row(WetPaintRecord* record, uint32_t* pixels, const uint32_t* wet,
                               int32_t count, int32_t wet_fringe);

void destroy_wet_paint_record(WetPaintRecord* record);
