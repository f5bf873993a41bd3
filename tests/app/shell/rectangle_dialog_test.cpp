#include "app/shell/RectangleDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/services/services_wiring.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace rectangle_dialog_test {
namespace {

namespace bp = bw::platform;

// One confirmation each: the texts of fields 3 to 6 and the mode (true: by
// size). A queue run dry cancels.
struct Answer {
  std::string top, left, third, fourth;
  bool by_size = true;
};
std::deque<Answer> g_answers;
std::vector<bp::ModalDialog> g_shown;

bp::ModalDialogResult answer_dialog(bp::ModalDialog& dialog) {
  g_shown.push_back(dialog);
  if (g_answers.empty()) return bp::ModalDialogResult::kCancelled;
  const Answer a = g_answers.front();
  g_answers.pop_front();
  dialog.Find(3)->text = a.top;
  dialog.Find(4)->text = a.left;
  dialog.Find(5)->text = a.third;
  dialog.Find(6)->text = a.fourth;
  dialog.Find(7)->checked = a.by_size;
  dialog.Find(8)->checked = !a.by_size;
  return bp::ModalDialogResult::kConfirmed;
}

class RectangleDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    // The labels are the shipped numbered strings.
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    install_application_services();
    g_answers.clear();
    g_shown.clear();
    bp::SetModalDialogRunner(&answer_dialog);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    reset_application_for_tests();
  }
  bwtest::AppAlerts alerts_{{kRectangleOutsideAlert}};
};

TEST_F(RectangleDialog, ShowsTheRectangleInItsMode) {
  QDRect r{10, 20, 40, 70};
  bool by_size = true;
  EXPECT_FALSE(run_rectangle_dialog(&r, &by_size, 200, 100));
  ASSERT_EQ(g_shown.size(), 1u);
  bp::ModalDialog& d = g_shown[0];
  EXPECT_EQ(d.resource_id, 150);
  EXPECT_EQ(d.Find(3)->text, "10");
  EXPECT_TRUE(d.Find(3)->select_text);
  EXPECT_EQ(d.Find(4)->text, "20");
  EXPECT_EQ(d.Find(5)->text, "30");  // height
  EXPECT_EQ(d.Find(6)->text, "50");  // width
  EXPECT_TRUE(d.Find(7)->checked);
  EXPECT_FALSE(d.Find(8)->checked);
  EXPECT_EQ(d.Find(9)->text, "Height:");
  by_size = false;
  EXPECT_FALSE(run_rectangle_dialog(&r, &by_size, 200, 100));
  EXPECT_EQ(g_shown[1].Find(5)->text, "40");  // bottom
  EXPECT_EQ(g_shown[1].Find(6)->text, "70");
  EXPECT_TRUE(g_shown[1].Find(8)->checked);
  EXPECT_EQ(g_shown[1].Find(10)->text, "Right:");
  // Cancelled: the rectangle is left alone.
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(RectangleDialog, OnlyAValidRectangleInThePictureEndsIt) {
  struct Case {
    const char* what;
    std::vector<Answer> answers;  // the last one is valid unless `accepted` is false
    QDRect result;
    bool by_size;
    size_t shown;
    size_t stop_alerts;
  } cases[] = {
      {"the whole picture at 100 %",
       {{"0", "0", "100", "200", false}},
       {0, 0, 100, 200},
       false,
       1,
       0},
      {"by size, height 0 inside", {{"10", "20", "0", "5", true}}, {10, 20, 10, 25}, true, 1, 0},
      {"by corner, bottom at top, then valid",
       {{"10", "20", "10", "30", false}, {"10", "20", "11", "30", false}},
       {10, 20, 11, 30},
       false,
       2,
       0},
      {"one past the right edge, then valid",
       {{"0", "0", "100", "201", false}, {"0", "1", "100", "199", true}},
       {0, 1, 100, 200},
       true,
       2,
       1},
      {"not a number, then beyond 10,000, then valid",
       {{"x", "0", "1", "1", true}, {"0", "10001", "1", "1", true}, {"0", "0", "1", "1", true}},
       {0, 0, 1, 1},
       true,
       3,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_answers.assign(c.answers.begin(), c.answers.end());
    g_shown.clear();
    alerts_.clear();
    QDRect r{0, 0, 50, 50};
    bool by_size = true;
    ASSERT_TRUE(run_rectangle_dialog(&r, &by_size, 200, 100));
    EXPECT_EQ(r.top, c.result.top);
    EXPECT_EQ(r.left, c.result.left);
    EXPECT_EQ(r.bottom, c.result.bottom);
    EXPECT_EQ(r.right, c.result.right);
    EXPECT_EQ(by_size, c.by_size);
    EXPECT_EQ(g_shown.size(), c.shown);
    EXPECT_EQ(alerts_.runs.size(), c.stop_alerts);
  }
}

TEST_F(RectangleDialog, WithoutAnEditAreaNothingIsShown) {
  QDRect r{0, 0, 1, 1};
  bool by_size = true;
  EXPECT_FALSE(edit_rectangle_dialog(&r, &by_size));
  EXPECT_TRUE(g_shown.empty());
}

}  // namespace
}  // namespace rectangle_dialog_test
