// The toolbox class behind Framework::Menu: it makes the toolbox menu with
// auto-disable on and the title set, and gives items their texts and
// shortcuts through the menu area's command-key setter. Main thread only.
#pragma once

#include "app/windows/FrameworkMenu.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Menu : public Framework::Menu {
 public:
  Menu(int16_t identifier, const std::wstring& title);

  // Key names need no change on this platform.
  void AdjustKeyName(uint16_t, std::wstring&) override {}
  void InsertItem(const std::wstring& text, uint16_t after_item) override;
  // Word non-zero: shift, option and control from bits 25, 27 and 28, the
  // no-command flag when bit 24 is clear, then the key. Word 0 clears the
  // key and leaves the modifiers alone.
  void SetItemShortcut(uint16_t item, uint32_t word) override;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
