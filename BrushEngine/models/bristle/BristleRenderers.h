// Bristle-family dab renderers.
//
// The bristle, spray, knife and blend brush models paint every stroke point
// as one short straight segment per bristle. Each segment is an
// anti-aliased hairline one pixel thick whose opacity and colour are
// interpolated along it, written tile by tile into the colour plane, the
// depth plane, a mask or the watercolour planes of the target. In pick-up
// mode the same machinery reads instead and returns the coverage-weighted
// average of what lies under the segment.
//
// Threads. A model paints one point with one team (BristleTeam.h):
//
//   lock_bristle_tiles(main context, all segments)      main thread
//   paint_bristles_in_parallel(contexts, count, proc)  the team
//   unlock_bristle_tiles(main context)                  main thread
//
// Every member of the team paints through its own context (indexed by its
// thread number, bounds-checked). Bristles of two threads may cross the
// same pixel, and the order of two blends changes the result, so writes to
// locked tiles are not made while painting: each thread records them per
// segment, and once all are recorded every pixel's writes are applied in
// segment order, by the one thread that owns the pixel. The picture
// therefore comes out byte-identical at any thread count. Pick-ups read the
// picture as it was before the point. A point too small to gain from a team
// is painted the same way on the calling thread, without a region. A model
// whose bristles read before they paint (paint_bristles_reading_first)
// records nothing: all read first, then each thread paints a stripe of the
// picture it alone writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

// (user data, t 0..1 along the segment, in/out colour, in/out opacity
// 16.16, depth pass): may change a row's colour and opacity.
using bristle_row_colour_proc_t = void (*)(void* user_data, float t, EnginePixel* colour,
                                           int32_t* opacity, bool depth);

// One recorded write of a point, applied once every segment is painted.
struct BristleWrite {
  void* destination;
  float* wet;
  int32_t weight;  // 0 .. 65535
  EnginePixel colour;
  uint32_t sequence;  // segment number within the point
  uint8_t kind;       // see BristleRenderers.cpp
  uint8_t depth;
};

// Aligned to a cache line: the contexts of one team sit side by side and
// each is written for every segment its thread paints.
struct alignas(64) bristle_paint_context {
  uint32_t* result = nullptr;
  IntRect clip{0, 0, 0, 0};    // writable pixels of the current tile, tile coordinates
  IntRect bounds{0, 0, 0, 0};  // the target's pixel bounds
  EnginePixel* pixels = nullptr;
  float* wet_view = nullptr;
  uint8_t mask_in_top_byte = 0;
  uint8_t* mask_view = nullptr;
  PaintTarget* target = nullptr;
  PaintTarget* canvas = nullptr;
  void* row_user_data = nullptr;
  bristle_row_colour_proc_t row_colour_callback = nullptr;
  float sum_red = 0, sum_green = 0, sum_blue = 0;
  float sum_weight = 0, sum_depth = 0, sum_mask = 0;
  const float* previous_segment = nullptr;  // start x, y, end x, y
  QDRect lock_rect{0, 0, 0, 0};
  PlaneRequest lock_request{};

  // Set by lock_bristle_tiles: the picture row and column about which each
  // of its segments lies (INT32_MIN for one that paints nothing), from which
  // a team splits the point into bands of rows (or columns).
  std::vector<int32_t> segment_rows;
  std::vector<int32_t> segment_columns;

  // The picture columns (with `owned_columns`, else rows) owned_lo ..
  // owned_hi - 1 are the only ones this context writes: a team painting a
  // point in place gives each band its own stripe.
  int32_t owned_lo = INT32_MIN, owned_hi = INT32_MAX;
  bool owned_columns = true;

  // Set by paint_bristles_in_parallel while the context paints a point:
  // `deferred_lists` lists of writes, one for each band of the team, the
  // band that owns a row in `row_owners` (rows from `row_owners_top`;
  // without it, bands by address), and the segment being painted.
  std::vector<BristleWrite>* deferred = nullptr;
  int32_t deferred_lists = 0;
  const uint8_t* row_owners = nullptr;
  int32_t row_owners_top = 0;
  int32_t row_owners_count = 0;
  uint32_t sequence = 0;

  // Set by paint_bristles_reading_first while the context reads a point's
  // bristles: the point's locked tiles, set up once for the pick-ups, which
  // each pick-up then takes instead of looking its tiles up again.
  // (BristleRenderers.cpp's PointTiles)
  const void* point_tiles = nullptr;
  // Set there too while a bristle is read: the segment its point was boxed
  // with and that box, which a pick-up along the same segment takes rather
  // than work it out again. (BristleRenderers.cpp's KnownBox)
  const void* known_box = nullptr;
  // Set by the painting in place while the context reads or paints a
  // point: what the point's painting reads of the engine, taken as it was
  // posted. (BristleRenderers.cpp's PointRule)
  const void* point_rule = nullptr;
};

void init_bristle_paint_context(bristle_paint_context* context);

// The target kind of a segment: 4 with the depth flag, 2 when the stroke
// edits a channel or mask, 1 on a watercolour layer, else 0.
int16_t bristle_target_kind(const bristle_paint_context* context, bool depth);

// A pass over bristles begin .. end - 1 (slice `slice` of the pass); see
// run_bristle_slices.
using bristle_slice_proc_t = void (*)(void* user, int32_t begin, int32_t end, int32_t slice);
// A model's preparation of bristles `bristles[begin]` .. `bristles[end - 1]`
// (begin .. end - 1 themselves when `bristles` is null), slice `slice` of
// the pass: a team may deal a point's bristles to its slices by where they
// lie rather than by number.
using bristle_prepare_proc_t = void (*)(void* user, const int32_t* bristles, int32_t begin,
                                        int32_t end, int32_t slice);
// Runs `proc` over bristles 0 .. count - 1: in slices on the standing team
// (BristleTeam.h) for a large point, else in one call on the calling thread.
// Each call must touch only its own bristles' records, in no order with the
// others', so that the result is the same however the slices are run.
// Main thread, outside a region.
void run_bristle_slices(int32_t count, bristle_slice_proc_t proc, void* user);

// Locks, and saves for undo, the tiles under the union box of `count`
// bristle records (each starting with four floats: start x, y, end x, y),
// `record_size` bytes apart, and notes the row of each in the context for
// the paint_bristles_in_parallel that follows (same segments, same order).
// `prepare`, when given, runs over every record before its box is worked
// out (it may move the segment), slices of a large point on the team: it
// must touch only the records of its slice and keep no order between them.
void lock_bristle_tiles(bristle_paint_context* context, const void* records, int32_t count,
                        size_t record_size, bool depth, bristle_prepare_proc_t prepare = nullptr,
                        void* prepare_user = nullptr);
void unlock_bristle_tiles(bristle_paint_context* context);

// The pixel box ({left, top, right, bottom}, right and bottom exclusive) a
// hairline can touch, clipped to `bounds`; empty (right <= left) when the
// segment has no extent along its major axis or misses the bounds.
IntRect segment_box(const bristle_paint_context* context, float x0, float y0, float x1, float y1);

// Paints (or with `pickup` reads) one segment; opacities 1.0 = full, colours
// Pixels or, with `depth`, depth values. Returns false only for a pick-up
// that read no pixel. With `locked` the tiles come from lock_bristle_tiles.
bool paint_bristle_segment(bristle_paint_context* context, float x0, float y0, float a0,
                           EnginePixel c0, float x1, float y1, float a1, EnginePixel c1,
                           IntRect* dirty, bool pickup, bool depth, bool locked);

int32_t render_bristle_tile(PlaneRequest* request, PlaneTileView* view);
int32_t render_bristle_tile_unlocked(PlaneRequest* request, PlaneTileView* view);

// One segment of the point: (user data, the thread's context, segment
// number, the thread's dirty rectangle).
using bristle_segment_proc_t = void (*)(void* user_data, bristle_paint_context* context,
                                        int32_t index, IntRect* dirty);
// Runs proc for segments 0 .. count - 1 by one team, member i painting
// through contexts[i] (members beyond context_count do not paint),
// then applies the recorded writes in segment order and merges the dirty
// rectangles into `dirty`; on the calling thread through contexts[0]
// instead when a team would not pay for itself here (BristleTeamChoice.h).
// Main thread, between lock and unlock. Only segments painted with `locked`
// are deferred; unlocked painting by a team writes at once and is
// not independent of the thread count.
void paint_bristles_in_parallel(bristle_paint_context* const* contexts, int32_t context_count,
                                int32_t count, bristle_segment_proc_t proc, void* user_data,
                                IntRect* dirty);
// One bristle's segment of a point as the reading pass of
// paint_bristles_reading_first leaves it for the painting pass (of the
// colour, not the depth): what paint_bristle_segment is given, and the
// bristle's last segment (start x, y, end x, y) for the joint correction.
struct bristle_segment {
  float x0 = 0, y0 = 0, a0 = 0, x1 = 0, y1 = 0, a1 = 0;
  EnginePixel c0 = 0, c1 = 0;
  float previous[4] = {0, 0, 0, 0};
  bool has_previous = false;
  bool paints = false;  // false: the bristle paints nothing at this point
};
// A bristle's reading pass: (user data, the thread's context, bristle
// number, its segment to paint). It may read the picture (pick-ups) and
// change its own bristle's records, nothing else. Where the point's
// records are boxed (lock_and_paint_bristles_reading_first), its pick-ups
// lie within two pixels of its record's segment box (a joint's move): a
// slice may be read before the rest of the point is boxed, on the tiles
// locked under that much around its own boxes.
using bristle_read_proc_t = void (*)(void* user_data, bristle_paint_context* context, int32_t index,
                                     bristle_segment* out);
// As paint_bristles_in_parallel, for a model whose bristles read the
// picture before they paint and whose painting depends on nothing it reads
// meanwhile: `read` runs for every bristle first (shared out by bristle),
// and then the segments are painted in place, in bristle order, a stripe
// of the picture's columns or rows each band (split from the rows and
// columns lock_bristle_tiles noted), so that no write is recorded and every
// pixel is written by one thread in segment order: the picture is the one
// paint_bristles_in_parallel paints, at any thread count. Main thread,
// between lock and unlock (segments painted `locked`).
void paint_bristles_reading_first(bristle_paint_context* const* contexts, int32_t context_count,
                                  int32_t count, bristle_read_proc_t read, void* user_data,
                                  IntRect* dirty);
// lock_bristle_tiles (colour, not depth) and paint_bristles_reading_first of
// one point, the team chosen once for both: a point a team reads has its
// boxes (and `prepare`) worked out in the reading jobs' slices, each on the
// member that then reads those bristles, which may be dealt to the slices
// by where the last point painted them. Unlock with unlock_bristle_tiles.
void lock_and_paint_bristles_reading_first(bristle_paint_context* const* contexts,
                                           int32_t context_count, const void* records,
                                           int32_t count, size_t record_size,
                                           bristle_prepare_proc_t prepare, void* prepare_user,
                                           bristle_read_proc_t read, void* user_data,
                                           IntRect* dirty);
// lock_and_paint_bristles_reading_first and unlock_bristle_tiles of one
// point, for a model whose set-up of its next point reads no picture: a
// team's point may return with its last stripes still painting and its
// tiles locked. The next such point of the same contexts may then be
// posted before those stripes end, its boxes and `prepare` run by the
// helpers done with theirs; its tiles are locked, and its bristles read,
// only once they have ended. They are finished, and the tiles let go, by
// finish_bristles_behind, which every call here that locks or paints makes
// first, and which any other writer or reader of a picture and the end of
// the stroke reach through finish_painting_behind (PaintTargets.h). The
// picture and the dirty rectangle are those of the point painted at once;
// the contexts must stay until it is finished.
// Main thread, outside a region.
void paint_bristle_point_behind(bristle_paint_context* const* contexts, int32_t context_count,
                                const void* records, int32_t count, size_t record_size,
                                bristle_prepare_proc_t prepare, void* prepare_user,
                                bristle_read_proc_t read, void* user_data, IntRect* dirty);
void finish_bristles_behind();
// A point's stripes are painting behind (tests).
bool bristles_painting_behind();
// Points posted, boxed and set up while the last point's stripes still
// painted, so far (tests).
int64_t bristle_points_posted_behind_last();
// Tests: with `always`, every point with more than one context is painted by
// a team, however small or however the last teams fared, and the team's
// helpers are asked for every point; with `paced` too, the helpers are
// asked as the team's pace decides (bristle_team::HelperPace), as in a
// stroke.
void use_bristle_teams_always_for_tests(bool always, bool paced = false);
// Tests: forgets what points cost so far and the always switch.
void reset_bristle_teams_for_tests();

// The per-pixel paint rule (also used by the rendered brush and the spray
// and airbrush models); weight 0 .. 65792.
EnginePixel blend_bristle_pixel(EnginePixel colour, EnginePixel destination, int32_t weight,
                                bool depth);
uint8_t lerp_byte(uint8_t new_byte, uint8_t destination, int32_t weight);
// f 0..255 toward a; with `packed` the whole word as one integer.
EnginePixel lerp_pixel(EnginePixel a, EnginePixel b, int32_t f, bool packed);
// Moves each 10-bit density of the word toward D[channel] by weight / 65536.
uint32_t deposit_pigment(EnginePixel colour, uint32_t word, int32_t weight);
// A colour's densities D[channel] (red, green, blue) as deposit_pigment
// looks them up, once for the many deposits of one colour; not `found`
// when the table cannot be had (a deposit then leaves the word).
struct pigment_densities {
  int64_t channel[3] = {0, 0, 0};
  bool found = false;
};
pigment_densities densities_of_pigment(EnginePixel colour);
// deposit_pigment of the colour whose densities `d` are.
inline uint32_t deposit_pigment_densities(const pigment_densities& d, uint32_t word,
                                          int32_t weight) {
  if (!d.found) return word;
  // Each density moves toward the brush colour's by the weight, as the
  // watercolour dab method lays it. Adding the brush density at every write
  // instead piles up the many overlapping bristle and droplet writes of one
  // stroke until every channel saturates: a red wash showed black.
  const int64_t w = weight < 0 ? 0 : weight > 0x10000 ? 0x10000 : weight;
  uint32_t out = 0;
  // Red in bits 20-29, green 10-19, blue 0-9; each field clamped to 1023.
  for (int i = 0; i < 3; ++i) {
    const int field_shift = 20 - 10 * i;
    const int64_t density = int64_t((word >> field_shift) & 0x3FF);
    const int64_t moved = density + (((d.channel[i] - density) * w) >> 16);
    out |= uint32_t(moved < 0 ? 0 : moved > 1023 ? 1023 : moved) << field_shift;
  }
  return out;
}
