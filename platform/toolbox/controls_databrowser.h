// The list view of the headless toolbox: a one-column data browser over a
// tree of items. Items are ids the program chooses (never 0): the top-level
// items sit in the root container (kDataBrowserNoItem), and the children of
// a container item exist only while it is open. The browser keeps no
// texts: it asks its item-data callback for the text of a row when it draws
// that row, so only the visible rows are asked; it asks once, when an item
// is added or updated, whether the item is a container
// (kDataBrowserItemIsContainerProperty). Rows follow the tree depth first:
// siblings in the order the item-compare callback gives, or in the order
// they were added without one.
//
// One column (its property id, type, flags and width), a hidden or shown
// header, a vertical scroll bar at the right, fixed-height rows, single
// selection (kDataBrowserSelectOnlyOne) that the user cannot clear once set
// (kDataBrowserNeverEmptySelectionSet). With a disclosure column each row
// is indented by its depth and a container shows a triangle: a press on it
// opens the container (kDataBrowserContainerOpened: the program adds the
// children then) or closes it (kDataBrowserContainerClosing, the children
// removed, kDataBrowserContainerClosed).
//
// A column of kDataBrowserCustomType is drawn and tracked by the custom
// callbacks: the draw callback paints each visible cell, and a press on a
// cell goes first to the tracking callback, which may run its own mouse
// loop (a drag of its own, say) and answers whether the standard press
// goes on.
//
// The window's standard handler passes a press on a browser here: the row
// under it is selected (kDataBrowserItemSelected, after
// kDataBrowserItemDeselected for the row it replaces), and a second press on
// the same row within the double-click time reports
// kDataBrowserItemDoubleClicked. A press on the scroll bar pages. With
// drag tracking on (SetControlDragTrackingEnabled) and an add-drag-item
// callback, a press that moves more than kDataBrowserDragThreshold pixels
// drags the row: the callback puts its flavours into the drag, and the
// post-process callback hears how the drag ended. A drag over a browser
// with drag tracking on asks the accept-drag callback about the row under
// the mouse (kDataBrowserNoItem between rows) on entry and at the drop, and
// gives the drop to the receive-drag callback. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/drag.h"

namespace bw::platform {

using DataBrowserItemID = uint32_t;
using DataBrowserPropertyID = uint32_t;
using DataBrowserItemNotification = uint32_t;
using DataBrowserItemState = uint32_t;
using DataBrowserTrackingResult = int16_t;

inline constexpr uint32_t kDataBrowserListView = 0x6C737476;    // 'lstv'
inline constexpr uint32_t kDataBrowserTextType = 0x74657874;    // 'text'
inline constexpr uint32_t kDataBrowserCustomType = 0x3F3F3F3F;  // '????'
inline constexpr DataBrowserItemID kDataBrowserNoItem = 0;
// The properties the browser itself asks the item-data callback about.
inline constexpr DataBrowserPropertyID kDataBrowserItemNoProperty = 0;
inline constexpr DataBrowserPropertyID kDataBrowserItemIsActiveProperty = 1;
inline constexpr DataBrowserPropertyID kDataBrowserItemIsEditableProperty = 3;
inline constexpr DataBrowserPropertyID kDataBrowserItemIsContainerProperty = 4;
inline constexpr uint32_t kDataBrowserDefaultPropertyFlags = 0;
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
inline constexpr DataBrowserItemNotification kDataBrowserContainerOpened = 8;
inline constexpr DataBrowserItemNotification kDataBrowserContainerClosing = 9;
inline constexpr DataBrowserItemNotification kDataBrowserContainerClosed = 10;
inline constexpr uint32_t kDataBrowserItemsAdd = 0;
inline constexpr uint32_t kDataBrowserItemsAssign = 1;
inline constexpr uint32_t kDataBrowserItemsToggle = 2;
inline constexpr uint32_t kDataBrowserItemsRemove = 3;
inline constexpr uint32_t kDataBrowserRevealOnly = 0;
// Item states: the filter of GetDataBrowserItemCount and what the custom
// draw callback is told about its row.
inline constexpr DataBrowserItemState kDataBrowserItemNoState = 0;
inline constexpr DataBrowserItemState kDataBrowserItemIsSelected = 1u << 0;
inline constexpr DataBrowserItemState kDataBrowserContainerIsOpen = 1u << 1;
inline constexpr uint32_t kDataBrowserLatestCallbacks = 0;
inline constexpr uint32_t kDataBrowserLatestCustomCallbacks = 0;
// What a custom tracking callback answers: the standard press goes on
// (selection, double click, a row drag), the press counts as one below the
// rows, or the callback has done everything.
inline constexpr DataBrowserTrackingResult kDataBrowserContentHit = 1;
inline constexpr DataBrowserTrackingResult kDataBrowserNothingHit = 0;
inline constexpr DataBrowserTrackingResult kDataBrowserStopTracking = -1;
// GetDataBrowserItemPartBounds: the whole cell.
inline constexpr DataBrowserPropertyID kDataBrowserPropertyEnclosingPart = 0;
inline constexpr OSStatus errDataBrowserNotConfigured = -4970;
inline constexpr OSStatus errDataBrowserItemNotFound = -4971;
inline constexpr OSStatus errDataBrowserItemNotAdded = -4975;
inline constexpr OSStatus errDataBrowserPropertyNotSupported = -4979;
// Our theme: the default height of a row, the width of the vertical scroll
// bar, the indent of one tree level and the width of a disclosure triangle's
// square, and how far a press moves before it drags a row.
inline constexpr int32_t kDataBrowserRowHeight = 18;
inline constexpr int32_t kDataBrowserScrollBarWidth = 15;
inline constexpr int32_t kDataBrowserIndent = 16;
inline constexpr int32_t kDataBrowserDisclosureWidth = 14;
inline constexpr int32_t kDataBrowserDragThreshold = 3;

// What an item-data callback fills: the text of one cell, or the yes/no of
// a property such as kDataBrowserItemIsContainerProperty.
struct DataBrowserItemData {
  std::wstring text;
  bool has_text = false;
  bool boolean = false;
  bool has_boolean = false;
};
using DataBrowserItemDataRef = DataBrowserItemData*;

using DataBrowserItemDataProcPtr = OSStatus (*)(ControlRef browser, DataBrowserItemID item,
                                                DataBrowserPropertyID property,
                                                DataBrowserItemDataRef data, bool set_value);
using DataBrowserItemNotificationProcPtr = void (*)(ControlRef browser, DataBrowserItemID item,
                                                    DataBrowserItemNotification message);
// True when `one` sorts before `two` among siblings.
using DataBrowserItemCompareProcPtr = bool (*)(ControlRef browser, DataBrowserItemID one,
                                               DataBrowserItemID two,
                                               DataBrowserPropertyID sort_property);
// A row drag: put the row's flavours into `drag` under an item reference of
// the callback's choosing (*item_reference, 1 when left alone); false drags
// nothing.
using DataBrowserAddDragItemProcPtr = bool (*)(ControlRef browser, DragRef drag,
                                               DataBrowserItemID item, uint32_t* item_reference);
// Whether a drop on `item` (kDataBrowserNoItem: not on a row) would be taken.
using DataBrowserAcceptDragProcPtr = bool (*)(ControlRef browser, DragRef drag,
                                              DataBrowserItemID item);
// Takes the drop on `item`; true when taken.
using DataBrowserReceiveDragProcPtr = bool (*)(ControlRef browser, DragRef drag,
                                               DataBrowserItemID item);
// After a row drag: TrackDrag's answer (noErr when a receiver took it).
using DataBrowserPostProcessDragProcPtr = void (*)(ControlRef browser, DragRef drag,
                                                   OSStatus status);
struct DataBrowserCallbacks {
  uint32_t version = kDataBrowserLatestCallbacks;
  DataBrowserItemDataProcPtr itemDataCallback = nullptr;
  DataBrowserItemNotificationProcPtr itemNotificationCallback = nullptr;
  DataBrowserItemCompareProcPtr itemCompareCallback = nullptr;
  DataBrowserAddDragItemProcPtr addDragItemCallback = nullptr;
  DataBrowserAcceptDragProcPtr acceptDragCallback = nullptr;
  DataBrowserReceiveDragProcPtr receiveDragCallback = nullptr;
  DataBrowserPostProcessDragProcPtr postProcessDragCallback = nullptr;
};

// Paints one cell of a custom column: `rect` is the cell (content
// coordinates, after the tree indent), `context` clipped to it.
using DataBrowserDrawItemProcPtr = void (*)(ControlRef browser, DataBrowserItemID item,
                                            DataBrowserPropertyID property,
                                            DataBrowserItemState state, const QDRect* rect,
                                            cg::Context* context);
// A press at `start` (content coordinates) on a cell of a custom column;
// the button may still be down (StillDown, TrackMouseLocation).
using DataBrowserTrackingProcPtr = DataBrowserTrackingResult (*)(ControlRef browser,
                                                                 DataBrowserItemID item,
                                                                 DataBrowserPropertyID property,
                                                                 const QDRect* rect, QDPoint start,
                                                                 uint32_t modifiers);
struct DataBrowserCustomCallbacks {
  uint32_t version = kDataBrowserLatestCustomCallbacks;
  DataBrowserDrawItemProcPtr drawItemCallback = nullptr;
  DataBrowserTrackingProcPtr trackingCallback = nullptr;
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
OSStatus InitDataBrowserCustomCallbacks(DataBrowserCustomCallbacks* callbacks);
OSStatus SetDataBrowserCustomCallbacks(ControlRef browser,
                                       const DataBrowserCustomCallbacks* callbacks);
// The one column; errDataBrowserNotConfigured when it has one already.
OSStatus AddDataBrowserListViewColumn(ControlRef browser,
                                      const DataBrowserListViewColumnDesc* column,
                                      uint32_t position);
// Makes the column the tree's: rows indented by depth, triangles on
// containers. errDataBrowserPropertyNotSupported for another property.
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserPropertyID property,
                                                bool expandable_rows);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, uint16_t height);
OSStatus SetDataBrowserHasScrollBars(ControlRef browser, bool horizontal, bool vertical);
OSStatus GetDataBrowserHasScrollBars(ControlRef browser, bool* horizontal, bool* vertical);
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, uint32_t flags);
// Every row's height (at least 1; kDataBrowserRowHeight until set).
OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, uint16_t height);
OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, uint16_t* height);
OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t width);
OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID property,
                                                 uint16_t* width);
// Adds items to `container` (the root or an open container held): with
// `items` null, `count` fresh ids after the largest held. An id already
// held, or 0, is refused (kParamErr) and nothing is added;
// errDataBrowserItemNotFound for a container not held,
// errDataBrowserItemNotAdded for one that is closed or no container.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                             const DataBrowserItemID* items, DataBrowserPropertyID presorted);
// Removes the items with everything under them; with `items` null or
// `count` 0 every child of `container`. errDataBrowserItemNotFound for an
// id not held in `container` (nothing is removed then).
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID presorted);
// The rows are drawn again with their texts asked afresh; the items (all
// with `items` null) are asked again whether they are containers and the
// siblings sorted again.
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, uint32_t count,
                                const DataBrowserItemID* items, DataBrowserPropertyID presorted,
                                DataBrowserPropertyID property);
// The children of `container` (all below it with `recurse`) that have
// every bit of `state`.
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, bool recurse,
                                 DataBrowserItemState state, uint32_t* count);
// Opening tells the program (kDataBrowserContainerOpened), which adds the
// children; closing removes them. errDataBrowserItemNotFound for an item
// not held, errDataBrowserItemNotAdded for one that is no container; an
// open container opened again (or a closed one closed) changes nothing.
OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
bool IsDataBrowserContainerOpen(ControlRef browser, DataBrowserItemID container);
// The item's parent container (kDataBrowserNoItem at the top level).
OSStatus GetDataBrowserItemParent(ControlRef browser, DataBrowserItemID item,
                                  DataBrowserItemID* parent);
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
// In pixels; the top is rounded down to a whole row and kept in range.
OSStatus GetDataBrowserScrollPosition(ControlRef browser, uint32_t* top, uint32_t* left);
OSStatus SetDataBrowserScrollPosition(ControlRef browser, uint32_t top, uint32_t left);
// The cell of the item's row (content coordinates; outside the browser's
// bounds when scrolled away), after the tree indent for the disclosure
// column; errDataBrowserItemNotFound for an item not shown as a row.
OSStatus GetDataBrowserItemPartBounds(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID property, DataBrowserPropertyID part,
                                      QDRect* bounds);
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef data, const std::wstring& text);
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef data, bool value);

// The rows that fit the browser's height, and the number of rows in all.
int32_t data_browser_visible_rows(ControlRef browser);
int32_t data_browser_row_count(ControlRef browser);
// The item of the row under a content point; kDataBrowserNoItem off the rows.
DataBrowserItemID data_browser_item_at(ControlRef browser, QDPoint where);
// The standard tracking of a press at a content point (the window's
// standard handler); `click_count` 2 or more on the selected row is a
// double click.
OSStatus track_data_browser(Window* window, ControlRef browser, QDPoint where,
                            uint32_t click_count);
// Paints the browser at its bounds into `context` (content coordinates):
// background, the visible rows (texts asked from the item-data callback, or
// custom cells from the draw callback), triangles, the selection and the
// scroll bar. Answers how many cells it asked for.
int32_t draw_data_browser(ControlRef browser, cg::Context* context);
// For a tracking callback that drags: takes the moves of the press at
// `start` (global) while the button is down until one lies more than
// `threshold` pixels away across or down (true), or the button is released
// (false; the release stays queued for the window).
bool data_browser_wait_for_drag(QDPoint start, int32_t threshold);
// A control drag event (kEventControlDragEnter ... Receive) that no handler
// of the browser took: the accept and receive callbacks. `accept` (may be
// null) gets whether the browser would take the drop.
OSStatus data_browser_control_drag(ControlRef browser, uint32_t kind, DragRef drag, bool* accept);

}  // namespace bw::platform
