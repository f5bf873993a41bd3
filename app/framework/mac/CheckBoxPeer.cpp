#include "app/framework/mac/CheckBoxPeer.h"

#include <cstdio>

#include "platform/toolbox/theme.h"

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

// The object's own x, y (not yet offset by the parent) and its size.
QDRect native_rect(Object& object) {
  return RectToQDRect(Utility::Rect{object.X().Resolve(), object.Y().Resolve(),
                                    object.Width().Resolve(), object.Height().Resolve()});
}

WindowRef parent_window(IFrameworkObject* object) {
  IMacObject* parent = GetParentMacObject(object);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void note_no_native_parent() {
  static bool noted = false;
  if (!noted) std::fprintf(stderr, "brushwerk: a check box or radio button has no native parent\n");
  noted = true;
}

const EventTypeSpec kAutoToggle{bp::kEventClassControl, bp::kEventControlGetAutoToggleValue};

void apply_style(ControlRef control, uint8_t style) {
  if (style == Object::kStyleSmall) {
    bp::ControlFontStyleRec font;
    font.flags = bp::kControlUseFontMask;
    font.font = bp::kControlFontSmallSystemFont;
    bp::SetControlFontStyle(control, &font);
  }
}

void apply_size(ControlRef control, uint8_t style) {
  const int16_t size = ControlSizeForStyle(style);
  bp::SetControlData(control, bp::kControlEntireControl, bp::kControlSizeTag, sizeof(size), &size);
}

// Both peers: to the object's place in the window, and sized unless the
// width or height is unset. Computed in 64 bits, so an unset x or y is 0
// rather than a wrapped sum.
void place(Object& object, ControlRef control, int32_t width, int32_t height) {
  IFrameworkObject* parent = object.GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  bp::MoveControl(
      control, bp::clamp_to_int16(int64_t{Utility::ZeroWhenUnset(object.X().Resolve())} + origin.x),
      bp::clamp_to_int16(int64_t{Utility::ZeroWhenUnset(object.Y().Resolve())} + origin.y));
  if (width != Utility::kUnsetLength && height != Utility::kUnsetLength)
    bp::SizeControl(control, bp::clamp_to_int16(Utility::ZeroWhenUnset(object.Width().Resolve())),
                    bp::clamp_to_int16(Utility::ZeroWhenUnset(object.Height().Resolve())));
}

}  // namespace

int16_t ControlSizeForStyle(uint8_t style) {
  switch (style) {
    case Object::kStyleMini:
      return bp::kControlSizeMini;
    case Object::kStyleSmall:
      return bp::kControlSizeSmall;
    default:
      return bp::kControlSizeNormal;
  }
}

// ---- Check box ------------------------------------------------------------------

CheckBox::~CheckBox() {
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef CheckBox::GetWindow() {
  return parent_window(this);
}

void CheckBox::Create() {
  WindowRef window = GetWindow();
  if (window == nullptr) {
    note_no_native_parent();
  } else {
    const QDRect rect = native_rect(*this);
    const std::wstring title = GetCaption();
    bp::CreateCheckBoxControl(window, &rect, &title, 0, true, &control_);
    InstallControlHandler(1, &kAutoToggle);
    apply_style(control_, GetStyle());
    apply_size(control_, GetStyle());
    bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
    bp::SetControlVisibility(control_, true, true);
  }
  Framework::CheckBox::Create();
}

void CheckBox::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::CheckBox::SetBounds(x, y, width, height);
  place(*this, control_, width, height);
}

void CheckBox::OnDataSourceChanged(db::IDataSource* source) {
  auto* state = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (state != nullptr && control_ != nullptr) bp::SetControlValue(control_, state->GetValue());
}

void CheckBox::OnEnabledSourceChanged(db::IDataSource* source) {
  Framework::CheckBox::OnEnabledSourceChanged(source);
  if (IsEnabled())
    bp::ActivateControl(control_);
  else
    bp::DeactivateControl(control_);
}

void CheckBox::Show() {
  Framework::CheckBox::Show();
  bp::ShowControl(control_);
}

void CheckBox::Hide() {
  Framework::CheckBox::Hide();
  bp::HideControl(control_);
}

void CheckBox::Enable() {
  Framework::CheckBox::Enable();
  bp::ActivateControl(control_);
}

void CheckBox::Disable() {
  Framework::CheckBox::Disable();
  bp::DeactivateControl(control_);
}

Utility::Size CheckBox::GetCaptionSize() {
  Utility::Size size = GetThemeTextSize(GetCaption());
  int32_t boxWidth = 0, boxHeight = 0;
  bp::GetThemeMetric(bp::kThemeMetricCheckBoxWidth, &boxWidth);
  bp::GetThemeMetric(bp::kThemeMetricCheckBoxHeight, &boxHeight);
  size.x += boxWidth;
  if (size.y < boxHeight) size.y = boxHeight;
  return size;
}

OSStatus CheckBox::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassControl ||
      bp::GetEventKind(event) != bp::kEventControlGetAutoToggleValue)
    return bp::kEventNotHandledErr;
  // The mark follows from the source's notification, not from the toolbox.
  return ToggleSource() ? bp::kNoErr : bp::kEventNotHandledErr;
}

// ---- Radio button ---------------------------------------------------------------

RadioButton::~RadioButton() {
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef RadioButton::GetWindow() {
  return parent_window(this);
}

std::wstring RadioButton::MakeTitle() {
  std::wstring caption = GetCaption();
  if (caption.empty()) return caption;
  int32_t button = 0;
  bp::GetThemeMetric(bp::kThemeMetricRadioButtonWidth, &button);
  return TruncateThemeText(
      caption, int32_t(int64_t{Utility::ZeroWhenUnset(Width().Resolve())} - (button + 5)));
}

void RadioButton::Create() {
  WindowRef window = GetWindow();
  if (window == nullptr) {
    note_no_native_parent();
  } else {
    const QDRect rect = native_rect(*this);
    const std::wstring title = MakeTitle();
    if (bp::CreateRadioButtonControl(window, &rect, title.empty() ? nullptr : &title, 0, true,
                                     &control_) == bp::kNoErr) {
      InstallControlHandler(1, &kAutoToggle);
      apply_style(control_, GetStyle());
      IMacObject* parent = GetParentMacObject(this);
      if (parent->EmbedsChildren() && parent->GetControl() != nullptr)
        bp::EmbedControl(control_, parent->GetControl());
      apply_size(control_, GetStyle());
      bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
      bp::SetControlVisibility(control_, true, true);
    }
  }
  Framework::RadioButton::Create();
}

void RadioButton::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::RadioButton::SetBounds(x, y, width, height);
  place(*this, control_, width, height);
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) return;
  const std::wstring title = MakeTitle();
  if (!title.empty()) bp::SetControlTitle(control_, title);
}

void RadioButton::Show() {
  Framework::RadioButton::Show();
  bp::ShowControl(control_);
}

void RadioButton::Hide() {
  Framework::RadioButton::Hide();
  bp::HideControl(control_);
}

void RadioButton::Enable() {
  Framework::RadioButton::Enable();
  bp::ActivateControl(control_);
}

void RadioButton::Disable() {
  Framework::RadioButton::Disable();
  bp::DeactivateControl(control_);
}

void RadioButton::SetChecked(bool checked) {
  bp::SetControlValue(control_, checked ? 1 : 0);
}

bool RadioButton::IsChecked() {
  return bp::GetControl32BitValue(control_) == 1;
}

OSStatus RadioButton::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) == bp::kEventClassControl &&
      bp::GetEventKind(event) == bp::kEventControlGetAutoToggleValue)
    WriteValueToSource();
  // Left to the toolbox, which turns the radio button on as well.
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
