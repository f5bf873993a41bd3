#include "app/effects/image/StylisePasses.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace fximage {
namespace stylise_passes_detail {

void filter_report(float fraction) {
  StageProgressProc(fraction);
}

}  // namespace stylise_passes_detail

bool make_work_pictures(const picture* target, TilePictureRef* const* pictures, int count) {
  if (target == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    pictures[i]->Create(nullptr, target->width, target->height, int32_t(0xFF000000u), kPixelARGB, 0,
                        0.0, 0.0);
    if (!pictures[i]->IsValid()) return false;
  }
  return true;
}

void StagedBar::begin(int16_t table, int16_t entry, const char* fallback, int stages) {
  begin_progress(localized_string_or(table, entry, fallback).UTF8CString());
  shown = true;
  progress_stage().scale = 1.0f / float(std::max(stages, 1));
  progress_stage().offset = 0.0f;
}

void StagedBar::next_stage() {
  if (shown) progress_stage().offset += progress_stage().scale;
}

void StagedBar::end() {
  if (!shown) return;
  end_progress();
  shown = false;
  progress_stage() = {};
}

FilterProgressProc StagedBar::filter_progress() const {
  return shown ? &stylise_passes_detail::filter_report : nullptr;
}

RectProgressProc StagedBar::rect_progress() const {
  return shown ? &StageProgressProc : nullptr;
}

void StagedBar::row_done(int32_t y, const QDRect& r) const {
  if (shown && r.bottom > r.top) StageProgressProc(float(y - r.top) / float(r.bottom - r.top));
}

QDRect preview_square(const QDRect& r, int32_t side) {
  const int32_t w = std::min<int32_t>(side, r.right - r.left);
  const int32_t h = std::min<int32_t>(side, r.bottom - r.top);
  if (w <= 0 || h <= 0) return QDRect{0, 0, 0, 0};
  const int32_t left = r.left + (r.right - r.left - w) / 2;
  const int32_t top = r.top + (r.bottom - r.top - h) / 2;
  return QDRect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
}

QDRect preview_square(const QDRect& r, int32_t side, int32_t* pan_h, int32_t* pan_v) {
  const QDRect middle = preview_square(r, side);
  if (middle.bottom <= middle.top) return middle;
  *pan_h = std::clamp<int32_t>(*pan_h, r.left - middle.left, r.right - middle.right);
  *pan_v = std::clamp<int32_t>(*pan_v, r.top - middle.top, r.bottom - middle.bottom);
  return QDRect{int16_t(middle.top + *pan_v), int16_t(middle.left + *pan_h),
                int16_t(middle.bottom + *pan_v), int16_t(middle.right + *pan_h)};
}

void unprocessed_preview(const bw::effectsclassic::EffectTarget& t, const QDRect& square,
                         EffectPreview* out) {
  *out = {};
  TilePicture* source = colour_plane_of(t.target);
  if (source == nullptr || square.bottom <= square.top || square.right <= square.left) return;
  out->width = square.right - square.left;
  out->height = square.bottom - square.top;
  out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
  for (int32_t y = 0; y < out->height; ++y)
    ReadPictureRow(source, int16_t(square.top + y), square.left, int16_t(out->width),
                   out->pixels.data() + size_t(y) * size_t(out->width));
  for (uint32_t& p : out->pixels) p &= 0x00FFFFFFu;
}

bool write_rows_to_target(const bw::effectsclassic::EffectTarget& t, TilePicture* work,
                          const QDRect& r, EffectPreview* preview, const StagedBar* bar) {
  const int32_t n = r.right - r.left;
  if (n <= 0 || r.bottom <= r.top) return true;
  std::vector<uint32_t> row, own;
  try {
    row.resize(size_t(n));
    own.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  TilePicture* target = colour_plane_of(t.target);
  if (preview != nullptr) {
    preview->width = n;
    preview->height = r.bottom - r.top;
    preview->pixels.assign(size_t(n) * size_t(preview->height), 0);
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(work, y, r.left, n, row.data())) return false;
    if (!ReadPictureRow(target, y, r.left, n, own.data())) return false;
    if (!t.whole && !blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(),
                                            own.data(), false))
      return false;
    for (int32_t i = 0; i < n; ++i)
      row[size_t(i)] = (row[size_t(i)] & 0x00FFFFFFu) | (own[size_t(i)] & 0xFF000000u);
    if (preview != nullptr) {
      uint32_t* line = preview->pixels.data() + size_t(y - r.top) * size_t(n);
      for (int32_t i = 0; i < n; ++i) line[i] = row[size_t(i)] & 0x00FFFFFFu;
      continue;
    }
    if (!WritePictureRow(target, y, r.left, n, row.data())) return false;
    if (bar != nullptr) bar->row_done(y, r);
  }
  return true;
}

Status run_undoable_pass(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                         int16_t undo_kind, const std::function<bool()>& pass) {
  clear_user_cancelled();
  bw::effectsclassic::EffectUndoStep step;
  if (!step.open(t, r, false, undo_kind)) return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  const bool done = pass();
  const bool cancelled = user_cancelled();
  clear_user_cancelled();
  if (!done || cancelled) {
    step.undo();
    inval_picture_rect(t.document, t.canvas_rect);
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  step.finish();
  return Status::success();
}

void target_changed(const bw::effectsclassic::EffectTarget& t) {
  // A layer's composite is cached: it is drawn again only when told.
  if (t.as_layer != nullptr) invalidate_layer(t.document, t.as_layer);
  inval_picture_rect(t.document, t.canvas_rect);
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
}

void grow_layer_target(bw::effectsclassic::EffectTarget* t, int32_t by) {
  layer* l = t->as_layer;
  if (l == nullptr || by <= 0) return;
  const auto grow = [by](const QDRect& r, const QDRect& within) {
    return QDRect{int16_t(std::max<int32_t>(r.top - by, within.top)),
                  int16_t(std::max<int32_t>(r.left - by, within.left)),
                  int16_t(std::min<int32_t>(r.bottom + by, within.bottom)),
                  int16_t(std::min<int32_t>(r.right + by, within.right))};
  };
  const QDRect planes{0, 0, l->height, l->width};
  t->rect = grow(t->rect, planes);
  t->canvas_rect = qd_rect_offset(t->rect, l->origin_h, l->origin_v);
  l->paint_target_rect = grow(l->paint_target_rect, planes);
  l->bounds = grow(l->bounds, qd_rect_offset(planes, l->origin_h, l->origin_v));
  canvas* d = t->document;
  d->target_rect = grow(d->target_rect, QDRect{0, 0, d->height, d->width});
}

std::string value_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  return text;
}

void add_value_fields(bw::platform::ModalDialog& dialog, const ValueField* fields, int count,
                      int32_t top) {
  using Kind = bw::platform::DialogItemKind;
  // A row each: the label, then its value beside it. The items the runner
  // places itself follow below.
  constexpr int32_t kPitch = 26, kHeight = 20;
  for (int i = 0; i < count; ++i) {
    const ValueField& f = fields[i];
    const int32_t y = top + i * kPitch;
    bw::platform::DialogItem label{f.label_item, Kind::kStaticText,
                                   localized_string_or(2, f.label, f.fallback).ToStdString()};
    label.bounds = {16, y, 176, y + kHeight};
    bw::platform::DialogItem value{f.item, Kind::kEditText, value_text(*f.value), false, true};
    value.bounds = {184, y, 280, y + kHeight};
    dialog.items.push_back(std::move(label));
    dialog.items.push_back(std::move(value));
  }
}

bool read_value_fields(const bw::platform::ModalDialog& dialog, const ValueField* fields,
                       int count) {
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    const ValueField& f = fields[i];
    const bw::platform::DialogItem* item = dialog.Find(f.item);
    double v = 0;
    if (item == nullptr || !parse_number_in_range(item->text, &v, f.minimum, f.maximum, false))
      continue;
    if (float(v) != *f.value) changed = true;
    *f.value = float(v);
  }
  return changed;
}

void show_value_fields(bw::platform::ModalDialog& dialog, const ValueField* fields, int count) {
  for (int i = 0; i < count; ++i)
    if (bw::platform::DialogItem* item = dialog.Find(fields[i].item); item != nullptr)
      item->text = value_text(*fields[i].value);
}

void draw_preview_pixels(bw::platform::DialogCanvas& canvas, const bw::platform::RegionRect& r,
                         const EffectPreview& p) {
  bw::platform::FillDialogRect(canvas, r, 0x808080);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      bw::platform::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + x + 1, r.top + y + 1},
                                   p.pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xFFFFFFu);
  bw::platform::FrameDialogRect(canvas, r, 0x000000);
}

bw::platform::DialogChoice surface_using_choice(int16_t item, const char* const (&sources)[4],
                                                canvas* document) {
  bw::platform::DialogChoice c{item, {}, {}, 0};
  const bool clone = bw::effectsclassic::clone_source_available();
  for (const char* name : sources) c.texts.emplace_back(name);
  c.enabled = {true, clone, true, clone};
  c.texts.emplace_back("-");
  c.enabled.push_back(false);
  for (int32_t n = 1; document != nullptr; ++n) {
    channel_entry* entry = get_channel_by_index(document, n, false);
    if (entry == nullptr) break;
    c.texts.push_back(entry->name.ToStdString());
    c.enabled.push_back(true);
  }
  return c;
}

Status run_recorded_pass(const bw::effectsclassic::EffectTarget& t, int16_t undo_kind,
                         const std::function<bool()>& pass, void (*record)()) {
  const bool recording = suspend_script_recording();
  Status done = run_undoable_pass(t, t.rect, undo_kind, pass);
  restore_script_recording(recording);
  if (!done.ok()) return done;
  record();
  target_changed(t);
  return done;
}

void register_stylise_entry_point(const char* name, Status (*run)(bool interactive)) {
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  Quarn::Brushwerk::Menus::register_effect_entry_point(name, [run](const EffectArguments& a) {
    const bool replay = a.count > 0 && a.values[0] != 0;
    const Status done = run(!replay);
    if (done.cancelled()) return EntryOutcome::kCancelled;
    if (!done.ok()) show_status(done);
    return EntryOutcome::kDone;
  });
}

}  // namespace fximage
