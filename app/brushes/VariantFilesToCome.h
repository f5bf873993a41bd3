// Calls of the brush library into the parts of this area that are not
// built yet: the variant file reader, the variant loading and activation,
// the category data file, the method pop-ups and the brush script records.
//
// Until each lands, its definition in VariantFilesToCome.cpp answers "not
// present" (false) or does nothing, and its callers go on without it; the
// change that builds one removes its definition there.
#pragma once

#include <cstdint>
#include <string>

struct brush_variant;

// The current variant named in a category's "CategoryData.xml"; false when
// there is none (or no reader).
bool read_category_current_variant(const std::string& library_folder, const std::string& category,
                                   std::string* variant);
// Reads the variant's file of the current category (user location first)
// into `record`; false leaves it as it was.
bool open_and_parse_variant(const std::string& variant, brush_variant* record);
// Makes item n (1-based) of the variant selector current: reads, activates
// and records it; false when it could not.
bool load_variant_at_index(int16_t n);
// Prepares the engine and the controls for the variant just read.
void activate_current_variant(bool flag);
// Whether the variant paints with the paper grain.
bool variant_uses_grain(const brush_variant& variant);
// Adds the current brush to the brush tracker list "main" when it exists.
void track_current_brush();
