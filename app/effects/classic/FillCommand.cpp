#include "app/effects/classic/FillCommand.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintBucketFill.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace fill_command_detail {

namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;
using bw::scriptcore::ScriptCommandDecl;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldShown;
using bw::scriptcore::ScriptFieldType;
using bw::scriptcore::ScriptPlayback;

// The undo operation of every fill pass: the fill command's record type.
constexpr int16_t kFillUndoKind = bw::scriptcore::kRecordFill;
constexpr int16_t kSourceCount = 4;
constexpr int16_t kCloneSource = tools::kFillWithCloneSource;

struct FillState {
  double opacity = 1.0;
};

FillState& state() {
  static FillState s;
  return s;
}

bool clone_source_open() {
  return engine_host_store().clone_source != nullptr;
}

// Where the fill goes and what it covers, in the target's coordinates.
struct FillTarget {
  canvas* document = nullptr;
  picture* target = nullptr;
  layer* on_layer = nullptr;
  QDRect rect{0, 0, 0, 0};
  PaintTargetArea area;
};

bool resolve_target(canvas* doc, FillTarget* out) {
  out->document = doc;
  out->area = get_paint_target_area(doc, false);
  if (!out->area.on_layer) {
    out->target = doc;
    out->rect = doc->target_rect;
    if (qd_rect_empty(out->rect)) out->rect = QDRect{0, 0, doc->height, doc->width};
    return true;
  }
  // Groups, shapes and dynamic or wet layers take no fill of their own.
  auto* l = dynamic_cast<layer*>(doc->current_floater);
  if (l == nullptr || l->kind != kFloaterPixel) return false;
  out->target = l;
  out->on_layer = l;
  if (out->area.into_mask && !out->area.whole_area) {
    const QDRect moved = qd_rect_offset(doc->bounds, -l->origin_h, -l->origin_v);
    out->rect = qd_rect_intersect(moved, QDRect{0, 0, l->height, l->width});
  } else {
    out->rect = l->paint_target_rect;
    if (qd_rect_empty(out->rect)) out->rect = QDRect{0, 0, l->height, l->width};
  }
  return true;
}

bool fill_with_source(const FillTarget& t) {
  const double opacity = state().opacity;
  if (t.area.rect_only || t.area.into_mask) {
    tools::fit_fill_gradient_to_rect(t.document, t.target, t.rect);
    if (t.area.into_mask)
      return tools::fill_rect_in_channel(t.document, t.target, t.rect, opacity, kFillUndoKind);
    return tools::fill_rect(t.document, t.target, t.rect, opacity, kFillUndoKind);
  }
  tools::fit_fill_gradient_to_rect(t.document, t.target, t.rect);
  return tools::fill_rect_through_selection(t.document, t.target, t.rect, false, opacity,
                                            kFillUndoKind);
}

void record_fill() {
  uint8_t payload[2 + bp::kExtendedBytes];
  bp::StoreBE16(payload, uint16_t(tools::get_fill_source()));
  bp::double_to_extended(state().opacity, payload + 2);
  write_effect_record(bw::scriptcore::kRecordOpacFill3, payload, sizeof payload);
}

// --- The dialog ---

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kFirstSourceItem = 3;
constexpr int16_t kOpacityItem = 7;
constexpr int16_t kOpacityLabelItem = 9;
constexpr const char* kSourceTitles[kSourceCount] = {"Current Color", "Gradient", "Clone Source",
                                                     "Weave"};

// The four source boxes act as one choice.
void source_hit(void*, bp::ModalDialog& dialog, int16_t item) {
  if (item < kFirstSourceItem || item >= kFirstSourceItem + kSourceCount) return;
  for (bp::DialogItem& i : dialog.items)
    if (i.number >= kFirstSourceItem && i.number < kFirstSourceItem + kSourceCount)
      i.checked = i.number == item;
}

bp::ModalDialog build_dialog(int16_t source, double opacity) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kFillDialog;
  dialog.title = "Fill";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  for (int16_t i = 0; i < kSourceCount; ++i) {
    bp::DialogItem box =
        bp::make_dialog_item(int16_t(kFirstSourceItem + i), Kind::kCheckBox, kSourceTitles[i]);
    box.checked = i == source;
    box.enabled = i != kCloneSource || clone_source_open();
    dialog.items.push_back(box);
  }
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.0f", opacity * 100.0);
  bp::DialogItem field = bp::make_dialog_item(kOpacityItem, Kind::kEditText, percent);
  field.select_text = true;
  dialog.items.push_back(field);
  dialog.items.push_back(bp::make_dialog_item(kOpacityLabelItem, Kind::kStaticText, "Opacity %"));
  dialog.focus = kOpacityItem;
  dialog.item_hit = &source_hit;
  return dialog;
}

// --- Script commands ---

bool play_source(int16_t source, const double* opacity) {
  if (opacity != nullptr) state().opacity = std::clamp(*opacity, 0.0, 1.0);
  return played_ok(do_fill_command(source, true));
}

int16_t source_of(const uint8_t* bytes, size_t size) {
  // A record without its source (the older short form) fills with the colour.
  return size >= 10 ? int16_t(bp::LoadBE16(bytes + 8)) : int16_t(0);
}

bool play_fill(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 8) return false;
  return play_source(source_of(bytes, size), nullptr);
}

bool play_fill_3(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10) return false;
  const double whole = 1.0;
  const int16_t source = source_of(bytes, size);
  tools::set_fill_source(source);
  return play_source(source, &whole);
}

bool play_opac_fill_3(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10 + bp::kExtendedBytes) return false;
  const int16_t source = source_of(bytes, size);
  const double opacity = bp::extended_to_double(bytes + 10);
  tools::set_fill_source(source);
  return play_source(source, std::isfinite(opacity) ? &opacity : nullptr);
}

constexpr ScriptField kFillFields[] = {
    {.name = "with",
     .maximum = 20,
     .optional = true,
     .label = 99,
     .shown = ScriptFieldShown::kChoices,
     .choices = kSourceCount},
};
constexpr ScriptField kFill3Fields[] = {
    {.name = "with",
     .maximum = 255,
     .label = 99,
     .shown = ScriptFieldShown::kChoices,
     .choices = kSourceCount},
};
constexpr ScriptField kOpacFill3Fields[] = {
    {.name = "with",
     .maximum = 255,
     .label = 99,
     .shown = ScriptFieldShown::kChoices,
     .choices = kSourceCount},
    {.name = "opacity",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 1,
     .label = 108,
     .form = "%8.5f"},
};

constexpr ScriptCommandDecl kFillDecl =
    bw::scriptcore::script_command(bw::scriptcore::kRecordFill, kFillFields, {.play = &play_fill});
constexpr ScriptCommandDecl kFill3Decl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordFill3, kFill3Fields, {.play = &play_fill_3});
constexpr ScriptCommandDecl kOpacFill3Decl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordOpacFill3, kOpacFill3Fields, {.play = &play_opac_fill_3});

}  // namespace fill_command_detail

double fill_opacity() {
  return fill_command_detail::state().opacity;
}

void set_fill_opacity(double opacity) {
  fill_command_detail::state().opacity = std::clamp(opacity, 0.0, 1.0);
}

bool run_fill_dialog() {
  namespace d = fill_command_detail;
  namespace menus = Quarn::Brushwerk::Menus;
  if (menus::menu_flags().menus_disabled) return false;
  int16_t source = d::tools::get_fill_source();
  // Without a clone source that choice cannot stand.
  if (source == d::kCloneSource && !d::clone_source_open()) source = 0;
  set_arrow_cursor();
  menus::disable_menus(true);
  bool confirmed = false;
  for (;;) {
    d::bp::ModalDialog dialog = d::build_dialog(source, d::state().opacity);
    if (d::bp::RunModalDialog(dialog) != d::bp::ModalDialogResult::kConfirmed) break;
    // The source chosen stays chosen when the dialog shows again.
    for (int16_t i = 0; i < d::kSourceCount; ++i)
      if (const d::bp::DialogItem* box = dialog.Find(int16_t(d::kFirstSourceItem + i));
          box != nullptr && box->checked && box->enabled)
        source = i;
    double percent = 0.0;
    // An opacity that is not a number in 0..100 is told and the dialog stays.
    if (!get_dialog_item_float(dialog.Find(d::kOpacityItem), &percent, 0.0, 100.0, true)) continue;
    d::state().opacity = percent / 100.0;
    d::tools::set_fill_source(source);
    confirmed = true;
    break;
  }
  menus::disable_menus(false);
  return confirmed;
}

Status do_fill_command(int16_t source, bool record) {
  namespace d = fill_command_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::success();
  d::FillTarget target;
  if (!d::resolve_target(doc, &target)) return Status::success();
  const int16_t saved_source = d::tools::get_fill_source();
  const double saved_opacity = d::state().opacity;
  if (source >= 0) {
    d::tools::set_fill_source(source);
  } else if (record && !run_fill_dialog()) {
    d::tools::set_fill_source(saved_source);
    d::state().opacity = saved_opacity;
    return Status::from_code(kVXErrUserCancelled);
  }
  const bool recording = suspend_script_recording();
  const bool filled = d::fill_with_source(target);
  if (filled) {
    finish_undo_entry();
    if (target.on_layer != nullptr) invalidate_layer(doc, target.on_layer);
  }
  restore_script_recording(recording);
  Status done = Status::success();
  if (filled) {
    if (record) d::record_fill();
    inval_picture_rect(doc, doc->target_rect);
    MarkDocumentChanged(doc, true);
    Quarn::Brushwerk::Menus::update_menus();
  } else {
    done = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  // An explicit source is for this fill only.
  if (source >= 0) d::tools::set_fill_source(saved_source);
  return done;
}

void fill_with_paper(canvas* document) {
  if (document == nullptr) return;
  Quarn::Brushwerk::Tools::fill_canvas_rect_with_value(
      document, QDRect{0, 0, document->height, document->width}, document->paper_colour, false);
}

void draw_checkerboard(picture* p, uint32_t a, uint32_t b, int32_t d) {
  if (p == nullptr || d < 1 || !p->colour_plane.IsValid()) return;
  TilePicture* plane = p->colour_plane.GetPicture();
  std::vector<uint32_t> row(size_t(std::max<int16_t>(p->width, 1)));
  for (int32_t y = 0; y < p->height; ++y) {
    const int32_t q = ((y + 1) / d) & 1;
    for (int32_t x = 0; x < p->width; ++x) row[size_t(x)] = (((x + 1) / d) & 1) == q ? a : b;
    WritePictureRow(plane, y, 0, p->width, row.data());
  }
}

bool fill_checkerboard(picture* p, int16_t plane, uint32_t a, uint32_t b, int32_t d) {
  if (p == nullptr || d < 1 || p->width < 1) return false;
  TilePictureRef* const planes[] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                    &p->wet_paint_plane, &p->wet_paint_plane_2};
  if (plane < 0 || plane > 4 || !planes[plane]->IsValid()) return false;
  TilePicture* tiles = planes[plane]->GetPicture();
  const bool keep_mask = plane == 0 && dynamic_cast<canvas*>(p) != nullptr;
  const int32_t width = p->width;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  // Cells counted from the content corner; floor division keeps a margin's
  // cells in step with those inside.
  auto parity = [d](int32_t at) { return int32_t(std::floor(double(at + 1) / d)) & 1; };
  for (int32_t y = 0; y < p->height; ++y) {
    if (keep_mask && !ReadPictureRow(tiles, y, 0, width, row.data())) return false;
    const int32_t q = parity(y - p->content_v);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t colour = parity(x - p->content_h) == q ? a : b;
      uint32_t& out = row[size_t(x)];
      out = keep_mask ? ((out & 0xFF000000u) | (colour & 0x00FFFFFFu)) : colour;
    }
    if (!WritePictureRow(tiles, y, 0, width, row.data())) return false;
  }
  return true;
}

void register_fill_command() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("do_fill_command", [](const menus::EffectArguments& args) {
    const auto v = args.view();
    const auto source = int16_t(v.size() > 0 ? v[0] : -1.0);
    const bool record = v.size() > 2 ? v[2] != 0.0 : true;
    const Status done = do_fill_command(source, record);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(fill_command_detail::kFillDecl);
  bw::scriptcore::register_script_command_decl(fill_command_detail::kFill3Decl);
  bw::scriptcore::register_script_command_decl(fill_command_detail::kOpacFill3Decl);
}

void reset_fill_command_for_tests() {
  fill_command_detail::state() = fill_command_detail::FillState{};
}

}  // namespace bw::effectsclassic
