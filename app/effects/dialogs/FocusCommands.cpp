#include "app/effects/dialogs/FocusCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/QDRects.h"

namespace bw::effectsdialogs {
namespace focus_commands_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;

struct ModeRow {
  int16_t record;
  int16_t dialog;
  const char* title;
  FocusValues start;
  int fields;  // 1 or 3 floats
};
constexpr ModeRow kModes[4] = {
    {kRecordSoften, 70, "Soften", {3.0f, 1.0f, 1.0f}, 1},
    {kRecordHighpass, 73, "High Pass", {3.0f, 1.0f, 1.0f}, 1},
    {kRecordSharpen, 72, "Sharpen", {3.0f, 1.0f, 1.0f}, 3},
    {kRecordMotionBlur, 103, "Motion Blur", {10.0f, 0.0f, 0.1f}, 3},
};

FocusValues g_values[4] = {kModes[0].start, kModes[1].start, kModes[2].start, kModes[3].start};

// The angle's upper limit is a little above pi, so pi itself reads back.
constexpr double kAngleMax = 3.142592653589793;

constexpr ScriptField radius_field(double minimum) {
  return {.name = "radius",
          .type = ScriptFieldType::kFloat,
          .minimum = minimum,
          .maximum = 100,
          .label = 183,
          .form = "%10.5f"};
}
constexpr ScriptField kSoftenFields[] = {radius_field(0.0999)};
constexpr ScriptField kHighpassFields[] = {radius_field(1)};
constexpr ScriptField kSharpenFields[] = {
    radius_field(1),
    {.name = "highlight",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 184,
     .form = "%10.5f"},
    {.name = "shadow",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 185,
     .form = "%10.5f"},
};
constexpr ScriptField kMotionBlurFields[] = {
    radius_field(1),
    {.name = "angle",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = kAngleMax,
     .label = 186,
     .form = "%10.5f"},
    {.name = "thinness",
     .type = ScriptFieldType::kFloat,
     .minimum = 0.0099,
     .maximum = 1,
     .label = 187,
     .form = "%10.5f"},
};

template <int16_t Mode>
bool play(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const int fields = kModes[Mode].fields;
  if (bytes == nullptr || size < 8 + 4 * size_t(fields)) return false;
  FocusValues& v = g_values[Mode];
  v.radius = bp::LoadBEFloat(bytes + 8);
  if (fields == 3) {
    v.p1 = bp::LoadBEFloat(bytes + 12);
    v.p2 = bp::LoadBEFloat(bytes + 16);
  }
  Status done = do_focus_command(Mode, true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommands[] = {
    script_command(kRecordSoften, kSoftenFields, {.play = &play<kFocusSoften>}),
    script_command(kRecordHighpass, kHighpassFields, {.play = &play<kFocusHighPass>}),
    script_command(kRecordSharpen, kSharpenFields, {.play = &play<kFocusSharpen>}),
    script_command(kRecordMotionBlur, kMotionBlurFields, {.play = &play<kFocusMotionBlur>}),
};

void write_record(int16_t mode, const FocusValues& v) {
  uint8_t payload[12];
  bp::StoreBEFloat(payload, v.radius);
  bp::StoreBEFloat(payload + 4, v.p1);
  bp::StoreBEFloat(payload + 8, v.p2);
  fx::write_effect_record(kModes[mode].record, payload, 4 * kModes[mode].fields);
}

QDRect grown_within(const QDRect& r, int32_t by, const QDRect& limit) {
  return QDRect{int16_t(std::max<int32_t>(r.top - by, limit.top)),
                int16_t(std::max<int32_t>(r.left - by, limit.left)),
                int16_t(std::min<int32_t>(r.bottom + by, limit.bottom)),
                int16_t(std::min<int32_t>(r.right + by, limit.right))};
}

// Room for a layer's soft edge: its rectangles grow by `by` within its
// planes (the row rectangle only while no selection limits the rows).
void grow_layer(fx::EffectTarget& t, int32_t by, bool rows_too) {
  layer* l = t.as_layer;
  const QDRect planes{0, 0, l->height, l->width};
  const QDRect placed = qd_rect_offset(planes, l->origin_h, l->origin_v);
  if (rows_too) t.rect = grown_within(t.rect, by, planes);
  l->paint_target_rect = grown_within(l->paint_target_rect, by, planes);
  l->bounds = grown_within(l->bounds, by, placed);
  const QDRect whole{0, 0, t.document->height, t.document->width};
  t.document->target_rect = grown_within(t.document->target_rect, by, whole);
  t.canvas_rect = qd_rect_offset(t.rect, l->origin_h, l->origin_v);
}

// --- The dialog's preview ----------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int32_t kPreviewSide = 128;
constexpr bp::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};

struct Field {
  int16_t item;
  double minimum, maximum;
};

// What the dialog's callbacks share: the values as the fields stand and
// the preview made from them (remade when they change).
struct DialogState {
  int16_t mode = 0;
  FocusValues pending;
  std::vector<Field> fields;
  FocusPreview shown;
  bool stale = true;
};

void read_fields(bp::ModalDialog& dialog, DialogState* state) {
  float* slots[3] = {&state->pending.radius, &state->pending.p1, &state->pending.p2};
  for (size_t i = 0; i < state->fields.size(); ++i) {
    double v = 0;
    if (const bp::DialogItem* item = dialog.Find(state->fields[i].item);
        item != nullptr && parse_number_in_range(item->text, &v, state->fields[i].minimum,
                                                 state->fields[i].maximum, false))
      *slots[i] = float(v);
  }
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t) {
  auto* state = static_cast<DialogState*>(data);
  const FocusValues before = state->pending;
  read_fields(dialog, state);
  const FocusValues& now = state->pending;
  if (before.radius != now.radius || before.p1 != now.p1 || before.p2 != now.p2)
    state->stale = true;
}

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item != kPreviewItem || state == nullptr) return;
  const bp::RegionRect& r = kPreviewBounds;
  if (state->stale) {
    state->shown = {};
    fx::EffectTarget t;
    Status ignored;
    const FocusValues& v = state->pending;
    const bool values = state->mode == kFocusSharpen || state->mode == kFocusMotionBlur;
    if (fx::resolve_effect_target(false, &t, &ignored))
      focus_filter_preview(state->mode, t.target, t.rect, v.radius, values ? v.p1 : 1.0f,
                           values ? v.p2 : 1.0f, kPreviewSide, &state->shown);
    state->stale = false;
  }
  bp::FillDialogRect(canvas, r, 0x808080);
  const FocusPreview& p = state->shown;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      bp::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + x + 1, r.top + y + 1},
                         p.pixels[size_t(y) * size_t(p.width) + size_t(x)]);
  bp::FrameDialogRect(canvas, r, 0x000000);
}

}  // namespace focus_commands_detail

namespace fcd = focus_commands_detail;

FocusValues& focus_values(int16_t mode) {
  return fcd::g_values[std::clamp<int16_t>(mode, 0, 3)];
}

Status do_focus_command(int16_t mode, bool replaying) {
  if (mode < kFocusSoften || mode > kFocusMotionBlur) return Status::success();
  const bool motion = mode == kFocusMotionBlur;
  if (motion) clear_user_cancelled();
  fcd::fx::EffectTarget t;
  Status status;
  if (!fcd::fx::resolve_effect_target(!replaying, &t, &status)) return status;
  FocusValues& values = fcd::g_values[mode];
  if (!replaying && !focus_dialog(mode, &values)) return Status::from_code(kVXErrUserCancelled);
  const FocusValues v = values;
  const bool channel = t.mode == fcd::fx::ChannelMode::kChannel;
  const bool transparency = t.mode == fcd::fx::ChannelMode::kTransparency;
  bool grown = false;
  if (t.as_layer != nullptr) {
    const bool soft_colour =
        t.mode == fcd::fx::ChannelMode::kColour && layer_switches().preserve_transparency == 0;
    const auto by = int32_t(std::ceil(v.radius));
    if (motion || (mode == kFocusSoften && (soft_colour || transparency))) {
      const bool selection = has_active_selection(t.document, nullptr);
      fcd::grow_layer(t, by, motion || !selection);
      grown = true;
    }
  }
  bool blend = !t.whole;
  if (motion && t.as_layer != nullptr) blend = has_active_selection(t.document, nullptr);
  const int16_t kind = fcd::kModes[mode].record;
  QDRect rows = t.rect;
  fcd::fx::EffectUndoStep step;
  if (!step.open(t, rows, t.as_layer == nullptr && channel, kind))
    return Status::alert(kAlertUndoFailed);
  clear_user_cancelled();
  const float p1 = mode == kFocusSharpen || motion ? v.p1 : 1.0f;
  const float p2 = mode == kFocusSharpen || motion ? v.p2 : 1.0f;
  Status done = run_focus_filter(mode, t.target, t.rect, v.radius, p1, p2, blend);
  if (!done.ok()) {
    // What the rows did goes back with the entry; nothing is recorded.
    step.undo();
    clear_user_cancelled();
    inval_picture_rect(t.document, t.canvas_rect);
    return done;
  }
  if (grown) update_layer_bounds(t.as_layer, false);
  step.finish();
  fcd::write_record(mode, v);
  inval_picture_rect(t.document, t.as_layer != nullptr ? t.as_layer->bounds : t.canvas_rect);
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
  clear_user_cancelled();
  return Status::success();
}

bool focus_dialog(int16_t mode, FocusValues* values) {
  namespace menus = Quarn::Brushwerk::Menus;
  using Kind = fcd::bp::DialogItemKind;
  if (mode < 0 || mode > 3 || menus::menu_flags().menus_disabled) return false;
  const fcd::ModeRow& row = fcd::kModes[mode];
  fcd::bp::ModalDialog dialog;
  dialog.resource_id = row.dialog;
  dialog.title = row.title;
  dialog.items.push_back(fcd::bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(fcd::bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  fcd::DialogState state;
  state.mode = mode;
  state.pending = *values;
  std::vector<fcd::Field>& fields = state.fields;
  fields.push_back({4, 1.0, 100.0});
  if (mode == kFocusSharpen) {
    fields.push_back({5, 0.0, 1.0});
    fields.push_back({6, 0.0, 1.0});
  } else if (mode == kFocusMotionBlur) {
    fields.push_back({5, 0.0, 3.1416});
    fields.push_back({6, 0.01, 1.0});
  }
  const float shown[3] = {values->radius, values->p1, values->p2};
  const char* const labels[4][3] = {{"Radius"},
                                    {"Radius"},
                                    {"Radius", "Highlight", "Shadow"},
                                    {"Radius", "Angle (radians)", "Thinness"}};
  for (size_t i = 0; i < fields.size(); ++i) {
    // The labels are numbered past the items the dialog's callbacks read.
    const int32_t top = fcd::kPreviewBounds.bottom + 16 + int32_t(i) * 30;
    fcd::bp::DialogItem label =
        fcd::bp::make_dialog_item(int16_t(10 + i), Kind::kStaticText, labels[mode][i]);
    label.bounds = {16, top + 2, 136, top + 22};
    dialog.items.push_back(label);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(shown[i]));
    fcd::bp::DialogItem item = fcd::bp::make_dialog_item(fields[i].item, Kind::kEditText, text);
    item.bounds = {140, top, 300, top + 24};
    item.select_text = i == 0;
    dialog.items.push_back(item);
  }
  fcd::bp::DialogItem preview = fcd::bp::make_dialog_item(fcd::kPreviewItem, Kind::kUserItem);
  preview.bounds = fcd::kPreviewBounds;
  preview.draw = &fcd::draw_preview;
  dialog.items.push_back(preview);
  dialog.item_hit = &fcd::dialog_hit;
  dialog.item_hit_data = &state;
  set_arrow_cursor();
  menus::disable_menus(true);
  bool confirmed = false;
  while (fcd::bp::RunModalDialog(dialog) == fcd::bp::ModalDialogResult::kConfirmed) {
    // A value outside its field's range is told by the reader and the
    // dialog stays.
    FocusValues read = *values;
    float* slots[3] = {&read.radius, &read.p1, &read.p2};
    bool all = true;
    for (size_t i = 0; i < fields.size() && all; ++i) {
      double number = 0;
      all = get_dialog_item_float(dialog.Find(fields[i].item), &number, fields[i].minimum,
                                  fields[i].maximum, true);
      *slots[i] = float(number);
    }
    if (!all) continue;
    *values = read;
    confirmed = true;
    break;
  }
  menus::disable_menus(false);
  menus::update_menus();
  return confirmed;
}

void register_focus_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("motion_blur_command", [](const menus::EffectArguments&) {
    Status done = do_focus_command(kFocusMotionBlur, false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  for (const bw::scriptcore::ScriptCommandDecl& decl : fcd::kCommands)
    bw::scriptcore::register_script_command_decl(decl);
}

void reset_focus_commands_for_tests() {
  for (int i = 0; i < 4; ++i) fcd::g_values[i] = fcd::kModes[i].start;
}

}  // namespace bw::effectsdialogs
