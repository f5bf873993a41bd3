#include "app/brushes/VariantFilesToCome.h"

// Each definition below stands for a part not built yet and says so: no
// file is read, nothing is made current, nothing is recorded.

bool read_category_current_variant(const std::string&, const std::string&, std::string*) {
  return false;  // no category data reader yet
}

bool open_and_parse_variant(const std::string&, brush_variant*) {
  return false;  // no variant file reader yet
}

bool load_variant_at_index(int16_t) {
  return false;  // needs the variant file reader
}

void activate_current_variant(bool) {}

bool variant_uses_grain(const brush_variant&) {
  return false;  // no method table of grain use yet
}

void track_current_brush() {}  // no brush tracker yet
