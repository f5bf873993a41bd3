#include "app/brushes/VariantPredicates.h"

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"

bool variant_uses_grain(const brush_variant& v) {
  if (v.dab_type == 24 || v.dab_type == 25) return false;  // BlendCamelHair, BlendFlat
  const bool candidate = v.dab_type < 5 || (v.dab_type == 13 && v.brush_source == 5);
  if (v.dab_type == 26) return true;  // DigitalOilTool
  if (!candidate) return false;
  switch (v.pen_type) {
    case kPenFlatOverwrite:
    case kPenOpacity:
    case kPenSubtractive:
    case kPenCloneOpacity:
    case kPenCloneFlatOverwrite:
    case kPenEraser:
    case kPenMaskColorize:
    case kPenRemoveDensity:
    case kPenIncreaseDensity:
    case kPenWetRemoveDensity:
    case kPenFrisket:
    case kPenFlatFrisket:
    case kPenDigitalWetRemoveDensity:
      return false;  // methods that ignore the grain
    default:
      return true;
  }
}
