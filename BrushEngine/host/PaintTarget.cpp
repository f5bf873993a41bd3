#include "BrushEngine/host/PaintTarget.h"

#include "rip/TilePictureRef.h"

TilePicture* PaintTarget::plane_tiles(TargetPlane which) const {
  const TilePictureRef* plane = paint_plane(which);
  return plane != nullptr && plane->IsValid() ? plane->GetPicture() : nullptr;
}

WetPaintRecord* PaintTarget::wet_paint_record() const {
  const TargetWetState wet = target_wet_state();
  return wet.paint_record != nullptr ? *wet.paint_record : nullptr;
}

void PaintTarget::set_wet_paint_record(WetPaintRecord* record) const {
  const TargetWetState wet = target_wet_state();
  if (wet.paint_record != nullptr) *wet.paint_record = record;
}
