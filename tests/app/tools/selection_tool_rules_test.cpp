#include "app/tools/SelectionToolRules.h"

#include <gtest/gtest.h>

namespace t = Quarn::Brushwerk::Tools;
using C = t::SelectionClick;

TEST(SelectionToolRules, ModesFromTheSelectionModeAndExactModifiers) {
  constexpr uint32_t cmd = 0x100, shift = 0x200, opt = 0x800, ctrl = 0x1000;
  struct Case {
    int32_t mode;
    uint32_t modifiers;
    bool scratch;
    C click;
  } cases[] = {
      {2, 0, false, C::kPlain},
      {1, 0, false, C::kAdd},
      {0, 0, false, C::kSubtract},
      {1, opt, false, C::kSubtract},
      {0, shift, false, C::kAdd},
      {2, shift | opt, false, C::kSampleColour},
      {2, cmd, false, C::kTemporaryTool},
      {2, cmd | shift, false, C::kTemporaryTool},
      {2, cmd | opt, false, C::kTemporaryTool},
      {1, cmd, true, C::kAdd},  // the scratch document keeps the default
      {2, cmd | ctrl, false, C::kPlain},
      {2, shift | ctrl, false, C::kPlain},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.click, t::classify_selection_click(c.mode, c.modifiers, c.scratch))
        << c.mode << " " << std::hex << c.modifiers;
}

TEST(SelectionToolRules, CursorsAndThePolygonDoubleClick) {
  EXPECT_EQ(204, t::idle_outline_cursor(C::kSampleColour));
  EXPECT_EQ(220, t::idle_outline_cursor(C::kAdd));
  EXPECT_EQ(221, t::idle_outline_cursor(C::kSubtract));
  EXPECT_EQ(0, t::idle_outline_cursor(C::kPlain));
  EXPECT_EQ(212, t::active_outline_cursor(t::kCombineReplace));
  EXPECT_EQ(220, t::active_outline_cursor(t::kCombineAdd));
  EXPECT_EQ(221, t::active_outline_cursor(t::kCombineSubtract));

  EXPECT_TRUE(t::polygon_double_click(100, 110, 30, 10, 10, 13, 12));   // 9 + 4 < 16
  EXPECT_FALSE(t::polygon_double_click(100, 110, 30, 10, 10, 14, 10));  // exactly 16
  EXPECT_FALSE(t::polygon_double_click(100, 130, 30, 10, 10, 10, 10));  // too late
  EXPECT_FALSE(t::polygon_double_click(0, 10, 30, 10, 10, 10, 10));     // no earlier click
  EXPECT_EQ(30u, t::double_click_interval());
}
