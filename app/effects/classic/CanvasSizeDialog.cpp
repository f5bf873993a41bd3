// Dialog 163 of Canvas Size: the present width (item 3) and height (item 4)
// shown, and the rows or columns to add at the top, left, bottom and right
// typed into fields 5 to 8 (negative amounts remove). The labels beside a
// field (items 13-20) select its text when clicked.
#include <string>

#include "app/document/model/Picture.h"
#include "app/effects/classic/CanvasSize.h"
#include "app/menus/CommandConditions.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/views/SimpleCanvasSizeDialog.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::effectsclassic {
namespace canvas_size_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kWidthItem = 3;
constexpr int16_t kHeightItem = 4;
constexpr int16_t kTopItem = 5;  // then left, bottom, right
constexpr int16_t kFirstLabelItem = 13;
constexpr int32_t kFieldMinimum = -10000;
constexpr int32_t kFieldMaximum = 32767;
constexpr const char* kLabels[] = {"Top:", "Left:", "Bottom:", "Right:"};

void item_hit(void*, bp::ModalDialog& dialog, int16_t item) {
  if (item < kFirstLabelItem || item > kFirstLabelItem + 7) return;
  const auto field = int16_t(kTopItem + (item - kFirstLabelItem) / 2);
  for (bp::DialogItem& i : dialog.items) i.select_text = i.number == field;
  dialog.focus = field;
}

bp::ModalDialog build_dialog(const CanvasSizeTarget& target) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kCanvasSizeDialog;
  dialog.title = "Canvas Size";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  dialog.items.push_back(bp::make_dialog_item(kWidthItem, Kind::kStaticText,
                                              "Width: " + std::to_string(target.width)));
  dialog.items.push_back(bp::make_dialog_item(kHeightItem, Kind::kStaticText,
                                              "Height: " + std::to_string(target.height)));
  for (int16_t i = 0; i < 4; ++i) {
    bp::DialogItem field = bp::make_dialog_item(int16_t(kTopItem + i), Kind::kEditText, "0");
    field.select_text = i == 0;
    dialog.items.push_back(field);
  }
  for (int16_t i = 0; i < 4; ++i) {
    dialog.items.push_back(
        bp::make_dialog_item(int16_t(kFirstLabelItem + 2 * i), Kind::kStaticText, kLabels[i]));
    dialog.items.push_back(
        bp::make_dialog_item(int16_t(kFirstLabelItem + 2 * i + 1), Kind::kStaticText, "pixels"));
  }
  dialog.focus = kTopItem;
  dialog.item_hit = &item_hit;
  return dialog;
}

// At least one row or column stays: the larger of the two removals gives way.
void keep_one(int32_t size, int32_t& first, int32_t& second) {
  if (-(first + second) < size) return;
  if (first <= second)
    first = 1 - size - second;
  else
    second = 1 - size - first;
}

}  // namespace canvas_size_dialog_detail

bool run_canvas_size_dialog(CanvasAmounts* out) {
  namespace d = canvas_size_dialog_detail;
  const CanvasSizeTarget target = canvas_size_target(get_current_picture());
  if (target.document == nullptr || d::menus::menu_flags().menus_disabled) return false;
  set_arrow_cursor();
  d::menus::disable_menus(true);
  int16_t previous_script = 0;
  const bool forced = force_roman_keyboard(&previous_script);
  bool confirmed = false;
  for (;;) {
    bw::platform::ModalDialog dialog = d::build_dialog(target);
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed) break;
    int32_t v[4] = {};
    bool read = true;
    // A field without a number in range is told and the dialog stays.
    for (int16_t i = 0; i < 4 && read; ++i)
      read = get_dialog_item_int(dialog.Find(int16_t(d::kTopItem + i)), &v[i], d::kFieldMinimum,
                                 d::kFieldMaximum);
    if (!read) continue;
    // A layer cut away entirely is told so by the change itself.
    if (target.floater == nullptr) {
      d::keep_one(target.height, v[0], v[2]);
      d::keep_one(target.width, v[1], v[3]);
    }
    *out = CanvasAmounts{int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
    confirmed = true;
    break;
  }
  if (forced) restore_keyboard_script(previous_script);
  d::menus::disable_menus(false);
  return confirmed;
}

bool ask_canvas_size(CanvasAmounts* out) {
  if (!simple_canvas_size_dialog_chosen()) return run_canvas_size_dialog(out);
  const CanvasSizeTarget target = canvas_size_target(get_current_picture());
  if (target.document == nullptr) return false;
  SimpleCanvasSizeAnswer answer;
  if (!run_simple_canvas_size_dialog(target.width, target.height, target.document->resolution,
                                     &answer))
    return false;
  *out = CanvasAmounts{answer.top, answer.left, answer.bottom, answer.right};
  return true;
}

}  // namespace bw::effectsclassic
