#include "app/formats/quantize/ColorQuantizer.h"

#include <omp.h>
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/os/endian.h"

namespace color_quantizer_detail {

struct Histogram {
  std::vector<uint16_t> counts;
  int16_t n = 0;
  uint32_t total = 0;
};

struct DitherState {
  // Current, next and after-next error rows per component (red, green,
  // blue), width + 4 entries each; entry 0 stands left of the first pixel.
  std::array<std::vector<int16_t>, 9> rows;
  std::array<int, 9> order{};  // which buffer plays which role
  std::array<std::array<int16_t, 3>, 256> palette{};
  std::vector<uint8_t> cells;  // the inverse table's cells
  int16_t n = 0;
  int32_t width = 0;
  bool active = false;
};

struct State {
  Histogram histogram;
  DitherState dither;
};

State& state() {
  static State s;
  return s;
}

struct ColorBox {
  uint8_t low[3] = {0, 0, 0};
  uint8_t high[3] = {0, 0, 0};
  int16_t axis = -1;  // 0 red, 1 green, 2 blue, -1 none
  bool splittable = false;
  ColorBox* left = nullptr;
  ColorBox* right = nullptr;
  uint32_t count = 0;
  uint32_t priority = 0;
};

struct Cut {
  const Histogram& h;
  int32_t d;
  int32_t stride[3];
  std::vector<ColorBox> pool;
  size_t used = 0;
};

uint16_t cell_at(const Cut& cut, int32_t r, int32_t g, int32_t b) {
  return cut.h.counts[size_t(r) * size_t(cut.stride[0]) + size_t(g) * size_t(cut.stride[1]) +
                      size_t(b) * size_t(cut.stride[2])];
}

// The pixels of the box's slice at index `i` on `axis`.
uint32_t slice_sum(const Cut& cut, const ColorBox& box, int axis, int32_t i) {
  int32_t lo[3] = {box.low[0], box.low[1], box.low[2]};
  int32_t hi[3] = {box.high[0], box.high[1], box.high[2]};
  lo[axis] = hi[axis] = i;
  uint32_t sum = 0;
  for (int32_t r = lo[0]; r <= hi[0]; ++r)
    for (int32_t g = lo[1]; g <= hi[1]; ++g)
      for (int32_t b = lo[2]; b <= hi[2]; ++b) sum += cell_at(cut, r, g, b);
  return sum;
}

void trim_box(const Cut& cut, ColorBox* box, int axis) {
  int32_t lo = box->low[axis], hi = box->high[axis];
  while (lo < hi && slice_sum(cut, *box, axis, lo) == 0) ++lo;
  while (hi > lo && slice_sum(cut, *box, axis, hi) == 0) --hi;
  box->low[axis] = uint8_t(lo);
  box->high[axis] = uint8_t(hi);
}

uint32_t axis_gain(const Cut& cut, const ColorBox& box, int axis) {
  const uint32_t l = slice_sum(cut, box, axis, box.low[axis]);
  const uint32_t h = box.high[axis] - box.low[axis] == 1
                         ? box.count - l
                         : slice_sum(cut, box, axis, box.high[axis]);
  return box.count - std::max(l, h);
}

std::array<double, 3> perceptual_coords(double r, double g, double b) {
  const double y = 0.262 * r + 0.656 * g + 0.082 * b;
  const double x = 0.476 * r + 0.299 * g + 0.175 * b;
  const double z = 0.02 * r + 0.161 * g + 0.909 * b;
  const double l = 2.0 * std::pow(y, 0.33333);
  const double f = 0.6 + l;
  const double h = x + 15.0 * y + 3.0 * z;
  if (h < 0.001) return {0.0, 0.0, l};
  return {f * 4.0 * x / h, f * 6.0 * y / h, l};
}

double perceptual_distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void choose_split_axis(const Cut& cut, ColorBox* box) {
  const double step = 256.0 / cut.d, half_step = 128.0 / cut.d;
  double centre[3];
  for (int a = 0; a < 3; ++a) centre[a] = (box->low[a] + box->high[a]) * half_step / 255.0;
  uint32_t gains[3] = {0, 0, 0};
  int best = -1;
  double best_score = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (box->low[a] >= box->high[a]) continue;
    double lo[3] = {centre[0], centre[1], centre[2]};
    double hi[3] = {centre[0], centre[1], centre[2]};
    lo[a] = box->low[a] * step / 255.0;
    hi[a] = box->high[a] * step / 255.0;
    gains[a] = axis_gain(cut, *box, a);
    const double score = perceptual_distance(perceptual_coords(lo[0], lo[1], lo[2]),
                                             perceptual_coords(hi[0], hi[1], hi[2])) *
                         gains[a];
    if (best < 0 || score > best_score) {
      best = a;
      best_score = score;
    }
  }
  box->axis = int16_t(best);
  if (best < 0) {
    box->priority = 0;
    box->splittable = false;
    return;
  }
  const double volume = std::sqrt(double(gains[0]) * double(gains[1]) * double(gains[2]));
  box->priority = gains[best] + gains[0] + gains[1] + gains[2] +
                  uint32_t(std::min(double(cut.h.total), volume));
}

ColorBox* find_box_to_split(ColorBox* box) {
  if (box->left == nullptr && box->right == nullptr) return box->splittable ? box : nullptr;
  ColorBox* l = box->left != nullptr ? find_box_to_split(box->left) : nullptr;
  ColorBox* r = box->right != nullptr ? find_box_to_split(box->right) : nullptr;
  if (r != nullptr && (l == nullptr || r->priority >= l->priority)) return r;
  return l;
}

void make_child(Cut& cut, ColorBox* child) {
  child->splittable = true;
  for (int a = 0; a < 3; ++a) trim_box(cut, child, a);
  choose_split_axis(cut, child);
}

// False when the pool ran out (its size makes that unreachable).
bool split_box(Cut& cut, ColorBox* box) {
  const int axis = box->axis;
  if (axis < 0 || box->low[axis] == box->high[axis]) {
    box->splittable = false;
    return true;
  }
  const int32_t lo = box->low[axis], hi = box->high[axis];
  const uint32_t half = box->count / 2;
  uint32_t running = 0, before = 0;
  int32_t median = lo;
  for (int32_t i = lo; i <= hi; ++i) {
    before = running;
    running += slice_sum(cut, *box, axis, i);
    median = i;
    if (running > half) break;
  }
  uint32_t c = running;
  if ((c == box->count && median != lo) || median == hi) {
    --median;
    c = before;
  }
  if (cut.pool.size() - cut.used < 2) return false;
  ColorBox* l = &cut.pool[cut.used++];
  ColorBox* r = &cut.pool[cut.used++];
  *l = *box;
  *r = *box;
  l->left = l->right = r->left = r->right = nullptr;
  l->high[axis] = uint8_t(median);
  l->count = c;
  r->low[axis] = uint8_t(median + 1);
  r->count = box->count - c;
  make_child(cut, l);
  make_child(cut, r);
  box->left = l;
  box->right = r;
  return true;
}

struct Assign {
  ColorTable* table;
  int32_t up, down;
};

void assign_leaf_color(const Cut& cut, const ColorBox& box, Assign* a) {
  const int32_t d = cut.d;
  uint8_t rgb[3] = {0, 0, 0};
  if (box.low[0] == 0 && box.low[1] == 0 && box.low[2] == 0) {
    // black
  } else if (box.high[0] == d - 1 && box.high[1] == d - 1 && box.high[2] == d - 1) {
    rgb[0] = rgb[1] = rgb[2] = 255;
  } else {
    const uint32_t dominant = box.count * 4 / 10;
    bool found = false;
    double sums[3] = {0, 0, 0};
    double weight = 0;
    for (int32_t r = box.low[0]; r <= box.high[0] && !found; ++r)
      for (int32_t g = box.low[1]; g <= box.high[1] && !found; ++g)
        for (int32_t b = box.low[2]; b <= box.high[2]; ++b) {
          const uint16_t n = cell_at(cut, r, g, b);
          if (n > dominant) {
            const int32_t step = 256 / d, half = 128 / d;
            rgb[0] = uint8_t(r * step + half);
            rgb[1] = uint8_t(g * step + half);
            rgb[2] = uint8_t(b * step + half);
            found = true;
            break;
          }
          sums[0] += double(n) * r;
          sums[1] += double(n) * g;
          sums[2] += double(n) * b;
          weight += n;
        }
    if (!found && weight > 0) {
      for (int c = 0; c < 3; ++c) {
        const double m = sums[c] / weight;
        const auto v = int32_t(m * 255.0 / (d - 1) + 0.5);
        rgb[c] = uint8_t(v > 254 ? 255 : v);
      }
    }
  }
  // Rising entries up to 127, then the highest remaining ones downwards.
  int32_t entry = 0;
  if (a->up != 128)
    entry = a->up++;
  else
    entry = a->down--;
  ColorSpec& spec = a->table->table[entry];
  spec.rgb.red = uint16_t(rgb[0] << 8);
  spec.rgb.green = uint16_t(rgb[1] << 8);
  spec.rgb.blue = uint16_t(rgb[2] << 8);
}

void assign_box_colors(const Cut& cut, const ColorBox* box, Assign* a) {
  if (box->left == nullptr && box->right == nullptr) {
    assign_leaf_color(cut, *box, a);
    return;
  }
  if (box->left != nullptr) assign_box_colors(cut, box->left, a);
  if (box->right != nullptr) assign_box_colors(cut, box->right, a);
}

}  // namespace color_quantizer_detail

namespace cqd = color_quantizer_detail;

bool alloc_color_histogram(int16_t n) {
  assert(!omp_in_parallel());
  cqd::Histogram& h = cqd::state().histogram;
  h = cqd::Histogram{};
  if (n < 1 || n > 8) return false;
  try {
    h.counts.assign(size_t{1} << (3 * n), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  h.n = n;
  return true;
}

void add_to_color_histogram(const uint32_t* pixels, int32_t count, int16_t n) {
  cqd::Histogram& h = cqd::state().histogram;
  if (pixels == nullptr || h.n == 0 || n != h.n) return;
  uint16_t* counts = h.counts.data();
  uint32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = color_cell(pixels[i], n);
    if (counts[cell] != 0xFFFF) {
      ++counts[cell];
      ++added;
    }
  }
  h.total += added;
}

void free_color_histogram() {
  cqd::state().histogram = cqd::Histogram{};
}

KeptColorHistogram take_color_histogram() {
  cqd::Histogram& h = cqd::state().histogram;
  KeptColorHistogram kept{std::move(h.counts), h.n, h.total};
  h = cqd::Histogram{};
  return kept;
}

void give_color_histogram(KeptColorHistogram kept) {
  cqd::state().histogram = cqd::Histogram{std::move(kept.counts), kept.n, kept.total};
}

uint16_t color_histogram_count(int32_t cell) {
  const cqd::Histogram& h = cqd::state().histogram;
  return cell >= 0 && size_t(cell) < h.counts.size() ? h.counts[size_t(cell)] : 0;
}

uint32_t color_histogram_total() {
  return cqd::state().histogram.total;
}

bool median_cut_palette(ColorTable* table, int16_t first, int16_t k, int16_t n) {
  assert(!omp_in_parallel());
  const cqd::Histogram& h = cqd::state().histogram;
  if (table == nullptr || h.n == 0 || n != h.n || first < 0 || k < 1 || first + k > 256)
    return false;
  const int32_t d = 1 << n;
  cqd::Cut cut{h, d, {d * d, d, 1}, {}, 0};
  try {
    cut.pool.resize(size_t(2 * k + 5));
  } catch (const std::bad_alloc&) {
    return false;
  }
  cqd::ColorBox* root = &cut.pool[cut.used++];
  for (int a = 0; a < 3; ++a) root->high[a] = uint8_t(d - 1);
  root->count = h.total;
  root->splittable = true;
  for (int a = 0; a < 3; ++a) cqd::trim_box(cut, root, a);
  cqd::choose_split_axis(cut, root);
  for (int32_t i = 1; i < k;) {
    cqd::ColorBox* box = cqd::find_box_to_split(root);
    if (box == nullptr) break;
    const bool was_leaf = box->left == nullptr;
    if (!cqd::split_box(cut, box)) return false;
    // An unsplittable box found so is marked and does not count.
    if (was_leaf && box->left != nullptr) ++i;
  }
  cqd::Assign a{table, first, first + k - 1};
  cqd::assign_box_colors(cut, root, &a);
  return true;
}

bool build_inverse_table(const ColorTable* table, bw::platform::Handle inverse, int16_t n) {
  assert(!omp_in_parallel());
  if (table == nullptr || inverse == nullptr || n < 3 || n > 6) return false;
  const int32_t d = 1 << n, e = d + 2;
  const int32_t cells = d * d * d;
  bw::platform::SetHandleSize(inverse, cells + kInverseTableExtra);
  if (bw::platform::MemError() != bw::platform::noErr || *inverse == nullptr) return false;
  constexpr uint16_t kBorder = 0x7FFF, kUnassigned = 0x8000;
  std::vector<uint16_t> cube;
  // Every cell is queued at most once, so d^3 entries always suffice (a
  // shorter ring would overwrite cells not yet flooded from).
  std::vector<uint32_t> queue;
  try {
    cube.assign(size_t(e) * size_t(e) * size_t(e), kBorder);
    queue.resize(size_t(cells));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t r = 1; r <= d; ++r)
    for (int32_t g = 1; g <= d; ++g)
      std::fill_n(cube.begin() + (std::ptrdiff_t(r) * e + g) * e + 1, d, kUnassigned);
  auto* bytes = reinterpret_cast<uint8_t*>(*inverse);
  uint8_t* hidden = bytes + kInverseCellsOffset + cells;
  std::memset(hidden, 0, size_t(kInverseTableExtra - kInverseCellsOffset));
  uint8_t* links = hidden + 3;
  size_t head = 0, tail = 0;
  const int shift = 16 - n;
  const int32_t last = std::clamp<int32_t>(table->size, 0, 255);
  for (int32_t j = 0; j <= last; ++j) {
    const bw::platform::RGBColor16& c = table->table[j].rgb;
    const auto cell =
        uint32_t((((c.red >> shift) + 1) * e + (c.green >> shift) + 1) * e + (c.blue >> shift) + 1);
    if (cube[cell] == kUnassigned) {
      cube[cell] = uint16_t(j);
      links[j] = uint8_t(j);
      queue[tail++] = cell;
    } else {
      const uint16_t k = cube[cell];
      links[j] = uint8_t(k);
      links[k] = uint8_t(j);
      ++hidden[0];
    }
  }
  const int32_t neighbours[6] = {-e, -1, e, 1, -e * e, e * e};
  while (head < tail) {
    const uint32_t cell = queue[head++];
    const uint16_t entry = cube[cell];
    for (const int32_t step : neighbours) {
      const auto next = uint32_t(int32_t(cell) + step);
      if (cube[next] == kUnassigned) {
        cube[next] = entry;
        queue[tail++] = next;
      }
    }
  }
  bw::platform::StoreBE32(bytes + kInverseSeedOffset, uint32_t(table->seed));
  bw::platform::StoreBE16(bytes + kInverseResolutionOffset, uint16_t(n));
  uint8_t* out = bytes + kInverseCellsOffset;
  for (int32_t r = 1; r <= d; ++r)
    for (int32_t g = 1; g <= d; ++g) {
      const uint16_t* row = cube.data() + (std::ptrdiff_t(r) * e + g) * e + 1;
      for (int32_t b = 0; b < d; ++b) *out++ = uint8_t(row[b]);
    }
  return true;
}

bool begin_dither(int32_t width, const ColorTable* table, bw::platform::Handle inverse) {
  assert(!omp_in_parallel());
  end_dither();
  if (table == nullptr || inverse == nullptr || *inverse == nullptr || width < 1) return false;
  const int32_t size = bw::platform::GetHandleSize(inverse);
  if (size <= 999) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*inverse);
  const auto n = int16_t(bw::platform::LoadBE16(bytes + kInverseResolutionOffset));
  if (n < 3 || n > 6 || size < (1 << (3 * n)) + kInverseCellsOffset) return false;
  cqd::DitherState& s = cqd::state().dither;
  try {
    for (auto& row : s.rows) row.assign(size_t(width) + 4, 0);
    s.cells.assign(bytes + kInverseCellsOffset, bytes + kInverseCellsOffset + (1 << (3 * n)));
  } catch (const std::bad_alloc&) {
    end_dither();
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    const bw::platform::RGBColor16& c = table->table[i].rgb;
    s.palette[size_t(i)] = {int16_t(c.red >> 4), int16_t(c.green >> 4), int16_t(c.blue >> 4)};
  }
  for (int i = 0; i < 9; ++i) s.order[size_t(i)] = i;
  s.n = n;
  s.width = width;
  s.active = true;
  return true;
}

void dither_row(const uint32_t* pixels, uint8_t* out, int32_t count) {
  cqd::DitherState& s = cqd::state().dither;
  if (!s.active || pixels == nullptr || out == nullptr) return;
  const int n = s.n;
  const int32_t m = (1 << n) - 1;
  const int32_t bound = 6144 >> n;
  const int32_t w = std::min(count, s.width);
  // Roles: order[c] current, order[3 + c] next, order[6 + c] after-next.
  int16_t* cur[3];
  int16_t* next[3];
  int16_t* after[3];
  for (size_t c = 0; c < 3; ++c) {
    cur[c] = s.rows[size_t(s.order[c])].data();
    next[c] = s.rows[size_t(s.order[3 + c])].data();
    after[c] = s.rows[size_t(s.order[6 + c])].data();
  }
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t p = pixels[x];
    cur[0][x + 1] = int16_t(cur[0][x + 1] + 16 * int32_t((p >> 16) & 0xFF));
    cur[1][x + 1] = int16_t(cur[1][x + 1] + 16 * int32_t((p >> 8) & 0xFF));
    cur[2][x + 1] = int16_t(cur[2][x + 1] + 16 * int32_t(p & 0xFF));
  }
  for (int32_t x = 0; x < w; ++x) {
    const int32_t i = x + 1;
    int32_t v[3], idx[3];
    for (int c = 0; c < 3; ++c) {
      v[c] = cur[c][i];
      idx[c] = std::min(std::max(v[c] >> (12 - n), 0), m);
    }
    const uint8_t entry = s.cells[size_t(idx[0] << (2 * n) | idx[1] << n | idx[2])];
    out[x] = entry;
    for (int c = 0; c < 3; ++c) {
      const int32_t err = std::clamp(v[c] - s.palette[entry][size_t(c)], -bound, bound);
      next[c][i - 1] = int16_t(next[c][i - 1] + err * 7 / 32);
      const int32_t q = err >> 2;
      cur[c][i + 1] = int16_t(cur[c][i + 1] + q);
      next[c][i] = int16_t(next[c][i] + q);
      const int32_t h = q >> 1;
      next[c][i + 1] = int16_t(next[c][i + 1] + h);
      after[c][i + 1] = int16_t(after[c][i + 1] + h);
    }
  }
  for (size_t c = 0; c < 3; ++c) {
    const int old = s.order[c];
    s.order[c] = s.order[3 + c];
    s.order[3 + c] = s.order[6 + c];
    s.order[6 + c] = old;
    std::fill(s.rows[size_t(old)].begin(), s.rows[size_t(old)].end(), int16_t{0});
  }
}

void end_dither() {
  cqd::state().dither = cqd::DitherState{};
}

void reset_quantizer_for_tests() {
  cqd::state() = cqd::State{};
}
