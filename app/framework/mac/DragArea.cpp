#include "app/framework/mac/DragArea.h"

#include <cmath>
#include <vector>

#include "platform/os/clock.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::DragDrop::Mac {

namespace drag_area_detail {

constexpr bp::EventTypeSpec kDragEvents[] = {
    {bp::kEventClassControl, bp::kEventControlDragEnter},
    {bp::kEventClassControl, bp::kEventControlDragLeave},
    {bp::kEventClassControl, bp::kEventControlDragWithin},
    {bp::kEventClassControl, bp::kEventControlDragReceive},
};

}  // namespace drag_area_detail

namespace dad = drag_area_detail;

void DragArea::SetTarget(ITarget* target) {
  // A null target would be called on the next drag event.
  if (target == nullptr) return;
  target_ = target;
  EnableDragTracking(true);
}

void DragArea::EnableDragTracking(bool enable) {
  if (enable) {
    InstallControlHandler(4, dad::kDragEvents);
    if (bp::WindowRef window = GetWindow())
      bp::SetAutomaticControlDragTrackingEnabledForWindow(window, true);
  } else if (ControlHandler() != 0) {
    // The window's automatic tracking stays on for its other areas.
    bp::RemoveEventTypesFromHandler(ControlHandler(), 4, dad::kDragEvents);
  }
  bp::SetControlDragTrackingEnabled(GetControl(), enable);
}

OSStatus DragArea::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassControl) return bp::kEventNotHandledErr;
  const uint32_t kind = bp::GetEventKind(event);
  if (kind < bp::kEventControlDragEnter || kind > bp::kEventControlDragReceive)
    return bp::kEventNotHandledErr;
  DragRef drag = nullptr;
  if (bp::GetEventParameter(event, bp::kEventParamDragRef, bp::typeDragRef, &drag) != bp::kNoErr)
    return bp::kEventNotHandledErr;
  switch (kind) {
    case bp::kEventControlDragEnter: {
      bool accept = false;
      const OSStatus status = OnDragEnter(drag, &accept);
      if (status == bp::kEventNotHandledErr) return status;
      if (!accept) return status;
      const uint8_t yes = 1;
      return bp::SetEventParameter(event, bp::kEventParamControlWouldAcceptDrop, bp::typeBoolean, 1,
                                   &yes);
    }
    case bp::kEventControlDragWithin:
      return OnDragWithin(drag);
    case bp::kEventControlDragLeave:
      return OnDragLeave(drag);
    default:
      return OnDragReceive(drag);
  }
}

OSStatus DragArea::OnDragEnter(DragRef drag, bool* accept) {
  if (target_ == nullptr) return bp::kEventNotHandledErr;
  std::unique_ptr<IData> data;
  if (ReadDrag(drag, &data, nullptr) != bp::kNoErr) return bp::kEventNotHandledErr;
  const bool yes = target_->CanAccept(data.get());
  if (accept != nullptr) *accept = yes;
  return bp::kNoErr;
}

OSStatus DragArea::OnDragWithin(DragRef drag) {
  if (target_ == nullptr) return bp::kEventNotHandledErr;
  Point point{0, 0};
  if (ReadDrag(drag, nullptr, &point) != bp::kNoErr) return bp::kEventNotHandledErr;
  target_->DragOver(point);
  return bp::kNoErr;
}

OSStatus DragArea::OnDragLeave(DragRef) {
  if (target_ == nullptr) return bp::kEventNotHandledErr;
  target_->DragOver(Point{kNoDragPoint, kNoDragPoint});
  return bp::kNoErr;
}

OSStatus DragArea::OnDragReceive(DragRef drag) {
  if (target_ == nullptr) return bp::kEventNotHandledErr;
  std::unique_ptr<IData> data;
  Point point{0, 0};
  if (ReadDrag(drag, &data, &point) != bp::kNoErr) return bp::kEventNotHandledErr;
  target_->Drop(point, data.get());
  // The target marks its own copy: the drag carries the result back to
  // the source's DoDrag.
  if (data != nullptr && data->WasDropped()) bp::SetDragDropAction(drag, bp::kDragActionGeneric);
  return bp::kNoErr;
}

OSStatus DragArea::ReadDrag(DragRef drag, std::unique_ptr<IData>* data, Point* point) {
  OSStatus status = bp::kNoErr;
  if (point != nullptr) {
    QDPoint mouse{};
    status = bp::GetDragMouse(drag, &mouse, nullptr);
    // A drop at a point that could not be read would land at the origin.
    if (status != bp::kNoErr) return status;
    *point = DragPointToOwner(mouse);
  }
  if (data == nullptr || target_ == nullptr) return status;
  std::unique_ptr<IData> made(target_->CreateData());
  if (made == nullptr) return bp::kNoErr;
  uint16_t items = 0;
  status = bp::CountDragItems(drag, &items);
  if (status != bp::kNoErr || items == 0) return status;
  bool matched = false;
  for (uint16_t index = 1; index <= items; ++index) {
    uint32_t item = 0;
    uint16_t flavors = 0;
    if (bp::GetDragItemReferenceNumber(drag, index, &item) != bp::kNoErr ||
        bp::CountDragItemFlavors(drag, item, &flavors) != bp::kNoErr || flavors == 0)
      continue;
    OSStatus last = bp::kNoErr;
    bool found = false;
    for (uint16_t f = 1; f <= flavors && !found; ++f) {
      uint32_t type = 0;
      last = bp::GetFlavorType(drag, item, f, &type);
      if (last != bp::kNoErr || type != made->GetType()) continue;
      size_t size = 0;
      last = bp::GetFlavorDataSize(drag, item, type, &size);
      if (last != bp::kNoErr || size != made->GetSize()) continue;
      found = true;
      std::vector<uint8_t> buffer(size);
      last = bp::GetFlavorData(drag, item, type, buffer.data(), &size, 0);
      if (last == bp::kNoErr && size == buffer.size()) {
        // The last matching item wins.
        made->ReadFrom(buffer.data());
        matched = true;
      }
    }
    status = last;
  }
  if (matched) *data = std::move(made);
  return status;
}

Point DragArea::DragPointToOwner(QDPoint global) {
  int32_t h = global.h, v = global.v;
  if (auto* mac = dynamic_cast<Framework::Mac::IMacObject*>(owner_))
    bp::GlobalToLocal(mac->GetWindow(), &h, &v);
  const Point origin = owner_ != nullptr ? owner_->GetClientOrigin() : Point{};
  return Point{h - origin.x, v - origin.y};
}

bp::cg::ArgbImage ImageWithAlpha(const bp::cg::ArgbImage& image, float alpha) {
  bp::cg::ArgbImage out = image;
  for (uint32_t& pixel : out.pixels) {
    const auto a = uint32_t(std::lround(double(pixel >> 24) * double(alpha)));
    pixel = (std::min<uint32_t>(a, 255) << 24) | (pixel & 0x00FFFFFF);
  }
  return out;
}

bool RunDrag(ISource*, IData* data, const Utility::NativePicture* picture) {
  bool dropped = false;
  DragRef drag = nullptr;
  if (data != nullptr && bp::NewDrag(&drag) == bp::kNoErr) {
    bp::EventRecord start;
    start.what = bp::kMouseDownEvent;
    start.when = bp::TickCount();
    bp::LastMouseLocation(&start.h, &start.v);
    start.modifiers = uint16_t(bp::GetCurrentKeyModifiers() & 0xFFFF);
    std::vector<uint8_t> bytes(data->GetSize());
    if (!bytes.empty()) data->WriteTo(bytes.data());
    if (bp::AddDragItemFlavor(drag, 1, data->GetType(), bytes.data(), bytes.size(), 0) ==
        bp::kNoErr) {
      const bp::cg::ArgbImage* image = picture != nullptr ? picture->GetImage() : nullptr;
      if (image != nullptr && !image->IsEmpty()) {
        // The image's status does not decide the drop: a drag without its
        // image still moves the data.
        const bp::HIPoint offset{float(-image->width * 0.5), float(-image->height * 0.5)};
        bp::SetDragImageWithCGImage(drag, ImageWithAlpha(*image, 0.5f), offset,
                                    bp::kDragOpaqueTranslucency);
      }
      const bp::Region none;
      bp::TrackDrag(drag, &start, &none);
      uint32_t action = bp::kDragActionNothing;
      bp::GetDragDropAction(drag, &action);
      dropped = action != bp::kDragActionNothing || data->WasDropped();
      if (dropped) data->MarkDropped();
    }
    bp::DisposeDrag(drag);
  }
  bp::SetThemeCursor(bp::kThemeArrowCursor);
  return dropped;
}

bool DoDrag(ISource* source, IData* data, const Utility::NativePicture* picture) {
  const bool dropped = RunDrag(source, data, picture);
  if (!dropped && source != nullptr && data != nullptr) source->DragFailed(data);
  return dropped;
}

}  // namespace Quarn::Brushwerk::Framework::DragDrop::Mac
