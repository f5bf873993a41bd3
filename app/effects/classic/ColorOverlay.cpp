#include "app/effects/classic/ColorOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/colour/CurrentColours.h"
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
#include "rip/PackedColour.h"
#include "rip/Pigments.h"

namespace bw::effectsclassic {
namespace color_overlay_detail {

using namespace bw::scriptcore;

ColorOverlayValues g_values;

struct Run {
  uint32_t colour = 0;
  int32_t amount = 0;  // |opacity| in 16.16, at most 0xFFFF
  bool negative = false;
  int16_t model = 0;
  WeightSource weights;
};

void overlay_row(const Run& run, int16_t y, int16_t x, uint32_t* row, int32_t count) {
  std::vector<uint8_t> w;
  const bool weighted = run.weights.kind != WeightKind::kNone;
  if (weighted) {
    w.resize(size_t(count));
    fill_weight_row(run.weights, y, x, count, row, w.data());
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t m = weighted ? (int32_t(w[size_t(i)]) * run.amount + 127) / 255 : run.amount;
    row[i] = color_overlay_pixel(row[i], run.colour, m, run.model, run.negative);
  }
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  overlay_row(*static_cast<const Run*>(data), y, x, row, count);
}

Run make_run(canvas* document, const EffectTarget* t) {
  Run run;
  const auto a =
      int32_t(std::trunc(g_values.opacity * 65536.0 + (g_values.opacity < 0 ? -0.5 : 0.5)));
  run.negative = a < 0;
  run.amount = std::min(std::abs(a), 0xFFFF);
  run.model = g_values.model;
  run.colour = current_colour_slot().rgb & 0x00FFFFFFu;
  if (t != nullptr)
    run.weights =
        resolve_weight_source(document, g_values.using_choice, t->canvas_rect.left - t->rect.left,
                              t->canvas_rect.top - t->rect.top);
  return run;
}

// A line's opacity reads -1..1, the dialog's range, and its using any
// channel entry: held to 0..1 and 1..5 they could not give back what the
// dialog recorded.
constexpr ScriptField kFields[] = {
    {.name = "opacity",
     .type = ScriptFieldType::kExtended,
     .minimum = -1,
     .maximum = 1,
     .label = 62,
     .form = "%8.5f",
     .exact = true},
    using_script_field(1, 0),
    {.name = "model",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 63,
     .shown = ScriptFieldShown::kChoices,
     .choices = 2},
};

bool play_color_overlay(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 24) return false;
  const double opacity = bw::platform::extended_to_double(bytes + 8);
  g_values.opacity = std::isfinite(opacity) ? std::clamp(opacity, -1.0, 1.0) : 0.0;
  g_values.using_choice = int16_t(bw::platform::LoadBE16(bytes + 20));
  g_values.model = bw::platform::LoadBE16(bytes + 22) != 0 ? 1 : 0;
  const Status done = do_color_overlay(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordColorOverlay, kFields, {.play = &play_color_overlay});

void record_color_overlay() {
  uint8_t payload[bw::platform::kExtendedBytes + 4];
  bw::platform::double_to_extended(g_values.opacity, payload);
  bw::platform::StoreBE16(payload + bw::platform::kExtendedBytes, uint16_t(g_values.using_choice));
  bw::platform::StoreBE16(payload + bw::platform::kExtendedBytes + 2, uint16_t(g_values.model));
  write_effect_record(kRecordColorOverlay, payload, sizeof payload);
}

// The dialog: the opacity's slider in 16.16, the model's radio pair.
int32_t g_slider = 0;
Run g_preview;

void preview_changed() {
  g_values.opacity = g_slider / 65536.0;
  EffectTarget t;
  Status ignored;
  const bool resolved = resolve_effect_target(false, &t, &ignored);
  const int16_t was = g_values.using_choice;
  g_values.using_choice = corrected_using(t.document, was, kUsingPaperGrain);
  g_preview = make_run(t.document, resolved ? &t : nullptr);
  g_values.using_choice = was;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview.weights.kind != WeightKind::kUnusable) overlay_row(g_preview, y, x, row, count);
}

}  // namespace color_overlay_detail

namespace cod = color_overlay_detail;

ColorOverlayValues& color_overlay_values() {
  return cod::g_values;
}

uint32_t color_overlay_pixel(uint32_t pixel, uint32_t colour, int32_t m, int16_t model,
                             bool negative) {
  const auto amount = uint16_t(std::clamp(m, 0, 0xFFFF));
  uint32_t out;
  if (model == 0)
    out = dye_mix_rgb(pixel, colour, amount);
  else if (!negative)
    out = lerp_rgb(pixel, colour, amount);
  else
    out = extrapolate_rgb(pixel, colour, amount);
  return (pixel & 0xFF000000u) | (out & 0x00FFFFFFu);
}

Status do_color_overlay(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  ColorOverlayValues& v = cod::g_values;
  v.using_choice = corrected_using(target.document, v.using_choice, kUsingPaperGrain);
  if (!replaying && !run_color_overlay_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  cod::Run run = cod::make_run(target.document, &target);
  if (run.weights.kind == WeightKind::kUnusable) return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &cod::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done =
      run_effect_kernel(bw::scriptcore::kRecordColorOverlay, kColorOverlayProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) cod::record_color_overlay();
  return done;
}

bool run_color_overlay_dialog(Status* status) {
  ColorOverlayValues& v = cod::g_values;
  cod::g_slider = int32_t(std::lround(v.opacity * 65536.0));
  const double opened_with = v.opacity;
  const ColourDialogSlider sliders[] = {{4, &cod::g_slider, -65536, 65536, 655, 59, "Opacity"}};
  ColourDialogSpec spec;
  spec.resource_id = kColorOverlayDialog;
  spec.title = localized_string_or(400, 61, "Color Overlay").ToStdString();
  spec.sliders = sliders;
  spec.using_item = 6;
  spec.using_value = &v.using_choice;
  spec.radio_item = 7;
  spec.radio_value = &v.model;
  spec.radio_texts[0] = "Dye Concentration";
  spec.radio_texts[1] = "Hiding Power";
  spec.preview_item = 3;
  spec.changed = &cod::preview_changed;
  spec.preview_row = &cod::preview_row;
  const bool ok = run_colour_effect_dialog(spec, status);
  if (!ok) {
    v.opacity = opened_with;
    return false;
  }
  v.opacity = cod::g_slider / 65536.0;
  v.using_choice = corrected_using(get_current_picture(), v.using_choice, kUsingPaperGrain);
  return true;
}

void register_color_overlay() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("color_overlay_command", [](const menus::EffectArguments&) {
    const Status done = do_color_overlay(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(cod::kCommand);
}

void reset_color_overlay_for_tests() {
  cod::g_values = ColorOverlayValues{};
}

}  // namespace bw::effectsclassic
