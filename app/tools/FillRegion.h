// The region of a fill: one bit per target pixel, the test that decides
// whether a pixel belongs to the region, the two region searches (one
// through the shared scanline seed fill, one with a span stack of its own)
// and the one-pixel growth the antialiased fill is made over.
//
// The target's pixels are read through callbacks, so the searches serve the
// paint bucket on a layer, the canvas or a mask channel alike.
//
// Main thread only; one fill at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quarn::Brushwerk::Tools {

// {top, left, bottom, right}, bottom and right exclusive.
struct FillRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const FillRect&) const = default;
};

// How a pixel is matched against the seed.
enum class FillMatchKind : int16_t {
  kExact = 1,        // the same colour (channel targets: the same value)
  kColourRange = 2,  // the colour-range test (colour targets only)
  kThreshold = 3,    // top byte above the mask threshold
  kSameTopByte = 4,  // top byte equal to the seed's
  kDistance = 5,     // colour (or top-byte) distance within the match limit
};

// The fill's target.
struct FillTarget {
  int32_t width = 0;
  int32_t height = 0;
  // The current mask channel is filled (its values are matched).
  bool channel_target = false;
  // A layer clicked on a transparent area: every pixel read is replaced by
  // its transparency-map entry, so all non-opaque pixels look alike.
  bool transparent_seed = false;
  // The target's colour pixel, and (channel targets) the channel's value.
  uint32_t (*read_colour)(void* context, int32_t x, int32_t y) = nullptr;
  uint32_t (*read_channel)(void* context, int32_t x, int32_t y) = nullptr;
  // The colour-range test of the colour selection (kColourRange).
  bool (*colour_in_range)(void* context, uint32_t pixel) = nullptr;
  void* context = nullptr;
};

struct FillMatch {
  FillMatchKind kind = FillMatchKind::kExact;
  int32_t limit = 0;      // the match limit: tolerance + feather
  uint8_t threshold = 0;  // the mask threshold byte
  FillRect limit_rect;    // the search stays inside it
};

// (|dred| + |dgreen| + |dblue|) / 3.
int32_t colour_distance(uint32_t a, uint32_t b);
// |top byte of a - top byte of b|.
int32_t transparency_distance(uint32_t a, uint32_t b);
// The transparency map: (255 - t) << 24 for t = 1..255, mid-grey for 0.
// It is read from a table of 256 entries, rebuilt when marked dirty: in
// groups of four from {255, 254, 253, 252} << 24, each group four less than
// the one before, and entry 0 then mid-grey (0x808080).
uint32_t transparency_map_entry(uint8_t top_byte);
const uint32_t* transparency_map_table();
void mark_transparency_map_dirty();
// The mask value a colour gives: its luminance, (30 r + 59 g + 11 b + 50) / 100.
uint8_t colour_luminance(uint32_t colour);
// The bit of x in a bitmap row (0x80 >> x % 8).
bool bitmap_bit_set(const uint8_t* row, int32_t x);

// Where a fill pass gets its source and puts its pixels (target
// coordinates; runs of n pixels starting at x on row y).
struct FillRowWriter {
  // The fill source's run.
  void (*source_row)(void* context, int32_t x, int32_t y, int32_t n, uint32_t* out) = nullptr;
  // Writes the colour of each pixel, keeping the target's top bytes.
  void (*write_colour)(void* context, int32_t x, int32_t y, int32_t n,
                       const uint32_t* pixels) = nullptr;
  // Writes whole pixels.
  void (*write_pixels)(void* context, int32_t x, int32_t y, int32_t n,
                       const uint32_t* pixels) = nullptr;
  // Writes mask-channel bytes.
  void (*write_channel)(void* context, int32_t x, int32_t y, int32_t n,
                        const uint8_t* bytes) = nullptr;
  void* context = nullptr;
};

// Where the colour selection puts what the region selects: the selection
// value of a pixel's colour, and a run of mask bytes (target coordinates).
struct FillSelectionWriter {
  uint8_t (*selection_value)(void* context, uint32_t pixel) = nullptr;
  void (*write_mask)(void* context, int32_t x, int32_t y, int32_t n,
                     const uint8_t* bytes) = nullptr;
  void* context = nullptr;
};

class FillRegion {
 public:
  // Entries of the span stack per block.
  static constexpr size_t kSpanBlockEntries = 1000;
  // A search still running this many ticks after it began shows progress.
  static constexpr uint32_t kSearchProgressTicks = 120;

  // A clear bitmap for the target; false when it cannot be had.
  bool allocate(const FillTarget& target);
  void release();

  bool marked(int32_t x, int32_t y) const;
  void mark(int32_t x, int32_t y);
  // An unmarked pixel that matches the seed.
  bool inside(int32_t x, int32_t y) const;

  // Region searches from (x, y), marking the region. The limit rectangle is
  // held to the target first. search_by_colour answers seed_fill's result
  // (-1 when cancelled or out of memory; what was marked stays marked).
  int32_t search_by_colour(int32_t x, int32_t y, const FillMatch& match);
  void span_fill(int32_t x, int32_t y, const FillMatch& match);
  // Grows the region by one pixel within the limit rectangle's columns and
  // rows, and its bounds by 2 where they are not at the edge.
  void dilate(const FillRect& limit);
  // Writes the fill source over every marked pixel: colour targets get its
  // colour (whole opaque pixels after a transparent seed), channel targets
  // its luminance. False when a row buffer cannot be had.
  bool fill_hard(const FillRowWriter& writer) const;
  // Colour targets: the source mixed into each marked pixel by how close
  // its colour is to the seed's: fully within the tolerance, fading over
  // the feather, and (with antialias) by distance on the region's edge.
  // False when a row buffer cannot be had.
  bool fill_soft(const FillRowWriter& writer, int32_t tolerance, int32_t feather,
                 bool antialias) const;
  // Colour targets, mask-threshold mode: each marked pixel takes the source
  // scaled by its own top byte (255: the source itself), made opaque.
  // `whole` writes whole pixels (a layer without the transparency lock),
  // otherwise the colour is written and the top bytes kept.
  bool fill_by_threshold(const FillRowWriter& writer, bool whole) const;

  // Colour selection: marks every pixel of `area` (held to the target)
  // whose colour the colour-range test accepts, connected or not.
  void mark_by_colour_range(const FillRect& area);
  // Colour selection: every marked pixel's colour, through the selection
  // lookup, into the mask, run by run. False when a row buffer cannot be
  // had or the writer is incomplete.
  bool apply_to_selection(const FillSelectionWriter& writer) const;

  const FillRect& bounds() const { return bounds_; }
  uint32_t seed_colour() const { return seed_colour_; }
  size_t row_bytes() const { return row_bytes_; }
  const uint8_t* row(int32_t y) const { return bitmap_.get() + size_t(y) * row_bytes_; }
  // A span block could not be had: entries were dropped.
  bool span_memory_failed() const { return span_memory_failed_; }
  size_t greatest_span_depth() const { return greatest_depth_; }
  // The most span blocks a search may hold; 0 for no limit.
  void set_span_block_limit(size_t blocks) { block_limit_ = blocks; }

 private:
  struct Span {
    int16_t left, right, parent_left, parent_right, y, dy;
  };
  uint32_t read(int32_t x, int32_t y, bool colour) const;
  void set_up_seed(int32_t x, int32_t y, const FillMatch& match);
  void push(int32_t l, int32_t r, int32_t pl, int32_t pr, int32_t y, int32_t dy);
  bool pop(Span* out);
  void push_child_spans(int32_t dy, int32_t pl, int32_t pr, int32_t l, int32_t r, int32_t y);
  bool cancelled() const;
  bool poll_search();
  void end_search();

  FillTarget target_;
  std::unique_ptr<uint8_t[]> bitmap_;
  size_t row_bytes_ = 0;
  FillRect bounds_;
  FillMatch match_;
  uint32_t seed_colour_ = 0;
  uint32_t seed_top_byte_ = 0;
  std::vector<std::unique_ptr<Span[]>> blocks_;
  size_t depth_ = 0;
  size_t greatest_depth_ = 0;
  size_t block_limit_ = 0;
  bool span_memory_failed_ = false;
  uint32_t callbacks_ = 0;
  uint32_t search_start_ = 0;  // ticks
  bool progress_shown_ = false;
};

}  // namespace Quarn::Brushwerk::Tools
