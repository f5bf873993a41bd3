#include "app/views/BwrkEditArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/brushes/MethodPopups.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ToolHostSeams.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/ViewGestures.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace edit_area_test {
namespace {

constexpr int32_t kOne = 0x10000;

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class EditAreaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    areas_.clear();
    for (canvas* c : pictures_) release_picture(c);
    pictures_.clear();
    set_current_edit_area(nullptr);
    reset_views_for_tests();
    bp::reset_windows_for_tests();
  }
  // A window of the size at (100, 50) and an area over its port.
  BwrkEditArea& Area(int16_t pic_w, int16_t pic_h, int32_t win_w, int32_t win_h,
                     bool panels = false) {
    canvas* c = NewPicture(pic_h, pic_w, nullptr, 0xFFFFFFFFu, false);
    EXPECT_NE(c, nullptr);
    pictures_.push_back(c);
    bp::WindowRef w =
        bp::NewWindow(bp::RegionRect{100, 50, 100 + win_w, 50 + win_h}, "", true, 0, true, true, 0);
    w->update_region.set_empty();
    areas_.push_back(std::make_unique<BwrkEditArea>(LongRect{0, 0, win_w, win_h}, c, w, panels));
    return *areas_.back();
  }
  static void SetZoom(BwrkEditArea& a, int32_t zoom) {
    a.document->view_scale = zoom;
    EditAreaRecompute(a, false);
  }
  std::vector<canvas*> pictures_;
  std::vector<std::unique_ptr<BwrkEditArea>> areas_;
};

TEST_F(EditAreaTest, ZoomStepsMoveToTheNeighbouringPresetWithinLimits) {
  BwrkEditArea& a = Area(100, 100, 400, 300);
  const int32_t one_third = kOne / 3;
  struct Case {
    int32_t zoom;
    bool in;
    int32_t expected;
  } cases[] = {
      {kOne / 100, false, kOne / 100},  // nothing below 1/20: stays at 1 %
      {kOne / 100, true, kOne / 20},
      {16 * kOne, true, 16 * kOne},
      {16 * kOne, false, 12 * kOne},
      {kOne, true, 3 * kOne / 2},
      {kOne, false, 3 * kOne / 4},
      {kOne - 3, true, 3 * kOne / 2},  // within 8/65536 of 100 %: skips it
      {kOne + 3, false, 3 * kOne / 4},
      {kOne - 9, true, kOne},
      {one_third, false, kOne / 4},
      {20 * kOne, true, 16 * kOne},  // never above 16
  };
  for (const Case& c : cases) {
    a.document->view_scale = c.zoom;
    EXPECT_EQ(EditAreaNextZoomStep(a, c.in), c.expected) << c.zoom << (c.in ? " in" : " out");
  }
  a.document->view_scale = 2 * kOne;
  EXPECT_EQ(EditAreaPixelsPerViewPixel(a), kOne);
  a.document->view_scale = kOne / 2;
  EXPECT_EQ(EditAreaPixelsPerViewPixel(a), 2 * kOne);
}

// The scroll-space layout and the transform pair are two computations of
// where the picture lands; they must agree, with and without the panels.
TEST_F(EditAreaTest, TheViewIsLaidOutInThePortAndThePictureCentred) {
  for (bool panels : {false, true}) {
    BwrkEditArea& a = Area(200, 100, 1000, 800, panels);
    const canvas& c = *a.document;
    const QDRect expected_view =
        panels ? QDRect{34, 380, 800 - 34 - 15, 1000 - 9 - 15} : QDRect{0, 0, 800 - 15, 1000 - 15};
    EXPECT_TRUE(same(c.view_bounds, expected_view)) << panels;
    const ViewLayout& l = c.view_layout;
    const int32_t vw = expected_view.right - expected_view.left;
    const int32_t vh = expected_view.bottom - expected_view.top;
    EXPECT_EQ(l.margin_h, vw * 4 / 5);
    EXPECT_EQ(l.scroll_extents.right, 200 + 2 * (vw * 4 / 5));
    EXPECT_EQ(l.scroll_extents.bottom, 100 + 2 * (vh * 4 / 5));
    EXPECT_EQ(l.visible_rect.left, l.scroll_extents.right / 2 - vw / 2) << "never clamped";
    EXPECT_EQ(l.visible_rect.top, l.scroll_extents.bottom / 2 - vh / 2);
    // The view conversion's bounding box adds 1 at bottom and right.
    const QDRect drawn = EditAreaPictureRectToVisibleView(a, nullptr);
    EXPECT_EQ(l.picture_area.top, drawn.top) << panels;
    EXPECT_EQ(l.picture_area.left, drawn.left) << panels;
    EXPECT_EQ(l.picture_area.bottom, drawn.bottom - 1) << panels;
    EXPECT_EQ(l.picture_area.right - l.picture_area.left, 200);
    EXPECT_EQ(l.scroll_unit, 1);
    EXPECT_EQ(FindViewOfWindow(a.platform_window()), static_cast<EditArea*>(&a));
    EXPECT_EQ(c.edit_area, static_cast<EditArea*>(&a));
  }
}

TEST_F(EditAreaTest, AtReducedZoomThePictureEdgeFollowsThePointMapping) {
  BwrkEditArea& a = Area(301, 201, 800, 600);
  SetZoom(a, kOne / 3);
  const canvas& c = *a.document;
  EXPECT_EQ(c.view_layout.picture_area.right,
            EditAreaPictureToView(a, QDPoint{int16_t(c.height - 1), c.width}).h);
  EXPECT_EQ(c.view_layout.picture_area.bottom,
            EditAreaPictureToView(a, QDPoint{c.height, int16_t(c.width - 1)}).v);
}

TEST_F(EditAreaTest, ScrollingMovesPixelsOrInvalidatesTheWholeView) {
  BwrkEditArea& a = Area(2000, 2000, 400, 300);
  bp::Surface surface(400, 300);
  a.surface = &surface;
  const uint32_t marker = 0xFF123456u;
  surface.pixels()[size_t(100) * 400 + 50] = marker;
  canvas& c = *a.document;
  const LongPoint centre = c.picture_centre;
  const int32_t vh = c.view_bounds.bottom - c.view_bounds.top;

  EditAreaScrollBy(a, 0, 10, true);
  EXPECT_EQ(c.picture_centre.y, centre.y + 10 * kOne);
  EXPECT_EQ(surface.pixel(50, 90), marker) << "the content moved up with the scroll";
  const bp::Region& update = a.platform_window()->update_region;
  EXPECT_EQ(update.bounds().top, 50 + c.view_bounds.bottom - 10) << "only the opened strip";

  a.platform_window()->update_region.set_empty();
  const int blits = surface.blit_count();
  EditAreaScrollBy(a, 0, vh, true);
  EXPECT_EQ(surface.blit_count(), blits) << "no pixels move";
  EXPECT_EQ(a.platform_window()->update_region.bounds(),
            (bp::RegionRect{100 + c.view_bounds.left, 50 + c.view_bounds.top,
                            100 + c.view_bounds.right, 50 + c.view_bounds.bottom}));

  // Clamped at the top of the scroll space.
  EditAreaScrollBy(a, 0, -30000, true);
  EXPECT_EQ(c.view_layout.visible_rect.top, 0);
  // A distance beyond 16 bits is not scrolled at all.
  const LongPoint before = c.picture_centre;
  EditAreaScrollBy(a, 40000, 0, false);
  EXPECT_EQ(c.picture_centre.x, before.x);
}

// The hand tool scrolls the canvas's fields within the area's limits; they
// stop it where the scroll bars end.
TEST_F(EditAreaTest, TheHandToolsLimitsAreTheEndsOfTheScrollSpace) {
  for (int32_t zoom : {kOne, 2 * kOne, kOne / 2}) {
    BwrkEditArea& a = Area(1000, 800, 400, 300);
    SetZoom(a, zoom);
    canvas& c = *a.document;
    const ViewLayout& l = c.view_layout;
    scroll_canvas_view(&c, 3000, 3000, &a.scroll_limits);
    EditAreaRecompute(a, false);
    EXPECT_NEAR(l.visible_rect.right, l.scroll_extents.right, 1) << zoom;
    EXPECT_NEAR(l.visible_rect.bottom, l.scroll_extents.bottom, 1) << zoom;
    scroll_canvas_view(&c, -3000, -3000, &a.scroll_limits);
    EditAreaRecompute(a, false);
    EXPECT_EQ(l.visible_rect.left, 0) << zoom;
    EXPECT_EQ(l.visible_rect.top, 0) << zoom;
    // The transform draws the picture where the scroll bars say it is.
    const QDRect drawn = EditAreaPictureRectToVisibleView(a, nullptr);
    EXPECT_NEAR(drawn.left, l.picture_area.left, 1) << zoom;
    EXPECT_NEAR(drawn.top, l.picture_area.top, 1) << zoom;
  }
}

TEST_F(EditAreaTest, ScrollUnitsKeepScrollBarValuesIn16Bits) {
  BwrkEditArea& a = Area(4000, 100, 400, 300);
  SetZoom(a, 16 * kOne);
  const ViewLayout& l = a.document->view_layout;
  EXPECT_GT(l.scroll_extents.right, 32767);
  EXPECT_LE(l.scroll_extents.right / l.scroll_unit, 32767);
  const int32_t left = l.visible_rect.left;
  EditAreaScrollByUnits(a, -2, 0);
  EXPECT_EQ(l.visible_rect.left, left + 2 * l.scroll_unit);
}

// Shown rulers lie over the view's top and left edges: the picture is drawn
// beside them, and a scroll draws them again with the ticks moved.
TEST_F(EditAreaTest, RulersAreDrawnAgainAfterAScroll) {
  BwrkEditArea& a = Area(100, 100, 400, 300);
  bp::Surface surface(400, 300);
  a.surface = &surface;
  a.document->ruler_settings->shown = 1;
  a.document->ruler_settings->unit = kUnitPixels;
  EditAreaRecompute(a, false);
  EXPECT_EQ(a.drawing.top, a.visible.top + kRulerThickness);
  EXPECT_EQ(a.drawing.left, a.visible.left + kRulerThickness);
  const int32_t before = EditAreaPictureToView(a, QDPoint{0, 0}).h;
  EditAreaScrollByUnits(a, -2, 0);
  const int32_t after = EditAreaPictureToView(a, QDPoint{0, 0}).h;
  ASSERT_NE(after, before);
  ASSERT_GE(after, kRulerThickness);
  // The origin's tick crosses the ruler where the picture's edge now is.
  for (int32_t y = 0; y < kRulerThickness; ++y)
    EXPECT_EQ(surface.pixel(after, y) & 0xFFFFFF, 0u) << y;
  EXPECT_EQ(surface.pixel(before, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(surface.pixel(200, kRulerThickness - 1) & 0xFFFFFF, 0u);  // the inner edge
  a.surface = nullptr;
}

TEST_F(EditAreaTest, TheTitleShortensTheNameAndShowsTheZoom) {
  BwrkEditArea& a = Area(100, 100, 400, 300);
  a.document->file_name = TVXStringUTF8("abcdefghijklmnopqrstuvwxyz0123");
  SetZoom(a, kOne / 2);
  UpdateDocWindowTitle(a);
  const std::string title = a.platform_window()->title;
  EXPECT_EQ(title, "abcdefghijk...tuvwxyz0123 @ 50%");
  set_window_titles_suppressed(true);
  SetZoom(a, kOne);
  UpdateDocWindowTitle(a);
  EXPECT_EQ(a.platform_window()->title, title);
  set_window_titles_suppressed(false);
}

int16_t g_tool_id = 0;
int g_sampled = 0;

TEST_F(EditAreaTest, OptionClicksOfPaintingToolsSampleWithoutActivating) {
  install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return &g_tool_id; });
  install_seam_member(&DocumentToolServices::tool_id, [](void*) { return g_tool_id; });
  install_seam_member(&BrushToolColourServices::sample_colour_at_event,
                      [](const DocEventContext*, bool) { ++g_sampled; });
  BwrkEditArea& a = Area(100, 100, 400, 300);
  constexpr uint32_t opt = bp::kModifierOption, shift = bp::kModifierShift,
                     cmd = bp::kModifierCommand, caps = bp::kModifierCapsLock;
  struct Case {
    int16_t tool;
    uint32_t modifiers;
    int32_t h, v;
    int16_t mode;
    bool activates;
  } cases[] = {
      {29, 0, 10, 10, 0, false},          // the dropper always samples
      {1, opt, 10, 10, 0, false},         // the brush with option alone
      {1, opt | caps, 10, 10, 0, false},  // caps lock is not compared
      {1, opt, 10, 10, 5, true},          // ... but not in mode 5
      {1, opt | shift, 10, 10, 0, true}, {9, opt, 10, 10, 0, false},
      {9, opt | shift, 10, 10, 0, true}, {2, opt | shift, 10, 10, 0, false},
      {13, cmd, 10, 10, 0, false},       {30, opt, 10, 10, 0, false},
      {30, opt | cmd, 10, 10, 0, true},  {4, opt, 10, 10, 0, true},
      {29, 0, 390, 10, 0, true},  // on the scroll bar
  };
  for (const Case& c : cases) {
    g_tool_id = c.tool;
    set_method_category(c.mode);
    DocEventContext event;
    event.modifiers = c.modifiers;
    event.where = DocEventPosition{c.v, c.h};
    const int before = g_sampled;
    EXPECT_EQ(EditAreaSampleClick(a, event), c.activates) << c.tool << " " << c.modifiers;
    EXPECT_EQ(g_sampled - before, c.activates ? 0 : 1) << c.tool;
  }
  set_method_category(0);
  bw::seams::clear<DocumentToolServices>();
  bw::seams::clear<BrushToolColourServices>();
}

TEST_F(EditAreaTest, AColourManagedPictureIsDrawnAgainOnAnotherDisplay) {
  bp::DisplayInfo main, second;
  main.bounds = {0, 0, 1024, 768};
  main.main = true;
  second.bounds = {1024, 0, 2048, 768};
  bp::SetHeadlessDisplays({main, second});
  DestroyScreenGeometry();
  BwrkEditArea& a = Area(100, 100, 400, 300);
  ASSERT_EQ(EditAreaDisplayIndex(a), 0);
  bp::Region& pending = a.platform_window()->update_region;

  EXPECT_FALSE(EditAreaCheckDisplay(a)) << "nothing is colour-managed without the hook";
  static bool managed;
  static int32_t made_for;
  static canvas* document;
  managed = false;
  made_for = 1;
  document = a.document;
  install_seam_member(&DocWindowColourManagementServices::managed_display,
                      [](canvas* c, int32_t* display) {
                        EXPECT_EQ(c, document);
                        *display = made_for;
                        return managed;
                      });
  struct Case {
    bool managed;
    int32_t made_for;
    bool redrawn;
  } cases[] = {{false, 1, false}, {true, 0, false}, {true, 1, true}};
  for (const Case& c : cases) {
    managed = c.managed;
    made_for = c.made_for;
    pending.set_empty();
    EXPECT_EQ(EditAreaCheckDisplay(a), c.redrawn) << c.managed << " " << c.made_for;
    EXPECT_EQ(pending.contains(150, 100), c.redrawn) << "the whole area, in global points";
  }
  bp::reset_displays_for_tests();
}

TEST_F(EditAreaTest, AContextClickGoesToTheToolMenusEntryPoint) {
  namespace menus = Quarn::Brushwerk::Menus;
  install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return &g_tool_id; });
  install_seam_member(&DocumentToolServices::tool_id, [](void*) { return g_tool_id; });
  g_tool_id = 13;
  BwrkEditArea& a = Area(100, 100, 400, 300);
  BwrkEditArea& panels = Area(100, 100, 800, 600, true);
  DocEventContext click;
  click.where = DocEventPosition{20, 30};
  click.global_where = DocEventPosition{70, 130};
  click.modifiers = bp::kModifierControl;
  click.when = 77;
  std::vector<int32_t> seen;
  canvas* seen_document = nullptr;
  menus::register_named_entry_point(kToolContextMenuEntry, [&](const menus::EntryArguments& e) {
    seen = e.numbers;
    seen_document = e.document;
    return 0;
  });

  // The essentials configuration switches the context menus off; the full
  // one has them.
  namespace qb = Quarn::Brushwerk;
  replace_feature_set(std::make_unique<qb::Feature>(qb::Configuration::kEssentials));
  EXPECT_FALSE(EditAreaShowContextMenu(a, click));
  EXPECT_TRUE(seen.empty());
  replace_feature_set(std::make_unique<qb::Feature>(qb::Configuration::kFull));
  EXPECT_FALSE(EditAreaShowContextMenu(panels, click)) << "the panels have none";
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(EditAreaShowContextMenu(a, click));
  EXPECT_EQ(seen, (std::vector<int32_t>{13, 30, 20, int32_t(bp::kModifierControl), 77}))
      << "the tool, the local point, the keys and the time";
  EXPECT_EQ(seen_document, a.document);
  // Until the menus' owner binds it, nothing is shown.
  menus::register_named_entry_point(kToolContextMenuEntry, nullptr);
  EXPECT_FALSE(EditAreaShowContextMenu(a, click));

  reset_feature_set_for_tests();
  menus::reset_named_entry_points_for_tests();
  bw::seams::clear<DocumentToolServices>();
}

TEST_F(EditAreaTest, TheSurroundIsPaintedOutsideThePictureOnly) {
  BwrkEditArea& a = Area(100, 50, 400, 300);
  bp::Surface surface(400, 300);
  a.surface = &surface;
  set_surround_colour(0x202020);
  a.DrawBackground();
  const QDRect pa = a.document->view_layout.picture_area;
  EXPECT_EQ(surface.pixel(0, 0) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(surface.pixel(pa.left - 1, pa.top) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(surface.pixel(pa.left, pa.top - 1) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(surface.pixel(pa.left, pa.top) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(surface.pixel(pa.right - 1, pa.bottom - 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(surface.pixel(pa.right, pa.bottom) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(surface.pixel(395, 295) & 0xFFFFFF, 0xFFFFFFu) << "the scroll bars keep theirs";
}

// The document windows get an edit area each, the front one is current, and
// the zoom of the tools goes through it.
TEST(EditAreaWiring, EachDocumentWindowHasItsEditArea) {
  install_views_services();
  NewDocumentSettings s;
  s.width = 120;
  s.height = 80;
  canvas* a = bw::views::create_document(s, 0xFFFFFFFFu, 0, "First");
  canvas* b = bw::views::create_document(s, 0xFFFFFFFFu, 0, "Second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(AsBwrkEditArea(a->edit_area), nullptr);
  EXPECT_EQ(current_edit_area(), b->edit_area);
  EXPECT_EQ(bw::views::document_windows_state().documents[0].window->title, "Second @ 100%");
  bw::views::make_current(a);
  EXPECT_EQ(current_edit_area(), a->edit_area);
  // A title the model gives (a movie's frame changed) shows on the window.
  a->file_name = TVXStringUTF8("Renamed");
  update_picture_window_title(a);
  EXPECT_EQ(reinterpret_cast<bp::WindowRef>(a->document_window)->title, "Renamed @ 100%");

  DocEventContext event;
  event.document = a;
  event.view = a->edit_area;
  event.where = DocEventPosition{30, 40};
  const LongPoint under = EditAreaViewToPictureFx(*AsBwrkEditArea(a->edit_area), QDPoint{30, 40});
  bw::views::track_zoom_drag(event, true);
  EXPECT_EQ(a->view_scale, 3 * kOne / 2);
  const LongPoint now = EditAreaViewToPictureFx(*AsBwrkEditArea(a->edit_area), QDPoint{30, 40});
  EXPECT_NEAR(now.x, under.x, 2 * kOne / 3);
  EXPECT_NEAR(now.y, under.y, 2 * kOne / 3);

  EditArea* gone = a->edit_area;
  EXPECT_TRUE(bw::views::close_document(a, false));
  EXPECT_EQ(AsBwrkEditArea(gone), nullptr);
  EXPECT_EQ(current_edit_area(), b->edit_area);
  EXPECT_TRUE(bw::views::close_document(b, false));
  EXPECT_EQ(current_edit_area(), nullptr);
  bw::views::reset_document_windows_for_tests();
  reset_views_for_tests();
  bp::reset_windows_for_tests();
  bw::seams::clear<ToolViewServices>();
}

}  // namespace
}  // namespace edit_area_test
