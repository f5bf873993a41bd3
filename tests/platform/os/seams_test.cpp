#include "platform/os/seams.h"

#include <gtest/gtest.h>

namespace {

struct PaintServices {
  void (*refresh)() = nullptr;
  int (*count)(int) = nullptr;
};
BW_SEAM_TABLE(PaintServices, refresh, count)

class Seams : public ::testing::Test {
 protected:
  void SetUp() override { bw::seams::reset_seams_for_tests(); }
  void TearDown() override { bw::seams::reset_seams_for_tests(); }
};

TEST_F(Seams, ReportsUnsetMembersByNameUntilTheOwnerFillsThem) {
  bw::seams::register_table<PaintServices>("PaintServices", "painting");
  auto gaps = bw::seams::seam_report();
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].table, "PaintServices");
  EXPECT_FALSE(gaps[0].owner_built);
  EXPECT_EQ(gaps[0].unset, (std::vector<std::string>{"refresh", "count"}));

  PaintServices paint;
  paint.refresh = [] {};
  bw::seams::install(paint);
  bw::seams::set_built_areas({"painting"});
  gaps = bw::seams::seam_report();
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_TRUE(gaps[0].owner_built);
  EXPECT_EQ(gaps[0].unset, (std::vector<std::string>{"count"}));

  paint.count = [](int n) { return n; };
  bw::seams::install(paint);
  EXPECT_TRUE(bw::seams::seam_report().empty());
  EXPECT_EQ(bw::seams::current<PaintServices>().count(3), 3);

  bw::seams::reset_seams_for_tests();
  EXPECT_EQ(bw::seams::current<PaintServices>().count, nullptr);
}

TEST_F(Seams, TheWaitingLineCountsOnlyOwnersNotBuilt) {
  EXPECT_EQ(bw::seams::waiting_summary(), "waiting: none");
  bw::seams::register_table<PaintServices>("PaintServices", "painting");
  EXPECT_EQ(bw::seams::waiting_summary(), "waiting: 2 members of 1 owners not built: painting (2)");
  bw::seams::set_built_areas({"painting"});
  EXPECT_EQ(bw::seams::waiting_summary(), "waiting: none");
}

TEST_F(Seams, RegisteringATableAgainKeepsOneEntry) {
  bw::seams::register_table<PaintServices>("PaintServices", "painting");
  bw::seams::register_table<PaintServices>("PaintServices", "painting");
  EXPECT_EQ(bw::seams::registered_seams().size(), 1u);
}

}  // namespace
