#include "platform/toolbox/controls_databrowser.h"

#include <algorithm>

namespace bw::platform {

struct DataBrowserState {
  uint32_t style = kDataBrowserListView;
  DataBrowserCallbacks callbacks;
  bool has_column = false;
  DataBrowserListViewColumnDesc column;
  uint16_t column_width = 0;
  uint16_t header_height = 0;
  bool horizontal_bar = false, vertical_bar = true;
  uint32_t selection_flags = 0;
  uint32_t count = 0;              // rows 1 ... count
  DataBrowserItemID selected = 0;  // single selection: 0 none
  uint32_t top_row = 0;            // 0-based first row shown
  DataBrowserItemID last_click = 0;
};

namespace data_browser_detail {

DataBrowserState* state_of(ControlRef browser) {
  return browser != nullptr && browser->kind == ControlKind::kDataBrowser ? browser->browser.get()
                                                                          : nullptr;
}

// The rows' area: below the header, left of the scroll bar.
QDRect rows_rect(ControlRef browser, const DataBrowserState& s) {
  QDRect r = browser->bounds;
  r.top = clamp_to_int16(int32_t(r.top) + s.header_height);
  if (s.vertical_bar)
    r.right = clamp_to_int16(std::max<int32_t>(r.left, r.right - kDataBrowserScrollBarWidth));
  return r;
}

uint32_t max_top(ControlRef browser, const DataBrowserState& s) {
  const auto shown = uint32_t(std::max(data_browser_visible_rows(browser), 1));
  return s.count > shown ? s.count - shown : 0;
}

void notify(ControlRef browser, DataBrowserItemID item, DataBrowserItemNotification message) {
  DataBrowserState* s = state_of(browser);
  if (s != nullptr && s->callbacks.itemNotificationCallback != nullptr)
    s->callbacks.itemNotificationCallback(browser, item, message);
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
  return kNoErr;
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, uint32_t flags) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  s->selection_flags = flags;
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
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  // Rows are always 1 ... n: given ids must continue the run.
  if (items != nullptr) {
    for (uint32_t i = 0; i < count; ++i)
      if (items[i] != s->count + 1 + i) return kParamErr;
  }
  s->count += count;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  if (count == 0 || items == nullptr) {
    s->count = 0;
  } else {
    // Only the last rows can go, so that the rest keep their ids.
    for (uint32_t i = 0; i < count; ++i)
      if (items[i] == 0 || items[i] > s->count) return errDataBrowserItemNotFound;
    s->count -= std::min(s->count, count);
  }
  if (s->selected > s->count) s->selected = kDataBrowserNoItem;
  if (s->last_click > s->count) s->last_click = kDataBrowserNoItem;
  s->top_row = std::min(s->top_row, dbd::max_top(browser, *s));
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID, uint32_t,
                                const DataBrowserItemID*, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
  if (dbd::state_of(browser) == nullptr) return kParamErr;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool, uint32_t,
                                 uint32_t* count) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || count == nullptr) return kParamErr;
  *count = container == kDataBrowserNoItem ? s->count : 0;
  return kNoErr;
}

OSStatus SetDataBrowserSelectedItems(ControlRef browser, uint32_t count,
                                     const DataBrowserItemID* items, uint32_t operation) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || (count != 0 && items == nullptr)) return kParamErr;
  const auto held = [s](DataBrowserItemID id) { return id != 0 && id <= s->count; };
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
  if (item == 0 || item > s->count) return errDataBrowserItemNotFound;
  const uint32_t row = item - 1;
  const auto shown = uint32_t(std::max(data_browser_visible_rows(browser), 1));
  if (row < s->top_row) s->top_row = row;
  if (row >= s->top_row + shown) s->top_row = row - shown + 1;
  ++browser->redraw_requests;
  return kNoErr;
}

OSStatus GetDataBrowserScrollPosition(ControlRef browser, uint32_t* top, uint32_t* left) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return kParamErr;
  if (top != nullptr) *top = s->top_row * uint32_t(kDataBrowserRowHeight);
  if (left != nullptr) *left = 0;
  return kNoErr;
}

OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::wstring& text) {
  if (data == nullptr) return kParamErr;
  data->text = text;
  data->has_text = true;
  return kNoErr;
}

int32_t data_browser_visible_rows(ControlRef browser) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr) return 0;
  const QDRect r = dbd::rows_rect(browser, *s);
  return std::max<int32_t>(0, int32_t(r.bottom) - r.top) / kDataBrowserRowHeight;
}

OSStatus track_data_browser(Window* window, ControlRef browser, QDPoint where,
                            uint32_t click_count) {
  DataBrowserState* s = dbd::state_of(browser);
  if (window == nullptr || s == nullptr) return kParamErr;
  const QDRect rows = dbd::rows_rect(browser, *s);
  // Let go of the press first: the notifications may open windows.
  while (StillDown()) {
  }
  if (s->vertical_bar && where.h >= rows.right && where.v >= rows.top) {
    // The scroll bar pages toward the press.
    const auto shown = uint32_t(std::max(data_browser_visible_rows(browser), 1));
    const int32_t middle = (int32_t(rows.top) + rows.bottom) / 2;
    if (where.v < middle)
      s->top_row = s->top_row > shown ? s->top_row - shown : 0;
    else
      s->top_row = std::min(s->top_row + shown, dbd::max_top(browser, *s));
    ++browser->redraw_requests;
    return kNoErr;
  }
  if (!qd_rect_contains(rows, where.h, where.v)) return kNoErr;
  const auto row = uint32_t((int32_t(where.v) - rows.top) / kDataBrowserRowHeight);
  const uint32_t item = s->top_row + row + 1;
  if (item > s->count) {
    // Below the last row: an empty selection only where the flags allow.
    if ((s->selection_flags & kDataBrowserNeverEmptySelectionSet) == 0 && s->selected != 0) {
      const DataBrowserItemID was = s->selected;
      s->selected = kDataBrowserNoItem;
      dbd::notify(browser, was, kDataBrowserItemDeselected);
    }
    s->last_click = kDataBrowserNoItem;
    return kNoErr;
  }
  const bool twice = click_count >= 2 && s->last_click == item && s->selected == item;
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
  if (twice && IsValidControlHandle(browser))
    dbd::notify(browser, item, kDataBrowserItemDoubleClicked);
  return kNoErr;
}

int32_t draw_data_browser(ControlRef browser, cg::Context* context) {
  DataBrowserState* s = dbd::state_of(browser);
  if (s == nullptr || context == nullptr || !browser->visible) return 0;
  const QDRect& b = browser->bounds;
  context->SaveState();
  context->SetRGBFillColor(1, 1, 1, 1);
  context->FillRect(b.left, b.top, int32_t(b.right) - b.left, int32_t(b.bottom) - b.top);
  const QDRect rows = dbd::rows_rect(browser, *s);
  const int32_t shown = data_browser_visible_rows(browser);
  const int32_t width = std::min<int32_t>(s->column_width, int32_t(rows.right) - rows.left);
  int32_t asked = 0;
  for (int32_t i = 0; i < shown && s->top_row + uint32_t(i) < s->count; ++i) {
    const DataBrowserItemID item = s->top_row + uint32_t(i) + 1;
    const double top = double(rows.top) + double(i) * kDataBrowserRowHeight;
    const bool selected = item == s->selected;
    if (selected) {
      if (browser->enabled)
        context->SetRGBFillColor(0.22, 0.45, 0.85, 1);
      else
        context->SetRGBFillColor(0.55, 0.55, 0.55, 1);
      context->FillRect(rows.left, top, width, kDataBrowserRowHeight);
    }
    DataBrowserItemData data;
    if (s->has_column && s->callbacks.itemDataCallback != nullptr) {
      ++asked;
      if (s->callbacks.itemDataCallback(browser, item, s->column.propertyDesc.propertyID, &data,
                                        false) != kNoErr)
        data.has_text = false;
    }
    if (data.has_text) {
      const double ink = selected ? 1.0 : 0.0;
      draw_theme_text_line(context, TruncateThemeText(data.text, 0, std::max(width - 8, 0)), 0,
                           double(rows.left) + 4, top + 2, cg::ColorComponents{ink, ink, ink, 1});
    }
  }
  if (s->vertical_bar) {
    context->SetRGBFillColor(0.93, 0.93, 0.93, 1);
    context->FillRect(rows.right, rows.top, kDataBrowserScrollBarWidth,
                      int32_t(b.bottom) - rows.top);
    if (s->count > uint32_t(shown) && shown > 0) {
      // The thumb's share of the track is the shown share of the rows.
      const double track = double(int32_t(b.bottom) - rows.top);
      const double length = std::max(track * shown / double(s->count), 12.0);
      const double at = (track - length) * s->top_row / double(dbd::max_top(browser, *s));
      context->SetRGBFillColor(0.6, 0.6, 0.6, 1);
      context->FillRect(double(rows.right) + 3, rows.top + at, kDataBrowserScrollBarWidth - 6,
                        length);
    }
  }
  context->RestoreState();
  return asked;
}

}  // namespace bw::platform
