// The current pattern and the current library nozzle as the libraries hold
// them: the item chosen (its location in its record file and its name),
// the picture loaded from it, and the pattern's scale and offset; loading an
// item of the current library at the current scale and making it current.
//
// The current pattern picture is the document model's
// (picture_globals().current_pattern), owned here: replacing it releases
// the old one, and the clone source is let go of first when it is that
// picture. The library nozzle is the nozzle item loaded last; the painting
// nozzle built on it (its row buffers, the item counters) is the nozzle
// commands'.
//
// Scales are 16.16 (1.0 = 0x10000); a scaled side is (s * side + 0x8000) >>
// 16, at least 1 and at most 8,191 pixels.
//
// Main thread only. The engine reads the current pattern while a stroke
// paints: nothing here may run during one.
#pragma once

#include <cstdint>
#include <string>

#include "app/materials/LibraryRecordFile.h"
#include "app/materials/NozzleState.h"
#include "app/services/Status.h"

class cruiser;
class picture;
enum class PortfolioKind : uint8_t;

inline constexpr int32_t kUnitScale = 0x10000;
inline constexpr int32_t kLargestScaledSide = 8191;

// Data sources of the pattern and nozzle controls.
inline constexpr int16_t kDataSourceCurrentNozzle = 141;
inline constexpr int16_t kDataSourceCurrentPattern = 144;
inline constexpr int16_t kDataSourceFillPreview = 138;
inline constexpr int16_t kDataSourceFillWith = 181;
inline constexpr int16_t kDataSourceNozzleUseBrushGrid = 232;
inline constexpr int16_t kDataSourceNozzleName = 234;
inline constexpr int16_t kDataSourceNozzleScale = 235;
inline constexpr int16_t kDataSourcePatternColumns = 266;
inline constexpr int16_t kDataSourcePatternName = 268;
inline constexpr int16_t kDataSourcePatternOffset = 269;
inline constexpr int16_t kDataSourcePatternPreview = 270;
inline constexpr int16_t kDataSourcePatternRows = 271;
inline constexpr int16_t kDataSourcePatternScale = 272;
inline constexpr int16_t kDataSourcePatternType = 273;

// The scaled length of a side: rounded half up, kept within 1 .. 8,191.
int32_t scaled_side(int32_t scale, int32_t side);

// The layer resampled into a new plain layer of height x width (its
// attributes kept), the given one released; null (both released) when it
// cannot be made.
picture* scaled_layer_copy(picture* loaded, int32_t height, int32_t width);
// A nozzle item side at a scale: rounded half up, 1 where the product lies
// outside [0x8000, 0x7FFF8000).
int32_t scaled_item_side(int32_t scale, int32_t side);

// The current pattern.
RecordLocation get_current_pattern_key();
// System encoding; empty when none was chosen.
const std::string& get_current_pattern_name();
picture* get_current_pattern_picture();
// Takes the picture (a layer); the one held before is released.
void set_current_pattern_picture(picture* p);
int32_t get_pattern_scale();
void set_pattern_scale_value(int32_t scale);
int32_t get_pattern_offset();
void set_pattern_offset_value(int32_t fraction);
// Stores the scale and publishes it ("Pattern Scale").
void set_pattern_scale(int32_t scale);
// The current pattern's type less one (0 to 2), or 1 without a pattern.
int16_t get_current_pattern_type();
void publish_pattern_type_and_scale();

// The current nozzle as the library holds it.
RecordLocation get_current_nozzle_key();
const std::string& get_current_nozzle_name();
cruiser* get_library_nozzle_picture();
int32_t get_nozzle_scale();
void set_nozzle_scale(int32_t scale);
int32_t get_nozzle_checkout_scale();
void set_nozzle_checkout_scale(int32_t scale);
// The item grid the library nozzle was loaded with.
const NozzleState& library_nozzle_parameters();

// The item `name` of the current pattern library at `key` (block -1: looked
// up by name, first in the first library, then in the user's; the library
// where it was found, or the user's, is then current) made the current
// pattern at the pattern scale. `keep_clone_source` leaves the clone source
// as it is; otherwise the pattern becomes it. The current pattern stays when
// the item does not load, and the status says why.
Status load_library_pattern(const std::string& name, RecordLocation* key, bool keep_clone_source);
// The same for the library nozzle at the nozzle scale.
Status load_library_nozzle(const std::string& name, RecordLocation* key);
// The item at `location` of the current library made current at scale 1.0
// and published; nothing when its record cannot be read.
void select_pattern_by_key(RecordLocation location);
void select_nozzle_by_key(RecordLocation location);
// By name, at scale 1.0.
Status select_pattern_by_name(const std::string& name, bool keep_clone_source);
Status select_nozzle_by_name(const std::string& name);

// "Current Pattern" or "Current Nozzle" told that the item may have changed.
void notify_current_item(PortfolioKind kind);

// Releases the library nozzle (and with it its picture).
void free_library_nozzle();
// Quit: the current pattern and the library nozzle released.
void release_current_pattern_and_nozzle();
void reset_pattern_items_for_tests();
