// Dialog 68 of Posterize: the level count typed into a field (item 4) and a
// box (item 3) showing the levels 0..255 as they are and as posterized.
// While the dialog is up the document itself shows the result through the
// shared tone tables; a count outside 2..128 leaves both as they were.
#include <cstdlib>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/Posterize.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"

namespace bw::effectsclassic {
namespace posterize_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kPreviewItem = 3;
constexpr int16_t kLevelsItem = 4;
constexpr bp::RegionRect kPreviewBounds{16, 16, 272, 48};

// The field's number; false when it is none.
bool field_number(const bp::ModalDialog& dialog, long* out) {
  const bp::DialogItem* item = dialog.Find(kLevelsItem);
  if (item == nullptr || item->text.empty()) return false;
  char* end = nullptr;
  *out = std::strtol(item->text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

void redraw_document() {
  canvas* document = get_current_picture();
  EffectTarget t;
  Status ignored;
  if (document != nullptr && resolve_effect_target(false, &t, &ignored))
    inval_picture_rect(document, t.canvas_rect);
}

// The levels from left to right, the upper half as they are and the lower
// half posterized.
void draw_preview(void*, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (item != kPreviewItem) return;
  const bp::RegionRect& r = kPreviewBounds;
  const uint8_t* curve = tone_curve_table();
  const int32_t width = r.right - r.left;
  const int32_t middle = (r.top + r.bottom) / 2;
  for (int32_t x = 0; x < width; ++x) {
    const auto level = uint32_t(x * 255 / (width - 1));
    bp::FillDialogRect(canvas, {r.left + x, r.top, r.left + x + 1, middle}, level * 0x010101u);
    bp::FillDialogRect(canvas, {r.left + x, middle, r.left + x + 1, r.bottom},
                       uint32_t(curve[level]) * 0x010101u);
  }
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void item_hit(void*, bp::ModalDialog& dialog, int16_t item) {
  if (item != kLevelsItem) return;
  long n = 0;
  if (!field_number(dialog, &n) || n < kPosterizeDialogMin || n > kPosterizeDialogMax) return;
  posterize_levels() = int16_t(n);
  build_posterize_tone_tables();
  redraw_document();
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

bp::ModalDialog build_dialog() {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kPosterizeDialog;
  dialog.title = "Posterize";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  bp::DialogItem preview = bp::make_dialog_item(kPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewBounds;
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  bp::DialogItem levels =
      bp::make_dialog_item(kLevelsItem, Kind::kEditText, std::to_string(posterize_levels()));
  levels.select_text = true;
  dialog.items.push_back(levels);
  dialog.item_hit = &item_hit;
  return dialog;
}

}  // namespace posterize_dialog_detail

bool run_posterize_dialog(Status* status) {
  namespace pdd = posterize_dialog_detail;
  *status = Status::success();
  if (pdd::menus::menu_flags().menus_disabled) return false;
  const int16_t opened_with = posterize_levels();
  build_posterize_tone_tables();
  pdd::redraw_document();
  set_arrow_cursor();
  pdd::menus::disable_menus(true);
  int16_t previous_script = 0;
  const bool forced = force_roman_keyboard(&previous_script);
  bool confirmed = false;
  for (;;) {
    bw::platform::ModalDialog dialog = pdd::build_dialog();
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed) break;
    long n = 0;
    const bool number = pdd::field_number(dialog, &n);
    // A count outside the dialog's range is told and the dialog stays.
    if (!number || n < kPosterizeDialogMin) {
      show_table_message(kPosterizeMessageTable, kPosterizeTooFewMessage, nullptr);
      continue;
    }
    if (n > kPosterizeDialogMax) {
      show_table_message(kPosterizeMessageTable, kPosterizeTooManyMessage, nullptr);
      continue;
    }
    posterize_levels() = int16_t(n);
    confirmed = true;
    break;
  }
  if (forced) restore_keyboard_script(previous_script);
  pdd::menus::disable_menus(false);
  if (!confirmed) posterize_levels() = opened_with;
  reset_tone_tables();
  pdd::redraw_document();
  pdd::menus::update_menus();
  return confirmed;
}

}  // namespace bw::effectsclassic
