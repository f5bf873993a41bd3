// The Canvas Size layout dialog: a new width and height shared out between
// the two edges, the odd pixel to the right and bottom, and a run of the
// shipped layout answering OK and Cancel.
#include "app/views/SimpleCanvasSizeDialog.h"

#include <gtest/gtest.h>

#include "app/views/dialog_fixture.h"

namespace simple_canvas_size_dialog_test {
namespace {

constexpr int32_t kOne = 0x10000;

class SimpleCanvasSizeDialog : public views_dialog_test_support::DialogFixture {
 protected:
  SimpleCanvasSizeDialog() : DialogFixture("canvas-size-prefs") {}
};

TEST(SimpleCanvasSizeEdges, TheOddPixelGoesToTheRightAndBottom) {
  struct Case {
    int32_t new_width, new_height;  // 16.16
    SimpleCanvasSizeAnswer expected;
  };
  for (const Case& c : {
           Case{101 * kOne, 50 * kOne, {0, 0, 0, 1}},
           Case{104 * kOne, 53 * kOne, {1, 2, 2, 2}},
           Case{99 * kOne, 47 * kOne, {-1, 0, -2, -1}},
           // Rounded to the nearest pixel first.
           Case{100 * kOne + 0x8000, 50 * kOne + 0x7FFF, {0, 0, 0, 1}},
       }) {
    const SimpleCanvasSizeAnswer a = simple_canvas_size_edges(100, 50, c.new_width, c.new_height);
    EXPECT_EQ(a.top, c.expected.top) << c.new_width;
    EXPECT_EQ(a.left, c.expected.left) << c.new_width;
    EXPECT_EQ(a.bottom, c.expected.bottom) << c.new_width;
    EXPECT_EQ(a.right, c.expected.right) << c.new_width;
  }
}

TEST_F(SimpleCanvasSizeDialog, OkAnswersTheEdgesAndCancelNothing) {
  SimpleCanvasSizeAnswer answer;
  EditThen(
      [] {
        Source<int32_t>("Dialog-CanvasSize-NewWidth")->SetValue(101 * kOne);
        Source<int32_t>("Dialog-CanvasSize-NewHeight")->SetValue(40 * kOne);
      },
      13);
  ASSERT_TRUE(run_simple_canvas_size_dialog(100, 50, 72.0, &answer));
  EXPECT_EQ(answer.left, 0);
  EXPECT_EQ(answer.right, 1);
  EXPECT_EQ(answer.top, -5);
  EXPECT_EQ(answer.bottom, -5);
  // The sources lived only while the dialog ran.
  EXPECT_EQ(Source<int32_t>("Dialog-CanvasSize-NewWidth"), nullptr);

  answer.right = 77;
  EditThen([] { Source<int32_t>("Dialog-CanvasSize-NewWidth")->SetValue(300 * kOne); }, 27);
  EXPECT_FALSE(run_simple_canvas_size_dialog(100, 50, 72.0, &answer));
  EXPECT_EQ(answer.right, 77);
}

}  // namespace
}  // namespace simple_canvas_size_dialog_test
