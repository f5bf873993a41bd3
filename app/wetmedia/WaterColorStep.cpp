#include "app/wetmedia/WaterColorStep.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/WaterColorDiffusion.h"
#include "app/wetmedia/WaterColorIcon.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WetTiles.h"
#include "platform/os/threads.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

QDRect WetUnion(const QDRect& a, const QDRect& b) {
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

// Moves trunc(from x f) of each channel from one triple to the other.
void MoveDensity(int32_t from[3], int32_t to[3], float f) {
  for (int c = 0; c < 3; ++c) {
    const int32_t m = int32_t(float(uint32_t(from[c])) * f);
    from[c] -= m;
    to[c] += m;
  }
}

struct WetDepositInputs {
  float pickup, threshold, dry_rate, soak;
};

// One row of the wet rectangle; widens `wet` ({top, left, bottom, right},
// inclusive) by the pixels that keep water.
void WetDepositRow(TilePicture* deposit, TilePicture* pigment, TilePicture* water, const picture* l,
                   int16_t row, int16_t left, int16_t count, int32_t thread,
                   const WetDepositInputs& in, QDRect* wet) {
  uint32_t* d_row = watercolor_word_row(thread, 0);
  uint32_t* s_row = watercolor_word_row(thread, 1);
  uint32_t* w_row = watercolor_word_row(thread, 2);
  uint8_t* grain = watercolor_grain_row(thread);
  if (d_row == nullptr || s_row == nullptr || w_row == nullptr || grain == nullptr) return;
  std::fill_n(d_row, count, 0u);
  std::fill_n(s_row, count, 0u);
  std::fill_n(w_row, count, 0u);
  ReadPictureRowClipped(deposit, row, left, count, d_row);
  ReadPictureRowClipped(pigment, row, left, count, s_row);
  ReadPictureRowClipped(water, row, left, count, w_row);
  read_watercolor_grain_row(l, row, left, count, grain);
  bool row_wet = false;
  for (int16_t i = 0; i < count; ++i) {
    float W = std::bit_cast<float>(w_row[i]);
    if (!(W > 0.0f)) continue;
    int32_t D[3] = {density_red(d_row[i]), density_green(d_row[i]), density_blue(d_row[i])};
    int32_t S[3] = {density_red(s_row[i]), density_green(s_row[i]), density_blue(s_row[i])};
    bool moved = false;
    if (in.pickup > 0.0f) {
      MoveDensity(D, S, in.pickup);
      moved = true;
    }
    float E, f;
    if (in.threshold > W) {
      E = W;
      f = 1.0f;
    } else {
      E = in.threshold + (W - in.threshold) * in.dry_rate;
      const float q = E / W;
      f = q < 0.0f ? 0.0f : std::min(1.0f, q);
      // Coarse paper (a low grain byte) soaks the pigment in sooner.
      if (f < 1.0f) f *= 1.0f + in.soak * (float(grain[i]) * 0.0039216f - 1.0f);
    }
    if (f > 0.0f) {
      MoveDensity(S, D, f);
      moved = true;
    }
    if (moved) {
      d_row[i] = pack_10bit_triple(D[0], D[1], D[2]);
      s_row[i] = pack_10bit_triple(S[0], S[1], S[2]);
    }
    W -= E;
    w_row[i] = std::bit_cast<uint32_t>(W);
    if (W > 0.0f) {
      const int16_t x = int16_t(left + i);
      wet->left = std::min(wet->left, x);
      wet->right = std::max(wet->right, x);
      row_wet = true;
    }
  }
  PutPictureRow(deposit, row, left, count, d_row);
  PutPictureRow(pigment, row, left, count, s_row);
  PutPictureRow(water, row, left, count, w_row);
  if (row_wet) {
    wet->top = std::min(wet->top, row);
    wet->bottom = std::max(wet->bottom, row);
  }
}

}  // namespace

void deposit_step(water_color_layer* l) {
  if (l == nullptr) return;
  TilePicture* deposit = watercolor_deposit_plane(l);
  TilePicture* pigment = watercolor_pigment_plane(l);
  TilePicture* water = watercolor_water_plane(l);
  const brush_variant* v = engine_current_variant();
  if (deposit == nullptr || pigment == nullptr || water == nullptr || v == nullptr) return;
  // The wet rectangle, within the planes.
  const QDRect r{std::max<int16_t>(l->wet_rect.top, 0), std::max<int16_t>(l->wet_rect.left, 0),
                 std::min<int16_t>(l->wet_rect.bottom, l->height),
                 std::min<int16_t>(l->wet_rect.right, l->width)};
  const int32_t width = int32_t(r.right) - r.left;
  const int32_t threads = std::min(omp_get_max_threads(), bw::platform::kMaxTeamThreads);
  if (r.bottom <= r.top || width <= 0) {
    l->wet_rect = kDryWetRect;
    l->dry = 1;
    return;
  }
  if (!watercolor_scratch_fits(width) || !ensure_watercolor_scratch(threads, width)) return;
  // A pixel without water is left alone: so is a tile without any.
  WetTileMap tiles(r, l->height, l->width);
  tiles.mark_where(
      [water](int32_t c, int32_t row) { return wet_cell_may_hold_water(water, c, row); });
  if (!tiles.save_for_undo(l, {pigment, deposit, water})) return;
  const WetDepositInputs in{v->pickup, v->evaporation_threshold, v->dry_rate, v->grain_soak_in};
  // Per slice of rows (each with its scratch rows): the inclusive box of
  // its wet pixels ({top, left} above {bottom, right} while empty).
  std::vector<QDRect> boxes(size_t(threads), QDRect{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN});
  run_marked_row_slices(tiles, threads, [&](int32_t slice, int32_t top, int32_t bottom) {
    for (int32_t row = top; row < bottom; ++row) {
      tiles.for_each_run(row, [&](int32_t left, int32_t right) {
        WetDepositRow(deposit, pigment, water, l, int16_t(row), int16_t(left),
                      int16_t(right - left), slice, in, &boxes[size_t(slice)]);
      });
    }
  });
  l->wet_rect = kDryWetRect;
  l->dry = 1;
  for (const QDRect& b : boxes) {
    if (b.left > b.right || b.top > b.bottom) continue;
    l->wet_rect =
        WetUnion(l->wet_rect, QDRect{b.top, b.left, int16_t(b.bottom + 1), int16_t(b.right + 1)});
    l->dry = 0;
  }
}

bool watercolor_delays_diffusion(const water_color_layer* l) {
  const brush_variant* v = engine_current_variant();
  if (v != nullptr) return v->delayed_diffuse != 0;
  return l != nullptr && l->delayed_diffuse != 0;
}

int32_t watercolor_step(water_color_layer* l, QDRect* out) {
  if (out != nullptr) *out = {0, 0, 0, 0};
  if (l == nullptr || l->dry) return 0;
  if (document_script_services().record_simple_command)
    document_script_services().record_simple_command(kRecordDiffuseWaterColorLayer);
  const QDRect kept = l->wet_rect;
  deposit_step(l);
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && v->diffuse_accurate)
    diffuse_step_accurate(l);
  else
    diffuse_step(l);
  if (out != nullptr) *out = l->dry ? kept : WetUnion(kept, l->wet_rect);
  update_wet_layer_icon(l);
  return 1;
}
