// The brush suite: the table the engine fills, the hook services, the packed
// parameter block and the colour under the brush.
#include "BrushEngine/stroke/BrushSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "app/document/selection/MaskChannels.h"

namespace brushsuitetest {

void MergeA(merge_run*, dab_state*) {}
void MergeB(merge_run*, dab_state*) {}

class BrushSuiteTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    reset_brush_suite_for_tests();
  }
  void TearDown() override {
    reset_brush_suite_for_tests();
    PaintLayerTest::TearDown();
  }
  // The block is in the host's byte order.
  static uint32_t Host16(const uint8_t* b, int at) {
    uint16_t v = 0;
    std::memcpy(&v, b + at, sizeof(v));
    return v;
  }
  static int32_t Host32(const uint8_t* b, int at) {
    int32_t v = 0;
    std::memcpy(&v, b + at, sizeof(v));
    return v;
  }
};

TEST_F(BrushSuiteTest, EngineFillsAllButTheThreeHostEntries) {
  brush_suite_table table{};
  const brush_suite_entry marker = reinterpret_cast<brush_suite_entry>(&no_service);
  table.entries[kSuiteHostEntry0] = marker;
  table.entries[kSuiteHostEntry30] = marker;
  table.entries[kSuiteHostEntry32] = nullptr;
  host_.callbacks.update_clone_source_marker = [](uint32_t) {};
  host_.Install();
  fill_brush_suite_services(&table);
  EXPECT_EQ(table.entries[0], marker);
  EXPECT_EQ(table.entries[30], marker);
  EXPECT_EQ(table.entries[32], nullptr);
  for (int i = 1; i < kBrushSuiteEntries; ++i) {
    if (i == 30 || i == 32) continue;
    EXPECT_NE(table.entries[i], nullptr) << "entry " << i;
  }
  // Entry 18 is the host's callback 7.
  EXPECT_EQ(table.entries[18], reinterpret_cast<brush_suite_entry>(
                                   engine_state().callbacks.update_clone_source_marker));
  fill_brush_suite_services(nullptr);  // no table: nothing happens
}

TEST_F(BrushSuiteTest, PluginDabMethodInstallsThePairsByKind) {
  struct Case {
    int8_t kind;
    dab_proc_t stamp;
    row_proc_t span;
  };
  const Case cases[] = {
      {2, channel_stamp, grain_channel_span},  {3, channel_stamp, channel_span},
      {4, stamp_wet_dab, row_proc_wet},        {5, stamp_clone_dab, row_proc_source_grain},
      {6, stamp_clone_dab, row_proc_source},   {7, stamp_dab_on_layer, row_proc_grain},
      {8, stamp_dab_on_layer, row_proc_plain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set_plugin_dab_method(&MergeA, c.kind), 0) << int(c.kind);
    EXPECT_EQ(installed_dab_proc(), c.stamp) << int(c.kind);
    EXPECT_EQ(engine_state().row_proc, c.span) << int(c.kind);
    EXPECT_EQ(engine_state().merge_proc, &MergeA);
  }
  // Kind 1 keeps the pair and installs only the merge.
  EXPECT_EQ(set_plugin_dab_method(&MergeB, 1), 0);
  EXPECT_EQ(installed_dab_proc(), stamp_dab_on_layer);
  EXPECT_EQ(engine_state().row_proc, row_proc_plain);
  EXPECT_EQ(engine_state().merge_proc, &MergeB);
  // Kinds outside 1..8 change nothing.
  for (int8_t bad : {int8_t(0), int8_t(9), int8_t(-1)}) {
    EXPECT_EQ(set_plugin_dab_method(&MergeA, bad), kSuiteBadParameter);
    EXPECT_EQ(installed_dab_proc(), stamp_dab_on_layer);
    EXPECT_EQ(engine_state().merge_proc, &MergeB);
  }
  // A null merge is refused but the kind-2 pair stays installed.
  EXPECT_EQ(set_plugin_dab_method(nullptr, 2), kSuiteBadParameter);
  EXPECT_EQ(installed_dab_proc(), channel_stamp);
  EXPECT_EQ(engine_state().row_proc, grain_channel_span);
  EXPECT_EQ(engine_state().merge_proc, &MergeB);
  merge_proc_t got = nullptr;
  EXPECT_EQ(get_merge_procedure(&got), 0);
  EXPECT_EQ(got, &MergeB);
}

TEST_F(BrushSuiteTest, HookGettersAndSettersRoundTrip) {
  colour_proc_t slot = nullptr;
  host_.globals.colour_variability_proc = &slot;
  host_.Install();
  const colour_proc_t colour = [](int16_t, void*, uint32_t*) -> uint8_t { return 1; };
  EXPECT_EQ(set_colour_callback(colour), 0);
  colour_proc_t got_colour = nullptr;
  EXPECT_EQ(get_colour_callback(&got_colour), 0);
  EXPECT_EQ(got_colour, colour);
  EXPECT_EQ(slot, colour);

  const dab_position_callback_t position = [](stroke_point*, const stroke_segment*) {};
  EXPECT_EQ(set_position_callback(position), 0);
  dab_position_callback_t got_position = nullptr;
  EXPECT_EQ(get_position_callback(&got_position), 0);
  EXPECT_EQ(got_position, position);

  const begin_stroke_callback_t begin = [](PaintTarget*, const stroke_segment*) {};
  const segment_callback_t segment = [](const stroke_segment*) {};
  const end_stroke_callback_t end = [] {};
  EXPECT_EQ(set_stroke_callbacks(begin, segment, end), 0);
  begin_stroke_callback_t b = nullptr;
  segment_callback_t s = nullptr;
  end_stroke_callback_t e = nullptr;
  EXPECT_EQ(get_stroke_callbacks(&b, &s, &e), 0);
  EXPECT_EQ(b, begin);
  EXPECT_EQ(s, segment);
  EXPECT_EQ(e, end);
  EXPECT_EQ(set_stroke_callbacks(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(engine_state().segment_callback, nullptr);

  dab_proc_t stamp = nullptr;
  EXPECT_EQ(set_stamp_procedure(stamp_eraser_dab), 0);
  EXPECT_EQ(get_stamp_procedure(&stamp), 0);
  EXPECT_EQ(stamp, stamp_eraser_dab);

  // A host without the colour slot: refused, not reported as done.
  host_.globals.colour_variability_proc = nullptr;
  host_.Install();
  EXPECT_EQ(set_colour_callback(colour), kSuiteBadParameter);
  EXPECT_EQ(get_colour_callback(&got_colour), kSuiteBadParameter);
}

TEST_F(BrushSuiteTest, UpdateRectHookIsTheHostsCallbackAfterStrokeSetUp) {
  static int calls = 0;
  host_.callbacks.add_view_update_rect = [](const QDRect*) { ++calls; };
  host_.Install();
  update_rect_hook_t hook = nullptr;
  EXPECT_EQ(get_update_rect_hook(&hook), 0);
  EXPECT_EQ(hook, nullptr);
  copy_update_rect_hook_from_host();
  EXPECT_EQ(get_update_rect_hook(&hook), 0);
  EXPECT_EQ(hook, engine_state().callbacks.add_view_update_rect);
  const update_rect_hook_t mine = [](const QDRect*) {};
  EXPECT_EQ(set_update_rect_hook(mine), 0);
  EXPECT_EQ(get_update_rect_hook(&hook), 0);
  EXPECT_EQ(hook, mine);
  EXPECT_EQ(calls, 0);  // the engine never calls it
}

TEST_F(BrushSuiteTest, ParameterBlockIsPackedWithTheFixedRules) {
  brush_variant& v = host_.variant;
  host_.dab.dab_colour = 0x00112233;
  host_.dab.opacity = 0x8000;
  host_.dab.mask_mode = 0xFF;  // sign-extended
  v.radius_log = -0.75f;
  v.resat = 0.0f;
  v.bleed = 1.0f;
  v.clone_sample = 7;
  v.njitter = 3;
  v.stroke_type = 12;
  v.rank3_animator = 5;
  std::array<uint8_t, kBrushParameterBlockBytes + 2> block;
  block.fill(0xAB);
  ASSERT_EQ(get_brush_parameters(block.data()), 0);
  EXPECT_EQ(Host32(block.data(), 0), 0x00112233);
  EXPECT_EQ(Host16(block.data(), 16), 0xFFFFu);
  EXPECT_EQ(Host32(block.data(), 18), 0x8000);
  EXPECT_EQ(block[23], 1);
  EXPECT_EQ(Host32(block.data(), 26), -49151);
  EXPECT_EQ(block[102], 5);
  EXPECT_EQ(Host16(block.data(), 108), 3u);
  EXPECT_EQ(Host16(block.data(), 110), 0xFFFFu);
  EXPECT_EQ(Host16(block.data(), 112), 0xFFFFu);
  EXPECT_EQ(Host16(block.data(), 136), 12u);
  // Bytes 25 and 103 and everything past the block stay untouched.
  EXPECT_EQ(block[25], 0xAB);
  EXPECT_EQ(block[103], 0xAB);
  EXPECT_EQ(block[138], 0xAB);
  EXPECT_EQ(block[139], 0xAB);

  v.resat = 1.0f;
  v.bleed = 0.5f;
  ASSERT_EQ(get_brush_parameters(block.data()), 0);
  EXPECT_EQ(Host16(block.data(), 110), 0u);
  EXPECT_EQ(Host16(block.data(), 112), 0x8000u);
  EXPECT_EQ(get_brush_parameters(nullptr), kSuiteBadParameter);
}

TEST_F(BrushSuiteTest, CloneColourWithoutSourceIsTheGivenColour) {
  PaintTarget* source = nullptr;
  host_.globals.clone_source = &source;
  host_.Install();
  const int32_t point[2] = {5 << 16, 6 << 16};
  EXPECT_EQ(sample_clone_colour(point, 0x00ABCDEF, true, false), 0x00ABCDEFu);
  EXPECT_EQ(sample_clone_colour(point, 0x00ABCDEF, true, true), 0x00ABCDEFu);
}

TEST_F(BrushSuiteTest, ColourUnderTheBrushByTarget) {
  static int16_t seen_mode = -1;
  host_.callbacks.get_layer_pixel = [](PaintTarget*, int16_t mode, int16_t x, int16_t y) {
    seen_mode = mode;
    return EnginePixel(0x00100000u | uint32_t(x) << 8 | uint32_t(y));
  };
  host_.callbacks.get_channel_value_wrapped = [](PaintTarget*, int16_t, int16_t, int16_t) {
    return uint32_t(0x40) << 24;
  };
  host_.Install();
  brush_variant& v = host_.variant;
  // Floor of the 16.16 point, negative fractions included.
  const int32_t point[2] = {(3 << 16) + 0x8000, (4 << 16) + 0xFFFF};

  v.resat = 0.0f;
  EXPECT_EQ(sample_clone_colour(point, 0x00FFFFFF, false, false), 0x00100304u);
  EXPECT_EQ(seen_mode, 0);
  v.wet = 1;
  sample_clone_colour(point, 0x00FFFFFF, false, false);
  EXPECT_EQ(seen_mode, 1);
  v.wet = 0;

  // Resaturation 1.0 never reads the picture, even on a mask target.
  v.resat = 1.0f;
  seen_mode = -1;
  EXPECT_EQ(sample_clone_colour(point, 0x00ABCDEF, false, false), 0x00ABCDEFu);
  EXPECT_EQ(seen_mode, -1);

  // A mask target gives grey from the mask value.
  channel_entry entry;
  entry.kind = kChannelMask;
  channel_entry_ = static_cast<channel_object*>(&entry);
  v.resat = 0.0f;
  EXPECT_EQ(sample_clone_colour(point, 0x00ABCDEF, false, false), 0x00404040u);
  channel_entry_ = nullptr;
}

}  // namespace brushsuitetest
