#include "app/materials/paper/PaperGrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/materials/paper/GrainItemFields.h"
#include "app/materials/paper/GrainRescale.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "rip/FixedMath.h"

namespace {

constexpr int16_t kGrainKind = 2;
constexpr int32_t kUnitScale = 0x10000;
// Grains larger than this many cells make the install restore the tile
// store's reserve afterwards.
constexpr int64_t kLargeGrainCells = 100000;

// A reader takes up to one tile-store tile of values from any column.
constexpr int32_t kRunBeyondRow = 240;
constexpr int32_t kLeastStride = 300;

current_paper_state& Paper() {
  static current_paper_state paper;
  return paper;
}

uint8_t Adjust(uint8_t v, int32_t contrast, int32_t brightness) {
  const int64_t spread = floor_div((int64_t(v) - 128) * contrast, int64_t{256});
  // Taken as a signed 16-bit value before the clamp, as stored papers were
  // made with.
  const auto out = int16_t(floor_div(spread + brightness, int64_t{256}));
  return uint8_t(std::clamp<int32_t>(out, 0, 255));
}

void ComputeStatistics(current_paper_state& p) {
  // Four counts taken in turn, so that equal neighbours do not wait on one
  // another's increment; they add up to the one histogram.
  std::array<std::array<uint32_t, 256>, 4> counts{};
  for (int32_t r = 0; r < p.rows; ++r) {
    const uint8_t* row = p.tile.data() + size_t(r) * size_t(p.stride);
    int32_t c = 0;
    for (; c + 4 <= p.columns; c += 4) {
      ++counts[0][row[c]];
      ++counts[1][row[c + 1]];
      ++counts[2][row[c + 2]];
      ++counts[3][row[c + 3]];
    }
    for (; c < p.columns; ++c) ++counts[0][row[c]];
  }
  std::array<uint32_t, 256> histogram{};
  for (size_t v = 0; v < 256; ++v)
    histogram[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  // The lowest and highest value are the first and last the histogram
  // holds: 255 and 0 for a tile without values.
  uint8_t low = 255, high = 0;
  for (int v = 0; v < 256; ++v)
    if (histogram[size_t(v)] != 0) {
      low = std::min(low, uint8_t(v));
      high = uint8_t(v);
    }
  const uint64_t half = (uint64_t(p.rows) * uint64_t(p.columns)) / 2;
  uint64_t seen = 0;
  p.median = 255;
  for (int v = 0; v < 256; ++v) {
    seen += histogram[size_t(v)];
    if (seen > half) {
      p.median = uint8_t(v);
      break;
    }
  }
  p.minimum = low;
  p.maximum = high;
  p.library_modified = 1;
}

void Invert(current_paper_state& p) {
  // The range is that of the grain's own columns, not of the extension.
  ComputeStatistics(p);
  const int32_t sum = int32_t(p.minimum) + int32_t(p.maximum);
  for (uint8_t& v : p.tile) v = uint8_t((sum - v) & 0xFF);
  ComputeStatistics(p);
}

// What the engine reads of the paper lives in its host store, which its
// slots point into.
void Publish(current_paper_state& p) {
  engine_host_variables& h = engine_host_store();
  p.tile_pixels = p.tile.empty() ? nullptr : p.tile.data();
  h.grain_pixels = &p.tile_pixels;
  h.grain_width = p.columns;
  h.grain_height = p.rows;
  h.grain_row_bytes = p.stride;
  // The engine adds its grain position where the paper subtracts its own.
  h.grain_origin_x = int16_t(-p.column_offset);
  h.grain_origin_y = int16_t(-p.row_offset);
  h.grain_offset_x = h.grain_origin_x;
  h.grain_offset_y = h.grain_origin_y;
  h.grain_range_low = p.minimum;
  h.grain_range_high = p.maximum;
}

// A value-noise lattice of `cells` x `cells` points over the whole tile, so
// that the sum repeats at the tile's edges without a seam.
constexpr uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

constexpr int32_t kDefaultGrainSide = 128;

// The lattice's point values, hashed once each (the tile asks for every one
// of them a few hundred times); the sizes are constants, so that the cell
// arithmetic is shifts and masks.
template <int32_t kCells>
struct LatticePoints {
  static constexpr int32_t kCell = kDefaultGrainSide / kCells;
  std::array<float, size_t(kCells) * kCells> values;  // row by row
  // The smoothstep weight of each coordinate, worked out once per column
  // and row rather than with two divisions at every point.
  std::array<float, kDefaultGrainSide> weights;

  constexpr explicit LatticePoints(uint32_t seed) {
    for (int32_t j = 0; j < kCells; ++j)
      for (int32_t i = 0; i < kCells; ++i)
        values[size_t(j) * size_t(kCells) + size_t(i)] =
            float(Hash(uint32_t(i), uint32_t(j), seed) >> 8) / 16777216.0f;
    for (int32_t t = 0; t < kDefaultGrainSide; ++t) {
      const float f = float(t % kCell) / float(kCell);
      // Smoothstep between the lattice points: no creases along the cells.
      weights[size_t(t)] = f * f * (3.0f - 2.0f * f);
    }
  }
  constexpr float at(int32_t i, int32_t j) const {
    return values[size_t(j % kCells) * size_t(kCells) + size_t(i % kCells)];
  }
  // The values of row y of the tile, every column, for rows taken in order.
  // Along a cell row's top and bottom edges the values are the same for all
  // of its rows: they are worked out once per cell row, as each point would
  // work them out, and the bottom edge of one cell row is the top edge of
  // the next.
  constexpr void Row(int32_t y, float* out) {
    const int32_t cy = y / kCell;
    if (cy != edges_row_) {
      if (cy == edges_row_ + 1)
        top_ = bottom_;
      else
        Edge(cy, top_.data());
      Edge(cy + 1, bottom_.data());
      edges_row_ = cy;
    }
    const float sy = weights[size_t(y)];
    for (size_t x = 0; x < size_t(kDefaultGrainSide); ++x)
      out[x] = top_[x] + (bottom_[x] - top_[x]) * sy;
  }

 private:
  // Lattice row j between its points, every column: the two points and
  // their difference taken once per cell.
  constexpr void Edge(int32_t j, float* out) const {
    size_t x = 0;
    for (int32_t cx = 0; cx < kCells; ++cx) {
      const float left = at(cx, j), step = at(cx + 1, j) - left;
      for (int32_t t = 0; t < kCell; ++t, ++x) out[x] = left + step * weights[x];
    }
  }

  std::array<float, kDefaultGrainSide> top_{}, bottom_{};
  int32_t edges_row_ = -2;
};

}  // namespace

std::vector<uint8_t> make_paper_grain_item(int16_t columns, int16_t rows,
                                           const std::vector<uint8_t>& values) {
  std::vector<uint8_t> item(kPaperGrainHeaderBytes + values.size(), 0);
  set_grain_field16(&item[0], kGrainKind);
  set_grain_field16(&item[2], columns);
  set_grain_field16(&item[4], rows);
  set_grain_field16(&item[8], 1);
  set_grain_field32(&item[10], 72 << 16);
  set_grain_field32(&item[18], int32_t(kPaperGrainHeaderBytes));
  std::copy(values.begin(), values.end(), item.begin() + kPaperGrainHeaderBytes);
  return item;
}

const current_paper_state& current_paper() {
  return Paper();
}

std::vector<uint8_t> make_older_paper_grain_item(int16_t columns, int16_t rows,
                                                 const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> item = make_paper_grain_item(columns, rows, {});
  item.resize(kPaperGrainHeaderBytes + pixels.size() * 4);
  std::memcpy(item.data() + kPaperGrainHeaderBytes, pixels.data(), pixels.size() * 4);
  return item;
}

Status install_paper_grain(const uint8_t* item, size_t size, const std::string& name) {
  if (item == nullptr || size < kPaperGrainHeaderBytes)
    return Status::alert(kUnusableGrainMessage, kVXErrNoSuchData, name);
  current_paper_state& p = Paper();
  // The scale is baked in by resampling; items of the older kind are
  // pixels, which the resampler does not take. A scale it cannot follow
  // (memory, a side past 32,767) leaves the grain at its stored size.
  std::vector<uint8_t> resampled;
  if (p.older_kind == 0 && p.scale != kUnitScale) {
    Result<std::vector<uint8_t>> r = rescale_grain(item, size, p.scale);
    if (r.ok() && !r.value().empty()) {
      resampled = std::move(r.value());
      item = resampled.data();
      size = resampled.size();
    }
  }
  const int16_t columns = grain_field16(item + 2), rows = grain_field16(item + 4);
  const int32_t start = grain_field32(item + 18);
  const size_t cell_bytes = p.older_kind != 0 ? 4 : 1;
  if (columns <= 0 || rows <= 0 || start < 0 || columns > kLargestGrainColumns)
    return Status::alert(kUnusableGrainMessage, kVXErrNoSuchData, name);
  const size_t cells = size_t(columns) * size_t(rows);
  if (size_t(start) > size || (size - size_t(start)) / cell_bytes < cells)
    return Status::alert(kUnusableGrainMessage, kVXErrNoSuchData, name);
  const int32_t stride = std::max<int32_t>(columns + kRunBeyondRow, kLeastStride);
  // The adjustment depends on the value alone: 256 of them stand for the
  // tile's tens of thousands (every start installs a paper).
  std::array<uint8_t, 256> adjusted;
  for (int v = 0; v < 256; ++v) adjusted[size_t(v)] = Adjust(uint8_t(v), p.contrast, p.brightness);
  // The new tile is built beside the current one, so that without memory
  // the current paper stays whole (sizes and tile together) rather than
  // leaving sizes that describe a freed tile.
  GrainTile tile;
  try {
    tile.resize(size_t(rows) * size_t(stride));
  } catch (const std::bad_alloc&) {
    return Status::alert(kNoMemoryMessage, kVXErrNoMemory, name);
  }
  const uint8_t* values = item + start;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* to = tile.data() + size_t(r) * size_t(stride);
    if (p.older_kind != 0) {
      const uint8_t* from = values + size_t(r) * size_t(columns) * 4;
      for (int32_t k = 0; k < columns; ++k) {
        const auto pixel = uint32_t(grain_field32(from + size_t(k) * 4));
        const uint32_t sum = (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF);
        to[k] = adjusted[(sum + 1) / 3];
      }
    } else {
      const uint8_t* from = values + size_t(r) * size_t(columns);
      for (int32_t k = 0; k < columns; ++k) to[k] = adjusted[from[k]];
    }
    // The row again and again up to the stride, from its first copy.
    for (int32_t k = columns; k < stride; k += columns)
      std::memcpy(to + k, to, size_t(std::min<int32_t>(columns, stride - k)));
  }
  p.tile = std::move(tile);
  p.rows = rows;
  p.columns = columns;
  p.stride = int16_t(stride);
  p.name = name;
  notify_data_source(kPaperRowsSource, rows, false);
  notify_data_source(kPaperColumnsSource, columns, false);
  p.row_offset = p.stored_row_origin;
  p.column_offset = p.stored_column_origin;
  if (p.scale != kUnitScale || int64_t(cells) > kLargeGrainCells) reserve_tile_memory();
  if (p.inverted)
    Invert(p);
  else
    ComputeStatistics(p);
  Publish(p);
  mark_update_flags(kArtMaterialsChanged);
  return Status::success();
}

namespace {

// The walk of get_grain_row from tile column `c` of tile row `r`: each run
// is copied whole, as far as the row's extension reaches, and the next one
// starts at the grain column where it ended.
void CopyGrainRun(const current_paper_state& p, int32_t r, int32_t c, int32_t count, uint8_t* out) {
  const uint8_t* line = p.tile.data() + size_t(r) * size_t(p.stride);
  while (count > 0) {
    const int32_t n = std::min<int32_t>(count, int32_t(p.stride) - c);
    std::memcpy(out, line + c, size_t(n));
    out += n;
    count -= n;
    c = (c + n) % p.columns;
  }
}

}  // namespace

void get_grain_row(int16_t row, int16_t column, int16_t count, uint8_t* out) {
  const current_paper_state& p = Paper();
  if (p.rows <= 0 || p.columns <= 0 || p.tile.empty() || out == nullptr || count <= 0) return;
  const PaintTarget* painted = engine_stroke_layer();
  const TargetFacts facts = painted != nullptr ? painted->target_facts() : TargetFacts{};
  const int32_t oh = facts.origin_h;
  const int32_t ov = facts.origin_v;
  const int32_t r = floor_mod(int32_t(row) - p.row_offset + ov, p.rows);
  const int32_t c = floor_mod(int32_t(column) - p.column_offset + oh, p.columns);
  CopyGrainRun(p, r, c, count, out);
}

void get_grain_row_pixels(int16_t row, int16_t column, int16_t count, uint32_t* out) {
  const current_paper_state& p = Paper();
  if (p.rows <= 0 || p.columns <= 0 || p.tile.empty() || out == nullptr || count <= 0) return;
  const int32_t r = floor_mod(int32_t(row) - p.row_offset, p.rows);
  int32_t c = floor_mod(int32_t(column) - p.column_offset, p.columns);
  const uint8_t* line = p.tile.data() + size_t(r) * size_t(p.stride);
  for (int32_t i = 0; i < count; ++i) {
    out[i] = uint32_t(line[c]) * 0x01010101u;
    if (++c == p.columns) c = 0;
  }
}

void set_paper_scale(int32_t scale) {
  Paper().scale = scale;
  notify_data_source(kPaperScaleSource, scale, false);
}

void set_paper_contrast(int32_t contrast) {
  Paper().contrast = contrast;
  notify_data_source(kPaperContrastSource, contrast, false);
}

void set_paper_brightness(int32_t brightness) {
  Paper().brightness = brightness;
  notify_data_source(kPaperBrightnessSource, brightness, false);
}

void set_paper_inverted(bool inverted) {
  current_paper_state& p = Paper();
  if (uint8_t(inverted) == p.inverted) return;
  p.inverted = uint8_t(inverted);
  notify_data_source_state(kPaperInvertSource, inverted, false);
  if (!p.tile.empty()) {
    Invert(p);
    Publish(p);
  }
  mark_update_flags(kArtMaterialsChanged);
}

void set_directional_grain(uint8_t on) {
  Paper().directional = on != 0 ? 1 : 0;
  notify_data_source_state(kPaperDirectionalSource, on != 0, false);
}

void set_grain_position(int16_t row, int16_t column) {
  current_paper_state& p = Paper();
  p.row_offset = row;
  p.column_offset = column;
  Publish(p);
}

void set_grain_origin(int16_t row, int16_t column) {
  current_paper_state& p = Paper();
  p.stored_row_origin = row;
  p.stored_column_origin = column;
  set_grain_position(row, column);
}

void set_paper_older_kind(bool older) {
  Paper().older_kind = older ? 1 : 0;
}

void mark_paper_library_modified() {
  Paper().library_modified = 1;
}

void clear_paper_library_modified() {
  Paper().library_modified = 0;
}

void set_current_paper_name(const std::string& name) {
  Paper().name = name.substr(0, 255);
}

const std::string& get_current_paper_name() {
  return Paper().name;
}

void publish_paper_values() {
  const current_paper_state& p = Paper();
  notify_data_source_state(kPaperPreviewSource, false, false);
  unsigned char name[256];
  std_string_to_pstring(display_paper_name(p.name), name);
  set_data_source_text(int16_t(kPaperNameSource), name);
  notify_data_source(kPaperRowsSource, p.rows, false);
  notify_data_source(kPaperColumnsSource, p.columns, false);
  notify_data_source(kPaperScaleSource, p.scale, false);
  notify_data_source(kPaperContrastSource, p.contrast, false);
  notify_data_source(kPaperBrightnessSource, p.brightness, false);
}

std::string display_paper_name(const std::string& name) {
  std::string shown;
  if (CStringSubstitution* names = GetStringSubstitution();
      names != nullptr && names->Resolve(name, shown))
    return shown;
  return name;
}

uint8_t get_directional_grain() {
  return Paper().directional;
}

namespace {

constexpr size_t kDefaultGrainCount = size_t(kDefaultGrainSide) * kDefaultGrainSide;

// The default paper's heights are worked out when the program is built, not
// at every start: plain float arithmetic throughout, which the compiler works
// out as the machine would. They are made in bands of rows, each band its own
// constant (a compiler allows one constant only so many steps of work).
constexpr int32_t kGrainBandRows = 16;
constexpr int32_t kGrainBands = kDefaultGrainSide / kGrainBandRows;
static_assert(kGrainBands * kGrainBandRows == kDefaultGrainSide);

struct GrainBand {
  std::array<float, size_t(kGrainBandRows) * kDefaultGrainSide> height{};
  float low = 1e9f, high = -1e9f;
};

constexpr GrainBand DefaultGrainBand(int32_t band) {
  constexpr int32_t kSide = kDefaultGrainSide;
  GrainBand out;
  LatticePoints<16> broad(1);
  LatticePoints<32> fine(2);
  LatticePoints<64> speckle(3);
  std::array<float, kSide> b{}, f{}, s{};
  for (int32_t r = 0; r < kGrainBandRows; ++r) {
    const int32_t y = band * kGrainBandRows + r;
    broad.Row(y, b.data());
    fine.Row(y, f.data());
    speckle.Row(y, s.data());
    for (size_t x = 0; x < size_t(kSide); ++x) {
      // A broad tooth, a finer one and a speckle: the grain of a drawing
      // paper a pencil catches on.
      const float h = 0.5f * b[x] + 0.3f * f[x] + 0.2f * s[x];
      out.height[size_t(r) * kSide + x] = h;
      out.low = std::min(out.low, h);
      out.high = std::max(out.high, h);
    }
  }
  return out;
}

template <int32_t kBand>
constexpr GrainBand kDefaultGrainBand = DefaultGrainBand(kBand);

// The heights from 0 to 255 over the whole tile's lowest and highest.
template <size_t... kBands>
constexpr std::array<uint8_t, kDefaultGrainCount> DefaultGrainValues(
    std::index_sequence<kBands...>) {
  const std::array<const GrainBand*, kGrainBands> bands{&kDefaultGrainBand<int32_t(kBands)>...};
  float low = 1e9f, high = -1e9f;
  for (const GrainBand* band : bands) {
    low = std::min(low, band->low);
    high = std::max(high, band->high);
  }
  std::array<uint8_t, kDefaultGrainCount> values{};
  const float range = high > low ? high - low : 1.0f;
  size_t i = 0;
  for (const GrainBand* band : bands)
    for (const float h : band->height) {
      // lround of a value from 0 to 255 without the library call: the
      // fraction of a float is exact, so the halfway test is too.
      const float v = (h - low) / range * 255.0f;
      const auto whole = int32_t(v);
      values[i++] = uint8_t(whole + (v - float(whole) >= 0.5f ? 1 : 0));
    }
  return values;
}

constexpr std::array<uint8_t, kDefaultGrainCount> kDefaultGrainValues =
    DefaultGrainValues(std::make_index_sequence<size_t(kGrainBands)>());

}  // namespace

std::vector<uint8_t> default_paper_grain_item() {
  std::vector<uint8_t> item = make_paper_grain_item(kDefaultGrainSide, kDefaultGrainSide, {});
  const size_t head = item.size();
  item.resize(head + kDefaultGrainValues.size());
  std::copy(kDefaultGrainValues.begin(), kDefaultGrainValues.end(), item.begin() + ptrdiff_t(head));
  return item;
}

bool install_default_paper() {
  const std::vector<uint8_t> item = default_paper_grain_item();
  return install_paper_grain(item.data(), item.size(), kDefaultPaperName).ok();
}

void reset_paper_grain_for_tests() {
  Paper() = current_paper_state{};
  engine_host_variables& h = engine_host_store();
  h.grain_pixels = nullptr;
  h.grain_width = h.grain_height = h.grain_row_bytes = 0;
  h.grain_origin_x = h.grain_origin_y = h.grain_offset_x = h.grain_offset_y = 0;
  h.grain_range_low = 0;
  h.grain_range_high = 255;
}
