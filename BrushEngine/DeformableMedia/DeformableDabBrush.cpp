#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"

#include <memory>

#include "BrushEngine/DeformableMedia/CDeformableBrush.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"

namespace {
std::unique_ptr<CDeformableBitmapBrush>& DabBrush() {
  static std::unique_ptr<CDeformableBitmapBrush> brush;
  return brush;
}
}  // namespace

void create_deformable_dab_brush(stroke_point* first) {
  release_deformable_dab_brush();
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  auto brush = std::make_unique<CDeformableBitmapBrush>();
  brush->Configure(deformable_settings_of(*v));
  brush->Update(first, true);
  DabBrush() = std::move(brush);
}

void feed_deformable_dab_brush(stroke_point* point) {
  if (DabBrush()) DabBrush()->Update(point, false);
}

void release_deformable_dab_brush() {
  if (!DabBrush()) return;
  DabBrush()->Release();
  DabBrush().reset();
}

bool deformable_dab_brush_held() {
  return DabBrush() != nullptr;
}

void reset_deformable_dab_brush_for_tests() {
  DabBrush().reset();
}
