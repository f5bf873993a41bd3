// Rectangle and oval shapes: the dragged rectangle, the outline points and
// the new shape's name and outline.
#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/selection/ShapeDrag.h"
#include "platform/os/endian.h"
#include "platform/toolbox/tablet.h"

using namespace bw::scriptcore;

namespace shape_creation_test {

constexpr int32_t kPx = 65536;

TEST(ShapeCreation, DragsSpanTheRectangleGrownByOneScreenPixel) {
  const struct {
    QDPoint start, current;
    bool constrain;
    int32_t per_screen_pixel;
    QDRect want;
  } cases[] = {
      {{10, 10}, {30, 20}, false, 1, {10, 10, 31, 21}},
      {{10, 10}, {30, 20}, true, 1, {10, 10, 31, 31}},    // square on the longer side
      {{10, 10}, {30, 20}, false, 2, {10, 10, 32, 22}},   // 50 %
      {{30, 20}, {10, 10}, false, 1, {10, 10, 31, 21}},   // dragged up and left
      {{90, 90}, {95, 99}, true, 1, {90, 90, 100, 100}},  // cut to the picture
  };
  for (const auto& k : cases) {
    const QDRect r = shape_drag_rect(k.start, k.current, k.constrain, k.per_screen_pixel, 100, 100);
    EXPECT_EQ((std::array<int16_t, 4>{r.top, r.left, r.bottom, r.right}),
              (std::array<int16_t, 4>{k.want.top, k.want.left, k.want.bottom, k.want.right}))
        << k.start.v << "," << k.start.h << " " << k.constrain;
  }
}

TEST(ShapeCreation, OutlinesRunFromTheirFirstAnchorRoundAndClose) {
  const auto rect = shape_outline_points(QDRect{10, 10, 31, 21}, kShapeKindRectangle);
  const int32_t want[5][2] = {{10, 10}, {10, 31}, {21, 31}, {21, 10}, {10, 10}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rect[size_t(i)].x, want[i][0] * kPx) << i;
    EXPECT_EQ(rect[size_t(i)].y, want[i][1] * kPx) << i;
    EXPECT_EQ(rect[size_t(i)].flags, 0x110000);
  }
  EXPECT_EQ(rect[1].c2x, rect[2].x);  // straight: the second control is the next anchor

  const auto oval = shape_outline_points(QDRect{0, 0, 100, 100}, kShapeKindOval);
  const int32_t anchors[4][2] = {{50, 100}, {100, 50}, {50, 0}, {0, 50}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(oval[size_t(i)].x, anchors[i][0] * kPx) << i;
    EXPECT_EQ(oval[size_t(i)].y, anchors[i][1] * kPx) << i;
  }
  EXPECT_NEAR(oval[0].c1x / double(kPx), 77.59, 0.01);
  EXPECT_EQ(oval[0].c1y, 100 * kPx);
  EXPECT_EQ(oval[0].c2x, 100 * kPx);
  EXPECT_EQ(std::memcmp(&oval[4], &oval[0], sizeof oval[0]), 0);
}

TEST(ShapeCreation, ShapesAreNumberedPerDocumentAndCarryTheirOutline) {
  doctest::Document d;
  forget_document_shape_counter(d.doc);
  shape* first = make_shape_object(d.doc, QDRect{0, 0, 10, 20}, kShapeKindRectangle, 4, -1);
  shape* second = make_shape_object(d.doc, QDRect{0, 0, 10, 20}, kShapeKindOval, 4, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(document_shape_counter(d.doc), 2);
  EXPECT_NE(first->name.ToStdString().find('1'), std::string::npos);
  EXPECT_NE(second->name.ToStdString().find('2'), std::string::npos);
  EXPECT_EQ(first->point_count, 4);
  EXPECT_EQ(reinterpret_cast<const ShapeOutlinePoint*>(*second->outline)->flags, 0x10000);
  EXPECT_EQ(second->flags & 2u, 2u);  // the default's fill bit is kept
  const auto* points = reinterpret_cast<const ShapeOutlinePoint*>(*first->outline);
  EXPECT_EQ(points[2].x, 20 * kPx);
  release_cruiser(first);
  release_cruiser(second);
  forget_document_shape_counter(d.doc);
}

// What the recording received: record types and their 16-bit words.
struct Recorded {
  std::vector<uint16_t> types;
  std::vector<int16_t> words;
};
Recorded& recorded() {
  static Recorded r;
  return r;
}
void record_piece(const void* data, int32_t size, int16_t kind) {
  if (kind == 6) {
    uint16_t type;
    std::memcpy(&type, data, 2);
    recorded().types.push_back(type);
  } else if (kind == 1) {
    const auto* w = static_cast<const int16_t*>(data);
    recorded().words.insert(recorded().words.end(), w, w + size / 2);
  }
}

class ShapeLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    bw::platform::SetMouseCoalescingEnabled(false);
    recorded() = {};
    install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);
  }
  void TearDown() override {
    while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp) ||
           bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged)) {
    }
    bw::platform::SetMouseCoalescingEnabled(true);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
  }
  // A press at (x, y) of the view (the picture at 100 %), dragged to each
  // point and released at the last.
  bool drag(LongPoint from, std::vector<LongPoint> path, int16_t kind, bool constrain = false) {
    for (const LongPoint& p : path) post(bw::platform::kMouseDragged, p);
    post(bw::platform::kMouseUp, path.empty() ? from : path.back());
    AdjusterPress press;
    press.view_point = from;
    press.global_point = {from.x + 100, from.y + 200};
    const bool made = drag_shape_layer(&view, press, kind, constrain);
    // The release stays queued for the view.
    EXPECT_TRUE(bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp).has_value());
    return made;
  }
  static void post(uint32_t kind, LongPoint at) {
    bw::platform::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = at.x + 100;
    e.v = at.y + 200;
    bw::platform::PostPointerEvent(e);
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapeLayerTest, ADragMakesTheCurrentShapeLayerUndoably) {
  EXPECT_FALSE(drag({10, 10}, {}, kShapeKindRectangle)) << "a click makes nothing";
  EXPECT_EQ(c->current_floater, nullptr);

  ASSERT_TRUE(drag({10, 10}, {{15, 20}, {20, 30}}, kShapeKindRectangle));
  auto* s = dynamic_cast<shape*>(c->current_floater);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(
      (std::array<int16_t, 4>{s->bounds.top, s->bounds.left, s->bounds.bottom, s->bounds.right}),
      (std::array<int16_t, 4>{10, 10, 31, 21}));
  EXPECT_EQ(find_layer_parent(c, s), c);
  EXPECT_EQ(current_undo_entry(c)->command_id, kRecordMakeShape);
  EXPECT_EQ(recorded().types, std::vector<uint16_t>{uint16_t(kRecordMakeShape)});
  EXPECT_EQ(recorded().words, (std::vector<int16_t>{kShapeKindRectangle, 10, 10, 31, 21, 0}));

  undo_command(false);
  EXPECT_EQ(find_layer_parent(c, s), nullptr);
}

TEST_F(ShapeLayerTest, PlayingMakeShapeMakesTheLayerAndRecordsItAgain) {
  register_shape_creation_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordMakeShape);
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  uint8_t bytes[20] = {};
  bw::platform::StoreBE16(bytes, uint16_t(kRecordMakeShape));
  bw::platform::StoreBE32(bytes + 4, 20);
  const int16_t values[6] = {105, 5, 6, 25, 36, 8};  // a kind beyond the oval plays as one
  for (size_t i = 0; i < 6; ++i) bw::platform::StoreBE16(bytes + 8 + 2 * i, uint16_t(values[i]));
  ScriptPlayback playback;
  ASSERT_TRUE(decl->entries.play(bytes, sizeof bytes, playback));
  auto* s = dynamic_cast<shape*>(c->current_floater);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bounds.right, 36);
  EXPECT_EQ(recorded().words, (std::vector<int16_t>{kShapeKindOval, 5, 6, 25, 36, 8}));
  EXPECT_FALSE(decl->entries.play(bytes, 12, playback)) << "a short record";
}

// The default shape as the vector shapes would hand it over, and what
// they were asked to finish.
NewShapeDefaults coloured_defaults() {
  NewShapeDefaults d;
  d.flags = 2 | 4;
  d.fill_colour = 0x112233;
  d.stroke_colour = 0x445566;
  d.stroke_width = 5 << 16;
  return d;
}
std::vector<bool>& finished() {
  static std::vector<bool> orients;
  return orients;
}
void note_finish(shape*, bool orient) {
  finished().push_back(orient);
}

TEST_F(ShapeLayerTest, NewLayersTakeTheDefaultShapeAndOnlyDragsAreOriented) {
  finished().clear();
  set_new_shape_services(&coloured_defaults, &note_finish);
  ASSERT_TRUE(drag({10, 10}, {{20, 30}}, kShapeKindOval));
  auto* s = dynamic_cast<shape*>(c->current_floater);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fill_colour, 0x112233u);
  EXPECT_EQ(s->stroke_colour, 0x445566u);
  EXPECT_EQ(s->stroke_width, 5 << 16);
  EXPECT_EQ(s->flags & 6u, 6u);  // filled and stroked, as the default asks
  EXPECT_EQ(finished(), std::vector<bool>{true});

  register_shape_creation_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordMakeShape);
  ASSERT_NE(decl, nullptr);
  uint8_t bytes[20] = {};
  bw::platform::StoreBE16(bytes, uint16_t(kRecordMakeShape));
  bw::platform::StoreBE32(bytes + 4, 20);
  const int16_t values[6] = {kShapeKindRectangle, 1, 1, 9, 9, 0};
  for (size_t i = 0; i < 6; ++i) bw::platform::StoreBE16(bytes + 8 + 2 * i, uint16_t(values[i]));
  ASSERT_TRUE(decl->entries.play(bytes, sizeof bytes, ScriptPlayback{}));
  EXPECT_EQ(finished(), (std::vector<bool>{true, false}));
  EXPECT_EQ(dynamic_cast<shape*>(c->current_floater)->fill_colour, 0x112233u);
  reset_shape_creation_for_tests();
}

std::vector<InfoRect>& reported() {
  static std::vector<InfoRect> rects;
  return rects;
}
void note_info(InfoRect r, bool live) {
  if (live) reported().push_back(r);
}

TEST_F(ShapeLayerTest, TheDraggedCornerSnapsToGuidesAndReachesTheInfoDisplay) {
  if (c->guides == nullptr) c->guides = new GuideSettings();
  ASSERT_NE(add_guide(c, 25 << 16, true), nullptr);
  c->guides->shown = 1;
  c->guides->snap = 1;
  reported().clear();
  layer_info_bounds_changed.connect(&note_info);
  ASSERT_TRUE(drag({10, 10}, {{15, 20}, {23, 30}}, kShapeKindRectangle));
  layer_info_bounds_changed.disconnect(&note_info);
  const shape* s = dynamic_cast<shape*>(c->current_floater);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bounds.right, 26);  // the corner at x 25, grown by one pixel
  ASSERT_EQ(reported().size(), 2u);
  EXPECT_EQ(reported().back().right, 26);
  EXPECT_EQ(reported().back().bottom, 31);
  delete_all_guides(c);
}

}  // namespace shape_creation_test
