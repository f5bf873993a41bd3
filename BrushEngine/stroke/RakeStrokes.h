// Rake strokes: a row of bristles across the stroke direction, like the teeth
// of a rake. The bristles sit at evenly spaced angles around a circle; only
// those within the contact angle of the stroke direction touch the paper, and
// each is offset across the stroke by its contact coordinate.
//
// Each bristle is a sub-stroke of ordinary classic dabs: the stroke core
// calls begin_rake_stroke at the stroke's start and rake_to_point for every
// further point instead of its own dab spacing. Angles are radians x 65536
// (pi = 205888). Main thread only; the dab plots may open parallel regions
// of their own.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

struct brush_variant;
struct stroke_context;
struct stroke_point;

// The stroke-angle slot before a stroke has a direction: 100.0 in 16.16,
// past any angle a stroke can have.
inline constexpr int32_t kNoDirection = 100 << 16;
inline constexpr int kRakeBristleCount = 30;
inline constexpr int32_t kRakePi = 205888;
inline constexpr int32_t kRakeHalfPi = 102944;
inline constexpr int32_t kRakeTwoPi = 411776;

// One bristle's painting state at a point.
struct rake_bristle_state {
  int32_t x = 0, y = 0;          // 16.16
  int32_t point_values[6] = {};  // time, pressure, tilt, bearing, wheel, rotation
  uint8_t in_contact = 0;
  // 16.16: the rake width at stroke start, then the size (first word) of the
  // pen the bristle's last dab used.
  int32_t size = 0;
  int32_t grain = 0;    // 16.16
  int32_t opacity = 0;  // 16.16
  // The speed (16.16 pixels) handed to the animators with the last dab: 10.0
  // at touch-down, then the bristle's move between two input points.
  int32_t spacing = 0;
  EnginePixel colour = 0;
};

struct rake_bristle {
  rake_bristle* next = nullptr;  // ring of one stroke's bristles
  rake_bristle* previous = nullptr;
  uint8_t started = 0;
  uint8_t carry_valid = 0;
  float angle = 0.0f;  // place on the circle, 0 .. 2 pi x 65536
  float carry = 0.0f;  // pixels x 65536 to the next dab
  rake_bristle_state current;
  rake_bristle_state previous_state;
  EnginePixel base_colour = 0;
};

// Allocates the table of 30 bristles (engine start-up); true when it exists.
bool alloc_rake_table();
// The table (null before alloc_rake_table) and the accumulated turn.
rake_bristle* get_rake_bristles();
int32_t get_rake_turn();

// Places n bristles (1..30) evenly on the circle and links them into one ring.
// False for a count outside the table.
bool place_rake_bristles(int32_t n);

// Turns the rake with the stroke: unwraps direction `a` against the previous
// one, adds turn x the change to the accumulated turn (kept in [-pi, pi]).
// `turn` 0 leaves the accumulated turn alone.
void rake_turn_step(int32_t a, float turn);
// Clears the previous direction and the accumulated turn (stroke start).
void reset_rake_turn();

// The rake's settings at a point.
struct rake_settings {
  float bristle_scale = 1.0f;
  float radius = 1.0f;
  float contact_angle = 1.5707964f;
  uint8_t pressure_radius = 0;
  uint8_t soft_edges = 0;  // bit 0x20 of behavior-flags
  float grain = 1.0f;
  float opacity = 1.0f;
};

// A bristle at a point of direction `a`: in contact, grain and opacity (16.16)
// and position across the stroke from (x, y).
struct rake_contact {
  bool in_contact = false;
  int32_t grain = 0, opacity = 0;
  int32_t x = 0, y = 0;
  int32_t contact = 0;  // the contact coordinate, +-pi/2 at the contact edge
};
// No bristle touches when the contact width is 0 (zero pressure or a contact
// angle of 0).
rake_contact rake_bristle_contact(const rake_bristle& bristle, const rake_settings& s, int32_t x,
                                  int32_t y, int32_t a, int32_t pressure);

// The rake settings of a variant.
rake_settings rake_settings_of(const brush_variant& v);

// Stroke start of a "Rake" variant: places the variant's "njitter" bristles
// (at most 30) on the circle, chooses the stroke colour (the averaged clone
// source under the point, the paint under it mixed toward the dab colour by
// "resat", or the dab colour) and gives every bristle that colour, jittered
// when the colour variability is active. Calls the host's stroke-start
// notification unless the context says the undo is prepared already.
void begin_rake_stroke(const stroke_point* point, const stroke_context* context);
// Every further point: turns the rake, finds each bristle's contact and
// place, touches down bristles that start to paint and paints each touching
// bristle's sub-stroke of dabs from its previous place. Each dab hands the
// animators, the pen choice and the colour steps a stroke_segment: its interpolated point,
// the unit direction of the bristle's move and, as the speed, the length of
// that move (16.16 pixels, the distance the bristle covered between the two
// input points: the scale the classic path's speed has). The time values of
// the points take no part, so samples with equal or falling times paint as
// any others.
void rake_to_point(const stroke_point* point, const stroke_context* context);
// The bristles of the stroke in progress (0 before a stroke).
int32_t rake_bristle_count();

// The paint under a point: the stroke layer's pixel (the wet form for a
// "wet" variant, the wet-paint form for the digital-wet and marker pen types,
// 0 read as white there); a fully transparent layer pixel gives the stroke
// canvas's paper colour.
EnginePixel rake_canvas_colour(const stroke_point* point);

// Frees the table and clears the statics (tests).
void reset_rake_for_tests();
