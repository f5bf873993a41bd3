#include "app/framework/mac/ListBoxPeer.h"

#include <algorithm>

namespace bp = bw::platform;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework::Mac {

namespace list_box_peer_detail {

ListBox* peer_of(ControlRef browser) {
  return reinterpret_cast<ListBox*>(bp::GetControlReference(browser));
}

}  // namespace list_box_peer_detail

namespace lpd = list_box_peer_detail;

ListBox::~ListBox() {
  if (browser_ != nullptr) bp::DisposeControl(browser_);
  browser_ = nullptr;
}

WindowRef ListBox::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

ut::Rect ListBox::GetControlFrame() {
  return ObjectFrameInWindow(*this);
}

void ListBox::Create() {
  if (WindowRef window = GetWindow()) {
    const QDRect rect = RectToQDRect(GetControlFrame());
    bp::CreateDataBrowserControl(window, &rect, bp::kDataBrowserListView, &browser_);
    bp::SetControlReference(browser_, reinterpret_cast<uintptr_t>(this));
    bp::DataBrowserCallbacks callbacks;
    bp::InitDataBrowserCallbacks(&callbacks);
    callbacks.itemDataCallback = &ListBox::ItemDataCallback;
    callbacks.itemNotificationCallback = &ListBox::ItemNotificationCallback;
    bp::SetDataBrowserCallbacks(browser_, &callbacks);
    bp::SetDataBrowserListViewHeaderBtnHeight(browser_, 0);
    bp::DataBrowserListViewColumnDesc column;
    column.propertyDesc.propertyID = kColumnProperty;
    column.propertyDesc.propertyType = bp::kDataBrowserTextType;
    column.propertyDesc.propertyFlags = bp::kDataBrowserListViewSelectionColumn |
                                        bp::kDataBrowserListViewMovableColumn |
                                        bp::kDataBrowserListViewSortableColumn;
    column.headerBtnDesc.btnFontStyle.flags = bp::kControlUseFontMask | bp::kControlUseJustMask;
    column.headerBtnDesc.btnFontStyle.just = bp::teFlushLeft;
    column.headerBtnDesc.btnContentInfo.contentType = bp::kControlContentTextOnly;
    bp::AddDataBrowserListViewColumn(browser_, &column, 0);
    bp::SetDataBrowserHasScrollBars(browser_, false, true);
    bp::SetDataBrowserSelectionFlags(
        browser_, bp::kDataBrowserSelectOnlyOne | bp::kDataBrowserNeverEmptySelectionSet);
  }
  Framework::ListBox::Create();
}

void ListBox::Enable() {
  Object::Enable();
  bp::ActivateControl(browser_);
}

void ListBox::Disable() {
  Object::Disable();
  bp::DeactivateControl(browser_);
}

void ListBox::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (browser_ == nullptr) return;
  const Rect frame = GetControlFrame();
  bp::MoveControl(browser_, bp::clamp_to_int16(frame.x), bp::clamp_to_int16(frame.y));
  if (width != ut::kUnsetLength && height != ut::kUnsetLength)
    bp::SizeControl(browser_, bp::clamp_to_int16(frame.width), bp::clamp_to_int16(frame.height));
  bp::SetDataBrowserTableViewNamedColumnWidth(
      browser_, kColumnProperty, uint16_t(std::clamp<int32_t>(frame.width, 0, UINT16_MAX)));
}

void ListBox::RefreshItems() {
  if (browser_ == nullptr) return;
  uint32_t count = 0;
  bp::GetDataBrowserItemCount(browser_, bp::kDataBrowserNoItem, true, bp::kDataBrowserItemNoState,
                              &count);
  const auto shown = uint32_t(ShownEntries().size());
  if (count != shown) {
    if (count != 0) bp::RemoveDataBrowserItems(browser_, bp::kDataBrowserNoItem, 0, nullptr, 0);
    bp::AddDataBrowserItems(browser_, bp::kDataBrowserNoItem, shown, nullptr, 0);
  }
  bp::UpdateDataBrowserItems(browser_, bp::kDataBrowserNoItem, shown, nullptr, 0,
                             bp::kDataBrowserNoItem);
  // Rebuilt rows lose the browser's selection, and kept rows may now show
  // other entries: the row of the index "selected" holds is shown again.
  SetSelection(int16_t(std::clamp<int32_t>(EntryToShownIndex(SelectedIndex()), -1, INT16_MAX)));
}

void ListBox::SetSelection(int16_t row) {
  if (browser_ == nullptr) return;
  const bp::DataBrowserItemID item = row >= 0 ? bp::DataBrowserItemID(row) + 1 : 0;
  uint32_t count = 0;
  bp::GetDataBrowserItemCount(browser_, bp::kDataBrowserNoItem, true, bp::kDataBrowserItemNoState,
                              &count);
  if (item == 0 || item > count) {
    // No such row: nothing is shown selected.
    bp::SetDataBrowserSelectedItems(browser_, 0, nullptr, bp::kDataBrowserItemsAssign);
    return;
  }
  bp::SetDataBrowserSelectedItems(browser_, 1, &item, bp::kDataBrowserItemsAssign);
  bp::RevealDataBrowserItem(browser_, item, bp::kDataBrowserNoItem, bp::kDataBrowserRevealOnly);
}

int16_t ListBox::GetSelection() {
  bp::DataBrowserItemID first = 0, last = 0;
  if (bp::GetDataBrowserSelectionAnchor(browser_, &first, &last) != bp::kNoErr || first == 0)
    return -1;
  return int16_t(std::min<bp::DataBrowserItemID>(first - 1, INT16_MAX));
}

OSStatus ListBox::ItemDataCallback(ControlRef browser, bp::DataBrowserItemID item,
                                   bp::DataBrowserPropertyID property,
                                   bp::DataBrowserItemDataRef data, bool) {
  ListBox* self = lpd::peer_of(browser);
  if (self == nullptr || property != kColumnProperty) return bp::errDataBrowserPropertyNotSupported;
  const auto& shown = self->ShownEntries();
  if (item == 0 || item > shown.size()) return bp::errDataBrowserPropertyNotSupported;
  return bp::SetDataBrowserItemDataText(data, shown[item - 1]);
}

void ListBox::ItemNotificationCallback(ControlRef browser, bp::DataBrowserItemID item,
                                       bp::DataBrowserItemNotification message) {
  ListBox* self = lpd::peer_of(browser);
  if (self == nullptr) return;
  if (message == bp::kDataBrowserItemSelected && item != 0)
    self->SelectShownEntry(int32_t(item) - 1);
  else if (message == bp::kDataBrowserItemDoubleClicked)
    self->OnDoubleClick();
}

}  // namespace Quarn::Brushwerk::Framework::Mac
