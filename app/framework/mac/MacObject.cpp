#include "app/framework/mac/MacObject.h"

#include <cmath>

#include "platform/fonts.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

EventHandler::~EventHandler() {
  RemoveHandlers();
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

namespace {

constexpr float kThemeFontSize = 13.0f;

class NoOutline : public bp::GlyphPathSink {
 public:
  void MoveTo(float, float) override {}
  void LineTo(float, float) override {}
  void QuadTo(float, float, float, float) override {}
  void CubicTo(float, float, float, float, float, float) override {}
  void Close() override {}
};

int32_t theme_face() {
  return bp::MatchFontFace(bp::FontFamilyName(bp::SystemFontFamily()), false, false);
}

float text_width(int32_t face, const std::wstring& text) {
  NoOutline sink;
  float width = 0;
  for (wchar_t c : text) {
    bp::GlyphMetrics metrics;
    if (bp::DecomposeFontGlyph(face, uint32_t(c), kThemeFontSize, sink, metrics))
      width += metrics.advanceX;
  }
  return width;
}

}  // namespace

Utility::Size GetThemeTextSize(const std::wstring& text) {
  const int32_t face = theme_face();
  bp::FontSizeMetrics metrics;
  if (face < 0 || !bp::GetFontSizeMetrics(face, int32_t(kThemeFontSize), metrics)) return {0, 0};
  return Utility::Size{int32_t(text_width(face, text)), metrics.ascent + metrics.descent};
}

std::wstring TruncateThemeText(const std::wstring& text, int32_t width) {
  const int32_t face = theme_face();
  if (text.empty() || face < 0 || text_width(face, text) <= float(width)) return text;
  // Width grows with length, so the longest fitting head is found by
  // halving rather than by measuring every shorter head.
  size_t fits = 0, over = text.size();
  while (over - fits > 1) {
    const size_t middle = (fits + over) / 2;
    if (text_width(face, text.substr(0, middle) + L'\u2026') <= float(width))
      fits = middle;
    else
      over = middle;
  }
  return text.substr(0, fits) + L'\u2026';
}

}  // namespace Quarn::Brushwerk::Framework::Mac
