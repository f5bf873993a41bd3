#include "app/tools/SelectionTools.h"

#include <gtest/gtest.h>

#include "app/tools/DocEventContext.h"

namespace selection_tools_test {

namespace tools = Quarn::Brushwerk::Tools;

TEST(SelectionTools, CombineModesFollowTheSettingAndModifiers) {
  // Setting 0 (subtract): a plain click subtracts, shift adds.
  EXPECT_EQ(tools::marquee_tool_mode(0, 0, false), tools::kCombineSubtract);
  EXPECT_EQ(tools::marquee_tool_mode(kModifierShift, 0, false), tools::kCombineAdd);
  EXPECT_EQ(tools::marquee_tool_mode(0, 2, false), tools::kCombineReplace);
  EXPECT_EQ(tools::marquee_tool_mode(kModifierOption, 2, false), tools::kCombineSubtract);
  EXPECT_EQ(tools::marquee_tool_mode(kModifierShift | kModifierOption, 2, false),
            tools::kSelectSampleColour);
  EXPECT_EQ(tools::marquee_tool_mode(kModifierCommand, 1, false), tools::kSelectTemporary);
  EXPECT_EQ(tools::marquee_tool_mode(kModifierCommand, 1, true), tools::kCombineAdd);
  EXPECT_EQ(tools::magic_wand_mode(kModifierCommand | kModifierOption, 2), tools::kWandTemporary);
  EXPECT_EQ(tools::magic_wand_mode(kModifierShift | kModifierOption, 2),
            tools::kWandSampleRectangle);
  EXPECT_EQ(tools::magic_wand_mode(0, 0), tools::kCombineSubtract);
}

TEST(SelectionTools, CropHitTest) {
  const QDRect r{10, 10, 110, 210};  // top, left, bottom, right
  struct Case {
    int32_t x, y;
    int16_t hit;
  } cases[] = {{8, 8, 1},     {110, 10, 2},  {212, 6, 3},  {212, 60, 4},
               {210, 110, 5}, {110, 113, 6}, {10, 110, 7}, {7, 60, 8},
               {110, 60, 9},  {5, 60, 0},    {215, 60, 0}, {110, 115, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(tools::hit_test_crop_rectangle(r, 4, c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(tools::hit_test_crop_rectangle(QDRect{10, 10, 110, 10}, 4, 10, 60), 0);
  EXPECT_EQ(tools::crop_handle_cursor(1), 117);
  EXPECT_EQ(tools::crop_handle_cursor(9), 0);
}

TEST(SelectionTools, WandSampleRectangleAndCropBlink) {
  const QDRect source{0, 0, 100, 200};
  tools::WandSample small = tools::wand_sample_rectangle(50, 50, 60, 40, source);
  EXPECT_FALSE(small.use_rectangle);
  EXPECT_EQ(small.rect.right, 200);
  tools::WandSample wide = tools::wand_sample_rectangle(190, 50, 220, 45, source);
  EXPECT_TRUE(wide.use_rectangle);
  EXPECT_EQ(wide.rect.left, 190);
  EXPECT_EQ(wide.rect.right, 200);  // clamped to the source
  EXPECT_EQ(wide.rect.top, 45);

  tools::reset_selection_tools_for_tests();
  EXPECT_EQ(tools::crop_inside_cursor(100), 145);
  EXPECT_EQ(tools::crop_inside_cursor(130), 145);
  EXPECT_EQ(tools::crop_inside_cursor(131), 146);
  EXPECT_EQ(tools::crop_inside_cursor(150), 146);
  EXPECT_EQ(tools::crop_inside_cursor(162), 145);
  tools::reset_selection_tools_for_tests();
}

}  // namespace selection_tools_test
