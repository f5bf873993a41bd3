// The document window over real headless windows and documents: its tree
// and layout, the scroll bars, resizing, activation and closing.
#include "app/views/DocWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/controls/LegacySlider.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/system.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace doc_window_test {
namespace {

// {top, left, bottom, right}.
std::string Rect(const QDRect& r) {
  return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) +
         " " + std::to_string(r.right);
}

class DocWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { install_views_services(); }
  void TearDown() override {
    bp::SetUserDefaultBool("LegacyDocumentWindow", false);
    bp::SetAlertRunner(nullptr);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bw::seams::clear<ToolViewServices>();
  }
  // A document in a window of `width` x `height` content pixels (0: as
  // it opens).
  static BwrkDocWindow& Open(int16_t pw, int16_t ph, int32_t width = 0, int32_t height = 0,
                             const char* name = "Doc") {
    NewDocumentSettings s;
    s.width = pw;
    s.height = ph;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, name);
    EXPECT_NE(c, nullptr);
    BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
    EXPECT_NE(w, nullptr);
    if (width != 0) ResizeDocWindow(*w, width, height);
    return *w;
  }
};

TEST_F(DocWindowTest, TheTreeHoldsTheAreaAndTwoBarsAndTheWindowsSurface) {
  // The window opens at the picture's size.
  BwrkDocWindow& w = Open(300, 200);
  ASSERT_EQ(w.children().size(), 3u) << "no control rows outside the legacy layout";
  EXPECT_EQ(w.children()[0], w.editArea);
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, 285, 185}));
  EXPECT_EQ(*w.verticalScrollBar->GetBounds(), (LongRect{285, 0, 301, 186}));
  EXPECT_EQ(*w.horizontalScrollBar->GetBounds(), (LongRect{0, 185, 286, 201}));
  EXPECT_TRUE(w.verticalScrollBar->isVertical);
  EXPECT_FALSE(w.horizontalScrollBar->isVertical);
  // The area draws into the window's pixels, of the window's size.
  ASSERT_NE(w.surface(), nullptr);
  EXPECT_EQ(w.editArea->surface, w.surface());
  EXPECT_EQ(w.surface()->width(), 300);
  EXPECT_EQ(w.surface()->height(), 200);
  EXPECT_EQ(Rect(w.editArea->document->view_bounds), "0 0 185 285");

  // The event records and the current edit area reach the window.
  EXPECT_EQ(GetCurrentDocWindow(), &w);
  DocEventContext event;
  event.view = w.editArea;
  EXPECT_EQ(&GetDocWindow(event), &w);
  EXPECT_THROW(GetDocWindow(DocEventContext{}), std::bad_cast);
  EXPECT_EQ(FindDocWindow(w.window()), &w);
}

TEST_F(DocWindowTest, TheLegacyLayoutMovesTheBarsClearOfTheControlRows) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& w = Open(120, 80, 300, 200);
  EXPECT_GT(w.children().size(), 3u);
  EXPECT_EQ(w.verticalScrollBar->GetBounds()->top, 59);
  EXPECT_EQ(w.horizontalScrollBar->GetBounds()->left, 222) << "right of the zoom group";
  EXPECT_EQ(w.horizontalScrollBar->GetBounds()->right, 286);
  // The rows move with the edges they are glued to.
  ResizeDocWindow(w, 400, 260);
  EXPECT_EQ(*w.verticalScrollBar->GetBounds(), (LongRect{385, 59, 401, 246}));
  EXPECT_EQ(*w.horizontalScrollBar->GetBounds(), (LongRect{222, 245, 386, 261}));
  EXPECT_EQ(Rect(w.editArea->document->view_bounds), "0 0 245 385");
  // Never below the legacy minimum.
  ResizeDocWindow(w, 10, 5);
  EXPECT_EQ(w.window()->bounds.right - w.window()->bounds.left, 32);
  EXPECT_EQ(w.window()->bounds.bottom - w.window()->bounds.top, 32);
}

TEST_F(DocWindowTest, TheZoomDisplayIsTheLegacyScaleSlider) {
  BwrkDocWindow& plain = Open(120, 80, 300, 200);
  EXPECT_EQ(EditAreaZoomDisplay(*plain.editArea), nullptr) << "no control rows, no slider";
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  BwrkDocWindow& legacy = Open(120, 80, 300, 200, "Legacy");
  const LegacySlider* slider = EditAreaZoomDisplay(*legacy.editArea);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value, &legacy.editArea->document->view_layout.zoom_slider_value)
      << "bound to the document's value, never a copy";
}

TEST_F(DocWindowTest, ResizingLaysTheAreaOutAgainAndRemakesTheSurface) {
  BwrkDocWindow& w = Open(120, 80);
  canvas& c = *w.editArea->document;
  // The other layout always fills the work area: smaller is not allowed.
  const DocWindowSize ideal = DocWindowIdealSize(w);
  const bp::RegionRect area = bp::Displays()[size_t(bp::MainDisplayIndex())].work_area;
  EXPECT_EQ(ideal, (DocWindowSize{area.right - area.left - 2, area.bottom - area.top - 2}));
  EXPECT_EQ(DocWindowMinimumSize(w), ideal);
  ResizeDocWindow(w, ideal.width, ideal.height);
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, ideal.width - 15, ideal.height - 15}));
  EXPECT_EQ(Rect(c.view_bounds),
            "0 0 " + std::to_string(ideal.height - 15) + " " + std::to_string(ideal.width - 15));
  EXPECT_EQ(c.view_origin.x, (ideal.width - 15) * 0x10000 / 2);
  // Its pixels end at the desktop's right edge, which the staggered window
  // passes.
  EXPECT_EQ(w.surface()->width(),
            std::min(ideal.width, bp::DesktopBounds().right - w.window()->bounds.left));
  EXPECT_EQ(w.surface()->height(),
            std::min(ideal.height, bp::DesktopBounds().bottom - w.window()->bounds.top));
  EXPECT_EQ(w.editArea->surface, w.surface());
  // The bars' strips given up: the area takes the whole window.
  RelayoutDocWindowChildren(w, false);
  EXPECT_FALSE(w.verticalScrollBar->visible());
  EXPECT_EQ(*w.editArea->GetBounds(), (LongRect{0, 0, ideal.width, ideal.height}));
}

TEST_F(DocWindowTest, ScrollBarsStepByArrowAndPage) {
  struct Case {
    int32_t window_height;  // the view is 15 less
    int16_t part;
    int32_t moved;
  };
  const Case cases[] = {
      {415, kScrollBarDownArrow, 8}, {415, kScrollBarUpArrow, -8}, {415, kScrollBarPageDown, 200},
      {415, kScrollBarPageUp, -200}, {35, kScrollBarPageDown, 16}, {35, kScrollBarPageUp, -16},
  };
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.window_height << " part " << k.part);
    BwrkDocWindow& w = Open(300, 1000, 200, k.window_height);
    BwrkDocScrollBar& bar = *w.verticalScrollBar;
    const canvas& c = *w.editArea->document;
    ASSERT_EQ(c.view_layout.scroll_unit, 1);
    const int32_t value = bar.value();
    const int32_t top = c.view_layout.visible_rect.top;
    ASSERT_EQ(value, top);
    DocScrollBarTrack(bar, k.part);
    EXPECT_EQ(bar.value(), value + k.moved);
    EXPECT_EQ(bar.lastValue, bar.value());
    EXPECT_EQ(c.view_layout.visible_rect.top, top + k.moved) << "the view scrolled with it";
    EXPECT_TRUE(bv::close_document(w.editArea->document, false));
  }
}

// Presses on a bar through the window's click road, with the pointer
// events the toolbox queues while the button is held.
TEST_F(DocWindowTest, PressesOnABarStepPageAndDragTheThumb) {
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  // Held in place the pointer repeats itself; the toolbox must not merge
  // the repeats.
  bp::SetMouseCoalescingEnabled(false);
  BwrkDocWindow& w = Open(300, 1000, 200, 415);
  BwrkDocScrollBar& bar = *w.verticalScrollBar;
  const bp::RegionRect& b = w.window()->bounds;
  const LongRect& r = *bar.GetBounds();
  const int32_t x = b.left + (r.left + r.right) / 2;
  auto press = [&](int32_t local_v, std::vector<int32_t> drags) {
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = x;
    down.v = b.top + local_v;
    for (const int32_t d : drags) {
      bp::PointerEvent p;
      p.kind = bp::kMouseDragged;
      p.hasLocation = true;
      p.h = x;
      p.v = b.top + d;
      bp::PostPointerEvent(p);
    }
    bp::PointerEvent up;
    up.kind = bp::kMouseUp;
    up.hasLocation = true;
    up.h = x;
    up.v = drags.empty() ? down.v : b.top + drags.back();
    bp::PostPointerEvent(up);
    EXPECT_TRUE(DocWindowClick(w.window(), down));
  };
  const int32_t start = bar.value();
  const int32_t top = w.editArea->document->view_layout.visible_rect.top;
  press(r.bottom - 4, {});  // the down arrow, once
  EXPECT_EQ(bar.value(), start + 8);
  press(r.bottom - 4, {r.bottom - 4, r.bottom - 4});  // held for two more steps
  EXPECT_EQ(bar.value(), start + 32);
  press(r.top + 4, {});  // the up arrow
  EXPECT_EQ(bar.value(), start + 24);
  EXPECT_EQ(w.editArea->document->view_layout.visible_rect.top, top + 24);
  // Below the thumb pages down by half the view.
  ASSERT_EQ(DocScrollBarPartAt(bar, (r.left + r.right) / 2, r.bottom - 20), kScrollBarPageDown);
  press(r.bottom - 20, {});
  EXPECT_EQ(bar.value(), start + 224);
  // The thumb dragged to the top of its track takes the bar to 0.
  const int32_t thumb =
      r.top + 16 + int32_t(int64_t(bar.value()) * (r.bottom - r.top - 48) / bar.maximum());
  ASSERT_EQ(DocScrollBarPartAt(bar, (r.left + r.right) / 2, thumb + 2), kScrollBarThumb);
  press(thumb + 2, {thumb - 40, r.top + 18 - 100});
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(w.editArea->document->view_layout.visible_rect.top, 0);
}

TEST_F(DocWindowTest, ExtentsWithinTheVisibleRectangleGiveNoRange) {
  BwrkDocWindow& w = Open(300, 200);
  ViewLayout& l = w.editArea->document->view_layout;
  l.scroll_unit = 4;
  l.visible_rect = IntRect{0, 0, 285, 185};
  l.scroll_extents = IntRect{0, 0, 288, 400};
  UpdateDocScrollBars(w);
  EXPECT_EQ(w.horizontalScrollBar->maximum(), 0) << "3 pixels are less than one unit";
  EXPECT_EQ(w.verticalScrollBar->maximum(), (400 - 185) / 4);
  // At an end a step does not move the bar.
  DocScrollBarTrack(*w.horizontalScrollBar, kScrollBarDownArrow);
  EXPECT_EQ(w.horizontalScrollBar->value(), 0);
}

// Every call the current tool gets, in order.
class NoteTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  explicit NoteTool(std::vector<std::string>* log) : log_(log) {}
  void HideFeedback(EditArea*, bool) override { log_->push_back("hide"); }

 private:
  std::vector<std::string>* log_;
};

// A tool with pending work on the document: it must let go while the view
// still stands.
class PendingTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  explicit PendingTool(std::vector<std::string>* log) : log_(log) {}
  void CommitPending() override {
    canvas* c = get_current_picture();
    log_->push_back(c != nullptr && AsBwrkEditArea(c->edit_area) != nullptr ? "commit in view"
                                                                            : "commit");
  }

 private:
  std::vector<std::string>* log_;
};

TEST_F(DocWindowTest, ClosingCommitsTheToolsPendingWorkAndDropsTheStrokeTarget) {
  BwrkDocWindow& w = Open(60, 40);
  std::vector<std::string> log;
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<Quarn::Brushwerk::Tools::ToolManager>(std::make_unique<PendingTool>(&log)));
  ASSERT_TRUE(Quarn::Brushwerk::Tools::resolve_stroke_target());
  ASSERT_EQ(Quarn::Brushwerk::Tools::paint_stroke_state().stroke_picture, w.editArea->document);
  EXPECT_TRUE(CloseDocWindow(w, false));
  EXPECT_EQ(log, (std::vector<std::string>{"commit in view"}));
  EXPECT_EQ(Quarn::Brushwerk::Tools::paint_stroke_state().stroke_picture, nullptr);
  // The engine's own slots let go of the freed document too.
  EXPECT_EQ(engine_host_store().stroke_canvas, nullptr);
  EXPECT_EQ(engine_host_store().stroke_layer, nullptr);
}

TEST_F(DocWindowTest, ActivationMakesTheDocumentCurrentAndDeactivationHidesFeedback) {
  BwrkDocWindow& first = Open(60, 40, 0, 0, "First");
  BwrkDocWindow& second = Open(60, 40, 0, 0, "Second");
  ASSERT_EQ(GetCurrentDocWindow(), &second);
  std::vector<std::string> log;
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<Quarn::Brushwerk::Tools::ToolManager>(std::make_unique<NoteTool>(&log)));
  bp::EventRecord event;
  event.what = bp::kActivateEvent;
  event.modifiers = 0;
  EXPECT_TRUE(DocWindowActivate(second.window(), event));
  EXPECT_EQ(log, (std::vector<std::string>{"hide"}));
  event.modifiers = bp::kActiveFlag;
  EXPECT_TRUE(DocWindowActivate(first.window(), event));
  EXPECT_EQ(GetCurrentDocWindow(), &first);
  EXPECT_EQ(get_current_picture(), first.editArea->document);
  EXPECT_EQ(bp::FrontWindow(), first.window());
  // A window without a document is left to the caller.
  bp::WindowRef plain = bp::NewWindow(bp::RegionRect{0, 0, 50, 50}, "", true, 0, true, true, 0);
  EXPECT_FALSE(DocWindowActivate(plain, event));
  EXPECT_FALSE(DocWindowClose(plain));
}

std::vector<std::string> answers;  // captions to press, in turn
std::vector<std::string> asked;    // the questions' texts

int16_t press(bp::Alert& alert) {
  const std::string want = answers.empty() ? "Cancel" : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  for (const bp::AlertItem& item : alert.items) {
    if ((item.type & ~bp::kAlertItemDisabled) != bp::kAlertButtonItem) asked.push_back(item.text);
  }
  for (const bp::AlertItem& item : alert.items)
    if (item.type == bp::kAlertButtonItem && item.text == want) return item.number;
  return 0;
}

TEST_F(DocWindowTest, ClosingAsksToSaveAndCancelKeepsTheWindow) {
  BwrkDocWindow& w = Open(60, 40, 0, 0, "Sketch");
  canvas* c = w.editArea->document;
  c->change_marker.changed = 1;
  bp::SetAlertRunner(&press);
  answers = {"Cancel"};
  asked.clear();
  EXPECT_FALSE(CloseDocWindow(w, true));
  EXPECT_EQ(bv::open_document_count(), 1);
  EXPECT_EQ(tool_suspend_depth(), 0) << "the tool suspension ended";
  bool named = false;
  for (const std::string& text : asked) named = named || text.find("Sketch") != std::string::npos;
  EXPECT_TRUE(named) << "the question names the document";

  // "No" closes without saving; the last window leaves no current document.
  answers = {"No"};
  EXPECT_TRUE(DocWindowClose(w.window()));
  EXPECT_EQ(bv::open_document_count(), 0);
  EXPECT_EQ(get_current_picture(), nullptr);
  EXPECT_EQ(GetCurrentDocWindow(), nullptr);
  EXPECT_EQ(tool_suspend_depth(), 0);
}

TEST_F(DocWindowTest, ClosingTheCloneSourceHandsItToTheCurrentPattern) {
  BwrkDocWindow& w = Open(60, 40);
  canvas* pattern = NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(pattern, nullptr);
  picture_globals().clone_source = w.editArea->document;
  picture_globals().current_pattern = pattern;
  EXPECT_TRUE(CloseDocWindow(w, false));
  EXPECT_EQ(picture_globals().clone_source, pattern);
  picture_globals().clone_source = nullptr;
  picture_globals().current_pattern = nullptr;
  release_picture(pattern);
}

// While a script plays through the event loop, a window's updates (a
// stroke's rectangle, a whole-window update) wait and are drawn together once
// the display interval has passed, and when the script ends: the window then
// shows what drawing the same picture afresh shows. A window closed while its
// updates wait is not drawn.
TEST_F(DocWindowTest, UpdatesWhileAScriptPlaysAreDrawnTogether) {
  BwrkDocWindow& w = Open(120, 80);
  BwrkEditArea& area = *w.editArea;
  canvas* c = area.document;
  const bp::Surface& surface = *w.surface();
  const auto pixels = [&] {
    const uint32_t* p = surface.pixels();
    return std::vector<uint32_t>(p, p + size_t(surface.width()) * size_t(surface.height()));
  };
  // What drawing the whole window now shows, the window left as it was.
  const auto drawn_afresh = [&] {
    const std::vector<uint32_t> kept = pixels();
    redraw_document_window(area);
    const std::vector<uint32_t> fresh = pixels();
    std::copy(kept.begin(), kept.end(), w.surface()->pixels());
    return fresh;
  };
  const auto paint = [&](const QDRect& r, uint32_t colour) {
    const std::vector<uint32_t> row(size_t(r.right - r.left), colour);
    for (int16_t y = r.top; y < r.bottom; ++y)
      ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), y, r.left, int16_t(r.right - r.left),
                                row.data()));
    invalidate_picture_in_views(c, r);
    update_document_window_now(area);
  };
  bp::SetVirtualTickCount(1000);
  redraw_document_window(area);
  PlayerState& player = player_state();
  const uint8_t was_playing = player.script_playing;
  player.script_playing = 1;
  pace_script_display(true);
  EXPECT_TRUE(script_display_held());

  const std::vector<uint32_t> before = pixels();
  paint(QDRect{10, 10, 20, 30}, 0xFFFF0000u);
  paint(QDRect{50, 60, 70, 100}, 0xFF0000FFu);
  EXPECT_EQ(pixels(), before) << "a stroke's update waits";
  bp::SetVirtualTickCount(1000 + kScriptDisplayTicks - 1);
  pace_script_display(true);
  EXPECT_EQ(pixels(), before) << "the display interval has not passed";
  bp::SetVirtualTickCount(1000 + kScriptDisplayTicks);
  pace_script_display(true);
  EXPECT_NE(pixels(), before);
  EXPECT_EQ(pixels(), drawn_afresh());

  // A whole-window update and a stroke, drawn when the script ends.
  const std::vector<uint32_t> shown = pixels();
  area.Invalidate();
  update_document_window_now(area);
  paint(QDRect{30, 5, 40, 115}, 0xFF00FF00u);
  EXPECT_EQ(pixels(), shown);
  player.script_playing = 0;
  EXPECT_FALSE(script_display_held());
  pace_script_display(false);
  EXPECT_EQ(pixels(), drawn_afresh());

  // Once it has ended an update is drawn as it comes.
  paint(QDRect{0, 0, 5, 5}, 0xFF101010u);
  EXPECT_EQ(surface.pixel(area.visible.left + 1, area.visible.top + 1),
            drawn_afresh()[size_t(area.visible.top + 1) * size_t(surface.width()) +
                           size_t(area.visible.left + 1)]);

  // A window closed while its update waits.
  player.script_playing = 1;
  pace_script_display(true);
  paint(QDRect{0, 0, 8, 8}, 0xFF202020u);
  EXPECT_TRUE(CloseDocWindow(w, false));
  player.script_playing = 0;
  pace_script_display(false);
  EXPECT_EQ(bv::open_document_count(), 0);

  player.script_playing = was_playing;
  bp::ClearVirtualTickCount();
}

}  // namespace
}  // namespace doc_window_test
