#include "app/document/view/EditArea.h"

#include "app/document/model/ViewCoordinates.h"

LongPoint edit_area_picture_fx_to_view(const EditArea& area, LongPoint picture_fx) {
  // Whole pixels as every integer result of the transform pair takes them,
  // kept in 32 bits: an outline may reach past the 16-bit window plane.
  const LongPoint p = picture_fixed_to_view(area.document->view_transform, picture_fx);
  return LongPoint{int32_t((int64_t(p.x) + 15) >> 16), int32_t((int64_t(p.y) + 15) >> 16)};
}

LongPoint edit_area_view_to_picture_fx(const EditArea& area, LongPoint view_point) {
  return view_fixed_to_picture(area.document->view_transform,
                               LongPoint{view_point.x * 65536, view_point.y * 65536});
}
