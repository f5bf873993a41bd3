#include "app/menus/BrushSizeKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/layers/LayerControls.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/ApplicationDefaults.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

struct BrushSizeKeysTest : ::testing::Test {
  static inline int finished = 0;
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_events_for_tests();
    finished = 0;
  }
  void TearDown() override {
    pm::ClearVirtualTickCount();
    reset_menus_for_tests();
    pm::reset_events_for_tests();
  }
  static void finish() { ++finished; }
  static void at(uint32_t tick) {
    pm::SetVirtualTickCount(tick);
    pm::fire_due_event_loop_timers();
  }
};

TEST_F(BrushSizeKeysTest, APressRestartsTheOneTimer) {
  at(1000);
  restart_brush_size_timer(&finish);
  at(1006);  // 0.1 s later
  restart_brush_size_timer(&finish);
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 1u);
  EXPECT_EQ(pm::ticks_until_next_event_loop_timer(), 15u);
  at(1020);  // 0.25 s after the first press only
  EXPECT_EQ(finished, 0);
  at(1021);  // 0.25 s after the second
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(brush_size_timer().timer, 0u);
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 0u);
  at(2000);
  EXPECT_EQ(finished, 1);
}

TEST_F(BrushSizeKeysTest, TimersFireInDueOrderAcrossTheTickWrap) {
  static int order[3];
  static int fired = 0;
  fired = 0;
  at(UINT32_MAX - 5);
  pm::InstallEventLoopTimer(
      0.2, [](void*) { order[fired++] = 2; }, nullptr);  // 12 ticks
  pm::InstallEventLoopTimer(
      0.05, [](void*) { order[fired++] = 1; }, nullptr);  // 3 ticks
  const pm::EventLoopTimerRef removed = pm::InstallEventLoopTimer(
      0.1, [](void*) { order[fired++] = 9; }, nullptr);
  pm::RemoveEventLoopTimer(removed);
  pm::RemoveEventLoopTimer(removed);
  at(UINT32_MAX - 3);
  EXPECT_EQ(fired, 0);
  at(10);  // past the wrap
  ASSERT_EQ(fired, 2);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
}

// The brush tool (1) paints with a variant; every other tool does not.
class PaintingTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  bool IsBrushTool() override { return tool_id == Quarn::Brushwerk::Tools::kBrushTool; }
};

struct BrushKeysTest : BrushSizeKeysTest {
  void SetUp() override {
    BrushSizeKeysTest::SetUp();
    reset_brushes_for_tests();
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<PaintingTool>(),
        [](int16_t) -> std::unique_ptr<tools::CTool> { return std::make_unique<PaintingTool>(); }));
    tools::choose_tool(tools::kBrushTool);
    register_brush_size_commands();
    at(1000);
    recording = create_record_stream(StreamMedium::kMemory);
    recording->flags |= kStreamRecording;
  }
  void TearDown() override {
    if (recording != nullptr) {
      close_record_stream(recording);
      delete recording;
    }
    reset_record_streams_for_tests();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_brushes_for_tests();
    BrushSizeKeysTest::TearDown();
  }
  static void press(const std::string& key) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, kNoCommandId, nullptr, 0, 0, 1});
  }
  // The values of the variant-size records (parameter 105) written so far.
  std::vector<int32_t> size_records() {
    finish_record_stream(recording);
    const std::vector<uint8_t>& b = record_stream_bytes(recording);
    std::vector<int32_t> out;
    for (size_t i = 0; i + 12 <= b.size();) {
      const size_t length =
          size_t(b[i + 4]) << 24 | size_t(b[i + 5]) << 16 | size_t(b[i + 6]) << 8 | b[i + 7];
      if (length < 8) break;
      if (b[i] == 0 && b[i + 1] == 5 && b[i + 2] == 0 && b[i + 3] == 105 && length == 12)
        out.push_back(int32_t(uint32_t(b[i + 8]) << 24 | uint32_t(b[i + 9]) << 16 |
                              uint32_t(b[i + 10]) << 8 | b[i + 11]));
      i += length;
    }
    return out;
  }
  static double opacity() { return brush_opacity_or_grain(false) / 65536.0; }
  static double grain() { return brush_opacity_or_grain(true) / 65536.0; }

  record_stream* recording = nullptr;
};

TEST_F(BrushKeysTest, RepeatedSizeKeysChangeAtOnceAndBuildOnceAfterTheyRest) {
  current_brush_variant().radius = 20.0f;
  for (int i = 0; i < 5; ++i) {
    at(1000 + uint32_t(i) * 3);  // five presses within 0.2 s
    press("MenuOther|Increase_Brush_Size");
    EXPECT_NEAR(current_brush_variant().radius, 21.0f + float(i), 0.01f) << i;
    EXPECT_FALSE(brush_control_state().building_allowed) << i;
  }
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 1u);
  at(1012 + 14);
  EXPECT_FALSE(brush_control_state().building_allowed);
  at(1012 + 15);  // 0.25 s after the last press
  EXPECT_TRUE(brush_control_state().building_allowed);
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 0u);
  const std::vector<int32_t> sizes = size_records();
  ASSERT_EQ(sizes.size(), 6u);  // each press, and the settled build's change of 0
  EXPECT_NEAR(sizes[0] / 65536.0, 21.0, 0.01);
  EXPECT_EQ(sizes[5], sizes[4]);
}

TEST_F(BrushKeysTest, SizesStayBetweenOnePixelAndTheLargestRadius) {
  current_brush_variant().radius = 3.0f;
  press("MenuOther|Decrease_Brush_Size_By10");
  EXPECT_NEAR(current_brush_variant().radius, 1.0f, 0.01f);
  const float largest = Quarn::Brushwerk::GetMaxBrushRadius();
  if (largest < 1.0f) GTEST_SKIP() << "no largest radius in the defaults";
  current_brush_variant().radius = largest - 2.0f;
  press("MenuOther|Increase_Brush_Size_By10");
  EXPECT_NEAR(current_brush_variant().radius, largest, 0.01f);
}

TEST_F(BrushKeysTest, OpacityAndGrainStepAsTheKeysSay) {
  struct Case {
    const char* key;
    double from;
    double to;
  };
  const Case cases[] = {
      {"MenuOther|Decrease_Brush_Opacity", 0.105, 0.095},
      {"MenuOther|Decrease_Brush_Opacity", 0.11, 0.01},
      {"MenuOther|Increase_Brush_Opacity", 0.09, 0.10},
      {"MenuOther|Increase_Brush_Opacity", 0.95, 1.0},
      {"MenuOther|Decrease_Brush_Opacity", 0.005, 0.0},
  };
  for (const Case& c : cases) {
    set_brush_opacity_or_grain_from_menu(false, int32_t(std::lround(c.from * 65536)));
    press(c.key);
    EXPECT_NEAR(opacity(), c.to, 0.0005) << c.key << " from " << c.from;
  }
  set_brush_opacity_or_grain_from_menu(true, int32_t(std::lround(0.98 * 65536)));
  press("MenuOther|Increase_Brush_Grain");
  EXPECT_EQ(brush_opacity_or_grain(true), 65536);
  press("MenuOther|Set_Opacity_to_50%");
  EXPECT_EQ(brush_opacity_or_grain(false), 32768);
}

TEST_F(BrushKeysTest, WithoutABrushToolOnlyTheLayerAdjusterTakesTheOpacity) {
  set_brush_opacity_or_grain_from_menu(false, 65536);
  set_brush_opacity_or_grain_from_menu(true, 16384);
  tools::choose_tool(tools::kTextTool);
  press("MenuOther|Set_Opacity_to_50%");
  press("MenuOther|Increase_Brush_Grain");
  EXPECT_EQ(brush_opacity_or_grain(false), 65536);
  EXPECT_EQ(brush_opacity_or_grain(true), 16384);
  tools::choose_tool(tools::kFloaterAdjusterTool);
  press("MenuOther|Set_Opacity_to_50%");
  EXPECT_EQ(brush_opacity_or_grain(false), 65536);
  EXPECT_EQ(opacity_control(), 0x8000);
}

}  // namespace
