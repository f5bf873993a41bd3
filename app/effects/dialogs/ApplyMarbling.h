// Apply Marbling: the target dragged by rake passes, as a comb drags paint
// floating on a bath. A step's tines run along x (horizontal) or y, `spacing`
// apart (a fraction of the extent across the rake), pull the paint along
// the rake by pull x ln(sin) of the distance to the nearest tine, and may
// wave (waviness in tine spacings, wavelength a fraction of the extent along
// the rake, phase in periods). Each output pixel (at its centre) is mapped
// back through the steps, last to first, and the target is sampled there
// from a copy of its rows: nearest (quality 1), bilinear (2), or, where the
// map stretches, a grid of up to 8 x 8 nearest (3) or bilinear (4) samples
// averaged. Byte 3 is kept. A step of pull 0 and no wave maps every point to
// itself, so an empty drag leaves the picture as it was.
//
// A record holds the recipe's steps and the quality, and plays exactly
// those: it never takes whatever recipe happens to be current. The wave
// table is
// indexed within its 8192 entries even at the far edge (a = 1), and a
// wavelength of 0 makes no wave rather than no numbers.
//
// Script: "apply_marbling spacing %10.5f offset %10.5f pull %10.5f waviness
// %10.5f wavelength %10.5f phase %10.5f quality %d horizontal|vertical",
// record type 61 {spacing, offset int32 16.16, horizontal int16, pull,
// waviness, wavelength, phase int32 16.16, quality int16}, 36 bytes,
// needing a document. A recipe of n > 1 steps ends that line with "steps
// n" and gives each further step a line "  step spacing .. phase ..
// horizontal|vertical"; its record grows by 26 bytes a step {spacing,
// offset, horizontal int16, pull, waviness, wavelength, phase}, so the
// header's length tells how many steps follow the first. The command runs
// each step as the record stores it (16.16), so a replay is the run.
//
// The menu's entry runs the dialog (MarblingDialog.h) with the application's
// recipe (MarblingRecipes.h) first.
// Main thread only (a row's pixels are shared among an OpenMP team).
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

// Entry 175 of string table 1.
inline constexpr int16_t kMarblingProgressEntry = 175;

struct MarblingStep {
  bool horizontal = true;
  float waviness = 0.5f;
  float wavelength = 0.25f;
  float phase = 0.0f;
  float spacing = float(0x2AAB) / 65536.0f;
  float pull = 0.5f;
  float offset = 0.0f;
};

struct MarblingRecipe {
  std::vector<MarblingStep> steps;
  int16_t quality = 1;  // 1..4
};

// The step's tables, as the run prepares them.
struct PreparedStep {
  bool horizontal = true;
  double waviness = 0, spacing = 1, pull = 0, offset = 0;
  std::vector<double> profile;  // T1, 1024 entries
  std::vector<double> wave;     // T2, 8192 entries
};
PreparedStep prepare_marbling_step(const MarblingStep& step);
// (a, b): along and across the rake, fractions 0..1.
void marbling_step_inverse(const PreparedStep& step, double a, double b, double* a_out,
                           double* b_out);

// Marbles the current paint target by the recipe under one undo step and
// records it.
Status do_apply_marbling(const MarblingRecipe& recipe);

// The command's entry: unless replaying, the dialog first (Cancel answers
// cancelled); then the application's recipe.
Status apply_marbling_command(bool replaying);

void register_apply_marbling();
void reset_marbling_for_tests();

}  // namespace bw::effectsdialogs
