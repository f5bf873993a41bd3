#include "platform/toolbox/controls_databrowser.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

struct DataBrowserNode {
  DataBrowserItemID parent = kDataBrowserNoItem;
  std::vector<DataBrowserItemID> children;  // in the order added
  uint32_t level = 0;                       // 0 at the top
  bool container = false;
  bool open = false;
};

struct DataBrowserState {
  uint32_t style = kDataBrowserListView;
  DataBrowserCallbacks callbacks;
  DataBrowserCustomCallbacks custom;
  bool has_column = false;
  DataBrowserListViewColumnDesc column;
  uint16_t column_width = 0;
  uint16_t header_height = 0;
  uint16_t row_height = kDataBrowserRowHeight;
  bool disclosure = false;
  bool horizontal_bar = false, vertical_bar = true;
  uint32_t selection_flags = 0;
  std::map<DataBrowserItemID, DataBrowserNode> nodes;
  std::vector<DataBrowserItemID> top;  // the root's children, in the order added
  // The shown rows, depth first; rebuilt after a change of the tree.
  std::vector<DataBrowserItemID> rows;
  bool rows_stale = false;
  DataBrowserItemID selected = 0;  // single selection: 0 none
  uint32_t top_row = 0;            // 0-based first row shown
  DataBrowserItemID last_click = 0;
};

namespace data_browser_detail {

DataBrowserState* state_of(ControlRef browser) {
  return browser != nullptr && browser->kind == ControlKind::kDataBrowser ? browser->browser.get()
                                                                          : nullptr;
}

bool custom_column(const DataBrowserState& s) {
  return s.has_column && s.column.propertyDesc.propertyType == kDataBrowserCustomType;
}

std::vector<DataBrowserItemID>* children_of(DataBrowserState& s, DataBrowserItemID container) {
  if (container == kDataBrowserNoItem) return &s.top;
  const auto it = s.nodes.find(container);
  return it != s.nodes.end() ? &it->second.children : nullptr;
}

void append_rows(ControlRef browser, DataBrowserState& s,
                 const std::vector<DataBrowserItemID>& siblings) {
  std::vector<DataBrowserItemID> order = siblings;
  if (s.callbacks.itemCompareCallback != nullptr) {
    const auto less = s.callbacks.itemCompareCallback;
    const DataBrowserPropertyID property = s.column.propertyDesc.propertyID;
    std::stable_sort(order.begin(), order.end(), [&](DataBrowserItemID a, DataBrowserItemID b) {
      return less(browser, a, b, property);
    });
  }
  for (const DataBrowserItemID id : order) {
    s.rows.push_back(id);
    const DataBrowserNode& node = s.nodes[id];
    if (node.open) append_rows(browser, s, node.children);
  }
}

const std::vector<DataBrowserItemID>& rows_of(ControlRef browser, DataBrowserState& s) {
  if (s.rows_stale) {
    s.rows_stale = false;
    s.rows.clear();
    append_rows(browser, s, s.top);
  }
  return s.rows;
}

// The rows' area: below the header, left of the scroll bar.
QDRect rows_rect(ControlRef browser, const DataBrowserState& s) {
  QDRect r = browser->bounds;
  r.top = clamp_to_int16(int32_t(r.top) + s.header_height);
  if (s.vertical_bar)
    r.right = clamp_to_int16(std::max<int32_t>(r.left, r.right - kDataBrowserScrollBarWidth));
  return r;
}

uint32_t shown_rows(ControlRef browser) {
  return uint32_t(std::max(data_browser_visible_rows(browser), 1));
}

uint32_t max_top(ControlRef browser, DataBrowserState& s) {
  const auto count = uint32_t(rows_of(browser, s).size());
  const uint32_t shown = shown_rows(browser);
  return count > shown ? count - shown : 0;
}

// Keeps the selection, the double-click memory and the scroll position
// within what the tree holds now.
void settle(ControlRef browser, DataBrowserState& s) {
  s.rows_stale = true;
  if (s.selected != 0 && s.nodes.count(s.selected) == 0) s.selected = kDataBrowserNoItem;
  if (s.last_click != 0 && s.nodes.count(s.last_click) == 0) s.last_click = kDataBrowserNoItem;
  s.top_row = std::min(s.top_row, max_top(browser, s));
  ++browser->redraw_requests;
}

void notify(ControlRef browser, DataBrowserItemID item, DataBrowserItemNotification message) {
  DataBrowserState* s = state_of(browser);
  if (s != nullptr && s->callbacks.itemNotificationCallback != nullptr)
    s->callbacks.itemNotificationCallback(browser, item, message);
}

bool asks_container(ControlRef browser, const DataBrowserState& s, DataBrowserItemID item) {
  if (s.callbacks.itemDataCallback == nullptr) return false;
  DataBrowserItemData data;
  return s.callbacks.itemDataCallback(browser, item, kDataBrowserItemIsContainerProperty, &data,
                                      false) == kNoErr &&
         data.has_boolean && data.boolean;
}

void erase_subtree(DataBrowserState& s, DataBrowserItemID item) {
  const auto it = s.nodes.find(item);
  if (it == s.nodes.end()) return;
  const std::vector<DataBrowserItemID> children = std::move(it->second.children);
  s.nodes.erase(it);
  for (const DataBrowserItemID child : children) erase_subtree(s, child);
}

int32_t indent_of(const DataBrowserState& s, const DataBrowserNode& node) {
  return s.disclosure ? int32_t(node.level) * kDataBrowserIndent + kDataBrowserDisclosureWidth : 0;
}

// The row's rectangle across the column (before the indent).
QDRect row_rect(ControlRef browser, DataBrowserState& s, size_t row) {
  const QDRect rows = rows_rect(browser, s);
  const int32_t width = std::min<int32_t>(s.column_width, int32_t(rows.right) - rows.left);
  const int32_t top = int32_t(rows.top) + (int32_t(row) - int32_t(s.top_row)) * s.row_height;
  return qd_rect(rows.left, top, width, s.row_height);
}

QDRect cell_rect(ControlRef browser, DataBrowserState& s, size_t row) {
  QDRect r = row_rect(browser, s, row);
  const DataBrowserNode& node = s.nodes[s.rows[row]];
  r.left = clamp_to_int16(std::min<int32_t>(int32_t(r.left) + indent_of(s, node), r.right));
  return r;
}

// The row index under a content point, or -1.
int32_t row_at(ControlRef browser, DataBrowserState& s, QDPoint where) {
  const QDRect rows = rows_rect(browser, s);
  if (!qd_rect_contains(rows, where.h, where.v)) return -1;
  const auto row = size_t(s.top_row) + size_t((int32_t(where.v) - rows.top) / s.row_height);
  return row < rows_of(browser, s).size() ? int32_t(row) : -1;
}

void fill_triangle(cg::Context* c, double x, double y, bool open, double grey) {
  if (open) {
    c->MoveTo(x + 2, y + 4);
    c->LineTo(x + 10, y + 4);
    c->LineTo(x + 6, y + 9);
  } else {
    c->MoveTo(x + 4, y + 2);
    c->LineTo(x + 9, y + 6);
    c->LineTo(x + 4, y + 10);
  }
  c->ClosePath();
  c->FillPath(cg::ColorComponents{grey, grey, grey, 1});
}

// Runs a drag of the row from the press at `start` (global); true when the
// add-drag-item callback made one.
bool drag_row(ControlRef browser, DataBrowserItemID item, QDPoint start) {
  DataBrowserState* s = state_of(browser);
  if (s == nullptr || s->callbacks.addDragItemCallback == nullptr) return false;
  DragRef drag = nullptr;
  if (NewDrag(&drag) != kNoErr) return false;
  uint32_t reference = 1;
  bool made = s->callbacks.addDragItemCallback(browser, drag, item, &reference);
  if (made) {
    EventRecord press;
    press.what = kMouseDownEvent;
    press.h = start.h;
    press.v = start.v;
    press.modifiers = uint16_t(GetCurrentKeyModifiers());
    press.when = TickCount();
    const OSStatus status = TrackDrag(drag, &press, nullptr);
    DataBrowserState* after = state_of(browser);
    if (IsValidControlHandle(browser) && after != nullptr &&
        after->callbacks.postProcessDragCallback != nullptr)
      after->callbacks.postProcessDragCallback(browser, drag, status);
  }
  DisposeDrag(drag);
  return made;
}

}  // namespace data_browser_detail

namespace dbd = data_browser_detail;

OSStatus CreateDataBrowserControl(Window* window, const QDRect* bounds, uint32_t style,
                                  ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  if (style != kDataBrowserListView) return kParamErr;  // the only view built
  const OSStatus status = CreatePushButtonControl(window, bounds, nullptr, out);
  if (status != kNoErr) return status;
  (*out)->kind = ControlKind::kDataBrowser;
  (*out)->visible = true;
  (*out)->browser = std::make_shared<DataBrowserState>();
  return kNoErr;
}

OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
  if (callbacks == nullptr) return kParamErr;
  *callbacks = DataBrowserCallbacks{};
  return kNoErr;
}

OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || callbacks == nullptr) return kParamErr;
  s->callbacks = *callbacks;
  s->rows_stale = true;  // the order may be another's now
  return kNoErr;
}

OSStatus InitDataBrowserCustomCallbacks(DataBrowserCustomCallbacks* callbacks) {
  if (callbacks == nullptr) return kParamErr;
  *callbacks = DataBrowserCustomCallbacks{};
  return kNoErr;
}

OSStatus SetDataBrowserCustomCallbacks(ControlRef browser,
                                       const DataBrowserCustomCallbacks* callbacks) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || callbacks == nullptr) return kParamErr;
  s->custom = *callbacks;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus AddDataBrowserListViewColumn(ControlRef browser,
                                      const DataBrowserListViewColumnDesc* column, uint32_t) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || column == nullptr) return kParamErr;
  if (s->has_column) return errDataBrowserNotConfigured;
  s->has_column = true;
  s->column = *column;
  s->column_width =
      uint16_t(std::max<int32_t>(0, int32_t(browser->bounds.right) - browser->bounds.left));
  return kNoErr;
}

OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID property,
                                                bool) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (!s->has_column || s->column.propertyDesc.propertyID != property)
    return errDataBrowserPropertyNotSupported;
  s->disclosure = true;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, uint16_t height) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  s->header_height = height;
  return kNoErr;
}

OSStatus SetDataBrowserHasScrollBars(ControlRef browser, bool horizontal, bool vertical) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  s->horizontal_bar = horizontal;
  s->vertical_bar = vertical;
  dbd::settle(browser, *s);
  return kNoErr;
}

OSStatus GetDataBrowserHasScrollBars(ControlRef browser, bool* horizontal, bool* vertical) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (horizontal != nullptr) *horizontal = s->horizontal_bar;
  if (vertical != nullptr) *vertical = s->vertical_bar;
  return kNoErr;
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, uint32_t flags) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  s->selection_flags = flags;
  return kNoErr;
}

OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, uint16_t height) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || height == 0) return kParamErr;
  s->row_height = height;
  dbd::settle(browser, *s);
  return kNoErr;
}

OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, uint16_t* height) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || height == nullptr) return kParamErr;
  *height = s->row_height;
  return kNoErr;
}

OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t width) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (!s->has_column || s->column.propertyDesc.propertyID != property)
    return errDataBrowserPropertyNotSupported;
  s->column_width = width;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t* width) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || width == nullptr) return kParamErr;
  if (!s->has_column || s->column.propertyDesc.propertyID != property)
    return errDataBrowserPropertyNotSupported;
  *width = s->column_width;
  return kNoErr;
}

OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                             const DataBrowserItemID* items, DataBrowserPropertyID) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  uint32_t level = 0;
  if (container != kDataBrowserNoItem) {
    const auto it = s->nodes.find(container);
    if (it == s->nodes.end()) return errDataBrowserItemNotFound;
    if (!it->second.container || !it->second.open) return errDataBrowserItemNotAdded;
    level = it->second.level + 1;
  }
  std::vector<DataBrowserItemID> ids;
  ids.reserve(count);
  if (items == nullptr) {
    const DataBrowserItemID last = s->nodes.empty() ? 0 : s->nodes.rbegin()->first;
    if (uint64_t(last) + count > UINT32_MAX) return kParamErr;
    for (uint32_t i = 0; i < count; ++i) ids.push_back(last + 1 + i);
  } else {
    ids.assign(items, items + count);
    std::vector<DataBrowserItemID> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return kParamErr;
    for (const DataBrowserItemID id : ids)
      if (id == kDataBrowserNoItem || s->nodes.count(id) != 0) return kParamErr;
  }
  for (const DataBrowserItemID id : ids) {
    DataBrowserNode& node = s->nodes[id];
    node.parent = container;
    node.level = level;
    dbd::children_of(*s, container)->push_back(id);
  }
  // Asked once all are in, so the callback may look at its siblings.
  for (const DataBrowserItemID id : ids)
    s->nodes[id].container = dbd::asks_container(browser, *s, id);
  dbd::settle(browser, *s);
  return kNoErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  std::vector<DataBrowserItemID>* siblings = dbd::children_of(*s, container);
  if (siblings == nullptr) return errDataBrowserItemNotFound;
  if (count == 0 || items == nullptr) {
    const std::vector<DataBrowserItemID> all = std::move(*siblings);
    siblings->clear();
    for (const DataBrowserItemID id : all) dbd::erase_subtree(*s, id);
  } else {
    for (uint32_t i = 0; i < count; ++i)
      if (std::find(siblings->begin(), siblings->end(), items[i]) == siblings->end())
        return errDataBrowserItemNotFound;
    for (uint32_t i = 0; i < count; ++i) {
      siblings->erase(std::remove(siblings->begin(), siblings->end(), items[i]), siblings->end());
      dbd::erase_subtree(*s, items[i]);
    }
  }
  dbd::settle(browser, *s);
  return kNoErr;
}

OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  std::vector<DataBrowserItemID> asked;
  if (items == nullptr) {
    for (const auto& [id, node] : s->nodes) asked.push_back(id);
  } else {
    asked.assign(items, items + count);
  }
  for (const DataBrowserItemID id : asked) {
    const auto it = s->nodes.find(id);
    if (it == s->nodes.end()) continue;
    const bool container = dbd::asks_container(browser, *s, id);
    if (!container && it->second.open) {
      // No longer a container: its rows go.
      for (const DataBrowserItemID child : it->second.children) dbd::erase_subtree(*s, child);
      s->nodes[id].children.clear();
      s->nodes[id].open = false;
    }
    s->nodes[id].container = container;
  }
  dbd::settle(browser, *s);
  return kNoErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 DataBrowserItemState state, uint32_t* count) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || count == nullptr) return kParamErr;
  *count = 0;
  const std::vector<DataBrowserItemID>* siblings = dbd::children_of(*s, container);
  if (siblings == nullptr) return errDataBrowserItemNotFound;
  std::vector<DataBrowserItemID> pending(siblings->begin(), siblings->end());
  while (!pending.empty()) {
    const DataBrowserItemID id = pending.back();
    pending.pop_back();
    const DataBrowserNode& node = s->nodes[id];
    DataBrowserItemState has = kDataBrowserItemNoState;
    if (id == s->selected) has |= kDataBrowserItemIsSelected;
    if (node.open) has |= kDataBrowserContainerIsOpen;
    if ((has & state) == state) ++*count;
    if (recurse) pending.insert(pending.end(), node.children.begin(), node.children.end());
  }
  return kNoErr;
}

OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  const auto it = s->nodes.find(container);
  if (it == s->nodes.end()) return errDataBrowserItemNotFound;
  if (!it->second.container) return errDataBrowserItemNotAdded;
  if (it->second.open) return kNoErr;
  it->second.open = true;
  dbd::settle(browser, *s);
  const std::shared_ptr<DataBrowserState> keep = browser->browser;
  dbd::notify(browser, container, kDataBrowserContainerOpened);
  return kNoErr;
}

OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  const auto it = s->nodes.find(container);
  if (it == s->nodes.end()) return errDataBrowserItemNotFound;
  if (!it->second.container) return errDataBrowserItemNotAdded;
  if (!it->second.open) return kNoErr;
  const std::shared_ptr<DataBrowserState> keep = browser->browser;
  dbd::notify(browser, container, kDataBrowserContainerClosing);
  if (!IsValidControlHandle(browser)) return kNoErr;
  const auto again = s->nodes.find(container);
  if (again == s->nodes.end()) return kNoErr;  // the program removed it meanwhile
  const std::vector<DataBrowserItemID> children = std::move(again->second.children);
  again->second.children.clear();
  again->second.open = false;
  for (const DataBrowserItemID child : children) dbd::erase_subtree(*s, child);
  dbd::settle(browser, *s);
  dbd::notify(browser, container, kDataBrowserContainerClosed);
  return kNoErr;
}

bool IsDataBrowserContainerOpen(ControlRef browser, DataBrowserItemID container) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return false;
  const auto it = s->nodes.find(container);
  return it != s->nodes.end() && it->second.open;
}

OSStatus GetDataBrowserItemParent(ControlRef browser, DataBrowserItemID item,
                                  DataBrowserItemID* parent) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || parent == nullptr) return kParamErr;
  const auto it = s->nodes.find(item);
  if (it == s->nodes.end()) return errDataBrowserItemNotFound;
  *parent = it->second.parent;
  return kNoErr;
}

OSStatus SetDataBrowserSelectedItems(ControlRef browser, uint32_t count,
                                     const DataBrowserItemID* items, uint32_t operation) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || (count != 0 && items == nullptr)) return kParamErr;
  const auto held = [s](DataBrowserItemID id) { return id != 0 && s->nodes.count(id) != 0; };
  switch (operation) {
    case kDataBrowserItemsAssign:
      s->selected = kDataBrowserNoItem;
      [[fallthrough]];
    case kDataBrowserItemsAdd:
      // One row at a time: the last held id wins.
      for (uint32_t i = 0; i < count; ++i)
        if (held(items[i])) s->selected = items[i];
      break;
    case kDataBrowserItemsToggle:
      for (uint32_t i = 0; i < count; ++i)
        if (held(items[i])) s->selected = s->selected == items[i] ? 0 : items[i];
      break;
    case kDataBrowserItemsRemove:
      for (uint32_t i = 0; i < count; ++i)
        if (s->selected == items[i]) s->selected = kDataBrowserNoItem;
      break;
    default:
      return kParamErr;
  }
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID* first,
                                       DataBrowserItemID* last) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (first != nullptr) *first = s->selected;
  if (last != nullptr) *last = s->selected;
  return kNoErr;
}

bool IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item) {
  DataBrowserState* s = dbd::state_of(browser);
  return s != nullptr && item != 0 && s->selected == item;
}

OSStatus RevealDataBrowserItem(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID,
                               uint32_t) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  const std::vector<DataBrowserItemID>& rows = dbd::rows_of(browser, *s);
  const auto at = std::find(rows.begin(), rows.end(), item);
  if (item == 0 || at == rows.end()) return errDataBrowserItemNotFound;
  const auto row = uint32_t(at - rows.begin());
  const uint32_t shown = dbd::shown_rows(browser);
  if (row < s->top_row) s->top_row = row;
  if (row >= s->top_row + shown) s->top_row = row - shown + 1;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserScrollPosition(ControlRef browser, uint32_t* top, uint32_t* left) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (top != nullptr) *top = s->top_row * uint32_t(s->row_height);
  if (left != nullptr) *left = 0;
  return kNoErr;
}

OSStatus SetDataBrowserScrollPosition(ControlRef browser, uint32_t top, uint32_t) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  s->top_row = std::min(top / s->row_height, dbd::max_top(browser, *s));
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserItemPartBounds(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID property, DataBrowserPropertyID,
                                      QDRect* bounds) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || bounds == nullptr) return kParamErr;
  if (!s->has_column || s->column.propertyDesc.propertyID != property)
    return errDataBrowserPropertyNotSupported;
  const std::vector<DataBrowserItemID>& rows = dbd::rows_of(browser, *s);
  const auto at = std::find(rows.begin(), rows.end(), item);
  if (item == 0 || at == rows.end()) return errDataBrowserItemNotFound;
  *bounds = dbd::cell_rect(browser, *s, size_t(at - rows.begin()));
  return kNoErr;
}

OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::wstring& text) {
  if (data == nullptr) return kParamErr;
  data->text = text;
  data->has_text = true;
  return kNoErr;
}

OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef data, bool value) {
  if (data == nullptr) return kParamErr;
  data->boolean = value;
  data->has_boolean = true;
  return kNoErr;
}

int32_t data_browser_visible_rows(ControlRef browser) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return 0;
  const QDRect r = dbd::rows_rect(browser, *s);
  return std::max<int32_t>(0, int32_t(r.bottom) - r.top) / s->row_height;
}

int32_t data_browser_row_count(ControlRef browser) {
  DataBrowserState* s = dbd::state_of(browser);
  return s != nullptr ? int32_t(dbd::rows_of(browser, *s).size()) : 0;
}

DataBrowserItemID data_browser_item_at(ControlRef browser, QDPoint where) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kDataBrowserNoItem;
  const int32_t row = dbd::row_at(browser, *s, where);
  return row >= 0 ? s->rows[size_t(row)] : kDataBrowserNoItem;
}

OSStatus track_data_browser(Window* window, ControlRef browser, QDPoint where,
                            uint32_t click_count) {
  DataBrowserState* s = dbd::state_of(browser);
  if (window == nullptr || s == nullptr) return kParamErr;
  // The state outlives a callback that disposes of the browser.
  const std::shared_ptr<DataBrowserState> keep = browser->browser;
  const QDRect rows = dbd::rows_rect(browser, *s);
  if (s->vertical_bar && where.h >= rows.right && where.v >= rows.top) {
    while (StillDown()) {
    }
    // The scroll bar pages toward the press.
    const uint32_t shown = dbd::shown_rows(browser);
    const int32_t middle = (int32_t(rows.top) + rows.bottom) / 2;
    if (where.v < middle)
      s->top_row = s->top_row > shown ? s->top_row - shown : 0;
    else
      s->top_row = std::min(s->top_row + shown, dbd::max_top(browser, *s));
    ++browser->redraw_requests;
    return kNoErr;
  }
  if (!qd_rect_contains(rows, where.h, where.v)) {
    while (StillDown()) {
    }
    return kNoErr;
  }
  const int32_t row = dbd::row_at(browser, *s, where);
  DataBrowserItemID item = row >= 0 ? s->rows[size_t(row)] : kDataBrowserNoItem;
  if (item != 0 && s->disclosure && s->nodes[item].container) {
    const QDRect cell = dbd::cell_rect(browser, *s, size_t(row));
    if (where.h >= cell.left - kDataBrowserDisclosureWidth && where.h < cell.left) {
      while (StillDown()) {
      }
      if (s->nodes[item].open)
        CloseDataBrowserContainer(browser, item);
      else
        OpenDataBrowserContainer(browser, item);
      return kNoErr;
    }
  }
  if (item != 0 && dbd::custom_column(*s) && s->custom.trackingCallback != nullptr) {
    const QDRect cell = dbd::cell_rect(browser, *s, size_t(row));
    const DataBrowserTrackingResult result = s->custom.trackingCallback(
        browser, item, s->column.propertyDesc.propertyID, &cell, where, GetCurrentKeyModifiers());
    if (!IsValidControlHandle(browser) || result == kDataBrowserStopTracking) return kNoErr;
    if (result == kDataBrowserNothingHit) item = kDataBrowserNoItem;
    if (s->nodes.count(item) == 0) item = kDataBrowserNoItem;  // removed meanwhile
  }
  bool drag = false;
  QDPoint start_global = where;
  if (item != 0 && browser->drag_tracking && s->callbacks.addDragItemCallback != nullptr) {
    int32_t h = where.h, v = where.v;
    LocalToGlobal(window, &h, &v);
    start_global = QDPoint{clamp_to_int16(v), clamp_to_int16(h)};
    drag = data_browser_wait_for_drag(start_global, kDataBrowserDragThreshold);
  }
  // Let go of the press first: the notifications may open windows.
  if (!drag) {
    while (StillDown()) {
    }
  }
  if (item == kDataBrowserNoItem) {
    // Below the last row: an empty selection only where the flags allow.
    if ((s->selection_flags & kDataBrowserNeverEmptySelectionSet) == 0 && s->selected != 0) {
      const DataBrowserItemID was = s->selected;
      s->selected = kDataBrowserNoItem;
      ++browser->redraw_requests;
      dbd::notify(browser, was, kDataBrowserItemDeselected);
    }
    s->last_click = kDataBrowserNoItem;
    return kNoErr;
  }
  const bool twice = !drag && click_count >= 2 && s->last_click == item && s->selected == item;
  s->last_click = item;
  if (s->selected != item) {
    const DataBrowserItemID was = s->selected;
    s->selected = item;
    ++browser->redraw_requests;
    if (was != 0) dbd::notify(browser, was, kDataBrowserItemDeselected);
    // A notification may dispose of the browser.
    if (!IsValidControlHandle(browser)) return kNoErr;
    dbd::notify(browser, item, kDataBrowserItemSelected);
  }
  if (!IsValidControlHandle(browser)) return kNoErr;
  if (drag && s->nodes.count(item) != 0) {
    dbd::drag_row(browser, item, start_global);
    return kNoErr;
  }
  if (twice) dbd::notify(browser, item, kDataBrowserItemDoubleClicked);
  return kNoErr;
}

int32_t draw_data_browser(ControlRef browser, cg::Context* context) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || context == nullptr || !browser->visible) return 0;
  const std::shared_ptr<DataBrowserState> keep = browser->browser;
  const QDRect& b = browser->bounds;
  context->SaveState();
  context->SetRGBFillColor(1, 1, 1, 1);
  context->FillRect(b.left, b.top, int32_t(b.right) - b.left, int32_t(b.bottom) - b.top);
  const QDRect rows = dbd::rows_rect(browser, *s);
  const int32_t shown = data_browser_visible_rows(browser);
  const std::vector<DataBrowserItemID> all = dbd::rows_of(browser, *s);
  const bool custom = dbd::custom_column(*s) && s->custom.drawItemCallback != nullptr;
  const DataBrowserPropertyID property = s->column.propertyDesc.propertyID;
  int32_t asked = 0;
  for (int32_t i = 0; i < shown && size_t(s->top_row) + size_t(i) < all.size(); ++i) {
    const size_t row = size_t(s->top_row) + size_t(i);
    const DataBrowserItemID item = all[row];
    const DataBrowserNode node = s->nodes[item];
    const QDRect line = dbd::row_rect(browser, *s, row);
    const QDRect cell = dbd::cell_rect(browser, *s, row);
    const bool selected = item == s->selected;
    if (selected) {
      if (browser->enabled)
        context->SetRGBFillColor(0.22, 0.45, 0.85, 1);
      else
        context->SetRGBFillColor(0.55, 0.55, 0.55, 1);
      context->FillRect(line.left, line.top, int32_t(line.right) - line.left, s->row_height);
    }
    const double ink = selected ? 1.0 : 0.0;
    if (s->disclosure && node.container) {
      dbd::fill_triangle(context, double(cell.left) - kDataBrowserDisclosureWidth,
                         double(cell.top) + (s->row_height - 12) / 2.0, node.open,
                         selected ? 1.0 : 0.35);
    }
    if (!s->has_column) continue;
    ++asked;
    if (custom) {
      DataBrowserItemState state = kDataBrowserItemNoState;
      if (selected) state |= kDataBrowserItemIsSelected;
      if (node.open) state |= kDataBrowserContainerIsOpen;
      context->SaveState();
      context->ClipToRect(cell.left, cell.top, int32_t(cell.right) - cell.left,
                          int32_t(cell.bottom) - cell.top);
      s->custom.drawItemCallback(browser, item, property, state, &cell, context);
      context->RestoreState();
      if (!IsValidControlHandle(browser)) break;
      continue;
    }
    DataBrowserItemData data;
    if (s->callbacks.itemDataCallback == nullptr ||
        s->callbacks.itemDataCallback(browser, item, property, &data, false) != kNoErr)
      data.has_text = false;
    if (data.has_text) {
      const int32_t width = int32_t(cell.right) - cell.left;
      draw_theme_text_line(context, TruncateThemeText(data.text, 0, std::max(width - 8, 0)), 0,
                           double(cell.left) + 4, double(cell.top) + (s->row_height - 14) / 2.0,
                           cg::ColorComponents{ink, ink, ink, 1});
    }
  }
  if (s->vertical_bar) {
    context->SetRGBFillColor(0.93, 0.93, 0.93, 1);
    context->FillRect(rows.right, rows.top, kDataBrowserScrollBarWidth,
                      int32_t(b.bottom) - rows.top);
    const auto count = uint32_t(all.size());
    if (count > uint32_t(shown) && shown > 0) {
      // The thumb's share of the track is the shown share of the rows.
      const double track = double(int32_t(b.bottom) - rows.top);
      const double length = std::max(track * shown / double(count), 12.0);
      const double at = (track - length) * s->top_row / double(dbd::max_top(browser, *s));
      context->SetRGBFillColor(0.6, 0.6, 0.6, 1);
      context->FillRect(double(rows.right) + 3, rows.top + at, kDataBrowserScrollBarWidth - 6,
                        length);
    }
  }
  context->RestoreState();
  return asked;
}

bool data_browser_wait_for_drag(QDPoint start, int32_t threshold) {
  for (;;) {
    // On a display the moves come while the button is held: wait for each.
    wait_for_display_pointer_input();
    const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
    if (!next || next->kind == kMouseUp) return false;
    const std::optional<PointerEvent> moved = TakePendingMouseEvent(kMouseDragged);
    if (!moved) return false;
    note_taken_pointer_event(*moved);
    QDPoint now{};
    GetGlobalMouse(&now);
    if (std::abs(int32_t(now.h) - start.h) > threshold ||
        std::abs(int32_t(now.v) - start.v) > threshold)
      return true;
  }
}

OSStatus data_browser_control_drag(ControlRef browser, uint32_t kind, DragRef drag, bool* accept) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || drag == nullptr) return kEventNotHandledErr;
  const std::shared_ptr<DataBrowserState> keep = browser->browser;
  QDPoint mouse{};
  GetDragMouse(drag, &mouse, nullptr);
  int32_t h = mouse.h, v = mouse.v;
  if (browser->owner != nullptr) GlobalToLocal(browser->owner, &h, &v);
  const DataBrowserItemID item =
      data_browser_item_at(browser, QDPoint{clamp_to_int16(v), clamp_to_int16(h)});
  const auto accepts = [&] {
    return s->callbacks.acceptDragCallback != nullptr &&
           s->callbacks.acceptDragCallback(browser, drag, item);
  };
  switch (kind) {
    case kEventControlDragEnter: {
      const bool would = accepts();
      if (accept != nullptr) *accept = would;
      return kNoErr;
    }
    case kEventControlDragWithin:
    case kEventControlDragLeave:
      return kNoErr;
    case kEventControlDragReceive:
      if (!accepts() || !IsValidControlHandle(browser) ||
          s->callbacks.receiveDragCallback == nullptr)
        return kDragNotAcceptedErr;
      return s->callbacks.receiveDragCallback(browser, drag, item) ? kNoErr : kDragNotAcceptedErr;
    default:
      return kEventNotHandledErr;
  }
}

}  // namespace bw::platform
