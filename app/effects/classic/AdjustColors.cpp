#include "app/effects/classic/AdjustColors.h"

#include <memory>

#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

namespace bw::effectsclassic {
namespace adjust_colors_detail {

using namespace bw::scriptcore;

AdjustColorsValues g_values;

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  shift_pixel_row(*static_cast<const HlsShiftRun*>(data), y, x, row, count);
}

// The script editor shows the shifts as the dialog's sliders; a line may
// carry s and v a little past them.
constexpr double kShownShift = double(kHlsShiftLimit) / 65536.0;

constexpr ScriptField kFields[] = {
    {.name = "h",
     .type = ScriptFieldType::kFixed,
     .minimum = -0.5,
     .maximum = 0.5,
     .label = 222,
     .shown = ScriptFieldShown::kSlider,
     .step = 256,
     .shown_minimum = -0.5,
     .shown_maximum = 0.5},
    {.name = "s",
     .type = ScriptFieldType::kFixed,
     .minimum = -1.4,
     .maximum = 1.4,
     .label = 223,
     .shown = ScriptFieldShown::kSlider,
     .step = 1310,
     .shown_minimum = -kShownShift,
     .shown_maximum = kShownShift},
    {.name = "v",
     .type = ScriptFieldType::kFixed,
     .minimum = -1.4,
     .maximum = 1.4,
     .label = 224,
     .shown = ScriptFieldShown::kSlider,
     .step = 1310,
     .shown_minimum = -kShownShift,
     .shown_maximum = kShownShift},
    // Written first, stored last.
    using_script_field(0, -1),
};

bool play_adjust_colors(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 22) return false;
  g_values.hue = int32_t(bw::platform::LoadBE32(bytes + 8));
  g_values.saturation = int32_t(bw::platform::LoadBE32(bytes + 12));
  g_values.value = int32_t(bw::platform::LoadBE32(bytes + 16));
  g_values.using_choice = int16_t(bw::platform::LoadBE16(bytes + 20));
  const Status done = do_adjust_colors(true, true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordAdjustColors, kFields, {.play = &play_adjust_colors});

void record_adjust_colors() {
  uint8_t payload[14];
  bw::platform::StoreBE32(payload, uint32_t(g_values.hue));
  bw::platform::StoreBE32(payload + 4, uint32_t(g_values.saturation));
  bw::platform::StoreBE32(payload + 8, uint32_t(g_values.value));
  bw::platform::StoreBE16(payload + 12, uint16_t(g_values.using_choice));
  write_effect_record(kRecordAdjustColors, payload, sizeof payload);
}

// The dialog's preview: the shift as the sliders stand.
std::unique_ptr<HlsShift> g_preview_shift;
HlsShiftRun g_preview_run;

void preview_changed() {
  if (g_preview_shift == nullptr) return;
  build_hls_shift(g_preview_shift.get(), g_values.hue, g_values.saturation, g_values.value);
  EffectTarget t;
  Status ignored;
  g_preview_run.shift = g_preview_shift.get();
  g_preview_run.weights = WeightSource{};
  if (resolve_effect_target(false, &t, &ignored))
    g_preview_run.weights =
        resolve_weight_source(t.document, corrected_using(t.document, g_values.using_choice, 1),
                              t.canvas_rect.left - t.rect.left, t.canvas_rect.top - t.rect.top);
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview_run.weights.kind != WeightKind::kUnusable)
    shift_pixel_row(g_preview_run, y, x, row, count);
}

void reset_shifts() {
  g_values.hue = g_values.saturation = g_values.value = 0;
}

}  // namespace adjust_colors_detail

namespace acd = adjust_colors_detail;

AdjustColorsValues& adjust_colors_values() {
  return acd::g_values;
}

Status do_adjust_colors(bool replaying, bool with_undo) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  acd::g_values.using_choice =
      corrected_using(target.document, acd::g_values.using_choice, kUsingUniform);
  if (!replaying && !run_adjust_colors_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  // The tables are 16 KB: off the stack.
  auto shift = std::make_unique<HlsShift>();
  build_hls_shift(shift.get(), acd::g_values.hue, acd::g_values.saturation, acd::g_values.value);
  HlsShiftRun run;
  run.shift = shift.get();
  run.weights = resolve_weight_source(target.document, acd::g_values.using_choice,
                                      target.canvas_rect.left - target.rect.left,
                                      target.canvas_rect.top - target.rect.top);
  if (run.weights.kind == WeightKind::kUnusable) return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &acd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  const int16_t undo_kind = with_undo ? int16_t(bw::scriptcore::kRecordAdjustColors) : int16_t(0);
  Status done = run_effect_kernel(undo_kind, kAdjustColorsProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok() && with_undo) acd::record_adjust_colors();
  return done;
}

Status adjust_colors_with(double hue, double saturation, double value, bool with_undo) {
  AdjustColorsValues& v = acd::g_values;
  // Beyond 16.16 a value is held at its end, as the sliders would hold it.
  if (!bw::scriptcore::real_to_fixed(hue, &v.hue)) v.hue = hue < 0 ? -32768 : 32768;
  if (!bw::scriptcore::real_to_fixed(saturation, &v.saturation))
    v.saturation = saturation < 0 ? -kHlsShiftLimit : kHlsShiftLimit;
  if (!bw::scriptcore::real_to_fixed(value, &v.value))
    v.value = value < 0 ? -kHlsShiftLimit : kHlsShiftLimit;
  return do_adjust_colors(true, with_undo);
}

bool run_adjust_colors_dialog(Status* status) {
  AdjustColorsValues& v = acd::g_values;
  const ColourDialogSlider sliders[] = {
      {4, &v.hue, -32768, 32768, 256, 78, "Hue Shift"},
      {7, &v.saturation, -kHlsShiftLimit, kHlsShiftLimit, 1310, 79, "Saturation"},
      {8, &v.value, -kHlsShiftLimit, kHlsShiftLimit, 1310, 80, "Value"},
  };
  ColourDialogSpec spec;
  spec.resource_id = kAdjustColorsDialog;
  spec.title = localized_string_or(400, 63, "Adjust Colors").ToStdString();
  spec.sliders = sliders;
  spec.using_item = 6;
  spec.using_value = &v.using_choice;
  spec.reset_item = 9;
  spec.reset = &acd::reset_shifts;
  spec.preview_item = 3;
  spec.changed = &acd::preview_changed;
  spec.preview_row = &acd::preview_row;
  acd::g_preview_shift = std::make_unique<HlsShift>();
  const bool ok = run_colour_effect_dialog(spec, status);
  acd::g_preview_shift.reset();
  acd::g_preview_run = HlsShiftRun{};
  if (ok) v.using_choice = corrected_using(get_current_picture(), v.using_choice, kUsingUniform);
  return ok;
}

void register_adjust_colors() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("adjust_colors_command", [](const menus::EffectArguments&) {
    const Status done = do_adjust_colors(false, true);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(acd::kCommand);
}

void reset_adjust_colors_for_tests() {
  acd::g_values = AdjustColorsValues{};
}

}  // namespace bw::effectsclassic
