#include "app/views/DocRedraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeTools.h"
#include "app/shapes/shape_fixture.h"
#include "app/tools/ToolManager.h"
#include "app/tools/VariantSwap.h"
#include "app/tools/tools_wiring.h"
#include "app/views/ViewTools.h"
#include "app/views/WindowRegistry.h"
#include "app/views/shown_ghost.h"
#include "app/views/views_wiring.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "tests/support/script_field_log.h"
#include "tests/support/test_env.h"

namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;
namespace qb = Quarn::Brushwerk;
namespace qm = Quarn::Brushwerk::Menus;

namespace doc_redraw_test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class DocRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = NewPicture(200, 300, nullptr, kWhite, false);
    ASSERT_NE(picture_, nullptr);
    window_ = bp::NewWindow(bp::RegionRect{100, 50, 600, 450}, "", true, 0, true, true, 0);
    area_ = std::make_unique<BwrkEditArea>(LongRect{0, 0, 500, 400}, picture_, window_, false);
    surface_ = std::make_unique<bp::Surface>(500, 400);
    area_->surface = surface_.get();
    register_tools_area_tools();
    register_shape_tools();
    register_view_tools();
  }
  void TearDown() override {
    for (cruiser* f : layers_) {
      unlink_floater(f);
      delete f;
    }
    area_.reset();
    // The wet media's own release of the map is not installed here.
    delete_impasto_map(picture_->emap);
    picture_->emap = nullptr;
    release_picture(picture_);
    set_current_picture(nullptr);
    set_current_edit_area(nullptr);
    tools::reset_tool_manager_for_tests();
    reset_pending_view_updates_for_tests();
    reset_layer_switches_for_tests();
    reset_grid_settings_for_tests();
    reset_view_state_for_tests();
    reset_picture_globals_for_tests();
    reset_general_preferences_record_for_tests();
    reset_views_for_tests();
    reset_shape_marquee_for_tests();
    bp::reset_windows_for_tests();
    bp::reset_cursor_for_tests();
  }
  cruiser* Layer(int16_t kind, QDRect bounds, bool selected = true) {
    cruiser* f = kind == kFloaterGroup ? new cruiser_group() : new cruiser();
    f->kind = kind;
    f->bounds = bounds;
    f->selected = selected ? 1 : 0;
    append_child(picture_, f);
    layers_.push_back(f);
    return f;
  }
  QDRect ViewBox(const cruiser* f) const {
    return EditAreaPictureRectToVisibleView(*area_, &f->bounds);
  }
  uint32_t Pixel(int32_t h, int32_t v) const { return surface_->pixel(h, v); }
  std::vector<uint32_t> Pixels() const {
    const uint32_t* p = surface_->pixels();
    return std::vector<uint32_t>(p, p + size_t(surface_->width()) * size_t(surface_->height()));
  }

  canvas* picture_ = nullptr;
  bp::WindowRef window_ = nullptr;
  std::unique_ptr<BwrkEditArea> area_;
  std::unique_ptr<bp::Surface> surface_;
  std::vector<cruiser*> layers_;
};

enum class Mark { kNone, kBrackets, kHandles };

struct BoxCase {
  const char* what;
  int16_t kind;
  bool hidden;
  bool indicators;
  bool shape_marquee;
  Mark expected;
};

TEST_F(DocRedraw, SelectedLayersAreMarkedByTheirKindAndTheSwitches) {
  const BoxCase cases[] = {
      {"pixel layer, indicators off", kFloaterPixel, false, false, true, Mark::kNone},
      {"text layer, indicators off", kFloaterText, false, false, true, Mark::kNone},
      {"shape, indicators off, marquee on", kFloaterShape, false, false, true, Mark::kHandles},
      {"shape, marquee off, indicators on", kFloaterShape, false, true, false, Mark::kNone},
      {"pixel layer, indicators on", kFloaterPixel, false, true, true, Mark::kBrackets},
      {"text layer, indicators on", kFloaterText, false, true, true, Mark::kHandles},
      {"hidden pixel layer, indicators on", kFloaterPixel, true, true, true, Mark::kNone},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    cruiser* f = Layer(c.kind, QDRect{40, 50, 120, 160});
    if (c.hidden) f->flags |= kFloaterHidden;
    layer_switches().show_layer_indicators = c.indicators ? 1 : 0;
    if (shape_marquee_shown() != c.shape_marquee) toggle_shape_marquee();
    const std::vector<uint32_t> before = Pixels();
    const QDRect box = ViewBox(f);
    draw_layer_boxes(*area_, picture_);
    // A bracket's corner lies 2 pixels outside the box; a handle's frame
    // corner 4 (the box grows by a pixel before the handle's 3).
    const bool bracket = Pixel(box.left - 2, box.top - 2) != before[0];
    const bool handle = Pixel(box.left - 4, box.top - 4) != before[0];
    EXPECT_EQ(bracket, c.expected == Mark::kBrackets);
    EXPECT_EQ(handle, c.expected == Mark::kHandles);
    draw_layer_boxes(*area_, picture_);
    EXPECT_EQ(Pixels(), before) << "a second drawing takes the marks away";
    unlink_floater(f);
    layers_.pop_back();
    delete f;
  }
}

TEST_F(DocRedraw, OpenGroupsAreEnteredAndClosedGroupsMarkedWhole) {
  layer_switches().show_layer_indicators = 1;
  auto* group = static_cast<cruiser_group*>(Layer(kFloaterGroup, QDRect{20, 20, 180, 280}, false));
  auto* child = new cruiser();
  child->bounds = QDRect{60, 60, 100, 100};
  child->selected = 1;
  append_child(group, child);
  const QDRect child_box = EditAreaPictureRectToVisibleView(*area_, &child->bounds);
  const uint32_t blank = Pixel(0, 0);

  group->expanded = 1;
  draw_layer_boxes(*area_, picture_);
  EXPECT_NE(Pixel(child_box.left - 2, child_box.top - 2), blank) << "a child of an open group";
  draw_layer_boxes(*area_, picture_);

  group->expanded = 0;
  draw_layer_boxes(*area_, picture_);
  EXPECT_EQ(Pixel(child_box.left - 2, child_box.top - 2), blank) << "a closed group is one unit";
  unlink_floater(child);
  delete child;
}

TEST_F(DocRedraw, TheHandToolScrollingDrawsPictureAndOverlaysInOneCall) {
  set_current_picture(picture_);
  layer_switches().show_layer_indicators = 1;
  cruiser* f = Layer(kFloaterPixel, QDRect{40, 50, 120, 160});
  picture_->current_floater = f;
  set_auto_painting_active(true);
  const QDRect box = ViewBox(f);

  // The layer adjuster allows a deferred redraw: auto-painting batches the
  // picture and the overlays wait for the later update.
  tools::GetToolManager().SelectTool(tools::kFloaterAdjusterTool);
  const int32_t blits = surface_->blit_count();
  const uint32_t blank = Pixel(box.left - 2, box.top - 2);
  draw_document_window(*area_);
  EXPECT_EQ(Pixel(box.left - 2, box.top - 2), blank) << "no indicator before the picture";
  EXPECT_FALSE(window_->update_region.empty());
  reset_pending_view_updates_for_tests();
  set_auto_painting_active(true);

  // The hand tool while it scrolls: the picture at once, nothing left for
  // a later update.
  tools::GetToolManager().SelectTool(32);
  static_cast<CHandTool*>(tools::GetToolManager().GetCurrentTool())->dragging = 1;
  draw_document_window(*area_);
  EXPECT_GT(surface_->blit_count(), blits);
  EXPECT_TRUE(pending_view_updates().rects.empty());
}

TEST_F(DocRedraw, TheLayerAdjusterMarksTheCurrentDocumentsLayersAfterThePicture) {
  set_current_picture(picture_);
  layer_switches().show_layer_indicators = 1;
  cruiser* f = Layer(kFloaterPixel, QDRect{40, 50, 120, 160});
  picture_->current_floater = f;
  tools::GetToolManager().SelectTool(tools::kFloaterAdjusterTool);
  const QDRect box = ViewBox(f);
  const int32_t blits = surface_->blit_count();
  draw_document_window(*area_);
  EXPECT_GT(surface_->blit_count(), blits) << "the picture was drawn";
  // The picture is white there, so the inverted bracket pixel is black.
  EXPECT_EQ(Pixel(box.left - 2, box.top - 2) & 0xFFFFFFu, 0u);
}

TEST_F(DocRedraw, APendingTransformIsMarkedWithHandlesOnlyWhileItIsTheOneSelection) {
  layer_switches().show_layer_indicators = 0;
  layer* l = new layer();
  l->kind = kFloaterPixel;
  l->bounds = QDRect{40, 50, 120, 160};
  l->selected = 1;
  l->transform_flag = 1;
  l->transform_state = 1;
  // Moved 20 picture pixels right.
  l->transform = identity_transform(0, 0);
  l->transform.words[kDestX] = 20 * 0x10000;
  append_child(picture_, l);
  layers_.push_back(l);
  const QDRect moved{40, 70, 120, 180};
  const QDRect box = EditAreaPictureRectToVisibleView(*area_, &moved);
  const uint32_t blank = Pixel(0, 0);
  draw_layer_boxes(*area_, picture_);
  EXPECT_NE(Pixel(box.left - 4, box.top - 4), blank) << "a handle where the transform puts it";
  draw_layer_boxes(*area_, picture_);
  // With a second selected layer the transform is not marked.
  Layer(kFloaterPixel, QDRect{0, 0, 10, 10});
  const std::vector<uint32_t> before = Pixels();
  draw_layer_boxes(*area_, picture_);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(DocRedraw, TheRulerOriginBoxIsDrawnWhileTheRulersShow) {
  set_current_picture(picture_);
  ASSERT_NE(picture_->ruler_settings, nullptr);
  const QDRect& v = area_->visible;
  draw_document_window(*area_);
  const uint32_t without = Pixel(v.left + 2, v.top + 2);
  picture_->ruler_settings->shown = 1;
  picture_->view_layout.redraw_ruler_origin = 1;
  draw_document_window(*area_);
  EXPECT_EQ(Pixel(v.left + 2, v.top + 2), 0xFFFFFFFFu);
  EXPECT_NE(Pixel(v.left + 2, v.top + 2), without);
  EXPECT_EQ(Pixel(v.left + 14, v.top + 2), 0xFF000000u) << "the edge towards the picture";
  EXPECT_EQ(Pixel(v.left + 7, v.top + 7), 0xFF000000u) << "the origin's cross";
  EXPECT_EQ(Pixel(v.left + 2, v.top + 40), 0xFFFFFFFFu) << "the vertical ruler";
  EXPECT_EQ(picture_->view_layout.redraw_ruler_origin, 0);
}

// The whole picture drawn again covers the exclusive-or handles; every
// full redraw with the path adjuster must bring them back, not leave them
// counted as shown and gone.
TEST_F(DocRedraw, PathAdjusterHandlesComeBackAfterEveryFullRedraw) {
  set_current_picture(picture_);
  frisket* f = frisket_init();
  for (LongPoint p : {LongPoint{40, 40}, LongPoint{100, 40}, LongPoint{100, 90}, LongPoint{40, 90},
                      LongPoint{40, 40}})
    f->points.push_back({p.x * 65536, p.y * 65536});
  f->point_count = 4;
  f->flags = kFrisketActive | kFrisketSelected;
  f->opacity = kFrisketFullOpacity;
  compute_frisket_bounds(f);
  append_frisket(&picture_->friskets, f);
  picture_->selection_active = 1;
  tools::GetToolManager().SelectTool(tools::kPathAdjusterTool);
  const QDRect top_left{40, 40, 41, 41};
  const QDRect corner = EditAreaPictureRectToVisibleView(*area_, &top_left);

  for (int pass = 0; pass < 3; ++pass) {
    redraw_document_window(*area_);
    EXPECT_TRUE(frisket_handles_shown()) << pass;
    // The picture is white there, so the inverted handle pixel is black.
    EXPECT_EQ(Pixel(corner.left, corner.top) & 0xFFFFFFu, 0u) << "pass " << pass;
  }
  reset_frisket_display_for_tests();
}

// What the shapes' feedback drew, counted.
class CountingShapeFeedback : public ShapeFeedbackTarget {
 public:
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override { ++lines; }
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override { ++markers; }
  int lines = 0, markers = 0;
};

TEST_F(DocRedraw, PathEditingToolsShowTheSelectedShapesOutlinesAndHandles) {
  set_current_picture(picture_);
  shape* s = shapes_test::add_shape_layer(
      picture_, shapes_test::polygon({{20, 20}, {80, 20}, {80, 60}}, false));
  s->selected = 1;
  layers_.push_back(s);
  CountingShapeFeedback feedback;
  set_shape_feedback_target(&feedback);
  struct Case {
    int16_t tool;
    bool shown;
  } cases[] = {{tools::kDirectSelectionTool, true},
               {tools::kShapesPenTool, true},
               {tools::kBrushTool, false},
               {tools::kFloaterAdjusterTool, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    tools::GetToolManager().SelectTool(c.tool);
    feedback = CountingShapeFeedback{};
    redraw_document_window(*area_);
    // A closed triangle: three sides, and an anchor marker for each point.
    EXPECT_EQ(feedback.lines > 0, c.shown);
    EXPECT_EQ(feedback.markers >= 3, c.shown);
  }
  set_shape_feedback_target(nullptr);
}

TEST_F(DocRedraw, AnUpdateOfADocumentWindowDrawsIt) {
  EXPECT_TRUE(DocWindowUpdate(window_));
  EXPECT_GT(surface_->blit_count(), 0);
  bp::WindowRef other = bp::NewWindow(bp::RegionRect{0, 0, 50, 50}, "", true, 0, true, true, 0);
  EXPECT_FALSE(DocWindowUpdate(other)) << "a window without a document";
}

TEST_F(DocRedraw, TracingPaperNeedsACloneSourceUnlessForcedAndHidesThePerspectiveGrid) {
  GridSettings& grid = grid_settings();
  grid.shown = 1;
  grid.perspective = 1;
  toggle_tracing_paper(false);
  EXPECT_FALSE(tracing_paper_shown()) << "no clone source";
  EXPECT_EQ(grid.shown, 1);

  toggle_tracing_paper(true);
  EXPECT_TRUE(tracing_paper_shown());
  EXPECT_EQ(grid.shown, 0) << "the perspective grid goes";
  toggle_tracing_paper(true);
  EXPECT_FALSE(tracing_paper_shown());

  grid.shown = 1;
  grid.perspective = 0;
  toggle_tracing_paper(true);
  EXPECT_EQ(grid.shown, 1) << "a plain grid stays";
}

TEST_F(DocRedraw, TheSwitchesCommandsRunTheirToggles) {
  install_views_services();
  register_shape_marquee_command();
  picture_globals().clone_source = picture_;
  ASSERT_TRUE(qm::execute_command_by_name("Canvas Toggle Tracing Paper", nullptr, 0, 0));
  EXPECT_TRUE(tracing_paper_shown());
  ASSERT_TRUE(qm::execute_command_by_name("Tracing Paper", nullptr, 0, 0));
  EXPECT_FALSE(tracing_paper_shown());
  ASSERT_TRUE(qm::execute_command_by_name("Toggle Shape Marquee", nullptr, 0, 0));
  EXPECT_FALSE(shape_marquee_shown());
  SetCurrentEditArea(area_.get());
  set_current_picture(picture_);
  ASSERT_TRUE(qm::execute_command_by_name("Canvas Toggle Impasto", nullptr, 0, 0));
  EXPECT_EQ(picture_->impasto_shown, 1);
}

// The ghost's cursor shows only while the ghost shows the brush: where it
// cannot be shown the brush cursor of the shape stays.
TEST_F(DocRedraw, TheBrushCursorFollowsTheShapeAndTheGhost) {
  GeneralPreferences& prefs = general_preferences();
  views_ghost_test_support::ShownGhostKeeper keeper;
  area_->brush_ghost_keeper = &keeper;
  struct Case {
    int16_t shape;
    uint8_t ghost;
    bool shown;
    int32_t cursor;
    int16_t stored;
  };
  const Case cases[] = {{12, 0, false, 128, 0},
                        {-1, 0, false, 128, 0},
                        {1, 0, false, 213, 1},
                        {3, 0, false, 130, 3},
                        {8, 0, false, 133, 8},
                        {3, 0, true, 130, 3},
                        {3, 1, true, kBrushGhostCursor, 3},
                        {3, 1, false, 130, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " " << int(c.ghost) << " " << c.shown);
    prefs.set_i16(2, c.shape);
    prefs.set_u8(gp::kEnhancedBrushGhost, c.ghost);
    keeper.ghost.shown = c.shown;
    set_brush_cursor(area_.get());
    EXPECT_EQ(bp::CurrentCursorId(), c.cursor);
    EXPECT_EQ(prefs.i16(2), c.stored);
  }
  area_->brush_ghost_keeper = nullptr;
}

class BrushSizeDrag : public DocRedraw {
 protected:
  void SetUp() override {
    DocRedraw::SetUp();
    if (const char* old = std::getenv("BRUSHWERK_RESOURCES")) saved_ = old;
    dir_ = bwtest::FreshDir("redraw_defaults").string();
    setenv("BRUSHWERK_RESOURCES", dir_.c_str(), 1);
    qb::reset_application_defaults_for_tests();
    current_brush_variant() = brush_variant{};
    current_brush_variant().radius = 10.0f;
    SetCurrentEditArea(area_.get());
    // The engine reads the current variant through its host's slot.
    variant_ = &current_brush_variant();
    saved_slot_ = engine_state().globals.current_variant;
    engine_state().globals.current_variant = &variant_;
    bwtest::install_script_field_log(&records_, nullptr);
  }
  void TearDown() override {
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    qb::reset_application_defaults_for_tests();
    engine_state().globals.current_variant = saved_slot_;
    bw::seams::install(DocumentScriptServices{});
    tools::reset_variant_swap_for_tests();
    reset_current_brush_for_tests();
    DocRedraw::TearDown();
  }
  float Drag(float change) {
    brush_size_feedback().radius_change = change;
    brush_size_feedback().shown = true;
    resize_brush_feedback();
    EXPECT_FALSE(brush_size_feedback().shown);
    return current_brush_variant().radius;
  }
  std::string dir_;
  std::optional<std::string> saved_;
  brush_variant* variant_ = nullptr;
  brush_variant** saved_slot_ = nullptr;
  std::vector<bwtest::ScriptFieldRecord> records_;
};

TEST_F(BrushSizeDrag, ASizeBelowOneBecomesOneAndNoMaximumMeansNoLimit) {
  EXPECT_FLOAT_EQ(Drag(-50.0f), 1.0f);
  ASSERT_FALSE(records_.empty());
  EXPECT_EQ(records_[0], (bwtest::ScriptFieldRecord{5, kParameterMaxSizeSlider, 0x10000}))
      << "the new size, 16.16";
  current_brush_variant().radius = 10.0f;
  // The variant keeps its radius at the precision of its stored form.
  EXPECT_NEAR(Drag(5.0f), 15.0f, 0.05f) << "at 100 % a view pixel is a picture pixel";
  current_brush_variant().radius = 10.0f;
  EXPECT_NEAR(Drag(400.0f), 410.0f, 0.05f) << "missing defaults do not clamp to 0";
  current_brush_variant().radius = 10.0f;
  EXPECT_NEAR(Drag(4000.0f), 750.0f, 0.05f) << "the sliders' range still holds";
}

TEST_F(BrushSizeDrag, TheShownCircleIsErasedBeforeTheSizeChanges) {
  const std::vector<uint32_t> before = Pixels();
  const QDRect circle{20, 30, 61, 71};
  draw_brush_size_circle(*area_, circle);
  EXPECT_NE(Pixels(), before);
  EXPECT_EQ(Pixel(50, 40), before[40 * 500 + 50]) << "only the outline is drawn";
  EXPECT_NE(Pixel(30, 40), before[40 * 500 + 30]) << "the left of the outline";
  brush_size_feedback().circle = circle;
  Drag(3.0f);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(BrushSizeDrag, ReachingTheLargestRadiusSetsTheClamp) {
  bwtest::WriteFileBytes(std::filesystem::path(dir_) / "ApplicationDefaults.xml",
                         R"(<?xml version="1.0"?><r><default key="max-brush-radius" value="100"/>)"
                         R"(<default key="max-brush-radius-clamp" value="90"/></r>)");
  qb::reset_application_defaults_for_tests();
  EXPECT_NEAR(Drag(50.0f), 60.0f, 0.05f);
  EXPECT_NEAR(Drag(40.0f), 90.0f, 0.05f) << "100 reached";
}

TEST_F(DocRedraw, ImpastoDisplayNeedsAnEditAreaAndMakesTheMapOnce) {
  EXPECT_FALSE(toggle_impasto_display()) << "no current edit area";
  SetCurrentEditArea(area_.get());
  ASSERT_EQ(picture_->emap, nullptr);
  EXPECT_TRUE(toggle_impasto_display());
  EXPECT_EQ(picture_->impasto_shown, 1);
  const auto* map = picture_->emap;
  EXPECT_NE(map, nullptr);
  EXPECT_TRUE(toggle_impasto_display());
  EXPECT_EQ(picture_->impasto_shown, 0);
  EXPECT_EQ(picture_->emap, map) << "the map is kept";
}

}  // namespace
}  // namespace doc_redraw_test
