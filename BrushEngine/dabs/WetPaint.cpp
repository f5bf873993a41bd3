#include "BrushEngine/dabs/WetPaint.h"

#include <algorithm>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/TilePictureRef.h"

namespace {

constexpr int8_t kWetPixelKind = 2;  // 32-bit integer words

void ClearBounds(WetPaintRecord* r) {
  r->bounds = QDRect{};
}

// Merges a wet plane into the colour plane row by row and clears it.
void DryPass(PaintTarget* p, TargetPlane wet_plane, int32_t wet_fringe) {
  TilePicture* colour = p->plane_tiles(TargetPlane::colour);
  TilePicture* wet = p->plane_tiles(wet_plane);
  const int32_t width = std::min<int32_t>(GetTilesAcross(colour), GetTilesAcross(wet)) * kTileSize;
  const int32_t height = std::min<int32_t>(GetTilesDown(colour), GetTilesDown(wet)) * kTileSize;
  if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width));
  std::vector<uint32_t> wet_row(static_cast<size_t>(width));
  const float fringe = float(wet_fringe / 65536.0);
  const bool canvas_form = p->target_facts().is_document != 0;
  for (int32_t y = 0; y < height; ++y) {
    std::fill(wet_row.begin(), wet_row.end(), 0u);
    GetPictureRow(wet, int16_t(y), 0, int16_t(width), wet_row.data());
    // A row with no wet word changes nothing; leaving it alone also keeps
    // never-painted tiles from being made.
    if (std::all_of(wet_row.begin(), wet_row.end(), [](uint32_t w) { return w == 0; })) continue;
    GetPictureRow(colour, int16_t(y), 0, int16_t(width), pixels.data());
    if (canvas_form) {
      Renderer::applyWetPaint(pixels.data(), wet_row.data(), width, fringe);
    } else {
      Renderer::applyWetPaintLayer(pixels.data(), wet_row.data(), width, fringe);
    }
    PutPictureRow(colour, int16_t(y), 0, int16_t(width), pixels.data());
    std::fill(wet_row.begin(), wet_row.end(), 0u);
    PutPictureRow(wet, int16_t(y), 0, int16_t(width), wet_row.data());
  }
}

}  // namespace

bool current_variant_is_marker() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot && *slot && is_marker_pen_type((*slot)->pen_type);
}

int16_t compute_wet_area(WetPaintRecord* record, PaintTarget* p, int16_t tag, bool force_plain) {
  if (record == nullptr || p == nullptr) return 0;
  record->tag = tag;
  const bool marker = current_variant_is_marker() && !force_plain;
  if (p->has_plane(marker ? TargetPlane::marker_paint : TargetPlane::wet_paint)) {
    if (!marker) wet_paint_bounds(record, p);
  } else {
    create_wet_planes(record, p, force_plain);
  }
  return 0;
}

int16_t create_wet_planes(WetPaintRecord* record, PaintTarget* p, bool force_plain) {
  if (record == nullptr || p == nullptr) return 0;
  const bool marker = current_variant_is_marker();
  if (marker) {
    int32_t across = 0, down = 0;
    if (TilePicture* colour = p->plane_tiles(TargetPlane::colour)) {
      across = GetTilesAcross(colour);
      down = GetTilesDown(colour);
    } else {
      across = (p->target_facts().width + kTileSize - 1) / kTileSize;
      down = (p->target_facts().height + kTileSize - 1) / kTileSize;
    }
    if (TilePictureRef* plane = p->paint_plane(TargetPlane::marker_paint))
      plane->Create(p, int16_t(across * kTileSize), int16_t(down * kTileSize), 0, kWetPixelKind, 1,
                    0.0, 4294967295.0);
  }
  if (!marker || force_plain) {
    const TargetFacts facts = p->target_facts();
    if (TilePictureRef* plane = p->paint_plane(TargetPlane::wet_paint))
      plane->Create(p, facts.width, facts.height, 0, kWetPixelKind, 1, 0.0, 4294967295.0);
    record->dry = 1;
  }
  ClearBounds(record);
  return 0;
}

void wet_paint_bounds(WetPaintRecord* record, PaintTarget* p) {
  if (record == nullptr || p == nullptr || !p->has_plane(TargetPlane::wet_paint)) return;
  TilePicture* wet = p->plane_tiles(TargetPlane::wet_paint);
  const int32_t width = int32_t(GetTilesAcross(wet)) * kTileSize;
  const int32_t height = int32_t(GetTilesDown(wet)) * kTileSize;
  int32_t top = INT32_MAX, left = INT32_MAX, bottom = -1, right = -1;
  if (width > 0 && width <= INT16_MAX) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height && y <= INT16_MAX; ++y) {
      std::fill(row.begin(), row.end(), 0u);
      GetPictureRow(wet, int16_t(y), 0, int16_t(width), row.data());
      for (int32_t x = 0; x < width; ++x) {
        if (row[size_t(x)] == 0) continue;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (bottom < 0) {
    ClearBounds(record);
    record->dry = 1;
  } else {
    record->bounds = QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
    record->dry = 0;
  }
}

void copy_wet_area(WetPaintRecord* destination, const WetPaintRecord* source) {
  if (destination == nullptr || source == nullptr) return;
  destination->dry = source->dry;
  destination->tag = source->tag;
  destination->pending = source->pending;
  destination->bounds = source->bounds;
}

uint8_t wet_paint_is_dry(const WetPaintRecord* record) {
  return record ? record->dry : 1;
}

QDRect* wet_paint_rect(WetPaintRecord* record) {
  return record ? &record->bounds : nullptr;
}

void offset_wet_area(WetPaintRecord* record, int16_t dh, int16_t dv) {
  if (record == nullptr) return;
  record->bounds.left = int16_t(record->bounds.left + dh);
  record->bounds.right = int16_t(record->bounds.right + dh);
  record->bounds.top = int16_t(record->bounds.top + dv);
  record->bounds.bottom = int16_t(record->bounds.bottom + dv);
}

void dry_wet_layer(WetPaintRecord* record, PaintTarget* p, int32_t wet_fringe) {
  if (p == nullptr || !p->has_plane(TargetPlane::colour) || !p->has_plane(TargetPlane::wet_paint))
    return;
  DryPass(p, TargetPlane::wet_paint, wet_fringe);
  if (record) {
    record->dry = 1;
    record->pending = 0;
    ClearBounds(record);
  }
  if (auto notify = engine_state().callbacks.script_notification) notify();
}

void dry_marker_paint(WetPaintRecord*, PaintTarget* p) {
  if (p == nullptr || !p->has_plane(TargetPlane::colour) ||
      !p->has_plane(TargetPlane::marker_paint))
    return;
  // The fringe is the current variant's, as the display uses it.
  int32_t fringe = 0x10000;
  brush_variant** slot = engine_state().globals.current_variant;
  if (slot && *slot) fringe = int32_t(double((*slot)->wet_fringe) * 65536.0 + 0.5);
  DryPass(p, TargetPlane::marker_paint, fringe);
}

void apply_wet_paint_row(WetPaintRecord*, uint32_t* pixels, const uint32_t* wet, int32_t count,
                         int32_t wet_fringe) {
  Renderer::applyWetPaint(pixels, wet, count, float(wet_fringe / 65536.0));
}

void apply_wet_paint_layer_row(WetPaintRecord*, uint32_t* pixels, const uint32_t* wet,
                               int32_t count, int32_t wet_fringe) {
  Renderer::applyWetPaintLayer(pixels, wet, count, float(wet_fringe / 65536.0));
}

void destroy_wet_paint_record(WetPaintRecord* record) {
  delete record;
}
