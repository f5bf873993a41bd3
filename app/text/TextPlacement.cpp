#include "app/text/TextPlacement.h"

CObjectPlacement::CObjectPlacement(TextPlacementOwner* owner, const uint32_t* fill,
                                   DTCurveTransformation* curve)
    : owner_(owner), text_fill_(fill != nullptr ? *fill : 0), curve_(curve) {}
CObjectPlacement::~CObjectPlacement() = default;
DTPoint CObjectPlacement::MapPoint(DTPoint p, DTPoint) const {
  return p;
}
void CObjectPlacement::SetTransformParams(const DTTransformParams& p) {
  params_ = p;
}
void CObjectPlacement::FreePicture(RasterBitmap**) {}

CTextPlacement::CTextPlacement(TextPlacementOwner* owner, CFont* font, const uint32_t* fill,
                               DTCurveTransformation* curve)
    : CObjectPlacement(owner, fill, curve), font_(font) {}
CTextPlacement::~CTextPlacement() = default;
void CTextPlacement::DeleteGlyphs() {}
bool CTextPlacement::RenderCoverage(DTPoint, const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
bool CTextPlacement::RenderShadow(const RasterBitmap&, const IntRect&, const DTMatrix&, bool) {
  return true;
}
bool CTextPlacement::RenderShadowCoverage(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
bool CTextPlacement::RenderText(const RasterBitmap&, const IntRect&, const DTMatrix&, bool, bool) {
  return true;
}
bool CTextPlacement::RenderCoverageAtOrigin(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
void CTextPlacement::GetInverseScale(float* sx, float* sy) const {
  *sx = 1.0f;
  *sy = 1.0f;
}
int32_t CTextPlacement::ConvertToShapes(TextShapeTarget*) {
  return 0;
}
int32_t CTextPlacement::ConvertShadowToShapes(TextShapeTarget*) {
  return 0;
}
DTPlacementMap CTextPlacement::WholeTextMap() const {
  return DTPlacementMap{};
}
DTPlacementMap CTextPlacement::RigidGlyphMap(const CPlacedGlyph&, DTPoint) const {
  return DTPlacementMap{};
}
DTPlacementMap CTextPlacement::MapAbout(DTPoint) const {
  return DTPlacementMap{};
}
bool CTextPlacement::SetFont(CFont* font) {
  font_ = font;
  return true;
}
bool CTextPlacement::SetTracking(float t) {
  tracking_ = t;
  return true;
}
bool CTextPlacement::SetLeading(float l) {
  leading_ = l;
  return true;
}
int32_t CTextPlacement::SetOpacity(float o) {
  text_opacity_ = o;
  return 0;
}
void CTextPlacement::SetFill(const uint32_t* fill) {
  text_fill_ = *fill;
}
bool CTextPlacement::SetAlignment(uint8_t a) {
  alignment_ = a;
  return true;
}
bool CTextPlacement::SetMarkerMode(uint8_t m) {
  marker_setting_ = m;
  return true;
}
void CTextPlacement::SetOrigin(DTPoint) {}
bool CTextPlacement::Layout() {
  return true;
}
bool CTextPlacement::AlignLines(DTRect*) {
  return true;
}
void CTextPlacement::UpdateCaretPosition() {}
void CTextPlacement::ComputeBounds(DTRect* out) {
  *out = bounds_;
}
void CTextPlacement::ResetGlyphBounds() {}
bool CTextPlacement::AppendGlyphCode(uint16_t) {
  return false;
}
bool CTextPlacement::SetGlyphCodes(const uint16_t*, uint32_t) {
  return false;
}
void CTextPlacement::RestartBlink() {}
void CTextPlacement::SetCaret(uint32_t) {}
void CTextPlacement::SetSelection(uint32_t, uint32_t) {}
void CTextPlacement::GetSelection(uint32_t* start, uint32_t* end) const {
  *start = selection_start_;
  *end = selection_end_;
}
bool CTextPlacement::DrawEditDecorations(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
bool CTextPlacement::DrawSelection(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
bool CTextPlacement::DrawOriginMarker(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
bool CTextPlacement::DrawTextFrame(const RasterBitmap&, const IntRect&, const DTMatrix&) {
  return true;
}
void CTextPlacement::DrawCurvedSegment(const RasterBitmap&, const IntRect&, const DTMatrix&,
                                       DTPoint, DTPoint, float, uint32_t, int32_t) {}
DTRect CTextPlacement::GetLayoutBox() const {
  return bounds_;
}
DTRect CTextPlacement::GetRangeBounds(uint32_t, uint32_t) const {
  return bounds_;
}
DTRect CTextPlacement::GetCaretBounds() const {
  return bounds_;
}
DTRect CTextPlacement::GetOriginMarkerBounds() const {
  return bounds_;
}
DTRect CTextPlacement::GetFrameBounds(const DTMatrix*) const {
  return bounds_;
}
bool CTextPlacement::ContainsPoint(DTPoint) const {
  return false;
}
void CTextPlacement::ScreenUnit(float* sx, float* sy) const {
  *sx = 1.0f;
  *sy = 1.0f;
}
bool CTextPlacement::GlyphCell(uint32_t, DTRect*) const {
  return false;
}
void CTextPlacement::CaretEnds(DTPoint* top, DTPoint* bottom) const {
  *top = caret_point_;
  *bottom = caret_point_;
}
void CTextPlacement::AddDisplayBounds(DTRect*) const {}
uint8_t CTextPlacement::CurveStyle() const {
  return 0;
}

namespace text_placement_detail {
bool g_outline_alert_armed = true;
}  // namespace text_placement_detail

bool outline_alert_armed() {
  return text_placement_detail::g_outline_alert_armed;
}
void arm_outline_alert() {
  text_placement_detail::g_outline_alert_armed = true;
}
void disarm_outline_alert() {
  text_placement_detail::g_outline_alert_armed = false;
}
