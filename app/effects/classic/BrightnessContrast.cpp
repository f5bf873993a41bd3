#include "app/effects/classic/BrightnessContrast.h"

#include <cmath>
#include <cstring>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/FixedMath.h"

namespace bw::effectsclassic {
namespace brightness_contrast_detail {

using namespace bw::scriptcore;

constexpr int32_t kOne = 65536;

BrightnessContrastValues g_values;

// Levels at or below this fixed_pow answers 0 for: the darkening branch
// takes over near black so that a tiny p keeps its precision.
constexpr int32_t kNearBlack = 2000;

int32_t derived_km(int32_t k, int32_t m) {
  return int32_t(std::trunc(double(k) / 65536.0 * double(m)));
}

void redraw_current_target() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  EffectTarget t;
  Status ignored;
  if (resolve_effect_target(false, &t, &ignored)) inval_picture_rect(document, t.canvas_rect);
}

// The labels (string table 24) and the script editor's range, step and
// display kind of both values; a line's reals are not held to the range.
constexpr double kShownLimit = double(kBrightnessContrastLimit) / 65536.0;
constexpr ScriptField kFields[] = {
    {.name = "brightness",
     .type = ScriptFieldType::kFixed,
     .label = 71,
     .shown = ScriptFieldShown::kSlider,
     .step = kBrightnessContrastStep,
     .display_code = 2,
     .form = "%7.5f",
     .shown_minimum = -kShownLimit,
     .shown_maximum = kShownLimit},
    {.name = "contrast",
     .type = ScriptFieldType::kFixed,
     .label = 72,
     .shown = ScriptFieldShown::kSlider,
     .step = kBrightnessContrastStep,
     .display_code = 2,
     .form = "%7.5f",
     .shown_minimum = -kShownLimit,
     .shown_maximum = kShownLimit},
};

bool play_brightness_contrast(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size != 16) return false;
  const auto b = int32_t(bw::platform::LoadBE32(bytes + 8));
  const auto c = int32_t(bw::platform::LoadBE32(bytes + 12));
  const Status done = do_brightness_contrast(true, &b, &c);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordBrightnessContrast, kFields, {.play = &play_brightness_contrast});

}  // namespace brightness_contrast_detail

namespace bcd = brightness_contrast_detail;

BrightnessContrastValues& brightness_contrast_values() {
  return bcd::g_values;
}

int32_t brightness_contrast_curve(int32_t x, int32_t m, int32_t k, int32_t km) {
  const int32_t p = fixed_pow(x, m);
  if (x > 0 && p < bcd::kNearBlack && m > bcd::kOne)
    return int32_t(std::trunc(double(fixed_pow(2 * bcd::kOne, k - bcd::kOne)) *
                              double(fixed_pow(x, km)) / 65536.0));
  if (p < bcd::kOne / 2) return fixed_pow(2 * p, k) / 2;
  return bcd::kOne - fixed_pow(2 * bcd::kOne - 2 * p, k) / 2;
}

void compute_brightness_contrast_table(int32_t brightness, int32_t contrast, uint8_t table[256]) {
  for (int n = 0; n < 256; ++n) table[n] = uint8_t(n);
  if (brightness == 0 && contrast == 0) return;
  const int32_t m = fixed_exp(-brightness);
  const int32_t k = fixed_exp(contrast);
  const int32_t km = bcd::derived_km(k, m);
  for (int n = 1; n < 255; ++n) {
    const int32_t f = brightness_contrast_curve(n * 257, m, k, km);
    const auto scaled = int64_t(std::trunc(255.0 * double(f)));
    table[n] = uint8_t(std::clamp<int64_t>((scaled + 32768) >> 16, 0, 255));
  }
}

void build_brightness_contrast_tables() {
  const BrightnessContrastValues& v = bcd::g_values;
  if (v.brightness == 0 && v.contrast == 0) {
    reset_tone_tables();
  } else {
    compute_brightness_contrast_table(v.brightness, v.contrast, tone_curve_table());
    copy_tone_curve_to_display_tables();
  }
  bcd::redraw_current_target();
}

void reset_brightness_contrast() {
  bcd::g_values = BrightnessContrastValues{};
  build_brightness_contrast_tables();
}

Status brightness_contrast_kernel(int16_t undo_kind) {
  return run_effect_kernel(undo_kind, kBrightnessContrastProgressEntry,
                           EffectRowRoutine{&apply_tone_tables_row, nullptr});
}

void record_brightness_contrast(int32_t brightness, int32_t contrast) {
  uint8_t payload[8];
  bw::platform::StoreBE32(payload, uint32_t(brightness));
  bw::platform::StoreBE32(payload + 4, uint32_t(contrast));
  write_effect_record(bw::scriptcore::kRecordBrightnessContrast, payload, 8);
}

Status do_brightness_contrast(bool replaying, const int32_t* brightness, const int32_t* contrast) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  if (replaying) {
    bcd::g_values.brightness = brightness != nullptr ? *brightness : 0;
    bcd::g_values.contrast = contrast != nullptr ? *contrast : 0;
    build_brightness_contrast_tables();
  } else {
    // A mask channel is judged alone: the document shows only that channel
    // while the dialog is up.
    const bool isolate = target.mode == ChannelMode::kChannel &&
                         current_channel_kind(target.document) == kChannelMask;
    const QDRect whole{0, 0, target.document->height, target.document->width};
    if (isolate) {
      force_mask_display(target.document, true);
      inval_picture_rect(target.document, whole);
    }
    const bool applied = run_brightness_contrast_dialog(&status);
    if (isolate) {
      force_mask_display(target.document, false);
      inval_picture_rect(target.document, whole);
    }
    if (!applied) return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  }
  const BrightnessContrastValues applied = bcd::g_values;
  Status done = brightness_contrast_kernel(bw::scriptcore::kRecordBrightnessContrast);
  // A cancelled run was undone by the kernel; it is not recorded, and the
  // request is spent.
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) record_brightness_contrast(applied.brightness, applied.contrast);
  reset_brightness_contrast();
  return done;
}

void register_brightness_contrast() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(
      "brightness_contrast_effect", [](const menus::EffectArguments&) {
        const Status done = do_brightness_contrast(false, nullptr, nullptr);
        if (!done.ok() && !done.cancelled()) show_status(done);
        return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
      });
  bw::scriptcore::register_script_command_decl(bcd::kCommand);
}

void reset_brightness_contrast_for_tests() {
  bcd::g_values = BrightnessContrastValues{};
  reset_tone_tables();
}

}  // namespace bw::effectsclassic
