// Canvas creation and reset, layers and margin layers, layer bounds, fills
// and the plane dump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/document/model/CanvasMargin.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/ViewState.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"

namespace {

using doctest::PictureTest;
using CreationTest = PictureTest;

TEST_F(CreationTest, SidesOutsideTheLimitsMakeNothing) {
  struct Case {
    int h, w;
  };
  for (Case c : {Case{16383, 10}, Case{10, 16383}, Case{0, 10}, Case{10, 0}, Case{-1, 10},
                 Case{10, -1}, Case{70000, 10}}) {
    cursors().clear();
    EXPECT_EQ(NewPicture(c.h, c.w, "x", 0, true), nullptr) << c.h << " x " << c.w;
    EXPECT_EQ(last_picture_error(), PictureError::kBadSize);
    EXPECT_TRUE(cursors().empty());  // refused before anything was done
  }
  canvas* big = Doc(16382, 16382, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->height, 16382);
  EXPECT_EQ(GetTilesAcross(big->colour_plane.GetPicture()), 69);
}

TEST_F(CreationTest, NewCanvasTakesTheDocumentDefaults) {
  general_preferences().set_u8(gp::kVersion, kGeneralPreferencesVersion);
  general_preferences().set_i16(gp::kUnit, 3);
  set_current_paper_colour(0x123456);
  canvas* c = CreatePicture(300, 500, "/docs/art/sunset.rif", nullptr, 0x00FFFFFF, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cursors(), (std::vector<int>{4}));  // left busy for the caller
  EXPECT_EQ(c->is_document, 1);
  EXPECT_EQ(c->selected, 1);
  EXPECT_EQ(c->bounds.bottom, 300);
  EXPECT_EQ(c->bounds.right, 500);
  EXPECT_EQ(c->name.ToStdString(), "sunset.rif");
  EXPECT_EQ(c->file_name.ToStdString(), "sunset.rif");
  EXPECT_EQ(c->folder.ToStdString(), "/docs/art");
  EXPECT_EQ(c->resolution, 72.0f);
  EXPECT_EQ(c->resolution_settings[1], 3);
  EXPECT_EQ(c->resolution_settings[3], 1);
  EXPECT_EQ(c->header_values[0], 256);
  EXPECT_EQ(c->header_values[1], 7);
  EXPECT_EQ(c->view_scale, 0x10000);
  EXPECT_EQ(c->picture_centre.x, 250 << 16);
  EXPECT_EQ(c->view_origin.y, 200 << 16);
  EXPECT_EQ(c->view_bounds.top, 100);
  EXPECT_EQ(c->paper_colour, 0x123456u);
  ASSERT_NE(c->ruler_settings, nullptr);
  EXPECT_EQ(c->ruler_settings->unit, 2);
  EXPECT_EQ(Pixel(c->colour_plane, 299, 499), 0x00FFFFFFu);
  EXPECT_NE(row_buffer_capacity(), -1);  // the buffer table exists

  // A source plane is shared, NewPicture always makes its own.
  canvas* shared = CreatePicture(300, 500, "b", &c->colour_plane, 0, false);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->colour_plane.GetPicture(), c->colour_plane.GetPicture());
  canvas* own = NewPicture(300, 500, "c", 0, false);
  EXPECT_NE(own->colour_plane.GetPicture(), c->colour_plane.GetPicture());
  release_picture(c);  // the shared plane lives on in `shared`
  EXPECT_EQ(Pixel(shared->colour_plane, 1, 1), 0x00FFFFFFu);
  release_picture(shared);
  release_picture(own);
}

TEST_F(CreationTest, MarginLayerCoversTheCanvasInWholeTiles) {
  canvas* c = Doc(800, 1000, 0);
  layer* l = new_layer_for_rect(c, QDRect{100, 200, 300, 400}, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->margin_layer, 1);
  EXPECT_EQ(l->width, 1200);  // 1100 rounded up to tiles
  EXPECT_EQ(l->height, 960);  // 900 rounded up
  EXPECT_EQ(l->content_h, 250);
  EXPECT_EQ(l->content_v, 150);
  EXPECT_EQ(l->origin_h, -50);
  EXPECT_EQ(l->origin_v, -50);
  EXPECT_EQ(l->resolution, 72.0f);
  release_picture(l);

  layer* outside = new_layer_for_rect(c, QDRect{-20, -30, 10, 10}, 0);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->content_h, 50);
  EXPECT_EQ(outside->origin_h, -80);
  release_picture(outside);
  EXPECT_EQ(new_layer(0, 10, 0), nullptr);
  EXPECT_EQ(new_layer(10, -3, 0), nullptr);
}

// A margin layer of w x h planes placed at (oh, ov) with one opaque pixel at
// plane (y, x).
layer* margin_layer(int h, int w, int ov, int oh, int y, int x) {
  layer* l = new_layer(h, w, 0xFF000000u);
  l->margin_layer = 1;
  l->origin_h = int16_t(oh);
  l->origin_v = int16_t(ov);
  uint32_t opaque = 0x00112233;
  WritePictureRow(l->colour_plane.GetPicture(), y, x, 1, &opaque);
  l->bounds = QDRect{int16_t(ov + y), int16_t(oh + x), int16_t(ov + y + 1), int16_t(oh + x + 1)};
  return l;
}

TEST_F(CreationTest, MarginLayerFollowsTheCanvasTopEdge) {
  struct Case {
    int origin_v;
    int height_after;
    int origin_v_after;
  };
  // Canvas 800 high: planes reach 110 px below it in every case.
  for (Case k : {Case{-50, 960, -50},     // exactly the margin: unchanged
                 Case{-289, 1199, -289},  // not a whole spare tile
                 Case{-290, 960, -50},    // one empty tile row dropped
                 Case{0, 1150, -240}}) {  // no margin at all: one tile added
    const int h = 800 + 110 - k.origin_v;
    layer* l = margin_layer(h, 1200, k.origin_v, -50, h - 200, 10);
    const int16_t content_v = int16_t(l->bounds.top - l->origin_v);
    fit_margin_layer_to(l, 800, 1000);
    EXPECT_EQ(l->height, k.height_after) << "origin " << k.origin_v;
    EXPECT_EQ(l->origin_v, k.origin_v_after) << "origin " << k.origin_v;
    EXPECT_EQ(l->content_v, content_v + (k.origin_v - k.origin_v_after));
    // The content stayed where it was on the canvas.
    const int y = l->bounds.top - l->origin_v;
    EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y), 10), 0x00112233u);
    release_picture(l);
  }
}

TEST_F(CreationTest, MarginLayerKeepsContentAndGrowsOnTheFarSides) {
  // Content in the top tile row stops a shrink; too little reach below and
  // right grows those sides.
  layer* l = margin_layer(720, 720, -290, -50, 5, 5);
  fit_margin_layer_to(l, 800, 1000);
  EXPECT_EQ(l->origin_v, -290);         // first tile row holds content
  EXPECT_EQ(l->height, 720 + 2 * 240);  // reached 430 - 800 below: +370 -> 2 tiles
  EXPECT_EQ(l->width, 720 + 2 * 240);
  release_picture(l);

  layer* ref = margin_layer(240, 240, 0, 0, 1, 1);
  ref->reference_kind = 1;  // a reference layer is left alone
  fit_margin_layer_to(ref, 800, 1000);
  EXPECT_EQ(ref->height, 240);
  ref->reference_kind = 0;
  release_picture(ref);
}

TEST_F(CreationTest, LayerBoundsComeFromContent) {
  static int invals = 0;
  invals = 0;
  set_layer_indicators_shown(true);
  picture_rect_invalidated.connect([](canvas*, const QDRect&) { ++invals; });
  canvas* c = Doc(400, 600, 0);
  layer* l = new_layer(480, 720, 0xFF000000u);
  l->origin_h = -50;
  l->origin_v = -50;
  update_layer_bounds(l, true);  // empty: the canvas, clipped to the planes
  EXPECT_EQ(l->bounds.top, 0);
  EXPECT_EQ(l->bounds.left, 0);
  EXPECT_EQ(l->bounds.bottom, 400);
  EXPECT_EQ(l->bounds.right, 600);
  EXPECT_EQ(invals, 1);

  uint32_t px[3] = {0x00FF0000, 0x80FF0000, 0x00FF0000};
  WritePictureRow(l->colour_plane.GetPicture(), 300, 250, 3, px);
  WritePictureRow(l->colour_plane.GetPicture(), 310, 245, 1, px);
  l->mask_area_synced = 1;
  update_layer_bounds(l, true);
  EXPECT_EQ(l->bounds.top, 250);
  EXPECT_EQ(l->bounds.left, 195);
  EXPECT_EQ(l->bounds.bottom, 261);
  EXPECT_EQ(l->bounds.right, 203);
  EXPECT_EQ(l->mask_area_synced, 0);

  shape s;
  s.bounds = QDRect{1, 2, 3, 4};
  update_layer_bounds(&s, true);
  EXPECT_EQ(s.bounds.right, 4);
  release_picture(l);
  (void)c;
}

TEST_F(CreationTest, FillKeepsTopBytesUnlessWholePixels) {
  auto* w = new water_color_layer();
  ASSERT_NE(init_layer_planes(w, 10, 10, 0x7F000000u), nullptr);
  ASSERT_TRUE(w->wet_plane.Create(w, 10, 10, 5, kPixelARGB, 1, 0, 0));
  Put(w->colour_plane, 2, 2, 0x20ABCDEFu);
  fill_layer_rect(w, QDRect{1, 1, 4, 4}, 0x99112233u, false, false);
  EXPECT_EQ(Pixel(w->colour_plane, 2, 2), 0x20112233u);
  EXPECT_EQ(Pixel(w->colour_plane, 3, 3), 0x7F112233u);
  EXPECT_EQ(Pixel(w->colour_plane, 5, 5), 0x7F000000u);
  EXPECT_EQ(Pixel(w->wet_plane, 2, 2), 0u);
  EXPECT_EQ(Pixel(w->wet_plane, 5, 5), 5u);
  fill_layer_rect(w, QDRect{1, 1, 4, 4}, 0x99112233u, true, false);
  EXPECT_EQ(Pixel(w->colour_plane, 2, 2), 0x99112233u);
  release_picture(w);

  auto* ink = new liquid_ink_layer();
  ASSERT_NE(init_layer_planes(ink, 10, 10, 0), nullptr);
  ASSERT_TRUE(ink->depth_plane.Create(ink, 10, 10, 0, kPixelARGB, 1, 0, 0));
  fill_layer_rect(ink, QDRect{0, 0, 2, 2}, 0, true, false);
  EXPECT_EQ(Pixel(ink->depth_plane, 1, 1), 0xBF000000u);
  release_picture(ink);
}

TEST_F(CreationTest, ResetEmptiesOrResizesTheSameCanvas) {
  canvas* c = Doc(100, 100, 0);
  struct entry_t : base_undo_stack_entry {
    void undo() override {}
    void redo() override {}
    void close() override {}
    void exchange() override {}
  };
  auto* entry = new entry_t();
  list_insert_after(&c->undo_list, &entry->link);
  layer* l = new_layer(10, 10, 0);
  append_child(c, l);
  EXPECT_EQ(reset_canvas(100, 100, false), c);
  EXPECT_TRUE(list_is_empty(&c->undo_list));
  EXPECT_EQ(first_child(c), l);  // same size, no force: only undo cleared

  EXPECT_EQ(reset_canvas(0, 100, false), nullptr);
  EXPECT_EQ(last_picture_error(), PictureError::kBadSize);
  EXPECT_EQ(first_child(c), l);

  Put(c->colour_plane, 5, 5, 0x123);
  EXPECT_EQ(reset_canvas(250, 300, false), c);
  EXPECT_EQ(first_child(c), nullptr);
  EXPECT_EQ(c->height, 250);
  EXPECT_EQ(c->bounds.right, 300);
  EXPECT_EQ(GetTilesAcross(c->colour_plane.GetPicture()), 2);
  EXPECT_EQ(Pixel(c->colour_plane, 5, 5), 0u);
  EXPECT_EQ(c->colour_plane.Owner(), c);
}

TEST_F(CreationTest, DumpListsEachValidPlane) {
  canvas* c = Doc(20, 20, 0);
  std::string path = (bwtest::FreshDir("dump") / "planes.txt").string();
  ASSERT_TRUE(dump_picture_planes(c, path.c_str(), "first", false, 0));
  ASSERT_TRUE(c->depth_plane.Create(c, 20, 20, 0, kPixelInt32, 1, 0, 0));
  ASSERT_TRUE(dump_picture_planes(c, path.c_str(), "second", true, 0));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_EQ(s.rfind("first\npd\n", 0), 0u);
  EXPECT_NE(s.find("second\npd\n"), std::string::npos);
  EXPECT_NE(s.find("\ndd\n"), std::string::npos);
  EXPECT_EQ(s.find("\nwd\n"), std::string::npos);
  EXPECT_FALSE(dump_picture_planes(c, "/nonexistent-dir/x/y.txt", "h", false, 0));
  // A dump that cannot be written whole leaves the file as it was.
  {
    const bwtest::FileSizeLimit limit(16);
    EXPECT_FALSE(dump_picture_planes(c, path.c_str(), "third", true, 0));
    EXPECT_FALSE(dump_picture_planes(c, path.c_str(), "fourth", false, 0));
  }
  EXPECT_EQ(bwtest::ReadFileBytes(path), s);
}

// --- The canvas margin ---

using MarginTest = doctest::PictureTest;

constexpr uint32_t kMarginTestFill = 0x00112233;

// Which pixels of a 480 x 240 plane hold `value`: every column from 250 over
// every row, and every row from 100 over every column; the others the fill.
void ExpectCanvasMargin(TilePictureRef& plane, uint32_t value, int width, int height) {
  const int probes[][2] = {{0, 0},     {99, 249}, {0, 250},  {239, 479}, {100, 0},
                           {239, 249}, {50, 479}, {99, 260}, {120, 120}};
  for (const auto& p : probes) {
    const int y = p[0], x = p[1];
    const bool margin = x >= width || y >= height;
    EXPECT_EQ(GetPicturePixel(plane.GetPicture(), int16_t(y), int16_t(x)),
              margin ? value : kMarginTestFill)
        << y << ", " << x;
  }
}

TEST_F(MarginTest, MarginBeyondTheSidesTakesOpaquePaper) {
  // The paper word's own top byte does not matter: the margin is opaque.
  set_current_paper_colour(0x00ABCDEF);
  canvas* c = Doc(100, 250, kMarginTestFill);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(GetTilesAcross(c->colour_plane.GetPicture()), 2);
  ASSERT_EQ(GetTilesDown(c->colour_plane.GetPicture()), 1);
  clear_canvas_to_paper_color(c);
  ExpectCanvasMargin(c->colour_plane, 0xFFABCDEF, 250, 100);

  set_current_paper_colour(0x7F010203);
  clear_canvas_to_paper_color(c);
  ExpectCanvasMargin(c->colour_plane, 0xFF010203, 250, 100);
}

TEST_F(MarginTest, WholeTilesAndNoPlaneAreLeftAlone) {
  set_current_paper_colour(0x00ABCDEF);
  canvas* c = Doc(240, 240, kMarginTestFill);
  ASSERT_NE(c, nullptr);
  clear_canvas_to_paper_color(c);
  for (int v : {0, 239})
    for (int h : {0, 239})
      EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), int16_t(v), int16_t(h)),
                kMarginTestFill);
  clear_canvas_to_paper_color(nullptr);
}

// A canvas rebuilt at a new size (a reader reusing it) gets its margin
// painted at once.
TEST_F(MarginTest, ResizedCanvasGetsItsMargin) {
  set_current_paper_colour(0x00445566);
  canvas* c = Doc(300, 300, kMarginTestFill);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(reset_canvas(100, 250, false), c);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 150, 260), 0xFF445566u);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 50, 100) >> 24, 0u);
}

}  // namespace
