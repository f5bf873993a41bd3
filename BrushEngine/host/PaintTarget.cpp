#include "BrushEngine/host/PaintTarget.h"

#include <iterator>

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

bool next_wrap_copy(int16_t* counter, float* x, float* y, const PaintTarget* p) {
  if (p == nullptr || p->target_facts().wrap_on == 0 || counter == nullptr) return false;
  const float W = p->target_facts().width, H = p->target_facts().height,
              S = p->target_facts().wrap_shift;
  const int16_t k = *counter;
  const int mode = p->target_facts().wrap_mode;
  // The eight copies round the picture are visited as a ring: each step
  // moves one width or height along, across, back or back across; the step
  // after the last goes home and ends the walk. Mode 1 moves straight;
  // modes 2 and 3 add the brick shift along x (rows) or y (columns), and
  // mode 3 goes round the columns first.
  struct Move {
    float dx, dy;
  };
  enum Step : uint8_t { kAlong, kAcross, kBack, kBackAcross };
  static constexpr Step kRing[8] = {kAlong,      kAcross,     kBack,  kBack,
                                    kBackAcross, kBackAcross, kAlong, kAlong};
  Move steps[4];
  Move home;
  if (mode == kWrapBrickColumns) {
    steps[kAlong] = {0, H};
    steps[kAcross] = {W, S};
    steps[kBack] = {0, -H};
    steps[kBackAcross] = {-W, -S};
    home = {-W, -H - S};
  } else if (mode == kWrapBrickRows) {
    steps[kAlong] = {W, 0};
    steps[kAcross] = {S, H};
    steps[kBack] = {-W, 0};
    steps[kBackAcross] = {-S, -H};
    home = {-W - S, -H};
  } else {
    steps[kAlong] = {W, 0};
    steps[kAcross] = {0, H};
    steps[kBack] = {-W, 0};
    steps[kBackAcross] = {0, -H};
    home = {-W, -H};
  }
  if (k < 0 || k >= int16_t(std::size(kRing))) {
    *x += home.dx;
    *y += home.dy;
    return false;
  }
  *x += steps[kRing[k]].dx;
  *y += steps[kRing[k]].dy;
  *counter = int16_t(k + 1);
  return true;
}
