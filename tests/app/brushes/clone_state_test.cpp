// The clone-source state: the clone type's point count, the points put on
// the clone source's corners, the counts of a cycle, what is recorded and
// what the document's tool modes read.
#include "app/brushes/CloneState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ToolModes.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

namespace clone_state_test {
namespace {

// The parameter commands written: {index, value}.
std::vector<std::pair<int16_t, int16_t>>& Recorded() {
  static std::vector<std::pair<int16_t, int16_t>> records;
  return records;
}

void CaptureField(const void* data, int32_t size, int16_t kind) {
  int16_t first = 0, second = 0;
  std::memcpy(&first, data, 2);
  if (size == 8 && kind == kRecordParameter) {
    std::memcpy(&second, static_cast<const uint8_t*>(data) + 2, 2);
    Recorded().push_back({second, 0});
  } else if (size == 2 && !Recorded().empty()) {
    Recorded().back().second = first;
  }
}

class CloneStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &CaptureField);
    source_.width = 20;
    source_.height = 10;
  }
  void TearDown() override {
    picture_globals().clone_source = nullptr;
    picture_globals().current_pattern = nullptr;
    set_pattern_clone_geometry(0, 0, 0x10000);
    bw::seams::clear<DocumentScriptServices>();
  }
  static void ExpectCorners(const int16_t* hs, const int16_t* vs) {
    const int16_t h[4] = {0, 19, 19, 0}, v[4] = {0, 0, 9, 9};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(hs[i], h[i]) << i;
      EXPECT_EQ(vs[i], v[i]) << i;
    }
  }
  picture source_;
};

TEST_F(CloneStateTest, EachTypeUsesItsPointCount) {
  const int16_t kinds[] = {0, 1, 2, 2, 2, 2, 3, 4, 4, 0, 0};
  for (uint8_t type = 0; type <= 10; ++type)
    EXPECT_EQ(clone_kind_of_type(type), kinds[type]) << int(type);
}

TEST_F(CloneStateTest, ResetPutsBothSetsOnTheSourceCorners) {
  picture_globals().clone_source = &source_;
  engine_host_variables& h = engine_host_store();
  h.clone_mode = 4;
  clear_clone_point_counts();
  h.clone_dest_points_h[2] = 5;
  reset_clone_points();
  ExpectCorners(h.clone_source_points_h, h.clone_source_points_v);
  // The destination was pending: it takes the source's points.
  ExpectCorners(h.clone_dest_points_h, h.clone_dest_points_v);
  EXPECT_EQ(h.clone_source_quad.c[2].x, 19.0);
  EXPECT_EQ(h.clone_dest_quad.c[3].y, 9.0);
  EXPECT_EQ(clone_source_point_count(), 4);
  EXPECT_EQ(clone_dest_points_pending(), 0);

  // Without a clone source the cycle starts again from nothing.
  picture_globals().clone_source = nullptr;
  h.clone_offset_x = 3;
  reset_clone_points();
  EXPECT_EQ(clone_source_point_count(), 0);
  EXPECT_EQ(clone_dest_points_pending(), 4);
  EXPECT_EQ(h.clone_offset_x, 0);
}

TEST_F(CloneStateTest, APatternSourcePutsItsFarCornerFromItsOwnSizeAndTheScale) {
  // The picture the pattern scale resampled (50 x 30 at one half) must not
  // place the corner: the pattern's own 100 x 60 does.
  source_.width = 50;
  source_.height = 30;
  PictureGlobals& g = picture_globals();
  g.current_pattern = &source_;
  g.clone_source = &source_;
  engine_host_variables& h = engine_host_store();
  h.clone_mode = 4;
  struct Case {
    int32_t scale;
    double x, y;
    int16_t ix, iy;
  };
  const Case cases[] = {
      {32768, 197.0, 117.0, 197, 117},
      {65536, 98.0, 58.0, 98, 58},
      {0x30000, 32.0, 59.0 / 3.0 - 1.0, 32, 19},  // 18.67 rounds to 19
      {0, 49.0, 29.0, 49, 29},                    // no usable scale: the picture's own corner
  };
  for (const Case& c : cases) {
    set_pattern_clone_geometry(100, 60, c.scale);
    clear_clone_point_counts();
    reset_clone_points();
    const CloneQuadrilateral& q = h.clone_source_quad;
    EXPECT_EQ(q.c[1].x, c.x) << c.scale;
    EXPECT_EQ(q.c[2].x, c.x) << c.scale;
    EXPECT_DOUBLE_EQ(q.c[2].y, c.y) << c.scale;
    EXPECT_DOUBLE_EQ(q.c[3].y, c.y) << c.scale;
    EXPECT_EQ(q.c[1].y, 0.0) << c.scale;
    EXPECT_EQ(q.c[3].x, 0.0) << c.scale;
    const int16_t hs[4] = {0, c.ix, c.ix, 0}, vs[4] = {0, 0, c.iy, c.iy};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(h.clone_source_points_h[i], hs[i]) << c.scale << " point " << i;
      EXPECT_EQ(h.clone_source_points_v[i], vs[i]) << c.scale << " point " << i;
      EXPECT_EQ(h.clone_dest_points_h[i], hs[i]) << c.scale << " point " << i;
      EXPECT_EQ(h.clone_dest_points_v[i], vs[i]) << c.scale << " point " << i;
    }
  }

  // A document source keeps its own corners whatever the pattern scale.
  picture document;
  document.width = 20;
  document.height = 10;
  g.clone_source = &document;
  set_pattern_clone_geometry(100, 60, 32768);
  reset_clone_points();
  ExpectCorners(h.clone_source_points_h, h.clone_source_points_v);
  EXPECT_EQ(h.clone_source_quad.c[2].x, 19.0);
  EXPECT_EQ(h.clone_source_quad.c[2].y, 9.0);
  g.clone_source = nullptr;
}

TEST_F(CloneStateTest, APointCountChangeResetsThePointsAndTheSameCountKeepsThem) {
  picture_globals().clone_source = &source_;
  engine_host_variables& h = engine_host_store();
  set_clone_type(2, true, true);  // RotateScaleClone2
  EXPECT_EQ(h.clone_mode, 2);
  ExpectCorners(h.clone_dest_points_h, h.clone_dest_points_v);
  h.clone_dest_points_h[1] = 7;
  h.clone_source_points_v[0] = 4;
  set_clone_type(3, true, true);  // ScaleClone2: the same two points
  EXPECT_EQ(h.clone_dest_points_h[1], 7);
  EXPECT_EQ(h.clone_source_points_v[0], 4);
  set_clone_type(6, true, true);  // RotateScaleShearClone3: three points
  EXPECT_EQ(h.clone_mode, 3);
  ExpectCorners(h.clone_source_points_h, h.clone_source_points_v);
  ExpectCorners(h.clone_dest_points_h, h.clone_dest_points_v);
}

TEST_F(CloneStateTest, TheTypeIsRecordedWhenItChangesOrWhenNotQuiet) {
  brush_variant& v = current_brush_variant();
  v.clone_type = 1;
  set_clone_type(1, true, true);  // the variant's own type, quietly
  EXPECT_TRUE(Recorded().empty());
  set_clone_type(1, false, true);
  set_clone_type(4, true, false);
  const std::vector<std::pair<int16_t, int16_t>> want = {{78, 1}, {78, 4}};
  EXPECT_EQ(Recorded(), want);
  EXPECT_EQ(v.clone_type, 4);
  set_clone_type(12, true, true);  // beyond the table: no offset clone
  EXPECT_EQ(v.clone_type, 0);
  EXPECT_EQ(engine_host_store().clone_mode, 0);
}

// The plain clone types keep the tracing paper; the others take it away
// and say so to the tracing-paper controls.
TEST_F(CloneStateTest, AnOffsetCloneTypeTakesTheTracingPaperAway) {
  static std::vector<std::pair<int16_t, int16_t>> switches;
  switches.clear();
  void (*listener)(int16_t, int16_t) = [](int16_t condition, int16_t state) {
    switches.push_back({condition, state});
  };
  command_switch_changed.connect(listener);
  set_tracing_paper_shown(true);
  set_clone_type(1, true, true);
  EXPECT_TRUE(tracing_paper_shown());
  set_clone_type(2, true, true);
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(switches, (std::vector<std::pair<int16_t, int16_t>>{{86, 0}}));
  set_clone_type(3, true, true);  // already off: nothing more is said
  EXPECT_EQ(switches.size(), 1u);
  command_switch_changed.disconnect(listener);
  set_tracing_paper_shown(false);
}

TEST_F(CloneStateTest, TheToolModesFollowTheTypeAndTheOffsets) {
  picture_globals().clone_source = &source_;
  engine_host_store().clone_offset_y = 6;
  set_clone_type(1, true, true);
  EXPECT_EQ(tool_modes().clone_type, 1);
  EXPECT_TRUE(tool_modes().clone_points_zero);
  set_clone_type(7, true, true);
  EXPECT_EQ(tool_modes().clone_type, 7);
}

TEST_F(CloneStateTest, ANewCloneSourceAndANewVariantReachTheStateOnceFollowed) {
  follow_clone_changes();
  engine_host_variables& h = engine_host_store();
  current_brush_variant().clone_type = 8;
  current_clone_type_changed(8, true, false);  // a variant became current
  EXPECT_EQ(h.clone_mode, 4);
  EXPECT_TRUE(Recorded().empty());
  picture_globals().clone_source = &source_;
  clone_source_changed();
  ExpectCorners(h.clone_source_points_h, h.clone_source_points_v);
  EXPECT_EQ(engine_host_store().clone_source, &source_);  // the engine reads the same source
}

TEST_F(CloneStateTest, APlayedCloneTypeChoosesTheTypeAndRecordsItAgain) {
  current_brush_variant().clone_type = 0;
  const uint8_t record[] = {0, 6, 0, 78, 0, 0, 0, 10, 0, 7};
  ASSERT_TRUE(play_clone_type_record(record, sizeof record));
  EXPECT_EQ(current_brush_variant().clone_type, 7);
  EXPECT_EQ(engine_host_store().clone_mode, 4);
  EXPECT_EQ(Recorded(), (std::vector<std::pair<int16_t, int16_t>>{{78, 7}}));
  const uint8_t beyond[] = {0, 6, 0, 78, 0, 0, 0, 10, 0, 40};
  ASSERT_TRUE(play_clone_type_record(beyond, sizeof beyond));
  EXPECT_EQ(current_brush_variant().clone_type, 0);
  const uint8_t wide[] = {0, 5, 0, 78, 0, 0, 0, 12, 0, 0, 0, 7};
  EXPECT_FALSE(play_clone_type_record(wide, sizeof wide));
  EXPECT_FALSE(play_clone_type_record(record, 8));
}

}  // namespace
}  // namespace clone_state_test
