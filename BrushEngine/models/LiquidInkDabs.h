// Liquid-ink dabs: circular soft dabs painted into a liquid-ink layer, whose
// depth plane holds the ink amount per pixel as a float (-0.5 empty) and
// whose wet plane holds the ink colour. A dab deposits, erases or softens
// ink and deposits or softens colour, in the combinations of the variant's
// liquid-ink type; softening blurs a scratch copy of the dab's area with a
// separable multi-scale blur. paint_liquid_ink_dab paints one dab;
// step_liquid_ink_segment places dabs at even spacing along a bristle's path.
//
// Threads: step_liquid_ink_segment may run in the bristle models' parallel
// regions. Each bristle carries its own random generator, so the dabs do not
// depend on which thread paints them; scratch memory is the calling
// thread's. Bristles whose dabs overlap must not be painted by two threads
// at once (rows are written back whole). Undo preparation runs on the main
// thread before painting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

struct stroke_point;

// The variant's liquid-ink type: what a dab does to the ink and its colour.
enum class LiquidInkType : int16_t {
  kInkPlusColor = 1,
  kInkOnly = 2,
  kColorOnly = 3,
  kSoftenInkPlusColor = 4,
  kSoftenInkOnly = 5,
  kSoftenColorOnly = 6,
  kResist = 7,
  kErase = 8,
  kPresoftenedInkPlusColor = 9,
};

struct liquid_ink_dab {
  float centre_x = 0, centre_y = 0;
  float radius = 0;
  float softness = 0;
  float strength = 0;
  uint8_t resist = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
  float inner_radius = 0, outer_radius = 0;
  float inner_radius_squared = 0, outer_radius_squared = 0;
  float fade_scale = 0;
  QDRect pixel_rect{0, 0, 0, 0};
  QDRect clip_rect{0, 0, 0, 0};
};

void setup_liquid_ink_dab(liquid_ink_dab* dab, const PaintTarget* layer);

struct blur_image {
  uint8_t owned = 0;
  int16_t height = 0, width = 0;
  void* data = nullptr;   // height x width floats or Pixels
  void* spare = nullptr;  // as many again
};
void blur_float_image(blur_image* image, float level);
void blur_pixel_image(blur_image* image, float level);

void deposit_ink(PaintTarget* layer, const liquid_ink_dab* dab);
void erase_ink(PaintTarget* layer, const liquid_ink_dab* dab);
void soften_ink(PaintTarget* layer, const liquid_ink_dab* dab, float level);
void deposit_ink_color(PaintTarget* layer, const liquid_ink_dab* dab, EnginePixel colour,
                       float opacity);
void soften_ink_color(PaintTarget* layer, const liquid_ink_dab* dab, float level, float opacity);

// The empty rectangle of the dab procedures.
inline constexpr QDRect kEmptyInkRect{32767, 32767, -32768, -32768};

QDRect paint_liquid_ink_dab(PaintTarget* layer, float centre_x, float centre_y, float radius,
                            EnginePixel colour, float opacity);

// A bristle's path state: the stored position and fourth value, the
// distance to its next dab and its own random generator (Park-Miller
// state, 1 .. 2^31 - 2; seeded by the model).
struct liquid_ink_bristle_state {
  float x = 0, y = 0;
  float fourth = 0;
  float carry = 0;
  int32_t random_state = 1;
};
struct liquid_ink_bristle {
  float scale = 1.0f;
  float amount = 1.0f;
};
// `point` holds the new point's eight 16.16 values (x, y, -, pressure-like
// fourth value, ...); `record` is the stroke point handed to the animator.
// The bristle's opacity runs from `opacity_from` at its stored position to
// `opacity_to` at the new point, each dab taking the value where it lies.
// `spacing` is the bristle's feature size in pixels, which sizes its dabs and
// so their spacing (a dab radius times the variant's advance apart); the
// bristle models give the variant's "feature-size", 0.1 for 0.
void step_liquid_ink_segment(PaintTarget* layer, liquid_ink_bristle_state* state,
                             const int32_t point[8], const stroke_point* record,
                             const liquid_ink_bristle* bristle, float opacity_from,
                             float opacity_to, float spacing, EnginePixel colour, QDRect* out);

void prepare_liquid_ink_undo_for_dab(PaintTarget* layer, float centre_x, float centre_y,
                                     float radius);

// The dabs of one bristle point, kept: between these two calls (main thread,
// outside any parallel region, the undo prepared before the first step) the dabs the
// bristles place on `layer` that read nothing but the pixels they write
// (the types that do not soften) are kept rather than painted, and
// paint_liquid_ink_batch paints them: by the team in row bands when they
// cover enough pixels, each band applying every dab in order to its own
// rows, so each pixel meets the same dabs in the same order as on one
// thread. A caller whose dabs read the picture (a clone source) keeps none.
// With `paint_behind`, a point whose bristles the team steps (below) is
// left to paint behind: its dabs wait, stepped, for the next point's team,
// which paints them in row bands while it steps its own bristles (the
// calling thread painting one band), and leaves them painting when the
// calling thread returns: a band starts once the bands of the point
// before on its rows are done, not once all of them are. They are painted
// before anything else reads or writes a picture (they are the dab runs'
// kept model work, PaintTargets.h), at finish_painting_behind, when a batch
// of another layer or without painting behind begins, and when a dab is
// painted or the undo prepared in another way; the batch keeps none of its
// dabs meanwhile.
void begin_liquid_ink_batch(PaintTarget* layer, bool paint_behind = false);
// Steps bristles 0 .. count - 1 of an open batch's point, `step(user, i)`
// placing bristle i's dabs (through step_liquid_ink_segment) and returning
// the rectangle it painted; returns their union. When every dab they place
// is kept and a bristle's dabs depend on nothing but its own state, the
// team steps slices of the bristles, each slice's dabs kept apart and
// painted after the slices before it, and then, in the same team point
// (one wake of the helpers), paints them in row bands: the batch is then
// left empty. The dabs and their order are those of stepping the bristles
// one after another, which is done otherwise. `step` must then read and
// write nothing another bristle's step writes. A batch begun to paint
// behind (begin_liquid_ink_batch) leaves its dabs to the next point, the
// last point's bands perhaps still painting: `step` and `user` are done
// with when this returns.
using liquid_ink_step_proc = QDRect (*)(void* user, int32_t bristle);
QDRect step_liquid_ink_bristles(int32_t count, liquid_ink_step_proc step, void* user);
void paint_liquid_ink_batch();
// Points whose bristles a team stepped so far (diagnostics, tests).
int64_t liquid_ink_steps_taken_by_teams();
// Points whose dabs a team painted so far (diagnostics, tests).
int64_t liquid_ink_batches_painted_by_teams();
// `records` as for lock_bristle_tiles: each starts with four floats
// (previous x, y, new x, y), `record_size` bytes apart. With a batch open
// on `layer` the copies' pixels are left to the batch, which makes them
// before it paints a dab: step_liquid_ink_bristles shares them out among
// the team when the team steps the bristles (among its slices, or, when the
// point is left painting behind, among those done with their bands first).
void prepare_liquid_ink_undo_for_bristles(PaintTarget* layer, const void* records, int32_t count,
                                          size_t record_size, float radius);
// The same for the point whose batch begin_liquid_ink_batch opens next on
// `layer` (main thread): the last point, when it paints behind on the same
// layer, is not waited for, and the copies' pixels are made by that batch
// before any of its dabs is painted, after the last point's dabs when
// those may reach a copy's tile.
void prepare_liquid_ink_undo_ahead(PaintTarget* layer, const void* records, int32_t count,
                                   size_t record_size, float radius);

// At most this many dabs per segment.
inline constexpr int32_t kMaxInkDabsPerSegment = 10001;
// The radius of a bristle's dabs without a feature size: the least that
// reaches a pixel's sample point wherever the dab's centre lies (half the
// diagonal of a pixel, and a hair more).
inline constexpr float kSmallestPaintingInkRadius = 0.7072f;
