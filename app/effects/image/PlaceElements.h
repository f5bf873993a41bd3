// Place Elements: a cluster of spheres made of spheres, painted with the
// current brush one dab per element. Points are spread over a unit sphere
// by random seeding and mutual repulsion; the same configuration is
// repeated on smaller spheres centred on each point for up to three levels,
// and every point of the last level is an element. The elements are seen
// through a fixed orthographic view from (3, 4, 2), sorted far to near and
// painted with a size factor from their depth (far elements get the small
// dabs) and an opacity factor from their shading.
//
// Reached from "MenuEsoterica|Place_Elements" (entry point
// "place_elements_command") and from the "place_elements" script command
// (record type 261). The record carries the element list itself, so a
// replay paints the same positions in the same order; only the four random
// values of each dab are drawn anew.
//
// Settings live for the run of the application. The element list lives from
// the placement (or the replay) to the end of the painting. A cancelled or
// failed run undoes what it painted and records nothing.
//
// Main thread only; the repulsion step's OpenMP loop gives the same
// positions at any thread count (each point sums its neighbours in order).
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

struct PlaceElementsSettings {
  int16_t niterations = 100;
  int16_t npoints = 53;
  int16_t nlevels = 2;
  float radius_fraction = 1.0f;
  float win_oversizing = 2.5f;
  float ambient_amt = 0.7f;
  int16_t dot_power = 3;
  uint8_t display_iterations = 1;
  int16_t delay_time = 2;  // ticks
  uint8_t cull_interiors = 1;
};
PlaceElementsSettings& place_elements_settings();

// One element: 20 bytes in a record (two int16, four 32-bit fields,
// big-endian). The normal is the unit vector from the element's sphere
// centre to the element.
struct SphereElement {
  int16_t row = 0;
  int16_t column = 0;
  float depth = 0;
  float nx = 0, ny = 0, nz = 0;
};
inline constexpr int32_t kSphereElementBytes = 20;

std::vector<uint8_t> pack_sphere_elements(const std::vector<SphereElement>& list);
// False (the list unchanged) for a size that is not whole elements.
bool unpack_sphere_elements(const uint8_t* bytes, int32_t size, std::vector<SphereElement>* list);

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// The orthographic view onto a target rectangle of `width` x `height`
// pixels whose centre is (cx, cy).
struct PlacementView {
  Vec3 target, forward, right, up;
  double scale_x = 0, scale_y = 0, cx = 0, cy = 0;
  bool valid = false;
};
PlacementView setup_placement_view(Vec3 eye, Vec3 target, Vec3 up, double window_size, int32_t left,
                                   int32_t top, int32_t right, int32_t bottom);
// (column, row, depth); a larger depth lies farther from the eye.
Vec3 project_point(const PlacementView& view, Vec3 p);

// `n` random unit vectors from the generator seeded with the tick count
// (empty for fewer than 4), as floats x, y, z.
std::vector<float> random_sphere_points(int32_t n);
// One repulsion step over `n` points (x, y, z floats) with the given power:
// every point moves from the positions of the previous step, then all are
// normalised.
void relax_sphere_points(int32_t n, float* points, int16_t dot_power);

// The elements of the current settings in the given view, in placement
// order; false when the list could not be had (alert 11 is the caller's).
bool place_sphere_elements(const PlacementView& view, std::vector<SphereElement>* out);

// The number of elements the settings may place, before culling
// (npoints^nlevels, in 64 bits).
int64_t place_elements_bound(const PlaceElementsSettings& s);

// Depth factor and opacity factor (16.16) of each element of a sorted list.
struct PlacedDabFactors {
  int32_t x = 0, y = 0;  // 16.16 target coordinates
  int32_t size = 0;
  int32_t opacity = 0;
};
std::vector<PlacedDabFactors> placed_dab_factors(const std::vector<SphereElement>& sorted,
                                                 float ambient);
// Sorts the list far to near (descending depth).
void sort_sphere_elements(std::vector<SphereElement>* list);

// What the painting handed plot_dab, call by call, for the tests: while a
// list is given every dab appends its factors. Null records nothing.
void record_placed_element_dabs(std::vector<PlacedDabFactors>* into);

// The command: `replay` paints `recorded` (the settings as they are);
// otherwise the dialog, then a new placement.
Status run_place_elements(bool replay, std::vector<SphereElement> recorded = {});

void register_place_elements();
void reset_place_elements_for_tests();

}  // namespace fximage
