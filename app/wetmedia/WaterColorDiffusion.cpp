#include "app/wetmedia/WaterColorDiffusion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WetTiles.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"

const DiffusionDirection kDiffusionDirections[16] = {
    {2, 0},  {2, 1},   {2, 2},   {1, 2},   {0, 2},  {-1, 2}, {-2, 2}, {-2, 1},
    {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}};

namespace {

constexpr double kDiffusionTwoPi = 6.283185307179586;

struct DiffusionWeightCache {
  bool valid = false;
  float direction = 0, amount = 0;
  bool accurate = false;
  float w[16] = {};
};

DiffusionWeightCache& DiffusionWeights() {
  static DiffusionWeightCache weights;
  return weights;
}

// One row of the window: the copy taken when it entered and the live
// cells, both from R columns left of the rectangle, width + 2R long.
struct DiffusionRow {
  int32_t row = 0;
  std::vector<uint32_t> pigment_copy, water_copy, pigment, water;
  std::vector<uint8_t> grain;
};

struct DiffusionPass {
  water_color_layer* layer;
  TilePicture* pigment_plane;
  TilePicture* water_plane;
  int32_t R;
  int32_t x0;  // plane column of index 0
  int32_t n;   // words a row
};

void LoadDiffusionRow(const DiffusionPass& p, DiffusionRow* w, int32_t row) {
  w->row = row;
  w->pigment.assign(size_t(p.n), 0u);
  w->water.assign(size_t(p.n), std::bit_cast<uint32_t>(0.0f));
  if (row >= 0 && row < p.layer->height) {
    const int32_t from = std::max(p.x0, 0), to = std::min(p.x0 + p.n, int32_t(p.layer->width));
    if (to > from) {
      ReadPictureRowClipped(p.pigment_plane, int16_t(row), int16_t(from), int16_t(to - from),
                            w->pigment.data() + (from - p.x0));
      ReadPictureRowClipped(p.water_plane, int16_t(row), int16_t(from), int16_t(to - from),
                            w->water.data() + (from - p.x0));
    }
  }
  w->pigment_copy = w->pigment;
  w->water_copy = w->water;
  w->grain.assign(size_t(p.n), 255);
  read_watercolor_grain_row(p.layer, row, p.x0, p.n, w->grain.data());
}

// Writes the row's cells inside the planes back where the pass may have
// changed them (the tiles of `reach`); the rest is as it was read.
void FlushDiffusionRow(const DiffusionPass& p, const WetTileMap& reach, const DiffusionRow& w) {
  if (w.row < 0 || w.row >= p.layer->height) return;
  reach.for_each_run(w.row, [&](int32_t left, int32_t right) {
    const int32_t from = std::max(p.x0, left), to = std::min(p.x0 + p.n, right);
    if (to <= from) return;
    PutPictureRow(p.pigment_plane, int16_t(w.row), int16_t(from), int16_t(to - from),
                  w.pigment.data() + (from - p.x0));
    PutPictureRow(p.water_plane, int16_t(w.row), int16_t(from), int16_t(to - from),
                  w.water.data() + (from - p.x0));
  });
}

float WaterBits(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

void DiffuseLayer(water_color_layer* l, bool accurate) {
  if (l == nullptr || l->dry) return;
  const brush_variant* v = engine_current_variant();
  TilePicture* pigment = watercolor_pigment_plane(l);
  TilePicture* water = watercolor_water_plane(l);
  if (v == nullptr || pigment == nullptr || water == nullptr) return;
  const int32_t R = accurate ? 1 : 2;
  const QDRect wet = l->wet_rect;
  if (wet.bottom <= wet.top || wet.right <= wet.left) return;
  const QDRect grown{int16_t(std::max<int32_t>(wet.top - R, 0)),
                     int16_t(std::max<int32_t>(wet.left - R, 0)),
                     int16_t(std::min<int32_t>(wet.bottom + R, l->height)),
                     int16_t(std::min<int32_t>(wet.right + R, l->width))};
  if (!watercolor_scratch_fits(int32_t(wet.right) - wet.left + 2 * R)) return;
  // Only a pixel with water gives some away, to a neighbour at most R
  // pixels off: the tiles with water, and the tiles R pixels around them
  // reach, are all the pass can change.
  WetTileMap sources(wet, l->height, l->width);
  sources.mark_where(
      [water](int32_t c, int32_t row) { return wet_cell_may_hold_water(water, c, row); });
  const WetTileMap reach = sources.grown(R);
  if (!reach.save_for_undo(l, {pigment, water})) return;
  if (!sources.any()) {
    l->wet_rect = grown;
    return;
  }
  const float* weights =
      diffusion_direction_weights(v->diffuse_direction, v->diffuse_direction_amount, accurate);
  const float amount = v->diffusion_amount, capillary = v->capillary_factor;
  const float push = 40.0f * v->diffuse_direction_amount;
  const DiffusionPass p{
      l, pigment, water, R, int32_t(wet.left) - R, int32_t(wet.right) - wet.left + 2 * R};
  const int32_t size = 2 * R + 1;
  std::vector<DiffusionRow> window(static_cast<size_t>(size));
  auto slot = [&](int32_t row) -> DiffusionRow& {
    return window[size_t(((row - (wet.top - R)) % size + size) % size)];
  };
  for (int32_t row = wet.top - R; row <= wet.top + R; ++row) LoadDiffusionRow(p, &slot(row), row);
  static constexpr int kAccurateOrder[8] = {4, 0, 12, 8, 6, 2, 14, 10};
  for (int32_t row = wet.top; row < wet.bottom; ++row) {
    if (row > wet.top) {
      // The window turns over by one row.
      DiffusionRow& leaving = slot(row - R - 1);
      FlushDiffusionRow(p, reach, leaving);
      LoadDiffusionRow(p, &leaving, row + R);
    }
    DiffusionRow& here = slot(row);
    sources.for_each_run(row, [&](int32_t left, int32_t right) {
      for (int32_t i = left - p.x0; i < right - p.x0; ++i) {
        const float w0 = WaterBits(here.water_copy[size_t(i)]);
        if (!(w0 > 0.0f)) continue;
        int best = -1;
        float best_score = 0.0f;
        for (int k = 0; k < (accurate ? 8 : 16); ++k) {
          const int s = accurate ? kAccurateOrder[k] : k;
          const DiffusionDirection d = kDiffusionDirections[s];
          const int dx = accurate ? d.dx / 2 : d.dx, dy = accurate ? d.dy / 2 : d.dy;
          const DiffusionRow& there = slot(row - dy);
          const size_t j = size_t(i + dx);
          const float r = next_random_float();
          float score = r + (w0 - WaterBits(there.water_copy[j])) +
                        (float(there.grain[j]) - float(here.grain[size_t(i)])) * capillary;
          if (weights[s] > 0.0f && weights[s] > r) score += push;
          if (best < 0 || score > best_score) {
            best = s;
            best_score = score;
          }
        }
        const DiffusionDirection d = kDiffusionDirections[best];
        const int dx = accurate ? d.dx / 2 : d.dx, dy = accurate ? d.dy / 2 : d.dy;
        DiffusionRow& there = slot(row - dy);
        const size_t j = size_t(i + dx);
        float cell = WaterBits(here.water[size_t(i)]), neighbour = WaterBits(there.water[j]);
        flow_between(here.pigment_copy[size_t(i)], w0, &here.pigment[size_t(i)], &cell,
                     WaterBits(there.water_copy[j]), &there.pigment[j], &neighbour, amount);
        here.water[size_t(i)] = std::bit_cast<uint32_t>(cell);
        there.water[j] = std::bit_cast<uint32_t>(neighbour);
      }
    });
  }
  for (DiffusionRow& w : window) FlushDiffusionRow(p, reach, w);
  l->wet_rect = grown;
}

}  // namespace

const float* diffusion_direction_weights(float direction, float amount, bool accurate) {
  DiffusionWeightCache& c = DiffusionWeights();
  if (c.valid && c.direction == direction && c.amount == amount && c.accurate == accurate)
    return c.w;
  c = DiffusionWeightCache{};
  c.valid = true;
  c.direction = direction;
  c.amount = amount;
  c.accurate = accurate;
  const int step = accurate ? 2 : 1;
  const double ux = std::sin(double(direction)), uy = std::cos(double(direction));
  auto unit = [](int s, double* x, double* y) {
    const double dx = kDiffusionDirections[s].dx, dy = kDiffusionDirections[s].dy;
    const double len = std::sqrt(dx * dx + dy * dy);
    *x = dx / len;
    *y = dy / len;
  };
  int k = 16 - step;  // the last pair when none encloses the direction
  for (int s = 0; s < 16; s += step) {
    double ax, ay, bx, by;
    unit(s, &ax, &ay);
    unit((s + step) % 16, &bx, &by);
    if (ax * uy - ay * ux >= -1e-5 && ux * by - uy * bx >= -1e-5) {
      k = s;
      break;
    }
  }
  const int next = (k + step) % 16;
  double ax, ay, bx, by;
  unit(k, &ax, &ay);
  unit(next, &bx, &by);
  double a_k = std::atan2(ay, ax), a_next = std::atan2(by, bx);
  if (a_k < 0) a_k += kDiffusionTwoPi;
  if (a_next < 0) a_next += kDiffusionTwoPi;
  if (a_next < a_k) a_next += kDiffusionTwoPi;
  c.w[k] = float(1.0 - (double(direction) - a_k) / (a_next - a_k));
  c.w[next] = 1.0f - c.w[k];
  return c.w;
}

void flow_between(uint32_t start, float water, uint32_t* pigment_cell, float* water_cell,
                  float neighbour_water, uint32_t* neighbour_pigment_cell,
                  float* neighbour_water_cell, float diffusion_amount) {
  float amount = (water - neighbour_water) * diffusion_amount;
  if (!(amount > 0.0f)) return;
  // More than the pixel holds cannot leave it.
  amount = std::min(amount, water);
  if (start != 0 || *neighbour_pigment_cell != 0) {
    const int64_t share = std::clamp<int64_t>(int64_t(amount / water * 65536.0f + 0.5f), 0, 65536);
    const int32_t s[3] = {density_red(start), density_green(start), density_blue(start)};
    const int32_t have[3] = {density_red(*pigment_cell), density_green(*pigment_cell),
                             density_blue(*pigment_cell)};
    const int32_t gain[3] = {density_red(*neighbour_pigment_cell),
                             density_green(*neighbour_pigment_cell),
                             density_blue(*neighbour_pigment_cell)};
    int64_t m[3];
    for (int c = 0; c < 3; ++c) m[c] = (int64_t(s[c]) * share) >> 16;
    *pigment_cell = pack_10bit_triple(have[0] - m[0], have[1] - m[1], have[2] - m[2]);
    *neighbour_pigment_cell = pack_10bit_triple(gain[0] + m[0], gain[1] + m[1], gain[2] + m[2]);
  }
  *water_cell -= amount;
  *neighbour_water_cell += amount;
}

void diffuse_step(water_color_layer* l) {
  DiffuseLayer(l, false);
}

void diffuse_step_accurate(water_color_layer* l) {
  DiffuseLayer(l, true);
}

void reset_watercolor_diffusion_for_tests() {
  DiffusionWeights() = DiffusionWeightCache{};
}
