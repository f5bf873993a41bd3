#include "BrushEngine/dabs/DabServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "platform/os/clock.h"
#include "platform/os/threads.h"
#include "platform/os/trig.h"
#include "rip/Random.h"

namespace {

constexpr uint32_t kDsRandomGrainLookup = 0x4;

// Each thread's grain row; a thread only ever touches its own slot.
std::array<std::vector<uint8_t>, bw::platform::kMaxTeamThreads> g_ds_grain_rows;
uint32_t g_ds_last_clone_jitter_tick = 0;

// What the grain rows of a GrainOffsetScope on this thread read: its
// offset, and the texture and the layer's origin as they were when it
// began.
struct ScopedGrainOffset {
  bool on = false;
  int16_t x = 0, y = 0;
  GrainTexture texture;
};
thread_local ScopedGrainOffset t_scoped_grain;

int16_t DsGet(const int16_t* slot) {
  return slot ? *slot : int16_t{0};
}
void DsPut(int16_t* slot, int32_t value) {
  if (slot) *slot = int16_t(value);
}
// The remainder of a by b brought into 0 .. b - 1.
int32_t DsWrap(int32_t a, int32_t b) {
  const int32_t r = a % b;
  return r < 0 ? r + b : r;
}

}  // namespace

GrainTexture host_grain_texture() {
  const engine_host_globals& g = engine_state().globals;
  GrainTexture t;
  t.width = DsGet(g.grain_width);
  t.height = DsGet(g.grain_height);
  t.stride = DsGet(g.grain_row_bytes);
  t.pixels = g.grain_pixels && *g.grain_pixels ? **g.grain_pixels : nullptr;
  if (const PaintTarget* layer = engine_stroke_layer()) {
    const TargetFacts facts = layer->target_facts();
    t.left = facts.origin_h;
    t.top = facts.origin_v;
  }
  return t;
}

const uint8_t* grain_row(int16_t x, int16_t y, int16_t count) {
  // Inside a scope nothing of the host's is read: the placing thread
  // rewrites the grain offset and the dab size, on the lines of the host's
  // variables beside the texture's, at every dab.
  ScopedGrainOffset host;
  const ScopedGrainOffset* grain = &t_scoped_grain;
  if (!grain->on) {
    host.texture = host_grain_texture();
    const engine_host_globals& g = engine_state().globals;
    host.x = DsGet(g.grain_offset_x);
    host.y = DsGet(g.grain_offset_y);
    grain = &host;
  }
  const int32_t width = grain->texture.width, height = grain->texture.height;
  const int32_t stride = grain->texture.stride;
  const uint8_t* texture = grain->texture.pixels;
  if (count <= 0 || texture == nullptr || width <= 0 || height <= 0 || stride < width)
    return nullptr;
  const int slot = bw::platform::team_slot();
  if (slot < 0) return nullptr;
  const int32_t left = grain->texture.left, top = grain->texture.top;
  const int32_t ox = grain->x, oy = grain->y;
  const int32_t tx = DsWrap(x + ox + left, width);
  const int32_t ty = DsWrap(y + oy + top, height);
  const uint8_t* row = texture + size_t(ty) * size_t(stride);
  // A row inside the texture is read where it is; one that runs past the
  // texture's right edge goes through the thread's buffer, wrapped there.
  if (tx + int32_t(count) <= width) return row + tx;
  std::vector<uint8_t>& buffer = g_ds_grain_rows[size_t(slot)];
  if (buffer.size() < size_t(count)) buffer.resize(size_t(count));
  int32_t column = tx;
  for (int32_t i = 0; i < count;) {
    const int32_t n = std::min<int32_t>(count - i, width - column);
    std::copy(row + column, row + column + n, buffer.data() + i);
    i += n;
    column = 0;
  }
  return buffer.data();
}

GrainOffsetScope::GrainOffsetScope(int16_t x, int16_t y)
    : GrainOffsetScope(host_grain_texture(), x, y) {}

GrainOffsetScope::GrainOffsetScope(const GrainTexture& texture, int16_t x, int16_t y) {
  ScopedGrainOffset scoped;
  scoped.texture = texture;
  scoped.on = true;
  scoped.x = x;
  scoped.y = y;
  t_scoped_grain = scoped;
}

GrainOffsetScope::~GrainOffsetScope() {
  t_scoped_grain = {};
}

void choose_grain_offset() {
  const engine_host_globals& g = engine_state().globals;
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && (v->behavior_flags & kDsRandomGrainLookup) != 0) {
    const int32_t x = int32_t((int64_t(random16()) * DsGet(g.grain_width)) >> 16);
    DsPut(g.grain_offset_x, x);
    const int32_t y = int32_t((int64_t(random16()) * DsGet(g.grain_height)) >> 16);
    DsPut(g.grain_offset_y, y);
    return;
  }
  DsPut(g.grain_offset_x, DsGet(g.grain_origin_x));
  DsPut(g.grain_offset_y, DsGet(g.grain_origin_y));
}

void update_clone_offset(uint32_t position, uint8_t per_dab) {
  const engine_host_globals& g = engine_state().globals;
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  if (DsGet(g.clone_active) != 0) {
    if (v->clone_type == 0) {
      for (int16_t* slot : {g.clone_offset_x, g.clone_base_offset_x, g.clone_offset_y,
                            g.clone_base_offset_y, g.clone_alignment, g.clone_active})
        DsPut(slot, 0);
    } else if (DsGet(g.clone_mode) <= 1 && DsGet(g.clone_alignment) == 1) {
      if (engine_state().callbacks.clone_start_notification != nullptr) {
        const PaintTarget* layer = engine_stroke_layer();
        const int32_t h = int16_t(position >> 16) + (layer ? layer->target_facts().origin_h : 0);
        const int32_t vv =
            int16_t(position & 0xFFFF) + (layer ? layer->target_facts().origin_v : 0);
        engine_state().callbacks.clone_start_notification((uint32_t(uint16_t(h)) << 16) |
                                                          uint16_t(vv));
      }
    }
  }
  if (per_dab == 0) return;
  if (g.clone_follows_stroke != nullptr && *g.clone_follows_stroke != 0) {
    const int32_t angle = g.stroke_angle ? *g.stroke_angle : 0;
    const double c = FracCos(angle) >> 14, s = FracSin(angle) >> 14;
    const double p10 = engine_state().stroke_pressure_x10;
    DsPut(g.clone_offset_x, -((int64_t(std::trunc(c * p10 / 65536.0)) + 0x8000) >> 16));
    DsPut(g.clone_offset_y, -((int64_t(std::trunc(s * p10 / 65536.0)) + 0x8000) >> 16));
  }
  const int32_t J = v->clone_jitter_amount;
  if (J <= 0) return;
  const uint32_t now = TickCount();
  if (g_ds_last_clone_jitter_tick != 0 &&
      now <= g_ds_last_clone_jitter_tick + uint32_t(uint16_t(v->clone_jitter_time_threshold)))
    return;
  g_ds_last_clone_jitter_tick = now;
  const int32_t jx = int32_t((int64_t(random16()) * J) >> 16) - J / 2;
  (void)random16();  // drawn and not used: the sequence stays the same
  const int32_t jy = int32_t((int64_t(random16()) * J) >> 16) - J / 2;
  if (DsGet(g.clone_mode) <= 1) {
    DsPut(g.clone_offset_x, DsGet(g.clone_base_offset_x) + jx);
    DsPut(g.clone_offset_y, DsGet(g.clone_base_offset_y) + jy);
  } else {
    DsPut(g.clone_offset_x, jx);
    DsPut(g.clone_offset_y, jy);
  }
}

void reset_dab_services_for_tests() {
  for (std::vector<uint8_t>& row : g_ds_grain_rows) std::vector<uint8_t>().swap(row);
  g_ds_last_clone_jitter_tick = 0;
}
