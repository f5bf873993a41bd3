#include "app/framework/mac/MacObject.h"

#include <algorithm>

#include "app/framework/Object.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

EventHandler::~EventHandler() {
  RemoveHandlers();
}

bool EventHandler::ContentMouseLocation(ControlRef control, EventRef event, QDPoint* where) {
  if (control == nullptr || !bp::IsControlVisible(control) ||
      bp::GetEventClass(event) != bp::kEventClassMouse)
    return false;
  return bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, where) ==
         bp::kNoErr;
}

void EventHandler::RemoveHandlers() {
  // A handler that went with its control or window answers kParamErr here
  // and is not removed a second time.
  for (bp::EventHandlerRef* slot : {&controlHandler_, &windowHandler_}) {
    if (*slot != 0) bp::RemoveEventHandler(*slot);
    *slot = 0;
  }
}

OSStatus EventHandler::HandleControlEvent(EventHandlerCallRef, EventRef) {
  return bp::kEventNotHandledErr;
}

OSStatus EventHandler::HandleWindowEvent(EventHandlerCallRef, EventRef) {
  return bp::kEventNotHandledErr;
}

OSStatus EventHandler::Draw(CGContextRef) {
  return bp::kEventNotHandledErr;
}

namespace {

OSStatus install_into(bp::EventHandlerRef& slot, bp::EventTargetRef target,
                      bp::EventHandlerUPP proc, uint32_t count, const EventTypeSpec* types,
                      EventHandler* self) {
  if (slot != 0) return bp::AddEventTypesToHandler(slot, count, types);
  if (target == nullptr) return bp::kParamErr;
  return bp::InstallEventHandler(target, bp::NewEventHandlerUPP(proc), count, types, self, &slot);
}

}  // namespace

OSStatus EventHandler::InstallControlHandler(uint32_t count, const EventTypeSpec* types) {
  return install_into(controlHandler_, bp::GetControlEventTarget(GetControl()), ControlEventProc,
                      count, types, this);
}

OSStatus EventHandler::InstallWindowHandler(uint32_t count, const EventTypeSpec* types) {
  return install_into(windowHandler_, bp::GetWindowEventTarget(GetWindow()), WindowEventProc, count,
                      types, this);
}

void EventHandler::InstallDrawHandler() {
  const EventTypeSpec draw{bp::kEventClassControl, bp::kEventControlDraw};
  InstallControlHandler(1, &draw);
}

OSStatus EventHandler::CreateHIView(WindowRef window, const Utility::Rect& bounds) {
  EventRef init = nullptr;
  OSStatus status = bp::CreateEvent(bp::kEventClassHIObject, bp::kEventHIObjectInitialize, &init);
  if (status != bp::kNoErr) return status;
  status = bp::HIObjectCreate("com.apple.hiview", init, &view_);
  bp::ReleaseEvent(init);
  if (status != bp::kNoErr) return status;
  ControlRef root = nullptr;
  status = bp::GetRootControl(window, &root);
  if (status != bp::kNoErr) return status;
  status = bp::HIViewAddSubview(root, view_);
  if (status != bp::kNoErr) return status;
  bp::HIViewSetFrame(view_, RectToCGRect(bounds));
  InstallDrawHandler();
  return bp::HIViewSetVisible(view_, true);
}

OSStatus ControlEventProc(EventHandlerCallRef call, EventRef event, void* user) {
  auto* self = static_cast<EventHandler*>(user);
  if (bp::GetEventClass(event) == bp::kEventClassControl &&
      bp::GetEventKind(event) == bp::kEventControlDraw) {
    CGContextRef context = nullptr;
    if (bp::GetEventParameter(event, bp::kEventParamCGContextRef, bp::typeCGContextRef, &context) !=
        bp::kNoErr)
      return bp::kEventNotHandledErr;
    return self->Draw(context);
  }
  return self->HandleControlEvent(call, event);
}

OSStatus WindowEventProc(EventHandlerCallRef call, EventRef event, void* user) {
  return static_cast<EventHandler*>(user)->HandleWindowEvent(call, event);
}

IMacObject* GetParentMacObject(IFrameworkObject* object) {
  if (object == nullptr) return nullptr;
  return dynamic_cast<IMacObject*>(object->GetParent());
}

}  // namespace Quarn::Brushwerk::Framework::Mac

namespace Quarn::Brushwerk::Framework {

bp::cg::CGRect RectToCGRect(const Utility::Rect& rect) {
  return bp::cg::CGRect{{double(rect.x), double(rect.y)},
                        {double(rect.width), double(rect.height)}};
}

QDRect RectToQDRect(const Utility::Rect& rect) {
  return bp::qd_rect(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace Quarn::Brushwerk::Framework

namespace Quarn::Brushwerk::Framework::Mac {

Utility::Rect ObjectFrameInWindow(Object& object) {
  IFrameworkObject* parent = object.GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  using Utility::SaturatedLength, Utility::ZeroWhenUnset;
  return Utility::Rect{SaturatedLength(int64_t{ZeroWhenUnset(object.X().Resolve())} + origin.x),
                       SaturatedLength(int64_t{ZeroWhenUnset(object.Y().Resolve())} + origin.y),
                       SaturatedLength(ZeroWhenUnset(object.Width().Resolve())),
                       SaturatedLength(ZeroWhenUnset(object.Height().Resolve()))};
}

Utility::Size GetThemeTextSize(const std::wstring& text) {
  Utility::Size size{0, 0};
  if (bp::GetThemeTextDimensions(text, 0, &size.x, &size.y) != bp::kNoErr) return {0, 0};
  return size;
}

std::wstring TruncateThemeText(const std::wstring& text, int32_t width) {
  if (text.empty()) return text;
  return bp::TruncateThemeText(text, 0, width);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
