#include "app/framework/mac/LabelPeer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/mac/Color.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

using TA = Utility::TextAlignment;

int16_t to_int16(double value) {
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

bool g_logged_without_parent = false;

}  // namespace

uint32_t MergeTextStyle(uint32_t style, int16_t flag) {
  const auto bits = static_cast<uint32_t>(static_cast<uint16_t>(flag));
  if (flag > 0 && std::has_single_bit(bits))
    for (const uint32_t group :
         {uint32_t{TA::kHorizontalMask}, uint32_t{TA::kOverflowMask}, uint32_t{TA::kVerticalMask}})
      if ((bits & group) != 0) return (style & ~group) | bits;
  return style | bits;
}

Utility::ColorARGB DisabledTextGrey(float shade) {
  const auto grey =
      static_cast<uint8_t>(std::clamp(static_cast<int32_t>((1.0f - shade) * 217.0f), 0, 255));
  return {255, grey, grey, grey};
}

int16_t JustificationFor(int16_t style) {
  if ((style & TA::kHCenter) != 0) return bp::teCenter;
  if ((style & TA::kRight) != 0) return bp::teFlushRight;
  return bp::teFlushLeft;
}

Label::Label(IFrameworkObject* parent) : Framework::Label(parent) {}

Label::~Label() {
  // Handlers first, then the control, which takes its tracking area along.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
  trackingArea_ = nullptr;
}

WindowRef Label::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void Label::Create() {
  IMacObject* parent = GetParentMacObject(this);
  if (parent == nullptr) {
    if (!g_logged_without_parent)
      std::fprintf(stderr, "brushwerk: a label has no native parent and no control\n");
    g_logged_without_parent = true;
    Framework::Label::Create();
    return;
  }
  const std::wstring caption = GetCaption();
  const QDRect rect =
      RectToQDRect({X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve()});
  bp::ControlFontStyleRec style;
  style.flags = bp::kControlUseJustMask;
  style.just = bp::teFlushDefault;
  bp::CreateStaticTextControl(parent->GetWindow(), &rect, &caption, &style, &control_);
  const uint8_t multiline = (GetTextStyle() & TA::kWrap) != 0 ? 1 : 0;
  bp::SetControlData(control_, bp::kControlEntireControl, bp::kControlStaticTextIsMultilineTag, 1,
                     &multiline);
  // The truncate and ellipsis flags play no part: one line always truncates
  // at its end.
  const int16_t truncation = multiline != 0 ? -1 : bp::truncEnd;
  bp::SetControlData(control_, bp::kControlEntireControl, bp::kControlStaticTextTruncTag,
                     sizeof truncation, &truncation);
  if (IsClickable()) {
    ResetTrackingArea();
    const EventTypeSpec mouse[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                   {bp::kEventClassMouse, bp::kEventMouseUp}};
    InstallWindowHandler(2, mouse);
    const EventTypeSpec tracking[] = {
        {bp::kEventClassControl, bp::kEventControlTrackingAreaExited},
        {bp::kEventClassControl, bp::kEventControlTrackingAreaEntered}};
    InstallControlHandler(2, tracking);
  }
  if (IsEnabled())
    Enable();
  else
    Disable();
  // An unset or negative size comes out as 0: no size of its own.
  const float size = FontSize().Resolve();
  ApplyFontSize(size > 0 ? to_int16(std::trunc(size)) : int16_t{0});
  ApplyJustification(static_cast<int16_t>(GetTextStyle() & 0xFFFF));
  Framework::Label::Create();
}

void Label::ResetTrackingArea() {
  if (trackingArea_ != nullptr) bp::HIViewDisposeTrackingArea(trackingArea_);
  trackingArea_ = nullptr;
  bp::HIViewNewTrackingArea(control_, nullptr, 0, &trackingArea_);
}

void Label::ApplyFontSize(int16_t size) {
  bp::ControlFontStyleRec style;
  bp::GetControlData(control_, bp::kControlEntireControl, bp::kControlFontStyleTag, sizeof style,
                     &style, nullptr);
  style.flags |= bp::kControlUseSizeMask;
  style.size = size;
  bp::SetControlFontStyle(control_, &style);
}

void Label::ApplyJustification(int16_t textStyle) {
  bp::ControlFontStyleRec style;
  bp::GetControlData(control_, bp::kControlEntireControl, bp::kControlFontStyleTag, sizeof style,
                     &style, nullptr);
  style.flags |= bp::kControlUseJustMask;
  style.just = JustificationFor(textStyle);
  bp::SetControlFontStyle(control_, &style);
}

void Label::ApplyTextColor(const Utility::ColorARGB& color) {
  bp::ControlFontStyleRec style;
  bp::GetControlData(control_, bp::kControlEntireControl, bp::kControlFontStyleTag, sizeof style,
                     &style, nullptr);
  style.flags |= bp::kControlUseForeColorMask;
  style.foreColor = Utility::Color(color.alpha, color.red, color.green, color.blue).ToRGBColor();
  bp::SetControlFontStyle(control_, &style);
}

void Label::Enable() {
  Object::Enable();
  Utility::DrawingTraits* traits = GetDrawingTraits();
  const Utility::ColorARGB black{255, 0, 0, 0};
  Utility::ColorARGB color = traits->GetColor(Utility::DrawingTraits::kForeground, black);
  if (GetLookState() == kLookHighlighted)
    color = traits->GetColor(Utility::DrawingTraits::kHotTrack, color);
  else if (GetLookState() == kLookPressed)
    color = traits->GetColor(Utility::DrawingTraits::kSelected, color);
  ApplyTextColor(color);
  bp::EnableControl(control_);
}

void Label::Disable() {
  Object::Disable();
  ApplyTextColor(GetDrawingTraits()->GetColor(Utility::DrawingTraits::kDisabled,
                                              DisabledTextGrey(GetDisabledShadeValue())));
  bp::DisableControl(control_);
}

void Label::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  // In 64 bits, an unset coordinate counting as 0, so nothing wraps.
  const int64_t px = int64_t{Utility::ZeroWhenUnset(X().Resolve())} + origin.x;
  const int64_t py = int64_t{Utility::ZeroWhenUnset(Y().Resolve())} + origin.y;
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) {
    bp::MoveControl(control_, bp::clamp_to_int16(px), bp::clamp_to_int16(py));
    return;
  }
  const QDRect rect = bp::qd_rect(px, py, Width().Resolve(), Height().Resolve());
  bp::SetControlBounds(control_, &rect);
}

Utility::Size Label::GetCaptionSize() {
  const int16_t size = control_ != nullptr ? control_->font_style.size : int16_t{0};
  Utility::Size measured{0, 0};
  bp::GetThemeTextDimensions(GetCaption(), size, &measured.x, &measured.y);
  return measured;
}

void Label::SetCaption(const std::wstring& text) {
  Object::SetCaption(text);
  const std::wstring shown = GetCaption();
  const std::wstring* reference = &shown;
  // The tag's data is the text's address (the control copies the text), so
  // the size is that of the pointer.
  constexpr size_t kReferenceSize =
      sizeof(const std::wstring*);  // NOLINT(bugprone-sizeof-expression)
  bp::SetControlData(control_, bp::kControlEntireControl, bp::kControlStaticTextCFStringTag,
                     kReferenceSize, &reference);
  bp::DrawControls(GetWindow());
}

void Label::SetFont(int32_t size, uint16_t style) {
  if (size > 0) {
    FontSize().Set(static_cast<float>(size));
    ApplyFontSize(to_int16(size));
  }
  if (style != 0) {
    // The merged word has a bit in every group it keeps, so Object's
    // group-wise replacement stores it as it is.
    SetTextStyle(MergeTextStyle(GetTextStyle(), static_cast<int16_t>(style)));
    ApplyJustification(static_cast<int16_t>(style));
  }
}

void Label::RefreshAppearance() {
  if (IsEnabled())
    Enable();
  else
    Disable();
  if (bp::IsWindowVisible(GetWindow())) bp::HIViewSetNeedsDisplay(control_, true);
}

void Label::AddToFocusCount() {
  // Looked up at each click rather than kept: the source may be replaced
  // (and tests reset the collection) while the label lives.
  auto* count =
      dynamic_cast<DataBinding::TypedDataSource<int32_t>*>(DataBinding::FindOrCreateDataSource(
          DataBinding::GetDataSourceCollection(), DataBinding::kSourcePaintingFocusCount));
  if (count != nullptr) count->SetValue(count->GetValue() + 1);
}

OSStatus Label::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  if (!bp::IsControlVisible(control_) || bp::GetEventClass(event) != bp::kEventClassMouse)
    return bp::kEventNotHandledErr;
  const uint32_t kind = bp::GetEventKind(event);
  if (kind == bp::kEventMouseUp && pointerInside_) {
    if (!RetainsFocus()) AddToFocusCount();
    HandleMouseUp();
    HandleClick();
    return bp::kNoErr;
  }
  if (kind == bp::kEventMouseDown && pointerInside_) HandleMouseDown();
  return bp::kEventNotHandledErr;
}

OSStatus Label::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassControl) return bp::kEventNotHandledErr;
  const uint32_t kind = bp::GetEventKind(event);
  if (kind == bp::kEventControlTrackingAreaExited) {
    pointerInside_ = false;
    HandleMouseLeave();
    RefreshAppearance();
  } else if (kind == bp::kEventControlTrackingAreaEntered) {
    pointerInside_ = true;
    HandleMouseEnter();
    RefreshAppearance();
  }
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
