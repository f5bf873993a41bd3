#include "app/effects/image/Distress.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "BrushEngine/dabs/TextureFetch.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/HlsShift.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/PictureRects.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace fximage {
namespace distress_detail {

using bw::effectsclassic::EffectTarget;

constexpr int16_t kUndoDistress = 305;
constexpr int16_t kSourceGrain = 1;
constexpr int16_t kSourceClone = 2;

DistressSettings& settings() {
  static DistressSettings s;
  return s;
}

// Texture row by row over r: the paper grain (canvas coordinates) or the
// clone source's luminance, times variance / 255.
bool add_texture(const DistressSettings& s, const EffectTarget& t, TilePicture* work,
                 const QDRect& r, const StagedBar& bar) {
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> row(static_cast<size_t>(n)), source(static_cast<size_t>(n));
  std::vector<uint8_t> grain(static_cast<size_t>(n));
  const float k = s.variance / 255.0f;
  const int32_t dv = t.canvas_rect.top - t.rect.top, dh = t.canvas_rect.left - t.rect.left;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(work, y, r.left, n, row.data())) return false;
    if (s.source == kSourceGrain) {
      get_grain_row(int16_t(y + dv), int16_t(r.left + dh), int16_t(n), grain.data());
      for (int32_t i = 0; i < n; ++i)
        row[size_t(i)] = std::bit_cast<uint32_t>(std::bit_cast<float>(row[size_t(i)]) +
                                                 float(grain[size_t(i)]) * k);
    } else if (s.source == kSourceClone) {
      // Without a source picture the engine leaves the row as it was: no
      // texture.
      std::fill(source.begin(), source.end(), 0u);
      FetchTextureRow(int16_t(y + dv), int16_t(r.left + dh), int16_t(n), source.data());
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = source[size_t(i)];
        const double lum = 0.3 * double((p >> 16) & 0xFF) + 0.59 * double((p >> 8) & 0xFF) +
                           0.11 * double(p & 0xFF);
        row[size_t(i)] = std::bit_cast<uint32_t>(
            float(double(std::bit_cast<float>(row[size_t(i)])) + lum * double(k)));
      }
    }
    if (!WritePictureRow(work, y, r.left, n, row.data())) return false;
    bar.row_done(y, r);
  }
  return true;
}

// --- The script command ------------------------------------------------------------

bool play_distress(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (size != size_t(kDistressRecordBytes)) return false;
  const auto real = [bytes](size_t at) {
    return std::bit_cast<float>(bw::platform::LoadBE32(bytes + at));
  };
  DistressSettings& s = settings();
  s.edge_size = real(8);
  s.edge_amount = real(12);
  s.smoothing = real(16);
  s.variance = real(20);
  s.threshold = real(24);
  s.source = int16_t(bw::platform::LoadBE16(bytes + 28));
  return played_ok(run_distress(false));
}

using bw::scriptcore::ScriptFieldType;
constexpr bw::scriptcore::ScriptField kFields[] = {
    {.name = "edge_size",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 476,
     .form = "%8.5f"},
    {.name = "edge_amount",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 477,
     .form = "%8.5f",
     .shown_minimum = 0,
     .shown_maximum = 1},
    {.name = "smoothing",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 461,
     .form = "%8.5f"},
    {.name = "variance",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 2,
     .label = 462,
     .form = "%8.5f"},
    {.name = "threshold",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 3,
     .label = 463,
     .form = "%8.5f"},
    {.name = "using",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 2,
     .shown = bw::scriptcore::ScriptFieldShown::kMenu,
     .choices = 2,
     .display_code = 530},
};

constexpr bw::scriptcore::ScriptCommandDecl kDistressDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordDistress, kFields, {.play = &play_distress});

void record_distress() {
  const DistressSettings& s = settings();
  uint8_t record[kDistressRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordDistress));
  bw::platform::StoreBE32(record + 4, uint32_t(kDistressRecordBytes));
  const float reals[] = {s.edge_size, s.edge_amount, s.smoothing, s.variance, s.threshold};
  for (size_t i = 0; i < 5; ++i)
    bw::platform::StoreBE32(record + 8 + 4 * i, std::bit_cast<uint32_t>(reals[i]));
  bw::platform::StoreBE16(record + 28, uint16_t(s.source));
  WriteScriptField(record, kDistressRecordBytes, bw::scriptcore::kSwapRaw);
}

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kSourceItem = 10;
constexpr int16_t kSourceTitleItem = 9;
constexpr int32_t kPreviewSide = 128;
constexpr bw::platform::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};

struct DialogState {
  EffectTarget target;
  EffectPreview shown;
  bool stale = true;
};

ValueField* dialog_fields() {
  DistressSettings& s = settings();
  static ValueField fields[5];
  fields[0] = {4, 14, 169, "Edge Size", 1, 100, &s.edge_size};
  fields[1] = {5, 15, 170, "Edge Amount", 0, 1, &s.edge_amount};
  fields[2] = {6, 16, 160, "Smoothing", 1, 100, &s.smoothing};
  fields[3] = {7, 17, 161, "Variance", 0, 2, &s.variance};
  fields[4] = {8, 18, 162, "Threshold", 0, 3, &s.threshold};
  return fields;
}

void dialog_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (read_value_fields(dialog, dialog_fields(), 5)) state->stale = true;
  if (item == kSourceItem)
    if (const bw::platform::DialogChoice* c = dialog.FindChoice(kSourceItem); c != nullptr) {
      settings().source = int16_t(c->chosen + 1);
      state->stale = true;
    }
}

void draw_preview(void* data, bw::platform::ModalDialog&, int16_t item,
                  bw::platform::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item != kPreviewItem || state == nullptr) return;
  if (state->stale) {
    state->shown = {};
    distress_apply(state->target, preview_square(state->target.rect, kPreviewSide), &state->shown);
    state->stale = false;
  }
  draw_preview_pixels(canvas, kPreviewBounds, state->shown);
}

// The settings from the dialog; false (the settings as they were) on
// Cancel.
bool run_dialog(const EffectTarget& t) {
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  DistressSettings& s = settings();
  const DistressSettings before = s;
  if (s.source != kSourceGrain && s.source != kSourceClone) s.source = kSourceGrain;
  bp::ModalDialog dialog;
  dialog.resource_id = 532;
  dialog.title = "Distress";
  dialog.items = {{1, Kind::kButton, "OK"}, {2, Kind::kButton, "Cancel"}};
  add_value_fields(dialog, dialog_fields(), 5);
  dialog.items.push_back({kSourceTitleItem, Kind::kStaticText, "Using:"});
  bp::DialogItem preview = bp::make_dialog_item(kPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewBounds;
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  // The clone source is offered only while there is one.
  dialog.choices.push_back(bp::DialogChoice{kSourceItem,
                                            {"Paper Grain", "Clone Source"},
                                            {true, bw::effectsclassic::clone_source_available()},
                                            int32_t(s.source - 1)});
  DialogState state;
  state.target = t;
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &state;
  if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
    s = before;
    return false;
  }
  read_value_fields(dialog, dialog_fields(), 5);
  if (const bp::DialogChoice* c = dialog.FindChoice(kSourceItem); c != nullptr && c->chosen >= 0)
    s.source = int16_t(c->chosen + 1);
  return true;
}

}  // namespace distress_detail

DistressSettings& distress_settings() {
  return distress_detail::settings();
}

bool distress_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                    EffectPreview* preview) {
  using namespace distress_detail;
  const DistressSettings& s = settings();
  if (r.bottom <= r.top || r.right <= r.left) return true;
  const bool edges = s.edge_amount != 0.0f;
  TilePictureRef work1, work2, work3;
  TilePictureRef* const pictures[] = {&work1, &work2, &work3};
  if (!make_work_pictures(t.target, pictures, edges ? 3 : 2)) return false;
  FloatFilterState filter;
  StagedBar bar;
  if (preview == nullptr) bar.begin(1, 609, "Distressing", edges ? 7 : 6);
  const auto finish = [&](bool ok) {
    bar.end();
    return ok;
  };
  CopyPictureRect(t.target->colour_plane, work1, r, bar.rect_progress(), false);
  bar.next_stage();
  PictureRectToLuminance(work1, r, bar.rect_progress());
  bar.next_stage();
  if (edges) {
    if (!float_highpass_blend(&filter, work1.GetPicture(), work2.GetPicture(), work3.GetPicture(),
                              r, s.edge_size, s.edge_amount, bar.filter_progress()))
      return finish(false);
    bar.next_stage();
  }
  if (!float_pyramid_blur(&filter, work1.GetPicture(), work2.GetPicture(), r, s.smoothing,
                          bar.filter_progress()))
    return finish(false);
  bar.next_stage();
  if (!add_texture(s, t, work1.GetPicture(), r, bar)) return finish(false);
  bar.next_stage();
  ThresholdFloatRectToGrey(work1, r, (1.0f + s.variance) * s.threshold, bar.rect_progress());
  bar.next_stage();
  return finish(write_rows_to_target(t, work1.GetPicture(), r, preview, &bar));
}

Status run_distress(bool interactive) {
  using namespace distress_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive && !run_dialog(t)) return Status::from_code(kVXErrUserCancelled);
  return run_recorded_pass(
      t, kUndoDistress, [&] { return distress_apply(t, t.rect, nullptr); }, record_distress);
}

void register_distress() {
  using namespace distress_detail;
  bw::scriptcore::register_script_command_decl(kDistressDecl);
  register_stylise_entry_point("distress_command", run_distress);
}

void reset_distress_for_tests() {
  distress_detail::settings() = {};
}

}  // namespace fximage
