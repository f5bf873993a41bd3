#include "BrushEngine/DeformableMedia/CWeightsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os/paths.h"

CWeightsGrid::CWeightsGrid()
    : points_{{-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}, {0, 0, 0, 1}} {
  SetUp(kWeightsGridPoints, 2, 0, 200, 0.01);
}

void CWeightsGrid::set_target(double x, double y) {
  target_[0] = x;
  target_[1] = y;
  target_[2] = 0;
  target_[3] = 1;
}

void CWeightsGrid::Evaluate(double* f, double* c, const double* w) {
  double energy = 0;
  double sum = 0;
  double mean[3] = {0, 0, 0};
  for (int j = 0; j < kWeightsGridPoints; ++j) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = points_[j][k] - target_[k];
      d2 += d * d;
      mean[k] += w[j] * points_[j][k];
    }
    energy += w[j] * w[j] * d2;
    sum += w[j];
  }
  double miss = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = mean[k] - target_[k];
    miss += d * d;
  }
  *f = energy;
  c[0] = sum - 1;
  c[1] = miss;
}

grid_weights CWeightsGrid::SolveCell(int i, int k) {
  set_target(double(i - kWeightsGridHalfExtent) / kWeightsGridHalfExtent,
             double(k - kWeightsGridHalfExtent) / kWeightsGridHalfExtent);
  grid_weights w{};
  Solve(w.data());  // the last iterate serves even without convergence
  return w;
}

void CWeightsGrid::Build(weights_table* table) {
  for (int i = 0; i < kWeightsGridCells; ++i) {
    for (int k = 0; k < kWeightsGridCells; ++k) (*table)[size_t(i)][size_t(k)] = SolveCell(i, k);
  }
}

grid_weights weights_grid_lookup(const weights_table& table, double u, double v) {
  constexpr int kLast = kWeightsGridCells - 1;
  const double a = (u + 1) * kWeightsGridHalfExtent;
  const double b = (v + 1) * kWeightsGridHalfExtent;
  // A non-finite place reads the nearest corner's cell rather than an index
  // made of nothing.
  const double fa_floor = std::isfinite(a) ? std::floor(a) : 0.0;
  const double fb_floor = std::isfinite(b) ? std::floor(b) : 0.0;
  const int i0 = int(std::clamp(fa_floor, 0.0, double(kLast)));
  const int k0 = int(std::clamp(fb_floor, 0.0, double(kLast)));
  const int i1 = std::clamp(i0 + 1, 0, kLast);
  const int k1 = std::clamp(k0 + 1, 0, kLast);
  const double fa = std::isfinite(a) ? a - i0 : 0.0;
  const double fb = std::isfinite(b) ? b - k0 : 0.0;
  grid_weights out{};
  for (int j = 0; j < kWeightsGridPoints; ++j) {
    out[size_t(j)] = (1 - fa) * (1 - fb) * table[size_t(i0)][size_t(k0)][size_t(j)] +
                     fa * (1 - fb) * table[size_t(i1)][size_t(k0)][size_t(j)] +
                     (1 - fa) * fb * table[size_t(i0)][size_t(k1)][size_t(j)] +
                     fa * fb * table[size_t(i1)][size_t(k1)][size_t(j)];
  }
  return out;
}

std::string weights_grid_text(const weights_table& table) {
  std::string out = "{\n";
  char number[64];
  for (int i = 0; i < kWeightsGridCells; ++i) {
    out += "{ ";
    for (int k = 0; k < kWeightsGridCells; ++k) {
      out += "{ ";
      for (int j = 0; j < kWeightsGridPoints; ++j) {
        std::snprintf(number, sizeof number, "%3.8f", table[size_t(i)][size_t(k)][size_t(j)]);
        out += number;
        if (j + 1 < kWeightsGridPoints) out += ", ";
      }
      out += k + 1 < kWeightsGridCells ? "}, \n" : " }\n";
    }
    out += i + 1 < kWeightsGridCells ? "}, \n" : " }\n";
  }
  out += "}";
  return out;
}

bool CWeightsGrid::Dump(const weights_table& table, const std::string& path) {
  const std::string text = weights_grid_text(table);
  return bw::platform::WriteFileAtomically(path, text.data(), text.size());
}
