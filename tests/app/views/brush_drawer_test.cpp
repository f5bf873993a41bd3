// The simplified interface's brush drawer: the toggle, the Sketch Pad's
// numbered brushes, and the brush buttons' click responder.
#include "app/views/BrushDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/databinding/EventResponder.h"
#include "app/document/model/CurrentFloater.h"
#include "app/framework/widgets/Button.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolManager.h"
#include "foundation/TextEncoding.h"
#include "rip/FixedMath.h"

namespace brush_drawer_test {
namespace {

namespace views = Quarn::Brushwerk::Views;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace menus = Quarn::Brushwerk::Menus;

using Choice = std::pair<std::string, std::string>;

// A button with no platform side.
class PlainButton : public fw::Button {
 public:
  using Button::Button;
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
  void LoadExtern() override {}
};

class BrushDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    views::reset_brush_drawer_for_tests();
    views::set_brush_variant_chooser_for_tests(
        [this](const std::string& c, const std::string& v) { chosen.emplace_back(c, v); });
    views::install_brush_drawer();
  }
  void TearDown() override {
    views::reset_brush_drawer_for_tests();
    menus::reset_named_entry_points_for_tests();
  }
  std::vector<Choice> chosen;
};

TEST_F(BrushDrawerTest, TwoTogglesFromTheMenuLeaveTheDrawerClosed) {
  const db::DataSource<bool>& open = views::brush_drawer_sources().drawerState;
  EXPECT_FALSE(open.GetValue());
  menus::run_named_entry_point("toggle_brush_drawer");
  EXPECT_TRUE(open.GetValue());
  menus::run_named_entry_point("toggle_brush_drawer");
  EXPECT_FALSE(open.GetValue());
}

TEST_F(BrushDrawerTest, TheDrawerButtonsFollowTheDrawerAndTheTool) {
  views::BrushDrawerSources& s = views::brush_drawer_sources();
  const auto shown = [&s] {
    return std::vector<bool>{s.openButtonVisible.GetValue(), s.activeButtonVisible.GetValue(),
                             s.closeButtonVisible.GetValue()};
  };
  ASSERT_NE(Quarn::Brushwerk::Tools::get_current_tool_object(), nullptr);
  views::ToggleBrushDrawer();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  views::ToggleBrushDrawer();
  const bool brush = get_current_tool_id() == 1;
  EXPECT_EQ(shown(), (std::vector<bool>{!brush, brush, false}));
}

TEST_F(BrushDrawerTest, TheSketchPadNumberSelectsItsBrushFromCreationOn) {
  views::DataSourceCurrentSketchPadBrush& brush =
      views::DataSourceCurrentSketchPadBrush::Instance();
  EXPECT_EQ(brush.GetName(), "current-brush");
  EXPECT_TRUE(brush.IsPersistent());
  brush.SetValue(9);
  brush.SetValue(11);
  brush.SetValue(-1);
  menus::run_named_entry_point("set_current_sketch_pad_brush", {0});
  EXPECT_EQ(chosen,
            (std::vector<Choice>{
                {"Sketch_Pad", "Pencil"}, {"Sketch_Pad", "Eraser"}, {"Sketch_Pad", "Oil"}}));
  EXPECT_STREQ(views::sketch_pad_variant(10), "Blender");
  EXPECT_EQ(views::sketch_pad_variant(11), nullptr);
}

TEST_F(BrushDrawerTest, ABrushButtonSelectsItsKeyInTheDefaultCategory) {
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="BrushDefaults"><string key="BrushCategory" value="Pens"/></category></s>)",
      false, false));
  db::IEventResponder* responder = db::GetEventResponderRegistry()->Find("brush-selector-click");
  ASSERT_NE(responder, nullptr);
  PlainButton button(nullptr);
  // A button without an item key, and a sender that is no button, pick
  // nothing.
  responder->OnClick(&button, nullptr);
  struct OtherSender : db::IEventSender {
  } other;
  responder->OnClick(&other, nullptr);
  const std::wstring key = L"Fine Point";
  button.SetCompareText(&key);
  responder->OnClick(&button, nullptr);
  EXPECT_EQ(chosen, (std::vector<Choice>{{"Pens", "Fine Point"}}));
}

TEST_F(BrushDrawerTest, SizeAndOpacityButtonsSetTheBrushWithinRange) {
  db::IEventResponder* size = db::GetEventResponderRegistry()->Find("brush-size-selector-click");
  db::IEventResponder* opacity =
      db::GetEventResponderRegistry()->Find("brush-opacity-selector-click");
  ASSERT_NE(size, nullptr);
  ASSERT_NE(opacity, nullptr);
  PlainButton button(nullptr);
  struct Case {
    const wchar_t* key;
    int32_t log_radius;  // ln(radius) in 16.16
  };
  // "0" and text that is no number are raised to one pixel.
  for (const Case& c :
       {Case{L"0", 0}, Case{L"abc", 0}, Case{L"-4", 0}, Case{L"20", fixed_log(20 * 65536)}}) {
    const std::wstring key = c.key;
    button.SetCompareText(&key);
    size->OnClick(&button, nullptr);
    EXPECT_EQ(brush_control_state().size, c.log_radius) << WStringToUTF8(key);
  }
  const std::wstring half = L"50";
  button.SetCompareText(&half);
  opacity->OnClick(&button, nullptr);
  EXPECT_EQ(brush_control_state().opacity, 32768);
  const std::wstring over = L"250";
  button.SetCompareText(&over);
  opacity->OnClick(&button, nullptr);
  EXPECT_EQ(brush_control_state().opacity, 65536);
}

}  // namespace
}  // namespace brush_drawer_test
