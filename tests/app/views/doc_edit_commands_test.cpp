// Move and Nudge by view pixels, a held key's one undo step, Clear on a
// layer and on the canvas, File > Clear, and the script lines "delete",
// "delete_btn", "delay" and "view_mask".
#include "app/views/DocEditCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/services/InterfaceState.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace views = bw::views;

namespace doc_edit_commands_test {
namespace {

class DocEditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(1000);
    views::register_doc_edit_commands();
  }
  void TearDown() override {
    delete area_;
    if (c_ != nullptr) release_picture(c_);
    set_current_edit_area(nullptr);
    set_current_picture(nullptr);
    reset_views_for_tests();
    menus::reset_command_table_for_tests();
    reset_script_command_specs_for_tests();
    clear_user_cancelled();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    bp::ClearVirtualTickCount();
  }
  // A 100 x 80 canvas shown in a window, current; with `with_layer` a 10 x 10
  // opaque layer at (20, 30), current and selected.
  void Open(bool with_layer) {
    c_ = NewPicture(80, 100, nullptr, 0xFFFFFFFFu, false);
    window_ = bp::NewWindow(bp::RegionRect{0, 0, 300, 200}, "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 300, 200}, c_, window_, false);
    SetCurrentEditArea(area_);
    set_current_picture(c_);
    if (!with_layer) return;
    l_ = new_layer_for_rect(c_, QDRect{30, 20, 40, 30}, 0x00112233u);
    ASSERT_NE(l_, nullptr);
    append_child(c_, l_);
    l_->selected = 1;
    c_->current_floater = l_;
  }
  void Run(const char* key, uint8_t repeat = 0) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr);
    menus::CommandCall call;
    call.name = key;
    call.key_repeat = repeat;
    r->handler(call);
  }
  uint32_t CanvasPixel(int x, int y) {
    return GetPicturePixel(c_->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }

  canvas* c_ = nullptr;
  layer* l_ = nullptr;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
};

TEST_F(DocEditCommandsTest, MoveGoesTenViewPixelsAndNudgeOne) {
  Open(true);
  c_->view_scale = 0x4000;  // 25 %: a view pixel is 4 picture pixels
  const int32_t h = l_->bounds.left, v = l_->bounds.top;
  Run("MenuOther|Move_Selection_Right");
  EXPECT_EQ(l_->bounds.left, h + 40);
  Run("MenuOther|Nudge_Selection_Right");
  EXPECT_EQ(l_->bounds.left, h + 44);
  Run("MenuOther|Nudge_Selection_Up");
  EXPECT_EQ(l_->bounds.top, v - 4);
  // At 200 % a layer still moves by whole pixels.
  c_->view_scale = 0x20000;
  Run("MenuOther|Nudge_Selection_Left");
  EXPECT_EQ(l_->bounds.left, h + 43);
}

TEST_F(DocEditCommandsTest, AHeldNudgeIsOneUndoStep) {
  Open(true);
  c_->view_scale = 0x10000;
  const int32_t h = l_->bounds.left;
  Run("MenuOther|Nudge_Selection_Right");
  Run("MenuOther|Nudge_Selection_Right", 1);
  Run("MenuOther|Nudge_Selection_Right", 1);
  EXPECT_EQ(l_->bounds.left, h + 3);
  undo_command(false);
  EXPECT_EQ(l_->bounds.left, h);
}

TEST_F(DocEditCommandsTest, ClearMakesLayerPixelsTransparentAndTheCanvasThePaper) {
  Open(true);
  c_->paper_colour = 0x00ABCDEFu;
  // A selection over the layer's left half.
  ASSERT_TRUE(select_rect_plain(c_, QDRect{30, 20, 40, 25}, false));
  ASSERT_TRUE(views::clear_selection(c_, false, false));
  // Layer pixels by their canvas point.
  const auto layer_pixel = [this](int x, int y) {
    return GetPicturePixel(l_->colour_plane.GetPicture(), int16_t(y - l_->origin_v),
                           int16_t(x - l_->origin_h));
  };
  EXPECT_EQ(layer_pixel(21, 31), 0xFF000000u);
  EXPECT_EQ(layer_pixel(27, 31), 0x00112233u);

  c_->current_floater = nullptr;
  l_->selected = 0;
  ASSERT_TRUE(select_rect_plain(c_, QDRect{0, 0, 10, 10}, false));
  ASSERT_TRUE(views::clear_selection(c_, false, false));
  EXPECT_EQ(CanvasPixel(5, 5) & 0x00FFFFFFu, 0x00ABCDEFu);
  EXPECT_EQ(CanvasPixel(50, 50) & 0x00FFFFFFu, 0x00FFFFFFu);
}

TEST_F(DocEditCommandsTest, DeleteAndOlderScriptsDeleteLayersOnlyWithOneCurrent) {
  Open(true);
  // An older script's delete without a current layer does nothing.
  c_->current_floater = nullptr;
  EXPECT_FALSE(views::clear_selection(c_, false, true));
  EXPECT_EQ(first_child(c_), l_);
  c_->current_floater = l_;
  EXPECT_TRUE(views::clear_selection(c_, false, true));
  EXPECT_EQ(first_child(c_), nullptr);
  // Nothing selected and nothing to delete changes nothing.
  EXPECT_FALSE(views::clear_selection(c_, true, false));
}

TEST_F(DocEditCommandsTest, FileClearFillsTheWholeCanvasWithThePaper) {
  Open(false);
  c_->paper_colour = 0x00102030u;
  Run("MenuFile|Clear");
  EXPECT_EQ(CanvasPixel(0, 0) & 0x00FFFFFFu, 0x00102030u);
  EXPECT_EQ(CanvasPixel(99, 79) & 0x00FFFFFFu, 0x00102030u);
  EXPECT_FALSE(has_active_selection(c_, nullptr));
  undo_command(false);
  EXPECT_EQ(CanvasPixel(0, 0) & 0x00FFFFFFu, 0x00FFFFFFu);
}

// A line through its command's own parse (or its fields), and back.
std::string RoundTrip(const std::string& text, std::vector<uint8_t>* bytes) {
  const std::string name = text.substr(0, text.find(' '));
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  if (decl == nullptr) return "no command";
  if (decl->entries.parse != nullptr) {
    ScriptLineContext line;
    line.line = text;
    line.cursor = name.size();
    const int16_t variant = name == decl->name ? 0 : 1;
    if (!decl->entries.parse(&line, variant, bytes)) return "refused";
  } else if (parse_script_fields(*decl, text, bytes) != ScriptTextError::kNone) {
    return "refused";
  }
  std::vector<std::string> lines;
  if (decl->entries.print != nullptr) {
    if (!decl->entries.print(bytes->data(), bytes->size(), &lines)) return "unprinted";
  } else {
    std::string out;
    if (!print_script_fields(*decl, bytes->data(), bytes->size(), &out)) return "unprinted";
    lines.push_back(out);
  }
  return lines.empty() ? "" : lines.back();
}

TEST_F(DocEditCommandsTest, ScriptLinesRoundTrip) {
  struct Case {
    const char* line;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"delete", {0, 49, 0, 0, 0, 0, 0, 8}},
      {"delete_btn", {0, 49, 0, 1, 0, 0, 0, 8}},
      {"delay 5", {0, 6, 0, 51, 0, 0, 0, 10, 0, 5}},
      {"view_mask is_on 1", {0, 0xDB, 0, 0, 0, 0, 0, 10, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(RoundTrip(k.line, &bytes), k.line);
    EXPECT_EQ(bytes, k.bytes);
  }
  std::vector<uint8_t> bytes;
  EXPECT_EQ(RoundTrip("delete now", &bytes), "refused");
}

TEST_F(DocEditCommandsTest, PlayingViewMaskChangesNothingAndDelayWaitsUntilCancelled) {
  Open(true);
  const ScriptCommandDecl* view_mask = script_command_decl_named("view_mask");
  ASSERT_NE(view_mask, nullptr);
  const uint8_t record[] = {0, 0xDB, 0, 0, 0, 0, 0, 10, 0, 1};
  EXPECT_TRUE(view_mask->entries.play(record, sizeof record, ScriptPlayback{}));
  EXPECT_EQ(first_child(c_), l_);

  const uint32_t start = bp::TickCount();
  EXPECT_TRUE(views::play_delay(2));
  EXPECT_EQ(bp::TickCount() - start, 120u);
  // A cancel ends a long wait at once, and the delay reports it.
  post_user_cancel();
  const uint32_t cancelled = bp::TickCount();
  EXPECT_FALSE(views::play_delay(32767));
  EXPECT_LT(bp::TickCount() - cancelled, 60u);
}

}  // namespace
}  // namespace doc_edit_commands_test
