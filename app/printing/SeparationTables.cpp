#include "app/printing/SeparationTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "app/printing/SeparationRows.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "platform/os/extended_number.h"

namespace separation_tables_detail {

constexpr uint32_t kSetupType = 0x515A4550;  // 'QZEP'
constexpr uint32_t kTableType = 0x515A4D58;  // 'QZMX'

constexpr int16_t kAlertNoMemory = 11;
constexpr int16_t kAlertNoTable = 157;
constexpr int16_t kAlertNoSetup = 158;

// The setup's layout.
constexpr size_t kSetupFlags = 0;
constexpr size_t kSetupLimits = 104;
constexpr size_t kSetupTableName = 350;
constexpr size_t kSetupCurves = 1174;
constexpr size_t kCurveBytes = 294;
constexpr size_t kSetupDots = 2350;
constexpr size_t kDotBytes = 512;
constexpr size_t kSetupBytes = kSetupDots + 4 * kDotBytes;
constexpr uint16_t kSetupFourInks = 1u << 3;
constexpr uint16_t kSetupCurvePerInk = 1u << 4;
constexpr int kMaxCurvePoints = 21;

// The table's layout.
constexpr size_t kTableFlags = 0;
constexpr size_t kTableGridSize = 2;
constexpr size_t kTablePrimaries = 204;
constexpr size_t kTableMonitor = 780;  // red, green, blue, white
constexpr size_t kTableGamma = 932;
constexpr size_t kTableGrid = 1436;
constexpr uint16_t kTableKeepLightest = 1u << 1;
constexpr uint16_t kTableScaleToMonitor = 1u << 2;
constexpr uint16_t kTableHasGamma = 1u << 4;
// A grid of more points an axis is no table anybody measured; refusing it
// keeps the byte offsets of the index tables far inside 32 bits.
constexpr int kMaxGridSize = 128;

constexpr int32_t kFull = 4096;  // grid ink scale: 100 %
constexpr int32_t kCoverageFull = 0x7FFF;

using Matrix3 = std::array<std::array<double, 3>, 3>;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

struct SeparationState {
  std::vector<uint8_t> setup;
  std::vector<uint8_t> table;
  bool loaded = false;
  int inks = 0;
  bool curve_per_ink = false;
  // The table's grid with the ink curves applied: cells of four values.
  std::vector<int16_t> grid;
  int32_t red_stride = 0, green_stride = 0;  // in int16 units
  // The ten tables, allocated together and kept until released.
  std::vector<int16_t> primaries;                           // 16 x R, G, B (x 4096)
  std::vector<int32_t> red_index, green_index, blue_index;  // int16 offsets
  std::vector<int16_t> fraction;
  std::vector<uint8_t> output;  // 1025 entries
  std::array<std::vector<int16_t>, 4> dots;
  // What the ink rows read, resolved from the dot tables and the output
  // table (separation_rows::InkView): 4 x 256 ink entries, 1024 bytes.
  std::vector<int32_t> ink_tables;
  std::vector<int32_t> output_words;
  // The memos: -1 none.
  int32_t cmyk_colour = -1;
  uint32_t cmyk_result = 0;
  int32_t plate_colour = -1;
  int plate = -1;
  uint8_t plate_result = 0;
  int16_t alert = 0;
};

SeparationState& state() {
  static SeparationState s;
  return s;
}

int16_t read16(const std::vector<uint8_t>& bytes, size_t at) {
  int16_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

double read_extended(const std::vector<uint8_t>& bytes, size_t at) {
  uint16_t words[6];
  std::memcpy(words, bytes.data() + at, sizeof words);
  double value = 0;
  bw::platform::extended96_to_double(words, &value);
  return value;
}

struct Yxy {
  double Y = 0, x = 0, y = 0;
};

Yxy read_yxy(const std::vector<uint8_t>& bytes, size_t at) {
  return {read_extended(bytes, at), read_extended(bytes, at + 12), read_extended(bytes, at + 24)};
}

std::array<double, 3> yxy_to_xyz(const Yxy& c) {
  // A chromaticity with y = 0 has no defined XYZ: taken as black rather
  // than divided by zero.
  if (c.Y == 0 || c.y == 0) return {0, 0, 0};
  return {c.x * c.Y / c.y, c.Y, (1 - c.x - c.y) * c.Y / c.y};
}

std::array<double, 3> mat_times(const Matrix3& m, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// False, leaving `inverse` as it was, for a matrix too near singular.
bool invert_matrix3(const Matrix3& m, Matrix3* inverse) {
  const double d = determinant(m);
  if (d > -0.0001 && d < 0.0001) return false;
  Matrix3 r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  *inverse = r;
  return true;
}

struct Monitor {
  Matrix3 to_xyz{};
  Matrix3 to_rgb{};  // identity-free zeros when the matrix is singular
};

// The primaries' chromaticities give the columns' directions; their
// scales are solved so that RGB (1, 1, 1) lands on the white point.
Monitor monitor_model(const std::vector<uint8_t>& table) {
  Monitor m;
  Matrix3 chroma{};
  for (int p = 0; p < 3; ++p) {
    const Yxy c = read_yxy(table, kTableMonitor + 36 * size_t(p));
    const std::array<double, 3> col =
        c.y == 0 ? std::array<double, 3>{0, 0, 0}
                 : std::array<double, 3>{c.x / c.y, 1.0, (1 - c.x - c.y) / c.y};
    for (int i = 0; i < 3; ++i) chroma[i][p] = col[i];
  }
  const std::array<double, 3> white = yxy_to_xyz(read_yxy(table, kTableMonitor + 108));
  Matrix3 chroma_inverse{};
  std::array<double, 3> scale{1, 1, 1};
  if (invert_matrix3(chroma, &chroma_inverse)) scale = mat_times(chroma_inverse, white);
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 3; ++p) m.to_xyz[i][p] = chroma[i][p] * scale[p];
  invert_matrix3(m.to_xyz, &m.to_rgb);
  return m;
}

double rgb_luminance(const Monitor& m, const Rgb& c) {
  return mat_times(m.to_xyz, {c.r, c.g, c.b})[1];
}

Rgb yxy_to_rgb(const Monitor& m, const Yxy& c) {
  if (c.Y == 0) return {};
  const std::array<double, 3> rgb = mat_times(m.to_rgb, yxy_to_xyz(c));
  return {rgb[0], rgb[1], rgb[2]};
}

void bring_into_gamut(Rgb* c) {
  const double lo = std::min({c->r, c->g, c->b, 0.0});
  const double hi = std::max({c->r, c->g, c->b, 0.0});
  if (lo < 0) {
    c->r -= lo;
    c->g -= lo;
    c->b -= lo;
  }
  const double e = lo < 0 ? std::max({c->r, c->g, c->b}) : hi;
  double k = 1;
  if (e > 1)
    k = 1 / e;
  else if (hi < e)
    k = hi / e;
  c->r *= k;
  c->g *= k;
  c->b *= k;
}

int16_t to_fixed4096(double v) {
  const double scaled = v * 4096;
  if (!(scaled > -32768)) return -32768;
  if (scaled > 32767) return 32767;
  return int16_t(scaled);
}

void convert_ink_primaries(SeparationState& s, const Monitor& m) {
  const int count = 1 << s.inks;
  const uint16_t flags = uint16_t(read16(s.table, kTableFlags));
  std::array<Yxy, 16> p{};
  for (int i = 0; i < count; ++i)
    p[size_t(i)] = read_yxy(s.table, kTablePrimaries + 36 * size_t(i));
  int lightest = 0, darkest = 7;
  for (int i = 0; i < count; ++i)
    if (p[size_t(i)].Y > p[size_t(lightest)].Y) lightest = i;
  for (int i = 7; i < count; ++i)
    if (p[size_t(i)].Y < p[size_t(darkest)].Y) darkest = i;
  const double white = rgb_luminance(m, {1, 1, 1});
  const double black = rgb_luminance(m, {0, 0, 0});
  const double y_light = p[size_t(lightest)].Y, y_dark = p[size_t(darkest)].Y;
  std::array<Rgb, 16> rgb{};
  for (int i = 0; i < count; ++i) {
    Yxy c = p[size_t(i)];
    if ((flags & kTableScaleToMonitor) != 0) {
      if (y_light != 0) c.Y *= white / y_light;
      rgb[size_t(i)] = yxy_to_rgb(m, c);
      bring_into_gamut(&rgb[size_t(i)]);
    } else {
      // Equal lightest and darkest primaries leave nothing to stretch.
      if (y_light != y_dark) c.Y = (c.Y - y_dark) * (white - black) / (y_light - y_dark) + black;
      rgb[size_t(i)] = yxy_to_rgb(m, c);
    }
  }
  if ((flags & kTableScaleToMonitor) != 0) {
    if ((flags & kTableKeepLightest) == 0) rgb[size_t(lightest)] = {1, 1, 1};
    rgb[size_t(darkest)] = {};
  }
  for (size_t i = 0; i < size_t(count); ++i) {
    s.primaries[3 * i] = to_fixed4096(rgb[i].r);
    s.primaries[3 * i + 1] = to_fixed4096(rgb[i].g);
    s.primaries[3 * i + 2] = to_fixed4096(rgb[i].b);
  }
}

void build_output_table(SeparationState& s) {
  const uint16_t flags = uint16_t(read16(s.table, kTableFlags));
  const double gamma = read_extended(s.table, kTableGamma);
  // A gamma that is no positive number leaves the table linear.
  if ((flags & kTableHasGamma) != 0 && std::isfinite(gamma) && gamma > 0) {
    const double power = std::round(65536.0 / gamma) / 65536.0;
    for (int i = 0; i <= 1024; ++i) {
      const double fixed = std::floor(std::pow(i / 1024.0, power) * 255.0 * 65536.0);
      s.output[size_t(i)] =
          uint8_t(std::clamp((int64_t(fixed) + 0x8000) >> 16, int64_t{0}, int64_t{255}));
    }
    return;
  }
  for (int i = 0; i < 1024; ++i) s.output[size_t(i)] = uint8_t((i * 255 + 128) / 1024);
  s.output[1024] = 255;
}

void build_index_tables(SeparationState& s, int t) {
  const double step = ((t - 1) - 0.001) / 255;
  for (int v = 0; v < 256; ++v) {
    const double p = step * v;
    const int w = int(p);
    s.fraction[size_t(v)] = int16_t(32768 * (p - w));
    s.red_index[size_t(v)] = t * t * w * 4;
    s.green_index[size_t(v)] = t * w * 4;
    s.blue_index[size_t(v)] = w * 4;
  }
}

struct Limits {
  std::array<int32_t, 4> low{}, high{};
};

Limits ink_limits(const std::vector<uint8_t>& setup) {
  std::array<int16_t, 8> pct{};
  bool valid = true;
  for (size_t i = 0; i < 8; ++i) pct[i] = read16(setup, kSetupLimits + 2 * i);
  for (size_t k = 0; k < 4; ++k)
    if (!(0 <= pct[2 * k] && pct[2 * k] < pct[2 * k + 1] && pct[2 * k + 1] <= 100)) valid = false;
  Limits l;
  for (size_t k = 0; k < 4; ++k) {
    const int32_t lo = valid ? pct[2 * k] : 0, hi = valid ? pct[2 * k + 1] : 100;
    l.low[k] = lo * kFull / 100;
    l.high[k] = (hi * kFull + 50) / 100;
  }
  return l;
}

struct Curve {
  int n = 0;
  double x0 = 0, dx = 0;
  std::array<double, kMaxCurvePoints> points{};
};

Curve read_curve(const std::vector<uint8_t>& setup, int ink) {
  const size_t at = kSetupCurves + kCurveBytes * size_t(ink);
  Curve c;
  c.n = std::clamp<int>(read16(setup, at), 0, kMaxCurvePoints);
  c.x0 = read_extended(setup, at + 2);
  c.dx = read_extended(setup, at + 26);
  for (int j = 0; j < c.n; ++j)
    c.points[size_t(j)] = read_extended(setup, at + 42 + 12 * size_t(j));
  return c;
}

// Outside its points a curve goes on as the straight line of its two end
// points.
double curve_point(const Curve& c, int64_t j) {
  const auto& p = c.points;
  if (j < 0) return p[0] + double(0 - j) * (p[0] - p[1]);
  if (j > c.n - 1)
    return p[size_t(c.n - 1)] + double(j - c.n + 1) * (p[size_t(c.n - 1)] - p[size_t(c.n - 2)]);
  return p[size_t(j)];
}

double eval_bspline_curve(const Curve& c, double x) {
  // Curves with fewer than two points or no step cannot be continued:
  // they pass the ink through unchanged.
  if (c.n < 2 || !(c.dx != 0)) return x;
  const double u = (x - c.x0) / c.dx;
  if (!std::isfinite(u) || std::fabs(u) > 1e6) return x;
  const int64_t k = int64_t(u);
  const double f = u - double(k);
  const double b = curve_point(c, k - 1), cc = curve_point(c, k), d = curve_point(c, k + 1),
               e = curve_point(c, k + 2);
  return 0.66666667 * cc + 0.16666667 * (b + d) +
         f * (0.5 * (d - b) +
              f * (0.5 * (b + d) - cc + f * (0.5 * (cc - d) + 0.16666667 * (e - b))));
}

void apply_curves_to_grid(SeparationState& s, int t, const Limits& limits) {
  std::array<std::vector<int16_t>, 4> levels;
  const Curve common = read_curve(s.setup, 0);
  for (int ink = 0; ink < s.inks; ++ink) {
    const Curve own = s.curve_per_ink && ink > 0 ? read_curve(s.setup, ink) : common;
    levels[size_t(ink)].resize(513);
    for (int i = 0; i <= 512; ++i) {
      const double value = std::clamp(eval_bspline_curve(own, i / 512.0), -2.0, 2.0);
      const int32_t level = int32_t(value * 512 + 0.5) * 8;
      levels[size_t(ink)][size_t(i)] =
          int16_t(std::clamp(level, limits.low[size_t(ink)], limits.high[size_t(ink)]));
    }
  }
  const size_t cells = size_t(t) * size_t(t) * size_t(t);
  for (size_t cell = 0; cell < cells; ++cell) {
    for (int ink = 0; ink < s.inks; ++ink) {
      int16_t& v = s.grid[cell * 4 + size_t(ink)];
      v = levels[size_t(ink)][size_t((std::clamp<int32_t>(v, 0, kFull) + 4) >> 3)];
    }
  }
}

void clear_memos(SeparationState& s) {
  s.cmyk_colour = -1;
  s.cmyk_result = 0;
  s.plate_colour = -1;
  s.plate = -1;
  s.plate_result = 0;
}

void free_tables(SeparationState& s) {
  s.primaries = {};
  s.red_index = {};
  s.green_index = {};
  s.blue_index = {};
  s.fraction = {};
  s.output = {};
  for (auto& d : s.dots) d = {};
  s.ink_tables = {};
  s.output_words = {};
  s.grid = {};
}

bool allocate_tables(SeparationState& s) {
  try {
    s.primaries.assign(48, 0);
    s.red_index.assign(256, 0);
    s.green_index.assign(256, 0);
    s.blue_index.assign(256, 0);
    s.fraction.assign(256, 0);
    s.output.assign(1025, 0);
    for (auto& d : s.dots) d.assign(256, 0);
    s.ink_tables.assign(size_t{4} * 256, 0);
    s.output_words.assign(1024, 0);
    s.grid.resize((s.table.size() - kTableGrid) / 2);
  } catch (const std::bad_alloc&) {
    free_tables(s);
    return false;
  }
  return true;
}

int grid_size_of(const std::vector<uint8_t>& table) {
  if (table.size() < kTableGrid) return 0;
  const int t = read16(table, kTableGridSize);
  if (t < 2 || t > kMaxGridSize) return 0;
  const size_t need = kTableGrid + size_t(t) * size_t(t) * size_t(t) * 8;
  return table.size() >= need ? t : 0;
}

inline int32_t coverage(const SeparationState& s, int table, size_t ink) {
  return std::clamp<int32_t>(s.dots[size_t(table)][ink], 0, kCoverageFull);
}

// Full ink takes the whole area: its coverage 0x7FFF multiplies as 0x8000,
// so the split is exact at both ends without a branch.
inline int32_t multiplier_of(int32_t cover) {
  return cover == kCoverageFull ? kCoverageFull + 1 : cover;
}

// The dot table each ink reads: one for all, one each, or with three inks
// C through table Y and Y through table C.
void resolve_ink_tables(SeparationState& s) {
  std::array<int, 4> table{0, 0, 0, 0};
  if (s.curve_per_ink)
    table = s.inks == 4 ? std::array<int, 4>{0, 1, 2, 3} : std::array<int, 4>{2, 1, 0, 0};
  int32_t* yellow = s.ink_tables.data();
  int32_t* magenta = yellow + 256;
  int32_t* cyan = magenta + 256;
  int32_t* black = cyan + 256;
  for (size_t v = 0; v < 256; ++v) {
    yellow[v] = coverage(s, table[2], v);
    magenta[v] = multiplier_of(coverage(s, table[1], v));
    cyan[v] = multiplier_of(coverage(s, table[0], v));
    black[v] = s.inks == 4 ? multiplier_of(coverage(s, table[3], v)) : 0;
  }
  for (size_t i = 0; i < 1024; ++i) s.output_words[i] = s.output[i];
}

separation_rows::InkView ink_view(const SeparationState& s) {
  const int32_t* t = s.ink_tables.data();
  return {t, t + 256, t + 512, t + 768, s.primaries.data(), s.output_words.data(), s.inks == 4};
}

bool build_separation_tables(SeparationState& s) {
  const int t = grid_size_of(s.table);
  if (t == 0 || s.setup.size() < kSetupBytes) {
    s.alert = kAlertNoTable;
    return false;
  }
  if (!allocate_tables(s)) {
    s.alert = kAlertNoMemory;
    return false;
  }
  const Monitor monitor = monitor_model(s.table);
  const uint16_t setup_flags = uint16_t(read16(s.setup, kSetupFlags));
  s.inks = (setup_flags & kSetupFourInks) != 0 ? 4 : 3;
  s.curve_per_ink = (setup_flags & kSetupCurvePerInk) != 0;
  convert_ink_primaries(s, monitor);
  build_output_table(s);
  build_index_tables(s, t);
  const Limits limits = ink_limits(s.setup);
  for (size_t k = 0; k < 4; ++k)
    if (k == 0 || s.curve_per_ink)
      for (size_t i = 0; i < 256; ++i)
        s.dots[k][i] = read16(s.setup, kSetupDots + kDotBytes * k + 2 * i);
  std::memcpy(s.grid.data(), s.table.data() + kTableGrid, s.grid.size() * 2);
  apply_curves_to_grid(s, t, limits);
  resolve_ink_tables(s);
  s.red_stride = t * t * 4;
  s.green_stride = t * 4;
  clear_memos(s);
  return true;
}

inline int32_t lerp(int32_t a, int32_t b, int32_t f) {
  return a + (((b - a) * f) >> 15);
}

inline uint32_t ink_byte(int32_t v) {
  if (v >= kFull) return 255;
  if (v < 0) return 0;
  return uint32_t(v >> 4);
}

// One ink value of the grid at (R, G, B): seven interpolations, along red
// at the four green/blue corners, then green, then blue.
inline int32_t interpolate(const SeparationState& s, const int16_t* base, int32_t fr, int32_t fg,
                           int32_t fb) {
  const int32_t rs = s.red_stride, gs = s.green_stride;
  const int32_t c00 = lerp(base[0], base[rs], fr);
  const int32_t c10 = lerp(base[gs], base[rs + gs], fr);
  const int32_t c01 = lerp(base[4], base[rs + 4], fr);
  const int32_t c11 = lerp(base[gs + 4], base[rs + gs + 4], fr);
  return lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
}

inline const int16_t* cell_of(const SeparationState& s, uint32_t rgb, int32_t* fr, int32_t* fg,
                              int32_t* fb) {
  const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  *fr = s.fraction[r];
  *fg = s.fraction[g];
  *fb = s.fraction[b];
  return s.grid.data() + s.red_index[r] + s.green_index[g] + s.blue_index[b];
}

separation_rows::GridView grid_view(const SeparationState& s) {
  return {s.grid.data(),     s.red_index.data(), s.green_index.data(), s.blue_index.data(),
          s.fraction.data(), s.red_stride,       s.green_stride,       s.inks == 4};
}

}  // namespace separation_tables_detail

using separation_tables_detail::SeparationState;
using separation_tables_detail::state;

std::string standard_separation_set_name() {
  return localized_string_or(1, 190, "Standard").UTF8CString();
}

bool adopt_separation_resources(std::vector<uint8_t> setup, std::vector<uint8_t> table) {
  release_separation_resources();
  SeparationState& s = state();
  s.setup = std::move(setup);
  s.table = std::move(table);
  s.alert = 0;
  if (!separation_tables_detail::build_separation_tables(s)) {
    const int16_t alert = s.alert;
    release_separation_resources();
    s.alert = alert;
    return false;
  }
  s.loaded = true;
  return true;
}

bool load_separation_tables_from(int16_t resource_file, const std::string& name) {
  using namespace separation_tables_detail;
  release_separation_resources();
  std::vector<uint8_t> setup, table;
  if (!read_named_resource_bytes(resource_file, kSetupType, name, &setup)) {
    state().alert = kAlertNoSetup;
    return false;
  }
  const size_t at = kSetupTableName;
  size_t end = at;
  while (end < setup.size() && setup[end] != 0) ++end;
  // A name that runs off the setup's end names no table.
  if (end >= setup.size() ||
      !read_named_resource_bytes(
          resource_file, kTableType,
          std::string(reinterpret_cast<const char*>(setup.data() + at), end - at), &table)) {
    state().alert = kAlertNoTable;
    return false;
  }
  return adopt_separation_resources(std::move(setup), std::move(table));
}

bool load_separation_tables(const std::string& name) {
  release_separation_resources();
  ResourceFile& item = GetContentsManager().GetSeparationsFile();
  const TVXStringUTF8 file = ContentFolders::GetContentPath(kContentSeparations, 0);
  try {
    if (item.Open(file, kContentsOpenInHome) != 0 || item.GetRefNum() <= 0) {
      item.Close();
      return false;
    }
  } catch (const char*) {
    return false;  // the contents manager has no folders yet
  }
  const bool ok = load_separation_tables_from(item.GetRefNum(), name);
  item.Close();
  return ok;
}

bool ensure_separation_tables(const std::string& name, bool* loaded_here) {
  if (separation_tables_loaded()) {
    *loaded_here = false;
    return true;
  }
  *loaded_here = true;
  return load_separation_tables(name);
}

bool separation_tables_loaded() {
  return state().loaded;
}

void release_separation_tables(bool flag) {
  if (flag) release_separation_resources();
}

void release_separation_resources() {
  SeparationState& s = state();
  s.setup = {};
  s.table = {};
  s.loaded = false;
  s.inks = 0;
  separation_tables_detail::free_tables(s);
  separation_tables_detail::clear_memos(s);
  s.alert = 0;
}

int16_t separation_tables_alert() {
  return state().alert;
}

int separation_ink_count() {
  return state().loaded ? state().inks : 0;
}

void rgb_to_cmyk_row(const uint32_t* source, uint32_t* destination, int32_t count) {
  SeparationState& s = state();
  if (!s.loaded) {
    std::fill(destination, destination + std::max(count, 0), 0u);
    return;
  }
  separation_rows::rgb_to_ink_row(separation_tables_detail::grid_view(s), source, destination,
                                  count, &s.cmyk_colour, &s.cmyk_result);
}

void rgb_to_plate_row(const uint32_t* source, uint8_t* destination, int32_t count, int plate) {
  SeparationState& s = state();
  if (!s.loaded || plate < 0 || plate >= s.inks) {
    std::fill(destination, destination + std::max(count, 0), uint8_t(0));
    return;
  }
  if (plate != s.plate) {
    s.plate_colour = -1;
    s.plate = plate;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t rgb = int32_t(source[i] & 0xFFFFFF);
    if (rgb != s.plate_colour) {
      int32_t fr = 0, fg = 0, fb = 0;
      const int16_t* base = separation_tables_detail::cell_of(s, uint32_t(rgb), &fr, &fg, &fb);
      s.plate_result = uint8_t(separation_tables_detail::ink_byte(
          separation_tables_detail::interpolate(s, base + plate, fr, fg, fb)));
      s.plate_colour = rgb;
    }
    destination[i] = s.plate_result;
  }
}

void cmyk_to_rgb_row(const uint32_t* source, uint32_t* destination, int32_t count) {
  const SeparationState& s = state();
  if (!s.loaded) {
    std::fill(destination, destination + std::max(count, 0), 0u);
    return;
  }
  separation_rows::ink_to_rgb_row(separation_tables_detail::ink_view(s), source, destination,
                                  count);
}

uint32_t printable_separation_colour(uint32_t rgb) {
  if (!separation_tables_loaded()) return rgb & 0xFFFFFF;
  uint32_t ink = 0, out = 0;
  rgb_to_cmyk_row(&rgb, &ink, 1);
  cmyk_to_rgb_row(&ink, &out, 1);
  return out;
}

void reset_separation_tables_for_tests() {
  release_separation_resources();
  state() = SeparationState{};
}
