#include "app/framework/mac/FlyoutPeer.h"

#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace flyout_detail {

OSStatus application_event_proc(EventHandlerCallRef call, EventRef event, void* user) {
  return static_cast<Flyout*>(user)->HandleApplicationEvent(call, event);
}

// The press's global location, as a point or as the floating point the
// mouse events carry; false when the event has neither.
bool mouse_location(EventRef event, QDPoint* where) {
  if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeQDPoint, where) ==
      bp::kNoErr)
    return true;
  bp::HIPoint point;
  if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeHIPoint, &point) !=
      bp::kNoErr)
    return false;
  where->h = static_cast<int16_t>(point.x);
  where->v = static_cast<int16_t>(point.y);
  return true;
}

}  // namespace flyout_detail

Flyout::~Flyout() {
  if (applicationHandler_ != 0) bp::RemoveEventHandler(applicationHandler_);
  applicationHandler_ = 0;
  RemoveHandlers();
  if (window_ != nullptr) bp::DisposeWindow(window_);
  window_ = nullptr;
}

QDRect Flyout::OpeningRect() {
  const int64_t x = Utility::ZeroWhenUnset(X().Resolve());
  const int64_t y = Utility::ZeroWhenUnset(Y().Resolve());
  const int64_t h = Utility::ZeroWhenUnset(Height().Resolve());
  const int64_t fw = GetFlyoutWidth(), fh = GetFlyoutHeight();
  QDRect origin{0, 0, 0, 0};
  IMacObject* parent = GetParentMacObject(this);
  if (parent != nullptr) bp::GetWindowBounds(parent->GetWindow(), bp::kWindowStructureRgn, &origin);
  // Integer division truncates towards zero, as the centring asks.
  const int64_t left = origin.left + x;
  const int64_t top = origin.top + y + (h - fh) / 2;
  return bp::qd_rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(fw), static_cast<int32_t>(fh));
}

void Flyout::Create() {
  const QDRect bounds = OpeningRect();
  bp::CreateNewWindow(bp::kUtilityWindowClass,
                      bp::kWindowNoTitleBarAttribute | bp::kWindowHideOnSuspendAttribute |
                          bp::kWindowStandardHandlerAttribute,
                      &bounds, &window_);
  const EventTypeSpec deactivated{bp::kEventClassWindow, bp::kEventWindowDeactivated};
  InstallWindowHandler(1, &deactivated);
  const EventTypeSpec press{bp::kEventClassMouse, bp::kEventMouseDown};
  bp::InstallEventHandler(bp::GetApplicationEventTarget(),
                          bp::NewEventHandlerUPP(flyout_detail::application_event_proc), 1, &press,
                          this, &applicationHandler_);
  Framework::Flyout::Create();
}

void Flyout::Show() {
  Framework::Flyout::Show();
  if (window_ == nullptr) return;
  bp::ShowWindow(window_);
  bp::ActivateWindow(window_, true);
}

void Flyout::Hide() {
  Framework::Flyout::Hide();
  if (window_ != nullptr) bp::HideWindow(window_);
}

void Flyout::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::Flyout::SetBounds(x, y, width, height);
  if (window_ == nullptr) return;
  const QDRect r = OpeningRect();
  bp::SizeWindow(window_, static_cast<int16_t>(r.right - r.left),
                 static_cast<int16_t>(r.bottom - r.top), false);
  bp::MoveWindow(window_, r.left, r.top, false);
}

OSStatus Flyout::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) == bp::kEventClassWindow &&
      bp::GetEventKind(event) == bp::kEventWindowDeactivated)
    Hide();
  return bp::kEventNotHandledErr;
}

OSStatus Flyout::HandleApplicationEvent(EventHandlerCallRef, EventRef event) {
  if (window_ == nullptr || bp::GetEventClass(event) != bp::kEventClassMouse ||
      bp::GetEventKind(event) != bp::kEventMouseDown)
    return bp::kEventNotHandledErr;
  QDPoint where{};
  if (!flyout_detail::mouse_location(event, &where)) return bp::kEventNotHandledErr;
  QDRect content{0, 0, 0, 0};
  bp::GetWindowBounds(window_, bp::kWindowContentRgn, &content);
  const bool inside = where.h >= content.left && where.h < content.right &&
                      where.v >= content.top && where.v < content.bottom;
  if (!inside) bp::ActivateWindow(window_, false);
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
