// The two small bases of the native peers and the helpers they share.
//
// IMacObject: a framework object that stands for native views answers the
// window that holds them, its own control, and whether children are
// embedded into that control. EventHandler: an IMacObject with up to two
// toolbox handlers (on its control and its window); the events that reach
// them become calls of three virtual operations, each of
// which answers kEventNotHandledErr unless the peer overrides it, so the
// toolbox's standard handling goes on.
//
// The user data handed to the toolbox is the EventHandler itself. A peer's
// handlers are removed by the EventHandler destructor, which runs after the
// peer's own destructor has removed its timers and before anything disposes
// of the control: handlers first, then timers, then the control. A slot
// once installed only gains event types. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/framework/FrameworkObject.h"
#include "app/framework/TooltipControl.h"
#include "app/framework/ValueConversions.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/geometry.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::Framework {
class Object;
}

namespace Quarn::Brushwerk::Framework::Mac {

using bw::platform::ControlRef;
using bw::platform::EventHandlerCallRef;
using bw::platform::EventRef;
using bw::platform::EventTypeSpec;
using bw::platform::HIViewRef;
using bw::platform::OSStatus;
using bw::platform::WindowRef;
using CGContextRef = bw::platform::cg::Context*;

// Its control also carries the object's help tag (TooltipControl).
class IMacObject : public INativeControlOwner {
 public:
  virtual WindowRef GetWindow() = 0;
  ControlRef GetControl() override = 0;
  virtual bool EmbedsChildren() = 0;
};

class EventHandler : public IMacObject {
 public:
  EventHandler() = default;
  ~EventHandler() override;
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;

  virtual HIViewRef GetHIView() { return view_; }
  virtual OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event);
  virtual OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event);
  virtual OSStatus Draw(CGContextRef context);

  // On the target of GetControl (GetWindow); kParamErr and nothing
  // installed while there is none. Installing again adds the types.
  OSStatus InstallControlHandler(uint32_t count, const EventTypeSpec* types);
  OSStatus InstallWindowHandler(uint32_t count, const EventTypeSpec* types);
  void InstallDrawHandler();
  // A plain view at `bounds` in the window's root, visible, with the draw
  // handler installed on it; the first failing step's status ends it.
  OSStatus CreateHIView(WindowRef window, const Utility::Rect& bounds);

  bw::platform::EventHandlerRef ControlHandler() const { return controlHandler_; }
  bw::platform::EventHandlerRef WindowHandler() const { return windowHandler_; }

 protected:
  // What the destructor does, for a peer that must remove its handlers
  // before it disposes of its control.
  void RemoveHandlers();
  // A window handler's mouse event over a shown `control`: its point in the
  // window's content (the place widgets are laid out in). False for other
  // events, a hidden or missing control, or an event without its point.
  static bool ContentMouseLocation(ControlRef control, EventRef event, QDPoint* where);

 private:
  bw::platform::EventHandlerRef controlHandler_ = 0;
  bw::platform::EventHandlerRef windowHandler_ = 0;
  HIViewRef view_ = nullptr;
};

OSStatus ControlEventProc(EventHandlerCallRef call, EventRef event, void* user);
OSStatus WindowEventProc(EventHandlerCallRef call, EventRef event, void* user);

// The parent as a native object; null without a parent or when the parent
// is no native object.
IMacObject* GetParentMacObject(IFrameworkObject* object);

// The object's place in its parent's window (its x and y plus the parent's
// client origin) and its resolved size: an unset length counts as 0, the
// sums are made in 64 bits and clamped to 32.
Utility::Rect ObjectFrameInWindow(Object& object);

// Theme text at the system size, as layouts want it: the measure of
// bp::GetThemeTextDimensions (0 x 0 without a face) and the cut of
// bp::TruncateThemeText (platform/toolbox/controls.h); an empty text stays empty.
Utility::Size GetThemeTextSize(const std::wstring& text);
std::wstring TruncateThemeText(const std::wstring& text, int32_t width);

}  // namespace Quarn::Brushwerk::Framework::Mac

namespace Quarn::Brushwerk::Framework {

bw::platform::cg::CGRect RectToCGRect(const Utility::Rect& rect);
// Top y, left x, bottom y + height, right x + width, computed in 64 bits and
// clamped to 16 bits, so an unset length cannot wrap.
QDRect RectToQDRect(const Utility::Rect& rect);

}  // namespace Quarn::Brushwerk::Framework
