#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/scriptcore/ScriptCommands.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace selection_state_test {

// A rectangle's edges, comparable and printable.
std::tuple<int16_t, int16_t, int16_t, int16_t> Edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

// A 64 x 48 document shown at 100 % in an edit area, its mask unselected.
class SelectionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_outline_for_tests();
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 30, 40}));
  }
  void TearDown() override {
    c->edit_area = nullptr;
    reset_marquee_outline_for_tests();
  }
  void select_pixels(const QDRect& r, uint32_t value = 0) {
    TilePicture* p = c->colour_plane.GetPicture();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t pixel = value << 24;
        ASSERT_TRUE(PutPictureRow(p, int16_t(y), int16_t(x), 1, &pixel));
      }
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }
  layer* add_pixel_layer(cruiser_group* holder, const QDRect& bounds) {
    auto* l = new layer();
    l->bounds = bounds;
    l->origin_h = bounds.left;
    l->origin_v = bounds.top;
    append_child(holder, l);
    return l;
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(SelectionStateTest, PaintTargetFollowsChannelLayerAndSelection) {
  const QDRect kUnset{-9, -9, -9, -9};
  struct Case {
    const char* name;
    bool layer, mask_channel, rect_sel, mask_sel, transforming;
    PaintTargetArea want;
    // view_rect: kUnset, or the view mapping of `target` clipped to the view.
    QDRect target, local, view_rect;
  };
  const QDRect layer_bounds{10, 20, 30, 50};
  const QDRect marquee{4, 6, 12, 18};
  const QDRect rect{2, 3, 8, 9};
  const Case cases[] = {
      {"nothing",
       false,
       false,
       false,
       false,
       false,
       {true, false, false, true},
       {0, 0, 48, 64},
       {0, 0, 48, 64},
       {0, 0, 30, 40}},
      {"mask selection",
       false,
       false,
       false,
       true,
       false,
       {false, false, false, false},
       marquee,
       marquee,
       marquee},
      {"rectangle selection",
       false,
       false,
       true,
       false,
       false,
       {true, false, false, false},
       rect,
       rect,
       kUnset},
      {"plain pixel layer",
       true,
       false,
       false,
       false,
       false,
       {true, true, false, true},
       layer_bounds,
       {0, 0, 20, 30},
       {10, 20, 30, 40}},
      {"pixel layer being transformed",
       true,
       false,
       false,
       false,
       true,
       {true, true, false, false},
       layer_bounds,
       {0, 0, 20, 30},
       {10, 20, 30, 40}},
      {"rectangle selection on a layer",
       true,
       false,
       true,
       false,
       false,
       {true, true, false, false},
       rect,
       {-8, -17, -2, -11},
       kUnset},
      {"mask selection on a layer",
       true,
       false,
       false,
       true,
       false,
       {false, true, false, false},
       marquee,
       {-6, -14, 2, -2},
       marquee},
      // Last: the mask channel stays the document's current entry.
      {"mask channel over a layer",
       true,
       true,
       false,
       false,
       false,
       {true, false, true, true},
       {0, 0, 48, 64},
       {0, 0, 48, 64},
       {0, 0, 30, 40}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->current_floater = nullptr;
    layer* l = nullptr;
    if (k.layer) {
      l = add_pixel_layer(c, layer_bounds);
      l->transform_flag = k.transforming ? 1 : 0;
      l->transform_state = k.transforming ? 1 : 0;
      c->current_floater = l;
    }
    seltest::select_channel_kind(c, k.mask_channel ? 2 : 0);
    c->selection_active = k.rect_sel || k.mask_sel ? 1 : 0;
    c->rect_selection = k.rect_sel ? 1 : 0;
    c->has_marquee = k.mask_sel ? 1 : 0;
    c->marquee_rect = marquee;
    c->target_rect = rect;
    c->marquee_view_rect = kUnset;
    const PaintTargetArea t = get_paint_target_area(c, true);
    EXPECT_EQ(t.rect_only, k.want.rect_only);
    EXPECT_EQ(t.on_layer, k.want.on_layer);
    EXPECT_EQ(t.into_mask, k.want.into_mask);
    EXPECT_EQ(t.whole_area, k.want.whole_area);
    EXPECT_EQ(Edges(c->target_rect), Edges(k.target));
    EXPECT_EQ(Edges(c->paint_target_rect), Edges(k.local));
    const QDRect mapped =
        qd_rect_intersect(picture_rect_to_view(c->view_transform, k.target), view.visible);
    EXPECT_EQ(Edges(c->marquee_view_rect), Edges(k.view_rect.top == -9 ? kUnset : mapped));
    if (l != nullptr && t.on_layer) {
      EXPECT_EQ(Edges(l->paint_target_rect), Edges(k.local));
    }
    c->current_floater = nullptr;
    if (l != nullptr) {
      unlink_floater(l);
      release_cruiser(l);
    }
  }
  // Without an edit area nothing is decided.
  c->edit_area = nullptr;
  c->target_rect = kUnset;
  const PaintTargetArea none = get_paint_target_area(c, false);
  EXPECT_FALSE(none.rect_only || none.on_layer || none.into_mask || none.whole_area);
  EXPECT_EQ(Edges(c->target_rect), Edges(kUnset));
}

TEST_F(SelectionStateTest, APendingPieceIsDroppedUnlessKept) {
  auto with_planes = [](layer* l) {
    l->width = int16_t(l->bounds.right - l->bounds.left);
    l->height = int16_t(l->bounds.bottom - l->bounds.top);
    EXPECT_TRUE(l->colour_plane.Create(l, l->width, l->height, int32_t(kTransparentFill),
                                       kPixelARGB, 0, 0.0, 0.0));
    return l;
  };
  layer* holder = with_planes(add_pixel_layer(c, QDRect{0, 0, 40, 40}));
  layer* older = with_planes(add_pixel_layer(holder, QDRect{1, 1, 5, 5}));
  layer* newest = with_planes(add_pixel_layer(holder, QDRect{2, 2, 6, 6}));
  c->current_floater = holder;
  get_paint_target_area(c, true);
  EXPECT_EQ(holder->children.previous, &newest->link);
  const PaintTargetArea t = get_paint_target_area(c, false);
  EXPECT_TRUE(t.on_layer);
  EXPECT_EQ(holder->children.previous, &older->link);
  // A current piece is dropped into its holder, which the drop made
  // current and which is then the target.
  c->current_floater = older;
  const PaintTargetArea u = get_paint_target_area(c, false);
  EXPECT_TRUE(list_is_empty(&holder->children));
  EXPECT_EQ(c->current_floater, holder);
  EXPECT_TRUE(u.on_layer);
  EXPECT_EQ(Edges(c->target_rect), Edges(holder->bounds));
  c->current_floater = nullptr;
}

TEST_F(SelectionStateTest, ActiveSelectionNeedsTheFlagAndAForm) {
  bool is_rect = true;
  EXPECT_FALSE(has_active_selection(c, &is_rect));
  EXPECT_FALSE(is_rect);
  c->has_marquee = 1;
  EXPECT_FALSE(has_active_selection(c, nullptr));  // selection_active clear
  c->selection_active = 1;
  EXPECT_TRUE(has_active_selection(c, &is_rect));
  EXPECT_FALSE(is_rect);
  EXPECT_EQ(selection_kind(), 2);
  c->rect_selection = 1;
  EXPECT_TRUE(has_active_selection(c, &is_rect));
  EXPECT_TRUE(is_rect);
  EXPECT_EQ(selection_kind(), 1);
  c->rect_selection = 0;
  c->has_marquee = 0;
  EXPECT_FALSE(has_active_selection(c, nullptr));
  // A selected frisket inside a group counts.
  append_frisket(&c->friskets, seltest::group({seltest::square(1, 1, 4, kFrisketSelected)}, false));
  EXPECT_TRUE(has_active_selection(c, nullptr));
  EXPECT_FALSE(has_flagged_frisket(c));
  // Not a document's canvas: never.
  c->is_document = 0;
  EXPECT_FALSE(has_active_selection(c, nullptr));
  EXPECT_EQ(selection_kind(), 0);
  c->is_document = 1;
}

TEST_F(SelectionStateTest, PointInSelectionByRectangleOrMask) {
  select_pixels(QDRect{5, 5, 6, 6}, 127);
  select_pixels(QDRect{5, 6, 6, 7}, 128);
  c->target_rect = QDRect{0, 0, 4, 4};
  c->rect_selection = 1;
  c->selection_active = 1;
  c->has_marquee = 1;
  struct Case {
    uint8_t mode;
    QDPoint at;
    bool inside, by_rect;
  };
  const Case cases[] = {
      {2, {1, 1}, true, true},   {2, {5, 5}, false, true},  // the rectangle decides
      {0, {1, 1}, false, false}, {0, {5, 5}, true, false},  // not drawn into: the mask
      {0, {5, 6}, false, false}, {0, {-1, 70}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.mode) << " " << k.at.h << "," << k.at.v);
    c->selection_draw_mode = k.mode;
    bool is_rect = !k.by_rect;
    EXPECT_EQ(point_in_selection(c, k.at, &is_rect), k.inside);
    EXPECT_EQ(is_rect, k.by_rect);
  }
  c->selection_active = 0;
  EXPECT_FALSE(point_in_selection(c, QDPoint{5, 5}, nullptr));
}

TEST_F(SelectionStateTest, MarqueeBoundsComeFromTheMask) {
  update_marquee_bounds(c, nullptr);
  EXPECT_EQ(Edges(c->marquee_rect), Edges(QDRect{0, 0, 0, 0}));
  EXPECT_EQ(c->has_marquee, 0);
  select_pixels(QDRect{3, 4, 7, 9});
  c->marquee_drawn = 1;
  update_marquee_bounds(c, nullptr);
  EXPECT_EQ(Edges(c->marquee_rect), Edges(QDRect{3, 4, 7, 9}));
  EXPECT_EQ(c->has_marquee, 1);
  EXPECT_EQ(c->marquee_drawn, 0);
  // A rectangle grows the bounds; the outline is made within them.
  select_pixels(QDRect{20, 20, 22, 22});
  const QDRect more{20, 20, 22, 22};
  update_marquee_bounds(c, &more);
  EXPECT_EQ(Edges(c->marquee_rect), Edges(QDRect{3, 4, 22, 22}));
  EXPECT_GT(marquee_segment_count(c), 8);
}

TEST_F(SelectionStateTest, ShowingTheMarqueeComputesTheOutlineOnce) {
  static std::vector<std::pair<int16_t, int16_t>> switches;
  switches.clear();
  command_switch_changed.connect(
      [](int16_t condition, int16_t state) { switches.emplace_back(condition, state); });
  select_pixels(QDRect{1, 1, 3, 3});
  set_marquee_visible(&view, true);
  EXPECT_EQ(c->marquee_shown, 1);
  EXPECT_EQ(Edges(c->marquee_rect), Edges(QDRect{1, 1, 3, 3}));
  EXPECT_EQ(c->has_marquee, 1);
  select_pixels(QDRect{10, 10, 12, 12});
  set_marquee_visible(&view, true);
  EXPECT_EQ(Edges(c->marquee_rect), Edges(QDRect{1, 1, 3, 3}));
  set_marquee_visible(&view, false);
  EXPECT_EQ(c->marquee_shown, 0);
  EXPECT_EQ(switches, (std::vector<std::pair<int16_t, int16_t>>{{19, 1}, {19, 1}, {19, 0}}));
}

TEST_F(SelectionStateTest, DeselectEndsTheSelectionAndRecordsIt) {
  std::vector<uint8_t> bytes;
  doctest::record_script_into(&bytes);
  static std::vector<InfoRect> info;
  info.clear();
  selection_info_changed.connect([](InfoRect r, bool live) {
    info.push_back(live ? InfoRect{-1, -1, -1, -1} : r);
  });
  deselect_document(c);
  EXPECT_TRUE(bytes.empty());  // no selection: nothing happens
  apply_frisket_draw_mode(c, 2);
  EXPECT_EQ(c->selection_active, 1);
  EXPECT_EQ(c->draw_inside, 1);
  EXPECT_EQ(c->marquee_shown, 1);
  c->rect_selection = 1;
  c->target_rect = QDRect{1, 2, 3, 4};
  update_selection_info(false);
  deselect_document(c);
  EXPECT_EQ(c->selection_active, 0);
  EXPECT_EQ(c->marquee_shown, 0);
  EXPECT_FALSE(draw_limited(c));
  ASSERT_EQ(bytes.size(), 8u);
  int16_t type = 0, flags = 0;
  int32_t length = 0;
  std::memcpy(&type, bytes.data(), 2);
  std::memcpy(&flags, bytes.data() + 2, 2);
  std::memcpy(&length, bytes.data() + 4, 4);
  EXPECT_EQ(type, 30);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(length, 8);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].top, 1);
  EXPECT_EQ(info[0].right, 4);
  EXPECT_EQ(info[1].top, 0);
  EXPECT_EQ(info[1].bottom, 0);
}

TEST_F(SelectionStateTest, ClearingTheMarqueeClearsMaskFlagsAndFriskets) {
  select_pixels(QDRect{2, 2, 6, 6});
  update_marquee_bounds(c, nullptr);
  c->rect_selection = 1;
  append_frisket(&c->friskets, seltest::square(1, 1, 3));
  clear_marquee_and_friskets(c);
  EXPECT_EQ(mask_at(3, 3), 255u);
  EXPECT_EQ(c->has_marquee, 0);
  EXPECT_EQ(c->marquee_drawn, 0);
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_TRUE(qd_rect_empty(c->marquee_rect));
  EXPECT_TRUE(list_is_empty(&c->friskets));
}

TEST_F(SelectionStateTest, ViewGeometryHelpers) {
  struct Scale {
    int32_t s, picture_per_screen, screen_per_picture;
  };
  for (const Scale k : {Scale{65536, 1, 1}, Scale{0x8000, 2, 1}, Scale{0x5555, 3, 1},
                        Scale{0x20000, 1, 2}, Scale{0x18000, 1, 2}, Scale{0x14000, 1, 1}}) {
    SCOPED_TRACE(k.s);
    c->view_scale = k.s;
    EXPECT_EQ(view_pixels_per_screen_pixel(c), k.picture_per_screen);
    EXPECT_EQ(view_screen_pixels_per_pixel(c), k.screen_per_picture);
  }
  int32_t v = 0, h = 0;
  point_from_long(int32_t(0xFFFE0003u), &v, &h);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(h, 3);

  layer* l = add_pixel_layer(c, QDRect{2, 3, 10, 20});
  QDRect r{};
  ASSERT_TRUE(picture_rect_to_view_bounds(&view, l, &r));
  EXPECT_EQ(Edges(r), Edges(QDRect{0, 1, 12, 22}));
  l->transform_flag = 1;
  l->transform_state = 2;
  ASSERT_TRUE(picture_rect_to_view_bounds(&view, l, &r));
  EXPECT_EQ(Edges(r), Edges(QDRect{-2, -1, 14, 24}));
  EXPECT_FALSE(picture_rect_to_view_bounds(&view, nullptr, &r));
}

}  // namespace selection_state_test

namespace selection_script_test {

// "sel_none" and "deselect" share record type 30: the line's name sets the
// header's flag, which playback reads to pick what it deselects.
TEST(SelectionScriptCommands, DeselectAndSelNoneShareTheirTypeByTheFlag) {
  doctest::Document d;
  reset_script_command_specs_for_tests();
  register_selection_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(30);
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  layer* current = doctest::add_layer(d.doc, "current");
  struct Case {
    const char* line;
    int16_t variant;
    int32_t version;
    uint8_t flags_low;
    bool document_ends, layer_deselected;
  };
  const Case cases[] = {
      {"sel_none\r", 1, 6, 1, true, false},
      {"deselect\r", 0, 6, 0, false, true},
      {"deselect\r", 0, 5, 0, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.line << " v" << k.version);
    d.doc->selection_active = 1;
    d.doc->rect_selection = 1;
    d.doc->current_floater = current;
    ScriptLineContext line;
    line.line = k.line;
    line.cursor = 8;
    std::vector<uint8_t> record;
    ASSERT_TRUE(decl->entries.parse(&line, k.variant, &record));
    ASSERT_EQ(record, (std::vector<uint8_t>{0, 30, 0, k.flags_low, 0, 0, 0, 8}));
    std::vector<std::string> text;
    ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &text));
    EXPECT_EQ(text, (std::vector<std::string>{std::string(k.line, 8)}));
    ScriptPlayback playback;
    playback.version = k.version;
    ASSERT_TRUE(decl->entries.play(record.data(), record.size(), playback));
    EXPECT_EQ(d.doc->selection_active == 0, k.document_ends);
    EXPECT_EQ(d.doc->current_floater == nullptr, k.layer_deselected);
  }
  ScriptLineContext extra;
  extra.line = "sel_none now";
  extra.cursor = 8;
  std::vector<uint8_t> record;
  EXPECT_FALSE(decl->entries.parse(&extra, 1, &record));
  EXPECT_EQ(extra.error, 12);
  reset_script_command_specs_for_tests();
}

}  // namespace selection_script_test
