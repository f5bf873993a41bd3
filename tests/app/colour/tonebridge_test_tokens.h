// Token builders shared by the Tonebridge tests.
#pragma once

#include "app/colour/TonebridgeCompiler.h"
#include "app/colour/TonebridgeDialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"

namespace tonebridge_test {

// Token codes the tests use by name.
inline constexpr int16_t kRed = 16, kGreen = 17, kBlue = 18, kSecondRed = 30;
inline constexpr int16_t kX = 64, kMin = 66, kMix = 73, kSwap = 74, kAverage = 83;
inline constexpr int16_t kNoise = 84, kRowRandom = 85, kGrain = 87, kDistance = 88, kDirection = 89;

inline TonebridgeToken tok(int16_t code, int16_t value = 0, const char* name = "") {
  TonebridgeToken t;
  t.code = code;
  t.value = value;
  t.name = name;
  return t;
}

inline TonebridgeToken var(const char* name) {
  return tok(kToneVariable, 0, name);
}

// A scripted press on row `row` of palette `palette`'s pane in dialog 185,
// as the dialog sees it: through its filter, then as a hit on the pane.
// Without Option the press drags the token and, with no pointer input to
// follow, is released where it was: nothing goes into the formula.
inline void press_row(bw::platform::ModalDialog& d, int palette, int row, uint16_t modifiers = 0) {
  namespace pf = bw::platform;
  const int16_t item = kTonebridgePaletteItems[palette];
  const pf::RegionRect& pane = d.Find(item)->bounds;
  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  down.modifiers = modifiers;
  int16_t hit = 0;
  d.filter(d.item_hit_data, d, down, &hit);
  d.click_h = pane.left + 4;
  d.click_v = pane.top + 1 + row * kTonebridgeRowHeight + 4;
  pf::NotifyDialogItemHit(d, item);
}
// An option-click: the row's token is appended to the formula.
inline void option_press_row(bw::platform::ModalDialog& d, int palette, int row) {
  press_row(d, palette, row, uint16_t(bw::platform::kModifierOption));
}

}  // namespace tonebridge_test
