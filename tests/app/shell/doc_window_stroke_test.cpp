// A brush stroke as the user makes it: pointer input over a headless
// document window, read by the event loop and painted by the real engine
// into the window's document.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/pen_fixture.h"
#include "app/brushes/BrushControls.h"
#include "app/document/document_wiring.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/shell/EventLoop.h"
#include "app/shell/loop_driver.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/tool_fixture.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace doc_window_stroke_test {

namespace bp = bw::platform;
using namespace Quarn::Brushwerk::Tools;

class DocWindowStrokeTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    install_views_services();
    GetToolManager().SelectTool(kBrushTool);
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = 1.0f;
    v.grain = 1.0f;
    v.max_grain = 1.0f;
    v.resat = 1.0f;
    v.thinness = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    v.advance = 0.1f;
    v.boost = 1.0f;
    h.current_colour = 0x00FF0000;
    h.dab.dab_colour = 0x00FF0000;
    h.dab.z_drawing_mask = 1;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    take_dab_build_snapshot();
  }
  void TearDown() override {
    reset_views_for_tests();
    // The fixture releases its documents itself.
    bw::views::document_windows_state().documents.clear();
    bw::views::reset_document_windows_for_tests();
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    reset_tool_manager_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }
  static void Pointer(uint32_t kind, int32_t h, int32_t v) { shelltest::PostPointerAt(kind, h, v); }
  static void RunLoop() { shelltest::RunLoopUntilIdle(); }

  // The loop's passes until nothing waits, updates included.
  static void RunUpdates() {
    LoopState state;
    for (int pass = 0; pass < 100; ++pass) {
      bp::EventRecord event;
      if (!bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &event)) return;
      get_main_dispatcher().Dispatch(event, &state);
    }
    ADD_FAILURE() << "an update never emptied its window's update region";
  }

  enginetest::OneRoundPenTable pens_;
};

TEST_F(DocWindowStrokeTest, PointerInputOverTheWindowPaintsTheDocument) {
  canvas* document = Document(96, 48);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(bw::views::open_document_window(document, "100 100 300 200"));
  const uint64_t blank = PixelHash(document);
  // Live input arrives one event at a time; queued ahead, it must not be
  // merged into one move.
  bp::SetMouseCoalescingEnabled(false);
  Pointer(bp::kMouseDown, 160, 140);
  for (int32_t h = 162; h <= 230; h += 2) Pointer(bp::kMouseDragged, h, 140);
  Pointer(bp::kMouseUp, 230, 140);
  RunLoop();
  EXPECT_NE(PixelHash(document), blank);
  EXPECT_TRUE(paint_stroke_state().finished);
  EXPECT_EQ(get_current_tool_object()->tracking, 0);

  // The window's update draws the stroke into the pixels the window shows,
  // and the surround round the picture.
  bp::WindowRef window = bp::FrontWindow();
  BwrkDocWindow* doc_window = FindDocWindow(window);
  ASSERT_NE(doc_window, nullptr);
  ASSERT_NE(doc_window->surface(), nullptr);
  bp::EventRecord update;
  update.what = bp::kUpdateEvent;
  update.message = reinterpret_cast<uintptr_t>(window);
  LoopState state;
  get_main_dispatcher().Dispatch(update, &state);
  const bp::Surface& shown = *doc_window->surface();
  const int32_t h = 195 - window->bounds.left, v = 140 - window->bounds.top;
  EXPECT_EQ(shown.pixel(h, v) & 0xFFFFFF, 0xFF0000u) << "the stroke is on screen";
  EXPECT_EQ(shown.pixel(h, v + 10) & 0xFFFFFF, 0xFFFFFFu) << "the paper beside it";
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, surround_colour());

  // A click outside every window paints nothing.
  const uint64_t painted = PixelHash(document);
  Pointer(bp::kMouseDown, 600, 600);
  Pointer(bp::kMouseDragged, 620, 600);
  Pointer(bp::kMouseUp, 620, 600);
  RunLoop();
  EXPECT_EQ(PixelHash(document), painted);
}

// The pixels the window shows, all set to a colour no drawing makes, so that
// what a later drawing did not reach is seen.
void MarkSurface(bp::Surface& surface) {
  std::fill_n(surface.pixels(), size_t(surface.width()) * size_t(surface.height()), 0x000000FFu);
}
constexpr uint32_t kMarked = 0x0000FFu;

TEST_F(DocWindowStrokeTest, AStrokeShowsWhileDrawnAndRedrawsOnlyWhatItChanged) {
  canvas* document = Document(96, 48);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(bw::views::open_document_window(document, "100 100 300 200"));
  bp::WindowRef window = bp::FrontWindow();
  BwrkDocWindow* doc_window = FindDocWindow(window);
  ASSERT_NE(doc_window, nullptr);
  ASSERT_NE(doc_window->surface(), nullptr);
  bp::Surface& shown = *doc_window->surface();
  MarkSurface(shown);
  window->update_region.set_empty();

  bp::SetMouseCoalescingEnabled(false);
  Pointer(bp::kMouseDown, 160, 140);
  for (int32_t h = 162; h <= 230; h += 2) Pointer(bp::kMouseDragged, h, 140);
  Pointer(bp::kMouseUp, 230, 140);
  RunLoop();
  ASSERT_TRUE(paint_stroke_state().finished);

  // No update event was dispatched: the stroke drew itself as it went.
  const int32_t top = window->bounds.top, left = window->bounds.left;
  EXPECT_EQ(shown.pixel(195 - left, 140 - top) & 0xFFFFFF, 0xFF0000u) << "the stroke is on screen";
  EXPECT_EQ(shown.pixel(165 - left, 140 - top) & 0xFFFFFF, 0xFF0000u) << "its first segments too";
  EXPECT_EQ(shown.pixel(195 - left, 140 - top - 20) & 0xFFFFFF, kMarked)
      << "the paper away from the stroke was not drawn again";
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, kMarked) << "nor the surround";
  EXPECT_TRUE(window->update_region.empty()) << "what the stroke invalidated was drawn";

  // Undo and Redo invalidate the picture; the loop's next pass draws it.
  const auto shown_at_stroke = [&] { return shown.pixel(195 - left, 140 - top) & 0xFFFFFF; };
  undo_command(false);
  EXPECT_FALSE(window->update_region.empty());
  RunUpdates();
  EXPECT_EQ(shown_at_stroke(), 0xFFFFFFu) << "the paper is back on screen";
  EXPECT_TRUE(window->update_region.empty());
  redo_command();
  RunUpdates();
  EXPECT_EQ(shown_at_stroke(), 0xFF0000u) << "the stroke is back on screen";
}

TEST_F(DocWindowStrokeTest, ChangeSignalsInvalidateTheViewRectangleOfTheWindow) {
  canvas* document = Document(96, 48);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(bw::views::open_document_window(document, "100 100 300 200"));
  bp::WindowRef window = bp::FrontWindow();
  BwrkEditArea* area = AsBwrkEditArea(document->edit_area);
  ASSERT_NE(area, nullptr);
  bp::Surface& shown = *FindDocWindow(window)->surface();
  const int32_t top = window->bounds.top, left = window->bounds.left;

  // A picture rectangle: its view rectangle, in global coordinates.
  window->update_region.set_empty();
  const QDRect changed{10, 20, 18, 40};
  picture_rect_invalidated(document, changed);
  const QDRect view = EditAreaPictureRectToView(*area, changed);
  EXPECT_EQ(window->update_region.bounds(), (bp::RegionRect{left + view.left, top + view.top,
                                                            left + view.right, top + view.bottom}));

  // Its update draws the picture there and nothing else.
  MarkSurface(shown);
  const bp::Region invalid = window->update_region;
  ASSERT_TRUE(DocWindowUpdate(window, invalid));
  EXPECT_EQ(shown.pixel(view.left + 2, view.top + 2) & 0xFFFFFF, 0xFFFFFFu) << "the paper";
  EXPECT_EQ(shown.pixel(view.right + 4, view.top + 2) & 0xFFFFFF, kMarked);
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, kMarked);

  // A view rectangle now is drawn at once; the whole area (null) reaches
  // the surround, which the update draws with the picture.
  MarkSurface(shown);
  window->update_region.set_empty();
  const QDRect view_rect{int16_t(view.top), int16_t(view.left), int16_t(view.top + 4),
                         int16_t(view.left + 4)};
  view_invalidated(document->edit_area, &view_rect, true);
  EXPECT_TRUE(window->update_region.empty());
  EXPECT_EQ(shown.pixel(view.left + 1, view.top + 1) & 0xFFFFFF, 0xFFFFFFu);
  view_invalidated(document->edit_area, nullptr, false);
  EXPECT_FALSE(window->update_region.empty());
  ASSERT_TRUE(DocWindowUpdate(window, window->update_region));
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, surround_colour());
}

}  // namespace doc_window_stroke_test
