// The interpolation weights of the deformable media: for a place (u, v) on
// the brush footprint, in units of the brush radius, five weights of the
// control points (-1, -1), (-1, 1), (1, 1), (1, -1) and (0, 0) that sum to
// 1 and reproduce the place as their weighted average, favouring the
// nearest control points. The weights solve a small constrained problem;
// they are tabulated on a 20 x 20 grid over [-1, 1]^2 (cell (i, k) holds the
// weights of its lower-left corner (i / 10 - 1, k / 10 - 1), rounded to 8
// decimals) and looked up bilinearly.
//
// The program ships the table as constant data (WeightsGridTable.cpp, made
// with CWeightsGrid::Build), so lookups only read constant data and may run
// on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "BrushEngine/DeformableMedia/CSqp.h"

inline constexpr int kWeightsGridPoints = 5;
inline constexpr int kWeightsGridHalfExtent = 10;
inline constexpr int kWeightsGridCells = 2 * kWeightsGridHalfExtent;

using grid_weights = std::array<double, kWeightsGridPoints>;
// [i][k][j]: x cell, y cell, control point.
using weights_table = std::array<std::array<grid_weights, kWeightsGridCells>, kWeightsGridCells>;

class CWeightsGrid : public CSqp {
 public:
  CWeightsGrid();

  // f = sum of w_j^2 |P_j - T|^2; c_0 = sum of w_j - 1; c_1 = |sum of w_j P_j
  // - T|^2 (both equalities; distances over x, y, z).
  void Evaluate(double* f, double* c, const double* w) override;

  // Solves one cell (i, k in 0 .. 19), whatever the solve returns.
  grid_weights SolveCell(int i, int k);
  // Solves every cell into `table`, unrounded (how the shipped table was
  // made; the program does not call it).
  void Build(weights_table* table);
  // Writes `table` as weights_grid_text gives it to the file at `path`
  // (replacing it whole, as every save does); false, with the file as it
  // was, when it cannot be written. A development aid the program does not
  // call.
  static bool Dump(const weights_table& table, const std::string& path = "weightsgrid.txt");

  void set_target(double x, double y);
  const double* control_point(int j) const { return points_[j]; }

 private:
  double target_[4] = {0, 0, 0, 1};
  double points_[kWeightsGridPoints][4];
};

// The shipped table.
const weights_table& weights_grid_table();

// Bilinear lookup at (u, v) in units of the brush radius. Cells clamp to
// 0..19; the fractions are taken after clamping, so beyond the grid the
// lookup extrapolates below and holds the last cell above.
grid_weights weights_grid_lookup(const weights_table& table, double u, double v);
inline grid_weights weights_grid_lookup(double u, double v) {
  return weights_grid_lookup(weights_grid_table(), u, v);
}

// The table as a nested C initialiser, each weight as "%3.8f" (the form
// the shipped values were checked against; a development aid).
std::string weights_grid_text(const weights_table& table);
