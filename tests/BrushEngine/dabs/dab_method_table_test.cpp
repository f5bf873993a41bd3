#include "BrushEngine/dabs/DabMethodTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "platform/os/seams.h"

namespace {

using enginetest::FakeHost;

// Makes an entry of that kind the current document's current channel entry.
void SelectChannelKind(canvas* document, int8_t kind) {
  select_channel(document, new_channel_entry(document, nullptr, kind, TVXStringUTF8(), nullptr));
}
void SomeMerge(merge_run*, dab_state*) {}
void SomeRow(const pen_image*, uint32_t, PlaneTileView*, PaintTarget*, dab_state*) {}

// Every colour merge procedure (ColourMerges.h): made for four-byte colour
// pixels.
std::set<merge_proc_t> ColourMerges() {
  return {paint_flat_overwrite,
          paint_flat_overwrite_source,
          paint_opacity,
          paint_opacity_source,
          paint_subtractive,
          paint_grain_flat_opacity,
          paint_grain_opacity,
          paint_grain_opacity_source,
          paint_grain_pen_subtractive,
          paint_grain_threshold_overwrite,
          paint_grain_bandpass_opacity,
          paint_grain_bandpass_opacity_source,
          paint_grain_bandpass_subtractive,
          paint_bandpass_subtractive,
          paint_eraser,
          paint_mask_colorize,
          paint_remove_density,
          paint_increase_density,
          paint_grain_threshold_subtractive,
          paint_grain_wet_subtractive,
          paint_wet_remove_density,
          paint_wet_diffuse_subtractive,
          paint_grain_colorize,
          paint_grain_digital_wet_subtractive,
          paint_digital_wet_remove_density,
          paint_digital_wet_diffuse_subtractive,
          paint_grain_marker_opacity};
}

class DabMethodTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    front_ = new canvas();
    front_target_ = front_;
    host_.globals.front_canvas = &front_target_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_canvas = &front_target_;
    host_.Install();
    set_current_picture(front_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    release_picture(front_);
    enginetest::ResetEngine();
  }
  void Select(int16_t code) {
    host_.variant.pen_type = code;
    SelectDabMethod();
  }
  // Puts recognisable procedures in place to see what a selection keeps.
  void Seed() {
    engine_state().row_proc = SomeRow;
    engine_state().merge_proc = SomeMerge;
    engine_state().dab_proc_2 = depth_stamp;
    engine_state().row_proc_2 = SomeRow;
  }
  FakeHost host_;
  canvas* front_ = nullptr;
  PaintTarget* front_target_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
};

TEST_F(DabMethodTableTest, DropCodesInstallOnlyTheDropStamps) {
  host_.variant.z_drawing_type = 1;
  for (int16_t code : {17, 25, 26, 27}) {
    Seed();
    Select(code);
    EXPECT_EQ(installed_dab_proc(), stamp_drop_dab) << code;
    EXPECT_EQ(engine_state().dab_proc_2, stamp_drop_depth_dab);
    EXPECT_EQ(engine_state().row_proc, SomeRow);
    EXPECT_EQ(engine_state().merge_proc, SomeMerge);
    EXPECT_EQ(engine_state().merge_proc_2, depth_merge_pen);
  }
  Select(18);
  EXPECT_EQ(installed_dab_proc(), stamp_clone_dab);
  EXPECT_EQ(engine_state().row_proc, row_proc_none);
}

TEST_F(DabMethodTableTest, DepthTrioByZDrawingType) {
  Seed();
  host_.variant.z_drawing_type = 0;
  Select(2);
  EXPECT_EQ(engine_state().merge_proc_2, nullptr);
  EXPECT_EQ(engine_state().dab_proc_2, depth_stamp);  // left as it was
  EXPECT_EQ(engine_state().row_proc_2, SomeRow);
  struct Case {
    uint8_t type;
    dab_proc_t dab;
    row_proc_t row;
    merge_proc_t merge;
  } cases[] = {
      {2, depth_stamp, row_proc_plain, depth_merge_pen_limit},
      {3, depth_stamp, row_proc_grain, depth_merge_pen_grain},
      {4, clone_depth_stamp, depth_span, depth_merge_original_luminance},
      {5, clone_depth_stamp, depth_span, depth_merge_weaving},
  };
  for (const Case& c : cases) {
    host_.variant.z_drawing_type = c.type;
    Select(2);
    EXPECT_EQ(engine_state().dab_proc_2, c.dab);
    EXPECT_EQ(engine_state().row_proc_2, c.row);
    EXPECT_EQ(engine_state().merge_proc_2, c.merge);
  }
}

TEST_F(DabMethodTableTest, EraserOverridesOnLayersNotOnChannels) {
  host_.variant.dab_type = 4;
  host_.variant.z_drawing_type = 1;
  Select(2);
  EXPECT_EQ(installed_dab_proc(), stamp_eraser_dab);
  EXPECT_EQ(engine_state().row_proc, row_proc_eraser);
  EXPECT_EQ(engine_state().merge_proc, merge_nothing);
  EXPECT_EQ(engine_state().dab_proc_2, nullptr);
  EXPECT_EQ(engine_state().merge_proc_2, nullptr);
  SelectChannelKind(front_, 2);
  Select(2);
  EXPECT_EQ(installed_dab_proc(), channel_stamp);
  EXPECT_EQ(engine_state().merge_proc, channel_merge_opacity);
  Select(29);
  EXPECT_EQ(engine_state().row_proc, channel_span);
  EXPECT_EQ(engine_state().merge_proc, channel_merge_flat);
}

TEST_F(DabMethodTableTest, CodesWithoutARowInstallNothingThatPaints) {
  for (int8_t kind : {int8_t(0), int8_t(3)}) {
    SelectChannelKind(front_, kind);
    for (int code : {0, 40, 100, kind ? 38 : 0, kind ? 39 : 41}) {
      Select(2);
      ASSERT_NE(installed_dab_proc(), nullptr);
      Select(int16_t(code));
      EXPECT_EQ(installed_dab_proc(), nullptr) << int(kind) << "/" << code;
      EXPECT_EQ(engine_state().merge_proc, merge_nothing);
    }
  }
}

TEST_F(DabMethodTableTest, CloneSamplerWetByteAndNames) {
  host_.variant.clone_type = kCloneBilinear;
  Select(11);
  EXPECT_EQ(engine_state().clone_sample_proc, clone_row_bilinear);
  host_.variant.clone_type = kCloneRotateScale;
  Select(14);
  EXPECT_EQ(engine_state().clone_sample_proc, clone_row_affine);
  host_.variant.clone_type = kCloneNormal;
  Select(12);
  EXPECT_EQ(engine_state().clone_sample_proc, nullptr);
  Select(23);
  EXPECT_EQ(host_.variant.wet, 1);
  Select(35);
  EXPECT_EQ(host_.variant.wet, 0);
  EXPECT_STREQ(dab_method_name(29), "FlatFrisket");
  EXPECT_STREQ(dab_method_name(39), "GrainMarkerOpacity");
  EXPECT_EQ(dab_method_name(5), nullptr);
  EXPECT_STREQ(z_drawing_type_name(5), "PenWeaving");
}

// The variant file reads a method by its name: every code has one row and
// no two rows share a name.
TEST_F(DabMethodTableTest, EveryCodeHasOneRowAndItsOwnName) {
  std::set<std::string> names;
  for (int32_t code = kFirstPenType; code <= kLastPenType; ++code) {
    const DabMethod* m = find_dab_method(code);
    ASSERT_NE(m, nullptr) << code;
    EXPECT_EQ(m->code, code);
    EXPECT_EQ(dab_method_name(code), m->name);
    if (code == kPenGrainOpacity) {
      EXPECT_EQ(m->name, nullptr);  // written as a plug-in code
      continue;
    }
    ASSERT_NE(m->name, nullptr) << code;
    EXPECT_TRUE(names.insert(m->name).second) << m->name;
  }
  EXPECT_EQ(dab_methods().size(), size_t(kLastPenType - kFirstPenType + 1));
  for (int32_t code : {-1, 0, 40, 100, 139}) EXPECT_EQ(find_dab_method(code), nullptr) << code;
}

// Every method leaves a complete trio on a layer, whatever the emboss switch
// and the source rows say.
TEST_F(DabMethodTableTest, EveryMethodInstallsACompleteTrioOnALayer) {
  static uint8_t emboss = 0;
  static int16_t brush_mode = 0;
  host_.callbacks.emboss_grain_switch = [] { return emboss; };
  host_.callbacks.current_brush_mode_code = [] { return brush_mode; };
  host_.variant.resat = 0.5f;
  host_.Install();
  for (const DabMethod& m : dab_methods()) {
    for (int form = 0; form < 4; ++form) {
      emboss = form & 1;
      brush_mode = (form & 2) ? 5 : 0;  // the mode that needs source rows
      Seed();
      Select(m.code);
      const std::string where = std::to_string(m.code) + "/" + std::to_string(form);
      EXPECT_NE(installed_dab_proc(), nullptr) << where;
      EXPECT_NE(engine_state().row_proc, nullptr) << where;
      EXPECT_NE(engine_state().merge_proc, nullptr) << where;
      EXPECT_EQ(host_.variant.wet, (m.flags & kMethodWet) ? 1 : 0) << where;
    }
  }
}

// A channel plane holds one byte per pixel: no method may paint it with a
// merge procedure made for four-byte colour pixels.
TEST_F(DabMethodTableTest, ChannelTargetsNeverGetAColourMerge) {
  const std::set<merge_proc_t> colour = ColourMerges();
  ASSERT_FALSE(colour.empty());
  SelectChannelKind(front_, 2);
  for (const DabMethod& m : dab_methods()) {
    Seed();
    Select(m.code);
    if (m.channel.dab == nullptr) {
      EXPECT_EQ(installed_dab_proc(), nullptr) << m.code;
      continue;
    }
    EXPECT_NE(installed_dab_proc(), nullptr) << m.code;
    EXPECT_EQ(colour.count(engine_state().merge_proc), 0u) << m.code;
  }
}

}  // namespace
