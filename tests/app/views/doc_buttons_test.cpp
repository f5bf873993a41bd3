// The picture buttons of a legacy document window over real headless
// windows and documents: their places, pictures and states, the
// press-and-hold road and the two pop-up menus.
#include "app/views/DocButtons.h"
#include "app/views/DocRedraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "app/wetmedia/ImpastoMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/system.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"
#include "tests/support/data_source_log.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace doc_buttons_test {
namespace {

// Colour management as its owner would answer, on one document.
struct FakeColourManagement {
  bool on = false;
  int switches = 0;
};
FakeColourManagement& cm() {
  static FakeColourManagement f;
  return f;
}

TEST(DocButtonPictures, AStatePictureGrowsTheListWithEmptyEntries) {
  BwrkDocButton button(LongRect{0, 0, 14, 14}, false);
  button.SetStatePicture(2, 173);
  EXPECT_EQ(button.pictureIds, (std::vector<int32_t>{0, 0, 173}));
  button.SetStatePicture(0, 29);
  EXPECT_EQ(button.pictureIds, (std::vector<int32_t>{29, 0, 173}));
  EXPECT_EQ(button.contentKind, kPictureContentKind);
}

class DocButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_data_source_bridge_for_tests();
    log_ = std::make_unique<bwtest::DataSourceLog>();
    install_views_services();
    bp::SetUserDefaultBool("LegacyDocumentWindow", true);
    cm() = FakeColourManagement{};
    DocWindowColourManagementServices colour;
    colour.is_managed = [](canvas*) { return cm().on; };
    colour.set_managed = [](canvas*, bool on) {
      cm().on = on;
      ++cm().switches;
    };
    colour.profile_name = [](canvas*) { return std::wstring(L"Studio RGB"); };
    bw::seams::install(colour);
    bp::SetVirtualTickCount(1000);
    // The menus come from the application's resource file.
    const std::string path = (bwtest::SourceResources() / "Brushwerk.rsrc").string();
    resources_ = open_resource_file(TVXStringUTF8(path.c_str()), false);
    ASSERT_GE(resources_, 0);
    UseResFile(resources_);
  }
  void TearDown() override {
    CloseResFile(resources_);
    log_.reset();
    bp::ClearVirtualTickCount();
    bp::SetUserDefaultBool("LegacyDocumentWindow", false);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_menu_manager_for_tests();
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    reset_general_preferences_record_for_tests();
    set_tracing_paper_opacity(0.5f);
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bw::seams::clear<ToolViewServices>();
  }
  BwrkDocWindow& Open() {
    NewDocumentSettings s;
    s.width = 200;
    s.height = 150;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, "Buttons");
    EXPECT_NE(c, nullptr);
    BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
    EXPECT_NE(w, nullptr);
    ResizeDocWindow(*w, 400, 300);
    return *w;
  }
  template <class Button>
  static Button* Find(BwrkDocWindow& w) {
    for (BwrkView* child : w.children())
      if (auto* b = dynamic_cast<Button*>(child)) return b;
    return nullptr;
  }
  // A press on the button at its centre; the release comes `ticks` later
  // (and a drag to (dh, dv) first when asked).
  static void Press(BwrkDocWindow& w, BwrkDocButton& button, uint32_t ticks, int32_t dh = 0,
                    int32_t dv = 0) {
    // What an earlier press left queued (its release) is not this press's.
    while (bp::TakeNextPointerEvent()) {
    }
    const LongRect& r = *button.GetBounds();
    const int32_t h = w.window()->bounds.left + (r.left + r.right) / 2;
    const int32_t v = w.window()->bounds.top + (r.top + r.bottom) / 2;
    if (dh != 0 || dv != 0) Post(bp::kMouseDragged, h + dh, v + dv, 1);
    if (dh != 0 || dv != 0) Post(bp::kMouseDragged, h, v, 2);
    Post(bp::kMouseUp, h, v, ticks);
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = h;
    down.v = v;
    ASSERT_TRUE(DocWindowClick(w.window(), down));
  }
  static void Post(uint32_t kind, int32_t h, int32_t v, uint32_t ticks) {
    bp::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h;
    p.v = v;
    p.timeSeconds = double(bp::TickCount() + ticks) / 60.0;
    bp::PostPointerEvent(p);
  }
  std::unique_ptr<bwtest::DataSourceLog> log_;
  int16_t resources_ = -1;
};

TEST_F(DocButtonsTest, TheRowsHoldTheSixButtonsWithTheirPictures) {
  BwrkDocWindow& w = Open();
  struct Case {
    BwrkDocButton* button;
    LongRect bounds;
    int32_t picture;
    int32_t help;
  };
  const Case cases[] = {
      {Find<BwrkTracingPaperButton>(w), {386, 0, 400, 14}, 27, 1},
      {Find<BwrkGridButton>(w), {386, 15, 400, 29}, 28, 2},
      {Find<BwrkColorManagementButton>(w), {386, 30, 400, 44}, 173, 3},
      {Find<BwrkImpastoButton>(w), {386, 45, 400, 59}, 31, 4},
      {Find<BwrkFrisketSelectButton>(w), {1, 286, 16, 300}, 20, 5},
      {Find<BwrkNavigatorButton>(w), {17, 286, 33, 300}, 199, 8},
  };
  for (const Case& k : cases) {
    ASSERT_NE(k.button, nullptr);
    SCOPED_TRACE(k.picture);
    EXPECT_EQ(*k.button->GetBounds(), k.bounds);
    EXPECT_EQ(k.button->pictureIds[size_t(k.button->state)], k.picture);
    EXPECT_NE(k.button->pictureHandle, nullptr) << "the bundle's picture was read";
    EXPECT_EQ(k.button->GetHelpIndex(), k.help);
    EXPECT_TRUE(k.button->tracks);
  }
  EXPECT_EQ(w.colorManagementButton, cases[2].button);
  EXPECT_EQ(w.impastoButton, cases[3].button);
  EXPECT_EQ(w.frisketSelectButton, cases[4].button);
  // The picture is drawn into the window over the button's face.
  DrawDocWindowControls(w);
  bool inked = false;
  for (int32_t y = 15; y < 29; ++y)
    for (int32_t x = 386; x < 400; ++x) inked |= (w.surface()->pixel(x, y) & 0xFF) < 0x60;
  EXPECT_TRUE(inked);
}

TEST_F(DocButtonsTest, TheFrisketButtonFollowsTheTwoDrawingFlags) {
  BwrkDocWindow& w = Open();
  BwrkFrisketSelectButton* button = Find<BwrkFrisketSelectButton>(w);
  canvas& c = *w.editArea->document;
  struct Case {
    uint8_t mode, inside;
    int32_t state, help, picture;
  };
  const Case cases[] = {
      {0, 0, 0, 5, 20},
      {0, 1, 0, 5, 20},  // the first flag clear, whatever the second
      {1, 0, 1, 6, 21},
      {2, 1, 2, 7, 22},
  };
  for (const Case& k : cases) {
    c.selection_draw_mode = k.mode;
    c.draw_inside = k.inside;
    button->UpdateState();
    EXPECT_EQ(button->state, k.state);
    EXPECT_EQ(button->GetHelpIndex(), k.help);
    EXPECT_EQ(button->pictureIds[size_t(button->state)], k.picture);
  }
}

TEST_F(DocButtonsTest, TheFrisketButtonsChooserTakesTheCellUnderTheRelease) {
  BwrkDocWindow& w = Open();
  bp::SetMouseCoalescingEnabled(false);
  BwrkFrisketSelectButton* button = Find<BwrkFrisketSelectButton>(w);
  canvas& c = *w.editArea->document;
  const bp::RegionRect& b = w.window()->bounds;
  struct Case {
    int32_t cell_x;  // from the chooser's left, where the press ends
    uint8_t mode;
  };
  // Through the third cell, the first and back to the second.
  for (const Case& k : {Case{130, 2}, Case{10, 0}, Case{60, 1}}) {
    SCOPED_TRACE(k.cell_x);
    Post(bp::kMouseDragged, b.left + 120, b.top + 20, 1);
    Post(bp::kMouseDragged, b.left + k.cell_x, b.top + 20, 2);
    Post(bp::kMouseUp, b.left + k.cell_x, b.top + 20, 3);
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = b.left + 8;
    down.v = b.top + 293;
    ASSERT_TRUE(DocWindowClick(w.window(), down));
    while (bp::TakeNextPointerEvent()) {
    }
    EXPECT_EQ(c.selection_draw_mode, k.mode);
    EXPECT_EQ(button->state, k.mode) << "the button shows the new mode";
  }
  EXPECT_EQ(bp::FrontWindow(), w.window()) << "the chooser is gone";
}

TEST_F(DocButtonsTest, TheTracingPaperMenuShowsAndSetsTheOpacity) {
  BwrkDocWindow& w = Open();
  BwrkTracingPaperButton* button = Find<BwrkTracingPaperButton>(w);
  struct Case {
    float opacity;
    int16_t chosen;  // 0: none
    int16_t under_pointer;
    float after;
    int32_t published;  // -1: nothing
  };
  const Case cases[] = {
      {0.5f, 10, 6, 0.0f, 9},
      {1.0f, 1, 1, 0.9f, 0},
      {0.3f, 0, 8, 0.3f, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.opacity);
    log_->values.clear();
    set_tracing_paper_opacity(k.opacity);
    if (k.chosen != 0) bp::queue_menu_choice(kTracingPaperMenuId << 16 | k.chosen);
    EXPECT_EQ(button->ShowTracingPaperMenu(QDPoint{5, 5}), k.chosen != 0);
    ASSERT_FALSE(bp::popped_up_menus().empty());
    EXPECT_EQ(bp::popped_up_menus().back().menu_id, kTracingPaperMenuId);
    EXPECT_EQ(bp::popped_up_menus().back().item, k.under_pointer);
    EXPECT_FLOAT_EQ(tracing_paper_opacity(), k.after);
    if (k.published < 0) {
      EXPECT_EQ(log_->values.count(kSourceTracingPaperOpacity), 0u);
    } else {
      EXPECT_EQ(log_->values[kSourceTracingPaperOpacity], k.published);
    }
  }
}

// Seen by a timer while the pop-up tracks: the checked items of its menu.
std::vector<uint16_t>& checked_while_up() {
  static std::vector<uint16_t> items;
  return items;
}

TEST_F(DocButtonsTest, TheCurrentOpacityIsCheckedOnlyWhileTheMenuIsUp) {
  BwrkDocWindow& w = Open();
  BwrkTracingPaperButton* button = Find<BwrkTracingPaperButton>(w);
  set_tracing_paper_opacity(0.5f);
  checked_while_up().clear();
  bp::InstallEventLoopTimer(
      0.0,
      [](void*) {
        const bp::TrackedPopUp* popup = bp::tracking_pop_up();
        if (popup == nullptr) return;
        for (uint16_t i = 1; i <= bp::CountMenuItems(popup->menu); ++i)
          if (bp::IsMenuItemChecked(popup->menu, i)) checked_while_up().push_back(i);
      },
      nullptr);
  // The pointer moves once and goes up where it was: nothing is chosen.
  bp::set_last_mouse_location(300, 300);
  Post(bp::kMouseDragged, 301, 300, 1);
  Post(bp::kMouseUp, 300, 300, 2);
  EXPECT_FALSE(button->ShowTracingPaperMenu(QDPoint{5, 5}));
  EXPECT_EQ(checked_while_up(), (std::vector<uint16_t>{5}));
  EXPECT_FLOAT_EQ(tracing_paper_opacity(), 0.5f);
}

TEST_F(DocButtonsTest, AQuickClickSwitchesAndAHeldPressOpensTheMenu) {
  BwrkDocWindow& w = Open();
  BwrkColorManagementButton* button = Find<BwrkColorManagementButton>(w);
  canvas* c = w.editArea->document;
  general_preferences().set_u8(gp::kTooltips, 1);
  // Released well inside the double-click interval: colour management
  // switches and the document has a change.
  Press(w, *button, 2);
  EXPECT_TRUE(cm().on);
  EXPECT_TRUE(DocumentIsChanged(c));
  EXPECT_EQ(button->state, 0);
  EXPECT_TRUE(bp::popped_up_menus().empty());
  EXPECT_TRUE(tooltips_enabled()) << "tooltips come back as they were";
  // Held: the menu, with the profile as item 1, checked while on; its item
  // 1 switches back without a change to the document.
  MarkDocumentChanged(c, false);
  general_preferences().set_u8(gp::kTooltips, 0);
  bp::queue_menu_choice(kColourManagementMenuId << 16 | 1);
  Press(w, *button, bp::GetDblTime() + 10);
  ASSERT_EQ(bp::popped_up_menus().size(), 1u);
  EXPECT_EQ(bp::popped_up_menus().back().menu_id, kColourManagementMenuId);
  EXPECT_EQ(bp::popped_up_menus().back().item, 1);
  EXPECT_FALSE(cm().on);
  EXPECT_FALSE(DocumentIsChanged(c));
  EXPECT_EQ(button->state, 1);
  EXPECT_FALSE(tooltips_enabled());
  // A press dragged out of the button and back does nothing (each drag
  // counts: none is merged into the next).
  bp::SetMouseCoalescingEnabled(false);
  Press(w, *button, 4, 40, 0);
  EXPECT_EQ(cm().switches, 2);
  EXPECT_EQ(bp::popped_up_menus().size(), 1u);
  // With colour management on, its help is the profile's name.
  cm().on = true;
  EXPECT_EQ(button->ProfileMenuText(), L"Studio RGB");
  EXPECT_EQ(button->GetHelpText(), L"Studio RGB");
}

TEST_F(DocButtonsTest, WithoutColourManagementTheSwitchChangesNothing) {
  BwrkDocWindow& w = Open();
  reset_doc_buttons_for_tests();
  BwrkColorManagementButton* button = Find<BwrkColorManagementButton>(w);
  Press(w, *button, 2);
  EXPECT_FALSE(DocumentIsChanged(w.editArea->document));
  EXPECT_EQ(button->state, 1);
}

TEST_F(DocButtonsTest, PlainButtonsActOnThePress) {
  BwrkDocWindow& w = Open();
  const uint8_t grid_before = grid_settings().shown;
  Press(w, *Find<BwrkGridButton>(w), 1);
  EXPECT_NE(grid_settings().shown, grid_before);
  canvas& c = *w.editArea->document;
  BwrkImpastoButton* impasto = Find<BwrkImpastoButton>(w);
  Press(w, *impasto, 1);
  EXPECT_NE(c.emap, nullptr);
  EXPECT_EQ(c.impasto_shown, 1);
  EXPECT_EQ(impasto->state, 0) << "depth shown";
  Press(w, *impasto, 1);
  EXPECT_EQ(impasto->state, 1);
  // The menu's toggle (no press on the button) updates the button too.
  SetCurrentEditArea(w.editArea);
  ASSERT_TRUE(toggle_impasto_display());
  EXPECT_EQ(impasto->state, 0);
  delete_impasto_map(c.emap);
  c.emap = nullptr;
}

}  // namespace
}  // namespace doc_buttons_test
