// The spine debug view: the primitives one media frame hands to the sink,
// and that a media without the debug flag draws nothing.
#include "BrushEngine/DeformableMedia/SpineDebugView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/DeformableMedia/CDeformableMedia.h"

namespace {

struct Recorded {
  std::string what;
  SpineDebugColour colour;
  double width;
  size_t points;
};

class RecordingSink : public SpineDebugSink {
 public:
  void Open(int32_t size) override { opened.push_back(size); }
  void BeginFrame() override { ++frames; }
  void Polyline(const std::vector<SpineDebugPoint>& points, const SpineDebugColour& colour,
                double width) override {
    drawn.push_back({"line", colour, width, points.size()});
  }
  void Ellipse(SpineDebugPoint, double, double, double, const SpineDebugColour& colour) override {
    drawn.push_back({"ellipse", colour, 0, 1});
  }
  std::vector<int32_t> opened;
  int frames = 0;
  std::vector<Recorded> drawn;
};

struct SpineOffset {
  float x, y;
};

deformable_media_setup SpineDebugSetup(int32_t kind, int32_t spines) {
  deformable_media_setup s;
  s.radius = 10;
  s.fanness = 0.135;
  s.roundness = 1;
  s.profile = 1;
  s.length = 3;
  s.rigidity = 0.5;
  s.friction = 0.5;
  s.control_spines = spines;
  s.joints = 3;
  s.kind = kind;
  s.profile_kind = 1;
  s.boost = 0.5;
  return s;
}

class SpineDebugViewTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_spine_debug_for_tests(); }
  void Run(CDeformableMedia* media, int32_t kind, int32_t spines) {
    media->Build(bristle_offsets{&offsets_[0].x, &offsets_[0].y, sizeof(SpineOffset), 3},
                 SpineDebugSetup(kind, spines));
    media->Reset();
    deformable_media_input in;
    in.root[0] = 5;
    in.root[1] = 7;
    in.root[2] = 2;
    in.first = true;
    media->Update(in);
  }
  SpineOffset offsets_[3] = {{-1, 0}, {0, 1}, {1, 0}};
};

TEST_F(SpineDebugViewTest, DrawsBristlesFootprintAxisAndControlSpinesInOrder) {
  CDeformableMedia media;
  Run(&media, 5, 5);
  RecordingSink sink;
  draw_spine_debug(media, 5, 7, 2.0, &sink);
  const size_t bristles = size_t(media.bristle_set()->bristle_count());
  ASSERT_EQ(sink.drawn.size(), 2 * bristles + 1 + 2 + media.control_spines().size());
  EXPECT_EQ(sink.drawn[0].width, 2.0);  // light tan under dark brown
  EXPECT_EQ(sink.drawn[1].width, 1.0);
  EXPECT_EQ(sink.drawn[2 * bristles].what, "ellipse");
  EXPECT_EQ(sink.drawn[2 * bristles + 1].width, 5.0);  // the handle axis
  EXPECT_EQ(sink.drawn.back().colour.r, kSpineRed.r);
}

TEST_F(SpineDebugViewTest, ASingleControlSpineIsDrawnAroundTheBrush) {
  CDeformableMedia media;
  Run(&media, 5, 1);
  RecordingSink sink;
  draw_spine_debug(media, 0, 0, 1.0, &sink);
  ASSERT_EQ(media.control_spines().size(), 1u);
  ASSERT_EQ(sink.drawn.size(), 128u + 1 + 2 + 1);
}

TEST_F(SpineDebugViewTest, MediaWithoutTheFlagShowNothing) {
  RecordingSink sink;
  set_spine_debug_sink(&sink);
  CDeformableMedia media;
  Run(&media, 5, 5);
  EXPECT_FALSE(media.debug());
  EXPECT_TRUE(sink.opened.empty());
  EXPECT_EQ(sink.frames, 0);
  draw_spine_debug(media, 0, 0, 1.0, nullptr);  // no sink: nothing
  EXPECT_EQ(spine_debug_view_size(media),
            int32_t(2 * media.bristle_length() + media.spread_radius()));
}

}  // namespace
