// Moving a placement and its shadow, its origin on the baseline curve, and
// the mapping of layout points into the picture.
//
// A whole-pixel move carries the cached effect pictures along (their areas
// move with the text), so the next pass finds them still valid and does not
// render them again. A fractional move, or a picture that was clipped when
// it was rendered (its state byte set), leaves the area where it was: the
// next pass then sees a different area and renders afresh.
#include <cmath>

#include "app/text/DTCurveTransformation.h"
#include "app/text/TextPlacement.h"
#include "rip/LongRects.h"

namespace placement_position_detail {

void ResetGlyphBoundsOf(CObjectPlacement* placement) {
  if (auto* text = dynamic_cast<CTextPlacement*>(placement)) text->ResetGlyphBounds();
}

// Moves a picture's area by v when v is a whole-pixel vector and the
// picture was rendered whole.
void CarryPicture(IntRect* area, uint8_t state, DTPoint v) {
  const float dx = std::floor(v.x);
  const float dy = std::floor(v.y);
  if (dx != v.x || dy != v.y || state != 0) return;
  offset_long_rect(area, LongPoint{int32_t(dx), int32_t(dy)});
}

}  // namespace placement_position_detail

void CObjectPlacement::MoveTo(DTPoint p) {
  MoveBy(DTPoint{float(double(p.x) - params_.tx), float(double(p.y) - params_.ty)});
}

void CObjectPlacement::MoveBy(DTPoint v) {
  using namespace placement_position_detail;
  DTTransformParams p = params_;
  p.tx += double(v.x);
  p.ty += double(v.y);
  SetTransformParams(p);
  ResetGlyphBoundsOf(this);
  dt_rect_offset(&bounds_, v);
  if (shadow_blur_ > 0.0f || shadow_directional_blur_ > 0.0f || shadow_with_text_ != 0)
    CarryPicture(&shadow_picture_area_, shadow_picture_state_, v);
  if (text_blur_ != 0.0f || text_directional_blur_ != 0.0f)
    CarryPicture(&text_picture_area_, text_picture_state_, v);
}

void CObjectPlacement::MoveShadowBy(DTPoint v) {
  shadow_offset_ += v;
  if (shadow_blur_ > 0.0f || shadow_directional_blur_ > 0.0f || shadow_with_text_ != 0)
    placement_position_detail::CarryPicture(&shadow_picture_area_, shadow_picture_state_, v);
}

void CObjectPlacement::SetShadowOffset(DTPoint p) {
  MoveShadowBy(p - shadow_offset_);
}

DTPoint CObjectPlacement::GetShadowOffset() const {
  return shadow_offset_;
}

void CObjectPlacement::SetOrigin(DTPoint p) {
  if (curve_ != nullptr) curve_->Translate(p);
  placement_position_detail::ResetGlyphBoundsOf(this);
}

void CObjectPlacement::SetOriginFromPoint(QDPoint p) {
  SetOrigin(DTPoint{float(p.h), float(p.v)});
}

DTPoint CObjectPlacement::GetOrigin() const {
  return curve_ != nullptr ? curve_->StartPoint() : DTPoint{0.0f, 0.0f};
}

QDPoint CObjectPlacement::GetOriginPoint() const {
  const DTPoint o = GetOrigin();
  return QDPoint{int16_t(std::trunc(o.y)), int16_t(std::trunc(o.x))};
}

void CObjectPlacement::MapPoint(DTPoint p, DTPoint* out, DTPoint reference) const {
  *out = MapPoint(p, reference);
}

void CObjectPlacement::MapSegmentPoints(const DTCurveSegment& segment, DTCurveSegment* out,
                                        DTPoint reference) const {
  *out = segment;
  MapPoint(segment.c1, &out->c1, reference);
  MapPoint(segment.c2, &out->c2, reference);
  MapPoint(segment.end, &out->end, reference);
}

void CObjectPlacement::MapRectBounds(const DTRect& r, DTRect* out, DTPoint reference) const {
  empty_float_rect(out);
  if (float_rect_is_empty(r)) return;
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      const DTPoint p{(r.right * float(i) + r.left * float(3 - i)) / 3.0f,
                      (r.bottom * float(j) + r.top * float(3 - j)) / 3.0f};
      DTPoint mapped{};
      MapPoint(p, &mapped, reference);
      float_rect_add_point(out, mapped);
    }
  }
}

void CObjectPlacement::GetMarkerUnit(float* x, float* y) const {
  GetInverseScale(x, y);
  const int32_t zoom = owner_ != nullptr ? owner_->GetViewZoom() : 0;
  if (zoom == 0) return;
  const float z = float(zoom) / 65536.0f;
  *x /= z;
  *y /= z;
}

void CObjectPlacement::GetMarkerBounds(DTRect* r) const {
  float x = 0.0f;
  float y = 0.0f;
  GetMarkerUnit(&x, &y);
  DTRect upright{-0.5f * x, -3.0f * y, 0.5f * x, 3.0f * y};
  DTRect across{-3.0f * x, -0.5f * y, 3.0f * x, 0.5f * y};
  dt_matrix_apply_rect(transform_, &upright);
  dt_matrix_apply_rect(transform_, &across);
  union_float_rect(r, upright);
  union_float_rect(r, across);
}

void CObjectPlacement::Changed() {
  // The outlines may differ now, so the cached pictures must be rendered
  // again before they are shown (TextEffectPasses.cpp keeps them by stamp).
  if (text_picture_ != nullptr) text_picture_->user_value = 0;
  if (shadow_picture_ != nullptr) shadow_picture_->user_value = 0;
}
