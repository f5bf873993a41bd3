#include "platform/listbox.h"

#include <algorithm>

namespace bw::platform {

namespace {

constexpr uint8_t kUpArrow = 30;
constexpr uint8_t kDownArrow = 31;

void scroll_to(ListBox& list, int32_t row) {
  const int32_t shown = std::max(list_visible_rows(list), 1);
  if (row < list.top_row) list.top_row = row;
  if (row >= list.top_row + shown) list.top_row = row - shown + 1;
}

}  // namespace

ListBox list_new(const RegionRect& view, int32_t cell_height) {
  ListBox list;
  list.view = view;
  list.cell_height = std::max(cell_height, 1);
  return list;
}

void list_add_rows(ListBox& list, int32_t count) {
  if (count > 0) list.rows.resize(list.rows.size() + size_t(count));
}

void list_set_cell(ListBox& list, int32_t row, const std::string& text) {
  if (row >= 0 && size_t(row) < list.rows.size()) list.rows[size_t(row)] = text;
}

int32_t list_visible_rows(const ListBox& list) {
  return std::max(list.view.bottom - list.view.top, 0) / list.cell_height;
}

bool list_click(ListBox& list, int32_t h, int32_t v, uint32_t when) {
  if (h < list.view.left || h >= list.view.right || v < list.view.top || v >= list.view.bottom)
    return false;
  const int32_t row = list.top_row + (v - list.view.top) / list.cell_height;
  if (size_t(row) >= list.rows.size()) {
    list.selected = -1;
    list.last_click_row = -1;
    return false;
  }
  const bool twice =
      row == list.last_click_row && when - list.last_click_when <= kListDoubleClickTicks;
  list.selected = row;
  list.last_click_row = row;
  list.last_click_when = when;
  return twice;
}

bool list_key(ListBox& list, uint8_t character) {
  if (list.rows.empty() || (character != kUpArrow && character != kDownArrow)) return false;
  int32_t row = list.selected;
  if (character == kUpArrow)
    row = row <= 0 ? 0 : row - 1;
  else
    row = std::min<int32_t>(row + 1, int32_t(list.rows.size()) - 1);
  list_select(list, row);
  return true;
}

bool list_get_select(const ListBox& list, int32_t* row) {
  if (list.selected < 0) return false;
  if (row != nullptr) *row = list.selected;
  return true;
}

void list_select(ListBox& list, int32_t row) {
  if (row < 0 || size_t(row) >= list.rows.size()) {
    list.selected = -1;
    return;
  }
  list.selected = row;
  scroll_to(list, row);
}

void list_activate(ListBox& list, bool active) {
  list.active = active;
}

void list_set_drawing(ListBox& list, bool on) {
  list.drawing = on;
}

void list_update(const ListBox& list, ListCellPainter paint, void* user) {
  if (!list.drawing || paint == nullptr) return;
  const int32_t shown = list_visible_rows(list);
  for (int32_t i = 0; i < shown && size_t(list.top_row) + size_t(i) < list.rows.size(); ++i) {
    const int32_t row = list.top_row + i;
    const int32_t top = list.view.top + i * list.cell_height;
    paint(user, RegionRect{list.view.left, top, list.view.right, top + list.cell_height},
          list.rows[size_t(row)], row == list.selected && list.active);
  }
}

}  // namespace bw::platform
