#include "app/framework/mac/DividerPeer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"

namespace peertest {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
using Op = cg::RecordedOperation;

class DividerPeer : public ::testing::Test {
 protected:
  void SetUp() override { install_frameworkmac_services(); }
  mac::Divider* Divider(Attributes attributes) { return Make<mac::Divider>(&host_, attributes); }
  // The operations of one draw, in the control's coordinates.
  std::vector<Op> Drawn(mac::Divider* divider) {
    context_.RecordOperations(true);
    EXPECT_EQ(divider->Draw(&context_), bp::kNoErr);
    return context_.Operations();
  }
  Host host_;
  cg::Context context_{120, 60};
};

TEST_F(DividerPeer, TagMakesThePeerWithItsNormalSize) {
  Attributes horizontal, vertical{{"orientation", "vertical"}};
  auto* h = fw::ObjectFactory().CreateChildObjects("divider", &host_, horizontal);
  auto* v = fw::ObjectFactory().CreateChildObjects("divider", &host_, vertical);
  ASSERT_NE(dynamic_cast<mac::Divider*>(h), nullptr);
  EXPECT_EQ(h->GetPreferredWidth(), 27);
  EXPECT_EQ(h->GetPreferredHeight(), 11);
  EXPECT_EQ(v->GetPreferredWidth(), 4);
  EXPECT_EQ(v->GetPreferredHeight(), 42);
}

TEST_F(DividerPeer, ShownOnlyWithALineWidthAboveZero) {
  auto* none = Divider({{"x", "5"}, {"y", "6"}, {"width", "30"}, {"height", "11"}});
  auto* some = Divider({{"width", "30"}, {"height", "11"}, {"stroke-width", "2"}});
  ASSERT_NE(none->GetControl(), nullptr);
  EXPECT_FALSE(bp::IsControlVisible(none->GetControl()));
  EXPECT_TRUE(bp::IsControlVisible(some->GetControl()));
  QDRect r{};
  bp::GetControlBounds(none->GetControl(), &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{6, 5, 17, 35}));
  // Width 0 still draws, with nothing to see.
  const std::vector<Op> ops = Drawn(none);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].line_width, 0);
}

TEST_F(DividerPeer, LineHasRoundEndsAndStopsOneWidthShort) {
  auto* h = Divider({{"width", "100"}, {"height", "11"}, {"stroke-width", "2"}});
  std::vector<Op> ops = Drawn(h);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].kind, Op::kStrokeSegment);
  EXPECT_EQ(ops[0].line_cap, cg::LineCap::kRound);
  EXPECT_EQ(ops[0].line_width, 2);
  EXPECT_DOUBLE_EQ(ops[0].x, 1);
  EXPECT_DOUBLE_EQ(ops[0].y, 5.5);
  EXPECT_DOUBLE_EQ(ops[0].x2, 98);
  EXPECT_DOUBLE_EQ(ops[0].y2, 5.5);
  // The default stroke colour 0x008A92A1, opaque.
  EXPECT_DOUBLE_EQ(ops[0].color.alpha, 1);
  EXPECT_DOUBLE_EQ(ops[0].color.red, 0x8A / 255.0);

  context_.RecordOperations(false);
  auto* v = Divider(
      {{"orientation", "vertical"}, {"width", "4"}, {"height", "40"}, {"stroke-width", "2"}});
  ops = Drawn(v);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_DOUBLE_EQ(ops[1].x, 2);
  EXPECT_DOUBLE_EQ(ops[1].y, 1);
  EXPECT_DOUBLE_EQ(ops[1].x2, 2);
  EXPECT_DOUBLE_EQ(ops[1].y2, 38);
}

TEST_F(DividerPeer, ConnectorIsABracketOpenToTheLeftInEitherOrientation) {
  for (const char* orientation : {"horizontal", "vertical"}) {
    cg::Context context(60, 60);
    context.RecordOperations(true);
    auto* c = Divider({{"orientation", orientation},
                       {"style", "connector"},
                       {"width", "20"},
                       {"height", "40"},
                       {"stroke-width", "1"}});
    c->Draw(&context);
    const std::vector<Op>& ops = context.Operations();
    ASSERT_EQ(ops.size(), 3u) << orientation;
    const double expected[3][4] = {{0, 10, 19, 10}, {19, 10, 19, 30}, {19, 30, 0, 30}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(ops[i].x, expected[i][0]) << orientation << i;
      EXPECT_DOUBLE_EQ(ops[i].y, expected[i][1]) << orientation << i;
      EXPECT_DOUBLE_EQ(ops[i].x2, expected[i][2]) << orientation << i;
      EXPECT_DOUBLE_EQ(ops[i].y2, expected[i][3]) << orientation << i;
    }
  }
}

TEST_F(DividerPeer, GripperDotsAreLimitedToTheHeightButPlacedByTheWidth) {
  auto* g =
      Divider({{"style", "gripper"}, {"width", "60"}, {"height", "10"}, {"stroke-width", "12"}});
  const std::vector<Op> ops = Drawn(g);
  ASSERT_EQ(ops.size(), 4u);
  const double lefts[] = {-6, 18, 42, 66};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ops[i].kind, Op::kFillEllipse);
    EXPECT_DOUBLE_EQ(ops[i].x, lefts[i]);
    EXPECT_DOUBLE_EQ(ops[i].y, -1);
    EXPECT_DOUBLE_EQ(ops[i].width, 9);
    EXPECT_DOUBLE_EQ(ops[i].height, 9);
    EXPECT_DOUBLE_EQ(ops[i].color.blue, 0x7F / 255.0);
  }
}

TEST_F(DividerPeer, UnsetSizeOnlyMovesTheControl) {
  auto* d = Divider({{"x", "5"}, {"y", "6"}, {"width", "30"}, {"height", "11"}});
  d->SetBounds(40, 50, Quarn::Brushwerk::Utility::kUnsetLength, 20);
  QDRect r{};
  bp::GetControlBounds(d->GetControl(), &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{50, 40, 61, 70}));
  d->SetBounds(40, 50, 60, 20);
  bp::GetControlBounds(d->GetControl(), &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{50, 40, 70, 100}));
}

}  // namespace peertest
