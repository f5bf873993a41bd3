#include "app/text/PlacedGlyph.h"

#include "app/text/TextPlacement.h"

int32_t outline_move_to(const TVXFloatPoint&, int32_t, void*) {
  return 0;
}
int32_t outline_line_to(const TVXFloatPoint&, void*) {
  return 0;
}
int32_t outline_quad_to(const TVXFloatPoint&, const TVXFloatPoint&, void*) {
  return 0;
}
int32_t outline_cubic_to(const TVXFloatPoint&, const TVXFloatPoint&, const TVXFloatPoint&, void*) {
  return 0;
}
int32_t outline_close_path(void*) {
  return 0;
}
const TVXGlyphCallbacks& outline_collector_callbacks() {
  static const TVXGlyphCallbacks callbacks{};
  return callbacks;
}
void outline_collector_finish(OutlineCollector*) {}

CPlacedGlyph::CPlacedGlyph(CTextPlacement* owner) : owner_(owner) {}
CPlacedGlyph::~CPlacedGlyph() = default;
void CPlacedGlyph::Init(CTextPlacement*, uint16_t, CFont*, const uint32_t*) {}
bool CPlacedGlyph::BuildOutline(uint16_t, const int32_t[6]) {
  return false;
}
void CPlacedGlyph::ClearOutline() {}
bool CPlacedGlyph::Translate(DTPoint) {
  return true;
}
void CPlacedGlyph::SetFill(const uint32_t*) {}
void CPlacedGlyph::SetContourOpacity(float) {}
DTRect CPlacedGlyph::GetBounds() {
  return bounds_;
}
