// Layout of a placed text at 36 units to the em: glyphs along the baseline
// by advance, pair kerning and tracking (both added in 16.16 steps, as the
// stored layouts were made), lines one leading apart, then each line moved
// sideways so that its left end, centre or right end lies on the origin.
#include <omp.h>

#include <cassert>
#include <new>

#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "rip/MemoryBlocks.h"

namespace text_layout_detail {

// Shown once per font change when a character has no outline.
constexpr int16_t kNoOutlineAlert = 164;

// trunc(v x 36) / 65536 of a 16.16 value: the steps of kerning and tracking.
float em_step(int32_t fixed) {
  return float(int64_t(fixed) * 36) / 65536.0f;
}

// The pen matrix of a glyph built at `pen`: 36 units to the em.
void pen_matrix(DTPoint pen, int32_t out[6]) {
  out[0] = 0x240000;
  out[1] = 0;
  out[2] = 0;
  out[3] = 0x240000;
  out[4] = dt_float_to_fixed_truncated(pen.x);
  out[5] = dt_float_to_fixed_truncated(pen.y);
}

}  // namespace text_layout_detail

bool CTextPlacement::Layout() {
  using namespace text_layout_detail;
  // The font's walk and the glyph arrays are main-thread only.
  assert(!omp_in_parallel());
  pen_ = line_start_ = caret_point_ = origin_;
  uint16_t previous_code = kLineBreakCode;
  CFont* previous_font = nullptr;
  const int32_t t = dt_float_to_fixed_truncated(tracking_);
  const float pitch = leading_ * kLayoutEm;
  for (CPlacedGlyph* glyph : glyphs_) {
    glyph->ClearOutline();
    if (previous_code != kLineBreakCode)
      pen_.x += em_step(glyph_pair_kerning(previous_font, previous_code, glyph->Code()));
    glyph->SetPosition(pen_);
    previous_font = glyph->Font();
    if (glyph->IsLineBreak()) {
      line_start_.y += pitch;
      pen_ = line_start_;
    } else {
      int32_t matrix[6];
      pen_matrix(pen_, matrix);
      if (glyph->BuildOutline(glyph->Code(), matrix)) {
        pen_.x += glyph->GetAdvance() + em_step(t);
      } else if (outline_alert_armed()) {
        report_failure(Status::alert(kNoOutlineAlert));
        disarm_outline_alert();
      }
    }
    caret_point_ = pen_;
    glyph->SetContourOpacity(text_opacity_);
    glyph->SetFill(&text_fill_);
    glyph->MarkBoundsStale();
    previous_code = glyph->Code();
  }
  ComputeBounds(&bounds_);
  DTRect changed;
  if (!AlignLines(&changed)) return false;
  UpdateCaretPosition();
  return true;
}

bool CTextPlacement::AlignLines(DTRect* changed) {
  empty_float_rect(changed);
  const uint32_t n = glyphs_.count();
  if (n == 0) return true;
  float anchor = 0.0f;
  uint32_t start = 0;
  while (start <= n) {
    uint32_t end = start;
    while (end < n && !glyphs_[end]->IsLineBreak()) ++end;
    if (end > start) {
      CPlacedGlyph* first = glyphs_[start];
      CPlacedGlyph* last = glyphs_[end - 1];
      switch (alignment_) {
        case kTextAlignLeft:
          anchor = first->GetPosition().x;
          break;
        case kTextAlignCentre:
          anchor = 0.5f * (first->GetPosition().x + last->GetPosition().x + last->GetAdvance());
          break;
        case kTextAlignRight:
          anchor = last->GetPosition().x + last->GetAdvance();
          break;
        default:
          break;  // the previous line's anchor stands
      }
      const float dx = origin_.x - anchor;
      if (dx != 0.0f) {
        for (uint32_t i = start; i < end; ++i) union_float_rect(changed, glyphs_[i]->GetBounds());
        // The break that ends the line moves with it, so the caret after
        // it keeps its place relative to the line.
        const uint32_t moved_end = end < n ? end + 1 : end;
        for (uint32_t i = start; i < moved_end; ++i)
          if (!glyphs_[i]->Translate(DTPoint{dx, 0.0f})) return false;
        for (uint32_t i = start; i < end; ++i) union_float_rect(changed, glyphs_[i]->GetBounds());
      }
    }
    if (end >= n) break;
    start = end + 1;
  }
  if (!float_rect_is_empty(*changed)) ComputeBounds(&bounds_);
  UpdateCaretPosition();
  return true;
}

bool CTextPlacement::SetAlignment(uint8_t a) {
  // The origin handle: a cross of arms 3 and half-thickness 0.5 screen
  // units at the layout origin.
  auto handle_bounds = [this]() {
    float sx = 1.0f;
    float sy = 1.0f;
    GetInverseScale(&sx, &sy);
    DTRect r;
    empty_float_rect(&r);
    const DTRect arms[2] = {{origin_.x - 0.5f * sx, origin_.y - 3.0f * sy, origin_.x + 0.5f * sx,
                             origin_.y + 3.0f * sy},
                            {origin_.x - 3.0f * sx, origin_.y - 0.5f * sy, origin_.x + 3.0f * sx,
                             origin_.y + 0.5f * sy}};
    for (DTRect arm : arms) {
      dt_matrix_apply_rect(transform_, &arm);
      union_float_rect(&r, arm);
    }
    return r;
  };
  const DTRect before = handle_bounds();
  if (curve_ != nullptr) curve_->SetAlignment(a);
  alignment_ = a;
  DTRect changed;
  if (!AlignLines(&changed)) return false;
  if (owner_ != nullptr) {
    owner_->InvalidateRect(before);
    owner_->InvalidateRect(handle_bounds());
  }
  return true;
}

void CTextPlacement::SetOrigin(DTPoint p) {
  params_.tx = double(p.x);
  params_.ty = double(p.y);
  dt_matrix_from_params(&transform_, params_);
  ResetGlyphBounds();
  origin_ = line_start_ = pen_ = caret_point_ = DTPoint{0.0f, 0.0f};
  selection_start_ = selection_end_ = glyphs_.count();
}

void CTextPlacement::UpdateCaretPosition() {
  const uint32_t n = glyphs_.count();
  if (n == 0) {
    caret_point_ = pen_ = origin_;
    selection_start_ = selection_end_ = 0;
    return;
  }
  if (selection_start_ >= n) {
    const CPlacedGlyph* last = glyphs_[n - 1];
    if (last->IsLineBreak()) {
      caret_point_ = DTPoint{origin_.x, line_start_.y};
    } else {
      caret_point_ =
          last->GetPosition() + DTPoint{last->GetAdvance() + tracking_ * kLayoutEm, 0.0f};
    }
  } else {
    caret_point_ = glyphs_[selection_start_]->GetPosition();
  }
  pen_ = caret_point_;
}

void CTextPlacement::ComputeBounds(DTRect* out) {
  empty_float_rect(out);
  for (CPlacedGlyph* glyph : glyphs_) union_float_rect(out, glyph->GetBounds());
}

void CTextPlacement::ResetGlyphBounds() {
  for (CPlacedGlyph* glyph : glyphs_) glyph->MarkBoundsStale();
}

bool CTextPlacement::AppendGlyphCode(uint16_t code) {
  auto* glyph = new (std::nothrow) CPlacedGlyph(this);
  if (glyph == nullptr && release_spare_memory()) glyph = new (std::nothrow) CPlacedGlyph(this);
  if (glyph == nullptr) return false;
  const bool line_break = code == kLineBreakCode;
  const uint32_t no_fill = 0;
  glyph->Init(this, code, line_break ? nullptr : font_, line_break ? &no_fill : &text_fill_);
  if (!glyphs_.append(glyph)) {
    delete glyph;
    return false;
  }
  return true;
}

bool CTextPlacement::SetGlyphCodes(const uint16_t* codes, uint32_t count) {
  DeleteGlyphs();
  for (uint32_t i = 0; i < count; ++i)
    if (!AppendGlyphCode(codes[i])) return false;
  selection_start_ = selection_end_ = glyphs_.count();
  return Layout();
}
