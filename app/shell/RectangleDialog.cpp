#include "app/shell/RectangleDialog.h"

#include <string>

#include "app/document/model/Picture.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

namespace bp = bw::platform;

constexpr int16_t kRectTopItem = 3;
constexpr int16_t kRectLeftItem = 4;
constexpr int16_t kRectHeightOrBottomItem = 5;
constexpr int16_t kRectWidthOrRightItem = 6;
constexpr int16_t kRectBySizeItem = 7;
constexpr int16_t kRectByCornerItem = 8;
constexpr int16_t kRectFirstLabelItem = 9;
constexpr int16_t kRectSecondLabelItem = 10;
constexpr int16_t kRectLabelTable = 1;
constexpr int16_t kRectBySizeLabels = 268;
constexpr int16_t kRectByCornerLabels = 270;
constexpr int16_t kRectLargestNumber = 10000;

bp::DialogItem rectangle_field(int16_t number, int32_t value, bool select) {
  return {number, bp::DialogItemKind::kEditText, std::to_string(value), false, select};
}

bp::DialogItem rectangle_label(int16_t number, int16_t index) {
  TVXStringUTF8 text;
  const bool found = localized_string(kRectLabelTable, index, &text);
  return {number, bp::DialogItemKind::kStaticText, found ? text.UTF8CString() : "", false, false};
}

bp::DialogItem rectangle_mode(int16_t number, bool on) {
  return {number, bp::DialogItemKind::kCheckBox, "", on, false};
}

bool read_rectangle_field(bp::ModalDialog& dialog, int16_t item, int16_t* out) {
  return get_dialog_item_short(dialog.Find(item), out, 0, kRectLargestNumber);
}

}  // namespace

bool run_rectangle_dialog(QDRect* rect, bool* by_size, int32_t picture_width,
                          int32_t picture_height) {
  if (rect == nullptr || by_size == nullptr) return false;
  SetCursorById(kArrowCursorId, false, nullptr);
  const int32_t height = int32_t(rect->bottom) - rect->top;
  const int32_t width = int32_t(rect->right) - rect->left;
  const bool size = *by_size;
  const int16_t labels = size ? kRectBySizeLabels : kRectByCornerLabels;
  bp::ModalDialog dialog;
  dialog.resource_id = kRectangleDialog;
  dialog.items = {
      {1, bp::DialogItemKind::kStaticText, "OK", false, false},
      {2, bp::DialogItemKind::kStaticText, "Cancel", false, false},
      rectangle_field(kRectTopItem, rect->top, true),
      rectangle_field(kRectLeftItem, rect->left, false),
      rectangle_field(kRectHeightOrBottomItem, size ? height : rect->bottom, false),
      rectangle_field(kRectWidthOrRightItem, size ? width : rect->right, false),
      rectangle_mode(kRectBySizeItem, size),
      rectangle_mode(kRectByCornerItem, !size),
      rectangle_label(kRectFirstLabelItem, labels),
      rectangle_label(kRectSecondLabelItem, int16_t(labels + 1)),
  };
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    // The runner keeps the two modes exclusive; the one on is the mode.
    const bp::DialogItem* by_size_item = dialog.Find(kRectBySizeItem);
    const bool sized = by_size_item != nullptr && by_size_item->checked;
    int16_t top = 0;
    int16_t left = 0;
    int16_t third = 0;
    int16_t fourth = 0;
    if (!read_rectangle_field(dialog, kRectTopItem, &top) ||
        !read_rectangle_field(dialog, kRectLeftItem, &left) ||
        !read_rectangle_field(dialog, kRectHeightOrBottomItem, &third) ||
        !read_rectangle_field(dialog, kRectWidthOrRightItem, &fourth))
      continue;
    const int32_t bottom = sized ? int32_t(top) + third : third;
    const int32_t right = sized ? int32_t(left) + fourth : fourth;
    if (!sized && (bottom - top <= 0 || right - left <= 0)) continue;
    // Edges are exclusive: a rectangle of the whole picture ends at its
    // height and width (the older test stopped one screen pixel short).
    if (bottom < 0 || bottom > picture_height || right < 0 || right > picture_width) {
      run_stop_alert(kRectangleOutsideAlert);
      continue;
    }
    *rect = QDRect{top, left, int16_t(bottom), int16_t(right)};
    *by_size = sized;
    return true;
  }
  return false;
}

bool edit_rectangle_dialog(QDRect* rect, bool* by_size) {
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  if (area == nullptr) return false;
  const canvas* document = GetEditAreaDocument(*area);
  if (document == nullptr) return false;
  return run_rectangle_dialog(rect, by_size, document->width, document->height);
}
