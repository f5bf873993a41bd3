#include "app/framework/mac/BrushListPeer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/brushes/BrushTransferRecord.h"
#include "app/brushes/VariantLists.h"
#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/BrushDrag.h"
#include "foundation/TextEncoding.h"
#include "platform/os/fonts.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_text.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework::Mac {

namespace brush_list_peer_detail {

BrushList* peer_of(ControlRef browser) {
  return reinterpret_cast<BrushList*>(bp::GetControlReference(browser));
}

// The thumbnail of a cell as an opaque image; empty unless it is whole.
bp::cg::ArgbImage thumbnail_of(const CVariantSelector::CVariantCellInfo& cell) {
  bp::cg::ArgbImage image;
  if (cell.small_picture.size() != size_t(kNibPreviewSize) * kNibPreviewSize) return image;
  image.width = kNibPreviewSize;
  image.height = kNibPreviewSize;
  image.pixels = opaque_preview_pixels(cell.small_picture);
  return image;
}

// The names' face: the brushes' own family when it is installed (known by
// its family name, or by family and style), else the theme's.
int32_t label_face() {
  for (const bp::InstalledFontFace& face : bp::ListInstalledFontFaces())
    if (face.family == BrushList::kLabelFamily ||
        face.family + " " + face.style == BrushList::kLabelFamily)
      if (const int32_t id = bp::OpenFontFace(face.file, face.index); id >= 0) return id;
  return bp::ThemeTextFace();
}

void tell_drawer_drag(const char* phase) {
  NotifyArguments arguments{{"drawer-drag", phase}};
  ObjectFactory().BroadcastWithArguments("drawer-drag", arguments);
}

}  // namespace brush_list_peer_detail

namespace blp = brush_list_peer_detail;

BrushList::~BrushList() {
  if (browser_ != nullptr) bp::DisposeControl(browser_);
  browser_ = nullptr;
}

WindowRef BrushList::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

ut::Rect BrushList::GetControlFrame() {
  return ObjectFrameInWindow(*this);
}

void BrushList::Create() {
  Relayout();
  if (WindowRef window = GetWindow()) {
    const Rect frame = GetControlFrame();
    const QDRect rect = RectToQDRect(frame);
    bp::CreateDataBrowserControl(window, &rect, bp::kDataBrowserListView, &browser_);
  }
  if (browser_ != nullptr) {
    bp::SetControlReference(browser_, reinterpret_cast<uintptr_t>(this));
    bp::DataBrowserCustomCallbacks custom;
    bp::InitDataBrowserCustomCallbacks(&custom);
    custom.drawItemCallback = &BrushList::DrawItem;
    custom.trackingCallback = &BrushList::TrackItem;
    bp::SetDataBrowserCustomCallbacks(browser_, &custom);
    bp::SetControlDragTrackingEnabled(browser_, true);
    bp::SetDataBrowserListViewHeaderBtnHeight(browser_, 0);
    const auto width = uint16_t(std::clamp<int32_t>(GetControlFrame().width, 0, UINT16_MAX));
    bp::DataBrowserListViewColumnDesc column;
    column.propertyDesc.propertyID = kColumnProperty;
    column.propertyDesc.propertyType = bp::kDataBrowserCustomType;
    column.propertyDesc.propertyFlags = kColumnFlags;
    column.headerBtnDesc.minimumWidth = width;
    column.headerBtnDesc.maximumWidth = width;
    bp::AddDataBrowserListViewColumn(browser_, &column, 0);
    bp::SetDataBrowserTableViewNamedColumnWidth(browser_, kColumnProperty, width);
    if (GetCellHeight() > 0)
      bp::SetDataBrowserTableViewRowHeight(
          browser_, uint16_t(std::min<int32_t>(GetCellHeight(), UINT16_MAX)));
    bp::SetDataBrowserHasScrollBars(browser_, false, NeedsScrollBar(VariantCount()));
  }
  Framework::BrushList::Create();
}

void BrushList::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (browser_ == nullptr) return;
  const Rect frame = GetControlFrame();
  bp::MoveControl(browser_, bp::clamp_to_int16(frame.x), bp::clamp_to_int16(frame.y));
  bp::SizeControl(browser_, bp::clamp_to_int16(frame.width), bp::clamp_to_int16(frame.height));
  bp::SetDataBrowserHasScrollBars(browser_, false, NeedsScrollBar(VariantCount()));
}

void BrushList::OnDataSourceChanged(DataBinding::IDataSource* source) {
  if (dynamic_cast<db::TypedDataSource<int16_t>*>(source) == nullptr) return;
  Refresh();
}

void BrushList::Refresh() {
  if (browser_ == nullptr) return;
  bp::RemoveDataBrowserItems(browser_, bp::kDataBrowserNoItem, 0, nullptr, 0);
  const int32_t count = VariantCount();
  bp::SetDataBrowserHasScrollBars(browser_, false, count > 0 && NeedsScrollBar(count));
  if (count <= 0) return;
  bp::SetDataBrowserScrollPosition(browser_, 0, 0);
  bp::AddDataBrowserItems(browser_, bp::kDataBrowserNoItem, uint32_t(count), nullptr, 0);
  bp::ShowControl(browser_);
}

void BrushList::DrawItem(ControlRef browser, bp::DataBrowserItemID item, bp::DataBrowserPropertyID,
                         bp::DataBrowserItemState, const QDRect* rect, bp::cg::Context* context) {
  BrushList* self = blp::peer_of(browser);
  const std::vector<CVariantSelector::CVariantCellInfo>& items = get_variant_selector().items();
  if (self == nullptr || rect == nullptr || context == nullptr || item == 0 || item > items.size())
    return;
  const int32_t n = int32_t(item) - 1;
  const CVariantSelector::CVariantCellInfo& cell = items[size_t(n)];
  const double left = rect->left, top = rect->top;
  if (IsCurrentVariant(n)) {
    if (const ut::NativePicture* mark = self->GetSelectionImage())
      if (const bp::cg::ArgbImage* image = mark->GetImage())
        context->DrawImage(*image, left - 3, top, image->width, image->height);
  }
  const bp::cg::ArgbImage thumbnail = blp::thumbnail_of(cell);
  if (!thumbnail.IsEmpty())
    context->DrawImage(thumbnail, left, top + 3, thumbnail.width, thumbnail.height);
  const std::wstring label =
      SystemStringToWString(cell.alternate_name.empty() ? cell.name : cell.alternate_name);
  const int32_t width = int32_t(rect->right) - rect->left;
  const int32_t face = blp::label_face();
  double line_top = top + self->GetTextOffsetY() - 3;
  for (const std::wstring& line : bp::WrapTextInFace(face, label, kLabelSize, width)) {
    if (line_top >= rect->bottom) break;
    bp::DrawTextLineInFace(context, face, line, kLabelSize, left, line_top,
                           bp::cg::ColorComponents{0, 0, 0, 1});
    line_top += kLabelSize + 3;
  }
}

bp::DataBrowserTrackingResult BrushList::TrackItem(ControlRef browser, bp::DataBrowserItemID item,
                                                   bp::DataBrowserPropertyID, const QDRect*,
                                                   QDPoint start, uint32_t modifiers) {
  BrushList* self = blp::peer_of(browser);
  if (self == nullptr || item == 0) return bp::kDataBrowserStopTracking;
  const int32_t n = int32_t(item) - 1;
  int32_t h = start.h, v = start.v;
  if (browser->owner != nullptr) bp::LocalToGlobal(browser->owner, &h, &v);
  const QDPoint global{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
  // A variant that cannot be dragged is still chosen when the button goes up.
  if (bp::data_browser_wait_for_drag(global, kBrushListDragThreshold) &&
      self->DragVariant(n, global, modifiers))
    return bp::kDataBrowserStopTracking;
  while (bp::StillDown()) {
  }
  ChooseVariant(n);
  return bp::kDataBrowserStopTracking;
}

bool BrushList::DragVariant(int32_t n, QDPoint start, uint32_t modifiers) {
  BrushEntry entry;
  if (!brush_entry_from_variant(n, &entry)) return false;
  const BrushTransferRecord record = encode_brush_transfer_record(entry);
  const std::vector<CVariantSelector::CVariantCellInfo>& items = get_variant_selector().items();
  const bp::cg::ArgbImage thumbnail =
      size_t(n) < items.size() ? blp::thumbnail_of(items[size_t(n)]) : bp::cg::ArgbImage{};
  blp::tell_drawer_drag("start");
  StartBrushDrag(record.data(), thumbnail.IsEmpty() ? nullptr : &thumbnail, &start, &modifiers,
                 true);
  blp::tell_drawer_drag("end");
  return true;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
