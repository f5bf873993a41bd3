#include "app/framework/mac/PalettePeer.h"

#include "app/databinding/FeatureSwitches.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/mac/Color.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace palette_detail {

constexpr double kAutoHideSeconds = 0.1;

// The top left corner of the main screen, less the menu bar unless the
// application runs full screen; asked afresh each time.
Point screen_origin() {
  const auto& displays = bp::Displays();
  if (displays.empty()) return {0, 0};
  const bp::DisplayInfo& main = displays[static_cast<size_t>(bp::MainDisplayIndex())];
  const bp::RegionRect& area = IsFeatureEnabled("FullScreenMode") ? main.bounds : main.work_area;
  return {area.left, area.top};
}

bp::cg::ColorComponents components(const Utility::Color& c) {
  return {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0};
}

}  // namespace palette_detail

Palette::~Palette() {
  StopAutoHideTimer();
  RemoveHandlers();
  if (window_ != nullptr) bp::DisposeWindow(window_);
  window_ = nullptr;
}

bool Palette::IsChildPalette() {
  return GetDock() != 0 || GetWindowStyle().Has(WindowStyle::kForceChild);
}

void Palette::Create() {
  Relayout();
  const int32_t x = Utility::ZeroWhenUnset(X().Resolve());
  const int32_t y = Utility::ZeroWhenUnset(Y().Resolve());
  const int32_t w = Utility::ZeroWhenUnset(Width().Resolve());
  const int32_t h = Utility::ZeroWhenUnset(Height().Resolve());
  const WindowStyle& style = GetWindowStyle();
  QDRect bounds = bp::qd_rect(x, y, w, h);
  uint32_t attributes = bp::kWindowCompositingAttribute | bp::kWindowHideOnSuspendAttribute |
                        bp::kWindowStandardHandlerAttribute;
  if (IsChildPalette()) {
    const Point origin = palette_detail::screen_origin();
    bounds = bp::qd_rect(int64_t(x) + origin.x, int64_t(y) + origin.y, w, h);
    attributes |= bp::kWindowNoTitleBarAttribute | bp::kWindowNoShadowAttribute;
  } else {
    attributes |= style.Has(WindowStyle::kCaption) ? bp::kWindowCloseBoxAttribute
                                                   : bp::kWindowNoTitleBarAttribute;
  }
  if (bp::CreateNewWindow(bp::kFloatingWindowClass, attributes, &bounds, &window_) != bp::kNoErr)
    window_ = nullptr;
  if (window_ != nullptr) {
    bp::SetThemeWindowBackground(window_, bp::kThemeBrushDialogBackgroundActive, true);
    bp::SetWindowTitleWithCFString(window_, WStringToCFString(GetCaption()));
    // The close box is taken here too: the standard handling would end the
    // window that the palette goes on using. Every palette hears its bounds
    // change, resizable or not: a title-bar drag moves any of them, and
    // lengths left at the old place would move it back at the next layout.
    const EventTypeSpec events[] = {{bp::kEventClassMouse, bp::kEventMouseMoved},
                                    {bp::kEventClassMouse, bp::kEventMouseDown},
                                    {bp::kEventClassMouse, bp::kEventMouseDragged},
                                    {bp::kEventClassWindow, bp::kEventWindowClose},
                                    {bp::kEventClassWindow, bp::kEventWindowBoundsChanged}};
    InstallWindowHandler(5, events);
    if (style.Has(WindowStyle::kResize))
      bp::ChangeWindowAttributes(window_,
                                 bp::kWindowResizableAttribute | bp::kWindowLiveResizeAttribute, 0);
    CreateHIView(window_, {0, 0, w, h});
  }
  Framework::Palette::Create();
}

void Palette::Relayout() {
  Framework::Palette::Relayout();
  if (window_ == nullptr) return;
  int64_t x = Utility::ZeroWhenUnset(X().Resolve());
  int64_t y = Utility::ZeroWhenUnset(Y().Resolve());
  if (IsChildPalette()) {
    const Point origin = palette_detail::screen_origin();
    x += origin.x;
    y += origin.y;
  }
  const QDRect at = bp::qd_rect(x, y, 0, 0);
  bp::MoveWindow(window_, at.left, at.top, false);
}

void Palette::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::Palette::SetBounds(x, y, width, height);
  if (window_ == nullptr) return;
  const QDRect at = bp::qd_rect(Utility::ZeroWhenUnset(X().Resolve()),
                                Utility::ZeroWhenUnset(Y().Resolve()), 0, 0);
  bp::MoveWindow(window_, at.left, at.top, false);
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) return;
  const int32_t w = Utility::ZeroWhenUnset(Width().Resolve());
  const int32_t h = Utility::ZeroWhenUnset(Height().Resolve());
  const QDRect size = bp::qd_rect(0, 0, w, h);
  bp::SizeWindow(window_, size.right, size.bottom, true);
  bp::HIViewSetFrame(GetHIView(), RectToCGRect({0, 0, w, h}));
  Refresh();
}

void Palette::Refresh() {
  if (window_ != nullptr) bp::HIViewSetNeedsDisplay(GetHIView(), true);
}

void Palette::OnNotify(const std::string& name, NotifyArguments& arguments) {
  if (name == "application-refresh") Refresh();
  Framework::Palette::OnNotify(name, arguments);
}

void Palette::Show() {
  Framework::Palette::Show();
  if (window_ != nullptr) bp::ShowWindow(window_);
  if (!GetWindowStyle().Has(WindowStyle::kAutoHide)) return;
  StopAutoHideTimer();
  // The count at opening is the one later ticks compare with.
  HasFocusCountChanged();
  autoHideTimer_ = bp::InstallEventLoopTimer(palette_detail::kAutoHideSeconds,
                                             &Palette::AutoHideTimerProc, this);
  if (window_ != nullptr) bp::SelectWindow(window_);
}

void Palette::Hide() {
  if (window_ != nullptr) bp::HideWindow(window_);
  StopAutoHideTimer();
  // The framework's flag and its visibility notice follow the window, so
  // menus and toggles never take a hidden palette for a shown one.
  if (IsVisible()) Framework::Palette::Hide();
}

void Palette::StopAutoHideTimer() {
  if (autoHideTimer_ != 0) bp::RemoveEventLoopTimer(autoHideTimer_);
  autoHideTimer_ = 0;
}

void Palette::AutoHideTimerProc(void* data) {
  auto* self = static_cast<Palette*>(data);
  if (self == nullptr) return;
  // The toolbox timer fires once: the next tick is set up before acting,
  // and hiding removes it again.
  self->autoHideTimer_ = bp::InstallEventLoopTimer(palette_detail::kAutoHideSeconds,
                                                   &Palette::AutoHideTimerProc, self);
  if (bp::GetFrontWindowOfClass(bp::kFloatingWindowClass, true) != self->window_ ||
      self->HasFocusCountChanged())
    self->AutoHide();
}

OSStatus Palette::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  const uint32_t event_class = bp::GetEventClass(event);
  const uint32_t kind = bp::GetEventKind(event);
  if (event_class == bp::kEventClassWindow && kind == bp::kEventWindowClose) {
    if (GetWindowStyle().Has(WindowStyle::kAutoHide))
      AutoHide();
    else
      Hide();
    return bp::kNoErr;
  }
  if (event_class == bp::kEventClassWindow && kind == bp::kEventWindowBoundsChanged) {
    QDRect bounds{};
    if (bp::GetEventParameter(event, bp::kEventParamCurrentBounds, bp::typeQDRectangle, &bounds) ==
        bp::kNoErr) {
      // The event's bounds are global; a child palette's lengths are taken
      // from the screen origin, which Relayout adds again.
      Point origin{0, 0};
      if (IsChildPalette()) origin = palette_detail::screen_origin();
      X().Set(int32_t(bounds.left) - origin.x);
      Y().Set(int32_t(bounds.top) - origin.y);
      Width().Set(int32_t(bounds.right) - bounds.left);
      Height().Set(int32_t(bounds.bottom) - bounds.top);
      LayoutChildren();
    }
    return bp::kEventNotHandledErr;
  }
  if (event_class != bp::kEventClassMouse) return bp::kEventNotHandledErr;
  if (kind == bp::kEventMouseMoved) {
    bp::SetCurrentCursor(-1, bp::StandardArrowCursor());
  } else if (kind == bp::kEventMouseDown) {
    bp::SendEventToEventTargetWithOptions(event, bp::GetApplicationEventTarget(),
                                          bp::kEventTargetDontPropagate);
  } else if (kind == bp::kEventMouseDragged && GetWindowStyle().Has(WindowStyle::kMoveable)) {
    QDPoint delta{};
    if (bp::GetEventParameter(event, bp::kEventParamMouseDelta, bp::typeQDPoint, &delta) ==
        bp::kNoErr) {
      SetPosition(static_cast<int32_t>(int64_t(X().Resolve()) + delta.h),
                  static_cast<int32_t>(int64_t(Y().Resolve()) + delta.v));
      Relayout();
    }
  }
  return bp::kEventNotHandledErr;
}

OSStatus Palette::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kEventNotHandledErr;
  using Traits = Utility::DrawingTraits;
  const double w = Utility::ZeroWhenUnset(Width().Resolve());
  const double h = Utility::ZeroWhenUnset(Height().Resolve());
  Traits* traits = GetDrawingTraits();
  context->SaveState();
  const Utility::ColorARGB none{0, 0, 0, 0};
  const Utility::ColorARGB bg = traits->GetColor(Traits::kBackground, none);
  if (bg.alpha != 0) {
    Utility::Color(bg.alpha, bg.red, bg.green, bg.blue).SetFillColor(context);
    context->FillRect(0, 0, w, h);
  }
  if (traits->HasColor(Traits::kGradientOne)) {
    const Utility::Color one = Utility::TraitsColor(traits, Traits::kGradientOne, 0xFF000000);
    const Utility::Color two = Utility::TraitsColor(traits, Traits::kGradientTwo, 0xFFFFFFFF);
    context->SaveState();
    context->ClipToRect(0, 0, w, h);
    context->DrawLinearGradient(palette_detail::components(one), palette_detail::components(two), 0,
                                0, 0, h);
    context->RestoreState();
  }
  const WindowStyle& style = GetWindowStyle();
  const double lw = style.Has(WindowStyle::kThick) ? 3 : 1;
  context->SetLineWidth(lw);
  Utility::TraitsColor(traits, Traits::kDisabled, 0x00000000).SetStrokeColor(context);
  if (style.Has(WindowStyle::kBottom)) context->StrokeLineSegments({0, h - lw, w, h - lw});
  if (style.Has(WindowStyle::kTop)) context->StrokeLineSegments({0, 0, w, 0});
  if (style.Has(WindowStyle::kLeft)) context->StrokeLineSegments({0, 0, 0, h});
  if (style.Has(WindowStyle::kRight)) context->StrokeLineSegments({w - lw, 0, w - lw, h});
  context->RestoreState();
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
