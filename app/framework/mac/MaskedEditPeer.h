// The native side of the masked edit field: one toolbox edit text control
// at the object's own x, y in its parent's window (SetBounds moves it to
// its place), of the object's width and the control's natural height,
// holding the text the framework field formats. Its key filter hands every
// key to MaskedEdit::FilterKey by the whole 16-bit character code: Return
// and Enter commit and then clear the window's keyboard focus (whose loss
// commits nothing new), a stepping arrow and a refused character never
// reach the field. The field's focus part set to none, next or previous
// commits; with "live" every change of the text commits. "read-only"
// locks the field. Justification comes from the text style (left, right,
// h-center, the last flag set winning; flush left without one); "small"
// gives the small size and the small system font, "mini" the mini size.
//
// Show and Hide reach the control only; Enable and Disable reach the
// framework object only. A peer whose parent is no native object makes no
// control. Main thread only.
#pragma once

#include <string>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/MaskedEdit.h"

namespace Quarn::Brushwerk::Framework::Mac {

// teFlushLeft, teFlushRight and teCenter of the font-style record.
inline constexpr int16_t kJustFlushLeft = -2, kJustFlushRight = -1, kJustCenter = 1;
int16_t JustificationForTextStyle(uint32_t style);

class MaskedEdit : public Framework::MaskedEdit, public EventHandler {
 public:
  explicit MaskedEdit(IFrameworkObject* parent) : Framework::MaskedEdit(parent) {}
  ~MaskedEdit() override;

  void Create() override;
  void ApplyInitialState() override;
  void Show() override;
  void Hide() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // The resolved width; the height of one space in the theme font.
  Utility::Size GetCaptionSize() override;
  void SetText(const std::wstring& text) override;
  std::wstring GetText() override;
  // True for the empty text, or when the text's width in the theme font is
  // at most the resolved width.
  bool Fits(const std::wstring& text) override;

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return field_; }
  bool EmbedsChildren() override { return false; }
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

  static int16_t KeyFilter(ControlRef control, int16_t* key_code, uint16_t* char_code,
                           uint32_t* modifiers);

 private:
  ControlRef field_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
