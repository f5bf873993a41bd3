#include "app/effects/dialogs/ExpressTexture.h"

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
#include "rip/PicDB.h"

namespace bw::effectsdialogs {
namespace express_texture_detail {

using namespace bw::scriptcore;
using namespace bw::effectsclassic;
namespace bp = bw::platform;

ExpressTextureValues g_values;

constexpr size_t kX = bp::kExtendedBytes;
constexpr uint64_t kLow45 = (uint64_t(1) << 45) - 1;

uint64_t luminance_sum(uint32_t p) {
  return uint64_t(p & 0xFF) * 15118284885ull + uint64_t((p >> 8) & 0xFF) * 81088982565ull +
         uint64_t((p >> 16) & 0xFF) * 41231686050ull;
}

// Express Texture's choice u is the weighting sources' u + 1 (they begin
// with a uniform choice it has not).
int16_t weight_choice(int16_t choice) {
  return int16_t(std::max<int16_t>(choice, 1) + 1);
}

int16_t usable_choice(canvas* document, int16_t choice) {
  int16_t w = weight_choice(choice);
  if (w == kUsingCloneLuminance && !clone_source_available()) w = kUsingPaperGrain;
  return int16_t(corrected_using(document, w, kUsingPaperGrain) - 1);
}

struct Run {
  ExpressTextureGains gains;
  WeightSource texture;
  // The image's luminance of a mask being edited is the target's own.
  TilePicture* colour = nullptr;
};

void texture_row(const Run& run, uint32_t* row, int32_t count, ChannelMode mode, int16_t y,
                 int16_t x) {
  std::vector<uint8_t> t(static_cast<size_t>(count));
  if (run.texture.kind == WeightKind::kLuminance) {
    std::vector<uint32_t> image;
    const uint32_t* source = row;
    if (mode == ChannelMode::kChannel && run.colour != nullptr) {
      image.assign(size_t(count), 0);
      if (ReadPictureRow(run.colour, y, x, int16_t(count), image.data())) source = image.data();
    }
    for (int32_t i = 0; i < count; ++i)
      t[size_t(i)] = uint8_t(std::clamp(express_luminance_truncated(source[i]), 0, 255));
  } else {
    fill_weight_row(run.texture, y, x, count, row, t.data());
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = row[i];
    const int32_t tex = t[size_t(i)];
    if (mode == ChannelMode::kTransparency) {
      const auto r = uint32_t(express_texture_value(run.gains, int32_t(p >> 24), tex));
      row[i] = (p & 0x00FFFFFFu) | r << 24;
    } else {
      const int32_t v =
          mode == ChannelMode::kChannel ? int32_t(p & 0xFF) : express_luminance_rounded(p);
      const auto r = uint32_t(express_texture_value(run.gains, v, tex));
      row[i] = (p & 0xFF000000u) | r << 16 | r << 8 | r;
    }
  }
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode mode, int16_t y, int16_t x) {
  texture_row(*static_cast<const Run*>(data), row, count, mode, y, x);
}

Run make_run(canvas* document, const EffectTarget* t) {
  Run run;
  run.gains = express_texture_gains(g_values);
  if (t != nullptr) {
    run.texture =
        resolve_weight_source(document, weight_choice(g_values.using_choice),
                              t->canvas_rect.left - t->rect.left, t->canvas_rect.top - t->rect.top);
    run.colour = colour_plane_of(t->target);
  }
  return run;
}

constexpr ScriptField kFields[] = {
    {.name = "using",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 7,
     .label = 123,
     .shown = ScriptFieldShown::kMenu,
     .choices = 4,
     .display_code = 123},
    {.name = "thresh1",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 4,
     .label = 180,
     .form = "%8.5f",
     .exact = true},
    {.name = "thresh2",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 4,
     .label = 181,
     .form = "%8.5f",
     .exact = true},
    {.name = "contrast",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 4,
     .label = 182,
     .form = "%8.5f",
     .exact = true},
};

double held(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 4.0) : 0.0;
}

bool play_express_texture(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10 + 3 * kX) return false;
  g_values.using_choice = int16_t(bp::LoadBE16(bytes + 8));
  g_values.thresh1 = held(bp::extended_to_double(bytes + 10));
  g_values.thresh2 = held(bp::extended_to_double(bytes + 10 + kX));
  g_values.contrast = held(bp::extended_to_double(bytes + 10 + 2 * kX));
  const Status done = do_express_texture(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordExpressTexture, kFields, {.play = &play_express_texture});

void record_express_texture() {
  uint8_t payload[2 + 3 * kX];
  bp::StoreBE16(payload, uint16_t(g_values.using_choice));
  bp::double_to_extended(g_values.thresh1, payload + 2);
  bp::double_to_extended(g_values.thresh2, payload + 2 + kX);
  bp::double_to_extended(g_values.contrast, payload + 2 + 2 * kX);
  write_effect_record(kRecordExpressTexture, payload, sizeof payload);
}

int32_t g_sliders[3] = {};
int16_t g_popup_choice = 0;
Run g_preview;
bool g_preview_ready = false;

int32_t to_slider(double v) {
  return int32_t(std::trunc(held(v) * 65536.0 + 0.5));
}

void take_sliders() {
  g_values.thresh1 = g_sliders[0] / 65536.0;
  g_values.thresh2 = g_sliders[1] / 65536.0;
  g_values.contrast = g_sliders[2] / 65536.0;
}

void preview_changed() {
  take_sliders();
  EffectTarget t;
  Status ignored;
  const bool resolved = resolve_effect_target(false, &t, &ignored);
  const int16_t was = g_values.using_choice;
  g_values.using_choice = usable_choice(t.document, int16_t(g_popup_choice - 1));
  g_preview = make_run(t.document, resolved ? &t : nullptr);
  g_values.using_choice = was;
  g_preview_ready = true;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  // The preview shows the colour target: a mask or transparency result is
  // shown as the grey it would be.
  if (g_preview_ready && g_preview.texture.kind != WeightKind::kUnusable)
    texture_row(g_preview, row, count, ChannelMode::kColour, y, x);
}

}  // namespace express_texture_detail

namespace etd = express_texture_detail;

ExpressTextureValues& express_texture_values() {
  return etd::g_values;
}

int32_t express_luminance_truncated(uint32_t pixel) {
  return int32_t((etd::luminance_sum(pixel) & etd::kLow45) >> 37);
}

int32_t express_luminance_rounded(uint32_t pixel) {
  return int32_t(((etd::luminance_sum(pixel) + (uint64_t(1) << 36) + 14) & etd::kLow45) >> 37);
}

ExpressTextureGains express_texture_gains(const ExpressTextureValues& v) {
  ExpressTextureGains g;
  const double t1 = etd::held(v.thresh1), t2 = etd::held(v.thresh2), c = etd::held(v.contrast);
  g.t = int32_t(std::trunc(t1 * 255.0 + 0.5));
  g.a = int32_t(std::trunc(t2 * 65536.0 + 0.5));
  g.k = int64_t(std::trunc(c * c * 65536.0 + 0.5));
  return g;
}

int32_t express_texture_value(const ExpressTextureGains& g, int32_t v, int32_t t) {
  const int64_t d = ((int64_t(t) * g.a) >> 16) + v - g.t;
  const int64_t p = g.k * d;
  // floor, also below zero (an arithmetic shift floors).
  const int64_t r = 128 + (p >> 16);
  return int32_t(std::clamp<int64_t>(r, 0, 255));
}

Status do_express_texture(bool replaying) {
  bw::effectsclassic::EffectTarget target;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(!replaying, &target, &status)) return status;
  ExpressTextureValues& v = etd::g_values;
  v.using_choice = etd::usable_choice(target.document, v.using_choice);
  if (!replaying && !run_express_texture_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  etd::Run run = etd::make_run(target.document, &target);
  if (run.texture.kind == bw::effectsclassic::WeightKind::kUnusable) return Status::success();
  bw::effectsclassic::EffectRowRoutine routine;
  routine.apply_at = &etd::apply_row;
  routine.data = &run;
  Status done = bw::effectsclassic::run_effect_kernel(bw::scriptcore::kRecordExpressTexture,
                                                      kExpressTextureProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) etd::record_express_texture();
  return done;
}

bool run_express_texture_dialog(Status* status) {
  ExpressTextureValues& v = etd::g_values;
  const ExpressTextureValues opened_with = v;
  etd::g_sliders[0] = etd::to_slider(v.thresh1);
  etd::g_sliders[1] = etd::to_slider(v.thresh2);
  etd::g_sliders[2] = etd::to_slider(v.contrast);
  etd::g_popup_choice = etd::weight_choice(v.using_choice);
  const bw::effectsclassic::ColourDialogSlider sliders[] = {
      {4, &etd::g_sliders[0], 0, 4 * 65536, 256, 97, "Threshold"},
      {5, &etd::g_sliders[1], 0, 4 * 65536, 256, 98, "Texture"},
      {6, &etd::g_sliders[2], 0, 4 * 65536, 256, 99, "Contrast"},
  };
  bw::effectsclassic::ColourDialogSpec spec;
  spec.resource_id = kExpressTextureDialog;
  spec.title = localized_string_or(400, 75, "Express Texture").ToStdString();
  spec.sliders = sliders;
  spec.using_item = 8;
  spec.using_value = &etd::g_popup_choice;
  spec.using_first = bw::effectsclassic::kUsingPaperGrain;
  spec.preview_item = 3;
  spec.changed = &etd::preview_changed;
  spec.preview_row = &etd::preview_row;
  const bool ok = bw::effectsclassic::run_colour_effect_dialog(spec, status);
  etd::g_preview_ready = false;
  if (!ok) {
    v = opened_with;
    return false;
  }
  etd::take_sliders();
  v.using_choice = etd::usable_choice(get_current_picture(), int16_t(etd::g_popup_choice - 1));
  return true;
}

void register_express_texture() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("express_texture_command", [](const menus::EffectArguments&) {
    const Status done = do_express_texture(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(etd::kCommand);
}

void reset_express_texture_for_tests() {
  etd::g_values = ExpressTextureValues{};
}

}  // namespace bw::effectsdialogs
