#include "app/brushes/VariantPredicates.h"

#include "BrushEngine/host/BrushVariant.h"

bool variant_uses_grain(const brush_variant& v) {
  if (v.dab_type == 24 || v.dab_type == 25) return false;  // BlendCamelHair, BlendFlat
  const bool candidate = v.dab_type < 5 || (v.dab_type == 13 && v.brush_source == 5);
  if (v.dab_type == 26) return true;  // DigitalOilTool
  if (!candidate) return false;
  switch (v.pen_type) {
    case 1:
    case 2:
    case 3:
    case 11:
    case 13:
    case 15:
    case 16:
    case 19:
    case 20:
    case 23:
    case 28:
    case 29:
    case 36:
      return false;  // methods that ignore the grain
    default:
      return true;
  }
}
