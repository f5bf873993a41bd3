// The colour merge procedures: the common frame of the layer and canvas
// procedures (selection weighting, the white-amount path of layers whose
// transparency may change, the clone options) and the lerp, threshold and
// density procedures. The watercolour, digital-wet and marker procedures are in
// WetColourMerges.cpp.
#include "BrushEngine/merge/ColourMerges.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/ColourMergeFrame.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/merge/OpacityMergeRow.h"
#include "rip/PackedColour.h"
#include "rip/RandomData.h"

namespace colour_merge {

namespace {

// The calling thread's MergeSpanScope: its canvas test (-1 outside a
// scope), its random data (null outside one) and where the spans left the
// thread's cursor of it (-1 while they have not).
struct SpanScopeState {
  int8_t paints_canvas = -1;
  RIP::RRandomData* random = nullptr;
  int64_t cursor = -1;
};
thread_local SpanScopeState t_span_scope;

}  // namespace

RIP::RRandomData* span_random_data() {
  RIP::RRandomData* data = t_span_scope.random;
  return data != nullptr ? data : GetRandomData();
}

void seek_span_cursor(RIP::RRandomData* data, uint32_t index) {
  if (data != nullptr && data == t_span_scope.random)
    t_span_scope.cursor = index;
  else if (data != nullptr)
    data->SeekCursor(index);
}

bool stroke_paints_canvas() {
  if (t_span_scope.paints_canvas >= 0) return t_span_scope.paints_canvas != 0;
  const engine_host_globals& g = engine_state().globals;
  PaintTarget* layer = g.stroke_layer ? *g.stroke_layer : nullptr;
  PaintTarget* c = g.stroke_canvas ? *g.stroke_canvas : nullptr;
  return layer != nullptr && layer == c;
}

bool open_span(const merge_run* run, const dab_state* s, unsigned needs, Span* span) {
  if (run == nullptr || s == nullptr || run->count <= 0) return false;
  if (run->destination == nullptr || run->coverage == nullptr) return false;
  const int mode = run->mode & 0xF;
  if (mode < 1 || mode > 3) return false;
  if ((needs & kNeedsGrain) != 0 && run->grain == nullptr) return false;
  if ((needs & kNeedsSource) != 0 && run->source_words == nullptr) return false;
  if ((needs & kNeedsTables) != 0 &&
      (s->density_table == nullptr || s->absorption_table == nullptr))
    return false;
  if ((needs & kNeedsRamp) != 0 && s->colour_ramp == nullptr) return false;
  if ((needs & kNeedsSecondRow) != 0 && run->second_row == nullptr) return false;
  span->mode = mode;
  span->count = run->count;
  span->dest = reinterpret_cast<uint32_t*>(run->destination);
  span->coverage = run->coverage;
  span->grain = run->grain;
  span->source = run->source_words;
  span->second = run->second_row;
  span->canvas = stroke_paints_canvas();
  if ((needs & kSelectionUnder) != 0)
    span->selection = run->mask_pixels;
  else if ((needs & kSelectionOwn) != 0 || span->canvas)
    span->selection = span->dest;
  else
    span->selection = run->mask_pixels;
  return mode == kMaskNone || span->selection != nullptr;
}

uint32_t dither_start(const merge_run* run) {
  return dither_start(run->column, run->row);
}

uint32_t dither_start(int16_t column, int16_t row) {
  // Different for spans that start one column or one row apart, so a pixel
  // painted by a dab that moved meets another term.
  return uint32_t(uint16_t(column)) * 37u + uint32_t(uint16_t(row)) * 101u;
}

}  // namespace colour_merge

MergeSpanScope::MergeSpanScope() {
  colour_merge::t_span_scope = {};
  const bool canvas = colour_merge::stroke_paints_canvas();
  colour_merge::t_span_scope = {int8_t(canvas ? 1 : 0), GetRandomData()};
}

MergeSpanScope::~MergeSpanScope() {
  const colour_merge::SpanScopeState ended = colour_merge::t_span_scope;
  colour_merge::t_span_scope = {};
  if (ended.random != nullptr && ended.cursor >= 0)
    ended.random->SeekCursor(uint32_t(ended.cursor));
}

namespace {

using namespace colour_merge;

// The rounding terms of a row when the random table could not be built: a
// plain half-unit rounding for every pixel.
const int32_t* FallbackRounds() {
  static const auto kRounds = [] {
    std::array<int32_t, RIP::RRandomData::kRunLength> rounds;
    rounds.fill(RIP::RRandomData::kFallbackValue);
    return rounds;
  }();
  return kRounds.data();
}

constexpr uint8_t kCloneObeySourceSelection = 0x01;
constexpr uint8_t kCloneCopySourceSelection = 0x02;

uint8_t CloneFlags() {
  const brush_variant* v = engine_current_variant();
  return v != nullptr ? v->clone_flags : 0;
}

// --- Weights ------------------------------------------------------------------

int32_t CoverageWeight(const dab_state* s, bool masked, int32_t c, int32_t m) {
  if (!masked) return (c * int32_t(s->opacity_x16447) + 64) >> 7;
  return int32_t((int64_t(c) * s->opacity_x516 * m + 512) >> 10);
}

int32_t GrainOpacityWeight(const dab_state* s, bool masked, int32_t c, int32_t m, int32_t gf) {
  if (!masked) return int32_t((int64_t(c) * s->opacity_x516 * gf + 512) >> 10);
  return int32_t((int64_t(c) * s->opacity_x257 * m * gf) >> 17);
}

// The bandpass amount a of a pixel (0..255), or 0 when the grain byte stops
// it.
int32_t BandpassAmount(const dab_state* s, bool masked, int32_t c, int32_t m, int32_t g) {
  const int32_t level = masked ? int32_t((int64_t(s->grain_x257) * m * c) >> 16)
                               : int32_t((uint32_t(c) * s->grain_16) >> 16);
  const int32_t floor = g >> 3;
  if (floor >= level) return 0;
  return std::min((level - floor) * 8, 255);
}

bool ThresholdPasses(const dab_state* s, bool masked, int32_t c, int32_t m, int32_t g) {
  if (!masked) return int32_t((uint32_t(c) * s->grain_16) >> 13) >= g;
  return m != 0 && int32_t((int64_t(c) * s->grain_x257 * m) >> 13) >= g;
}

// --- The lerp frame -------------------------------------------------------------

struct LerpOptions {
  bool dither = false;        // the rounding term comes from the dither table
  bool source = false;        // the target is the source pixel: the clone options apply
  bool obey_as_test = false;  // obeying the source selection skips pixels instead of scaling
  bool direct_only = false;   // never the white-amount path
};

// The dithered rounding terms of one span: the calling thread's cursor of
// the shared table, placed at the span's start; the terms are read in table
// order and the cursor is left after the last one drawn.
class DitherRun {
 public:
  void Begin(uint32_t start) {
    data_ = span_random_data();
    index_ = int32_t(start % RIP::RRandomData::kTableSize);
    table_ = data_->HasTable();
  }
  int32_t Next() {
    if (!table_) return RIP::RRandomData::kFallbackValue;
    const int32_t v = data_->TableValue(index_);
    if (++index_ == RIP::RRandomData::kTableSize) index_ = 0;
    return v;
  }
  void End() { seek_span_cursor(data_, uint32_t(index_)); }

 private:
  RIP::RRandomData* data_ = nullptr;
  int32_t index_ = 0;
  bool table_ = false;
};

// Moves x toward t by the 15-bit weight w.
inline int32_t Move(int32_t x, int32_t t, int32_t w, int32_t round) {
  return x + ((w * (t - x) + round) >> 15);
}

// weight(masked, i, c, m) -> 15-bit weight, negative to leave the pixel;
// target(i, pixel) -> the colour the pixel moves toward.
template <bool Masked, bool Layer, class Weight, class Target>
void LerpLoop(const Span& sp, const LerpOptions& o, uint8_t clone, Weight& weight, Target& target,
              DitherRun* dither) {
  const bool obey = o.source && (clone & kCloneObeySourceSelection) != 0;
  const bool copy = o.source && (clone & kCloneCopySourceSelection) != 0;
  // The count and the dither cursor in locals: the pixel stores may alias
  // them as far as the compiler knows, which reloaded both for every pixel.
  const int32_t count = sp.count;
  DitherRun local_dither;
  if (dither != nullptr) local_dither = *dither;
  DitherRun* const cursor = dither != nullptr ? &local_dither : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0) continue;
    const int32_t m = Masked ? selection_weight(sp, i) : 255;
    int32_t w = weight(std::bool_constant<Masked>{}, i, c, m);
    if (w < 0) continue;
    w = std::min(w, kFullWeight);
    const uint32_t p = sp.dest[i];
    uint32_t top = p & 0xFF000000u;
    if (o.source) {
      const int32_t source_top = int32_t(sp.source[i] >> 24);
      if (obey) {
        if (o.obey_as_test) {
          if (source_top >= 128) continue;
        } else {
          w = w * (255 - source_top) / 255;
        }
      }
      if (copy) top = uint32_t(std::min<int32_t>(int32_t(p >> 24), source_top)) << 24;
    }
    const uint32_t t = target(i, p);
    if constexpr (Layer) {
      // add_color_white_amount and color_white_amount_word without their
      // branches, which cost more than the arithmetic here: a white of 0
      // unpacks and re-packs unchanged through the same formulas, the white
      // left after a coverage of 1 to 255 is at most 254, and Move keeps
      // every channel between the pixel's and the target's (the rounding
      // terms stay below 0x8000), so the packed words are the same. A full
      // weight (coverage 256, from an oversized opacity word) keeps the
      // general path and its wrapped white.
      const int32_t k = w >> 7;
      if (k == 0) continue;
      if (k > 255) [[unlikely]] {
        uint16_t white, r, g, b;
        add_color_white_amount(p, k, &white, &r, &g, &b);
        const int32_t round = cursor != nullptr ? cursor->Next() : kHalf;
        sp.dest[i] = color_white_amount_word(white, Move(r, channel(t, 16), w, round),
                                             Move(g, channel(t, 8), w, round),
                                             Move(b, channel(t, 0), w, round));
        continue;
      }
      const int32_t white = int32_t(p >> 24);
      const int32_t e = (255 - white) * 257;
      auto shown = [e](int32_t c) { return 255 - (((255 - c) * e + 0x8000) >> 16); };
      const int32_t left = packed_colour_detail::RemainingWhite(white, k);
      const int32_t round = cursor != nullptr ? cursor->Next() : kHalf;
      sp.dest[i] = packed_colour_detail::EncodeWhite(
          left, Move(shown(channel(p, 16)), channel(t, 16), w, round),
          Move(shown(channel(p, 8)), channel(t, 8), w, round),
          Move(shown(channel(p, 0)), channel(t, 0), w, round));
    } else {
      const int32_t round = cursor != nullptr ? cursor->Next() : kHalf;
      sp.dest[i] = top | rgb(Move(channel(p, 16), channel(t, 16), w, round),
                             Move(channel(p, 8), channel(t, 8), w, round),
                             Move(channel(p, 0), channel(t, 0), w, round));
    }
  }
  if (dither != nullptr) *dither = local_dither;
}

template <class Weight, class Target>
void LerpSpan(merge_run* run, dab_state* s, unsigned needs, const LerpOptions& o, Weight weight,
              Target target) {
  Span sp;
  if (!open_span(run, s, needs | (o.source ? kNeedsSource : 0u), &sp)) return;
  const uint8_t clone = o.source ? CloneFlags() : 0;
  const bool copy = (clone & kCloneCopySourceSelection) != 0;
  const bool layer = s->write_layer_transparency != 0 && !o.direct_only && !copy;
  DitherRun run_dither;
  DitherRun* dither = nullptr;
  if (o.dither) {
    run_dither.Begin(dither_start(run));
    dither = &run_dither;
  }
  const bool masked = sp.mode != kMaskNone;
  if (masked && layer)
    LerpLoop<true, true>(sp, o, clone, weight, target, dither);
  else if (masked)
    LerpLoop<true, false>(sp, o, clone, weight, target, dither);
  else if (layer)
    LerpLoop<false, true>(sp, o, clone, weight, target, dither);
  else
    LerpLoop<false, false>(sp, o, clone, weight, target, dither);
  if (dither != nullptr) dither->End();
}

// The brush colour as the target of every pixel.
auto BrushColour(const dab_state* s) {
  return [c = s->dab_colour](int32_t, uint32_t) { return c; };
}
auto SourceColour(const merge_run* run) {
  return [src = run->source_words](int32_t i, uint32_t) { return src[i]; };
}

// Wc in mode 1, Wm in modes 2 and 3.
auto CoverageWeights(const dab_state* s) {
  return [s](auto masked, int32_t, int32_t c, int32_t m) {
    return CoverageWeight(s, decltype(masked)::value, c, m);
  };
}

auto GrainOpacityWeights(const merge_run* run, const dab_state* s) {
  return [run, s](auto masked, int32_t i, int32_t c, int32_t m) {
    return GrainOpacityWeight(s, decltype(masked)::value, c, m, grain_factor(s, run->grain[i]));
  };
}

auto BandpassWeights(const merge_run* run, const dab_state* s) {
  return [run, s](auto masked, int32_t i, int32_t c, int32_t m) -> int32_t {
    const int32_t a = BandpassAmount(s, decltype(masked)::value, c, m, run->grain[i]);
    if (a == 0) return -1;
    return (int32_t(s->opacity_x257) * a) >> 1;
  };
}

// --- The density frame ------------------------------------------------------------

// amount(masked, i, c, m) -> the 16-bit density weight t, 0 or less to leave
// the pixel. Each channel x becomes D[d[x] + ((t x d[k]) >> 16)].
template <bool Masked, bool Layer, class Amount>
void DensityAddLoop(const Span& sp, const dab_state* s, Amount& amount) {
  const uint32_t k = s->dab_colour;
  const int32_t kr = s->density_table[channel(k, 16)], kg = s->density_table[channel(k, 8)],
                kb = s->density_table[channel(k, 0)];
  auto add = [s](int32_t x, int32_t t, int32_t dk) {
    return density_to_channel(s, int64_t(s->density_table[x]) + ((int64_t(t) * dk) >> 16));
  };
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0) continue;
    const int32_t m = Masked ? selection_weight(sp, i) : 255;
    const int32_t t = amount(std::bool_constant<Masked>{}, i, c, m);
    if (t <= 0) continue;
    const uint32_t p = sp.dest[i];
    if constexpr (Layer) {
      uint16_t white, r, g, b;
      if (!add_color_white_amount(p, std::min(t >> 8, 255), &white, &r, &g, &b)) continue;
      sp.dest[i] = color_white_amount_word(white, add(r, t, kr), add(g, t, kg), add(b, t, kb));
    } else {
      sp.dest[i] = (p & 0xFF000000u) | rgb(add(channel(p, 16), t, kr), add(channel(p, 8), t, kg),
                                           add(channel(p, 0), t, kb));
    }
  }
}

template <class Amount>
void DensityAddSpan(merge_run* run, dab_state* s, unsigned needs, Amount amount) {
  Span sp;
  if (!open_span(run, s, needs | kNeedsTables, &sp)) return;
  const bool layer = s->write_layer_transparency != 0;
  const bool masked = sp.mode != kMaskNone;
  if (masked && layer)
    DensityAddLoop<true, true>(sp, s, amount);
  else if (masked)
    DensityAddLoop<true, false>(sp, s, amount);
  else if (layer)
    DensityAddLoop<false, true>(sp, s, amount);
  else
    DensityAddLoop<false, false>(sp, s, amount);
}

// scale(masked, c, m) -> the factor e, negative to leave the pixel;
// channel(e, density) -> the new channel value. On a layer the pixel's shown
// colour changes and its transparency stays (nothing is laid on it), so a
// wholly transparent pixel is left alone.
template <class Scale, class Channel>
void DensityScaleSpan(merge_run* run, dab_state* s, Scale scale, Channel channel_of) {
  Span sp;
  if (!open_span(run, s, kNeedsTables, &sp)) return;
  const bool layer = s->write_layer_transparency != 0;
  const bool masked = sp.mode != kMaskNone;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 255;
    if (masked && m == 0) continue;
    const int32_t e = scale(masked, c, m);
    if (e < 0) continue;
    const uint32_t p = sp.dest[i];
    auto f = [&](int32_t x) { return channel_of(e, int64_t(s->density_table[x])); };
    if (layer) {
      if ((p >> 24) == 255) continue;
      uint16_t white, r, g, b;
      unpack_color_white_amount(p, &white, &r, &g, &b);
      sp.dest[i] = color_white_amount_word(white, f(r), f(g), f(b));
    } else {
      sp.dest[i] = (p & 0xFF000000u) | rgb(f(channel(p, 16)), f(channel(p, 8)), f(channel(p, 0)));
    }
  }
}

// --- Threshold overwrite --------------------------------------------------------

void ThresholdOverwrite(merge_run* run, dab_state* s) {
  Span sp;
  if (!open_span(run, s, kNeedsGrain, &sp)) return;
  const bool layer = s->write_layer_transparency != 0;
  const bool masked = sp.mode != kMaskNone;
  const uint32_t colour = s->dab_colour & 0x00FFFFFFu;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 255;
    if (!ThresholdPasses(s, masked, c, m, sp.grain[i])) continue;
    sp.dest[i] = layer ? colour : (sp.dest[i] & 0xFF000000u) | colour;
  }
}

}  // namespace

// --- The procedures ---------------------------------------------------------------

void paint_flat_overwrite(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  LerpSpan(
      run, s, 0, {},
      [s](auto masked, int32_t, int32_t, int32_t m) -> int32_t {
        if constexpr (decltype(masked)::value) return (m * int32_t(s->opacity_x257)) >> 1;
        return int32_t(s->opacity_16) >> 1;
      },
      BrushColour(s));
}

void paint_flat_overwrite_source(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpOptions o;
  o.source = true;
  o.obey_as_test = true;
  LerpSpan(
      run, s, 0, o,
      [s](auto masked, int32_t, int32_t, int32_t m) -> int32_t {
        if constexpr (decltype(masked)::value) return (m * int32_t(s->opacity_x16447) + 64) >> 7;
        return int32_t(s->opacity_16) >> 1;
      },
      SourceColour(run));
}

void paint_opacity(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  Span sp;
  if (!open_span(run, s, 0, &sp)) return;
  opacity_merge::opacity_row row;
  row.selection = sp.mode != kMaskNone ? sp.selection : nullptr;
  row.mode = sp.mode;
  row.opacity_x16447 = s->opacity_x16447;
  row.opacity_x516 = s->opacity_x516;
  row.colour = s->dab_colour;
  row.white_amounts = s->write_layer_transparency != 0;
  // The dither terms the run's painted pixels take, in table order from the
  // run's place, read from the table where they are (its run goes round it
  // far enough for a piece and the slack a vector reads past its last term);
  // the cursor is left after the last one taken.
  constexpr int32_t kTableSize = RIP::RRandomData::kTableSize;
  constexpr int32_t kPiece = 256;
  static_assert(kPiece + opacity_merge::kRoundsSlack <= RIP::RRandomData::kRunLength);
  RIP::RRandomData* data = span_random_data();
  const bool table = data->HasTable();
  int32_t index = int32_t(dither_start(run) % uint32_t(kTableSize));
  const int32_t first = opacity_merge::first_covered(sp.coverage, sp.count);
  const int32_t last = opacity_merge::end_of_covered(sp.coverage, first, sp.count);
  for (int32_t done = first; done < last; done += kPiece) {
    const int32_t n = std::min(kPiece, last - done);
    row.dest = sp.dest + done;
    row.coverage = sp.coverage + done;
    if (row.selection != nullptr) row.selection = sp.selection + done;
    row.count = n;
    row.rounds = table ? data->TableRun(index) : FallbackRounds();
    const int32_t taken = opacity_merge::merge_opacity_row(row);
    if (table) index = (index + taken) % kTableSize;
  }
  seek_span_cursor(data, uint32_t(index));
}

void paint_opacity_rows(const opacity_dab_rows& b, dab_state* s) {
  if (s == nullptr || b.rows <= 0 || b.count <= 0) return;
  if (b.destination == nullptr || b.coverage == nullptr) return;
  const int mode = b.mode & 0xF;
  if (mode < 1 || mode > 3) return;
  constexpr int32_t kTableSize = RIP::RRandomData::kTableSize;
  constexpr int32_t kPiece = 256;   // as paint_opacity's pieces
  constexpr int32_t kRowGrain = 8;  // a vector of the kernel's targets up to eight lanes
  auto row_run = [&b](int32_t i, merge_run* run) {
    run->mode = b.mode;
    run->count = int16_t(b.count);
    run->destination =
        reinterpret_cast<uint8_t*>(b.destination + ptrdiff_t{i} * b.destination_stride);
    run->coverage = b.coverage + ptrdiff_t{i} * b.coverage_stride;
    run->mask_pixels = reinterpret_cast<const EnginePixel*>(run->destination);
    run->column = b.column;
    run->row = int16_t(b.row + i * b.row_step);
  };
  if (b.count > kPiece) {
    // Wider than one piece: each row as paint_opacity takes it.
    for (int32_t i = 0; i < b.rows; ++i) {
      merge_run run;
      row_run(i, &run);
      paint_opacity(&run, s);
    }
    return;
  }
  RIP::RRandomData* data = span_random_data();
  const bool table = data->HasTable();
  opacity_merge::opacity_row common;
  common.mode = mode;
  common.opacity_x16447 = s->opacity_x16447;
  common.opacity_x516 = s->opacity_x516;
  common.colour = s->dab_colour;
  common.white_amounts = s->write_layer_transparency != 0;
  // Rows a call: enough for a small dab's. The array is left uncleared
  // (each row is written whole before it is merged): a thread of a team
  // paints a few rows of each dab, and clearing the array every call cost
  // as much as those rows' merge.
  constexpr int32_t kBatch = 16;
  union RowBatch {
    RowBatch() {}
    opacity_merge::opacity_row rows[kBatch];
  } batch;
  opacity_merge::opacity_row* const rows = batch.rows;
  int32_t pending = 0, taken = 0;
  // Where the last row's terms start (its place alone decides), and whether
  // it painted: the cursor ends after the terms it took.
  int32_t last_index = 0;
  bool last_painted = false;
  const int32_t* const table_rounds = table ? data->TableRun(0) : FallbackRounds();
  // Rows that stay in 0..32767 start their terms a fixed step apart round the
  // table (dither_start is linear in the row there); others take it anew.
  const int32_t last_row = int32_t(b.row) + (b.rows - 1) * int32_t(b.row_step);
  const bool stepped = b.row >= 0 && b.row_step > 0 && last_row <= INT16_MAX;
  const int32_t index_step = int32_t((101u * uint32_t(stepped ? b.row_step : 0)) % kTableSize);
  int32_t index = int32_t(dither_start(b.column, b.row) % uint32_t(kTableSize));
  const uint8_t* coverage = b.coverage;
  uint32_t* dest = b.destination;
  for (int32_t i = 0; i < b.rows;
       ++i, coverage += b.coverage_stride, dest += b.destination_stride) {
    if (i > 0) {
      if (stepped) {
        index += index_step;
        if (index >= kTableSize) index -= kTableSize;
      } else {
        index =
            int32_t(dither_start(b.column, int16_t(b.row + i * b.row_step)) % uint32_t(kTableSize));
      }
    }
    const int32_t first = opacity_merge::first_covered(coverage, b.count);
    const int32_t last = opacity_merge::end_of_covered(coverage, first, b.count);
    last_index = index;
    last_painted = first < last;
    if (!last_painted) continue;
    // The covered stretch widened, inside the dab's row, to whole vectors:
    // the widening pixels have coverage 0 (neither painted nor taking a
    // term), and a row without a partial last vector skips the kernel's
    // overlapping or copied tail.
    const int32_t wide = (last - first + kRowGrain - 1) / kRowGrain * kRowGrain;
    const int32_t from = wide <= b.count ? std::min(first, b.count - wide) : first;
    opacity_merge::opacity_row& row = rows[pending++];
    row = common;
    row.dest = dest + from;
    row.coverage = coverage + from;
    row.selection = mode != kMaskNone ? row.dest : nullptr;
    row.count = wide <= b.count ? wide : last - first;
    row.rounds = table ? table_rounds + index : table_rounds;
    if (pending == kBatch) {
      taken = opacity_merge::merge_opacity_rows(rows, pending);
      pending = 0;
    }
  }
  if (pending > 0) taken = opacity_merge::merge_opacity_rows(rows, pending);
  if (table && last_painted) last_index = (last_index + taken) % kTableSize;
  seek_span_cursor(data, uint32_t(last_index));
}

void paint_opacity_per_pixel(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  LerpOptions o;
  o.dither = true;
  LerpSpan(run, s, 0, o, CoverageWeights(s), BrushColour(s));
}

void paint_opacity_source(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpOptions o;
  o.source = true;
  LerpSpan(run, s, 0, o, CoverageWeights(s), SourceColour(run));
}

void paint_grain_flat_opacity(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpSpan(
      run, s, kNeedsGrain, {},
      [run, s](auto masked, int32_t i, int32_t, int32_t m) -> int32_t {
        const int32_t g = run->grain[i];
        if constexpr (decltype(masked)::value)
          return int32_t((int64_t(g) * s->opacity_x516 * m + 512) >> 10);
        return (g * int32_t(s->opacity_x16447) + 64) >> 7;
      },
      BrushColour(s));
}

void paint_grain_opacity(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpSpan(run, s, kNeedsGrain, {}, GrainOpacityWeights(run, s), BrushColour(s));
}

void paint_grain_opacity_source(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpOptions o;
  o.source = true;
  LerpSpan(run, s, kNeedsGrain, o, GrainOpacityWeights(run, s), SourceColour(run));
}

void paint_grain_threshold_overwrite(merge_run* run, dab_state* s) {
  ThresholdOverwrite(run, s);
}

void paint_grain_bandpass_opacity(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpSpan(run, s, kNeedsGrain, {}, BandpassWeights(run, s), BrushColour(s));
}

void paint_grain_bandpass_opacity_source(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpOptions o;
  o.source = true;
  LerpSpan(run, s, kNeedsGrain, o, BandpassWeights(run, s), SourceColour(run));
}

void paint_eraser(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  LerpOptions o;
  o.direct_only = true;
  LerpSpan(run, s, 0, o, CoverageWeights(s),
           [c = s->paper_colour](int32_t, uint32_t) { return c; });
}

void paint_mask_colorize(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  // The selection weight comes from the pixel's own top byte.
  LerpSpan(run, s, kNeedsRamp | kSelectionOwn, {}, CoverageWeights(s),
           [ramp = s->colour_ramp](int32_t, uint32_t p) { return ramp[p >> 24]; });
}

void paint_grain_colorize(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  LerpSpan(
      run, s, kNeedsRamp | kNeedsGrain, {}, CoverageWeights(s),
      [ramp = s->colour_ramp, grain = run->grain](int32_t i, uint32_t) { return ramp[grain[i]]; });
}

void paint_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  DensityAddSpan(run, s, 0, [s](auto masked, int32_t, int32_t c, int32_t m) -> int32_t {
    if constexpr (decltype(masked)::value) return int32_t((int64_t(c) * s->opacity_x258 * m) >> 8);
    return int32_t((int64_t(c) * s->opacity_16 * 257) >> 16);
  });
}

void paint_grain_pen_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  DensityAddSpan(run, s, kNeedsGrain,
                 [run, s](auto masked, int32_t i, int32_t c, int32_t m) -> int32_t {
                   const int64_t gf = grain_factor(s, run->grain[i]);
                   if constexpr (decltype(masked)::value)
                     return int32_t((int64_t(c) * s->opacity_x258 * gf * m) >> 16);
                   return int32_t((int64_t(c) * s->opacity_x258 * gf) >> 8);
                 });
}

void paint_grain_bandpass_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  DensityAddSpan(
      run, s, kNeedsGrain, [run, s](auto masked, int32_t i, int32_t c, int32_t m) -> int32_t {
        const int32_t a = BandpassAmount(s, decltype(masked)::value, c, m, run->grain[i]);
        return a * int32_t(s->opacity_x257);
      });
}

void paint_bandpass_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  DensityAddSpan(run, s, 0, [s](auto masked, int32_t, int32_t c, int32_t m) -> int32_t {
    // The coverage ramp alone: a grain byte of 0.
    const int32_t a = BandpassAmount(s, decltype(masked)::value, c, m, 0);
    return a * int32_t(s->opacity_x257);
  });
}

void paint_grain_threshold_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr || run == nullptr) return;
  DensityAddSpan(run, s, kNeedsGrain,
                 [run, s](auto masked, int32_t i, int32_t c, int32_t m) -> int32_t {
                   if (!ThresholdPasses(s, decltype(masked)::value, c, m, run->grain[i])) return 0;
                   return s->opacity_16;
                 });
}

void paint_remove_density(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  DensityScaleSpan(
      run, s,
      [s](bool masked, int32_t c, int32_t m) -> int32_t {
        const int32_t removed = int32_t((int64_t(s->opacity_16) * c * (masked ? m : 257)) >> 16);
        // No weight removes nothing (0xFFFF would still take one step off).
        return removed == 0 ? -1 : 0xFFFF - removed;
      },
      [s](int32_t e, int64_t d) { return density_to_channel(s, (d * e) >> 16); });
}

void paint_increase_density(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  DensityScaleSpan(
      run, s,
      [s](bool masked, int32_t c, int32_t m) -> int32_t {
        const int32_t added = int32_t((int64_t(s->opacity_16) * c * (masked ? m : 257)) >> 17);
        return added == 0 ? -1 : added + 0x8000;
      },
      [s](int32_t e, int64_t d) { return density_to_channel(s, (d * e) >> 15); });
}
