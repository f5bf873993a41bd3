#include "app/effects/classic/DyeConcentration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/Pigments.h"

namespace bw::effectsclassic {
namespace dye_concentration_detail {

using namespace bw::scriptcore;

DyeConcentrationValues g_values;

struct Run {
  uint16_t maximum = 8192;
  uint16_t minimum = 4096;
  WeightSource weights;
};

void dye_row(const Run& run, int16_t y, int16_t x, uint32_t* row, int32_t count) {
  if (run.weights.kind == WeightKind::kNone) {
    for (int32_t i = 0; i < count; ++i) row[i] = dye_concentration_pixel(row[i], run.maximum);
    return;
  }
  std::vector<uint8_t> f(static_cast<size_t>(count));
  fill_weight_row(run.weights, y, x, count, row, f.data());
  const int32_t a = run.maximum;
  const int32_t b = run.minimum;
  for (int32_t i = 0; i < count; ++i) {
    // Truncating division toward zero, as the weights always were
    // computed, also when the minimum lies above the maximum.
    const int32_t k = b + (int32_t(f[size_t(i)]) * (a - b) + 127) / 255;
    row[i] = dye_concentration_pixel(row[i], uint16_t(std::clamp(k, 0, 0xFFFF)));
  }
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  dye_row(*static_cast<const Run*>(data), y, x, row, count);
}

// Choice 4 without a clone source becomes paper grain; the separator, a
// value below 1 and a channel entry the document lacks become uniform.
int16_t usable_choice(canvas* document, int16_t choice) {
  if (choice == kUsingCloneLuminance && !clone_source_available()) return kUsingPaperGrain;
  return corrected_using(document, choice, kUsingUniform);
}

Run make_run(canvas* document, const EffectTarget* t) {
  Run run;
  run.maximum = dye_strength(g_values.maximum);
  run.minimum = dye_strength(g_values.minimum);
  if (t != nullptr)
    run.weights =
        resolve_weight_source(document, g_values.using_choice, t->canvas_rect.left - t->rect.left,
                              t->canvas_rect.top - t->rect.top);
  return run;
}

constexpr ScriptField using_field() {
  ScriptField f = using_script_field(1, 0);
  f.maximum = 8;
  return f;
}

constexpr ScriptField kFields[] = {
    {.name = "maximum",
     .type = ScriptFieldType::kExtended,
     .label = 32,
     .form = "%8.5f",
     .exact = true,
     .shown_minimum = 0,
     .shown_maximum = 8},
    {.name = "minimum",
     .type = ScriptFieldType::kExtended,
     .label = 33,
     .form = "%8.5f",
     .exact = true,
     .shown_minimum = 0,
     .shown_maximum = 8},
    using_field(),
};

bool play_dye_concentration(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 34) return false;
  g_values.maximum = bw::platform::extended_to_double(bytes + 8);
  g_values.minimum = bw::platform::extended_to_double(bytes + 20);
  g_values.using_choice = int16_t(bw::platform::LoadBE16(bytes + 32));
  const Status done = do_dye_concentration(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordAdjustDyeConcentration, kFields, {.play = &play_dye_concentration});

void record_dye_concentration() {
  constexpr size_t kX = bw::platform::kExtendedBytes;
  uint8_t payload[2 * kX + 2];
  bw::platform::double_to_extended(g_values.maximum, payload);
  bw::platform::double_to_extended(g_values.minimum, payload + kX);
  bw::platform::StoreBE16(payload + 2 * kX, uint16_t(g_values.using_choice));
  write_effect_record(kRecordAdjustDyeConcentration, payload, sizeof payload);
}

// The dialog's sliders in 16.16.
int32_t g_maximum_slider = 0;
int32_t g_minimum_slider = 0;
Run g_preview;

int32_t to_slider(double v) {
  return int32_t(std::trunc(std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 8.0) * 65536.0 + 0.5));
}

void preview_changed() {
  g_values.maximum = g_maximum_slider / 65536.0;
  g_values.minimum = g_minimum_slider / 65536.0;
  EffectTarget t;
  Status ignored;
  const bool resolved = resolve_effect_target(false, &t, &ignored);
  const int16_t was = g_values.using_choice;
  g_values.using_choice = usable_choice(t.document, was);
  g_preview = make_run(t.document, resolved ? &t : nullptr);
  g_values.using_choice = was;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview.weights.kind != WeightKind::kUnusable) dye_row(g_preview, y, x, row, count);
}

}  // namespace dye_concentration_detail

namespace dcd = dye_concentration_detail;

DyeConcentrationValues& dye_concentration_values() {
  return dcd::g_values;
}

uint16_t dye_strength(double concentration) {
  if (!std::isfinite(concentration)) return 8192;
  // 8191.875 = 65535 / 8: 8.0 is the strongest strength the mix takes.
  return uint16_t(std::trunc(std::clamp(concentration, 0.0, 8.0) * 8191.875 + 0.5));
}

uint32_t dye_concentration_pixel(uint32_t pixel, uint16_t k) {
  return (pixel & 0xFF000000u) | (dye_mix_rgb_x8(0x00FFFFFFu, pixel, k) & 0x00FFFFFFu);
}

Status do_dye_concentration(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  DyeConcentrationValues& v = dcd::g_values;
  v.using_choice = dcd::usable_choice(target.document, v.using_choice);
  if (!replaying && !run_dye_concentration_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  dcd::Run run = dcd::make_run(target.document, &target);
  if (run.weights.kind == WeightKind::kUnusable) return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &dcd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = run_effect_kernel(bw::scriptcore::kRecordAdjustDyeConcentration,
                                  kDyeConcentrationProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) dcd::record_dye_concentration();
  return done;
}

bool run_dye_concentration_dialog(Status* status) {
  DyeConcentrationValues& v = dcd::g_values;
  const DyeConcentrationValues opened_with = v;
  dcd::g_maximum_slider = dcd::to_slider(v.maximum);
  dcd::g_minimum_slider = dcd::to_slider(v.minimum);
  const ColourDialogSlider sliders[] = {
      {4, &dcd::g_maximum_slider, 0, 8 * 65536, 655, 60, "Maximum"},
      {5, &dcd::g_minimum_slider, 0, 8 * 65536, 655, 61, "Minimum"},
  };
  ColourDialogSpec spec;
  spec.resource_id = kDyeConcentrationDialog;
  spec.title = localized_string_or(400, 66, "Adjust Dye Concentration").ToStdString();
  spec.sliders = sliders;
  spec.using_item = 6;
  spec.using_value = &v.using_choice;
  spec.preview_item = 3;
  spec.changed = &dcd::preview_changed;
  spec.preview_row = &dcd::preview_row;
  if (!run_colour_effect_dialog(spec, status)) {
    v = opened_with;
    return false;
  }
  v.maximum = dcd::g_maximum_slider / 65536.0;
  v.minimum = dcd::g_minimum_slider / 65536.0;
  v.using_choice = dcd::usable_choice(get_current_picture(), v.using_choice);
  return true;
}

void register_dye_concentration() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(
      "dye_concentration_command", [](const menus::EffectArguments&) {
        const Status done = do_dye_concentration(false);
        if (!done.ok() && !done.cancelled()) show_status(done);
        return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
      });
  bw::scriptcore::register_script_command_decl(dcd::kCommand);
}

void reset_dye_concentration_for_tests() {
  dcd::g_values = DyeConcentrationValues{};
}

}  // namespace bw::effectsclassic
