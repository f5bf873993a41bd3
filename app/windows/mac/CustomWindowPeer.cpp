#include "app/windows/mac/CustomWindowPeer.h"

#include <cstring>
#include <sstream>

#include "app/framework/DisplayRects.h"
#include "app/services/CursorManager.h"
#include "platform/toolbox/cg/window_controls.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace custom_window_mac_detail {

constexpr uint32_t kOverlayAttributes =
    bp::kWindowDoesNotCycleAttribute | bp::kWindowCompositingAttribute |
    bp::kWindowHideOnSuspendAttribute | bp::kWindowStandardHandlerAttribute |
    bp::kWindowNoConstrainAttribute;

OSStatus application_event_proc(EventHandlerCallRef call, EventRef event, void* user) {
  return static_cast<CustomWindow*>(user)->HandleApplicationEvent(call, event);
}

bool window_point(EventRef event, Point& out) {
  QDPoint where{};
  if (bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where) !=
      bp::kNoErr)
    return false;
  out = {where.h, where.v};
  return true;
}

bool global_point(EventRef event, int32_t& x, int32_t& y) {
  bp::HIPoint point;
  if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeHIPoint, &point) !=
      bp::kNoErr)
    return false;
  x = static_cast<int32_t>(point.x);
  y = static_cast<int32_t>(point.y);
  return true;
}

// "h;v" in decimal integers, nothing else.
bool parse_global_location(const std::string& text, int32_t& h, int32_t& v) {
  const size_t semicolon = text.find(';');
  if (text.empty() || semicolon == std::string::npos) return false;
  std::istringstream first(text.substr(0, semicolon)), second(text.substr(semicolon + 1));
  first.imbue(std::locale::classic());
  second.imbue(std::locale::classic());
  return static_cast<bool>(first >> h) && static_cast<bool>(second >> v);
}

int16_t clamp16(int32_t value) {
  return static_cast<int16_t>(std::max<int32_t>(INT16_MIN, std::min<int32_t>(INT16_MAX, value)));
}

}  // namespace custom_window_mac_detail

CustomWindow::~CustomWindow() {
  if (applicationHandler_ != 0) bp::RemoveEventHandler(applicationHandler_);
  applicationHandler_ = 0;
  RemoveHandlers();
  if (window_ != nullptr) {
    window_->surface = nullptr;
    bp::DisposeWindow(window_);
  }
  window_ = nullptr;
  if (group_ != nullptr) bp::ReleaseWindowGroup(group_);
  group_ = nullptr;
}

Mac::CustomType* CustomWindow::GetType() {
  return dynamic_cast<Mac::CustomType*>(Framework::CustomWindow::GetType());
}

void CustomWindow::Create() {
  using namespace custom_window_mac_detail;
  ICustomType* type = Framework::CustomWindow::GetType();
  const ICustomType::Size size = type != nullptr ? type->GetMaximumSize() : ICustomType::Size{0, 0};
  const int32_t left = X().Resolve(), top = Y().Resolve();
  const QDRect bounds = bp::qd_rect(left, top, size.x, size.y);
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, kOverlayAttributes, &bounds, &window_) !=
      bp::kNoErr)
    window_ = nullptr;
  if (window_ != nullptr) {
    CreateHIView(window_, {0, 0, size.x, size.y});
    const EventTypeSpec mouse[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                   {bp::kEventClassMouse, bp::kEventMouseUp},
                                   {bp::kEventClassMouse, bp::kEventMouseDragged},
                                   {bp::kEventClassMouse, bp::kEventMouseMoved}};
    InstallWindowHandler(4, mouse);
    const EventTypeSpec moved{bp::kEventClassMouse, bp::kEventMouseMoved};
    bp::InstallEventHandler(bp::GetApplicationEventTarget(),
                            bp::NewEventHandlerUPP(application_event_proc), 1, &moved, this,
                            &applicationHandler_);
    if (bp::CreateWindowGroup(bp::kWindowGroupAttrMoveTogether | bp::kWindowGroupAttrLayerTogether,
                              &group_) == bp::kNoErr) {
      bp::SetWindowGroupParent(group_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
      bp::SetWindowGroup(window_, group_);
    }
    if (size.x > 0 && size.y > 0) {
      canvas_ = std::make_unique<bp::cg::Context>(size.x, size.y);
      surface_ = std::make_unique<bp::Surface>(size.x, size.y);
      window_->surface = surface_.get();
    }
  }
  Framework::CustomWindow::Create();
}

void CustomWindow::SetCursorForPart(int8_t part) {
  int32_t id = 0;
  if (IsEnabled()) id = part >= kPartFirstResize && part <= kPartLastResize ? kResizeCursorId : -1;
  SetCursorById(id, false, nullptr);
}

void CustomWindow::DockToScreenEdge() {
  const uint8_t dock = GetDock();
  ICustomType* type = Framework::CustomWindow::GetType();
  if (dock == 0 || type == nullptr) return;
  Utility::Rect usable;
  Utility::GetUsableDisplayRect(usable);
  const ICustomType::Size m = type->GetMaximumSize();
  int32_t x = X().Resolve(), y = Y().Resolve();
  switch (dock) {
    case kDockTop:
      x = (usable.width - m.x) / 2;
      y = usable.y;
      break;
    case kDockBottom:  // the top edge's rule, mirrored
      x = (usable.width - m.x) / 2;
      y = usable.y + usable.height - m.y;
      break;
    case kDockLeft:
      x = usable.x;
      y = (usable.height - m.y) / 2;
      break;
    case kDockRight:
      x = usable.x + usable.width - m.x;
      y = (usable.height - m.y) / 2;
      break;
    default:
      return;
  }
  if (window_ != nullptr)
    bp::MoveWindow(window_, custom_window_mac_detail::clamp16(x),
                   custom_window_mac_detail::clamp16(y), false);
  X() = Length(x);
  Y() = Length(y);
  // During a live resize the type keeps its cached frame (stretched); the
  // resize's end forces the rebuild.
  type->FrameChanged(!IsResizing());
  Invalidate();
  LayoutChildren();
  UpdateTrackedArea();
}

void CustomWindow::Invalidate() {
  if (window_ == nullptr) return;
  bp::HIViewSetNeedsDisplay(GetHIView(), true);
  if (canvas_ == nullptr || GetHIView() == nullptr) return;
  // The whole window as a compositing window redraws: the content view
  // (the type paints), then the controls in front of it, embedded ones
  // after their container.
  bp::cg::DrawWindowControls(window_, canvas_.get());
  int32_t rowBytes = 0;
  const uint32_t* pixels = canvas_->Pixels(&rowBytes);
  if (pixels == nullptr || surface_ == nullptr) return;
  // Premultiplied words as they are: the desktop shows an overlay's
  // pixels over what lies behind it.
  for (int32_t row = 0; row < surface_->height(); ++row)
    std::memcpy(surface_->pixels() + size_t(row) * size_t(surface_->width()),
                reinterpret_cast<const uint8_t*>(pixels) + size_t(row) * size_t(rowBytes),
                size_t(surface_->width()) * 4);
}

OSStatus CustomWindow::DrawContent(CGContextRef context) {
  ++draws_;
  if (Mac::CustomType* type = GetType()) type->Draw(context);
  if (window_ != nullptr) bp::SetWindowAlpha(window_, GetAlpha());
  return bp::kNoErr;
}

void CustomWindow::ApplyAlpha() {
  if (window_ == nullptr) return;
  bp::SetWindowAlpha(window_, GetAlpha());
  // The desktop applies the alpha as it shows the overlay: the pixels
  // themselves stay as they are.
  bp::HIViewSetNeedsDisplay(GetHIView(), true);
}

void CustomWindow::ShowPlatformWindow() {
  SetAlpha(0.0f, true);
  if (window_ == nullptr) return;
  Invalidate();
  bp::ShowWindow(window_);
}

void CustomWindow::HidePlatformWindow() {
  if (window_ != nullptr) bp::HideWindow(window_);
}

void CustomWindow::SetPosition(int32_t x, int32_t y) {
  if (window_ == nullptr) return;
  if (IsResizing()) RelayoutContent();
  Framework::CustomWindow::SetPosition(x, y);
  bp::MoveWindow(window_, custom_window_mac_detail::clamp16(x),
                 custom_window_mac_detail::clamp16(y), true);
}

void CustomWindow::OnNotify(const std::string& name, NotifyArguments& arguments) {
  if (name == "point-inside" && IsVisible()) {
    int32_t h = 0, v = 0;
    const auto found = arguments.find("global-location");
    if (found != arguments.end() &&
        custom_window_mac_detail::parse_global_location(found->second, h, v)) {
      const Rect b = GetBounds();
      // The rectangle's right and bottom edges are outside, as the toolbox
      // tests a point.
      if (h >= b.x && h < b.x + b.width && v >= b.y && v < b.y + b.height)
        arguments["inside"] = "true";
    }
  }
  Framework::CustomWindow::OnNotify(name, arguments);
}

OSStatus CustomWindow::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  using namespace custom_window_mac_detail;
  if (bp::GetEventClass(event) != bp::kEventClassMouse) return bp::kEventNotHandledErr;
  Point point;
  int32_t gx = 0, gy = 0;
  if (!window_point(event, point) || !global_point(event, gx, gy)) return bp::kEventNotHandledErr;
  switch (bp::GetEventKind(event)) {
    case bp::kEventMouseDown:
      MouseDown(point);
      lastDragX_ = gx;
      lastDragY_ = gy;
      break;
    case bp::kEventMouseUp:
      MouseUp(point);
      break;
    case bp::kEventMouseMoved:
      MouseMoved(point);
      break;
    case bp::kEventMouseDragged: {
      const int32_t dx = gx - lastDragX_, dy = gy - lastDragY_;
      lastDragX_ = gx;
      lastDragY_ = gy;
      MouseDraggedBy(point, dx, dy);
      break;
    }
    default:
      break;
  }
  // The standard window handler still sees every mouse event.
  return bp::kEventNotHandledErr;
}

OSStatus CustomWindow::HandleApplicationEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassMouse ||
      bp::GetEventKind(event) != bp::kEventMouseMoved)
    return bp::kEventNotHandledErr;
  bp::WindowRef over = nullptr;
  if (bp::GetEventParameter(event, bp::kEventParamDirectObject, bp::typeWindowRef, &over) !=
      bp::kNoErr)
    over = nullptr;
  // Over another window (or none) the next move back over this one sets
  // the cursor again.
  if (GetHitPart() != kPartNone && over != window_) ResetHitPart();
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
