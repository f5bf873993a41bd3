// The one way the cursor is set: SetCursorById turns a cursor id into a
// cursor resource of the application ('CURS' plain, 'crsr' colour), loads
// each once and keeps it for the run, tints colour cursors with a painting
// colour, and can be frozen so a long operation keeps its cursor. Before a
// change it lets the current tool take down its on-canvas feedback (drawn
// where the cursor is), except for id 155, the brush outline cursor.
// Main thread only.
#pragma once

#include "platform/toolbox/cursor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

inline constexpr int32_t kArrowCursorId = -1;
inline constexpr int32_t kCrossCursorId = 2;
inline constexpr int32_t kWatchCursorId = 4;
inline constexpr int32_t kModalRefusedCursorId = 154;
inline constexpr int32_t kBrushOutlineCursorId = 155;

// A plain cursor record.
struct PlainCursor {
  uint16_t data[16] = {};
  uint16_t mask[16] = {};
  int16_t hot_v = 0;
  int16_t hot_h = 0;
};

struct CursorColorEntry {
  uint16_t value = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};

// A colour cursor: its one-bit form, and a pixel map with a colour table
// whose size field is the number of entries less one.
struct ColorCursor {
  PlainCursor plain;
  bool has_pixel_map = false;
  int16_t pixel_size = 0;  // bits per pixel: 1, 2, 4 or 8
  int16_t row_bytes = 0;
  int16_t size_field = -1;  // the colour table's count less one
  std::vector<CursorColorEntry> table;
  std::vector<uint8_t> pixels;  // 16 rows of row_bytes
};

// Where cursors come from; tests install their own. Null results mean no
// such resource.
struct CursorLoaders {
  std::unique_ptr<PlainCursor> (*plain)(int32_t id) = nullptr;
  std::unique_ptr<ColorCursor> (*colour)(int32_t id) = nullptr;
};
// The application resources' 'CURS' and 'crsr' readers.
CursorLoaders ResourceCursorLoaders();

class CursorCache {
 public:
  PlainCursor arrow;  // the system arrow, copied in at toolbox start-up
  bool frozen = false;

  // The record for the id, never null: a missing cursor is the arrow (and
  // is asked for only once).
  const PlainCursor* GetPlainCursor(int32_t id);
  // The colour cursor of the id, or null; a missing one is asked for again
  // on the next request.
  ColorCursor* GetColorCursor(int32_t id);

  void SetLoaders(const CursorLoaders& loaders) { loaders_ = loaders; }

 private:
  CursorLoaders loaders_ = ResourceCursorLoaders();
  std::map<int32_t, const PlainCursor*> plain_;
  std::map<int32_t, ColorCursor*> colour_;
  std::vector<std::unique_ptr<PlainCursor>> plain_store_;
  std::vector<std::unique_ptr<ColorCursor>> colour_store_;
};

// The cache, created on first use with the arrow copied in.
CursorCache* GetCursorCache();

// `tint`, when given, is 0xRRGGBB (blue in the low byte).
void SetCursorById(int32_t id, bool use_colour, const uint32_t* tint);
void set_arrow_cursor();
void set_wait_cursor();
void set_cursor_frozen(bool frozen);
// Recolours the first entry that is not white (the table's last entry is
// never looked at). Nothing without a pixel map or with a size field <= 0.
void tint_color_cursor(ColorCursor* cursor, uint32_t pixel);

void reset_cursor_cache_for_tests();
