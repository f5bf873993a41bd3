// Depth of Field's command, dialog and script command; the pass is in
// DepthOfField.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/effects/image/DepthOfField.h"
#include "app/effects/image/FocusTargets.h"
#include "app/effects/image/StylisePasses.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace fximage {
namespace variable_blur_command_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;

constexpr int16_t kUndoVariableBlur = 257;  // the record type, as the undo kind
constexpr int16_t kDialogId = 400;
constexpr int16_t kPreviewItem = 3, kMaximumItem = 4, kMinimumItem = 5, kUsingItem = 7;
constexpr int32_t kPreviewBand = 48;

double held_radius(double r) {
  return std::isfinite(r) ? std::clamp(r, 0.0, kVariableBlurMaxRadius) : 0.0;
}

// A radius as the pass and the sliders take it: 16.16, rounded.
int32_t fixed_radius(double r) {
  return int32_t(held_radius(r) * 65536.0 + 0.5);
}

void record() {
  const VariableBlurSettings& s = variable_blur_settings();
  uint8_t payload[10];
  bp::StoreBE32(payload, uint32_t(fixed_radius(s.maximum)));
  bp::StoreBE32(payload + 4, uint32_t(fixed_radius(s.minimum)));
  bp::StoreBE16(payload + 8, uint16_t(s.using_source));
  fx::write_effect_record(kRecordVariableBlurConcentration, payload, sizeof payload);
}

constexpr ScriptField kFields[] = {
    {.name = "maximum",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = kVariableBlurMaxRadius,
     .label = 385,
     .form = "%8.3f",
     .shown_minimum = 1,
     .shown_maximum = kVariableBlurMaxRadius},
    {.name = "minimum",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = kVariableBlurMaxRadius,
     .label = 386,
     .form = "%8.3f",
     .shown_minimum = 1,
     .shown_maximum = kVariableBlurMaxRadius},
    // Any channel entry can be named: the record holds more than the first
    // three.
    fx::using_script_field(1, 0),
};

bool play(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 18) return false;
  VariableBlurSettings& s = variable_blur_settings();
  // A stored record is held to the dialog's range as a line is.
  s.maximum = held_radius(int32_t(bp::LoadBE32(bytes + 8)) / 65536.0);
  s.minimum = held_radius(int32_t(bp::LoadBE32(bytes + 12)) / 65536.0);
  s.using_source = int16_t(bp::LoadBE16(bytes + 16));
  const Status done = run_variable_blur(false);
  if (done.ok() || done.cancelled()) return true;
  show_status(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordVariableBlurConcentration, kFields, {.play = &play});

// --- The dialog ----------------------------------------------------------------------

// The preview's rows: a band of the blurred target at a time, worked out
// again after every change.
struct Preview {
  int32_t maximum = 0, minimum = 0;  // the sliders, 16.16
  int16_t using_source = 3;
  FocusTarget target;
  std::unique_ptr<VariableBlurPass> pass;
  bool usable = false;
  FocusTarget band;
  std::vector<uint32_t> rows;
  bool band_valid = false;
};
Preview& preview() {
  static Preview p;
  return p;
}

void preview_changed() {
  Preview& p = preview();
  p.band_valid = false;
  p.pass = std::make_unique<VariableBlurPass>();
  Status ignored;
  p.usable = p.pass->prepare(p.band, p.minimum, p.maximum, p.using_source, &ignored);
}

bool fill_band(Preview& p, int16_t y, int16_t x, int32_t count) {
  const FocusTarget& t = p.target;
  const int32_t y1 = std::min<int32_t>(t.base.bottom, y + kPreviewBand);
  if (y1 <= y || count <= 0) return false;
  p.band.work = QDRect{y, x, int16_t(y1), int16_t(x + count)};
  p.rows.assign(size_t(y1 - y) * size_t(count), 0);
  TilePicture* plane = colour_plane_of(t.t.target);
  for (int32_t j = 0; j < y1 - y; ++j) {
    uint32_t* row = &p.rows[size_t(j) * size_t(count)];
    ReadPictureRow(plane, y + j, x, count, row);
    if (t.mode == FocusMode::kChannel)
      ReadByteRowIntoChannel(t.t.channel_plane, int16_t(y + j - t.t.channel_v),
                             int16_t(x - t.t.channel_h), int16_t(count), row, 0, false);
  }
  p.band_valid = p.pass->run(y, y1, p.rows.data());
  return p.band_valid;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  Preview& p = preview();
  if (!p.usable) return;
  const QDRect& b = p.band.work;
  if (!p.band_valid || b.left != x || b.right - b.left != count || y < b.top || y >= b.bottom)
    if (!fill_band(p, y, x, count)) return;
  const uint32_t* from = &p.rows[size_t(y - p.band.work.top) * size_t(count)];
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = from[i];
    switch (p.target.mode) {
      case FocusMode::kChannel:
        row[i] = (v & 0xFFu) * 0x010101u;
        break;
      case FocusMode::kTransparency:
        row[i] = (v >> 24) * 0x010101u;
        break;
      default:
        row[i] = v;
        break;
    }
  }
}

// The radii and source from the dialog; false on Cancel, with the settings
// as they were.
bool run_dialog(const FocusTarget& f, Status* status) {
  VariableBlurSettings& s = variable_blur_settings();
  Preview& p = preview();
  p = Preview{};
  p.target = f;
  p.band = f;
  const int32_t limit = variable_blur_slider_limit(f.work.right - f.work.left);
  p.maximum = std::clamp(fixed_radius(s.maximum), 65536, limit);
  p.minimum = std::clamp(fixed_radius(s.minimum), 65536, limit);
  p.using_source = s.using_source;
  // The separator names no source: the luminance stands in for it.
  if (p.using_source == fx::kUsingSeparator) p.using_source = fx::kUsingImageLuminance;
  const fx::ColourDialogSlider sliders[] = {
      {.item = kMaximumItem,
       .value = &p.maximum,
       .minimum = 65536,
       .maximum = limit,
       .step = 6554,
       .label = 0,
       .fallback = "Maximum"},
      {.item = kMinimumItem,
       .value = &p.minimum,
       .minimum = 65536,
       .maximum = limit,
       .step = 6554,
       .label = 0,
       .fallback = "Minimum"},
  };
  fx::ColourDialogSpec spec;
  spec.resource_id = kDialogId;
  spec.title = localized_string_or(400, 3, "Depth of Field").ToStdString();
  spec.sliders = sliders;
  spec.using_item = kUsingItem;
  spec.using_value = &p.using_source;
  spec.preview_item = kPreviewItem;
  spec.changed = &preview_changed;
  spec.preview_row = &preview_row;
  const bool ok = fx::run_colour_effect_dialog(spec, status);
  const int32_t maximum = p.maximum, minimum = p.minimum;
  const int16_t using_source = p.using_source;
  p = Preview{};
  if (!ok) return false;
  s.maximum = maximum / 65536.0;
  s.minimum = minimum / 65536.0;
  s.using_source = using_source;
  return true;
}

}  // namespace variable_blur_command_detail

Status run_variable_blur(bool interactive) {
  using namespace variable_blur_command_detail;
  FocusTarget f;
  Status status;
  if (!resolve_focus_target(interactive, &f, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  VariableBlurSettings& s = variable_blur_settings();
  if (s.using_source == fx::kUsingCloneLuminance && !fx::clone_source_available())
    s.using_source = fx::kUsingImageLuminance;
  s.maximum = held_radius(s.maximum);
  s.minimum = held_radius(s.minimum);
  if (interactive) {
    Status dialog_status;
    if (!run_dialog(f, &dialog_status))
      return dialog_status.ok() ? Status::from_code(kVXErrUserCancelled) : dialog_status;
  }
  const auto reach = int32_t(std::ceil(s.maximum));
  const int32_t margins[4] = {reach, reach, reach, reach};
  const int32_t maximum = fixed_radius(s.maximum), minimum = fixed_radius(s.minimum);
  const int16_t using_source = s.using_source;
  return run_focus_command(
      f, kUndoVariableBlur, margins,
      [&]() -> Status {
        VariableBlurPass pass;
        Status prepared;
        if (!pass.prepare(f, minimum, maximum, using_source, &prepared)) return prepared;
        // Bands twice the kernels' reach keep the rows read around each band
        // a small share of the rows computed.
        const int32_t band = std::max<int32_t>(64, 2 * pass.extent());
        return run_focus_rows(
            f, band, localized_string_or(400, 3, "Depth of Field").UTF8CString(),
            [&](int32_t y0, int32_t y1, uint32_t* rows) { return pass.run(y0, y1, rows); });
      },
      &record);
}

void register_depth_of_field() {
  bw::scriptcore::register_script_command_decl(variable_blur_command_detail::kCommand);
  register_stylise_entry_point("depth_of_field_command", &run_variable_blur);
}

void reset_depth_of_field_for_tests() {
  variable_blur_settings() = VariableBlurSettings{};
  variable_blur_command_detail::preview() = variable_blur_command_detail::Preview{};
}

}  // namespace fximage
