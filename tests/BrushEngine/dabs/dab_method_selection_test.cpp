// The method selection checked row by row against the method tables: the
// procedures of every pen-type on the canvas, with and without the
// two-dimensional well, the eraser dab, the wet byte and the channel path.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "platform/os/seams.h"

namespace dabmethodselectiontest {

// Makes an entry of that kind the current document's current channel entry.
void SelectChannelKind(canvas* document, int8_t kind) {
  select_channel(document, new_channel_entry(document, nullptr, kind, TVXStringUTF8(), nullptr));
}
int16_t g_brush_mode = 0;

void SeedDab(const pen_image*, uint32_t, const QDRect*, PaintTarget*, dab_state*) {}
void SeedRow(const pen_image*, uint32_t, PlaneTileView*, PaintTarget*, dab_state*) {}
void SeedMerge(merge_run*, dab_state*) {}

// What a selection installs: a colour merge procedure (ColourMerges.h) or a
// fixed one; with neither the installed merge is kept (likewise a null row).
struct Expect {
  int16_t code;
  dab_proc_t stamp;
  row_proc_t row;
  merge_proc_t merge;
  merge_proc_t fixed;
};

const dab_proc_t kLayer = stamp_dab_on_layer, kClone = stamp_clone_dab, kWet = stamp_wet_dab,
                 kDigitalWet = stamp_digital_wet_dab, kChannel = channel_stamp,
                 kDrop = stamp_drop_dab;

// clang-format off
const Expect kCanvasTable[] = {
    {1, kLayer, row_proc_plain, paint_flat_overwrite, nullptr},
    {2, kLayer, row_proc_plain, paint_opacity, nullptr},
    {3, kLayer, row_proc_plain, paint_subtractive, nullptr},
    {4, kLayer, row_proc_grain, paint_grain_flat_opacity, nullptr},
    {5, kLayer, row_proc_grain, paint_grain_opacity, nullptr},
    {6, kLayer, row_proc_grain, paint_grain_pen_subtractive, nullptr},
    {7, kLayer, row_proc_grain, paint_grain_threshold_overwrite, nullptr},
    {8, kLayer, row_proc_grain, paint_grain_bandpass_opacity, nullptr},
    {9, kLayer, row_proc_grain, paint_grain_bandpass_subtractive, nullptr},
    {10, kLayer, row_proc_plain, paint_bandpass_subtractive, nullptr},
    {11, kClone, row_proc_source, paint_opacity_source, nullptr},
    {12, kClone, row_proc_source_grain, paint_grain_opacity_source, nullptr},
    {13, kClone, row_proc_source, paint_flat_overwrite_source, nullptr},
    {14, kClone, row_proc_source_grain, paint_grain_bandpass_opacity_source, nullptr},
    {15, kLayer, row_proc_plain, paint_eraser, nullptr},  // on the canvas itself
    {16, kLayer, row_proc_plain, paint_mask_colorize, nullptr},
    {17, kDrop, nullptr, nullptr, nullptr},
    {18, kClone, row_proc_none, nullptr, nullptr},
    {19, kLayer, row_proc_plain, paint_remove_density, nullptr},
    {20, kLayer, row_proc_plain, paint_increase_density, nullptr},
    {21, kLayer, row_proc_grain, paint_grain_threshold_subtractive, nullptr},
    {22, kWet, row_proc_wet, paint_grain_wet_subtractive, nullptr},
    {23, kWet, row_proc_wet, paint_wet_remove_density, nullptr},
    {24, kWet, row_proc_wet, paint_wet_diffuse_subtractive, nullptr},
    {25, kDrop, nullptr, nullptr, nullptr},
    {26, kDrop, nullptr, nullptr, nullptr},
    {27, kDrop, nullptr, nullptr, nullptr},
    {28, kChannel, channel_span, nullptr, channel_merge_opacity},
    {29, kChannel, channel_span, nullptr, channel_merge_flat},
    {30, kChannel, grain_channel_span, nullptr, channel_merge_grain_bandpass},
    {31, kChannel, grain_channel_span, nullptr, channel_merge_grain_threshold},
    {32, kChannel, grain_channel_span, nullptr, channel_merge_grain_opacity},
    {33, kChannel, channel_span, nullptr, channel_merge_linoleum},
    {34, kLayer, row_proc_grain, paint_grain_colorize, nullptr},
    {35, kDigitalWet, row_proc_digital_wet, paint_grain_digital_wet_subtractive, nullptr},
    {36, kDigitalWet, row_proc_digital_wet, paint_digital_wet_remove_density, nullptr},
    {37, kDigitalWet, row_proc_digital_wet, paint_digital_wet_diffuse_subtractive, nullptr},
    {38, kDigitalWet, row_proc_digital_wet, paint_grain_digital_wet_subtractive, nullptr},
    {39, kDigitalWet, row_proc_digital_wet, paint_grain_marker_opacity, nullptr},
};
// The two-dimensional-well forms; every other code keeps its row above.
const Expect kWellTable[] = {
    {1, kLayer, row_proc_source, paint_flat_overwrite_source, nullptr},
    {2, kLayer, row_proc_source, paint_opacity_source, nullptr},
    {5, kLayer, row_proc_source_grain, paint_grain_opacity_source, nullptr},
    {8, kLayer, row_proc_source_grain, paint_grain_bandpass_opacity_source, nullptr},
};
// The channel path (a current channel entry of kind 1 to 4): every method
// paints the byte plane with the channel stamp and a channel merge, but the
// watercolour and digital-wet ones, which keep their stamps and paint
// nothing; 38 and 39 have no channel row.
struct ChannelExpect {
  std::initializer_list<int16_t> codes;
  dab_proc_t stamp;
  row_proc_t row;
  merge_proc_t merge;
};
const ChannelExpect kChannelTable[] = {
    {{1, 13, 29}, kChannel, channel_span, channel_merge_flat},
    {{2, 11, 16, 17, 18, 19, 20, 25, 26, 27, 28, 34}, kChannel, channel_span, channel_merge_opacity},
    {{3}, kChannel, channel_span, channel_merge_subtractive},
    {{4, 5, 32}, kChannel, grain_channel_span, channel_merge_grain_opacity},
    {{6}, kChannel, grain_channel_span, channel_merge_grain_subtractive},
    {{7, 31}, kChannel, grain_channel_span, channel_merge_grain_threshold},
    {{8, 12, 14, 30}, kChannel, grain_channel_span, channel_merge_grain_bandpass},
    {{9}, kChannel, grain_channel_span, channel_merge_grain_bandpass_subtractive},
    {{10}, kChannel, channel_span, channel_merge_bandpass_subtractive},
    {{15}, kChannel, channel_span, channel_merge_eraser},
    {{21}, kChannel, grain_channel_span, channel_merge_grain_threshold_subtractive},
    {{22, 23, 24}, kWet, row_proc_wet, merge_nothing},
    {{33}, kChannel, channel_span, channel_merge_linoleum},
    {{35, 36, 37}, kLayer, row_proc_grain, merge_nothing},
};
// clang-format on

class DabMethodSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    g_brush_mode = 0;
    front_ = new canvas();
    stroke_layer_ = front_;
    front_target_ = front_;
    host_.globals.front_canvas = &front_target_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_canvas = &front_target_;
    host_.callbacks.current_brush_mode_code = [] { return g_brush_mode; };
    host_.Install();
    set_current_picture(front_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    release_picture(front_);
    enginetest::ResetEngine();
  }
  void Seed() {
    install_dab_proc(SeedDab);
    engine_state().row_proc = SeedRow;
    engine_state().merge_proc = SeedMerge;
    engine_state().dab_proc_2 = SeedDab;
    engine_state().merge_proc_2 = SeedMerge;
  }
  void Select(int16_t code) {
    Seed();
    host_.variant.pen_type = code;
    SelectDabMethod();
  }
  void Check(const Expect& e, const char* where) {
    SCOPED_TRACE(testing::Message() << where << " pen-type " << e.code);
    EXPECT_EQ(installed_dab_proc(), e.stamp);
    EXPECT_EQ(engine_state().row_proc, e.row != nullptr ? e.row : SeedRow);
    const merge_proc_t merge =
        e.merge != nullptr ? e.merge : (e.fixed != nullptr ? e.fixed : SeedMerge);
    EXPECT_EQ(engine_state().merge_proc, merge);
    EXPECT_EQ(host_.variant.wet, e.code >= 22 && e.code <= 24 ? 1 : 0);
  }

  enginetest::FakeHost host_;
  canvas* front_ = nullptr;
  PaintTarget* front_target_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
};

TEST_F(DabMethodSelectionTest, EveryPenTypeOnTheCanvas) {
  host_.variant.resat = 0.5f;  // no well: brush mode 0, no flag
  for (const Expect& e : kCanvasTable) {
    Select(e.code);
    Check(e, "canvas");
    if (e.stamp == kDrop) {
      EXPECT_EQ(engine_state().dab_proc_2, stamp_drop_depth_dab) << e.code;
    }
  }
  // A plug-in code installs nothing that paints: the previous method's
  // procedures are not left to paint in its place.
  Select(100);
  EXPECT_EQ(installed_dab_proc(), nullptr);
  EXPECT_EQ(engine_state().merge_proc, merge_nothing);
}

TEST_F(DabMethodSelectionTest, TwoDimensionalWellFormsUnlessResaturationIsFull) {
  for (int way = 0; way < 2; ++way) {
    g_brush_mode = way == 0 ? 5 : 0;
    host_.variant.behavior_flags = way == 1 ? 0x40 : 0;  // TwoDimensionalWell
    host_.variant.resat = 0.5f;
    for (const Expect& e : kWellTable) {
      Select(e.code);
      Check(e, way == 0 ? "brush mode 5" : "well flag");
    }
    host_.variant.resat = 1.0f;  // exactly 1.0: never a well form
    for (const Expect& e : kCanvasTable) {
      if (e.code != 1 && e.code != 2 && e.code != 5 && e.code != 8) continue;
      Select(e.code);
      Check(e, "resat 1.0");
    }
  }
}

TEST_F(DabMethodSelectionTest, EraserDabOverridesEveryPenTypeButNotOnChannels) {
  host_.variant.dab_type = 4;
  host_.variant.z_drawing_type = 1;
  for (int16_t code = 1; code <= 39; ++code) {
    Select(code);
    SCOPED_TRACE(code);
    EXPECT_EQ(installed_dab_proc(), stamp_eraser_dab);
    EXPECT_EQ(engine_state().row_proc, row_proc_eraser);
    EXPECT_EQ(engine_state().merge_proc, merge_nothing);
    EXPECT_EQ(engine_state().dab_proc_2, nullptr);
    EXPECT_EQ(engine_state().merge_proc_2, nullptr);
    EXPECT_EQ(host_.variant.wet, code >= 22 && code <= 24 ? 1 : 0);
  }
  SelectChannelKind(front_, 2);  // a mask channel: the channel table, no eraser rule
  Select(2);
  EXPECT_EQ(installed_dab_proc(), channel_stamp);
  EXPECT_EQ(engine_state().merge_proc, channel_merge_opacity);
}

TEST_F(DabMethodSelectionTest, ChannelTargetWithAMarkerPaintsNothing) {
  SelectChannelKind(front_, 1);
  for (int16_t code : {38, 39}) {
    Select(code);
    EXPECT_EQ(installed_dab_proc(), nullptr) << code;  // nothing that paints
    EXPECT_EQ(engine_state().merge_proc, merge_nothing) << code;
    EXPECT_EQ(engine_state().merge_proc_2, nullptr) << code;  // still cleared
    EXPECT_EQ(engine_state().clone_sample_proc, nullptr) << code;
    EXPECT_EQ(host_.variant.wet, 0);
  }
  Select(23);  // the wet byte on the channel path too
  EXPECT_EQ(host_.variant.wet, 1);
  EXPECT_EQ(engine_state().merge_proc, merge_nothing);
}

TEST_F(DabMethodSelectionTest, EveryPenTypeOnAChannel) {
  for (int8_t kind : {int8_t(1), int8_t(2), int8_t(3), int8_t(4)}) {
    SelectChannelKind(front_, kind);
    int rows = 0;
    for (const ChannelExpect& row : kChannelTable) {
      for (int16_t code : row.codes) {
        Select(code);
        SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " pen-type " << code);
        EXPECT_EQ(installed_dab_proc(), row.stamp);
        EXPECT_EQ(engine_state().row_proc, row.row);
        EXPECT_EQ(engine_state().merge_proc, row.merge);
        // The depth stamp is not touched on this path; its merge stays cleared.
        EXPECT_EQ(engine_state().dab_proc_2, SeedDab);
        EXPECT_EQ(engine_state().merge_proc_2, nullptr);
        ++rows;
      }
    }
    EXPECT_EQ(rows, 37);  // codes 1 to 37, each once
  }
}

// The grain stamp of the table follows the host's directional-grain switch;
// the plain and two-dimensional-well stamps never do.
TEST_F(DabMethodSelectionTest, GrainStampFollowsTheDirectionalGrainSwitch) {
  static uint8_t directional = 1;
  host_.callbacks.emboss_grain_switch = [] { return directional; };
  host_.Install();
  host_.variant.resat = 0.5f;
  for (const Expect& e : kCanvasTable) {
    Select(e.code);
    const bool grain_stamp = e.stamp == kLayer && e.row == row_proc_grain;
    EXPECT_EQ(installed_dab_proc(), grain_stamp ? stamp_embossed_grain_dab : e.stamp) << e.code;
  }
  g_brush_mode = 5;  // the well forms of 5 and 8 take the plain stamp
  for (int16_t code : {5, 8}) {
    Select(code);
    EXPECT_EQ(installed_dab_proc(), kLayer) << code;
  }
}

// Pen-type 15 on a layer erases the transparency byte through the channel
// procedures, unless the host keeps the mask byte.
TEST_F(DabMethodSelectionTest, EraserPenTypeOnALayer) {
  uint8_t keep_mask = 0;
  layer* l = new layer();
  stroke_layer_ = l;
  host_.globals.keep_mask_byte = &keep_mask;
  host_.Install();
  Select(15);
  EXPECT_EQ(installed_dab_proc(), kChannel);
  EXPECT_EQ(engine_state().row_proc, channel_span);
  EXPECT_EQ(engine_state().merge_proc, channel_merge_eraser);
  keep_mask = 1;
  Select(15);
  EXPECT_EQ(installed_dab_proc(), kLayer);
  EXPECT_EQ(engine_state().row_proc, row_proc_plain);
  EXPECT_EQ(engine_state().merge_proc, paint_eraser);
  stroke_layer_ = front_;
  release_picture(l);
}

}  // namespace dabmethodselectiontest
