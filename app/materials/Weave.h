// Weaves: fill patterns drawn the way a hand weaver writes a draft. The
// warp threading (the shaft each warp end goes through), the weft treadling
// (the treadle pressed for each pick), the tie-up (the shafts each treadle
// raises), a colour per end and per pick and the sizes of threads and gaps;
// the four sequences are pattern expressions (PatLang.h).
//
// A weave expands its four expressions into codes, builds a drawdown (one
// bit per crossing, set where the warp is on top) and renders flat (a cell
// is the warp's or the weft's colour) or shaded (threads with shadows over
// the background). The drawdown is built once per fill: one bit row per
// treadle, copied per pick, so a pixel costs a bit test and a look-up, and
// runs of one colour within a cell are written as runs.
//
// A stored weave is a 6,420-byte 'WEAV' resource, big-endian in the file
// and converted by the resource type's flipper (foundation/VXFlippers.h).
// Loading validates what the drawdown and the renderer index with: every
// expression must yield at least one thread, threading codes must lie
// inside the 32-shaft tie-up and treadling codes below the treadle count,
// and threads must be at least a pixel wide; a weave that fails is refused
// with its reason and the current weave stays.
//
// The module owns the current weave; fills use it through the fill-source
// protocol: weave_fill_begin once, weave_fill_row for any rows in any
// order, weave_fill_end once. Main thread only; never replace the current
// weave while a fill runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/Status.h"

inline constexpr uint32_t kWeaveItemType = 0x57454156;     // 'WEAV'
inline constexpr uint32_t kWeaveLibraryType = 0x515A575A;  // 'QZWZ'
inline constexpr uint32_t kWeaveIconType = 0x515A5749;     // 'QZWI'
inline constexpr size_t kWeaveResourceBytes = 6420;
// The tie-up's room: shafts and treadles.
inline constexpr int32_t kWeaveTieUpSize = 32;
// The expressions as stored: 1,024 bytes with the terminating zero.
inline constexpr size_t kWeaveTextBytes = 1024;

enum WeaveStyle : int16_t { kWeaveFlat = 1, kWeaveShaded = 2 };

// The rectangle a fill or render covers (bottom and right exclusive).
struct WeaveRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};

// One side of the cloth: the warp (ends, across) or the weft (picks, down).
struct WeaveSide {
  std::string threading_text;  // the warp threading or the weft treadling
  std::string colour_text;
  std::vector<uint8_t> codes;  // 0-based shafts or treadles
  int32_t repeat = 0;          // the length of the expanded threading
  std::vector<uint8_t> colour_codes;
  std::vector<uint32_t> colours;  // one pixel per colour code
};

struct WeaveRecord {
  uint8_t changed = 1;
  std::string name;  // at most 31 characters
  int16_t style = kWeaveFlat;
  int16_t reserved = 3;  // stored and loaded, never drawn with
  int16_t warp_width = 2, warp_gap = 1, weft_height = 2, weft_gap = 1;
  WeaveSide warp, weft;
  int32_t ends_to_render = 0, picks_to_render = 0;
  int16_t shaft_count = 8, treadle_count = 8;
  // Row t, byte s non-zero: treadle t raises shaft s.
  std::array<std::array<uint8_t, kWeaveTieUpSize>, kWeaveTieUpSize> tie_up{};
  uint32_t background = 0x80808080u;
  // The colour keys: a placeholder, then one key per palette entry (the key
  // at position k names entry k - 1).
  std::array<char, 256> colour_keys{};
  std::array<uint32_t, 256> palette{};

  // The drawdown cache: `rows` picks of `columns` ends, bit j of a row in
  // byte j / 8 under 0x80 >> (j % 8), rows `row_bytes` apart (whole 32-bit
  // words).
  int32_t drawdown_rows = 0, drawdown_columns = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> drawdown;
};

// A default weave: a twill of black warp and white weft on 8 shafts and 8
// treadles, threads 2 pixels wide with 1-pixel gaps; expanded.
std::unique_ptr<WeaveRecord> new_weave();
void dispose_weave(std::unique_ptr<WeaveRecord>& weave);

// Expands the four expressions into codes and colours and rebuilds the
// drawdown; the weave is left as it was when any expression fails or
// yields what cannot be drawn (see the header).
Status expand_weave(WeaveRecord& weave);
// Builds the drawdown for the weave's ends and picks to render; false when
// it cannot be allocated (the weave then has none).
bool build_drawdown(WeaveRecord& weave);
// Renders `rect` (pattern coordinates) into `pixels`, `stride` pixels a row,
// enlarging the drawdown first when it is too small. Only the rectangle's
// pixels are written; a style other than flat or shaded writes nothing.
void render_weave(WeaveRecord& weave, const WeaveRect& rect, uint32_t* pixels, int32_t stride);

// The 'WEAV' block of a weave (big-endian, as stored) and a weave from one
// (a default weave overwritten field by field, then expanded).
std::vector<uint8_t> weave_to_resource(const WeaveRecord& weave);
Result<std::unique_ptr<WeaveRecord>> weave_from_resource(const uint8_t* data, size_t size,
                                                         const std::string& name);

// The current weave (null: none).
WeaveRecord* current_weave();
void set_current_weave(std::unique_ptr<WeaveRecord> weave);

// The fill-source protocol over the current weave. Begin remembers the
// fill's rectangle as the pattern's origin and builds the drawdown for it;
// without a weave it sets the sticky cancel flag and answers false, as it
// does when the drawdown cannot be allocated.
bool weave_fill_begin(int16_t top, int16_t left, int16_t bottom, int16_t right);
// n pixels of row v from column h (the fill's coordinates).
void weave_fill_row(int32_t v, int32_t h, int32_t n, uint32_t* out);
void weave_fill_end();

void reset_weave_for_tests();
