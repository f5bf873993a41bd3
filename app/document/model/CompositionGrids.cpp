#include "app/document/model/CompositionGrids.h"

#include <cstring>
#include <map>

#include "rip/Rotation.h"

namespace {

std::map<const canvas*, LayoutGrid>& grids() {
  static std::map<const canvas*, LayoutGrid> m;
  return m;
}

void refresh_golden() {
  composition_grids_changed();
}
void refresh_layout() {
  composition_grids_changed();
}

// Old sides from the new ones and the amounts added (16-bit arithmetic).
int16_t old_side(int16_t side, int16_t a, int16_t b) {
  return static_cast<int16_t>(side - a - b);
}

double resized_centre(double centre, int16_t added_before, int16_t old_side, int16_t side) {
  if (side == 0) return centre;
  return (added_before + old_side * (centre + 0.5)) / side - 0.5;
}

double resized_fraction(double fraction, int16_t old_side, int16_t side) {
  if (side == 0) return fraction;
  return old_side * fraction / 100 * 100 / side;
}

void golden_resize(canvas* c, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  GoldenGridSettings& g = c->grid_settings;
  const int16_t w0 = old_side(c->width, left, right), h0 = old_side(c->height, top, bottom);
  if (g.orientation % 2 != 0)
    g.size = resized_fraction(g.size, h0, c->height);
  else
    g.size = resized_fraction(g.size, w0, c->width);
  g.centre_h = resized_centre(g.centre_h, left, w0, c->width);
  g.centre_v = resized_centre(g.centre_v, top, h0, c->height);
}

void layout_resize(canvas* c, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  LayoutGrid& g = layout_grid(c);
  const int16_t w0 = old_side(c->width, left, right), h0 = old_side(c->height, top, bottom);
  g.cell_h = c->width != 0 ? w0 * g.cell_h / 100 * 100 / c->width : g.cell_h;
  g.cell_v = c->height != 0 ? h0 * g.cell_v / 100 * 100 / c->height : g.cell_v;
  if (g.linked != 0 && g.cell_h != g.cell_v) g.linked = 0;
  g.centre_h = resized_centre(g.centre_h, left, w0, c->width);
  g.centre_v = resized_centre(g.centre_v, top, h0, c->height);
}

// The rotated centre; returns the half growths used for the size.
void rotate_centre(canvas* c, double angle, int16_t w0, int16_t h0, double* centre_h,
                   double* centre_v, int16_t* dh, int16_t* dv) {
  double x = (*centre_h + 0.5) * w0, y = (*centre_v + 0.5) * h0;
  RotationRecord r;
  rotation_init(&r);
  rotation_set_angle(&r, angle);
  rotation_set_center(&r, w0 * 0.5, h0 * 0.5);
  rotation_apply_in_place(&r, &x, &y);
  *dh = static_cast<int16_t>((c->width - w0) / 2);
  *dv = static_cast<int16_t>((c->height - h0) / 2);
  if (c->width != 0) *centre_h = (*dh + x) / c->width - 0.5;
  if (c->height != 0) *centre_v = (*dv + y) / c->height - 0.5;
}

constexpr int8_t kFlipH[8] = {4, 5, 6, 7, 0, 1, 2, 3};
constexpr int8_t kFlipV[8] = {6, 7, 4, 5, 2, 3, 0, 1};

template <typename T>
void put(uint8_t* rec, size_t at, T v) {
  std::memcpy(rec + at, &v, sizeof v);
}
template <typename T>
T get(const uint8_t* rec, size_t at) {
  T v;
  std::memcpy(&v, rec + at, sizeof v);
  return v;
}

}  // namespace

LayoutGrid& layout_grid(const canvas* c) {
  return grids()[c];
}
void forget_layout_grid(const canvas* c) {
  grids().erase(c);
}

void reset_composition_grids_for_tests() {
  grids().clear();
}

void golden_grid_canvas_resized(canvas* c, int16_t top, int16_t left, int16_t bottom,
                                int16_t right) {
  if (c == nullptr || c->grid_settings.enabled == 0) return;
  golden_resize(c, top, left, bottom, right);
  refresh_golden();
}

void layout_grid_canvas_resized(canvas* c, int16_t top, int16_t left, int16_t bottom,
                                int16_t right) {
  if (c == nullptr || c->layout_grid_settings.enabled == 0) return;
  layout_resize(c, top, left, bottom, right);
  refresh_layout();
}

void golden_grid_canvas_flipped(canvas* c, bool horizontal) {
  if (c == nullptr || c->grid_settings.enabled == 0) return;
  GoldenGridSettings& g = c->grid_settings;
  if (horizontal)
    g.centre_h = -g.centre_h;
  else
    g.centre_v = -g.centre_v;
  if (g.orientation >= 0 && g.orientation < 8)
    g.orientation = horizontal ? kFlipH[g.orientation] : kFlipV[g.orientation];
  refresh_golden();
}

void layout_grid_canvas_flipped(canvas* c, bool horizontal) {
  if (c == nullptr || c->layout_grid_settings.enabled == 0) return;
  LayoutGrid& g = layout_grid(c);
  if (horizontal)
    g.centre_h = -g.centre_h;
  else
    g.centre_v = -g.centre_v;
  refresh_layout();
}

void golden_grid_canvas_rotated(canvas* c, double angle, int16_t old_width, int16_t old_height) {
  if (c == nullptr || c->grid_settings.enabled == 0) return;
  GoldenGridSettings& g = c->grid_settings;
  int16_t dh = 0, dv = 0;
  rotate_centre(c, angle, old_width, old_height, &g.centre_h, &g.centre_v, &dh, &dv);
  const double centre_h = g.centre_h, centre_v = g.centre_v;
  golden_resize(c, dv, dh, dv, dh);
  g.centre_h = centre_h;
  g.centre_v = centre_v;
  g.angle += angle;
  refresh_golden();
}

void layout_grid_canvas_rotated(canvas* c, double angle, int16_t old_width, int16_t old_height) {
  if (c == nullptr || c->layout_grid_settings.enabled == 0) return;
  LayoutGrid& g = layout_grid(c);
  int16_t dh = 0, dv = 0;
  rotate_centre(c, angle, old_width, old_height, &g.centre_h, &g.centre_v, &dh, &dv);
  const double centre_h = g.centre_h, centre_v = g.centre_v;
  layout_resize(c, dv, dh, dv, dh);
  g.centre_h = centre_h;
  g.centre_v = centre_v;
  g.angle += angle;
  refresh_layout();
}

void set_layout_grid_settings(canvas* c, const uint8_t record[kLayoutGridRecordBytes]) {
  if (c == nullptr || record == nullptr) return;
  LayoutGrid& g = layout_grid(c);
  c->layout_grid_settings.enabled = get<int32_t>(record, 0) != 0 ? 1 : 0;
  g.word_0 = get<int16_t>(record, 4);
  g.word_1 = get<int16_t>(record, 6);
  g.byte_0 = static_cast<uint8_t>(get<int32_t>(record, 8));
  g.linked = static_cast<uint8_t>(get<int32_t>(record, 12));
  g.cell_v = get<double>(record, 16);
  g.cell_h = get<double>(record, 24);
  g.centre_h = get<double>(record, 32);
  g.centre_v = get<double>(record, 40);
  g.byte_1 = static_cast<uint8_t>(get<int32_t>(record, 56));
  g.long_0 = get<int32_t>(record, 60);
  g.byte_2 = static_cast<uint8_t>(get<int32_t>(record, 64));
  g.long_1 = get<int32_t>(record, 68);
  g.word_2 = get<int16_t>(record, 72);
  g.angle = get<double>(record, 48);
}

bool get_layout_grid_settings(const canvas* c, uint8_t record[kLayoutGridRecordBytes]) {
  if (c == nullptr || record == nullptr) return false;
  std::memset(record, 0, kLayoutGridRecordBytes);
  const LayoutGrid& g = layout_grid(c);
  const bool enabled = c->layout_grid_settings.enabled != 0;
  put<int32_t>(record, 0, enabled ? 1 : 0);
  put<int16_t>(record, 4, g.word_0);
  put<int16_t>(record, 6, g.word_1);
  put<int32_t>(record, 8, g.byte_0);
  put<int32_t>(record, 12, g.linked);
  put<double>(record, 16, g.cell_v);
  put<double>(record, 24, g.cell_h);
  put<double>(record, 32, g.centre_h);
  put<double>(record, 40, g.centre_v);
  put<double>(record, 48, g.angle);
  put<int32_t>(record, 56, g.byte_1);
  put<int32_t>(record, 60, g.long_0);
  put<int32_t>(record, 64, g.byte_2);
  put<int32_t>(record, 68, g.long_1);
  put<int16_t>(record, 72, g.word_2);
  return enabled;
}
