#include "app/effects/classic/MaskCommands.h"

#include <cstdio>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace mask_commands_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

int32_t g_radius = kFeatherStartRadius;

constexpr int16_t kRadiusItem = 3;

QDRect whole_of(const picture* p) {
  return QDRect{0, 0, p->height, p->width};
}

// A step's end when its kernel did not succeed: what it did goes back with
// its undo entry, and the cancel request is spent.
Status taken_back(canvas* document, bool opened, const Status& why) {
  if (opened) undo_command(true);
  clear_user_cancelled();
  inval_picture_rect(document, whole_of(document));
  return why;
}

bool undo_refused(canvas* document, bool opened) {
  return !opened && document->undo_disabled == 0;
}

// The selection of the canvas softened in its pixels' top bytes.
Status feather_selection_mask(canvas* document, int32_t radius) {
  QDRect r = document->marquee_rect;
  if (r.bottom <= r.top || r.right <= r.left) r = document->target_rect;
  if (r.bottom <= r.top || r.right <= r.left) r = whole_of(document);
  const bool opened = save_rect_and_selection_for_undo(document, r, kRecordFeatherSelection);
  if (undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
  // The outlines no longer describe the softened mask.
  clear_document_shapes(document);
  Status done = soften_rect(&r, radius, document, false, false);
  if (!done.ok()) return taken_back(document, opened, done);
  document->rect_selection = 0;
  inval_picture_rect(document, whole_of(document));
  update_marquee_bounds(document, &r);
  if (opened) finish_undo_entry();
  MarkDocumentChanged(document, true);
  return Status::success();
}

Status feather_transparency(canvas* document, int32_t radius) {
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l == nullptr) return Status::success();
  QDRect r = qd_rect_offset(l->bounds, int16_t(-l->origin_h), int16_t(-l->origin_v));
  const bool opened = save_floater_rect_for_undo_ex(document, &r, false, kRecordFeatherSelection);
  if (undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
  save_selection_state(document);
  deselect_all_friskets(l);
  Status done = soften_rect(&r, radius, l, false, true);
  if (!done.ok()) return taken_back(document, opened, done);
  if (opened) finish_undo_entry();
  invalidate_layer(document, l);
  MarkDocumentChanged(document, true);
  return Status::success();
}

Status feather_channel(canvas* document, int32_t radius) {
  QDRect r = whole_of(document);
  const bool opened = save_rect_for_undo_ex(document, r, true, kRecordFeatherSelection);
  if (undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
  Status done = soften_channel_rect(document, &r, radius);
  if (!done.ok()) return taken_back(document, opened, done);
  if (opened) finish_undo_entry();
  MarkDocumentChanged(document, true);
  inval_picture_rect(document, whole_of(document));
  return Status::success();
}

void write_feather_record(bool selection, int32_t radius) {
  uint8_t record[12];
  bp::StoreBE16(record, uint16_t(kRecordFeatherSelection));
  bp::StoreBE16(record + 2, selection ? 0 : 1);
  bp::StoreBE32(record + 4, 12);
  bp::StoreBE32(record + 8, uint32_t(radius));
  WriteScriptField(record, 12, kSwapRaw);
}

// --- Invert ----------------------------------------------------------------------

void invert_row(void*, uint32_t* row, int32_t count, ChannelMode mode) {
  // A channel's samples ride in lane 0; the selection and a transparency
  // in byte 3.
  const uint32_t flip = mode == ChannelMode::kChannel ? 0x000000FFu : 0xFF000000u;
  for (int32_t i = 0; i < count; ++i) row[i] ^= flip;
}

// Byte 3 of every canvas pixel flipped, under one undo step.
Status invert_selection_mask(canvas* document) {
  const QDRect r = whole_of(document);
  clear_user_cancelled();
  const bool opened = save_rect_and_selection_for_undo(document, r, kRecordInvertTheMask);
  if (undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
  const int32_t n = document->width;
  std::vector<uint32_t> row(size_t(std::max<int32_t>(n, 0)));
  TilePicture* pixels = colour_plane_of(document);
  begin_progress(localized_string_or(1, kInvertMaskProgressEntry, "Inverting").UTF8CString());
  bool served = true, cancelled = false;
  for (int32_t y = 0; y < document->height && served; ++y) {
    served = ReadPictureRow(pixels, y, 0, n, row.data());
    for (uint32_t& p : row) p ^= 0xFF000000u;
    served = served && WritePictureRow(pixels, y, 0, n, row.data());
    if (update_progress_clamped(int32_t(int64_t(y) * 65536 / document->height), true)) {
      cancelled = true;
      break;
    }
  }
  end_progress();
  if (cancelled) return taken_back(document, opened, Status::from_code(kVXErrUserCancelled));
  if (!served)
    return taken_back(document, opened, Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  document->rect_selection = 0;
  update_marquee_bounds(document, nullptr);
  if (opened) finish_undo_entry();
  inval_picture_rect(document, r);
  MarkDocumentChanged(document, true);
  menus::update_menus();
  return Status::success();
}

// --- Scripts --------------------------------------------------------------------

constexpr ScriptField kFeatherFields[] = {{.name = "feather",
                                           .type = ScriptFieldType::kFixed,
                                           .minimum = 0,
                                           .maximum = 127,
                                           .label = 104,
                                           .shown = ScriptFieldShown::kSlider,
                                           .step = 65536 / 10,
                                           .form = "%7.3f",
                                           .shown_minimum = 0,
                                           .shown_maximum = 127}};

bool played(const Status& done) {
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

bool play_feather(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 12) return false;
  g_radius = int32_t(bp::LoadBE32(bytes + 8));
  const bool selection = (bp::LoadBE16(bytes + 2) & 1) == 0;
  return played(feather_command(true, selection));
}

bool play_clear(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return bytes != nullptr && size >= 8 && played(clear_mask(true));
}

bool play_invert(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return bytes != nullptr && size >= 8 && played(invert_mask(true));
}

constexpr ScriptCommandDecl kCommands[] = {
    script_command(kRecordFeatherSelection, kFeatherFields, {.play = &play_feather}),
    script_command(kRecordClearTheMask, {}, {.play = &play_clear}),
    script_command(kRecordInvertTheMask, {}, {.play = &play_invert}),
};

menus::EntryOutcome outcome_of(const Status& done) {
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
}

}  // namespace mask_commands_detail

namespace mcd = mask_commands_detail;

int32_t& feather_radius() {
  return mcd::g_radius;
}

bool feather_dialog(bool selection) {
  using Kind = mcd::bp::DialogItemKind;
  if (mcd::menus::menu_flags().menus_disabled) return false;
  mcd::bp::ModalDialog dialog;
  dialog.resource_id = kFeatherDialog;
  dialog.title = selection ? "Feather Selection" : "Feather Mask";
  dialog.items.push_back(mcd::bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(mcd::bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mcd::g_radius / 65536.0);
  mcd::bp::DialogItem radius = mcd::bp::make_dialog_item(mcd::kRadiusItem, Kind::kEditText, text);
  radius.select_text = true;
  dialog.items.push_back(radius);
  set_arrow_cursor();
  mcd::menus::disable_menus(true);
  int16_t previous_script = 0;
  const bool forced = force_roman_keyboard(&previous_script);
  bool confirmed = false;
  double value = 0;
  while (mcd::bp::RunModalDialog(dialog) == mcd::bp::ModalDialogResult::kConfirmed) {
    if (!get_dialog_item_float(dialog.Find(mcd::kRadiusItem), &value, 0.0, 127.0, true)) continue;
    if (value > kFeatherDialogMax) {
      show_alert(kAlertFeatherTooLarge);
      continue;
    }
    mcd::g_radius = int32_t(value * 65536.0 + 0.5);
    confirmed = true;
    break;
  }
  if (forced) restore_keyboard_script(previous_script);
  mcd::menus::disable_menus(false);
  mcd::menus::update_menus();
  return confirmed;
}

Status feather_command(bool replaying, bool selection) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  if (!replaying && !feather_dialog(selection)) return Status::from_code(kVXErrUserCancelled);
  clear_user_cancelled();
  const int32_t radius = mcd::g_radius;
  const int16_t kind = current_channel_kind(document);
  // Select > Feather softens the selection alone, whatever channel is
  // current; the palette's Feather the current mask.
  Status done;
  if (selection || kind == kChannelCanvas)
    done = mcd::feather_selection_mask(document, radius);
  else if (kind == kChannelLayerBound)
    done = mcd::feather_transparency(document, radius);
  else if (is_mask_channel_kind(kind))
    done = mcd::feather_channel(document, radius);
  else
    return Status::success();
  if (!done.ok()) return done;
  mcd::write_feather_record(selection, radius);
  mcd::menus::update_menus();
  return Status::success();
}

Status clear_mask(bool) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  clear_user_cancelled();
  const int16_t kind = current_channel_kind(document);
  auto* l = dynamic_cast<layer*>(document->current_floater);
  bool opened = false;
  if (kind == kChannelLayerBound) {
    // Only a plain image layer's transparency is cleared: nothing is
    // converted for it.
    if (l == nullptr || l->kind != kFloaterPixel || l->reference_kind != 0)
      return Status::success();
    QDRect r = mcd::whole_of(l);
    opened =
        save_floater_rect_for_undo_ex(document, &r, false, bw::scriptcore::kRecordClearTheMask);
    if (mcd::undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
    const QDRect b = qd_rect_offset(l->bounds, int16_t(-l->origin_h), int16_t(-l->origin_v));
    const int32_t n = b.right - b.left;
    std::vector<uint32_t> row(size_t(std::max(n, 0)));
    bool served = true;
    for (int32_t y = b.top; y < b.bottom && n > 0 && served; ++y) {
      served = ReadPictureRow(colour_plane_of(l), y, b.left, n, row.data());
      for (uint32_t& p : row) p &= 0x00FFFFFFu;
      served = served && WritePictureRow(colour_plane_of(l), y, b.left, n, row.data());
    }
    if (!served)
      return mcd::taken_back(document, opened, Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
    rebuild_channel_list(document);
    invalidate_layer(document, l);
  } else if (is_mask_channel_kind(kind)) {
    channel_object* object = current_channel_object(document);
    auto* entry =
        object != nullptr && object->is_entry ? static_cast<channel_entry*>(object) : nullptr;
    auto* mask = entry != nullptr ? static_cast<mask_channel*>(entry->mask) : nullptr;
    if (mask == nullptr) return Status::success();
    const QDRect r = mcd::whole_of(document);
    opened = save_rect_for_undo_ex(document, r, true, bw::scriptcore::kRecordClearTheMask);
    if (mcd::undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
    fill_channel_rect(mask, QDRect{0, 0, mask->height, mask->width});
    inval_picture_rect(document, r);
  } else {
    const QDRect r = mcd::whole_of(document);
    opened = save_rect_and_selection_for_undo(document, r, bw::scriptcore::kRecordClearTheMask);
    if (mcd::undo_refused(document, opened)) return Status::alert(kAlertUndoFailed);
    {
      // Only Clear's own record is written.
      ScriptRecordingHold hold;
      clear_marquee_and_friskets(document);
      update_marquee_bounds(document, nullptr);
      document->marquee_shown = 0;
      reset_draw_mode_if_no_selection(true);
      deselect_document(document);
      document->selection_active = 0;
    }
    inval_picture_rect(document, r);
  }
  if (opened) finish_undo_entry();
  MarkDocumentChanged(document, true);
  write_effect_record(bw::scriptcore::kRecordClearTheMask, nullptr, 0);
  apply_frisket_draw_mode(document, 0);
  mcd::menus::update_menus();
  return Status::success();
}

Status invert_mask(bool replaying) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  if (current_channel_kind(document) == kChannelCanvas) {
    // The composite's mask is the selection itself: it is turned inside
    // out whole. Mixing it through itself, as a selection-limited effect
    // mixes its rows, would leave nothing selected.
    Status done = mcd::invert_selection_mask(document);
    if (!done.ok()) return done;
  } else {
    EffectTarget t;
    Status status;
    if (!resolve_effect_target(!replaying, &t, &status)) return status;
    Status done = run_effect_kernel(bw::scriptcore::kRecordInvertTheMask, kInvertMaskProgressEntry,
                                    EffectRowRoutine{&mcd::invert_row, nullptr});
    if (!done.ok()) {
      clear_user_cancelled();
      return done;
    }
  }
  write_effect_record(bw::scriptcore::kRecordInvertTheMask, nullptr, 0);
  return Status::success();
}

void register_mask_commands() {
  mcd::menus::register_effect_entry_point(
      "feather_command", [](const mcd::menus::EffectArguments& a) {
        const bool selection = a.count > 1 && a.values[1] != 0;
        return mcd::outcome_of(feather_command(false, selection));
      });
  mcd::menus::register_effect_entry_point("clear_mask", [](const mcd::menus::EffectArguments&) {
    return mcd::outcome_of(clear_mask(false));
  });
  mcd::menus::register_effect_entry_point("invert_mask", [](const mcd::menus::EffectArguments&) {
    return mcd::outcome_of(invert_mask(false));
  });
  for (const bw::scriptcore::ScriptCommandDecl& decl : mcd::kCommands)
    bw::scriptcore::register_script_command_decl(decl);
}

void reset_mask_commands_for_tests() {
  mcd::g_radius = kFeatherStartRadius;
}

}  // namespace bw::effectsclassic
