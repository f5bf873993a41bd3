#include "app/brushes/BrushControlPredicates.h"

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"

bool variant_uses_grain(const brush_variant& v) {
  if (v.dab_type == kDabBlendCamelHair || v.dab_type == kDabBlendFlat) return false;
  const bool candidate =
      is_classic_dab_type(v.dab_type) || (v.dab_type == kDabRendered && v.brush_source == 5);
  if (v.dab_type == kDabDigitalOilTool) return true;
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
