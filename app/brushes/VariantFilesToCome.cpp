#include "app/brushes/VariantFilesToCome.h"

#include "BrushEngine/Source/ColourVariability.h"
#include "BrushEngine/Source/DabTransform.h"

// Each definition below stands for a part not built yet and says so: no
// file is read, nothing is made current, nothing is recorded. The variant's
// activation already runs the engine's own refreshes.

bool read_category_current_variant(const std::string&, const std::string&, std::string*) {
  return false;  // no category data reader yet
}

bool open_and_parse_variant(const std::string&, brush_variant*) {
  return false;  // no variant file reader yet
}

bool load_variant_at_index(int16_t) {
  return false;  // needs the variant file reader
}

void activate_current_variant(bool) {
  // Of the activation, only the engine refreshes that loading the variant's
  // engine parameters ends with exist yet: the dab shape's transforms, and
  // the colour variability with the dab-position jitter. The rest (captured
  // dab, plug-ins, clone set-up, control values, pen build) comes with the
  // variant reader.
  update_dab_transform();
  install_colour_variability();
}

bool variant_uses_grain(const brush_variant&) {
  return false;  // no method table of grain use yet
}

void set_method_popups_from_pen_type() {}
void sync_method_popups() {}
void record_current_brush() {}
void track_current_brush() {}  // no brush tracker yet
