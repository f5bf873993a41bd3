#include "app/effects/classic/AdjustSelectedColors.h"

#include <memory>

#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/ColorCorrectEventDelegate.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

namespace bw::effectsclassic {
namespace adjust_selected_colors_detail {

using namespace bw::scriptcore;

AdjustSelectedColorsValues g_values;

constexpr int16_t kProgressEntry = 358;
constexpr double kShownShift = double(kHlsShiftLimit) / 65536.0;

struct Tables {
  HlsShift shift;
  MembershipTables members;
  HlsShiftRun run;
};

void build_tables(Tables* t, canvas* document, const EffectTarget* target) {
  build_hls_shift(&t->shift, g_values.hue, g_values.saturation, g_values.value);
  build_membership_tables(&t->members, uint32_t(g_values.chosen), g_values.range);
  t->run.shift = &t->shift;
  t->run.members = &t->members;
  t->run.weights = WeightSource{};
  if (target != nullptr)
    t->run.weights = resolve_weight_source(document, g_values.using_choice,
                                           target->canvas_rect.left - target->rect.left,
                                           target->canvas_rect.top - target->rect.top);
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  shift_pixel_row(static_cast<const Tables*>(data)->run, y, x, row, count);
}

constexpr ScriptField fixed_field(const char* name, double low, double high, int16_t label,
                                  int32_t step, double shown_low, double shown_high) {
  return ScriptField{.name = name,
                     .type = ScriptFieldType::kFixed,
                     .minimum = low,
                     .maximum = high,
                     .label = label,
                     .shown = ScriptFieldShown::kSlider,
                     .step = step,
                     .shown_minimum = shown_low,
                     .shown_maximum = shown_high};
}

// Printed with five decimals, not three: three moved every value by up to
// a few 16.16 steps at each print and read.
constexpr ScriptField kFields[] = {
    fixed_field("h", -0.5, 0.5, 222, 256, -0.5, 0.5),
    fixed_field("s", -1.4, 1.4, 223, 1310, -kShownShift, kShownShift),
    fixed_field("v", -1.4, 1.4, 224, 1310, -kShownShift, kShownShift),
    fixed_field("hf", 0, 2, 214, 256, 0, 2),
    fixed_field("he", 0, 1, 215, 256, 0, 1),
    fixed_field("sf", 0, 2, 216, 256, 0, 2),
    fixed_field("se", 0, 1, 217, 256, 0, 1),
    fixed_field("vf", 0, 2, 218, 256, 0, 2),
    fixed_field("ve", 0, 1, 219, 256, 0, 1),
    {.name = nullptr, .type = ScriptFieldType::kColour, .label = 220},
    using_script_field(0, -1),
};

bool play_adjust_selected_colors(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 50) return false;
  auto at = [bytes](size_t offset) { return int32_t(bw::platform::LoadBE32(bytes + offset)); };
  g_values.hue = at(8);
  g_values.saturation = at(12);
  g_values.value = at(16);
  g_values.range = ColourRange{at(20), at(24), at(28), at(32), at(36), at(40)};
  g_values.chosen = at(44) & 0x00FFFFFF;
  g_values.using_choice = int16_t(bw::platform::LoadBE16(bytes + 48));
  const Status done = do_adjust_selected_colors(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordAdjustSelectedColors, kFields, {.play = &play_adjust_selected_colors});

void record_adjust_selected_colors() {
  const AdjustSelectedColorsValues& v = g_values;
  const int32_t values[] = {v.hue,
                            v.saturation,
                            v.value,
                            v.range.hue_range,
                            v.range.hue_feather,
                            v.range.saturation_range,
                            v.range.saturation_feather,
                            v.range.value_range,
                            v.range.value_feather,
                            v.chosen};
  uint8_t payload[42];
  for (size_t i = 0; i < 10; ++i) bw::platform::StoreBE32(payload + 4 * i, uint32_t(values[i]));
  bw::platform::StoreBE16(payload + 40, uint16_t(v.using_choice));
  write_effect_record(kRecordAdjustSelectedColors, payload, sizeof payload);
}

// The dialog's preview tables, rebuilt at every change.
std::unique_ptr<Tables> g_preview;

void preview_changed() {
  if (g_preview == nullptr) return;
  EffectTarget t;
  Status ignored;
  const bool resolved = resolve_effect_target(false, &t, &ignored);
  const int16_t was = g_values.using_choice;
  g_values.using_choice = corrected_using(t.document, was, kUsingUniform);
  build_tables(g_preview.get(), t.document, resolved ? &t : nullptr);
  g_values.using_choice = was;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview != nullptr && g_preview->run.weights.kind != WeightKind::kUnusable)
    shift_pixel_row(g_preview->run, y, x, row, count);
}

void reset_values() {
  const AdjustSelectedColorsValues start;
  g_values.hue = g_values.saturation = g_values.value = 0;
  g_values.range = start.range;
}

}  // namespace adjust_selected_colors_detail

namespace ascd = adjust_selected_colors_detail;

AdjustSelectedColorsValues& adjust_selected_colors_values() {
  return ascd::g_values;
}

Status do_adjust_selected_colors(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  AdjustSelectedColorsValues& v = ascd::g_values;
  v.using_choice = corrected_using(target.document, v.using_choice, kUsingUniform);
  if (!replaying) {
    v.chosen = int32_t(current_colour_slot().rgb & 0x00FFFFFFu);
    if (!run_adjust_selected_colors_dialog(&status))
      return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  }
  auto tables = std::make_unique<ascd::Tables>();
  ascd::build_tables(tables.get(), target.document, &target);
  if (tables->run.weights.kind == WeightKind::kUnusable) return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &ascd::apply_row;
  routine.data = tables.get();
  routine.colour_only = true;
  Status done =
      run_effect_kernel(bw::scriptcore::kRecordAdjustSelectedColors, ascd::kProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) ascd::record_adjust_selected_colors();
  return done;
}

bool run_adjust_selected_colors_dialog(Status* status) {
  AdjustSelectedColorsValues& v = ascd::g_values;
  ColourRange& r = v.range;
  const ColourDialogSlider sliders[] = {
      {13, &v.hue, -32768, 32768, 256, 78, "Hue Shift"},
      {14, &v.saturation, -kHlsShiftLimit, kHlsShiftLimit, 1310, 79, "Saturation"},
      {15, &v.value, -kHlsShiftLimit, kHlsShiftLimit, 1310, 80, "Value"},
      {7, &r.hue_range, 0, 131072, 256, 81, "Hue Range"},
      {8, &r.hue_feather, 0, 65536, 256, 94, "Hue Feather"},
      {9, &r.saturation_range, 0, 131072, 256, 82, "Saturation Range"},
      {10, &r.saturation_feather, 0, 65536, 256, 95, "Saturation Feather"},
      {11, &r.value_range, 0, 131072, 256, 83, "Value Range"},
      {12, &r.value_feather, 0, 65536, 256, 96, "Value Feather"},
  };
  int32_t* const saved[] = {&v.chosen};
  ColorCorrectEventDelegate delegate(&v.chosen, nullptr);
  ColourDialogSpec spec;
  spec.resource_id = kAdjustSelectedColorsDialog;
  spec.title = localized_string_or(400, 62, "Adjust Selected Colors").ToStdString();
  spec.sliders = sliders;
  spec.using_item = 6;
  spec.using_value = &v.using_choice;
  spec.reset_item = 3;
  spec.reset = &ascd::reset_values;
  spec.preview_item = 4;
  spec.changed = &ascd::preview_changed;
  spec.preview_row = &ascd::preview_row;
  spec.also_saved = saved;
  spec.delegate = &delegate;
  ascd::g_preview = std::make_unique<ascd::Tables>();
  const bool ok = run_colour_effect_dialog(spec, status);
  ascd::g_preview.reset();
  if (ok) v.using_choice = corrected_using(get_current_picture(), v.using_choice, kUsingUniform);
  return ok;
}

void register_adjust_selected_colors() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(
      "adjust_selected_colors_command", [](const menus::EffectArguments&) {
        const Status done = do_adjust_selected_colors(false);
        if (!done.ok() && !done.cancelled()) show_status(done);
        return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
      });
  bw::scriptcore::register_script_command_decl(ascd::kCommand);
}

void reset_adjust_selected_colors_for_tests() {
  ascd::g_values = AdjustSelectedColorsValues{};
}

}  // namespace bw::effectsclassic
