// Window groups and sending a window behind others.
#include "platform/toolbox/window_classes.h"

#include <gtest/gtest.h>

namespace bp = bw::platform;

namespace window_groups_test {
namespace {

class WindowGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override { bp::reset_windows_for_tests(); }
  void TearDown() override { bp::reset_windows_for_tests(); }
  bp::WindowRef Make(int16_t window_class) {
    const QDRect bounds{10, 10, 50, 50};
    bp::WindowRef window = nullptr;
    EXPECT_EQ(bp::CreateNewWindow(window_class, bp::kWindowNoTitleBarAttribute, &bounds, &window),
              bp::kNoErr);
    return window;
  }
};

TEST_F(WindowGroupsTest, AWindowIsInItsClassGroupUntilMoved) {
  bp::WindowRef window = Make(bp::kOverlayWindowClass);
  EXPECT_EQ(bp::GetWindowGroup(window), bp::GetWindowGroupOfClass(bp::kOverlayWindowClass));
  bp::WindowGroupRef own = nullptr;
  ASSERT_EQ(bp::CreateWindowGroup(bp::kWindowGroupAttrLayerTogether, &own), bp::kNoErr);
  EXPECT_EQ(bp::SetWindowGroupParent(own, bp::GetWindowGroupOfClass(bp::kSimpleWindowClass)),
            bp::kNoErr);
  EXPECT_EQ(bp::SetWindowGroupParent(own, own), bp::kParamErr);
  ASSERT_EQ(bp::SetWindowGroup(window, own), bp::kNoErr);
  EXPECT_EQ(bp::GetWindowGroup(window), own);
  // A released group gives its windows back to their class's group.
  bp::ReleaseWindowGroup(own);
  EXPECT_EQ(bp::GetWindowGroup(window), bp::GetWindowGroupOfClass(bp::kOverlayWindowClass));
  // A disposed window takes its group membership with it.
  ASSERT_EQ(bp::CreateWindowGroup(0, &own), bp::kNoErr);
  bp::SetWindowGroup(window, own);
  bp::DisposeWindow(window);
  bp::WindowRef fresh = Make(bp::kFloatingWindowClass);
  EXPECT_EQ(bp::GetWindowGroup(fresh), bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
  bp::ReleaseWindowGroup(own);
}

TEST_F(WindowGroupsTest, SendBehindReordersFrontToBack) {
  bp::WindowRef a = Make(bp::kFloatingWindowClass);
  bp::WindowRef b = Make(bp::kFloatingWindowClass);
  bp::WindowRef c = Make(bp::kFloatingWindowClass);  // order: c b a
  bp::SendBehind(c, nullptr);
  EXPECT_EQ(bp::WindowOrder(), (std::vector<bp::WindowRef>{b, a, c}));
  bp::SendBehind(b, a);
  EXPECT_EQ(bp::WindowOrder(), (std::vector<bp::WindowRef>{a, b, c}));
  bp::SendBehind(a, a);  // behind itself: nothing
  EXPECT_EQ(bp::WindowOrder().front(), a);
}

}  // namespace
}  // namespace window_groups_test
