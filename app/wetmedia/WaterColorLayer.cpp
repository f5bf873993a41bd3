#include "app/wetmedia/WaterColorLayer.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <vector>

#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "app/document/model/PictureCreation.h"
#include "platform/os/clock.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"

namespace {

struct WaterThreadRows {
  std::unique_ptr<uint32_t[]> words[3];
  std::unique_ptr<uint8_t[]> grain;
};

struct WaterScratchRows {
  std::vector<WaterThreadRows> threads;
  int32_t length = 0;  // of every row
};

WaterScratchRows& WaterScratch() {
  static WaterScratchRows scratch;
  return scratch;
}

struct WaterRandomBuffer {
  std::vector<float> values;
  size_t cursor = 0;
  // Values taken from generator B but not yet written
  // (prepare_watercolor_random_buffer): their count and the generator's
  // record before the first; a count of 0 when there are none.
  int32_t deferred_count = 0;
  RandomStateB deferred_start{};
};

WaterRandomBuffer& WaterRandom() {
  static WaterRandomBuffer buffer;
  return buffer;
}

constexpr float kWaterGeneratorScale = 1.0f / 2147483648.0f;

bool MakeWaterColorPlanes(water_color_layer* l) {
  auto make = [&](TilePictureRef& plane, int8_t kind) {
    if (plane.IsValid()) return true;
    return plane.Create(l, l->width, l->height, 0, kind, 1, 0.0, 0.0) && plane.IsValid();
  };
  return make(l->depth_plane, kPixel10Bit) && make(l->wet_plane, kPixel10Bit) &&
         make(l->wet_paint_plane, kPixelFloat);
}

void SetWaterColorRecord(water_color_layer* l) {
  l->dry = 1;
  l->wet_rect = kDryWetRect;
  const brush_variant* v = engine_current_variant();
  l->delayed_diffuse = v != nullptr ? v->delayed_diffuse : 0;
  l->time_stamp = TickCount();
}

// A watercolour layer whose planes are height x width; null on failure.
water_color_layer* MakeWaterColorLayer(int32_t height, int32_t width) {
  auto* l = new (std::nothrow) water_color_layer();
  if (l == nullptr) return nullptr;
  if (init_layer_planes(l, height, width, 0xFFFFFFFFu) == nullptr || !MakeWaterColorPlanes(l)) {
    release_cruiser(l);
    return nullptr;
  }
  SetWaterColorRecord(l);
  return l;
}

}  // namespace

water_color_layer* new_watercolor_layer_object(canvas* c, const QDRect* rect) {
  QDRect r{0, 0, 0, 0};
  if (rect != nullptr)
    r = *rect;
  else if (c != nullptr)
    r = {0, 0, c->height, c->width};
  water_color_layer* l = MakeWaterColorLayer(int32_t(r.bottom) - r.top, int32_t(r.right) - r.left);
  if (l == nullptr) return nullptr;
  l->origin_h = r.left;
  l->origin_v = r.top;
  l->bounds = r;
  return l;
}

water_color_layer* new_watercolor_layer_for_canvas(canvas* c) {
  if (c == nullptr) return nullptr;
  const int32_t m = kLayerMargin;
  const int32_t height = int32_t(c->height) + 2 * m, width = int32_t(c->width) + 2 * m;
  water_color_layer* l = MakeWaterColorLayer(height, width);
  if (l == nullptr) return nullptr;
  l->bounds = {int16_t(-m), int16_t(-m), int16_t(c->height + m), int16_t(c->width + m)};
  l->origin_h = int16_t(-m);
  l->origin_v = int16_t(-m);
  l->content_h = int16_t(m);
  l->content_v = int16_t(m);
  l->margin_layer = 1;
  // Washes lay their dye over what is beneath, as the layer's copies and a
  // new floater made with the watercolour flag do; over normal they would
  // cover it like opaque paint.
  l->composite_method = 1;
  TilePicture* t = l->colour_plane.GetPicture();
  l->height = int16_t(GetTilesDown(t) * kTileSize);
  l->width = int16_t(GetTilesAcross(t) * kTileSize);
  return l;
}

bool init_watercolor_buffers(water_color_layer* l) {
  if (l == nullptr || !watercolor_scratch_fits(l->width) || !build_wet_lookup_tables())
    return false;
  const int32_t n = std::min<int32_t>(l->width, kWaterColorMaxRow);
  const int32_t slot = std::max(0, bw::platform::team_slot());
  if (!ensure_watercolor_scratch(slot + 1, n)) return false;
  std::fill_n(watercolor_word_row(slot, 0), n, 0u);
  std::fill_n(watercolor_word_row(slot, 1), n, 0xFFFFFFFFu);
  std::fill_n(watercolor_word_row(slot, 2), n, std::bit_cast<uint32_t>(0.0f));
  return true;
}

void copy_watercolor_settings(layer* copy, const layer* source) {
  auto* to = dynamic_cast<water_color_layer*>(copy);
  const auto* from = dynamic_cast<const water_color_layer*>(source);
  if (to == nullptr || from == nullptr) return;
  to->dry = from->dry;
  to->wet_rect = from->wet_rect;
  to->delayed_diffuse = from->delayed_diffuse;
  to->time_stamp = from->time_stamp;
}

bool watercolor_scratch_fits(int32_t width) {
  return width >= 0 && width <= kWaterColorMaxRow;
}

bool ensure_watercolor_scratch(int32_t threads, int32_t width) {
  if (!watercolor_scratch_fits(width) || threads <= 0) return false;
  threads = std::min(threads, int32_t(bw::platform::kMaxTeamThreads));
  WaterScratchRows& s = WaterScratch();
  const int32_t length = std::max({s.length, width, 1});
  // Growing replaces every thread's rows, so that all have one length.
  if (length > s.length) {
    s.threads.clear();
    s.length = length;
  }
  while (int32_t(s.threads.size()) < threads) {
    WaterThreadRows rows;
    for (auto& row : rows.words) {
      row.reset(new (std::nothrow) uint32_t[size_t(length)]);
      if (!row) return false;
    }
    rows.grain.reset(new (std::nothrow) uint8_t[size_t(length)]);
    if (!rows.grain) return false;
    s.threads.push_back(std::move(rows));
  }
  return true;
}

uint32_t* watercolor_word_row(int32_t thread, int which) {
  WaterScratchRows& s = WaterScratch();
  if (thread < 0 || thread >= int32_t(s.threads.size()) || which < 0 || which > 2) return nullptr;
  return s.threads[size_t(thread)].words[which].get();
}

uint8_t* watercolor_grain_row(int32_t thread) {
  WaterScratchRows& s = WaterScratch();
  if (thread < 0 || thread >= int32_t(s.threads.size())) return nullptr;
  return s.threads[size_t(thread)].grain.get();
}

void init_watercolor_random_buffer(int32_t n) {
  WaterRandomBuffer& b = WaterRandom();
  b.deferred_count = 0;
  b.values.assign(size_t(std::max(n, 1)), 0.0f);
  for (float& v : b.values) v = random_unit();
  b.cursor = 0;
}

void prepare_watercolor_random_buffer(int32_t n) {
  WaterRandomBuffer& b = WaterRandom();
  std::vector<float>().swap(b.values);
  b.deferred_count = std::max(n, 1);
  b.deferred_start = skip_random_b(b.deferred_count);
  b.cursor = 0;
}

void free_watercolor_random_buffer() {
  WaterRandomBuffer& b = WaterRandom();
  std::vector<float>().swap(b.values);
  b.deferred_count = 0;
  b.cursor = 0;
}

namespace {

// The first draw's buffer: the values taken at preparation, or fresh ones.
void fill_watercolor_random_buffer(WaterRandomBuffer& b) {
  if (b.deferred_count == 0) {
    init_watercolor_random_buffer(kWaterColorRandomCount);
    return;
  }
  b.values.resize(size_t(b.deferred_count));
  random_b_values(b.deferred_start, b.values.data(), b.deferred_count);
  b.deferred_count = 0;
}

}  // namespace

float next_random_float() {
  WaterRandomBuffer& b = WaterRandom();
  if (b.values.empty()) fill_watercolor_random_buffer(b);
  const float v = b.values[b.cursor];
  b.cursor = b.cursor + 1 < b.values.size() ? b.cursor + 1 : 0;
  return v;
}

void WaterColorRandomBufferReseter::reseed(int32_t seed) {
  WaterRandomBuffer& b = WaterRandom();
  const int32_t n = !b.values.empty()      ? int32_t(b.values.size())
                    : b.deferred_count > 0 ? b.deferred_count
                                           : kWaterColorRandomCount;
  auto set_state = [seed] {
    random_state_b.state = seed;
    random_state_b.seeded = 1;
    random_state_b.scale = kWaterGeneratorScale;
  };
  // The buffer's values are generator B's first n from the seed, written
  // only at the first draw (a script that reseeds may paint no
  // watercolour); the generator itself goes back to the seed.
  set_state();
  b.values.clear();
  b.deferred_count = n;
  b.deferred_start = random_state_b;
  b.cursor = size_t(((seed % n) + n) % n);
}

WaterColorRandomBufferReseter& watercolor_random_reseter() {
  static WaterColorRandomBufferReseter reseter;
  return reseter;
}

void read_watercolor_grain_row(const picture* l, int32_t row, int32_t column, int32_t count,
                               uint8_t* out) {
  if (out == nullptr || count <= 0) return;
  std::fill_n(out, count, uint8_t(255));
  const auto grain = engine_state().callbacks.get_grain_row;
  if (grain == nullptr || l == nullptr) return;
  // The paper lies under the canvas: the host's rows are canvas rows.
  const int32_t y = row + l->origin_v, x = column + l->origin_h;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min<int32_t>(count - done, INT16_MAX);
    grain(int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX)),
          int16_t(std::clamp<int32_t>(x + done, INT16_MIN, INT16_MAX)), int16_t(n), out + done);
    done += n;
  }
}

void reset_watercolor_layer_for_tests() {
  WaterScratch() = WaterScratchRows{};
  WaterRandom() = WaterRandomBuffer{};
}
