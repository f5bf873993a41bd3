#include "app/framework/mac/Button.h"

#include <cstdio>
#include <cstdlib>

#include "app/framework/DrawingTraits.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/theme.h"
#include "platform/window.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

size_t g_without_native_parent = 0;

// 'QZPC', the tracking regions of buttons.
constexpr bp::MouseTrackingRegionID kTrackingRegionID{0x515A5043, 5};

bool unset(int32_t length) {
  return length == Utility::kUnsetLength;
}

int64_t zero_when_unset(int32_t length) {
  return unset(length) ? 0 : length;
}

}  // namespace

size_t peers_without_native_parent() {
  return g_without_native_parent;
}

void reset_button_peers_for_tests() {
  g_without_native_parent = 0;
}

Button::Button(IFrameworkObject* parent) : Framework::Button(parent) {
  ResetPeerState();
}

Button::~Button() {
  // Handlers first, then the timer, then the control.
  RemoveHandlers();
  if (holdTimer_ != 0) bp::RemoveEventLoopTimer(holdTimer_);
  holdTimer_ = 0;
  bp::DisposeControl(control_);
  control_ = nullptr;
  rectangle_ = QDRect{0, 0, 0, 0};
  if (trackingRegion_ != nullptr) bp::ReleaseMouseTrackingRegion(trackingRegion_);
  trackingRegion_ = nullptr;
}

void Button::ResetPeerState() {
  control_ = nullptr;
  holdTimer_ = 0;
  heldThisPress_ = false;
  trackingRegion_ = nullptr;
  pressed_ = false;
  ApplyBounds();
}

Utility::Size Button::GetPushButtonSize() {
  int32_t height = 0;
  bp::GetThemeMetric(bp::kThemeMetricPushButtonHeight, &height);
  return Utility::Size{static_cast<int32_t>(3.5 * height), height};
}

WindowRef Button::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void Button::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Framework::Button::ReadLayoutAttributes(attributes);
  auto it = attributes.find("mac-bg-color");
  if (it != attributes.end() && !it->second.empty()) {
    // A pixel word: 255 minus alpha in the top byte; read after "bg-color",
    // so it wins.
    SetBackgroundColor(uint32_t(std::strtoul(it->second.c_str(), nullptr, 16)));
  }
  ResetPeerState();
}

Point Button::ControlPosition() {
  if (IsEmbedded())
    return Point{int32_t(zero_when_unset(X().Resolve())), int32_t(zero_when_unset(Y().Resolve()))};
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  return Point{int32_t(zero_when_unset(X().Resolve()) + origin.x),
               int32_t(zero_when_unset(Y().Resolve()) + origin.y)};
}

void Button::ApplyBounds() {
  // Object's ApplyBounds would call SetBounds, which applies the bounds
  // again: the peer only computes its rectangle here.
  IFrameworkObject* parent = GetParent();
  if (parent == nullptr) return;
  const Point at = ControlPosition();
  int64_t width = zero_when_unset(Width().Resolve());
  int64_t height = zero_when_unset(Height().Resolve());
  auto* parentObject = dynamic_cast<Object*>(parent);
  if (parentObject != nullptr && parentObject->IsAutoSizeChildren() &&
      parentObject->GetRadialRadius() > 0) {
    width = static_cast<int64_t>(parentObject->GetRadialRadius());
    height = width;
  }
  rectangle_ = bp::qd_rect(at.x, at.y, width, height);
  UpdateTrackingRegion();
}

void Button::UpdateTrackingRegion() {
  if (trackingRegion_ != nullptr) bp::ReleaseMouseTrackingRegion(trackingRegion_);
  trackingRegion_ = nullptr;
  WindowRef window = GetWindow();
  if (window != nullptr)
    bp::CreateMouseTrackingRegion(window, rectangle_, kTrackingRegionID, &trackingRegion_);
}

void Button::Create() {
  IMacObject* parent = GetParentMacObject(this);
  if (parent == nullptr) {
    // The layouts nest every peer under a native object; one that is not
    // keeps its framework object and makes no control.
    if (g_without_native_parent++ == 0)
      std::fprintf(stderr, "brushwerk: a button has no native parent and no control\n");
    Framework::Button::Create();
    return;
  }
  const uint16_t behaviour =
      IsToggle() ? bp::kControlBehaviorSticky : bp::kControlBehaviorPushbutton;
  const std::wstring caption = GetCaption();
  const std::wstring* title = caption.empty() ? nullptr : &caption;
  const bp::ControlButtonContentInfo content{};
  WindowRef window = IsEmbedded() ? nullptr : parent->GetWindow();
  ApplyBounds();
  switch (GetImageButtonKind()) {
    case kKindPushButton:
      bp::CreatePushButtonControl(window, &rectangle_, title, &control_);
      break;
    case kKindIconic:
      bp::CreateUserPaneControl(window, &rectangle_, bp::kControlSupportsEmbedding, &control_);
      break;
    default:
      bp::CreateBevelButtonControl(window, &rectangle_, title, bp::kControlBevelButtonSmallBevel,
                                   behaviour, &content, &control_);
      bp::SetBevelButtonGraphicAlignment(control_, bp::kControlBevelButtonAlignCenter, 0, 0);
      break;
  }
  if (IsEmbedded()) bp::EmbedControl(control_, parent->GetControl());
  if (GetImageButtonKind() == kKindIconic) {
    InstallDrawHandler();
    UpdateTrackingRegion();
    const EventTypeSpec mouse[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                   {bp::kEventClassMouse, bp::kEventMouseUp},
                                   {bp::kEventClassMouse, bp::kEventMouseEntered},
                                   {bp::kEventClassMouse, bp::kEventMouseExited}};
    InstallWindowHandler(4, mouse);
  } else {
    const EventTypeSpec click{bp::kEventClassControl, bp::kEventControlClick};
    InstallControlHandler(1, &click);
  }
  if (control_ != nullptr) {
    bp::SetControlVisibility(control_, true, true);
    bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
  }
  Framework::Button::Create();
}

void Button::Show() {
  bp::ShowControl(control_);
  Framework::Button::Show();
}

void Button::Hide() {
  StopHoldTimer();
  bp::HideControl(control_);
  Framework::Button::Hide();
}

void Button::Enable() {
  Framework::Button::Enable();
  Refresh();
  bp::EnableControl(control_);
}

void Button::Disable() {
  StopHoldTimer();
  Framework::Button::Disable();
  Refresh();
  bp::DisableControl(control_);
}

void Button::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::Button::SetBounds(x, y, width, height);
  ApplyBounds();
  Point at = IsEmbedded() ? Point{int32_t(zero_when_unset(x)), int32_t(zero_when_unset(y))}
                          : ControlPosition();
  int64_t w = zero_when_unset(Width().Resolve());
  int64_t h = zero_when_unset(Height().Resolve());
  if (ConstrainsSquare()) {
    if (h > w) {
      at.y += static_cast<int32_t>(0.5 + double(h - w) * 0.5);
      h = w;
    } else {
      at.x += static_cast<int32_t>(0.5 + double(w - h) * 0.5);
      w = h;
    }
  }
  bp::MoveControl(control_, bp::clamp_to_int16(at.x), bp::clamp_to_int16(at.y));
  // An unset width or height only moves the control.
  if (!unset(width) && !unset(height))
    bp::SizeControl(control_, bp::clamp_to_int16(w), bp::clamp_to_int16(h));
}

void Button::Relayout() {
  Framework::Button::Relayout();
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
}

void Button::Refresh() {
  if (IsToggle() && GetImageButtonKind() != kKindIconic)
    bp::SetControlValue(control_, IsPushed() ? 1 : 0);
  if (bp::IsWindowVisible(GetWindow())) bp::HIViewSetNeedsDisplay(control_, true);
}

// ---- The hold timer -------------------------------------------------------------

void Button::StartHoldTimer() {
  if (holdSchedule_.IsRunning()) bp::RemoveEventLoopTimer(holdTimer_);
  holdTimer_ = 0;
  const uint32_t now = bp::TickCount();
  holdSchedule_.Start(now, GetHoldTime(), GetIntervalTime());
  ArmHoldTimer(holdSchedule_.TicksUntilNext(now));
}

void Button::StopHoldTimer() {
  holdSchedule_.Stop();
  if (holdTimer_ != 0) bp::RemoveEventLoopTimer(holdTimer_);
  holdTimer_ = 0;
}

void Button::ArmHoldTimer(uint32_t ticks) {
  holdTimer_ = bp::InstallEventLoopTimer(ticks / 60.0, OnHoldTimerProc, this);
}

void Button::OnHoldTimerProc(void* data) {
  auto* self = static_cast<Button*>(data);
  self->holdTimer_ = 0;
  const uint32_t now = bp::TickCount();
  while (self->holdSchedule_.TakeDue(now)) {
    self->heldThisPress_ = true;
    // Stops the schedule when the interval is 0.
    self->HandleHoldTimer();
    if (self->holdTimer_ != 0) return;  // restarted by a responder
  }
  if (self->holdSchedule_.IsRunning()) self->ArmHoldTimer(self->holdSchedule_.TicksUntilNext(now));
}

// ---- Events ------------------------------------------------------------------------

void Button::OnMouse(uint8_t phase, EventRef event) {
  switch (phase) {
    case kPhaseClick:
      HandleMouseUp();
      HandleClick();
      return;
    case kPhasePress: {
      uint32_t count = 1;
      heldThisPress_ = false;
      // The second press of a double click is no press: its release must not
      // click a second time.
      if (bp::GetEventParameter(event, bp::kEventParamClickCount, bp::typeUInt32, &count) ==
              bp::kNoErr &&
          count == 2) {
        pressed_ = false;
        HandleDoubleClick();
        return;
      }
      pressed_ = true;
      QDPoint start{};
      bp::GetGlobalMouse(&start);
      while (IsDragDrop() && bp::WaitMouseMoved(start)) {
        QDPoint now{};
        bp::GetGlobalMouse(&now);
        if (IsDragMove(now.h - start.h, now.v - start.v)) {
          HandleDrag();
          pressed_ = false;
          break;
        }
      }
      if (pressed_) HandleMouseDown();
      return;
    }
    case kPhaseRelease:
      if (pressed_) OnNativeRelease(!heldThisPress_);
      // A later release over the button must not count for a press that
      // began elsewhere.
      pressed_ = false;
      heldThisPress_ = false;
      return;
    case kPhaseCancel:
      StopHoldTimer();
      pressed_ = false;
      return;
    default:
      return;
  }
}

OSStatus Button::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassControl) return bp::kEventNotHandledErr;
  const uint32_t kind = bp::GetEventKind(event);
  if (kind >= bp::kEventControlDragEnter && kind <= bp::kEventControlDragReceive) {
    IMacObject* parent = GetParentMacObject(this);
    bp::EventTargetRef target =
        parent != nullptr ? bp::GetControlEventTarget(parent->GetControl()) : nullptr;
    return target != nullptr ? bp::SendEventToEventTarget(event, target) : bp::kEventNotHandledErr;
  }
  if (kind != bp::kEventControlClick) return bp::kEventNotHandledErr;
  ControlRef clicked = nullptr;
  QDPoint where{};
  if (bp::GetEventParameter(event, bp::kEventParamDirectObject, bp::typeControlRef, &clicked) !=
          bp::kNoErr ||
      bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where) !=
          bp::kNoErr)
    return bp::kEventNotHandledErr;
  while (bp::StillDown()) {
  }
  if (clicked == nullptr) return bp::kEventNotHandledErr;
  bp::GetWindowMouse(bp::GetControlOwner(clicked), &where);
  QDRect bounds{};
  bp::GetControlBounds(clicked, &bounds);
  const bool inside = bp::qd_rect_contains(bounds, where.h, where.v);
  const bool own = clicked == control_ && GetImageButtonKind() != kKindIconic;
  if (inside || (own && !kPushClickNeedsReleaseInside)) OnMouse(kPhaseClick, event);
  // Standard tracking goes on; it ends at once, the mouse being up.
  return bp::kEventNotHandledErr;
}

OSStatus Button::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  if (!bp::IsControlVisible(control_) || bp::GetEventClass(event) != bp::kEventClassMouse)
    return bp::kEventNotHandledErr;
  QDPoint where{};
  const uint32_t kind = bp::GetEventKind(event);
  if (kind == bp::kEventMouseEntered || kind == bp::kEventMouseExited) {
    bp::MouseTrackingRef region = nullptr;
    if (bp::GetEventParameter(event, bp::kEventParamMouseTrackingRef, bp::typeMouseTrackingRef,
                              &region) == bp::kNoErr &&
        region == trackingRegion_ && region != nullptr) {
      if (kind == bp::kEventMouseEntered)
        HandleMouseEnter();
      else
        HandleMouseLeave();
      Refresh();
    }
    return bp::kEventNotHandledErr;
  }
  // Content coordinates, as the rectangle is (SendMouseEvent gives them).
  if (bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where) !=
      bp::kNoErr)
    return bp::kEventNotHandledErr;
  const bool inside = bp::qd_rect_contains(rectangle_, where.h, where.v);
  if (kind == bp::kEventMouseDown && inside) {
    OnMouse(kPhasePress, event);
    return bp::kEventNotHandledErr;
  }
  if (kind == bp::kEventMouseUp) {
    if (inside) {
      OnMouse(kPhaseRelease, event);
      return bp::kNoErr;
    }
    // Released elsewhere: the press ends without a click.
    if (pressed_) OnMouse(kPhaseCancel, event);
  }
  return bp::kEventNotHandledErr;
}

OSStatus Button::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kNoErr;
  using Traits = Utility::DrawingTraits;
  const double width = double(rectangle_.right - rectangle_.left);
  const double height = double(rectangle_.bottom - rectangle_.top);
  context->SaveState();
  Traits* traits = GetDrawingTraits();
  const auto color = [traits](Traits::ColorRole role, uint32_t pixel) {
    const Utility::ColorARGB fallback =
        Utility::ColorARGB::FromValue(Utility::Color::FromPixel(pixel).ToARGB());
    const Utility::ColorARGB c = traits != nullptr ? traits->GetColor(role, fallback) : fallback;
    return Utility::Color(c.alpha, c.red, c.green, c.blue);
  };
  const bool gradient = traits != nullptr && traits->HasColor(Traits::kGradientOne) &&
                        !traits->HasColor(Traits::kBackground);
  if (!gradient) {
    color(Traits::kBackground, 0xFF000000).SetFillColor(context);
    context->FillRect(0, 0, width, height);
  }
  if (ShowsBorder()) {
    color(Traits::kThinBorder, 0x00989898).SetStrokeColor(context);
    context->StrokeRect(0, 0, width, height, 1.5);
  }
  context->RestoreState();
  return bp::kNoErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
