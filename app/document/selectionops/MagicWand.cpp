#include "app/document/selectionops/MagicWand.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/zeroed_buffer.h"
#include "rip/PicDB.h"

namespace {

// Cells per axis and the stride of a step along it.
constexpr int32_t kRedCells = 64, kBlueCells = 32, kGreenCells = 64;
constexpr int32_t kRedStride = 1, kBlueStride = 64, kGreenStride = 64 * 32;

struct WandWork {
  WandOptions options;
  WandReach reach;
  // Zeroed pages: start-up resets both and a session may never use the wand,
  // so their pages stay unwritten until a sample or a match is stored.
  // `has_samples` and `match_written` say a buffer was written since it was
  // last all zero.
  bw::platform::ZeroedBuffer<uint8_t> samples;  // one bit per cell
  bw::platform::ZeroedBuffer<uint8_t> match;    // one byte per cell
  bool match_written = false;
  bool match_valid = false;
  bool has_samples = false;
  WandClickState click;
  int16_t selection_setting = 2;
};

WandWork& work() {
  static WandWork w;
  return w;
}

void allocate_work() {
  WandWork& w = work();
  if (w.samples.empty() && !w.samples.assign_zeroed(size_t(kWandSampleBytes)))
    throw std::bad_alloc();
  if (w.match.empty() && !w.match.assign_zeroed(size_t(kWandCubeCells))) throw std::bad_alloc();
}

void zero_samples(WandWork& w) {
  if (w.has_samples) std::fill(w.samples.begin(), w.samples.end(), uint8_t(0));
  w.has_samples = false;
}

int32_t rounded_whole(int32_t fixed) {
  return (fixed + 0x8000) >> 16;
}

void derive_reach() {
  WandWork& w = work();
  const int32_t reach = rounded_whole(w.options.tolerance) / 4;
  w.reach.red = reach;
  w.reach.green = reach;
  // The blue axis has half the cells of the longest one.
  w.reach.blue = reach * kBlueCells / kGreenCells;
  w.reach.falloff = 255 - rounded_whole(w.options.feather);
  w.match_valid = false;
}

struct Axis {
  int32_t stride, cells;
};
constexpr Axis kAxes[3] = {
    {kRedStride, kRedCells}, {kBlueStride, kBlueCells}, {kGreenStride, kGreenCells}};

// Calls f(first cell) for every line of the cube along the axis.
template <class F>
void for_each_line(const Axis& axis, F&& f) {
  // A line starts at every cell whose coordinate along the axis is 0.
  for (int32_t base = 0; base < kWandCubeCells; ++base)
    if ((base / axis.stride) % axis.cells == 0) f(base);
}

// Marks every cell within `reach` steps of a marked cell along the axis.
void grow_along(bw::platform::ZeroedBuffer<uint8_t>& cube, const Axis& axis, int32_t reach) {
  if (reach <= 0) return;
  uint8_t line[64];
  for_each_line(axis, [&](int32_t base) {
    const int32_t n = axis.cells;
    for (int32_t j = 0; j < n; ++j) line[j] = cube[size_t(base) + size_t(j) * size_t(axis.stride)];
    int32_t last = -1 - reach;
    for (int32_t j = 0; j < n; ++j) {
      if (line[j] != 0) last = j;
      if (j - last <= reach) cube[size_t(base) + size_t(j) * size_t(axis.stride)] = 1;
    }
    int32_t next = n + reach;
    for (int32_t j = n - 1; j >= 0; --j) {
      if (line[j] != 0) next = j;
      if (next - j <= reach) cube[size_t(base) + size_t(j) * size_t(axis.stride)] = 1;
    }
  });
}

void spread_along(bw::platform::ZeroedBuffer<uint8_t>& cube, const Axis& axis, int32_t falloff) {
  for_each_line(axis, [&](int32_t base) {
    uint8_t* c = cube.data() + base;
    const int32_t s = axis.stride, n = axis.cells;
    for (int32_t j = 1; j < n; ++j)
      c[ptrdiff_t(j) * s] =
          uint8_t(std::max<int32_t>(c[ptrdiff_t(j) * s], c[ptrdiff_t(j - 1) * s] - falloff));
    for (int32_t j = n - 2; j >= 0; --j)
      c[ptrdiff_t(j) * s] =
          uint8_t(std::max<int32_t>(c[ptrdiff_t(j) * s], c[ptrdiff_t(j + 1) * s] - falloff));
  });
}

// The mean of the 7 cells centred on each, the line's ends repeated.
void blur_along(bw::platform::ZeroedBuffer<uint8_t>& cube, const Axis& axis) {
  uint8_t line[64 + 6];
  for_each_line(axis, [&](int32_t base) {
    const int32_t s = axis.stride, n = axis.cells;
    for (int32_t j = -3; j < n + 3; ++j)
      line[j + 3] = cube[size_t(base) + size_t(std::clamp(j, 0, n - 1)) * size_t(s)];
    int32_t sum = 0;
    for (int32_t k = 0; k < 7; ++k) sum += line[k];
    for (int32_t j = 0; j < n; ++j) {
      cube[size_t(base) + size_t(j) * size_t(s)] = uint8_t((sum + 3) / 7);
      if (j + 1 < n) sum += line[j + 7] - line[j];
    }
  });
}

int32_t lerp8(int32_t a, int32_t b, int32_t weight) {
  return (a * (256 - weight) + b * weight + 128) >> 8;
}

// The colour's match value from the table as it stands.
int32_t match_of(uint32_t colour) {
  const WandWork& w = work();
  const int32_t r = int32_t((colour >> 16) & 0xFF), g = int32_t((colour >> 8) & 0xFF),
                b = int32_t(colour & 0xFF);
  const int32_t cell = wand_cell_of(colour);
  if (w.reach.falloff >= 255) return w.match[size_t(cell)];
  // At the cube's upper ends the neighbour is the cell itself.
  const int32_t dr = (r >> 2) < kRedCells - 1 ? kRedStride : 0;
  const int32_t db = (b >> 3) < kBlueCells - 1 ? kBlueStride : 0;
  const int32_t dg = (g >> 2) < kGreenCells - 1 ? kGreenStride : 0;
  const int32_t wr = (r & 3) << 6, wb = (b & 7) << 5, wg = (g & 3) << 6;
  auto at = [&](int32_t i) { return int32_t(w.match[size_t(i)]); };
  auto plane = [&](int32_t i) {
    return lerp8(lerp8(at(i), at(i + dr), wr), lerp8(at(i + db), at(i + db + dr), wr), wb);
  };
  return lerp8(plane(cell), plane(cell + dg), wg);
}

uint8_t mask_of_match(int32_t v) {
  return uint8_t(work().options.sel_style == kWandStyleSubtract ? v : 255 - v);
}

}  // namespace

const WandOptions& wand_options() {
  return work().options;
}

WandReach wand_reach() {
  return work().reach;
}

void set_wand_tolerance(int32_t value) {
  work().options.tolerance = std::clamp(value, 0, kWandMostOptionValue);
  derive_reach();
  notify_data_source(kDataSourceWandTolerance, work().options.tolerance, true);
}

void set_wand_feather(int32_t value) {
  work().options.feather = std::clamp(value, 0, kWandMostOptionValue);
  derive_reach();
  notify_data_source(kDataSourceWandFeather, work().options.feather, true);
}

void set_wand_antialias(bool on) {
  work().options.antialias = on ? 1 : 0;
  work().match_valid = false;
  notify_data_source_state(kDataSourceWandAntialias, on, true);
}

void set_wand_contiguous(bool on) {
  work().options.contiguous = on ? 1 : 0;
  work().match_valid = false;
  notify_data_source_state(kDataSourceWandContiguous, on, true);
}

void set_wand_sel_style(int16_t style) {
  work().options.sel_style = std::clamp<int16_t>(style, kWandStyleNew, kWandStyleSubtract);
}

int16_t wand_selection_setting() {
  return work().selection_setting;
}

void set_wand_selection_setting(int16_t setting) {
  work().selection_setting = std::clamp<int16_t>(setting, 0, 2);
}

int32_t wand_cell_of(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return int32_t((r >> 2) + ((b >> 3) << 6) + ((g >> 2) << 11));
}

void reset_magic_wand_buffers() {
  allocate_work();
  WandWork& w = work();
  zero_samples(w);
  if (w.match_written) std::fill(w.match.begin(), w.match.end(), uint8_t(0));
  w.match_written = false;
  w.match_valid = false;
  w.click = WandClickState{};
}

void clear_wand_samples() {
  allocate_work();
  zero_samples(work());
  work().match_valid = false;
}

void enter_wand_sample(uint32_t colour) {
  allocate_work();
  const int32_t i = wand_cell_of(colour);
  work().samples[size_t(i >> 3)] |= uint8_t(0x80 >> (i & 7));
  work().has_samples = true;
  work().match_valid = false;
}

void enter_wand_samples_around(picture* target, int32_t x, int32_t y) {
  TilePicture* plane = target != nullptr ? colour_plane_of(target) : nullptr;
  if (plane == nullptr) return;
  static constexpr int32_t kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kAround) {
    const int32_t px = x + d[0], py = y + d[1];
    if (px < 0 || py < 0 || px >= target->width || py >= target->height) continue;
    enter_wand_sample(GetPicturePixel(plane, int16_t(py), int16_t(px)));
  }
}

void enter_wand_samples_in(picture* target, const QDRect& rect) {
  TilePicture* plane = target != nullptr ? colour_plane_of(target) : nullptr;
  if (plane == nullptr) return;
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, target->height);
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t right = std::min<int32_t>(rect.right, target->width);
  if (left >= right) return;
  std::vector<uint32_t> row(size_t(right - left));
  for (int32_t y = top; y < bottom; ++y) {
    if (!GetPictureRow(plane, int16_t(y), int16_t(left), int16_t(right - left), row.data()))
      continue;
    for (uint32_t p : row) enter_wand_sample(p);
  }
}

bool wand_has_samples() {
  return work().has_samples;
}

bool wand_sample_marked(int32_t cell) {
  const WandWork& w = work();
  if (w.samples.empty() || cell < 0 || cell >= kWandCubeCells) return false;
  return (w.samples[size_t(cell >> 3)] & (0x80 >> (cell & 7))) != 0;
}

WandClickState& wand_click_state() {
  return work().click;
}

void rebuild_wand_match_table() {
  allocate_work();
  WandWork& w = work();
  if (w.match_valid) return;
  bw::platform::ZeroedBuffer<uint8_t>& m = w.match;
  w.match_written = true;
  for (int32_t i = 0; i < kWandCubeCells; ++i)
    m[size_t(i)] = (w.samples[size_t(i >> 3)] & (0x80 >> (i & 7))) != 0 ? 1 : 0;
  grow_along(m, kAxes[0], w.reach.red);
  grow_along(m, kAxes[1], w.reach.blue);
  grow_along(m, kAxes[2], w.reach.green);
  for (uint8_t& c : m) c = c != 0 ? 255 : 0;
  // Feather 0 leaves the grown colours' edge hard.
  if (w.reach.falloff <= 254)
    for (const Axis& axis : kAxes) spread_along(m, axis, w.reach.falloff);
  w.match_valid = true;
}

uint8_t wand_match_at(int32_t cell) {
  rebuild_wand_match_table();
  return cell >= 0 && cell < kWandCubeCells ? work().match[size_t(cell)] : 0;
}

bool wand_colour_matches(uint32_t colour) {
  rebuild_wand_match_table();
  return work().match[size_t(wand_cell_of(colour))] != 0;
}

uint8_t wand_match_value(uint32_t pixel) {
  rebuild_wand_match_table();
  return mask_of_match(match_of(pixel));
}

bool soften_wand_edge(canvas* document, const QDRect& rect) {
  TilePicture* plane = document != nullptr ? colour_plane_of(document) : nullptr;
  if (plane == nullptr) return false;
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, document->height);
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t right = std::min<int32_t>(rect.right, document->width);
  if (top >= bottom || left >= right) return true;
  rebuild_wand_match_table();
  WandWork& w = work();
  const int32_t n = right - left;
  // Three rows of the mask as they were, each with a guard byte at both ends.
  std::vector<uint8_t> rows[3];
  for (auto& r : rows) r.assign(size_t(n) + 2, 255);
  std::vector<uint32_t> pixels(static_cast<size_t>(n)), next(static_cast<size_t>(n));
  auto load = [&](int32_t y, std::vector<uint8_t>& mask, std::vector<uint32_t>& into) {
    std::fill(mask.begin(), mask.end(), uint8_t(255));
    if (y < top || y >= bottom) return true;
    if (!GetPictureRow(plane, int16_t(y), int16_t(left), int16_t(n), into.data())) return false;
    for (int32_t x = 0; x < n; ++x) mask[size_t(x) + 1] = uint8_t(into[size_t(x)] >> 24);
    return true;
  };
  if (!load(top, rows[1], pixels)) return false;
  for (const Axis& axis : kAxes) blur_along(w.match, axis);
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    if (!load(y + 1, rows[2], next)) {
      ok = false;
      break;
    }
    const uint8_t* up = rows[0].data();
    const uint8_t* mid = rows[1].data();
    const uint8_t* down = rows[2].data();
    bool changed = false;
    for (int32_t x = 1; x <= n; ++x) {
      if (mid[x] == 255) continue;
      const int32_t around = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] +
                             down[x] + down[x + 1];
      const bool edge = up[x - 1] == 255 || up[x] == 255 || up[x + 1] == 255 || mid[x - 1] == 255 ||
                        mid[x + 1] == 255 || down[x - 1] == 255 || down[x] == 255 ||
                        down[x + 1] == 255;
      if (!edge) continue;
      uint32_t& p = pixels[size_t(x - 1)];
      const int32_t own = mask_of_match(match_of(p));
      p = (p & 0x00FFFFFFu) | (uint32_t((own + around) / 9) << 24);
      changed = true;
    }
    if (changed)
      ok &= PutPictureRowTopByte(plane, int16_t(y), int16_t(left), int16_t(n), pixels.data());
    std::swap(rows[0], rows[1]);
    std::swap(rows[1], rows[2]);
    std::swap(pixels, next);
  }
  // The table was blurred: the next use builds it again.
  w.match_valid = false;
  return ok;
}

void or_bytes(uint8_t* destination, const uint8_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] |= source[i];
}

void and_bytes(uint8_t* destination, const uint8_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] &= source[i];
}

void shift_bits(const uint8_t* source, uint8_t* destination, uint8_t* scratch, size_t bytes,
                int32_t n) {
  // The scratch copy lets source and destination be one buffer.
  std::memcpy(scratch, source, bytes);
  std::memset(destination, 0, bytes);
  const int64_t bits = int64_t(bytes) * 8;
  for (int64_t i = 0; i < bits; ++i) {
    if ((scratch[i >> 3] & (0x80 >> (i & 7))) == 0) continue;
    const int64_t to = i + n;
    if (to >= 0 && to < bits) destination[to >> 3] |= uint8_t(0x80 >> (to & 7));
  }
}

void reset_magic_wand_for_tests() {
  work() = WandWork{};
  derive_reach();
}
