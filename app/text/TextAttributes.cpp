#include "app/text/TextAttributes.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/text/FontCache.h"
#include "app/text/FontMenu.h"
#include "app/text/TextLayer.h"
#include "app/text/TextToolSettings.h"

namespace text_attributes_detail {

constexpr int16_t kDefaultFontTable = 3004;
constexpr int16_t kDefaultFontEntry = 2;
constexpr float kDefaultResolution = 72.0f;

QDPoint g_last_position{0, 0};

bool within_tolerance(float a, float b) {
  return std::fabs(a - b) <= kSetTolerance;
}

}  // namespace text_attributes_detail

uint32_t current_text_colour() {
  uint32_t main = 0;
  uint32_t background = 0;
  current_colours(&main, &background);
  return main & 0x00FFFFFFu;
}

QDPoint last_text_position() {
  return text_attributes_detail::g_last_position;
}

void set_last_text_position(QDPoint p) {
  text_attributes_detail::g_last_position = p;
}

void reset_text_attributes_for_tests() {
  text_attributes_detail::g_last_position = QDPoint{0, 0};
}

TextAttributes::TextAttributes(text_cruiser* owner_layer, canvas* owner_picture,
                               const void* owner_view)
    : layer(owner_layer), picture(owner_picture), view(owner_view) {
  // 3 differs from every value the setter below is given, so the placement
  // hears of the first alignment.
  alignment = 3;
  curveStyle = 0;
  font = text_interface_font();
  textColor = current_text_colour();
  shadowColor = 0;
  // Making the layout loads the font's outlines, which can take a while.
  set_document_cursor(kBusyCursor);
  placement = create_text_placement(this, font, &textColor, &baseline);
  if (placement == nullptr) {
    failed = 1;
    set_document_cursor(kArrowCursor);
    return;
  }
  placement->SetShadowFill(shadowColor);
  laidOutText = TVXStringUTF8();
  aspect = 0.5f;
  fontFlag = 0;
  font = nullptr;
  leading = 1.0f;
  pointSize = 0.0f;
  opacity = 1.0f;
  pixelSize = 0.0f;
  angle = 0.0f;
  slant = 0.0f;
  tracking = 0.0f;
  compositeMethod = 0;
  blur = 0.0f;
  blurDirection = 0.0f;
  SetAlignment(0);
  auxFlag = 1;
  shadowState = 0;
  shadowOpacity = 1.0f;
  shadowCompositeMethod = 0;
  shadowBlur = 0.0f;
  shadowBlurDirection = 0.0f;
  directionalBlur = 0;
  shadowDirectionalBlur = 0;
  // The font chosen in the text tool's font menu, else the default font.
  const std::string chosen = Quarn::Brushwerk::Text::font_menu_entry_name();
  if (chosen.empty() || SetFontByName(TVXStringUTF8(chosen)) != 1) {
    const TVXStringUTF8 name =
        localized_string_or(text_attributes_detail::kDefaultFontTable,
                            text_attributes_detail::kDefaultFontEntry, "DejaVu Sans");
    if (SetFontByName(name) < 0) report_failure(Status::alert(kTextAlertCannotApply));
  }
  CenterPositionOnLayer();
  SetPointSize(text_point_size_for_new_layer());
  SetAspect(0.5f);
  if (shadowOffset[0] != 4 || shadowOffset[1] != 4) SetShadowOffsetPixels(4, 4);
  textVariant = 0;
  shadowVariant = 0;
  shadowColor = 0;
  editShadowSet = 0;
  set_document_cursor(kArrowCursor);
}

TextAttributes::~TextAttributes() {
  if (placement != nullptr) {
    placement->DeleteGlyphs();
    delete placement;
    placement = nullptr;
  }
}

// --- Text -----------------------------------------------------------------------------------

bool TextAttributes::SetText(const TVXStringUTF8& t) {
  if (t == text) return false;
  text = t;
  Relayout();
  return true;
}

bool TextAttributes::Relayout() {
  if (text == laidOutText || placement == nullptr) return false;
  DTRect changed = placement->GetEditBounds();
  std::vector<uint16_t> codes;
  codes.reserve(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) codes.push_back(uint16_t(text.CharAt(i)));
  // Every glyph goes and the whole text comes back in one layout: the same
  // result as deleting and typing it glyph by glyph, without laying out
  // the text once per character.
  placement->DeleteGlyphs();
  const bool ok = placement->SetGlyphCodes(codes.data(), uint32_t(codes.size()));
  placement->RefreshBounds();
  TextEdited();
  // A text the placement could not hold entirely is not claimed as laid out.
  if (ok) laidOutText = text;
  union_float_rect(&changed, placement->GetEditBounds());
  invalidate_text_float_rect(this, changed);
  return true;
}

void TextAttributes::TextEdited() {
  TVXStringUTF8 t;
  for (uint32_t i = 0; i < placement->GlyphCount(); ++i)
    t.AppendUniChar(char16_t(placement->Glyph(i)->Code()));
  laidOutText = t;
  Invalidate();
}

void TextAttributes::GetFontName(TVXStringUTF8* out) const {
  *out = TVXStringUTF8();
  if (font != nullptr && font->font) font->font->GetFullName(*out);
}

uint32_t TextAttributes::GetGlyphCount() const {
  return placement != nullptr ? placement->GlyphCount() : 0;
}

void TextAttributes::Refresh() {
  if (placement == nullptr) return;
  placement->Layout();
  placement->RefreshBounds();
  placement->RestartBlink();
}

// --- Font -----------------------------------------------------------------------------------

int32_t TextAttributes::SetFont(CFont* f) {
  if (f == nullptr) return -1;
  if (f == font) return 0;
  font = f;
  fontFlag = f->font ? f->font->GetSource() : 0;
  if (placement == nullptr || !placement->SetFont(f)) return -1;
  placement->RefreshBounds();
  return 1;
}

int32_t TextAttributes::SetFontByName(const TVXStringUTF8& name) {
  CFontCache* cache = text_font_cache();
  if (cache == nullptr) return -1;
  // The full name first, so that a face keeps its style; then the family.
  CFont* by_family = nullptr;
  CFont* found = nullptr;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts && found == nullptr; q = q->next) {
    auto* f = static_cast<CFont*>(q);
    if (!f->font) continue;
    TVXStringUTF8 n;
    f->font->GetFullName(n);
    if (n == name) found = f;
    f->font->GetFamilyName(n);
    if (by_family == nullptr && n == name) by_family = f;
  }
  if (found == nullptr) found = by_family;
  int32_t result = 1;
  if (found == nullptr) {
    result = 0;
    if (cache->fonts.next != &cache->fonts) found = static_cast<CFont*>(cache->fonts.next);
  }
  if (SetFont(found) < 0) return -1;
  return result;
}

// --- Size and shape -----------------------------------------------------------------------

float TextAttributes::PointsToUnits() const {
  float r = picture != nullptr ? picture->resolution : 0.0f;
  if (!(r > 0.0f)) r = text_attributes_detail::kDefaultResolution;
  return r / 72.27f * 2.05f / 3.0f;
}

void TextAttributes::ApplyShape() {
  if (placement == nullptr) return;
  const double w = double(pixelSize) * double(aspect) / 12.0;
  const double h = double(pixelSize) * (1.0 - double(aspect)) / 12.0;
  double hs = 1.0;
  double vs = 1.0;
  double size = w;
  if (w < h) {
    hs = w / h;
    size = h;
  } else if (w > 0.0) {
    vs = h / w;
  }
  DTTransformParams p = placement->TransformParams();
  p.scaleX = hs;
  p.scaleY = vs;
  p.scale = size;
  p.shear = double(slant);
  if (curveStyle != 0) {
    p.angle = 0.0;
    // The angle is kept in radians and the baseline takes degrees: converted,
    // so that curved text turns with the layer as straight text does.
    baseline.SetDirectionAngle(float(double(angle) * 180.0 / std::numbers::pi));
  } else {
    p.angle = double(angle);
  }
  placement->SetTransformParams(p);
  placement->ResetGlyphBounds();
  placement->RefreshBounds();
}

bool TextAttributes::SetPointSize(float points) {
  pointSize = points;
  pixelSize = points * PointsToUnits();
  ApplyShape();
  return true;
}

bool TextAttributes::SetPixelSize(float units) {
  pixelSize = units;
  pointSize = units / PointsToUnits();
  ApplyShape();
  return true;
}

bool TextAttributes::SetAspect(float a) {
  aspect = a;
  ApplyShape();
  return true;
}

bool TextAttributes::SetAngle(float radians) {
  angle = radians;
  // The rigid and bend styles turn the text with the baseline's handles.
  if (curveStyle <= 1) ApplyShape();
  return true;
}

bool TextAttributes::SetSlant(float s) {
  slant = s;
  ApplyShape();
  return true;
}

// --- Spacing and alignment -------------------------------------------------------------------

bool TextAttributes::SetTracking(float t) {
  tracking = t;
  if (placement != nullptr && !placement->SetTracking(t))
    report_failure(Status::alert(kTextAlertCannotApply));
  if (placement != nullptr) placement->RefreshBounds();
  return true;
}

bool TextAttributes::SetLeading(float l) {
  leading = l;
  if (placement != nullptr && !placement->SetLeading(l))
    report_failure(Status::alert(kTextAlertCannotApply));
  if (placement != nullptr) placement->RefreshBounds();
  return true;
}

bool TextAttributes::SetAlignment(uint8_t a) {
  if (a == alignment) return false;
  alignment = a;
  const uint8_t told = a <= uint8_t(kTextAlignCentre) ? a : uint8_t(kTextAlignRight);
  if (placement != nullptr) {
    if (!placement->SetAlignment(told)) report_failure(Status::alert(kTextAlertCannotApply));
    placement->RefreshBounds();
  }
  return true;
}

// --- Text set ---------------------------------------------------------------------------------

void TextAttributes::ApplyTextBlur() {
  if (placement == nullptr) return;
  placement->SetTextBlur(directionalBlur != 0 ? 0.0f : blur);
  placement->SetTextDirectionalBlur(directionalBlur != 0 ? blur : 0.0f);
  placement->SetTextBlurDirection(blurDirection);
}

void TextAttributes::ApplyShadowBlur() {
  if (placement == nullptr) return;
  placement->SetShadowBlur(shadowDirectionalBlur != 0 ? 0.0f : shadowBlur);
  placement->SetShadowDirectionalBlur(shadowDirectionalBlur != 0 ? shadowBlur : 0.0f);
  placement->SetShadowBlurDirection(shadowBlurDirection);
}

bool TextAttributes::SetOpacity(float o) {
  if (text_attributes_detail::within_tolerance(o, opacity)) return false;
  opacity = o;
  if (placement != nullptr) {
    placement->SetOpacity(o);
    placement->RefreshBounds();
  }
  return true;
}

bool TextAttributes::SetBlur(float b) {
  if (text_attributes_detail::within_tolerance(b, blur)) return false;
  blur = b;
  ApplyTextBlur();
  return true;
}

bool TextAttributes::SetBlurDirection(float d) {
  if (text_attributes_detail::within_tolerance(d, blurDirection)) return false;
  blurDirection = d;
  ApplyTextBlur();
  return true;
}

bool TextAttributes::SetDirectionalBlur(bool on) {
  if (uint8_t(on ? 1 : 0) == directionalBlur) return false;
  directionalBlur = on ? 1 : 0;
  ApplyTextBlur();
  return true;
}

bool TextAttributes::SetCompositeMethod(int16_t m) {
  if (m == compositeMethod) return false;
  compositeMethod = m;
  if (placement != nullptr) placement->SetTextCompositeMethod(m);
  return true;
}

bool TextAttributes::SetTextColor(uint32_t colour) {
  textColor = colour;
  if (placement != nullptr) placement->SetFill(&textColor);
  return true;
}

// --- Shadow set -------------------------------------------------------------------------------

bool TextAttributes::SetShadowState(uint8_t state) {
  if (state == shadowState) return false;
  shadowState = state;
  if (placement != nullptr) {
    placement->SetShadowOn(state != 0 ? 1 : 0);
    if (state != 0) placement->SetShadowOnly(state == 1 ? 1 : 0);
    placement->UpdateShadowFlags();
  }
  return true;
}

bool TextAttributes::SetShadowOpacity(float o) {
  if (text_attributes_detail::within_tolerance(o, shadowOpacity)) return false;
  shadowOpacity = o;
  if (placement != nullptr) {
    placement->SetShadowOpacity(o);
    placement->RefreshBounds();
  }
  return true;
}

bool TextAttributes::SetShadowBlur(float b) {
  if (text_attributes_detail::within_tolerance(b, shadowBlur)) return false;
  shadowBlur = b;
  ApplyShadowBlur();
  return true;
}

bool TextAttributes::SetShadowBlurDirection(float d) {
  if (text_attributes_detail::within_tolerance(d, shadowBlurDirection)) return false;
  shadowBlurDirection = d;
  ApplyShadowBlur();
  return true;
}

bool TextAttributes::SetShadowDirectionalBlur(bool on) {
  if (uint8_t(on ? 1 : 0) == shadowDirectionalBlur) return false;
  shadowDirectionalBlur = on ? 1 : 0;
  ApplyShadowBlur();
  return true;
}

bool TextAttributes::SetShadowCompositeMethod(int16_t m) {
  if (m == shadowCompositeMethod) return false;
  shadowCompositeMethod = m;
  if (placement != nullptr) placement->SetShadowCompositeMethod(m);
  return true;
}

bool TextAttributes::SetShadowColor(uint32_t colour) {
  shadowColor = colour;
  if (placement != nullptr) placement->SetShadowFill(colour);
  return true;
}

bool TextAttributes::SetShadowOffsetPixels(int16_t v, int16_t h) {
  shadowOffset[0] = v;
  shadowOffset[1] = h;
  if (placement != nullptr) {
    placement->SetShadowOffset(DTPoint{float(h), float(v)});
    placement->RefreshBounds();
  }
  return true;
}

// --- Curve ------------------------------------------------------------------------------------

bool TextAttributes::SetCurveStyle(uint8_t style) {
  if (style == curveStyle) return false;
  const bool straight_changed = (style == 0) != (curveStyle == 0);
  curveStyle = style;
  baseline.SetMode(style);
  if (straight_changed) ApplyShape();
  if (placement != nullptr) {
    placement->ResetGlyphBounds();
    placement->Layout();
    placement->RefreshBounds();
  }
  Invalidate();
  return true;
}

bool TextAttributes::SetCurveCentering(float c) {
  if (!baseline.SetAlignmentValue(c)) return false;
  Refresh();
  return true;
}

void TextAttributes::GetCurveData(uint8_t* out) const {
  baseline.Write(&out);
}

bool TextAttributes::SetCurveData(const uint8_t* bytes, size_t size) {
  const uint8_t* cursor = bytes;
  size_t remaining = size;
  if (!baseline.Read(&cursor, &remaining, false)) return false;
  Refresh();
  Invalidate();
  return true;
}

// --- Position ---------------------------------------------------------------------------------

QDPoint TextAttributes::GetPosition() const {
  const DTPoint anchor = placement != nullptr
                             ? placement->MapPoint(DTPoint{0.0f, 0.0f}, DTPoint{0.0f, 0.0f})
                             : baseline.StartPoint();
  return QDPoint{int16_t(std::floor(anchor.y)), int16_t(std::floor(anchor.x))};
}

void TextAttributes::SetPosition(QDPoint p) {
  if (placement == nullptr) return;
  placement->MoveTo(DTPoint{0.0f, 0.0f});
  placement->SetOriginFromPoint(p);
  placement->RefreshBounds();
}

bool TextAttributes::MovePosition(int32_t dv, int32_t dh) {
  if (dv == 0 && dh == 0) return false;
  const DTPoint start = baseline.StartPoint();
  SetPosition(
      QDPoint{int16_t(int32_t(start.y + float(dv))), int16_t(int32_t(start.x + float(dh)))});
  return true;
}

bool TextAttributes::CenterPositionOnLayer() {
  if (layer == nullptr || placement == nullptr) return false;
  const QDRect& b = layer->bounds;
  const int32_t ch = (int32_t(b.left) + b.right) / 2;
  const int32_t cv = (int32_t(b.top) + b.bottom) / 2;
  const DTPoint anchor = placement->MapPoint(DTPoint{0.0f, 0.0f}, DTPoint{0.0f, 0.0f});
  const auto ah = int32_t(anchor.x);
  const auto av = int32_t(anchor.y);
  if (ch == ah && cv == av) return false;
  return MovePosition(cv - av, ch - ah);
}

DTPoint TextAttributes::GetOrigin() const {
  return placement != nullptr ? placement->GetOrigin() : baseline.StartPoint();
}

void TextAttributes::SetOrigin(DTPoint p) {
  if (placement == nullptr) return;
  placement->CObjectPlacement::SetOrigin(p);
  placement->RefreshBounds();
}

DTPoint TextAttributes::GetShadowOffset() const {
  return placement != nullptr ? placement->GetShadowOffset() : DTPoint{0.0f, 0.0f};
}

void TextAttributes::SetShadowOffset(DTPoint p) {
  if (placement == nullptr) return;
  placement->SetShadowOffset(p);
  placement->RefreshBounds();
}

void TextAttributes::MoveShadowOffsetAndRound(DTPoint v) {
  if (placement == nullptr) return;
  placement->MoveShadowBy(v);
  const DTPoint o = placement->GetShadowOffset();
  shadowOffset[0] = int16_t(std::round(o.y));
  shadowOffset[1] = int16_t(std::round(o.x));
  placement->RefreshBounds();
}

DTRect TextAttributes::GetEditBounds() const {
  DTRect r;
  empty_float_rect(&r);
  if (placement != nullptr) r = placement->GetEditBounds();
  return r;
}

// --- Invalidation -----------------------------------------------------------------------------

void TextAttributes::InvalidateRect(const DTRect& r) {
  invalidate_text_float_rect(this, r);
}

void TextAttributes::Invalidate() {
  invalidate_text_layer(this);
  text_layer_update_bounds(this);
  invalidate_text_layer(this);
}
