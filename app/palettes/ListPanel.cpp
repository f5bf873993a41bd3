#include "app/palettes/ListPanel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/document/model/CurrentFloater.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/WorkspaceOrdering.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace {

bp::WindowRef as_window(void* window) {
  return static_cast<bp::WindowRef>(window);
}

int16_t primary_file() {
  const ServicesShellServices& shell = services_shell_services();
  return shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
}

bool same_pstring(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Control held without Command, Shift or Option.
constexpr uint16_t kContextModifierMask = 0x1B00;
constexpr uint16_t kControlKeyBit = 0x1000;

}  // namespace

void CListItem::SetName(const std::string& text) {
  std_string_to_pstring(text, name);
}

int16_t list_view_mode_file() {
  return primary_file();
}

int16_t read_list_view_mode(int16_t file, int16_t id) {
  if (file < 0) return -1;
  uint8_t stored[2] = {0, 0};
  // A resource shorter than its 2 bytes is no view mode.
  if (!read_resource_by_id(file, sizeof stored, stored, kViewModeResourceType, id)) return -1;
  return int16_t(bp::LoadBE16(stored));
}

bool write_list_view_mode(int16_t file, int16_t id, int16_t mode) {
  if (file < 0) return false;
  uint8_t stored[2];
  bp::StoreBE16(stored, uint16_t(mode));
  int16_t at = id;
  return write_resource_bytes(file, sizeof stored, stored, kViewModeResourceType, &at, "PRTS",
                              true);
}

void merge_list_items_with_workspace(std::vector<std::unique_ptr<CListItem>>& rows,
                                     const std::string& kind, const std::string& sub_key) {
  std::vector<WorkspaceOrderEntry> children;
  if (!workspace_content_order(kind, sub_key, &children)) return;
  palettes::order_items_by_workspace(
      rows, children, [](const CListItem& row) { return row.Name(); },
      [](CListItem& row, const std::string& label) { row.SetLabel(label); });
}

CListBuddy::CListBuddy(bool follow_workspace) : follow_workspace_(follow_workspace) {}

CListBuddy::~CListBuddy() {
  ClearItems();
}

void CListBuddy::ClearItems() {
  items_.clear();
}

const std::string& CListBuddy::GetContentKind() const {
  static const std::string kNone;
  return kNone;
}

int16_t CListBuddy::HitTest(const QDRect& bounds, LongPoint where) const {
  const int32_t right = bounds.right - kScrollBarStrip;
  if (where.x < bounds.left || where.x >= right || where.y < bounds.top || where.y >= bounds.bottom)
    return -1;
  uint32_t dy = uint32_t(where.y - bounds.top), dx = uint32_t(where.x - bounds.left);
  if (dy == 0) dy = 1;
  if (dx == 0) dx = 1;
  const uint32_t pitch = cell_size_ > 1 ? cell_size_ - 1 : 1;
  const uint32_t row = dy / pitch + first_row_;
  const uint32_t column = columns_ <= 1 ? 1 : dx / pitch + (dx % pitch != 0 ? 1 : 0);
  return int16_t(columns_ * row + column);
}

uint32_t CListBuddy::FindItemByName(const unsigned char* name) const {
  if (name == nullptr) return 0;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] && same_pstring(items_[i]->name, name)) return uint32_t(i + 1);
  return 0;
}

uint32_t CListBuddy::ClampFirstRow(uint32_t minimum, uint32_t maximum) const {
  // Signed on purpose: a selection near the top makes c negative, which
  // must clamp to the minimum rather than wrap to a huge row.
  const int64_t columns = columns_ > 0 ? columns_ : 1;
  const int64_t c = int64_t(selected_) / columns - (int64_t(visible_rows_) + 2) / 2;
  if (c < int64_t(minimum)) return minimum;
  if (c > int64_t(maximum)) return maximum;
  return uint32_t(c);
}

void CListBuddy::GetScrollInfo(uint32_t* minimum, uint32_t* maximum, uint32_t* position,
                               uint32_t* page) const {
  const uint32_t columns = columns_ > 0 ? columns_ : 1;
  if (minimum != nullptr) *minimum = 0;
  if (maximum != nullptr) *maximum = (uint32_t(items_.size()) + columns - 1) / columns;
  if (position != nullptr) *position = first_row_;
  if (page != nullptr) *page = visible_rows_;
}

void CListBuddy::RecomputeFirstRow() {
  uint32_t minimum = 0, rows = 0, position = 0, page = 0;
  GetScrollInfo(&minimum, &rows, &position, &page);
  const uint32_t maximum = rows > page ? rows - page : rows;
  SetFirstRow(ClampFirstRow(0, maximum));
}

bool CListBuddy::SetViewMode(int16_t mode) {
  if (mode == view_mode_) return false;
  if (mode == kListView) {
    columns_ = 1;
    cell_size_ = 25;
    visible_rows_ = 5;
  } else if (mode == kIconView) {
    columns_ = 5;
    cell_size_ = 35;
    visible_rows_ = 4;
  } else {
    SaveViewMode();
    return false;
  }
  view_mode_ = mode;
  RecomputeFirstRow();
  SaveViewMode();
  return true;
}

void CListBuddy::LoadViewMode() {
  const int16_t stored = read_list_view_mode(primary_file(), view_mode_resource_);
  SetViewMode(stored >= 0 ? stored : GetDefaultViewMode());
}

void CListBuddy::SaveViewMode() {
  write_list_view_mode(primary_file(), view_mode_resource_, view_mode_);
}

bp::Handle CListBuddy::GetSelectedIcon() const {
  if (items_.empty() || selected_ == 0 || selected_ > items_.size()) return nullptr;
  const CListItem* row = items_[selected_ - 1].get();
  return row != nullptr ? row->icon : nullptr;
}

void CListBuddy::Rebuild() {
  if (follow_workspace_) merge_list_items_with_workspace(items_, GetContentKind(), std::string());
  if (!items_.empty() && (selected_ == 0 || selected_ > items_.size())) selected_ = 1;
  RecomputeFirstRow();
  SelectionChanged();
}

void CListBuddy::Draw(void* window, const QDRect& bounds) {
  bounds_ = bounds;
  bp::WindowRef w = as_window(window);
  palettes::frame_window_rect(w, bounds, kFrameGrey);
  palettes::frame_window_rect(
      w, QDRect{bounds.top, bounds.left, bounds.bottom, int16_t(bounds.right - kScrollBarStrip)},
      kFrameGrey);
  const uint32_t columns = columns_ > 0 ? columns_ : 1;
  for (uint64_t index = uint64_t(first_row_) * columns + 1; index <= items_.size(); ++index)
    DrawItem(uint32_t(index), w, bounds, index == selected_, true, nullptr);
}

void CListBuddy::DrawItem(uint32_t index, bp::WindowRef window, const QDRect& bounds, bool selected,
                          bool leave_strip, QDRect* cell_out) {
  const int32_t right_limit = leave_strip ? bounds.right - kScrollBarStrip : bounds.right;
  const uint32_t columns = columns_ > 0 ? columns_ : 1;
  const uint64_t first_visible = uint64_t(first_row_) * columns + 1;
  if (index < first_visible || index > items_.size() || !items_[index - 1]) return;
  const CListItem& row = *items_[index - 1];
  const uint64_t k = index - first_visible;
  const int32_t pitch = int32_t(cell_size_) - 1;
  const int64_t top = bounds.top + int64_t(k / columns) * pitch;
  const int64_t left = bounds.left + int64_t(k % columns) * pitch;
  if (top >= bounds.bottom - 1 || top < bounds.top) return;
  const int64_t right = columns == 1 ? right_limit : left + cell_size_;
  const QDRect cell{int16_t(top), int16_t(left), bp::clamp_to_int16(top + cell_size_),
                    bp::clamp_to_int16(right)};
  if (cell_out != nullptr) *cell_out = cell;
  const bool overhangs = cell.bottom > bounds.bottom;
  QDRect drawn = cell;
  if (overhangs) drawn.bottom = bounds.bottom;
  palettes::frame_window_rect(window, drawn, kFrameGrey);
  const QDRect inner{int16_t(drawn.top + 1), int16_t(drawn.left + 1), int16_t(drawn.bottom - 1),
                     int16_t(drawn.right - 1)};
  if (selected)
    palettes::fill_highlight_rect(window, inner, palettes::theme_highlight_color(), true);
  else
    palettes::fill_window_rect(window, inner, 0xFFFFFF);
  const QDRect square{int16_t(inner.top + 2), int16_t(inner.left + 2),
                      int16_t(inner.top + int16_t(cell_size_) - 4),
                      int16_t(inner.left + int16_t(cell_size_) - 4)};
  if (row.icon != nullptr) {
    QDRect source = palettes::pixel_handle_bounds(row.icon);
    QDRect dest = square;
    // A cell cut by the panel's bottom shows the icon's top part, in the
    // proportion of the square that is left.
    if (dest.bottom > inner.bottom - 2) {
      const int32_t full = dest.bottom - dest.top;
      dest.bottom = int16_t(std::max<int32_t>(inner.bottom - 2, dest.top));
      if (full > 0)
        source.bottom = int16_t(int32_t(source.bottom) * (dest.bottom - dest.top) / full);
    }
    if (dest.bottom > dest.top && source.bottom > 0)
      palettes::copy_pixel_handle(window, row.icon, source, dest);
  }
  if ((columns == 1 && !overhangs) || single_row_) {
    unsigned char shown[256] = {0};
    CStringSubstitution* strings = GetStringSubstitution();
    if (strings == nullptr || !strings->ResolvePString(row.name, shown))
      std::memcpy(shown, row.name, size_t(row.name[0]) + 1);
    const QDRect label{cell.top, int16_t(square.right + 5), cell.bottom,
                       int16_t(right_limit - label_right_inset_)};
    palettes::draw_theme_text_centered(window, shown, label, palettes::kThemeLabelFont,
                                       palettes::kJustifyLeft, uint32_t{0});
  }
}

void CListBuddy::DrawNamedItem(const unsigned char* name, bp::WindowRef window, const QDRect& rect,
                               bool selected) {
  const uint32_t index = FindItemByName(name);
  if (index == 0) return;
  const uint32_t columns = columns_, first = first_row_;
  columns_ = 1;
  first_row_ = index - 1;
  single_row_ = true;
  DrawItem(index, window, rect, selected, false, nullptr);
  columns_ = columns;
  first_row_ = first;
  single_row_ = false;
}

void CListBuddy::DrawNamedItemPicture(const unsigned char* name, bp::WindowRef window,
                                      const QDRect& rect, int16_t fit) {
  const uint32_t index = FindItemByName(name);
  if (index == 0 || items_[index - 1]->icon == nullptr) return;
  bp::Handle icon = items_[index - 1]->icon;
  const QDRect source = palettes::pixel_handle_bounds(icon);
  int32_t width = source.right, height = source.bottom;
  const int32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  if (width != rw || height != rh) {
    if (fit == 1) {
      width *= 2;
      height *= 2;
    } else if (fit == 2) {
      width = rw;
      height = rh;
    }
  }
  const int32_t left = rect.left + (rw - width) / 2, top = rect.top + (rh - height) / 2;
  palettes::copy_pixel_handle(window, icon, source, bp::qd_rect(left, top, width, height), &rect);
}

bool CListBuddy::GetHelpText(LongPoint where, std::string* text) {
  if (text == nullptr || items_.empty()) return false;
  const int16_t index = HitTest(bounds_, where);
  if (index < 1 || size_t(index) > items_.size() || !items_[size_t(index) - 1]) return false;
  *text = items_[size_t(index) - 1]->Name();
  return true;
}

int32_t CListBuddy::Click(void* window, const QDRect& bounds, LongPoint where, uint32_t when,
                          uint16_t modifiers) {
  bounds_ = bounds;
  ToolSuspendScope suspend;
  if (!suspend.suspend_for_change()) return 0;
  bp::WindowRef w = as_window(window);
  if ((modifiers & kContextModifierMask) == kControlKeyBit) {
    bp::EventRecord event;
    event.what = bp::kMouseDownEvent;
    event.message = 0;
    event.when = when;
    event.h = where.x;
    event.v = where.y;
    event.modifiers = modifiers;
    return ContextClick(event, true) ? 1 : 0;
  }
  const bool double_click = when - last_click_time_ <= bp::GetDblTime() &&
                            std::abs(where.x - last_click_point_.h) < 3 &&
                            std::abs(where.y - last_click_point_.v) < 3;
  const int16_t index = HitTest(bounds, where);
  if (index < 1 || size_t(index) > items_.size()) return 0;
  if (selected_ != 0 && selected_ != uint32_t(index))
    DrawItem(selected_, w, bounds, false, true, nullptr);
  DrawItem(uint32_t(index), w, bounds, true, true, nullptr);
  selected_ = uint32_t(index);
  SelectionChanged();
  int16_t height = drag_height_, width = drag_width_;
  if (GetDragSize(&height, &width)) {
    drag_height_ = height;
    drag_width_ = width;
  }
  // Where the window's content lies on the desktop, to tell inside from
  // outside as the mouse moves.
  bp::RegionRect port{0, 0, 0, 0};
  if (w != nullptr) port = w->bounds;
  const int16_t feedback_h = int16_t(2 * int32_t((drag_height_ > 0 ? drag_height_ : 32) * 0.5));
  const int16_t feedback_w = int16_t(2 * int32_t((drag_width_ > 0 ? drag_width_ : 32) * 0.5));
  bp::WindowRef feedback = nullptr;
  std::unique_ptr<bp::Surface> feedback_pixels;
  int32_t h = port.left + where.x, v = port.top + where.y;
  for (;;) {
    uint16_t mods = 0;
    const int16_t answer = bp::TrackMouseLocation(&h, &v, &mods);
    if (answer == bp::kMouseTrackReleased) break;
    const bool inside = h >= port.left && h < port.right && v >= port.top && v < port.bottom;
    if (feedback == nullptr && inside) continue;
    const QDRect at = bp::qd_rect(h - feedback_w / 2, v - feedback_h / 2, feedback_w, feedback_h);
    if (feedback == nullptr) {
      if (bp::CreateNewWindow(bp::kOverlayWindowClass,
                              bp::kWindowNoShadowAttribute | bp::kWindowNoConstrainAttribute, &at,
                              &feedback) != bp::kNoErr ||
          feedback == nullptr) {
        feedback = nullptr;
        continue;
      }
      feedback_pixels = std::make_unique<bp::Surface>(feedback_w, feedback_h);
      palettes::paint_drag_outline(feedback_pixels->pixels(), feedback_w, feedback_h);
      feedback->surface = feedback_pixels.get();
      bp::ShowWindow(feedback);
    } else {
      bp::MoveWindow(feedback, at.left, at.top, false);
    }
  }
  last_click_time_ = bw::platform::TickCount();
  last_click_point_ = QDPoint{bp::clamp_to_int16(where.y), bp::clamp_to_int16(where.x)};
  const bool dragged = feedback != nullptr;
  if (feedback != nullptr) {
    bp::HideWindow(feedback);
    feedback->surface = nullptr;
    bp::DisposeWindow(feedback);
  }
  if (dragged) Drop(LongPoint{h, v});
  if (double_click) DoubleClick();
  return 1;
}
