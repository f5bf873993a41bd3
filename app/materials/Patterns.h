// Patterns: pictures read as an endless tiling. A picture's wrap state
// (Picture.h: wrap_on, wrap_mode 1 to 3, wrap_shift and two further values)
// makes it one; this file holds the tiling rule, Capture Pattern (a
// rectangle of the canvas or of the current layer made a pattern and added
// to the user's pattern library, through a dialog that previews the
// tiling), Define Pattern (the current document itself made a wrapping
// pattern and the clone source), the current pattern's type and offset,
// and the four script commands "capture_pattern", "define_pattern",
// "toggle_pattern" and "pattern_options".
//
// Tiling, for a tile of W x H pixels and a shift of d pixels: type 1 plain
// tiles; type 2 each row of tiles shifted d pixels sideways against the row
// above; type 3 each column of tiles shifted d pixels down against the
// column to its left. Tile rows (columns) are counted with floor division,
// so the shift goes on steadily across the origin: row -1 of tiles is
// shifted by -d, as row 1 is by d.
//
// The offset fraction f (16.16, 0 to 1.0) gives the shift (f x side +
// 0x8000) >> 16, side the width for type 2 and the height for type 3; type
// 1 has none.
//
// Main thread only. The engine reads the current pattern while a stroke
// paints: nothing here may run during one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

class picture;
struct record_stream;

inline constexpr int16_t kCapturePatternDialog = 39;
// Caution alert asked before a captured pattern replaces one of its name.
inline constexpr int16_t kPatternNameTakenAlert = 131;
inline constexpr int16_t kLibraryLockedMessage = 563;
inline constexpr int16_t kPatternLayerNoMemoryMessage = 249;
inline constexpr int32_t kPreviewSampleSide = 48;
// The name a capture starts with (entry 6 of string table 1).
inline constexpr int16_t kDefaultPatternNameTable = 1;
inline constexpr int16_t kDefaultPatternNameIndex = 6;

enum : int16_t { kPatternRectangular = 1, kPatternRowsShifted = 2, kPatternColumnsShifted = 3 };

// The shift in pixels of a pattern of that type and size at fraction f.
int16_t pattern_offset_pixels(int16_t type, int32_t fraction, int32_t width, int32_t height);

// Where point (x, y) of the endless plane falls in the tile.
struct PatternCell {
  int32_t row = 0;
  int32_t column = 0;
};
PatternCell pattern_cell(int16_t type, int32_t width, int32_t height, int32_t shift, int32_t x,
                         int32_t y);
// `n` pixels of the plane's row y from column x, read from `tile` (width x
// height pixels, rows back to back) in runs along the tile's rows.
void pattern_row(const uint32_t* tile, int32_t width, int32_t height, int16_t type, int32_t shift,
                 int32_t x, int32_t y, int32_t n, uint32_t* out);

// The preview sample of a capture of w x h pixels: the longer side 48, the
// shorter scaled to it, rounded half up.
void preview_sample_size(int32_t w, int32_t h, int32_t* sample_w, int32_t* sample_h);

// Kept from one capture to the next.
struct PatternCaptureSettings {
  int16_t type = kPatternRectangular;
  double half_drop_offset = 0;  // 0 to 1.0
  std::string name;             // system encoding
  picture* source = nullptr;    // not owned; valid during a capture only
  QDRect rect{0, 0, 0, 0};
};
PatternCaptureSettings& pattern_capture_settings();

// Capture Pattern: from a script without the dialog, with the settings as
// they stand. A status with the message that says why nothing was captured;
// cancelled when the user cancelled or there is nothing to capture from.
Status capture_pattern(bool from_script);
// Define Pattern: the current document made a pattern (type 1) and the
// clone source, "define_pattern" recorded. `toggle_pattern` first switches
// a pattern document off again (recording nothing); otherwise as
// define_pattern, recording "toggle_pattern".
void define_pattern(bool same_source_check);
void toggle_pattern(bool same_source_check);

void record_capture_pattern();
// "pattern_options" with the current pattern's type and offset fraction;
// nothing without a current pattern.
void record_pattern_options();
void record_pattern_options_to_session(record_stream* stream);
void set_current_pattern_offset(int32_t fraction);
void set_current_pattern_type(int16_t type_less_one);
// Chooses the item of that name in the main pattern selector (which makes
// it current); nothing for an empty name or one the selector lacks.
void select_pattern_in_selector(const std::string& name);

void register_pattern_commands();
void reset_patterns_for_tests();
