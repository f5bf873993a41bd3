#include "app/framework/mac/MaskedEditPeer.h"

#include <cstdio>

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

constexpr int16_t kControlUseJustMask = 0x0040;

}  // namespace

int16_t JustificationForTextStyle(uint32_t style) {
  // Flush left also when no horizontal flag is set, rather than a value
  // the record would not define.
  int16_t just = kJustFlushLeft;
  if ((style & ut::TextAlignment::kLeft) != 0) just = kJustFlushLeft;
  if ((style & ut::TextAlignment::kRight) != 0) just = kJustFlushRight;
  if ((style & ut::TextAlignment::kHCenter) != 0) just = kJustCenter;
  return just;
}

MaskedEdit::~MaskedEdit() {
  RemoveHandlers();
  bp::DisposeControl(field_);
  field_ = nullptr;
}

WindowRef MaskedEdit::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void MaskedEdit::Create() {
  WindowRef window = GetWindow();
  if (window == nullptr) {
    static bool noted = false;
    if (!noted) std::fprintf(stderr, "brushwerk: a masked edit field has no native parent\n");
    noted = true;
    Framework::MaskedEdit::Create();
    return;
  }
  const QDRect rect = RectToQDRect(
      Utility::Rect{X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve()});
  const std::wstring caption = GetCaption();
  bp::CreateEditUnicodeTextControl(window, &rect, &caption, false, nullptr, &field_);
  const bp::ControlKeyFilterUPP filter = &MaskedEdit::KeyFilter;
  bp::SetControlData(field_, bp::kControlEntireControl, bp::kControlEditTextKeyFilterTag,
                     sizeof(filter), &filter);
  const EventTypeSpec focus{bp::kEventClassControl, bp::kEventControlSetFocusPart};
  InstallControlHandler(1, &focus);
  if (IsLive()) {
    const EventTypeSpec changed{bp::kEventClassTextField, bp::kEventTextDidChange};
    InstallControlHandler(1, &changed);
  }
  bp::ControlFontStyleRec font;
  font.flags = kControlUseJustMask;
  font.just = JustificationForTextStyle(GetTextStyle());
  int16_t size = bp::kControlSizeNormal;
  if (GetStyle() == kStyleSmall) {
    font.flags |= bp::kControlUseFontMask;
    font.font = bp::kControlFontSmallSystemFont;
    size = bp::kControlSizeSmall;
  } else if (GetStyle() == kStyleMini) {
    size = bp::kControlSizeMini;
  }
  bp::SetControlFontStyle(field_, &font);
  bp::SetControlData(field_, bp::kControlEntireControl, bp::kControlSizeTag, sizeof(size), &size);
  QDRect best{};
  if (bp::GetBestControlRect(field_, &best, nullptr) == bp::kNoErr) {
    // The natural height, the object's width.
    bp::SetControlBounds(field_, &best);
    bp::GetControlBounds(field_, &best);
    best.right = bp::clamp_to_int16(int64_t(best.left) + ut::ZeroWhenUnset(Width().Resolve()));
    bp::SetControlBounds(field_, &best);
  }
  bp::SetControlVisibility(field_, IsVisibleAtStart(), IsVisibleAtStart());
  bp::SetControlReference(field_, reinterpret_cast<uintptr_t>(this));
  if (IsReadOnly()) {
    const uint8_t locked = 1;
    bp::SetControlData(field_, bp::kControlEntireControl, bp::kControlEditTextLockedTag, 1,
                       &locked);
  }
  Framework::MaskedEdit::Create();
}

void MaskedEdit::ApplyInitialState() {
  Framework::MaskedEdit::ApplyInitialState();
  if (WantsKeyboardFocus() && field_ != nullptr)
    bp::SetKeyboardFocus(GetWindow(), field_, bp::kControlFocusNextPart);
}

void MaskedEdit::Show() {
  bp::ShowControl(field_);
}

void MaskedEdit::Hide() {
  bp::HideControl(field_);
}

void MaskedEdit::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::MaskedEdit::SetBounds(x, y, width, height);
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  bp::MoveControl(field_, bp::clamp_to_int16(int64_t{ut::ZeroWhenUnset(X().Resolve())} + origin.x),
                  bp::clamp_to_int16(int64_t{ut::ZeroWhenUnset(Y().Resolve())} + origin.y));
  if (width == ut::kUnsetLength || height == ut::kUnsetLength) return;
  bp::SizeControl(field_, bp::clamp_to_int16(ut::ZeroWhenUnset(Width().Resolve())),
                  bp::clamp_to_int16(ut::ZeroWhenUnset(Height().Resolve())));
  ShowSourceValue();
}

Utility::Size MaskedEdit::GetCaptionSize() {
  return Utility::Size{Width().Resolve(), GetThemeTextSize(L" ").y};
}

void MaskedEdit::SetText(const std::wstring& text) {
  bp::SetControlData(field_, bp::kControlEntireControl, bp::kControlEditTextCFStringTag,
                     bp::kEditTextStringDataSize, &text);
}

std::wstring MaskedEdit::GetText() {
  std::wstring text;
  if (bp::GetControlData(field_, bp::kControlEntireControl, bp::kControlEditTextCFStringTag,
                         bp::kEditTextStringDataSize, &text, nullptr) != bp::kNoErr)
    return {};
  return text;
}

bool MaskedEdit::Fits(const std::wstring& text) {
  return text.empty() || GetThemeTextSize(text).x <= int64_t(Width().Resolve());
}

OSStatus MaskedEdit::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  const uint32_t kind = bp::GetEventKind(event);
  if (bp::GetEventClass(event) == bp::kEventClassTextField && kind == bp::kEventTextDidChange) {
    OnTextEdited();
  } else if (bp::GetEventClass(event) == bp::kEventClassControl &&
             kind == bp::kEventControlSetFocusPart) {
    int16_t part = 1;
    if (bp::GetEventParameter(event, bp::kEventParamControlPart, bp::typeControlPartCode, &part) ==
            bp::kNoErr &&
        (part == bp::kControlFocusNoPart || part == bp::kControlFocusNextPart ||
         part == bp::kControlFocusPrevPart))
      CommitText();
  }
  return bp::kEventNotHandledErr;
}

int16_t MaskedEdit::KeyFilter(ControlRef control, int16_t*, uint16_t* char_code, uint32_t*) {
  auto* self = reinterpret_cast<MaskedEdit*>(bp::GetControlReference(control));
  if (self == nullptr || char_code == nullptr) return bp::kControlKeyFilterPassKey;
  switch (self->FilterKey(*char_code)) {
    case KeyAction::kCommitted:
      bp::ClearKeyboardFocus(self->GetWindow());
      return bp::kControlKeyFilterBlockKey;
    case KeyAction::kPass:
      return bp::kControlKeyFilterPassKey;
    default:
      return bp::kControlKeyFilterBlockKey;
  }
}

}  // namespace Quarn::Brushwerk::Framework::Mac
