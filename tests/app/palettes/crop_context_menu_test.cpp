// The crop tool's context menu over a real picture: "Crop" cuts the canvas
// to the rectangle through the classic effects' commit, "Clear Crop
// Rectangle" only drops it, and neither does anything to a movie.
#include <gtest/gtest.h>

#include <array>

#include "app/document/model/FrameStack.h"
#include "app/document/picture_fixture.h"
#include "app/palettes/ContextMenus.h"
#include "app/tools/CropTool.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolManager.h"

namespace crop_context_menu_test {
namespace {

using namespace palettes;
using namespace doctest;
namespace tools = Quarn::Brushwerk::Tools;

std::array<int, 4> Sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

class CropContextMenu : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    doc_ = Doc(100, 80, 0x00E0C080);
    ASSERT_NE(doc_, nullptr);
    committed() = {};
    ToolClassicEffectServices crop;
    crop.commit_crop = [](canvas*, const QDRect& r) {
      committed().push_back(Sides(r));
      return true;
    };
    bw::seams::install(crop);
    menu_ = make_tool_context_menu(tools::kCropTool);
    ASSERT_NE(menu_, nullptr);
    click_.document = doc_;
  }
  void TearDown() override {
    tools::reset_crop_tool_for_tests();
    bw::seams::install(ToolClassicEffectServices{});
    PictureTest::TearDown();
  }
  static std::vector<std::array<int, 4>>& committed() {
    static std::vector<std::array<int, 4>> c;
    return c;
  }
  canvas* doc_ = nullptr;
  std::unique_ptr<CContextMenu> menu_;
  ContextClick click_;
};

TEST_F(CropContextMenu, CropCommitsAndClearOnlyDrops) {
  tools::set_crop_rect(doc_, QDRect{5, 6, 40, 70});
  menu_->HandleItem(click_, 2);
  EXPECT_EQ(Sides(tools::crop_rect_of(doc_)), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(committed().empty());

  tools::set_crop_rect(doc_, QDRect{5, 6, 40, 70});
  menu_->HandleItem(click_, 1);
  ASSERT_EQ(committed().size(), 1u);
  EXPECT_EQ(committed()[0], (std::array<int, 4>{5, 6, 40, 70}));
  EXPECT_EQ(Sides(tools::crop_rect_of(doc_)), (std::array<int, 4>{0, 0, 0, 0}));
  // Nothing left to crop: no second commit (no empty undo step or record).
  menu_->HandleItem(click_, 1);
  EXPECT_EQ(committed().size(), 1u);
}

TEST_F(CropContextMenu, AMovieKeepsItsFrameSize) {
  FrameStack frames;
  doc_->frame_stack = &frames;
  tools::set_crop_rect(doc_, QDRect{5, 6, 40, 70});
  menu_->HandleItem(click_, 1);
  menu_->HandleItem(click_, 2);
  doc_->frame_stack = nullptr;
  EXPECT_TRUE(committed().empty());
  EXPECT_EQ(Sides(tools::crop_rect_of(doc_)), (std::array<int, 4>{5, 6, 40, 70}));
}

}  // namespace
}  // namespace crop_context_menu_test
