#include "BrushEngine/host/EngineState.h"

#include <cmath>

namespace {

int16_t rounded16(int64_t product) {
  // Rounded half up to 1/65536, the low 16 bits kept.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(product + 0x8000) >> 16));
}

int16_t scaled16(int32_t value, int32_t k) {
  // The product in double precision, truncated.
  return rounded16(static_cast<int64_t>(static_cast<double>(k) * static_cast<double>(value)));
}

// scaled16 for a factor below 2^21: the product of an int32 and such a
// factor is below 2^52, exact in double precision, so the integer product
// is the same number without the conversions (a dab's grain set-up makes
// these forms at every dab).
template <int32_t K>
int16_t scaled16_by(int32_t value) {
  static_assert(K > 0 && K < (1 << 21));
  return rounded16(int64_t{K} * value);
}

}  // namespace

stroke_channel_info engine_stroke_channel() {
  stroke_channel_info info;
  void** slot = engine_state().globals.stroke_channel;
  const void* entry = slot != nullptr ? *slot : nullptr;
  if (entry == nullptr) return info;
  // Any picture of the host describes its channel entries.
  PaintTarget* t = engine_stroke_canvas();
  if (t == nullptr) t = engine_stroke_layer();
  if (t == nullptr) return info;
  const TargetSelection selection = t->target_selection(entry);
  info.kind = selection.channel_kind;
  info.plane = selection.channel_plane;
  return info;
}

bool engine_stroke_save_flag() {
  const PaintTarget* c = engine_stroke_canvas();
  return engine_stroke_plane_flag() && !(c != nullptr && c->target_facts().undo_disabled != 0);
}

int16_t dab_scaled_form(int32_t value, int32_t k) {
  return scaled16(value, k);
}

DabScaledForms dab_scaled_forms(int32_t value) {
  DabScaledForms f;
  f.x16447 = scaled16_by<16447>(value);
  f.x516 = scaled16_by<516>(value);
  f.x258 = scaled16_by<258>(value);
  f.clamped16 = value < 0x10000 ? static_cast<uint16_t>(value) : uint16_t{0xFFFF};
  f.x257 = scaled16_by<257>(value);
  return f;
}

void store_dab_opacity(dab_state* state, int32_t opacity) {
  if (state == nullptr) return;
  DabScaledForms f = dab_scaled_forms(opacity);
  state->opacity_x16447 = f.x16447;
  state->opacity_x516 = f.x516;
  state->opacity_x258 = f.x258;
  state->opacity_16 = f.clamped16;
  state->opacity_x257 = f.x257;
  state->opacity = opacity;
}

void store_dab_grain(dab_state* state, int32_t grain) {
  if (state == nullptr) return;
  DabScaledForms f = dab_scaled_forms(grain);
  state->grain_x16447 = f.x16447;
  state->grain_x516 = f.x516;
  state->grain_x258 = f.x258;
  state->grain_16 = f.clamped16;
  state->grain_x257 = f.x257;
  state->grain = grain;
}

void set_dab_opacity(int32_t opacity) {
  store_dab_opacity(engine_state().dab, opacity);
}

int32_t set_dab_opacity_fraction(int32_t fraction, float min_grain, float max_grain) {
  double m = min_grain, big_m = max_grain;
  double g = (m + (static_cast<double>(fraction) / 65536.0) * (big_m - m)) * 65536.0 + 0.5;
  auto grain = static_cast<int32_t>(std::trunc(g));
  store_dab_grain(engine_state().dab, grain);
  return grain;
}

void set_dab_color(EnginePixel colour) {
  if (dab_state* d = engine_state().dab) d->dab_colour = colour;
}

void set_dab_second_color(EnginePixel colour) {
  if (dab_state* d = engine_state().dab) d->dab_second_colour = colour;
}

void engine_painting_state::reset_for_tests() {
  *this = engine_painting_state{};
}

engine_painting_state& engine_state() {
  static engine_painting_state state;
  return state;
}

bool install_engine_host_tables(const engine_host_globals* globals,
                                const engine_host_callbacks* callbacks) {
  if (globals == nullptr || callbacks == nullptr) return false;
  engine_painting_state& e = engine_state();
  e.globals = *globals;
  e.callbacks = *callbacks;
  e.dab = globals->dab_state_holder;
  e.tables_installed = true;
  return true;
}

dab_proc_t installed_dab_proc() {
  dab_proc_t* slot = engine_state().globals.dab_proc;
  return slot ? *slot : nullptr;
}

void install_dab_proc(dab_proc_t proc) {
  if (dab_proc_t* slot = engine_state().globals.dab_proc) *slot = proc;
}
