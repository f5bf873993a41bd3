#include "app/materials/Weave.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/document/model/FloaterGeometry.h"
#include "app/materials/PatLang.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "foundation/VXFlippers.h"

namespace {

// Offsets of the stored form.
constexpr size_t kStyleAt = 0, kReservedAt = 2, kWarpWidthAt = 4, kWarpGapAt = 6;
constexpr size_t kWeftHeightAt = 8, kWeftGapAt = 10;
constexpr size_t kWarpThreadingAt = 12, kWarpColoursAt = 1036;
constexpr size_t kWeftTreadlingAt = 2060, kWeftColoursAt = 3084;
constexpr size_t kShaftCountAt = 4108, kTreadleCountAt = 4110, kTieUpAt = 4112;
constexpr size_t kBackgroundAt = 5136, kColourKeysAt = 5140, kPaletteAt = 5396;

constexpr const char* kDefaultThreading = "1-8 -> 400";
constexpr const char* kDefaultWarpColours = "K -> 400";
constexpr const char* kDefaultWeftColours = "W -> 400";
constexpr const char* kDefaultColourKeys = ".KWROYLGCBPM";
constexpr uint32_t kDefaultPalette[] = {0x000000, 0xFFFFFF, 0xFF0000, 0xFF8000, 0xFFFF00, 0x80FF00,
                                        0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF};
// The drawdown a render may ask for; more is refused as memory short.
constexpr size_t kMaxDrawdownBytes = size_t(1) << 30;

struct WeaveModule {
  std::unique_ptr<WeaveRecord> current;
  int32_t fill_top = 0, fill_left = 0;
};

WeaveModule& module() {
  static WeaveModule m;
  return m;
}

int32_t cell_floor(int32_t a, int32_t b) {
  const int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
int32_t wrap_index(int32_t a, int32_t n) {
  const int32_t r = a % n;
  return r < 0 ? r + n : r;
}

Status unusable(const std::string& why) {
  return Status::keyed("Error Messages", "Weave Not Usable", kVXErrNoSuchData, why);
}

// Each of red, green and blue at two thirds; the top byte cleared.
uint32_t shade(uint32_t p) {
  auto third = [](uint32_t v) { return uint32_t((uint64_t(v) * 715827883u) >> 30); };
  return third((p >> 16) & 0xFF) << 16 | third((p >> 8) & 0xFF) << 8 | third(p & 0xFF);
}

bool evaluate(const std::string& text, const char* alphabet, std::string* codes) {
  patlang_reset();
  patlang_set_alphabet(alphabet);
  std::optional<std::string> sequence = patlang_evaluate_quiet(text.c_str());
  if (!sequence || sequence->empty()) return false;
  patlang_to_codes(*sequence);
  *codes = std::move(*sequence);
  return true;
}

// One side's threading and colours, into `side` only when both evaluate
// and every code can be drawn with.
Status expand_side(WeaveSide& side, const WeaveRecord& weave, int32_t code_limit,
                   const char* what) {
  std::string codes, colours;
  if (!evaluate(side.threading_text, kWeaveCodeAlphabet, &codes))
    return unusable(std::string("its ") + what + " yields no thread");
  for (char c : codes)
    if (uint8_t(c) >= code_limit)
      return unusable(std::string("its ") + what + " names a shaft or treadle it does not have");
  if (!evaluate(side.colour_text, weave.colour_keys.data(), &colours))
    return unusable(std::string("the colours of its ") + what + " yield no colour");
  side.codes.assign(codes.begin(), codes.end());
  side.repeat = int32_t(codes.size());
  side.colour_codes.assign(colours.begin(), colours.end());
  side.colours.resize(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) side.colours[i] = weave.palette[uint8_t(colours[i])];
  return Status::success();
}

void put16(uint8_t* block, size_t at, int16_t v) {
  std::memcpy(block + at, &v, 2);
}
void put32(uint8_t* block, size_t at, uint32_t v) {
  std::memcpy(block + at, &v, 4);
}
int16_t get16(const uint8_t* block, size_t at) {
  int16_t v;
  std::memcpy(&v, block + at, 2);
  return v;
}
uint32_t get32(const uint8_t* block, size_t at) {
  uint32_t v;
  std::memcpy(&v, block + at, 4);
  return v;
}
void put_text(uint8_t* block, size_t at, const std::string& text) {
  const size_t n = std::min(text.size(), kWeaveTextBytes - 1);
  std::memcpy(block + at, text.data(), n);
}
std::string get_text(const uint8_t* block, size_t at) {
  const auto* p = reinterpret_cast<const char*>(block + at);
  return std::string(p, strnlen(p, kWeaveTextBytes - 1));
}

// [lo, hi) of `out`, indexed from the cell's left edge at `cell`.
inline void run(uint32_t* cell, int32_t lo, int32_t hi, uint32_t colour) {
  for (int32_t x = lo; x < hi; ++x) cell[x] = colour;
}

// A shaded cell row: [0, b1) the first colour (by column for `column`
// kinds), [b1, b2) the second, [b2, cell width) the third.
struct ShadedRow {
  int32_t b2 = 0;
  int kind0 = 0;  // 0 the constant c0, 1 the warp colour, 2 the warp shaded
  uint32_t c0 = 0, c1 = 0, c2 = 0;
};

}  // namespace

std::unique_ptr<WeaveRecord> new_weave() {
  std::unique_ptr<WeaveRecord> weave(new (std::nothrow) WeaveRecord);
  if (!weave) return nullptr;
  weave->name = localized_string_or(1, 6, "Untitled").UTF8CString();
  if (weave->name.size() > 31) weave->name.resize(31);
  for (int t = 0; t < 8; ++t)
    for (int s : {t, t + 1, t + 3}) weave->tie_up[size_t(t)][size_t(s % 8)] = 1;
  std::strcpy(weave->colour_keys.data(), kDefaultColourKeys);
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), weave->palette.begin());
  weave->warp.threading_text = weave->weft.threading_text = kDefaultThreading;
  weave->warp.colour_text = kDefaultWarpColours;
  weave->weft.colour_text = kDefaultWeftColours;
  if (!expand_weave(*weave).ok()) return nullptr;
  weave->changed = 1;
  return weave;
}

void dispose_weave(std::unique_ptr<WeaveRecord>& weave) {
  weave.reset();
}

Status expand_weave(WeaveRecord& weave) {
  if (weave.warp_width < 1 || weave.weft_height < 1 || weave.warp_gap < 0 || weave.weft_gap < 0)
    return unusable("its threads are narrower than a pixel");
  if (weave.shaft_count < 1 || weave.shaft_count > kWeaveTieUpSize || weave.treadle_count < 1 ||
      weave.treadle_count > kWeaveTieUpSize)
    return unusable("its loom has no shafts or treadles, or more than 32");
  weave.colour_keys.back() = '\0';
  WeaveSide warp = weave.warp, weft = weave.weft;
  if (Status s = expand_side(warp, weave, kWeaveTieUpSize, "warp threading"); !s.ok()) return s;
  if (Status s = expand_side(weft, weave, weave.treadle_count, "weft treadling"); !s.ok()) return s;
  weave.warp = std::move(warp);
  weave.weft = std::move(weft);
  weave.ends_to_render = weave.warp.repeat;
  weave.picks_to_render = weave.weft.repeat;
  weave.changed = 1;
  // The drawdown is rebuilt for the new codes even at the same size.
  weave.drawdown.clear();
  build_drawdown(weave);
  return Status::success();
}

bool build_drawdown(WeaveRecord& weave) {
  const int32_t ends = std::max<int32_t>(weave.ends_to_render, 1);
  const int32_t picks = std::max<int32_t>(weave.picks_to_render, 1);
  if (!weave.drawdown.empty() && ends == weave.drawdown_columns && picks == weave.drawdown_rows)
    return true;
  weave.drawdown.clear();
  weave.drawdown_rows = weave.drawdown_columns = 0;
  if (weave.warp.repeat < 1 || weave.weft.repeat < 1) return false;
  const size_t row_bytes = size_t((ends + 31) / 32) * 4;
  if (size_t(picks) > kMaxDrawdownBytes / row_bytes) return false;
  std::vector<uint8_t> rows, scratch;
  try {
    rows.assign(size_t(picks) * row_bytes, 0);
    scratch.assign(size_t(weave.treadle_count) * row_bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t t = 0; t < weave.treadle_count; ++t) {
    uint8_t* row = scratch.data() + size_t(t) * row_bytes;
    const auto& raises = weave.tie_up[size_t(t)];
    for (int32_t j = 0, k = 0; j < ends; ++j) {
      if (raises[weave.warp.codes[size_t(k)]]) row[j >> 3] |= uint8_t(0x80 >> (j & 7));
      if (++k == weave.warp.repeat) k = 0;
    }
  }
  for (int32_t i = 0, k = 0; i < picks; ++i) {
    std::memcpy(rows.data() + size_t(i) * row_bytes,
                scratch.data() + size_t(weave.weft.codes[size_t(k)]) * row_bytes, row_bytes);
    if (++k == weave.weft.repeat) k = 0;
  }
  weave.drawdown = std::move(rows);
  weave.row_bytes = row_bytes;
  weave.drawdown_rows = picks;
  weave.drawdown_columns = ends;
  return true;
}

void render_weave(WeaveRecord& weave, const WeaveRect& rect, uint32_t* pixels, int32_t stride) {
  if (weave.style != kWeaveFlat && weave.style != kWeaveShaded) return;
  if (rect.right <= rect.left || rect.bottom <= rect.top || pixels == nullptr) return;
  const int32_t Cw = weave.warp_width, Gw = weave.warp_gap;
  const int32_t Bh = weave.weft_height, Gh = weave.weft_gap;
  const int32_t cw = Cw + Gw, ch = Bh + Gh;
  if (Cw < 1 || Bh < 1 || Gw < 0 || Gh < 0 || weave.warp.colours.empty() ||
      weave.weft.colours.empty())
    return;
  // Cells left of or above the origin repeat those of the first repeat.
  const int32_t c0 = cell_floor(rect.left, cw), c1 = cell_floor(rect.right - 1, cw);
  const int32_t r0 = cell_floor(rect.top, ch), r1 = cell_floor(rect.bottom - 1, ch);
  int32_t need_columns = std::max(c1 + 1, 0), need_rows = std::max(r1 + 1, 0);
  if (c0 < 0) need_columns = std::max(need_columns, weave.warp.repeat);
  if (r0 < 0) need_rows = std::max(need_rows, weave.weft.repeat);
  if (weave.drawdown.empty() || weave.drawdown_columns < need_columns ||
      weave.drawdown_rows < need_rows) {
    weave.ends_to_render = std::max({weave.ends_to_render, weave.drawdown_columns, need_columns});
    weave.picks_to_render = std::max({weave.picks_to_render, weave.drawdown_rows, need_rows});
    if (!build_drawdown(weave)) return;
  }
  const bool shaded = weave.style == kWeaveShaded;
  const int32_t warp_count = int32_t(weave.warp.colours.size());
  const int32_t weft_count = int32_t(weave.weft.colours.size());
  // Kept from call to call: a fill renders one row a call, and the
  // shaded warp colours would otherwise be allocated for every row.
  thread_local std::vector<uint32_t> shaded_warp;
  shaded_warp.clear();
  if (shaded) {
    shaded_warp.resize(weave.warp.colours.size());
    for (size_t i = 0; i < shaded_warp.size(); ++i) shaded_warp[i] = shade(weave.warp.colours[i]);
  }
  const int32_t S1w = std::min(Cw + Gw / 3, Cw + Cw / 2), S2w = std::min(Cw + (2 * Gw) / 3, 2 * Cw);
  const int32_t S1h = std::min(Bh + Gh / 3, Bh + Bh / 2), S2h = std::min(Bh + (2 * Gh) / 3, 2 * Bh);
  const uint32_t K = weave.background, D = shade(K);

  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* out = pixels + size_t(y - rect.top) * size_t(stride);
    const int32_t r = cell_floor(y, ch), yp = y - r * ch;
    const int32_t dr = r < 0 ? wrap_index(r, weave.weft.repeat) : r;
    const uint8_t* bits = weave.drawdown.data() + size_t(dr) * weave.row_bytes;
    const uint32_t F = weave.weft.colours[size_t(wrap_index(r, weft_count))];
    ShadedRow up, down;
    if (shaded) {
      if (yp < Bh) {
        up = {S1w, 1, 0, shade(F), F};
        down = {cw, 0, F, F, F};
      } else if (yp < S2h) {
        up = {cw, 1, 0, D, D};
        down = {cw, yp < S1h ? 2 : 1, 0, D, D};
      } else {
        up = {S2w, 1, 0, D, K};
        down = {S2w, 1, 0, D, K};
      }
    }
    int32_t c = c0;
    int32_t dc = c < 0 ? wrap_index(c, weave.warp.repeat) : c;
    int32_t wc = wrap_index(c, warp_count);
    for (int32_t x = rect.left; x < rect.right; ++c) {
      const int32_t cell_x = c * cw;
      const int32_t lo = x - cell_x, hi = std::min(cw, rect.right - cell_x);
      uint32_t* cell = out + (cell_x - rect.left);
      const bool warp_up = (bits[dc >> 3] & (0x80 >> (dc & 7))) != 0;
      if (!shaded) {
        run(cell, lo, hi, warp_up ? weave.warp.colours[size_t(wc)] : F);
      } else {
        const ShadedRow& s = warp_up ? up : down;
        const uint32_t first = s.kind0 == 0   ? s.c0
                               : s.kind0 == 1 ? weave.warp.colours[size_t(wc)]
                                              : shaded_warp[size_t(wc)];
        run(cell, lo, std::min(hi, Cw), first);
        run(cell, std::max(lo, Cw), std::min(hi, s.b2), s.c1);
        run(cell, std::max(lo, s.b2), hi, s.c2);
      }
      x = cell_x + hi;
      if (++dc == weave.warp.repeat && c < 0) dc = 0;
      if (++wc == warp_count) wc = 0;
    }
  }
}

std::vector<uint8_t> weave_to_resource(const WeaveRecord& weave) {
  std::vector<uint8_t> block(kWeaveResourceBytes, 0);
  uint8_t* b = block.data();
  put16(b, kStyleAt, weave.style);
  put16(b, kReservedAt, weave.reserved);
  put16(b, kWarpWidthAt, weave.warp_width);
  put16(b, kWarpGapAt, weave.warp_gap);
  put16(b, kWeftHeightAt, weave.weft_height);
  put16(b, kWeftGapAt, weave.weft_gap);
  put_text(b, kWarpThreadingAt, weave.warp.threading_text);
  put_text(b, kWarpColoursAt, weave.warp.colour_text);
  put_text(b, kWeftTreadlingAt, weave.weft.threading_text);
  put_text(b, kWeftColoursAt, weave.weft.colour_text);
  put16(b, kShaftCountAt, weave.shaft_count);
  put16(b, kTreadleCountAt, weave.treadle_count);
  for (size_t t = 0; t < kWeaveTieUpSize; ++t)
    std::memcpy(b + kTieUpAt + t * kWeaveTieUpSize, weave.tie_up[t].data(), kWeaveTieUpSize);
  put32(b, kBackgroundAt, weave.background);
  std::memcpy(b + kColourKeysAt, weave.colour_keys.data(), 255);
  for (size_t k = 0; k < 256; ++k) put32(b, kPaletteAt + 4 * k, weave.palette[k]);
  FlipProgramResource(kFlipToBigEndian, kWeaveItemType, int32_t(block.size()), b);
  return block;
}

Result<std::unique_ptr<WeaveRecord>> weave_from_resource(const uint8_t* data, size_t size,
                                                         const std::string& name) {
  if (data == nullptr || size < kWeaveResourceBytes)
    return unusable("its stored form is cut short");
  std::unique_ptr<WeaveRecord> weave = new_weave();
  if (!weave) return Status::alert(11, kVXErrNoMemory);
  std::vector<uint8_t> block(data, data + kWeaveResourceBytes);
  uint8_t* b = block.data();
  FlipProgramResource(kFlipToHost, kWeaveItemType, int32_t(block.size()), b);
  weave->name = name.substr(0, 31);
  weave->style = get16(b, kStyleAt);
  weave->reserved = get16(b, kReservedAt);
  weave->warp_width = get16(b, kWarpWidthAt);
  weave->warp_gap = get16(b, kWarpGapAt);
  weave->weft_height = get16(b, kWeftHeightAt);
  weave->weft_gap = get16(b, kWeftGapAt);
  weave->warp.threading_text = get_text(b, kWarpThreadingAt);
  weave->warp.colour_text = get_text(b, kWarpColoursAt);
  weave->weft.threading_text = get_text(b, kWeftTreadlingAt);
  weave->weft.colour_text = get_text(b, kWeftColoursAt);
  weave->shaft_count = get16(b, kShaftCountAt);
  weave->treadle_count = get16(b, kTreadleCountAt);
  for (size_t t = 0; t < kWeaveTieUpSize; ++t)
    std::memcpy(weave->tie_up[t].data(), b + kTieUpAt + t * kWeaveTieUpSize, kWeaveTieUpSize);
  weave->background = get32(b, kBackgroundAt);
  std::memcpy(weave->colour_keys.data(), b + kColourKeysAt, 256);
  weave->colour_keys.back() = '\0';
  for (size_t k = 0; k < 256; ++k) weave->palette[k] = get32(b, kPaletteAt + 4 * k);
  if (Status s = expand_weave(*weave); !s.ok()) {
    s.detail = "\"" + name + "\": " + s.detail;
    return s;
  }
  weave->changed = 0;
  return weave;
}

WeaveRecord* current_weave() {
  return module().current.get();
}

void set_current_weave(std::unique_ptr<WeaveRecord> weave) {
  module().current = std::move(weave);
}

bool weave_fill_begin(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) {
    post_user_cancel();
    return false;
  }
  module().fill_top = top;
  module().fill_left = left;
  weave->ends_to_render = std::max(right - left, 1);
  weave->picks_to_render = std::max(bottom - top, 1);
  if (!build_drawdown(*weave)) return false;
  reserve_tile_memory();
  return true;
}

void weave_fill_row(int32_t v, int32_t h, int32_t n, uint32_t* out) {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr || n <= 0) return;
  const int32_t y = v - module().fill_top, x = h - module().fill_left;
  render_weave(*weave, WeaveRect{y, x, y + 1, x + n}, out, n);
}

void weave_fill_end() {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  weave->drawdown = std::vector<uint8_t>();
  weave->drawdown_rows = weave->drawdown_columns = 0;
}

void reset_weave_for_tests() {
  module() = WeaveModule{};
}
