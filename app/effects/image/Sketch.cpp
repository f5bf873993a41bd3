#include "app/effects/image/Sketch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/PictureRects.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/GridPresets.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace fximage {
namespace sketch_detail {

using bw::effectsclassic::EffectTarget;
namespace presets = Quarn::Brushwerk::Tools;

constexpr int16_t kUndoSketch = 326;
constexpr uint32_t kPresetType = 0x534B5053;  // 'SKPS'

SketchSettings& settings() {
  static SketchSettings s;
  return s;
}

float* reals_of(SketchSettings& s, size_t i) {
  float* reals[] = {&s.sensitivity, &s.smoothing, &s.grain, &s.threshold_high, &s.threshold_low};
  return reals[i];
}

bool grain_stage(const SketchSettings& s, const EffectTarget& t, TilePicture* work, const QDRect& r,
                 const StagedBar& bar) {
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> row(static_cast<size_t>(n));
  std::vector<float> values(static_cast<size_t>(n));
  std::vector<uint8_t> grain(static_cast<size_t>(n));
  const int32_t dv = t.canvas_rect.top - t.rect.top, dh = t.canvas_rect.left - t.rect.left;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(work, y, r.left, n, row.data())) return false;
    for (int32_t i = 0; i < n; ++i) values[size_t(i)] = std::bit_cast<float>(row[size_t(i)]);
    get_grain_row(int16_t(y + dv), int16_t(r.left + dh), int16_t(n), grain.data());
    sketch_grain_row(values.data(), grain.data(), n, s.grain);
    for (int32_t i = 0; i < n; ++i) row[size_t(i)] = std::bit_cast<uint32_t>(values[size_t(i)]);
    if (!WritePictureRow(work, y, r.left, n, row.data())) return false;
    bar.row_done(y, r);
  }
  return true;
}

// --- The script command ------------------------------------------------------------

bool play_sketch(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (size != size_t(kSketchRecordBytes)) return false;
  SketchSettings& s = settings();
  for (size_t i = 0; i < 5; ++i)
    *reals_of(s, i) = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 8 + 4 * i));
  return played_ok(run_sketch(false));
}

using bw::scriptcore::ScriptFieldType;
constexpr bw::scriptcore::ScriptField kFields[] = {
    {.name = "sensitivity",
     .type = ScriptFieldType::kFloat,
     .minimum = 1,
     .maximum = 4,
     .label = 476,
     .form = "%8.5f"},
    {.name = "smoothing",
     .type = ScriptFieldType::kFloat,
     .minimum = 1,
     .maximum = 6,
     .label = 477,
     .form = "%8.5f"},
    {.name = "grain",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 2,
     .label = 461,
     .form = "%8.5f"},
    {.name = "threshold_high",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 462,
     .form = "%8.5f"},
    {.name = "threshold_low",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 463,
     .form = "%8.5f"},
};

constexpr bw::scriptcore::ScriptCommandDecl kSketchDecl =
    bw::scriptcore::script_command(bw::scriptcore::kRecordSketch, kFields, {.play = &play_sketch});

void record_sketch() {
  SketchSettings& s = settings();
  uint8_t record[kSketchRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordSketch));
  bw::platform::StoreBE32(record + 4, uint32_t(kSketchRecordBytes));
  for (size_t i = 0; i < 5; ++i)
    bw::platform::StoreBE32(record + 8 + 4 * i, std::bit_cast<uint32_t>(*reals_of(s, i)));
  WriteScriptField(record, kSketchRecordBytes, bw::scriptcore::kSwapRaw);
}

// --- Presets -----------------------------------------------------------------------

void fill_preset(void* block, size_t size) {
  if (size != kSketchPresetBytes) return;
  for (size_t i = 0; i < 5; ++i)
    std::memcpy(static_cast<uint8_t*>(block) + 4 * i, reals_of(settings(), i), 4);
}

void apply_preset(const void* data, size_t size) {
  if (size != kSketchPresetBytes) return;
  for (size_t i = 0; i < 5; ++i)
    std::memcpy(reals_of(settings(), i), static_cast<const uint8_t*>(data) + 4 * i, 4);
}

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kPresetTitleItem = 9;
constexpr int16_t kPresetItem = 10;
constexpr int16_t kSaveItem = 11;
constexpr int32_t kPreviewSide = 128;
constexpr bw::platform::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};

struct DialogState {
  EffectTarget target;
  EffectPreview shown;
  bool stale = true;
};

ValueField* dialog_fields() {
  SketchSettings& s = settings();
  static ValueField fields[5];
  fields[0] = {4, 14, 178, "Sensitivity", 1, 4, &s.sensitivity};
  fields[1] = {5, 15, 179, "Smoothing", 1, 6, &s.smoothing};
  fields[2] = {6, 16, 180, "Grain", 0, 2, &s.grain};
  fields[3] = {7, 17, 181, "Threshold High", 0, 1, &s.threshold_high};
  fields[4] = {8, 18, 182, "Threshold Low", 0, 1, &s.threshold_low};
  return fields;
}

// The pop-up's texts as the preset list has them now.
void sync_preset_choice(bw::platform::ModalDialog& dialog) {
  bw::platform::DialogChoice* c = dialog.FindChoice(kPresetItem);
  if (c == nullptr) return;
  const presets::PresetMenu& menu = presets::preset_menu(kSketchPresetPopup);
  c->texts = menu.items;
  c->enabled.assign(menu.items.size(), true);
  c->chosen = menu.selection;
}

void dialog_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (read_value_fields(dialog, dialog_fields(), 5)) {
    state->stale = true;
    presets::clear_preset_choice(kSketchPresetPopup);
  }
  if (item == kPresetItem) {
    const bw::platform::DialogChoice* c = dialog.FindChoice(kPresetItem);
    if (c == nullptr || c->chosen < 0 || size_t(c->chosen) >= c->texts.size()) return;
    presets::choose_preset_item(kSketchPresetPopup, int16_t(c->chosen));
    // The shown text back to its stored name is the preset store's.
    if (presets::load_named_preset(kPresetType, c->texts[size_t(c->chosen)], kSketchPresetBytes,
                                   &apply_preset)) {
      show_value_fields(dialog, dialog_fields(), 5);
      state->stale = true;
    }
  } else if (item == kSaveItem) {
    std::string name;
    if (presets::save_named_preset(kSketchPresetPopup, kPresetType, kSketchPresetBytes,
                                   &fill_preset, &name))
      presets::rebuild_preset_menu(kSketchPresetPopup, kPresetType, &name);
  }
  sync_preset_choice(dialog);
}

void draw_preview(void* data, bw::platform::ModalDialog&, int16_t item,
                  bw::platform::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item != kPreviewItem || state == nullptr) return;
  if (state->stale) {
    state->shown = {};
    sketch_apply(state->target, preview_square(state->target.rect, kPreviewSide), &state->shown);
    state->stale = false;
  }
  draw_preview_pixels(canvas, kPreviewBounds, state->shown);
}

bool run_dialog(const EffectTarget& t) {
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  SketchSettings& s = settings();
  const SketchSettings before = s;
  presets::rebuild_preset_menu(kSketchPresetPopup, kPresetType, nullptr);
  bp::ModalDialog dialog;
  dialog.resource_id = 544;
  dialog.title = "Sketch";
  dialog.items = {{1, Kind::kButton, "OK"}, {2, Kind::kButton, "Cancel"}};
  add_value_fields(dialog, dialog_fields(), 5);
  dialog.items.push_back({kPresetTitleItem, Kind::kStaticText, "Preset:"});
  dialog.items.push_back({kSaveItem, Kind::kButton, "Save..."});
  bp::DialogItem preview = bp::make_dialog_item(kPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewBounds;
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  dialog.choices.push_back(bp::DialogChoice{kPresetItem, {}, {}, -1});
  sync_preset_choice(dialog);
  DialogState state;
  state.target = t;
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &state;
  if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
    s = before;
    return false;
  }
  read_value_fields(dialog, dialog_fields(), 5);
  return true;
}

}  // namespace sketch_detail

SketchSettings& sketch_settings() {
  return sketch_detail::settings();
}

void sketch_grain_row(float* values, const uint8_t* grain, int32_t count, float strength) {
  const float k = strength / 255.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float v = values[i];
    if (v >= 0.9f) continue;
    values[i] = std::clamp(v + k * (float(grain[i]) - 100.0f), 0.0f, 1.0f);
  }
}

bool sketch_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                  EffectPreview* preview) {
  using namespace sketch_detail;
  const SketchSettings& s = settings();
  if (r.bottom <= r.top || r.right <= r.left) return true;
  TilePictureRef work1, work2;
  TilePictureRef* const pictures[] = {&work1, &work2};
  if (!make_work_pictures(t.target, pictures, 2)) return false;
  FloatFilterState filter;
  StagedBar bar;
  if (preview == nullptr) bar.begin(400, 159, "Sketching", 8);
  const auto finish = [&](bool ok) {
    bar.end();
    return ok;
  };
  CopyPictureRect(t.target->colour_plane, work1, r, bar.rect_progress(), false);
  bar.next_stage();
  PictureRectToLuminance(work1, r, bar.rect_progress());
  bar.next_stage();
  if (!float_pyramid_blur(&filter, work1.GetPicture(), work2.GetPicture(), r, s.smoothing,
                          bar.filter_progress()))
    return finish(false);
  bar.next_stage();
  if (!float_laplacian_edges(&filter, work1.GetPicture(), r, s.sensitivity, bar.filter_progress()))
    return finish(false);
  bar.next_stage();
  if (s.grain != 0.0f && !grain_stage(s, t, work1.GetPicture(), r, bar)) return finish(false);
  bar.next_stage();
  if (!float_whiten_interior(&filter, work1.GetPicture(), r, 1.0f - s.threshold_high,
                             1.0f - s.threshold_low, bar.filter_progress()))
    return finish(false);
  bar.next_stage();
  FloatRectToGrey(work1, r, bar.rect_progress());
  bar.next_stage();
  return finish(write_rows_to_target(t, work1.GetPicture(), r, preview, &bar));
}

Status run_sketch(bool interactive) {
  using namespace sketch_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive && !run_dialog(t)) return Status::from_code(kVXErrUserCancelled);
  return run_recorded_pass(
      t, kUndoSketch, [&] { return sketch_apply(t, t.rect, nullptr); }, record_sketch);
}

void register_sketch() {
  using namespace sketch_detail;
  bw::scriptcore::register_script_command_decl(kSketchDecl);
  register_stylise_entry_point("sketch_command", run_sketch);
}

void reset_sketch_for_tests() {
  sketch_detail::settings() = {};
}

}  // namespace fximage
