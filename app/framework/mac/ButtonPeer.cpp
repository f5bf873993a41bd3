#include "app/framework/mac/ButtonPeer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/framework/DrawingRoutines.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/widgets/Badge.h"
#include "platform/os/clock.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

size_t g_without_native_parent = 0;

// 'QZPC', the tracking regions of buttons.
constexpr bp::MouseTrackingRegionID kTrackingRegionID{0x515A5043, 5};

}  // namespace

namespace button_peer_detail {

constexpr double kListItemCornerRadius = 5;

bp::cg::ColorComponents components(const Utility::Color& c) {
  return {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0};
}

// A bitmap in the toolbox's orientation (y up, the first row at the top
// of the picture it becomes), clipped to the rounded rectangle over it.
void begin_rounded_bitmap(bp::cg::Context& bitmap) {
  bitmap.Translate(0, bitmap.Height());
  bitmap.Scale(1, -1);
  Utility::AddRoundedRectPath(bitmap, 0, 0, bitmap.Width(), bitmap.Height(), kListItemCornerRadius,
                              kListItemCornerRadius);
  bitmap.ClipToPath();
}

Utility::NativePicture* picture_of(const bp::cg::Context& bitmap) {
  bp::cg::ArgbImage image = bitmap.CopyImage();
  if (image.IsEmpty()) return nullptr;
  return Utility::NativePicture::FromImage(image);
}

}  // namespace button_peer_detail

namespace bpd = button_peer_detail;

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
    return Point{Utility::ZeroWhenUnset(X().Resolve()), Utility::ZeroWhenUnset(Y().Resolve())};
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  return Point{int32_t(int64_t{Utility::ZeroWhenUnset(X().Resolve())} + origin.x),
               int32_t(int64_t{Utility::ZeroWhenUnset(Y().Resolve())} + origin.y)};
}

void Button::ApplyBounds() {
  // The framework's ApplyBounds (which fits the pictures and lays out the
  // badge) calls SetBounds, which applies the bounds again: that inner
  // call only computes the rectangle.
  if (!applyingFrameworkBounds_) {
    applyingFrameworkBounds_ = true;
    Framework::Button::ApplyBounds();
    applyingFrameworkBounds_ = false;
  }
  IFrameworkObject* parent = GetParent();
  if (parent == nullptr) return;
  const Point at = ControlPosition();
  int64_t width = Utility::ZeroWhenUnset(Width().Resolve());
  int64_t height = Utility::ZeroWhenUnset(Height().Resolve());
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
  LoadMainImage();
  bp::ControlButtonContentInfo content{};
  Utility::NativePicture* picture = GetMainPicture();
  if (GetImageButtonKind() != kKindIconic && picture != nullptr && picture->IsValid())
    content = {bp::kControlContentCGImageRef, picture->GetImage()};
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
  Point at = IsEmbedded() ? Point{Utility::ZeroWhenUnset(x), Utility::ZeroWhenUnset(y)}
                          : ControlPosition();
  int64_t w = Utility::ZeroWhenUnset(Width().Resolve());
  int64_t h = Utility::ZeroWhenUnset(Height().Resolve());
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
  // An unset width or height only moves the control. The tinted underlay
  // is made for one size: a new size makes it again.
  if (width != Utility::kUnsetLength && height != Utility::kUnsetLength) {
    QDRect before{};
    bp::GetControlBounds(control_, &before);
    if (control_ == nullptr || before.right - before.left != bp::clamp_to_int16(w) ||
        before.bottom - before.top != bp::clamp_to_int16(h))
      tintedUnderlay_.reset();
    bp::SizeControl(control_, bp::clamp_to_int16(w), bp::clamp_to_int16(h));
  }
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
  if ((inside || (own && !kPushClickNeedsReleaseInside)) && !RouteToBadge(where))
    OnMouse(kPhaseClick, event);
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
    if (!RouteToBadge(where)) OnMouse(kPhasePress, event);
    return bp::kEventNotHandledErr;
  }
  if (kind == bp::kEventMouseUp) {
    if (inside && HitsBadge(where)) {
      // The badge took its click at the press; a press of the button that
      // ends on the badge is no click of the button.
      if (pressed_) OnMouse(kPhaseCancel, event);
      return bp::kNoErr;
    }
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
  const uint8_t state = GetVisualState();
  const float scale = GetImageScale();
  context->SaveState();
  Traits* traits = GetDrawingTraits();
  const bool gradient = traits != nullptr && traits->HasColor(Traits::kGradientOne) &&
                        !traits->HasColor(Traits::kBackground);
  if (!gradient) {
    Utility::TraitsColor(traits, Traits::kBackground, 0xFF000000).SetFillColor(context);
    context->FillRect(0, 0, width, height);
  }
  const Utility::NativePicture* underlay = GetUnderlayPicture();
  if (underlay != nullptr && underlay->IsValid())
    DrawImage(context, TintedUnderlay(), GetImageAlign(), 0, scale);
  if (DrawsBackground() && IsEnabled())
    DrawImage(context, GetBackgroundPicture(state),
              GetImageAlign() == kAlignSizeToFit ? kAlignCenterScale : kAlignCenter, 0, scale);
  Utility::NativePicture* main = GetMainPicture();
  const bool hasMain = main != nullptr && main->IsValid();
  Utility::NativePicture* disabled = IsEnabled() || !hasMain ? nullptr : GetDisabledPicture();
  const bool hasDisabled = disabled != nullptr && disabled->IsValid();
  if (IsEnabled() || !hasDisabled || listItem_) {
    if (hasMain) {
      Utility::NativePicture* shown = listItem_ ? GetListItemImage(state) : nullptr;
      if (shown == nullptr) shown = GetTintedPicture(state);
      DrawImage(context, shown, GetImageAlign(), 0, scale);
    }
  } else {
    DrawImage(context, disabled, GetImageAlign(), 0, scale);
  }
  const std::wstring caption = GetCaption();
  if (!caption.empty()) {
    // The caption's box: right of the picture, from a third of the height
    // down; one line, cut at the box.
    const double left = hasMain ? main->GetWidth() : 0;
    context->SaveState();
    context->ClipToRect(left, 0, width - left, height);
    bp::draw_theme_text_line(context, caption, 0, left, std::floor(height / 3),
                             bp::cg::ColorComponents{0, 0, 0, 1});
    context->RestoreState();
  }
  if (HasOverlay())
    DrawImage(context, GetOverlayPicture(IsEnabled() ? state : uint8_t(kStateKeep)),
              GetOverlayAlign(), 0, GetOverlayScale());
  Utility::NativePicture* overlay = GetOverlayImage();
  if (overlay != nullptr && overlay->IsValid()) {
    if (HasOverlayBackground())
      DrawImage(context, OverlayBackground(state), kAlignSizeToFit, 0, scale);
    DrawImage(context, overlay, kAlignSizeToFit, 0, scale);
  }
  if (Badge* badge = GetBadge())
    DrawImage(context, badge->GetMainPicture(), badge->GetImageAlign(), float(badge->GetOffset()),
              1.0f);
  if (ShowsBorder()) {
    Utility::TraitsColor(traits, Traits::kThinBorder, 0x00989898).SetStrokeColor(context);
    context->StrokeRect(0, 0, width, height, 1.5);
  }
  context->RestoreState();
  return bp::kNoErr;
}

void Button::DrawImage(CGContextRef context, Utility::NativePicture* picture, uint8_t align,
                       float inset, float scale) {
  if (picture == nullptr || !picture->IsValid()) return;
  const Utility::NativePicture* main = GetMainPicture();
  Utility::Size mainSize{0, 0};
  const bool hasMain = main != nullptr && main->IsValid();
  if (hasMain) mainSize = Utility::Size{main->GetWidth(), main->GetHeight()};
  const Placement p =
      ComputeImagePlacement(align, inset, float(picture->GetWidth()), float(picture->GetHeight()),
                            scale, hasMain ? &mainSize : nullptr);
  context->SaveState();
  // Placements are measured upwards from the bottom edge.
  context->Translate(0, double(rectangle_.bottom - rectangle_.top));
  context->Scale(1, -1);
  context->DrawImage(*picture->GetImage(), p.x - p.shiftX, p.y - p.shiftY, p.width + 2 * p.shiftX,
                     p.height + 2 * p.shiftY);
  context->RestoreState();
}

Utility::NativePicture* Button::TintedUnderlay() {
  if (tintedUnderlay_ == nullptr) {
    const Utility::NativePicture* underlay = GetUnderlayPicture();
    if (underlay == nullptr || !underlay->IsValid()) return nullptr;
    const Utility::Color tint =
        Utility::TraitsColor(GetDrawingTraits(), Utility::DrawingTraits::kForeground, 0xFF000000);
    const uint32_t rgb = tint.ToARGB() & 0x00FFFFFF;
    tintedUnderlay_.reset(underlay->CreateTinted(rgb));
  }
  return tintedUnderlay_.get();
}

Utility::NativePicture* Button::OverlayBackground(uint8_t state) {
  if (state == kStateNormal || state >= kStateKeep) return nullptr;
  const size_t slot = state == kStateHover ? 0 : 1;
  if (overlayBackgrounds_[slot] == nullptr) {
    const Utility::NativePicture* overlay = GetOverlayImage();
    if (overlay == nullptr || !overlay->IsValid()) return nullptr;
    overlayBackgrounds_[slot].reset(slot == 0 ? overlay->CreateBlueGlow()
                                              : overlay->CreateOrangeGlow());
  }
  return overlayBackgrounds_[slot].get();
}

// ---- Pictures ------------------------------------------------------------------

Utility::Size Button::GetCaptionSize() {
  Utility::Size size{GetThemeTextSize(GetCaption()).x + GetNormalHeight(), GetNormalHeight()};
  if ((GetTextStyle() & 0x40) != 0 && size.x < GetNormalWidth()) size.x = GetNormalWidth();
  return size;
}

Button::Rect Button::GetScreenBounds() {
  QDRect bounds{};
  if (control_ == nullptr) return GetBounds();
  bp::GetControlBounds(control_, &bounds);
  QDRect content{};
  bp::GetWindowBounds(bp::GetControlOwner(control_), bp::kWindowContentRgn, &content);
  return Rect{int32_t(bounds.left) + content.left, int32_t(bounds.top) + content.top,
              int32_t(bounds.right) - bounds.left, int32_t(bounds.bottom) - bounds.top};
}

void Button::UpdateNativeImage() {
  for (auto& glow : overlayBackgrounds_) glow.reset();
  Utility::NativePicture* picture = GetMainPicture();
  if (picture != nullptr && picture->IsValid()) {
    Utility::NativePicture* shown = picture;
    if (!IsEnabled()) {
      Utility::NativePicture* disabled = GetDisabledPicture();
      if (disabled != nullptr && disabled->IsValid()) shown = disabled;
    }
    const bp::ControlButtonContentInfo content{bp::kControlContentCGImageRef, shown->GetImage()};
    if (GetImageButtonKind() != kKindIconic && GetImageButtonKind() != kKindPushButton)
      bp::SetBevelButtonContentInfo(control_, &content);
  }
  Refresh();
}

Utility::NativePicture* Button::MakeRoundedImage(const Utility::NativePicture* picture) {
  if (picture == nullptr || !picture->IsValid()) return nullptr;
  const int32_t width = rectangle_.right - rectangle_.left;
  const int32_t height = rectangle_.bottom - rectangle_.top;
  std::unique_ptr<Utility::NativePicture> cut(
      Utility::NativePicture::CropCentered(picture, width, height));
  if (cut == nullptr || !cut->IsValid()) return nullptr;
  bp::cg::Context bitmap(cut->GetWidth(), cut->GetHeight());
  if (!bitmap.IsValid()) return nullptr;
  bpd::begin_rounded_bitmap(bitmap);
  bitmap.DrawImage(*cut->GetImage(), 0, 0, bitmap.Width(), bitmap.Height());
  return bpd::picture_of(bitmap);
}

void Button::BuildListItemImages() {
  listItem_ = true;
  for (auto& picture : listItemPictures_) picture.reset();
  Utility::NativePicture* picture = GetTintedPicture(kStateNormal);
  if (picture == nullptr || !picture->IsValid()) return;
  const int32_t w = rectangle_.right - rectangle_.left;
  const int32_t h = rectangle_.bottom - rectangle_.top;
  if (w < 1 || h < 1) return;
  const double s = GetDisplayScale();
  std::unique_ptr<Utility::NativePicture> made;
  const Utility::NativePicture* source = picture;
  if (GetImageCrop() == kCropLargestSquare) {
    const int32_t side = std::min(picture->GetWidth(), picture->GetHeight());
    made.reset(Utility::NativePicture::CropCentered(picture, side, side));
    source = made.get();
  } else if (GetImageCrop() == kCropToCenter) {
    made.reset(MakeRoundedImage(picture));
    source = made.get();
  }
  if (source == nullptr || !source->IsValid()) return;
  const double inset = std::floor(3 * s + 0.99);
  double boxX = inset, boxY = inset, boxW = w - 2 * inset, boxH = h - 2 * inset;
  const double pw = source->GetWidth(), ph = source->GetHeight();
  // The longer side fills the box; the other keeps the proportions and is
  // centred in the bitmap.
  if (pw > ph) {
    boxH = boxW * ph / pw;
    boxY = (h - boxH) / 2;
  } else if (ph > pw) {
    boxW = boxH * pw / ph;
    boxX = (w - boxW) / 2;
  }
  struct Border {
    Utility::DrawingTraits::ColorRole role;
    uint32_t pixel;
    double width;
  };
  const Border borders[3] = {
      {Utility::DrawingTraits::kHotTrack, 0x00EE9A00, std::floor(2 * s + 0.99)},
      {Utility::DrawingTraits::kSelected, 0x006CA6CD, std::floor(3 * s + 0.99)},
      {Utility::DrawingTraits::kThinBorder, 0x008B8989, std::floor(s + 0.99)}};
  for (size_t i = 0; i < 3; ++i) {
    bp::cg::Context bitmap(w, h);
    if (!bitmap.IsValid()) continue;
    bpd::begin_rounded_bitmap(bitmap);
    bitmap.DrawImage(*source->GetImage(), boxX, boxY, boxW, boxH);
    Utility::AddRoundedRectPath(bitmap, 0, 0, w, h, bpd::kListItemCornerRadius,
                                bpd::kListItemCornerRadius);
    bitmap.StrokePath(bpd::components(Utility::TraitsColor(GetDrawingTraits(), borders[i].role,
                                                           borders[i].pixel)),
                      borders[i].width);
    listItemPictures_[i].reset(bpd::picture_of(bitmap));
  }
}

Utility::NativePicture* Button::GetListItemImage(uint8_t state) const {
  const size_t slot = state == kStateHover                              ? 0
                      : state == kStatePushed || state == kStatePressed ? 1
                                                                        : 2;
  return listItemPictures_[slot].get();
}

bool Button::HitsBadge(QDPoint where) {
  Badge* badge = GetBadge();
  const Utility::NativePicture* picture = badge != nullptr ? badge->GetMainPicture() : nullptr;
  if (picture == nullptr || !picture->IsValid()) return false;
  const int64_t bw = picture->GetWidth(), bh = picture->GetHeight(), d = badge->GetOffset();
  switch (badge->GetImageAlign()) {
    case kAlignRight:
      return where.h > rectangle_.right - bw - d;
    case kAlignTopRight:
      return where.h > rectangle_.right - bw - d && where.v < rectangle_.top + bh + d;
    case kAlignTopLeft:
      return where.h < rectangle_.left + bw + d && where.v < rectangle_.top + bh + d;
    default:
      return false;
  }
}

bool Button::RouteToBadge(QDPoint where) {
  if (!HitsBadge(where)) return false;
  GetBadge()->HandleNativeEvent(1);
  return true;
}

void Button::EnableDragTracking() {
  if (!IsEmbedded()) return;
  const EventTypeSpec drags[] = {{bp::kEventClassControl, bp::kEventControlDragEnter},
                                 {bp::kEventClassControl, bp::kEventControlDragLeave},
                                 {bp::kEventClassControl, bp::kEventControlDragWithin},
                                 {bp::kEventClassControl, bp::kEventControlDragReceive}};
  InstallControlHandler(4, drags);
  WindowRef window = GetWindow();
  bp::SetAutomaticControlDragTrackingEnabledForWindow(window, true);
  if (bp::IsAutomaticControlDragTrackingEnabledForWindow(window))
    bp::SetControlDragTrackingEnabled(control_, true);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
