// The crop tool: the rectangle a drag makes (anchors and edge locks of the
// handles, Shift's square, the constrained ratio, the zoomed-out extension,
// clipping), the ratio settings, and a press that drags and one that
// commits through the classic effects' crop.
#include "app/tools/CropTool.h"

#include <gtest/gtest.h>

#include <array>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "platform/toolbox/events.h"
#include "tool_fixture.h"

namespace crop_tool_test {
namespace {

namespace tools = Quarn::Brushwerk::Tools;

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};

std::array<int, 4> Sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

QDPoint At(int v, int h) {
  return QDPoint{int16_t(v), int16_t(h)};
}

TEST(CropDragRect, FollowsTheAnchorTheLocksAndTheRatio) {
  tools::CropSettings free;
  tools::CropSettings three_two;
  three_two.constrain = true;
  three_two.aspect = 1.5;
  const tools::CropDrag click{At(10, 10), 0, 0};
  struct Case {
    const char* what;
    tools::CropDrag drag;
    QDPoint q;
    bool square;
    const tools::CropSettings* settings;
    int32_t extension;
    std::array<int, 4> expected;
  };
  // The top edge of {20, 20, 60, 80}: the bottom row stays, the width too.
  const tools::CropDrag top_edge = tools::crop_drag_for_hit(QDRect{20, 20, 60, 80}, 2, At(0, 0));
  // The right edge: the left column stays, the height too.
  const tools::CropDrag right_edge = tools::crop_drag_for_hit(QDRect{20, 20, 60, 80}, 4, At(0, 0));
  const Case cases[] = {
      {"free", click, At(49, 89), false, &free, 1, {10, 10, 50, 90}},
      {"at 50 %", click, At(49, 89), false, &free, 2, {10, 10, 51, 91}},
      {"upward", click, At(2, 3), false, &free, 1, {2, 3, 11, 11}},
      {"shift", click, At(49, 89), true, &free, 1, {10, 10, 50, 50}},
      {"3:2", click, At(49, 89), false, &three_two, 1, {10, 10, 50, 69}},
      {"top edge", top_edge, At(5, 200), false, &free, 1, {5, 20, 60, 80}},
      {"right edge", right_edge, At(90, 120), false, &free, 1, {20, 20, 60, 121}},
      {"clipped",
       tools::CropDrag{At(90, 190), 0, 0},
       At(99, 199),
       false,
       &free,
       4,
       {90, 190, 100, 200}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        Sides(tools::crop_drag_rect(c.drag, c.q, c.square, *c.settings, c.extension, 200, 100)),
        c.expected)
        << c.what;
  // A corner keeps the opposite corner.
  const tools::CropDrag corner = tools::crop_drag_for_hit(QDRect{20, 20, 60, 80}, 1, At(0, 0));
  EXPECT_EQ(corner.anchor.v, 59);
  EXPECT_EQ(corner.anchor.h, 79);
}

TEST(CropDragRect, ExtensionAndRatioSettings) {
  EXPECT_EQ(tools::crop_extension(0x10000), 1);
  EXPECT_EQ(tools::crop_extension(0x20000), 1);
  EXPECT_EQ(tools::crop_extension(0x8000), 2);
  EXPECT_EQ(tools::crop_extension(0x5555), 3);
  tools::set_crop_ratio_width(3 * 65536);
  tools::set_crop_ratio_height(2 * 65536);
  EXPECT_DOUBLE_EQ(tools::crop_settings().aspect, 1.5);
  tools::set_crop_ratio_height(0);
  EXPECT_DOUBLE_EQ(tools::crop_settings().aspect, 1.0);
  tools::reset_crop_settings();
  EXPECT_DOUBLE_EQ(tools::crop_settings().ratio_width, 1.0);
  EXPECT_FALSE(tools::crop_settings().constrain);
}

class CropToolTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    document_ = Document(100, 100);
    document_->view_scale = 65536;
    set_view_transform(&document_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536,
                       kIdentity);
    committed() = QDRect{0, 0, 0, 0};
    ToolClassicEffectServices crop;
    crop.commit_crop = [](canvas*, const QDRect& r) {
      committed() = r;
      return true;
    };
    bw::seams::install(crop);
  }
  void TearDown() override {
    tools::reset_crop_tool_for_tests();
    bw::seams::install(ToolClassicEffectServices{});
    ToolFixture::TearDown();
  }
  static QDRect& committed() {
    static QDRect r{0, 0, 0, 0};
    return r;
  }
  static void Post(uint32_t kind, int v, int h) {
    bw::platform::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.v = v;
    p.h = h;
    bw::platform::PostPointerEvent(p);
  }
  // The release the drag leaves queued for the view.
  static void Released() { bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp); }
  canvas* document_ = nullptr;
};

TEST_F(CropToolTest, ADragMakesTheRectangleAndAClickInsideCommitsIt) {
  CCropTool tool;
  Post(bw::platform::kMouseDragged, 30, 50);
  Post(bw::platform::kMouseDragged, 49, 89);
  Post(bw::platform::kMouseUp, 49, 89);
  tool.MouseDown(Event(document_, 10, 10));
  EXPECT_EQ(Sides(tools::crop_rect_of(document_)), (std::array<int, 4>{10, 10, 50, 90}));
  Released();

  // Outside the canvas the rectangle stops at its edge.
  Post(bw::platform::kMouseDragged, 300, 300);
  Post(bw::platform::kMouseUp, 300, 300);
  tool.MouseDown(Event(document_, 50, 90));  // the bottom-right handle
  EXPECT_EQ(Sides(tools::crop_rect_of(document_)), (std::array<int, 4>{10, 10, 100, 100}));
  Released();

  Post(bw::platform::kMouseUp, 40, 40);
  tool.MouseDown(Event(document_, 40, 40));
  EXPECT_EQ(Sides(committed()), (std::array<int, 4>{10, 10, 100, 100}));
  EXPECT_EQ(Sides(tools::crop_rect_of(document_)), (std::array<int, 4>{0, 0, 0, 0}));
  // No rectangle: nothing to commit.
  committed() = QDRect{1, 1, 1, 1};
  EXPECT_FALSE(tools::commit_crop(document_));
  EXPECT_EQ(committed().top, 1);
}

}  // namespace
}  // namespace crop_tool_test
