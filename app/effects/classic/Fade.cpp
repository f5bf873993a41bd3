#include "app/effects/classic/Fade.h"

#include "app/document/model/FloaterKinds.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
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
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace fade_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

int16_t g_amount = kFadeStartAmount;

constexpr int16_t kAmountItem = 4;

// The entry to fade toward, or null: tiles saved for the colour (or a
// watercolour layer's wet plane) of a target that still has its size.
undo_stack_entry* fadeable_entry(canvas* document) {
  if (document == nullptr) return nullptr;
  undo_stack_entry* e = current_undo_entry(document);
  if (e == nullptr || e->kind != kUndoPixels || e->target == nullptr) return nullptr;
  if (e->mask_picture.IsValid() || saved_colour_plane(e) == nullptr) return nullptr;
  if (e->layer_entry != 0 &&
      (e->target->width != e->saved_width || e->target->height != e->saved_height))
    return nullptr;
  return e;
}

TilePicture* current_plane(picture* target) {
  TilePictureRef& plane =
      target->kind == kFloaterWaterColour ? target->wet_plane : target->colour_plane;
  return plane.IsValid() ? plane.GetPicture() : nullptr;
}

bool saved_cell(TilePicture* saved, int32_t column, int32_t row) {
  TileSlot* slot = GetTileSlot(saved, row * saved->tiles_across + column);
  return (slot->flags.load() & kSlotSaved) != 0;
}

// --- The dialog's preview: the middle of the saved area, mixed as typed --------

constexpr int16_t kPreviewItem = 3;
constexpr int32_t kPreviewSide = 128;
constexpr bp::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};

struct DialogState {
  canvas* document = nullptr;
  int16_t amount = kFadeStartAmount;
};

// The pixel the kernel would make of `now` and `before`.
uint32_t mixed(uint32_t now, uint32_t before, uint16_t f, bool watercolour, bool whole_pixels) {
  if (whole_pixels) return lerp_argb(now, before, f);
  if (watercolour && now == 0x00FFFFFFu) return now;
  return (now & 0xFF000000u) | (lerp_rgb(now, before, f) & 0x00FFFFFFu);
}

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item != kPreviewItem || state == nullptr) return;
  const bp::RegionRect& r = kPreviewBounds;
  bp::FillDialogRect(canvas, r, 0x808080);
  undo_stack_entry* e = fadeable_entry(state->document);
  TilePicture* live = e != nullptr ? current_plane(e->target) : nullptr;
  if (live != nullptr) {
    const QDRect& b = e->saved_bounds;
    const int32_t w = std::min<int32_t>(kPreviewSide, b.right - b.left);
    const int32_t h = std::min<int32_t>(kPreviewSide, b.bottom - b.top);
    const int32_t left = b.left + (b.right - b.left - w) / 2;
    const int32_t top = b.top + (b.bottom - b.top - h) / 2;
    const auto f = uint16_t(float(state->amount) / 100.0f * 65535.0f + 0.5f);
    const bool watercolour = e->target->kind == kFloaterWaterColour;
    std::vector<uint32_t> now(size_t(std::max(w, 0))), before(size_t(std::max(w, 0)));
    for (int32_t y = 0; y < h && w > 0; ++y) {
      if (!ReadPictureRow(live, top + y, left, w, now.data()) ||
          !ReadRowPreferSaved(saved_colour_plane(e), live, int16_t(top + y), int16_t(left),
                              int16_t(w), before.data()))
        continue;
      for (int32_t x = 0; x < w; ++x)
        bp::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + x + 1, r.top + y + 1},
                           mixed(now[size_t(x)], before[size_t(x)], f, watercolour,
                                 e->layer_entry != 0 && !watercolour) &
                               0x00FFFFFFu);
    }
  }
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t) {
  auto* state = static_cast<DialogState*>(data);
  double v = 0;
  if (const bp::DialogItem* i = dialog.Find(kAmountItem);
      i != nullptr && parse_number_in_range(i->text, &v, 0, 100, false))
    state->amount = int16_t(v);
}

constexpr ScriptField kFields[] = {{.name = nullptr,
                                    .type = ScriptFieldType::kInt16,
                                    .minimum = 0,
                                    .maximum = 100,
                                    // 104 names another command's field in our tables.
                                    .label = 851,
                                    .shown = ScriptFieldShown::kUnranged}};

bool play_fade(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10) return false;
  g_amount = int16_t(std::clamp<int16_t>(int16_t(bp::LoadBE16(bytes + 8)), 0, 100));
  const Status done = fade_command(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand = script_command(kRecordFade, kFields, {.play = &play_fade});

}  // namespace fade_detail

namespace fd = fade_detail;

int16_t& fade_amount() {
  return fd::g_amount;
}

bool fade_available(canvas* document) {
  return fd::fadeable_entry(document) != nullptr;
}

bool fade_rectangle(canvas* document, QDRect* out) {
  undo_stack_entry* e = fd::fadeable_entry(document);
  if (e == nullptr) return false;
  QDRect r = e->saved_bounds;
  if (e->layer_entry != 0)
    if (auto* l = dynamic_cast<layer*>(e->target)) r = qd_rect_offset(r, l->origin_h, l->origin_v);
  *out = QDRect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0),
                std::min<int16_t>(r.bottom, document->height),
                std::min<int16_t>(r.right, document->width)};
  return out->bottom > out->top && out->right > out->left;
}

bool fade_kernel(canvas* document, float fraction) {
  undo_stack_entry* e = fd::fadeable_entry(document);
  if (e == nullptr) return false;
  picture* target = e->target;
  TilePicture* live = fd::current_plane(target);
  TilePicture* saved = saved_colour_plane(e);
  if (live == nullptr) return false;
  const auto f = uint16_t(std::clamp(fraction, 0.0f, 1.0f) * 65535.0f + 0.5f);
  const bool watercolour = target->kind == kFloaterWaterColour;
  const bool whole_pixels = e->layer_entry != 0 && !watercolour;
  int32_t cells = 0;
  for (int32_t r = 0; r < saved->tiles_down; ++r)
    for (int32_t c = 0; c < saved->tiles_across; ++c) cells += fd::saved_cell(saved, c, r);
  if (cells == 0) return false;
  SetCursorById(kWatchCursorId, false, nullptr);
  begin_progress(localized_string_or(1, kFadeProgressEntry, "Fading").UTF8CString());
  std::vector<uint32_t> now(kTileSize), before(kTileSize);
  int32_t done = 0;
  bool served = true;
  for (int32_t r = 0; r < saved->tiles_down && served; ++r) {
    for (int32_t c = 0; c < saved->tiles_across && served; ++c) {
      if (!fd::saved_cell(saved, c, r)) continue;
      const int32_t x = c * kTileSize;
      const int32_t n = std::min<int32_t>(kTileSize, target->width - x);
      for (int32_t y = r * kTileSize; y < std::min<int32_t>((r + 1) * kTileSize, target->height);
           ++y) {
        // A tile that cannot be had ends the mix there; what is mixed stays.
        served = n > 0 && ReadPictureRow(live, y, x, n, now.data()) &&
                 ReadPictureRow(saved, y, x, n, before.data());
        if (!served) break;
        for (int32_t i = 0; i < n; ++i) {
          now[size_t(i)] =
              fd::mixed(now[size_t(i)], before[size_t(i)], f, watercolour, whole_pixels);
        }
        served = WritePictureRow(live, y, x, n, now.data());
      }
      // The user cannot cancel a fade: the answer is not looked at.
      (void)update_progress_clamped(int32_t(int64_t(++done) * 65536 / cells), false);
    }
  }
  end_progress();
  // A wet layer shows its planes through a display of its own: a watercolour
  // layer recomputes it, a liquid-ink layer is shaded again, over the whole
  // layer (the faded tiles lie within it).
  if (target->kind == kFloaterWaterColour || target->kind == kFloaterLiquidInk)
    wet_layer_kind(target->kind).shade_rect(target, nullptr);
  if (target == document)
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  else
    invalidate_layer(document, target);
  MarkDocumentChanged(document, true);
  fd::menus::update_menus();
  return true;
}

bool fade_dialog() {
  using Kind = fd::bp::DialogItemKind;
  if (fd::menus::menu_flags().menus_disabled) return false;
  fd::bp::ModalDialog dialog;
  dialog.resource_id = kFadeDialog;
  dialog.title = "Fade";
  dialog.items.push_back(fd::bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(fd::bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  fd::bp::DialogItem amount =
      fd::bp::make_dialog_item(fd::kAmountItem, Kind::kEditText, std::to_string(fd::g_amount));
  amount.select_text = true;
  amount.bounds = {16, fd::kPreviewBounds.bottom + 16, 144, fd::kPreviewBounds.bottom + 40};
  dialog.items.push_back(amount);
  fd::DialogState state{get_current_picture(), fd::g_amount};
  fd::bp::DialogItem preview = fd::bp::make_dialog_item(fd::kPreviewItem, Kind::kUserItem);
  preview.bounds = fd::kPreviewBounds;
  preview.draw = &fd::draw_preview;
  dialog.items.push_back(preview);
  dialog.item_hit = &fd::dialog_hit;
  dialog.item_hit_data = &state;
  set_arrow_cursor();
  fd::menus::disable_menus(true);
  bool confirmed = false;
  int16_t value = 0;
  while (fd::bp::RunModalDialog(dialog) == fd::bp::ModalDialogResult::kConfirmed) {
    // A number outside 0 .. 100 is told by the reader and the dialog stays.
    if (!get_dialog_item_short(dialog.Find(fd::kAmountItem), &value, 0, 100)) continue;
    fd::g_amount = value;
    confirmed = true;
    break;
  }
  fd::menus::disable_menus(false);
  fd::menus::update_menus();
  return confirmed;
}

Status fade_command(bool replaying) {
  canvas* document = get_current_picture();
  if (!fade_available(document)) return Status::success();
  if (!replaying && !fade_dialog()) return Status::from_code(kVXErrUserCancelled);
  const int16_t amount = fd::g_amount;
  if (!fade_kernel(document, float(amount) / 100.0f)) return Status::success();
  uint8_t payload[2];
  fd::bp::StoreBE16(payload, uint16_t(amount));
  write_effect_record(bw::scriptcore::kRecordFade, payload, 2);
  return Status::success();
}

void register_fade() {
  fd::menus::register_effect_entry_point("fade_command", [](const fd::menus::EffectArguments&) {
    const Status done = fade_command(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? fd::menus::EntryOutcome::kDone : fd::menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(fd::kCommand);
}

void reset_fade_for_tests() {
  fd::g_amount = kFadeStartAmount;
}

}  // namespace bw::effectsclassic
