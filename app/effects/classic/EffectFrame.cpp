#include "app/effects/classic/EffectFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace effect_frame_detail {

// An image layer with nothing drawn by itself: what the kernels work on.
bool plain_image_layer(const cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && l->kind == kFloaterPixel && l->reference_kind == 0;
}

// The undo entry of the conversion the last target resolution made, which
// the kernel that follows takes into its own step: one Undo gives the layer
// back as it was before the effect. Only while it is still the document's
// newest entry (open_undo_group_joining checks).
struct PendingConversion {
  canvas* document = nullptr;
  base_undo_stack_entry* entry = nullptr;
};
PendingConversion g_conversion;

QDRect clip_rect(const QDRect& r, int16_t height, int16_t width) {
  return QDRect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0),
                std::min<int16_t>(r.bottom, height), std::min<int16_t>(r.right, width)};
}

bool rect_empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

void redraw_target(const EffectTarget& t) {
  if (t.mode == ChannelMode::kChannel && !t.whole)
    inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
  else
    inval_picture_rect(t.document, t.canvas_rect);
}

}  // namespace effect_frame_detail

namespace efd = effect_frame_detail;

bool convert_floater_for_effect(canvas* document, bool ask, Status* status,
                                const std::string& what) {
  const auto commit = document_plugin_host_services().commit_dynamic_layers;
  if (commit == nullptr) {
    if (!ask) *status = Status::alert(kAlertLayerNotConverted);
    return false;
  }
  if (ask && !confirm_commit_dynamic_layer(true, what)) return false;
  base_undo_stack_entry* before = latest_undo_entry(document);
  commit(document->current_floater);
  if (base_undo_stack_entry* made = latest_undo_entry(document); made != before)
    efd::g_conversion = {document, made};
  if (efd::plain_image_layer(document->current_floater)) return true;
  *status = Status::alert(kAlertLayerNotConverted);
  return false;
}

bool join_pending_conversion(canvas* document) {
  const efd::PendingConversion c = std::exchange(efd::g_conversion, {});
  return document != nullptr && c.document == document &&
         open_undo_group_joining(document, c.entry);
}

void init_tablet_pointer_state(uint8_t record[kTabletPointerStateSize]) {
  std::memset(record, 0, kTabletPointerStateSize);
  record[3] = kTabletNoPointer;
}

bool EffectUndoStep::open(const EffectTarget& t, const QDRect& rect, bool mask, int16_t kind) {
  finish();
  document_ = t.document;
  joined_ = join_pending_conversion(document_);
  opened_ = t.as_layer != nullptr ? save_floater_rect_for_undo_ex(document_, &rect, mask, kind)
                                  : save_rect_for_undo_ex(document_, rect, mask, kind);
  if (opened_ || document_ == nullptr || document_->undo_disabled != 0) return true;
  close_join();
  return false;
}

// The group is closed before the entry: only the undo list's top is what
// Undo and finish_undo_entry work on.
void EffectUndoStep::close_join() {
  if (joined_) close_undo_group(document_, true);
  joined_ = false;
}

void EffectUndoStep::finish() {
  close_join();
  if (opened_) finish_undo_entry();
  opened_ = false;
}

void EffectUndoStep::undo() {
  close_join();
  if (opened_) undo_command(true);
  opened_ = false;
}

bool resolve_effect_target(bool ask, EffectTarget* out, Status* status) {
  *out = EffectTarget{};
  *status = Status::success();
  // An effect begun from its menu starts afresh; the previews that resolve
  // the target again while its dialog runs keep what the entry converted.
  if (ask) efd::g_conversion = {};
  canvas* document = get_current_picture();
  if (document == nullptr || colour_plane_of(document) == nullptr) return false;
  if (cruiser* f = document->current_floater; f != nullptr) {
    if (f->kind == kFloaterGroup) return false;
    if (!efd::plain_image_layer(f) && !convert_floater_for_effect(document, ask, status))
      return false;
  }
  const PaintTargetArea area = get_paint_target_area(document, false);
  if (document->edit_area == nullptr) return false;  // no view: nothing was resolved
  out->document = document;
  out->whole = area.rect_only;
  const int16_t kind = current_channel_kind(document);
  auto* l = area.on_layer ? dynamic_cast<layer*>(document->current_floater) : nullptr;
  if (l != nullptr) {
    out->target = l;
    out->as_layer = l;
    out->rect = efd::clip_rect(l->paint_target_rect, l->height, l->width);
    out->canvas_rect = qd_rect_offset(out->rect, l->origin_h, l->origin_v);
  } else {
    out->target = document;
    out->rect = efd::clip_rect(document->target_rect, document->height, document->width);
    out->canvas_rect = out->rect;
  }
  if (colour_plane_of(out->target) == nullptr) return false;
  if (is_mask_channel_kind(kind)) {
    channel_object* entry = current_channel_object(document);
    out->channel_plane = entry != nullptr ? channel_entry_plane(entry) : nullptr;
    if (out->channel_plane == nullptr) return false;
    const LongPoint origin = channel_object_origin(entry);
    out->channel_h = origin.x;
    out->channel_v = origin.y;
    out->mode = ChannelMode::kChannel;
  } else if (kind == kChannelLayerBound && l != nullptr) {
    out->mode = ChannelMode::kTransparency;
  }
  return true;
}

Status run_effect_kernel(int16_t undo_kind, int16_t progress_entry,
                         const EffectRowRoutine& routine) {
  clear_user_cancelled();
  EffectTarget t;
  Status status;
  // The entry asked already (and may have converted the layer); a layer
  // still to convert here is converted.
  if (!resolve_effect_target(false, &t, &status)) return status;
  if (routine.colour_only) t.mode = ChannelMode::kColour;
  const int32_t width = t.rect.right - t.rect.left;
  const int32_t height = t.rect.bottom - t.rect.top;
  if (width <= 0 || height <= 0 || (routine.apply == nullptr && routine.apply_at == nullptr))
    return Status::success();
  const bool channel = t.mode == ChannelMode::kChannel;

  std::vector<uint32_t> row, old_row;
  try {
    row.resize(size_t(width));
    if (!t.whole) old_row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }

  EffectUndoStep step;
  if (undo_kind != 0) {
    if (!step.open(t, t.rect, channel, undo_kind)) return Status::alert(kAlertUndoFailed);
    begin_progress(localized_string_or(1, progress_entry, "").UTF8CString());
  }

  TilePicture* pixels = colour_plane_of(t.target);
  bool served = true;
  bool cancelled = false;
  for (int32_t i = 0; i < height && served; ++i) {
    const auto y = int16_t(t.rect.top + i);
    const auto x = t.rect.left;
    const auto n = int16_t(width);
    if (!channel || !t.whole) served = ReadPictureRow(pixels, y, x, n, row.data());
    if (channel)
      served = served && ReadByteRowIntoChannel(t.channel_plane, int16_t(y - t.channel_v),
                                                int16_t(x - t.channel_h), n, row.data(), 0, false);
    if (!served) break;
    if (!t.whole) old_row = row;
    if (routine.apply_at != nullptr)
      routine.apply_at(routine.data, row.data(), width, t.mode, y, x);
    else
      routine.apply(routine.data, row.data(), width, t.mode);
    if (!t.whole)
      served = blend_row_in_selection(t.target, y, x, n, row.data(), old_row.data(),
                                      t.as_layer != nullptr);
    if (served)
      served = channel ? WriteByteRowFromChannel(t.channel_plane, int16_t(y - t.channel_v),
                                                 int16_t(x - t.channel_h), n, row.data(), 0, false)
                       : WritePictureRow(pixels, y, x, n, row.data());
    if (undo_kind != 0 && update_progress_clamped(int32_t(int64_t(i) * 65536 / height), true)) {
      cancelled = true;
      break;
    }
  }
  if (undo_kind != 0) end_progress();
  // What was done goes back with the entry: a cancelled or failed run
  // leaves the target as it was (a layer converted for it included).
  if (cancelled || !served)
    step.undo();
  else
    step.finish();
  efd::redraw_target(t);
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  if (!served) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  return Status::success();
}

void write_effect_record(int16_t type, const uint8_t* payload, int32_t size) {
  std::vector<uint8_t> record(size_t(8 + size), 0);
  bw::platform::StoreBE16(record.data(), uint16_t(type));
  bw::platform::StoreBE32(record.data() + 4, uint32_t(record.size()));
  if (size > 0) std::memcpy(record.data() + 8, payload, size_t(size));
  WriteScriptField(record.data(), int32_t(record.size()), bw::scriptcore::kSwapRaw);
}

}  // namespace bw::effectsclassic
