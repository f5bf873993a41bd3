#include "platform/toolbox/listbox.h"

#include <algorithm>

namespace bw::platform {

namespace {

constexpr uint8_t kUpArrow = 30;
constexpr uint8_t kDownArrow = 31;
constexpr uint8_t kHomeKey = 1;
constexpr uint8_t kEndKey = 4;
constexpr uint8_t kPageUpKey = 11;
constexpr uint8_t kPageDownKey = 12;

// The thumb's track: the bar between its two arrow squares.
struct Track {
  int32_t top = 0;
  int32_t length = 0;
};

Track track_of(const ListBox& list) {
  const RegionRect bar = list_scroll_bar(list);
  return {bar.top + kListScrollBarWidth,
          std::max(bar.bottom - bar.top - 2 * kListScrollBarWidth, 0)};
}

int32_t thumb_length(const ListBox& list, const Track& track) {
  const int32_t rows = std::max<int32_t>(int32_t(list.rows.size()), 1);
  const int32_t shown = std::min(list_visible_rows(list), rows);
  const int32_t length = int32_t(int64_t(track.length) * shown / rows);
  return std::min(std::max(length, kListScrollBarWidth), track.length);
}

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
  if (list.rows.empty()) return false;
  const int32_t last = int32_t(list.rows.size()) - 1;
  const int32_t page = std::max(list_visible_rows(list) - 1, 1);
  int32_t row = list.selected;
  switch (character) {
    case kUpArrow:
      row = row <= 0 ? 0 : row - 1;
      break;
    case kDownArrow:
      row = std::min(row + 1, last);
      break;
    case kPageUpKey:
      row = std::max(row - page, 0);
      break;
    case kPageDownKey:
      row = std::min(std::max(row, 0) + page, last);
      break;
    case kHomeKey:
      row = 0;
      break;
    case kEndKey:
      row = last;
      break;
    default:
      return false;
  }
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

RegionRect list_scroll_bar(const ListBox& list) {
  return {list.view.right, list.view.top, list.view.right + kListScrollBarWidth, list.view.bottom};
}

int32_t list_last_top_row(const ListBox& list) {
  return std::max(int32_t(list.rows.size()) - list_visible_rows(list), 0);
}

bool list_scroll_to(ListBox& list, int32_t row) {
  const int32_t top = std::clamp(row, 0, list_last_top_row(list));
  if (top == list.top_row) return false;
  list.top_row = top;
  return true;
}

ListScrollPart list_scroll_part(const ListBox& list, int32_t h, int32_t v) {
  const RegionRect bar = list_scroll_bar(list);
  if (h < bar.left || h >= bar.right || v < bar.top || v >= bar.bottom)
    return ListScrollPart::kNone;
  const Track track = track_of(list);
  if (v < track.top) return ListScrollPart::kUpArrow;
  if (v >= track.top + track.length) return ListScrollPart::kDownArrow;
  const RegionRect thumb = list_thumb(list);
  if (thumb.bottom <= thumb.top) return ListScrollPart::kNone;
  if (v < thumb.top) return ListScrollPart::kPageUp;
  if (v >= thumb.bottom) return ListScrollPart::kPageDown;
  return ListScrollPart::kThumb;
}

RegionRect list_thumb(const ListBox& list) {
  const RegionRect bar = list_scroll_bar(list);
  const int32_t last = list_last_top_row(list);
  const Track track = track_of(list);
  if (last == 0 || track.length == 0) return {bar.left, bar.top, bar.left, bar.top};
  const int32_t length = thumb_length(list, track);
  const int32_t top =
      track.top + int32_t(int64_t(track.length - length) * std::min(list.top_row, last) / last);
  return {bar.left, top, bar.right, top + length};
}

int32_t list_top_row_for_thumb(const ListBox& list, int32_t thumb_top) {
  const int32_t last = list_last_top_row(list);
  const Track track = track_of(list);
  const int32_t room = track.length - thumb_length(list, track);
  if (last == 0 || room <= 0) return 0;
  const int32_t offset = std::clamp(thumb_top - track.top, 0, room);
  // To the nearest row, so a thumb dragged to either end reaches it.
  return int32_t((int64_t(offset) * last + room / 2) / room);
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

void list_set_grid(ListBox& list, int32_t columns, int32_t cell_width) {
  list.columns = std::max(columns, 1);
  list.cell_width = std::max(cell_width, 1);
}

namespace {
int32_t grid_cell_width(const ListBox& list) {
  return list.columns > 1 || list.cell_width > 0 ? std::max(list.cell_width, 1)
                                                 : std::max(list.view.right - list.view.left, 1);
}
}  // namespace

bool list_cell_at(const ListBox& list, int32_t h, int32_t v, int32_t* row, int32_t* column) {
  if (h < list.view.left || h >= list.view.right || v < list.view.top || v >= list.view.bottom)
    return false;
  const int32_t r = list.top_row + (v - list.view.top) / list.cell_height;
  const int32_t c = (h - list.view.left) / grid_cell_width(list);
  if (r < 0 || size_t(r) >= list.rows.size() || c >= list.columns) return false;
  if (row != nullptr) *row = r;
  if (column != nullptr) *column = c;
  return true;
}

bool list_grid_click(ListBox& list, int32_t h, int32_t v) {
  int32_t row = 0, column = 0;
  if (!list_cell_at(list, h, v, &row, &column)) {
    list.selected = -1;
    return false;
  }
  list.selected = row * list.columns + column;
  return true;
}

void list_select_cell(ListBox& list, int32_t row, int32_t column) {
  if (row < 0 || size_t(row) >= list.rows.size() || column < 0 || column >= list.columns) {
    list.selected = -1;
    return;
  }
  list.selected = row * list.columns + column;
  scroll_to(list, row);
}

void list_size(ListBox& list, const RegionRect& view) {
  list.view = view;
  list.top_row = std::clamp(list.top_row, 0, list_last_top_row(list));
}

void list_update_grid(const ListBox& list, ListGridCellPainter paint, void* user) {
  if (!list.drawing || paint == nullptr) return;
  const int32_t width = grid_cell_width(list);
  const int32_t shown = list_visible_rows(list);
  for (int32_t i = 0; i < shown; ++i) {
    const int32_t row = list.top_row + i;
    if (row < 0 || size_t(row) >= list.rows.size()) break;
    const int32_t top = list.view.top + i * list.cell_height;
    for (int32_t column = 0; column < list.columns; ++column) {
      const int32_t left = list.view.left + column * width;
      paint(user, RegionRect{left, top, left + width, top + list.cell_height}, row, column,
            list.selected == row * list.columns + column);
    }
  }
}

}  // namespace bw::platform
