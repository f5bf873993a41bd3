// The list view of the headless toolbox: a one-column data browser whose
// rows are item ids 1 ... n. The browser keeps no texts: it asks its
// item-data callback for the text of a row when it draws that row, so only
// the visible rows are asked. One column (its property id, type, flags and
// width), a hidden or shown header, a vertical scroll bar at the right,
// single selection (kDataBrowserSelectOnlyOne) that the user cannot clear
// once set (kDataBrowserNeverEmptySelectionSet).
//
// The window's standard handler passes a press on a browser here: the row
// under it is selected (kDataBrowserItemSelected, after
// kDataBrowserItemDeselected for the row it replaces), and a second press on
// the same row within the double-click time reports
// kDataBrowserItemDoubleClicked. A press on the scroll bar pages. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"

namespace bw::platform {

using DataBrowserItemID = uint32_t;
using DataBrowserPropertyID = uint32_t;
using DataBrowserItemNotification = uint32_t;

inline constexpr uint32_t kDataBrowserListView = 0x6C737476;  // 'lstv'
inline constexpr uint32_t kDataBrowserTextType = 0x74657874;  // 'text'
inline constexpr DataBrowserItemID kDataBrowserNoItem = 0;
inline constexpr uint32_t kDataBrowserPropertyIsMutable = 1u << 3;
inline constexpr uint32_t kDataBrowserListViewSelectionColumn = 1u << 16;
inline constexpr uint32_t kDataBrowserListViewMovableColumn = 1u << 17;
inline constexpr uint32_t kDataBrowserListViewSortableColumn = 1u << 18;
inline constexpr uint32_t kDataBrowserSelectOnlyOne = 1u << 1;
inline constexpr uint32_t kDataBrowserNeverEmptySelectionSet = 1u << 6;
inline constexpr uint16_t kDataBrowserListViewLatestHeaderDesc = 0;
inline constexpr DataBrowserItemNotification kDataBrowserItemSelected = 5;
inline constexpr DataBrowserItemNotification kDataBrowserItemDeselected = 6;
inline constexpr DataBrowserItemNotification kDataBrowserItemDoubleClicked = 7;
inline constexpr uint32_t kDataBrowserItemsAdd = 0;
inline constexpr uint32_t kDataBrowserItemsAssign = 1;
inline constexpr uint32_t kDataBrowserItemsToggle = 2;
inline constexpr uint32_t kDataBrowserItemsRemove = 3;
inline constexpr uint32_t kDataBrowserRevealOnly = 0;
inline constexpr uint32_t kDataBrowserItemNoState = 0;
inline constexpr uint32_t kDataBrowserLatestCallbacks = 0;
inline constexpr OSStatus errDataBrowserNotConfigured = -4970;
inline constexpr OSStatus errDataBrowserItemNotFound = -4971;
inline constexpr OSStatus errDataBrowserPropertyNotSupported = -4979;
// Our theme: the height of a row and the width of the vertical scroll bar.
inline constexpr int32_t kDataBrowserRowHeight = 18;
inline constexpr int32_t kDataBrowserScrollBarWidth = 15;

// What an item-data callback fills: the text of one cell.
struct DataBrowserItemData {
  std::wstring text;
  bool has_text = false;
};
using DataBrowserItemDataRef = DataBrowserItemData*;

using DataBrowserItemDataProcPtr = OSStatus (*)(ControlRef browser, DataBrowserItemID item,
                                                DataBrowserPropertyID property,
                                                DataBrowserItemDataRef data, bool set_value);
using DataBrowserItemNotificationProcPtr = void (*)(ControlRef browser, DataBrowserItemID item,
                                                    DataBrowserItemNotification message);
struct DataBrowserCallbacks {
  uint32_t version = kDataBrowserLatestCallbacks;
  DataBrowserItemDataProcPtr itemDataCallback = nullptr;
  DataBrowserItemNotificationProcPtr itemNotificationCallback = nullptr;
};

struct DataBrowserPropertyDesc {
  DataBrowserPropertyID propertyID = 0;
  uint32_t propertyType = 0;
  uint32_t propertyFlags = 0;
};
struct DataBrowserListViewHeaderDesc {
  uint16_t version = kDataBrowserListViewLatestHeaderDesc;
  uint16_t minimumWidth = 0, maximumWidth = 0;
  int16_t titleOffset = 0;
  std::wstring titleString;
  ControlFontStyleRec btnFontStyle;
  ControlButtonContentInfo btnContentInfo;
};
struct DataBrowserListViewColumnDesc {
  DataBrowserPropertyDesc propertyDesc;
  DataBrowserListViewHeaderDesc headerBtnDesc;
};

OSStatus CreateDataBrowserControl(Window* window, const QDRect* bounds, uint32_t style,
                                  ControlRef* out);
// The defaults: no callbacks.
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks);
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks);
// The one column; errDataBrowserNotConfigured when it has one already.
OSStatus AddDataBrowserListViewColumn(ControlRef browser,
                                      const DataBrowserListViewColumnDesc* column,
                                      uint32_t position);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, uint16_t height);
OSStatus SetDataBrowserHasScrollBars(ControlRef browser, bool horizontal, bool vertical);
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, uint32_t flags);
OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t width);
OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t* width);
// Items: with `items` null, ids count + 1 ... are added after the last
// (the browser's rows are always 1 ... n); removing with `count` 0 removes
// all. Only the root container (kDataBrowserNoItem) exists.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                             const DataBrowserItemID* items, DataBrowserPropertyID presorted);
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID presorted);
// The rows are drawn again with their texts asked afresh.
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID presorted,
                                DataBrowserPropertyID property);
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 uint32_t state, uint32_t* count);
// Sends no notifications (the program's own change).
OSStatus SetDataBrowserSelectedItems(ControlRef browser, uint32_t count,
                                     const DataBrowserItemID* items, uint32_t operation);
// The first and last selected ids; both kDataBrowserNoItem with none.
OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID* first,
                                       DataBrowserItemID* last);
bool IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item);
// Scrolls the row into view; errDataBrowserItemNotFound for an id not held.
OSStatus RevealDataBrowserItem(ControlRef browser, DataBrowserItemID item,
                               DataBrowserPropertyID property, uint32_t options);
OSStatus GetDataBrowserScrollPosition(ControlRef browser, uint32_t* top, uint32_t* left);
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::wstring& text);

// The rows that fit the browser's height.
int32_t data_browser_visible_rows(ControlRef browser);
// The standard tracking of a press at a content point (the window's
// standard handler); `click_count` 2 or more on the selected row is a
// double click.
OSStatus track_data_browser(Window* window, ControlRef browser, QDPoint where,
                            uint32_t click_count);
// Paints the browser at its bounds into `context` (content coordinates):
// background, the visible rows' texts (asked from the item-data callback),
// the selection and the scroll bar. Answers how many texts it asked for.
int32_t draw_data_browser(ControlRef browser, cg::Context* context);

}  // namespace bw::platform
