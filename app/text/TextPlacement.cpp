#include "app/text/TextPlacement.h"

#include <omp.h>

#include <cassert>
#include <cmath>
#include <new>

#include "app/text/DTCurveTransformation.h"
#include "platform/os/clock.h"
#include "rip/CoverageKernels.h"
#include "rip/DTPlaceRaster.h"
#include "rip/MemoryBlocks.h"
#include "rip/ScanConverter.h"

namespace text_placement_detail {

bool g_outline_alert_armed = true;

// Runs `draw` for every contour of every glyph with the rigid mapping of its
// glyph shifted by `shift`; with `stop_on_failure` the walk ends at the first
// contour the renderer refuses.
template <class Draw>
bool each_contour(const CTextPlacement& placement, DTPoint shift, bool stop_on_failure, Draw draw) {
  for (uint32_t g = 0; g < placement.GlyphCount(); ++g) {
    CPlacedGlyph* glyph = placement.Glyph(g);
    const DTPlacementMap map = placement.RigidGlyphMap(*glyph, shift);
    for (DTShape* contour : glyph->Contours()) {
      if (!draw(contour, map) && stop_on_failure) return false;
    }
  }
  return true;
}

}  // namespace text_placement_detail

// --- The base ----------------------------------------------------------------------------

CObjectPlacement::CObjectPlacement(TextPlacementOwner* owner, const uint32_t* fill,
                                   DTCurveTransformation* curve)
    : owner_(owner), text_fill_(fill != nullptr ? *fill : 0), curve_(curve) {
  dt_transform_params_set(&params_, 0, 0, 1.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0);
  dt_matrix_from_params(&transform_, params_);
}

CObjectPlacement::~CObjectPlacement() {
  FreePicture(&text_picture_);
  FreePicture(&shadow_picture_);
}

DTPoint CObjectPlacement::MapPoint(DTPoint p, DTPoint reference) const {
  const DTPoint mapped = dt_matrix_apply(transform_, p);
  if (curve_ == nullptr) return mapped;
  return curve_->MapPoint(mapped, dt_matrix_apply(transform_, reference));
}

void CObjectPlacement::SetTransformParams(const DTTransformParams& p) {
  params_ = p;
  dt_matrix_from_params(&transform_, params_);
}

void CObjectPlacement::FreePicture(RasterBitmap** picture) {
  if (*picture == nullptr) return;
  pixel_view_free(*picture);
  delete *picture;
  *picture = nullptr;
}

// --- The text placement --------------------------------------------------------------------

CTextPlacement::CTextPlacement(TextPlacementOwner* owner, CFont* font, const uint32_t* fill,
                               DTCurveTransformation* curve)
    : CObjectPlacement(owner, fill, curve), font_(font), last_click_ticks_(TickCount()) {
  glyphs_.init(0, 0, 1, true);
  glyphs_.set_automatic_step();
}

CTextPlacement::~CTextPlacement() {
  FreePicture(&text_picture_);
  FreePicture(&shadow_picture_);
  DeleteGlyphs();
  glyphs_.destroy();
}

void CTextPlacement::DeleteGlyphs() {
  while (glyphs_.count() > 0) {
    CPlacedGlyph* glyph = glyphs_[0];
    glyph->ClearOutline();
    glyphs_.remove(0, 1);
    delete glyph;
  }
}

CTextPlacement* create_text_placement(TextPlacementOwner* owner, CFont* font, const uint32_t* fill,
                                      DTCurveTransformation* curve) {
  auto* placement = new (std::nothrow) CTextPlacement(owner, font, fill, curve);
  if (placement == nullptr && release_spare_memory())
    placement = new (std::nothrow) CTextPlacement(owner, font, fill, curve);
  if (placement == nullptr) return nullptr;
  placement->SetOrigin(DTPoint{0.0f, 0.0f});
  if (!placement->SetMarkerMode(2) || !placement->SetAlignment(1)) {
    delete placement;
    return nullptr;
  }
  placement->RestartBlink();
  return placement;
}

// --- Mapping contexts ---------------------------------------------------------------------

DTPlacementMap CTextPlacement::WholeTextMap() const {
  return DTPlacementMap{this, DTPoint{0.0f, 0.0f}, origin_};
}

DTPlacementMap CTextPlacement::RigidGlyphMap(const CPlacedGlyph& glyph, DTPoint shift) const {
  return DTPlacementMap{this, shift, glyph.GetCentre()};
}

DTPlacementMap CTextPlacement::MapAbout(DTPoint reference) const {
  return DTPlacementMap{this, DTPoint{0.0f, 0.0f}, reference};
}

void CTextPlacement::GetInverseScale(float* sx, float* sy) const {
  const DTPlacementMap map = WholeTextMap();
  const DTPoint o = placement_map_point(&map, origin_);
  const float lx = dt_length(placement_map_point(&map, origin_ + DTPoint{1.0f, 0.0f}) - o);
  const float ly = dt_length(placement_map_point(&map, origin_ + DTPoint{0.0f, 1.0f}) - o);
  // A placement that collapses an axis has no size to invert: one layout
  // unit stands in, so decorations stay finite.
  *sx = lx > 0.0f && std::isfinite(lx) ? 1.0f / lx : 1.0f;
  *sy = ly > 0.0f && std::isfinite(ly) ? 1.0f / ly : 1.0f;
}

uint8_t CTextPlacement::CurveStyle() const {
  return owner_ != nullptr ? owner_->GetCurveStyle() : uint8_t(kCurveModeNone);
}

// --- Render passes ----------------------------------------------------------------------------

bool CTextPlacement::RenderCoverage(DTPoint shift, const RasterBitmap& coverage,
                                    const IntRect& clip, const DTMatrix& transform) {
  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  text_placement_detail::each_contour(
      *this, shift, false, [&](DTShape* contour, const DTPlacementMap& map) {
        return render_placed_coverage(converter, contour, &map, transform, coverage, clip);
      });
  return true;
}

bool CTextPlacement::RenderShadow(const RasterBitmap& destination, const IntRect& clip,
                                  const DTMatrix& transform, bool to_mask) {
  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  return text_placement_detail::each_contour(
      *this, shadow_offset_, true, [&](DTShape* contour, const DTPlacementMap& map) {
        const uint32_t fill = contour->fill_colour;
        const float opacity = contour->fill_opacity;
        contour->fill_colour = shadow_fill_;
        contour->fill_opacity = shadow_opacity_;
        const bool ok = render_placed_shape(converter, contour, shadow_composite_method_, &map,
                                            transform, destination, clip, to_mask, false);
        contour->fill_colour = fill;
        contour->fill_opacity = opacity;
        return ok;
      });
}

bool CTextPlacement::RenderShadowCoverage(const RasterBitmap& coverage, const IntRect& clip,
                                          const DTMatrix& transform) {
  return RenderCoverage(shadow_offset_, coverage, clip, transform);
}

bool CTextPlacement::RenderText(const RasterBitmap& destination, const IntRect& clip,
                                const DTMatrix& transform, bool to_mask, bool force_separate) {
  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  const bool separate = shadow_with_text_ == 0 || force_separate;
  const int16_t text_kernel = text_composite_kernel(text_composite_method_);
  const int16_t shadow_kernel = text_composite_kernel(shadow_composite_method_);
  return text_placement_detail::each_contour(
      *this, DTPoint{0.0f, 0.0f}, true, [&](DTShape* contour, const DTPlacementMap& map) {
        if (separate)
          return render_placed_shape(converter, contour, text_composite_method_, &map, transform,
                                     destination, clip, to_mask, false);
        return render_placed_shape_prepared(
            converter, contour, false, text_kernel, &map, transform, destination, clip,
            shadow_picture_, shadow_picture_area_, shadow_fill_, shadow_opacity_, shadow_kernel);
      });
}

bool CTextPlacement::RenderCoverageAtOrigin(const RasterBitmap& coverage, const IntRect& clip,
                                            const DTMatrix& transform) {
  return RenderCoverage(DTPoint{0.0f, 0.0f}, coverage, clip, transform);
}

// --- Conversion to vector shapes ---------------------------------------------------------------

int32_t CTextPlacement::ConvertToShapes(TextShapeTarget* target) {
  if (target == nullptr) return 0;
  const uint32_t method_bits =
      (uint32_t(uint16_t(text_composite_method_)) << kDTShapeMethodShift) & kDTShapeMethodMask;
  for (uint32_t g = 0; g < glyphs_.count(); ++g) {
    CPlacedGlyph* glyph = glyphs_[g];
    const DTPlacementMap map = RigidGlyphMap(*glyph, DTPoint{0.0f, 0.0f});
    for (DTShape* contour : glyph->Contours()) {
      contour->flags = (contour->flags & ~kDTShapeMethodMask) | method_bits;
      target->AddContour(contour, &map, glyph->Code());
    }
  }
  return 0;
}

int32_t CTextPlacement::ConvertShadowToShapes(TextShapeTarget* target) {
  if (target == nullptr) return 0;
  const uint32_t method_bits =
      (uint32_t(uint16_t(shadow_composite_method_)) << kDTShapeMethodShift) & kDTShapeMethodMask;
  for (uint32_t g = 0; g < glyphs_.count(); ++g) {
    CPlacedGlyph* glyph = glyphs_[g];
    const DTPlacementMap map = RigidGlyphMap(*glyph, shadow_offset_);
    for (DTShape* contour : glyph->Contours()) {
      // The contour is the text's own: what the shadow borrows is given back.
      const uint32_t flags = contour->flags;
      const uint32_t fill = contour->fill_colour;
      const float opacity = contour->fill_opacity;
      contour->flags = (flags & ~kDTShapeMethodMask) | method_bits;
      contour->fill_colour = shadow_fill_;
      contour->fill_opacity = shadow_opacity_;
      target->AddContour(contour, &map, glyph->Code());
      contour->flags = flags;
      contour->fill_colour = fill;
      contour->fill_opacity = opacity;
    }
  }
  return 0;
}

// --- Setters ----------------------------------------------------------------------------------

bool CTextPlacement::SetFont(CFont* font) {
  font_ = font;
  for (CPlacedGlyph* glyph : glyphs_)
    if (!glyph->IsLineBreak()) glyph->SetFont(font);
  arm_outline_alert();
  return Layout();
}

bool CTextPlacement::SetTracking(float t) {
  tracking_ = t;
  return Layout();
}

bool CTextPlacement::SetLeading(float l) {
  leading_ = l;
  return Layout();
}

int32_t CTextPlacement::SetOpacity(float o) {
  text_opacity_ = o;
  for (CPlacedGlyph* glyph : glyphs_) glyph->SetContourOpacity(o);
  return 0;
}

void CTextPlacement::SetFill(const uint32_t* fill) {
  for (CPlacedGlyph* glyph : glyphs_) glyph->SetFill(fill);
  text_fill_ = fill != nullptr ? *fill : 0;
}

bool CTextPlacement::SetMarkerMode(uint8_t m) {
  if (owner_ != nullptr) owner_->InvalidateRect(GetOriginMarkerBounds());
  marker_setting_ = m;
  if (owner_ != nullptr) owner_->InvalidateRect(GetOriginMarkerBounds());
  return true;
}

// --- Caret and selection ----------------------------------------------------------------------

void CTextPlacement::RestartBlink() {
  caret_shown_ = 1;
  next_blink_ = TickCount() + 34;
}

void CTextPlacement::SetCaret(uint32_t index) {
  if (index > glyphs_.count()) index = glyphs_.count();
  selection_start_ = selection_end_ = index;
  UpdateCaretPosition();
}

void CTextPlacement::SetSelection(uint32_t start, uint32_t end) {
  const uint32_t n = glyphs_.count();
  selection_start_ = start > n ? n : start;
  selection_end_ = end > n ? n : end;
  UpdateCaretPosition();
}

void CTextPlacement::GetSelection(uint32_t* start, uint32_t* end) const {
  *start = selection_start_;
  *end = selection_end_;
}

// --- The one-time outline alert -----------------------------------------------------------------

bool outline_alert_armed() {
  return text_placement_detail::g_outline_alert_armed;
}
void arm_outline_alert() {
  text_placement_detail::g_outline_alert_armed = true;
}
void disarm_outline_alert() {
  text_placement_detail::g_outline_alert_armed = false;
}
