// The document window's forms and the rest of its own behaviour on real
// headless windows and documents: fitting to the display and back, the
// zoom box, the screen-mode switch, the scroll-bar setting, the highlight,
// modifier keys, help tags, the bars' drawing and the wheel while busy.
#include "app/views/DocWindowFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ToolSeams.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/CursorManager.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowHelpTags.h"
#include "app/views/DocWindowRefresh.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/ViewZoom.h"
#include "app/views/views_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/system.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "support/test_env.h"

namespace bp = bw::platform;
namespace bv = bw::views;
using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::ToolManager;

namespace doc_window_fit_test {
namespace {

class KeyTool : public CTool {
 public:
  explicit KeyTool(std::vector<std::string>* log) : log_(log) {}
  void KeyDown(const DocEventContext&) override { log_->push_back("keydown"); }
  void KeyUp(const DocEventContext&) override { log_->push_back("keyup"); }
  void HideFeedback(EditArea* area, bool redraw) override {
    auto* platform_area = dynamic_cast<BwrkPlatformEditArea*>(AsBwrkEditArea(area));
    log_->push_back(platform_area != nullptr && platform_area->drawing ? "hide while drawing"
                    : redraw                                           ? "hide+redraw"
                                                                       : "hide");
  }
  void MouseDrag(const DocEventContext& e) override {
    log_->push_back("drag " + std::to_string(e.where.h) + "," + std::to_string(e.where.v));
  }

 private:
  std::vector<std::string>* log_;
};

// A child of the window with a help text of its own.
class HelpView : public BwrkControl {
 public:
  explicit HelpView(const LongRect& r) : BwrkControl(r) {}
  std::wstring GetHelpText() const override { return L"Tracing paper"; }
};

struct ShownTag {
  std::wstring text;
  int32_t h = 0, v = 0;
  bp::WindowRef window = nullptr;
  int disposed = 0;
};
ShownTag& shown_tag() {
  static ShownTag s;
  return s;
}

class DocWindowFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(1000);
    install_views_services();
    shown_tag() = {};
  }
  void TearDown() override {
    bp::SetUserDefaultBool("LegacyDocumentWindow", false);
    general_preferences().set_u8(gp::kTooltips, 0);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bp::reset_displays_for_tests();
    bw::seams::clear<ToolViewServices>();
    bp::ClearVirtualTickCount();
  }
  static BwrkDocWindow& Open(int16_t pw, int16_t ph, int32_t width = 0, int32_t height = 0) {
    NewDocumentSettings s;
    s.width = pw;
    s.height = ph;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, "Doc");
    EXPECT_NE(c, nullptr);
    BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
    EXPECT_NE(w, nullptr);
    if (width != 0) ResizeDocWindow(*w, width, height);
    return *w;
  }
  // The 1024 x 768 main display, alone or with a second one to its right,
  // `second_bottom` high.
  static bp::DisplayInfo MainDisplay() {
    bp::DisplayInfo main;
    main.bounds = {0, 0, 1024, 768};
    main.main = true;
    return main;
  }
  static void TwoDisplays(int32_t second_bottom = 900) {
    bp::DisplayInfo second;
    second.bounds = {1024, 0, 2048, second_bottom};
    bp::SetHeadlessDisplays({MainDisplay(), second});
  }
  // A control's own flag; a group (the zoom group, the edit area) is shown
  // when every control below it is.
  static bool Shown(const BwrkView* view) {
    if (const auto* c = dynamic_cast<const BwrkControl*>(view)) return c->visible();
    for (const BwrkView* child : view->children())
      if (!Shown(child)) return false;
    return true;
  }
};

TEST_F(DocWindowFitTest, FittingTakesTheMostOverlappedDisplayAndRestoringGoesBack) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  TwoDisplays();
  BwrkDocWindow& w = Open(120, 80, 300, 200);
  bp::WindowRef window = w.window();
  // The legacy frame has its zoom and grow boxes.
  ASSERT_NE(bp::GetWindowAttributes(window) & bp::kWindowFullZoomAttribute, 0u);
  ASSERT_TRUE(window->has_close_box);
  // Mostly on the second display.
  SetDocWindowBounds(w, {1000, 100, 1300, 300});
  const LongRect area_before = *w.editArea->GetBounds();

  FitDocWindowToDisplay(w);
  EXPECT_TRUE(w.fittedToDisplay);
  // The whole frame on the second display, which has no menu bar.
  EXPECT_EQ(window->bounds, (bp::RegionRect{1024, bp::kTitleBarHeight, 2048, 900}));
  const uint32_t attributes = bp::GetWindowAttributes(window);
  EXPECT_NE(attributes & bp::kWindowNoShadowAttribute, 0u);
  EXPECT_EQ(attributes & (bp::kWindowFullZoomAttribute | bp::kWindowResizableAttribute), 0u);
  EXPECT_TRUE(window->has_close_box) << "the close box stays";
  // The edit area alone fills the window; the bars and rows are hidden.
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, 1024, 900 - bp::kTitleBarHeight}));
  for (BwrkView* child : w.children()) {
    if (child != w.editArea) {
      EXPECT_FALSE(Shown(child));
    }
  }
  // A second fit keeps the normal form's bounds.
  FitDocWindowToDisplay(w);

  RestoreDocWindowFromFit(w);
  EXPECT_FALSE(w.fittedToDisplay);
  EXPECT_EQ(window->bounds, (bp::RegionRect{1000, 100, 1300, 300}));
  EXPECT_EQ(*w.editArea->GetBounds(), area_before);
  for (BwrkView* child : w.children()) EXPECT_TRUE(Shown(child));
  EXPECT_EQ(bp::GetWindowAttributes(window) & bp::kWindowNoShadowAttribute, 0u);
  EXPECT_NE(bp::GetWindowAttributes(window) & bp::kWindowFullZoomAttribute, 0u);
  EXPECT_TRUE(window->has_close_box);
}

// After the displays change, a fitted window fills the display it lies on
// again, its picture fitted when the display got lower and at 100 % when
// not; a window of the normal form keeps its size and zoom and comes back
// when its display went.
TEST_F(DocWindowFitTest, WindowsFollowAChangeOfTheDisplays) {
  TwoDisplays();
  BwrkDocWindow& fitted = Open(1600, 1200, 300, 200);
  SetDocWindowBounds(fitted, {1100, 100, 1400, 300});
  FitDocWindowToDisplay(fitted);
  BwrkDocWindow& normal = Open(120, 80, 300, 200);
  SetDocWindowBounds(normal, {1500, 300, 1800, 500});
  bv::set_view_scale(0x20000, normal.editArea, false, nullptr, false);

  // The second display gets lower: the fitted window's picture is fitted.
  TwoDisplays(600);
  GetScreenGeometry().Rebuild();
  FollowDisplayChangeInAllDocWindows();
  EXPECT_EQ(fitted.window()->bounds, (bp::RegionRect{1024, bp::kTitleBarHeight, 2048, 600}));
  EXPECT_LT(fitted.editArea->document->view_scale, 0x10000);
  EXPECT_EQ(normal.window()->bounds, (bp::RegionRect{1500, 300, 1800, 500}));
  EXPECT_EQ(normal.editArea->document->view_scale, 0x20000);

  // Taller again: 100 %; and without the second display the normal window
  // comes back onto the desktop, keeping its size and zoom.
  TwoDisplays(1000);
  GetScreenGeometry().Rebuild();
  FollowDisplayChangeInAllDocWindows();
  EXPECT_EQ(fitted.editArea->document->view_scale, 0x10000);
  bp::SetHeadlessDisplays({MainDisplay()});
  GetScreenGeometry().Rebuild();
  FollowDisplayChange(normal);
  const bp::RegionRect& r = normal.window()->bounds;
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_LE(r.right, 1024);
  EXPECT_EQ(normal.editArea->document->view_scale, 0x20000);
}

// A window larger than the desktop (it opens at its picture's size) keeps
// pixels only for what the desktop can show of it: from its corner to the
// desktop's right and bottom edges. A move or a display that shows more
// makes the surface again, and the window is drawn again whole.
TEST_F(DocWindowFitTest, TheSurfaceHoldsWhatTheDesktopCanShowOfTheWindow) {
  BwrkDocWindow& w = Open(3000, 2000);
  const bp::RegionRect at = w.window()->bounds;
  ASSERT_EQ(at.right - at.left, 3000);
  ASSERT_EQ(at.bottom - at.top, 2000);
  ASSERT_NE(w.surface(), nullptr);
  EXPECT_EQ(w.surface()->width(), 1024 - at.left);
  EXPECT_EQ(w.surface()->height(), 768 - at.top);
  EXPECT_EQ(w.editArea->surface, w.surface());

  // Dragged by its title bar 30 pixels to the left.
  bp::PointerEvent up;
  up.kind = bp::kMouseUp;
  up.hasLocation = true;
  up.h = at.left + 10 - 30;
  up.v = at.top - 5;
  bp::PostPointerEvent(up);
  bp::EventRecord down;
  down.what = bp::kMouseDownEvent;
  down.h = at.left + 10;
  down.v = at.top - 5;
  ASSERT_TRUE(DocWindowDrag(w.window(), down));
  ASSERT_EQ(w.window()->bounds.left, at.left - 30);
  EXPECT_EQ(w.surface()->width(), 1024 - at.left + 30);
  EXPECT_EQ(w.editArea->surface, w.surface());

  w.window()->update_region.set_empty();
  SetDocWindowBounds(w, {-100, 50, 2900, 2050});
  EXPECT_EQ(w.surface()->width(), 1124) << "the part left of the desktop is kept too";
  EXPECT_EQ(w.surface()->height(), 718);
  EXPECT_EQ(w.editArea->surface, w.surface());
  bp::Region missed(w.window()->bounds);
  missed.subtract(w.window()->update_region);
  EXPECT_TRUE(missed.empty()) << "drawn again whole";

  TwoDisplays(900);
  GetScreenGeometry().Rebuild();
  FollowDisplayChange(w);
  const bp::RegionRect moved = w.window()->bounds;
  EXPECT_EQ(w.surface()->width(), std::min(3000, 2048 - moved.left));
  EXPECT_EQ(w.surface()->height(), std::min(2000, 900 - moved.top));

  // A window the desktop holds whole has a surface of its own size.
  SetDocWindowBounds(w, {100, 100, 400, 300});
  EXPECT_EQ(w.surface()->width(), 300);
  EXPECT_EQ(w.surface()->height(), 200);
}

TEST_F(DocWindowFitTest, TheMainDisplayKeepsItsMenuBarAndTheDeskMargins) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& w = Open(120, 80, 300, 200);
  install_seam_member(&DocWindowShellServices::apply_desk_margins,
                      [](bp::RegionRect& r) { r.left += 40; });
  FitDocWindowToDisplay(w);
  EXPECT_EQ(w.window()->bounds,
            (bp::RegionRect{40, bp::MenuBarHeight() + bp::kTitleBarHeight, 1024, 768}));
}

TEST_F(DocWindowFitTest, TheScreenModeSwitchTogglesTheCurrentWindow) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& w = Open(120, 80, 300, 200);
  const bp::RegionRect before = w.window()->bounds;
  Quarn::Brushwerk::Menus::run_named_entry_point("toggle_screen_mode");
  EXPECT_TRUE(current_doc_window_fitted());
  Quarn::Brushwerk::Menus::run_named_entry_point("toggle_screen_mode");
  EXPECT_FALSE(current_doc_window_fitted());
  EXPECT_EQ(w.window()->bounds, before);
}

TEST_F(DocWindowFitTest, TheZoomBoxGoesToTheStandardStateAndBack) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& w = Open(200, 100, 300, 200);
  bp::WindowRef window = w.window();
  SetDocWindowBounds(w, {100, 100, 400, 300});
  const int32_t title_v = 100 - 5;
  bp::WindowRef hit = nullptr;
  EXPECT_EQ(bp::FindWindow(395, title_v, &hit), bp::kInZoomOut);
  EXPECT_EQ(hit, window);
  EXPECT_EQ(bp::FindWindow(370, title_v, &hit), bp::kInDrag) << "left of the zoom box";
  // Without the zoom attribute the title bar's end is the drag part.
  bp::ChangeWindowAttributes(window, bp::kWindowCloseBoxAttribute, bp::kWindowFullZoomAttribute);
  EXPECT_EQ(bp::FindWindow(395, title_v, &hit), bp::kInDrag);
  bp::ChangeWindowAttributes(window, bp::kWindowFullZoomAttribute, 0);

  // At 100 % the picture is smaller than the display: the standard state is
  // the picture with the bars, from 2 pixels in below the title bar.
  ASSERT_TRUE(DocWindowZoom(window, bp::kInZoomOut));
  const bp::RegionRect work = bp::Displays()[0].work_area;
  const bp::RegionRect standard{work.left + 2, work.top + bp::kTitleBarHeight + 4,
                                work.left + 2 + 200 + 15, work.top + bp::kTitleBarHeight + 4 + 115};
  EXPECT_EQ(window->bounds, standard);
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, 200, 100}));
  EXPECT_EQ(bp::FindWindow(standard.right - 3, standard.top - 5, &hit), bp::kInZoomIn);

  ASSERT_TRUE(DocWindowZoom(window, bp::kInZoomIn));
  EXPECT_EQ(window->bounds, (bp::RegionRect{100, 100, 400, 300}));
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, 285, 185}));
}

TEST_F(DocWindowFitTest, AStandardStateOfALargePictureIsTheWorkArea) {
  BwrkDocWindow& w = Open(3000, 2000);
  bv::set_view_scale(0x10000, w.editArea, false, nullptr, false);
  const bp::RegionRect work = bp::Displays()[0].work_area;
  EXPECT_EQ(w.window()->standard_state,
            (bp::RegionRect{work.left + 2, work.top + bp::kTitleBarHeight + 4, work.right - 2,
                            work.bottom - 2}));
}

TEST_F(DocWindowFitTest, TheStandardStateLeavesThePaletteBarsTheirRoom) {
  BwrkDocWindow& w = Open(3000, 2000);
  const bp::RegionRect work = bp::Displays()[0].work_area;
  // The property bar along the work area's top (1 pixel off), the toolbox
  // along its left; a palette elsewhere takes nothing.
  static bp::WindowRef bar = nullptr, toolbox = nullptr;
  bar = bp::NewWindow({300, work.top + 1 + bp::kTitleBarHeight, 900, work.top + 61}, "", true, 0,
                      true, false, 0);
  toolbox = bp::NewWindow({work.left, 200, work.left + 70, 600}, "", true, 0, true, false, 0);
  install_seam_member(&DocWindowShellServices::palette_window, [](int16_t id) {
    return id == 3 ? bar : id == 1 ? toolbox : bp::WindowRef(nullptr);
  });
  bv::set_view_scale(0x10000, w.editArea, false, nullptr, false);
  EXPECT_EQ(w.window()->standard_state,
            (bp::RegionRect{work.left + 70 + 2, work.top + bp::kTitleBarHeight + 60 + 4,
                            work.right - 2, work.bottom - 2}));
  bar->bounds.top += 10;
  bar->bounds.bottom += 10;
  toolbox->bounds.left += 5;
  toolbox->bounds.right += 5;
  bv::set_view_scale(0x10000, w.editArea, false, nullptr, false);
  EXPECT_EQ(w.window()->standard_state,
            (bp::RegionRect{work.left + 2, work.top + bp::kTitleBarHeight + 4, work.right - 2,
                            work.bottom - 2}));
}

TEST_F(DocWindowFitTest, TheScrollBarSettingActsOnTheFullAreaWindowOnly) {
  BwrkDocWindow& full = Open(300, 200);
  const LongRect full_bounds = *full.GetBounds();
  RefreshAllDocWindows(false);
  EXPECT_FALSE(full.verticalScrollBar->visible());
  EXPECT_FALSE(full.horizontalScrollBar->visible());
  EXPECT_EQ(*full.editArea->GetBounds(), full_bounds);
  EXPECT_EQ(full.editArea->document->view_bounds.right, full_bounds.right)
      << "the view reserves no strip";
  // A window opened meanwhile follows the setting from the start.
  BwrkDocWindow& later = Open(100, 100);
  EXPECT_FALSE(later.verticalScrollBar->visible());
  RefreshAllDocWindows(true);
  EXPECT_TRUE(full.verticalScrollBar->visible());
  EXPECT_EQ(full.editArea->GetBounds()->right, full_bounds.right - 15);

  // A legacy window keeps its bars and control rows.
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& legacy = Open(120, 80, 300, 200);
  RefreshAllDocWindows(false);
  for (BwrkView* child : legacy.children()) EXPECT_TRUE(Shown(child));
  EXPECT_EQ(*legacy.editArea->GetBounds(), (LongRect{0, 0, 285, 185}));
}

TEST_F(DocWindowFitTest, ActivationHighlightsTheWindow) {
  BwrkDocWindow& w = Open(100, 100);
  DocWindowActivated(w, true);
  EXPECT_TRUE(bp::IsWindowHilited(w.window()));
  DocWindowActivated(w, false);
  EXPECT_FALSE(bp::IsWindowHilited(w.window()));
}

TEST_F(DocWindowFitTest, ModifierChangesCallKeyUpAndKeyDownOnce) {
  std::vector<std::string> log;
  BwrkDocWindow& w = Open(100, 100);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<KeyTool>(&log)));
  bp::set_last_mouse_location(w.window()->bounds.left + 10, w.window()->bounds.top + 10);
  const struct {
    uint32_t modifiers;
    std::vector<std::string> calls;
  } steps[] = {
      {0x200 | 0x800, {"keydown"}},   // shift and option down together
      {0x200, {"keyup"}},             // option let go, shift held
      {0x200 | 0x100, {"keydown"}},   // command pressed
      {0x800, {"keyup", "keydown"}},  // both let go, option pressed
      {0x800 | 0x0001, {}},           // a bit the tools do not watch
  };
  for (const auto& step : steps) {
    log.clear();
    // The queue carries the change as the drivers post it.
    bp::PostModifiersChanged(uint16_t(step.modifiers));
    bp::EventRecord e;
    ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &e));
    ASSERT_TRUE(bp::is_modifiers_changed_event(e));
    EXPECT_EQ(e.modifiers, step.modifiers);
    EXPECT_EQ(bp::CurrentModifiers(), step.modifiers);
    EXPECT_TRUE(DocWindowModifiersChanged(e));
    EXPECT_EQ(log, step.calls) << std::hex << step.modifiers;
  }
}

TEST_F(DocWindowFitTest, AMoveWithTheButtonUpReachesTheToolAndADrawHoldsTheDrawingFlag) {
  std::vector<std::string> log;
  BwrkDocWindow& w = Open(100, 100);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<KeyTool>(&log)));
  bp::EventRecord moved;
  moved.what = bp::kOSEvent;
  moved.message = bp::os_event_message(bp::kMouseMovedMessage, 0);
  moved.h = w.window()->bounds.left + 30;
  moved.v = w.window()->bounds.top + 20;
  EXPECT_TRUE(DocWindowMouseMoved(moved));
  EXPECT_EQ(log, (std::vector<std::string>{"drag 30,20"}));
  // A modal operation keeps it; no window there is not the document's.
  log.clear();
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = true;
  EXPECT_TRUE(DocWindowMouseMoved(moved));
  Quarn::Brushwerk::Menus::menu_flags() = {};
  moved.h = w.window()->bounds.right + 300;
  EXPECT_FALSE(DocWindowMouseMoved(moved));
  EXPECT_EQ(log, (std::vector<std::string>{"hide+redraw"})) << "the pointer left the area";
  log.clear();

  // The draw event: the tool's feedback goes while the area draws, and the
  // idle timer starts again afterwards.
  auto& area = dynamic_cast<BwrkPlatformEditArea&>(*w.editArea);
  bp::RemoveEventLoopTimer(area.idle_timer());
  ASSERT_TRUE(DocWindowDraw(w.window(), bp::Region()));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "hide while drawing");
  EXPECT_FALSE(area.drawing);
  EXPECT_EQ(bp::ticks_until_next_event_loop_timer(), 6u);
}

TEST_F(DocWindowFitTest, LeavingTheEditAreaHidesTheToolsFeedbackOnce) {
  std::vector<std::string> log;
  BwrkDocWindow& w = Open(100, 100);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<KeyTool>(&log)));
  bp::WindowRef other = bp::NewWindow(
      bp::RegionRect{w.window()->bounds.right + 50, 100, w.window()->bounds.right + 250, 300}, "",
      true, 0, true, true, 0);
  const bp::RegionRect b = w.window()->bounds;
  const int32_t bar = w.editArea->GetBounds()->right + 2;  // on the vertical scroll bar
  auto move = [&](int32_t h, int32_t v) {
    bp::EventRecord moved;
    moved.what = bp::kOSEvent;
    moved.message = bp::os_event_message(bp::kMouseMovedMessage, 0);
    moved.h = h;
    moved.v = v;
    DocWindowMouseMoved(moved);
  };
  struct Step {
    int32_t h, v;
    std::vector<std::string> calls;
  } steps[] = {
      {b.left + 30, b.top + 20, {"drag 30,20"}},
      {b.left + 31, b.top + 20, {"drag 31,20"}},
      {b.left + bar, b.top + 20, {"hide+redraw", "drag " + std::to_string(bar) + ",20"}},
      {b.left + 40, b.top + 20, {"drag 40,20"}},
      {other->bounds.left + 10, 150, {"hide+redraw"}},  // into another window
      {other->bounds.left + 20, 150, {}},               // once only
      {b.left + 40, b.top + 30, {"drag 40,30"}},
      {b.right + 20, b.bottom + 300, {"hide+redraw"}},  // onto the desktop
  };
  for (const Step& step : steps) {
    log.clear();
    bp::SetCurrentCursor(200, bp::CursorImage{});
    move(step.h, step.v);
    EXPECT_EQ(log, step.calls) << step.h << "," << step.v;
    if (!step.calls.empty() && step.calls.front() == "hide+redraw") {
      EXPECT_EQ(bp::CurrentCursorId(), -1) << "the arrow outside";
    }
  }
  // A window closed under the pointer is forgotten with its area.
  move(b.left + 30, b.top + 20);
  bv::reset_document_windows_for_tests();
  log.clear();
  move(b.right + 20, b.bottom + 300);
  EXPECT_TRUE(log.empty());
}

TEST_F(DocWindowFitTest, ADropperStillSamplingSamplesAlongAButtonUpMove) {
  static std::vector<std::string> log;
  static bool sampling;
  log.clear();
  sampling = true;
  BwrkDocWindow& w = Open(100, 100);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<KeyTool>(&log)));
  bw::seams::install(DropperSamplingServices{
      [] { return sampling; },
      [](const DocEventContext& e) {
        log.push_back("sample " + std::to_string(e.where.h) + "," + std::to_string(e.where.v));
      },
      [](const DocEventContext&) {
        log.push_back("finish");
        sampling = false;
      },
  });
  EXPECT_TRUE(bv::is_drawing_busy()) << "no update draws over the sampling";
  bp::EventRecord moved;
  moved.what = bp::kOSEvent;
  moved.message = bp::os_event_message(bp::kMouseMovedMessage, 0);
  moved.h = w.window()->bounds.left + 30;
  moved.v = w.window()->bounds.top + 20;
  EXPECT_TRUE(DocWindowMouseMoved(moved));
  EXPECT_EQ(log, (std::vector<std::string>{"drag 30,20", "sample 30,20"}));
  // The release ends it once; later moves reach the tool alone.
  DocEventContext up;
  up.view = w.editArea;
  up.document = w.editArea->document;
  bv::document_mouse_up(up);
  bv::document_mouse_up(up);
  EXPECT_EQ(log, (std::vector<std::string>{"drag 30,20", "sample 30,20", "finish"}));
  log.clear();
  EXPECT_TRUE(DocWindowMouseMoved(moved));
  EXPECT_EQ(log, (std::vector<std::string>{"drag 30,20"}));
  EXPECT_FALSE(bv::is_drawing_busy());
}

TEST_F(DocWindowFitTest, ADragOntoAnotherDisplayRedrawsAColourManagedPicture) {
  TwoDisplays();
  DestroyScreenGeometry();
  BwrkDocWindow& w = Open(100, 100);
  bp::WindowRef window = w.window();
  ASSERT_EQ(EditAreaDisplayIndex(*w.editArea), 0);
  static int checks;
  checks = 0;
  install_seam_member(&DocWindowColourManagementServices::managed_display,
                      [](canvas*, int32_t* display) {
                        ++checks;
                        *display = 0;
                        return true;
                      });
  // Pressed in the title bar, released 1200 pixels to the right.
  const bp::RegionRect start = window->bounds;
  bp::PointerEvent up;
  up.kind = bp::kMouseUp;
  up.hasLocation = true;
  up.h = start.left + 1210;
  up.v = start.top - 5;
  bp::PostPointerEvent(up);
  bp::EventRecord down;
  down.what = bp::kMouseDownEvent;
  down.h = start.left + 10;
  down.v = start.top - 5;
  window->update_region.set_empty();
  ASSERT_TRUE(DocWindowDrag(window, down));
  EXPECT_EQ(window->bounds.left, start.left + 1200);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(EditAreaDisplayIndex(*w.editArea), 1);
  EXPECT_TRUE(window->update_region.contains(window->bounds.left + 20, window->bounds.top + 20))
      << "the picture is drawn again for its new display";
}

TEST_F(DocWindowFitTest, AHelpTagShowsAfterTheRestAndGoesWithAMoveOrAPress) {
  BwrkDocWindow& w = Open(300, 200);
  // In the corner the bars leave free.
  auto* help = new HelpView(LongRect{286, 186, 300, 200});
  w.AddChild(help);
  install_seam_member(&DocWindowShellServices::show_tooltip,
                      [](const std::wstring& text, bp::WindowRef window, int32_t h, int32_t v) {
                        shown_tag() = {text, h, v, window, shown_tag().disposed};
                        return window;
                      });
  install_seam_member(&DocWindowShellServices::tooltip_window, [] {
    return shown_tag().text.empty() ? bp::WindowRef(nullptr) : shown_tag().window;
  });
  install_seam_member(&DocWindowShellServices::dispose_tooltip, [] {
    shown_tag().text.clear();
    ++shown_tag().disposed;
  });
  general_preferences().set_u8(gp::kTooltips, 1);
  const bp::RegionRect& b = w.window()->bounds;
  bp::EventRecord at;
  at.h = b.left + 290;
  at.v = b.top + 190;
  bp::set_last_mouse_location(at.h, at.v);
  DocWindowAdjustCursor(w.window(), at);
  ASSERT_NE(w.helpTagTimer, 0u);
  bp::fire_due_event_loop_timers();
  EXPECT_TRUE(shown_tag().text.empty()) << "not before 1/6 s";
  bp::SetVirtualTickCount(1000 + 10);
  bp::fire_due_event_loop_timers();
  EXPECT_EQ(shown_tag().text, L"Tracing paper");
  EXPECT_EQ(shown_tag().h, 290);
  EXPECT_EQ(shown_tag().v, 190);
  // The same point again keeps it; a move takes it away.
  DocWindowAdjustCursor(w.window(), at);
  EXPECT_FALSE(shown_tag().text.empty());
  at.h += 2;
  DocWindowAdjustCursor(w.window(), at);
  EXPECT_TRUE(shown_tag().text.empty());

  // With tags off nothing shows; over a child without text neither.
  general_preferences().set_u8(gp::kTooltips, 0);
  ShowDocWindowHelpTag(w, 290, 190);
  EXPECT_TRUE(shown_tag().text.empty());
  general_preferences().set_u8(gp::kTooltips, 1);
  ShowDocWindowHelpTag(w, 10, 10);
  EXPECT_TRUE(shown_tag().text.empty());

  // A press on a control takes a shown tag away first.
  ShowDocWindowHelpTag(w, 290, 190);
  ASSERT_FALSE(shown_tag().text.empty());
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = b.left + w.verticalScrollBar->GetBounds()->left + 5;
  press.v = b.top + 5;
  EXPECT_TRUE(DocWindowControlClick(w, press));
  EXPECT_TRUE(shown_tag().text.empty());
}

TEST_F(DocWindowFitTest, TheBarsDrawTheirArrowsAndThumb) {
  // A desktop that shows the whole window, bars and all.
  bp::DisplayInfo large = MainDisplay();
  large.bounds = {0, 0, 4000, 3000};
  bp::SetHeadlessDisplays({large});
  BwrkDocWindow& w = Open(2000, 2000);
  bv::set_view_scale(0x10000, w.editArea, false, nullptr, false);
  BwrkDocScrollBar& bar = *w.verticalScrollBar;
  ASSERT_GT(bar.maximum(), 0);
  bar.SetValue(0);
  DrawDocWindowControls(w);
  const bp::Surface& s = *w.surface();
  const LongRect& r = *bar.GetBounds();
  const int32_t mid = (r.left + r.right) / 2;
  EXPECT_EQ(s.pixel(r.left, r.top + 30), 0xFF7E7E7Eu) << "the frame";
  EXPECT_EQ(s.pixel(mid, r.top + 3), 0xFFC8C8C8u) << "the top arrow's box";
  EXPECT_EQ(s.pixel(mid, r.top + 16 + 8), 0xFF9A9A9Au) << "the thumb at the top of the track";
  EXPECT_EQ(s.pixel(mid, r.bottom - 40), 0xFFE6E6E6u) << "the track";
  // At the end of the range the thumb sits above the lower arrow.
  bar.SetValue(bar.maximum());
  DrawDocWindowControls(w);
  EXPECT_EQ(s.pixel(mid, r.bottom - 16 - 8), 0xFF9A9A9Au);
  EXPECT_EQ(s.pixel(mid, r.top + 16 + 8), 0xFFE6E6E6u);
}

TEST_F(DocWindowFitTest, ZoomingUpdatesTheBarsAndTheWheelWaitsForABusyTool) {
  BwrkDocWindow& w = Open(300, 200);
  bv::set_view_scale(0x10000, w.editArea, false, nullptr, false);
  const int32_t at_100 = w.horizontalScrollBar->maximum();
  bv::set_view_scale(4 * 0x10000, w.editArea, false, nullptr, false);
  EXPECT_GT(w.horizontalScrollBar->maximum(), at_100) << "the bars follow the scale";

  std::vector<std::string> log;
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<KeyTool>(&log)));
  Quarn::Brushwerk::Tools::get_current_tool_object()->tracking = 1;
  const int32_t scale = w.editArea->document->view_scale;
  bv::document_wheel(QDPoint{0, 0}, 0, 3);
  EXPECT_EQ(w.editArea->document->view_scale, scale);
  Quarn::Brushwerk::Tools::get_current_tool_object()->tracking = 0;
  bv::document_wheel(QDPoint{0, 0}, 0, 1);
  EXPECT_GT(w.editArea->document->view_scale, scale);
}

TEST(DocWindowCursors, TheGestureAndSamplingCursorsAreShipped) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  const auto image_of = [](int16_t id) {
    SetCursorById(id, false, nullptr);
    EXPECT_EQ(bp::CurrentCursorId(), id);
    return bp::CurrentCursorImage();
  };
  for (int16_t id : {bv::kCursorSpaceRotate, bv::kCursorSampleOtherDocument, bv::kCursorSpaceZoomIn,
                     bv::kCursorSpaceZoomOut}) {
    const bp::CursorImage image = image_of(id);
    int set = 0;
    for (int y = 0; y < 16; ++y) {
      set += __builtin_popcount(image.data[y]);
      // The mask covers the image, so it shows on any ground.
      EXPECT_EQ(image.data[y] & ~image.mask[y], 0) << id << " row " << y;
    }
    EXPECT_GT(set, 10) << id << " is drawn, not the arrow";
  }
  // Zooming in and out differ by the plus's upright.
  const bp::CursorImage in = image_of(bv::kCursorSpaceZoomIn);
  const bp::CursorImage out = image_of(bv::kCursorSpaceZoomOut);
  EXPECT_NE(in.data[4], out.data[4]);
  EXPECT_EQ(in.data[6], out.data[6]);
}

}  // namespace
}  // namespace doc_window_fit_test
