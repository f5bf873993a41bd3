#include "app/document/commands/TransformHandles.h"
#include "app/document/document_wiring.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/document/layers/ReferenceLayers.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/picture_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

namespace {

using namespace doctest;

using Drag = ScriptedDrag;

struct Script {
  static inline int records = 0;
};

class TransformHandlesTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_document_seams_for_tests();
    reset_reference_scripts_for_tests();
    reset_transform_handles_for_tests();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
    install_document_services();
    Script::records = 0;
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void*, int32_t, int16_t kind) {
                          if (kind == kRecordParameter) ++Script::records;
                        });
    doc_ = Doc(400, 400, 0x00FFFFFF);
    ASSERT_NE(doc_, nullptr);
    doc_->view_scale = 0x10000;
    doc_->view_matrix[0] = doc_->view_matrix[3] = 0x10000;
    set_canvas_view_transform(doc_);
    // A 100 x 50 layer at (100, 100), made a reference layer.
    layer* src = new_layer_for_rect(doc_, QDRect{100, 100, 150, 200}, 0xFF000000);
    src->bounds = QDRect{100, 100, 150, 200};
    fill_layer_rect(src,
                    QDRect{int16_t(100 - src->origin_v), int16_t(100 - src->origin_h),
                           int16_t(150 - src->origin_v), int16_t(200 - src->origin_h)},
                    0x00336699, true, false);
    append_child(doc_, src);
    SetCurrentFloater(doc_, src);
    create_reference_layer();
    ref_ = dynamic_cast<layer*>(doc_->current_floater);
    ASSERT_NE(ref_, nullptr);
    ASSERT_EQ(ref_->reference_kind, 1);
    Script::records = 0;
    entries_ = list_count(&doc_->undo_list);
  }
  void TearDown() override {
    reset_undo_state_for_tests();
    PictureTest::TearDown();
    reset_document_seams_for_tests();
    reset_transform_handles_for_tests();
  }
  canvas* doc_ = nullptr;
  layer* ref_ = nullptr;
  int32_t entries_ = 0;
};

TEST_F(TransformHandlesTest, HandlesSitOnTheTransformedCorners) {
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{149, 100}), 0);
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{100, 100}), 2);
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{124, 102}), 1);
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{103, 202}), 4);  // 4 px right of 199 is outside
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{103, 203}), -1);
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{125, 150}), -1);
  ref_->flags |= kFloaterHidden;
  EXPECT_EQ(handle_at(doc_, ref_, QDPoint{100, 100}), -1);
}

TEST_F(TransformHandlesTest, AClickWithoutMovingChangesNothing) {
  const layer_transform before = ref_->transform;
  Drag d;
  d.samples = {{{100, 100}, 1, true}, {{100, 100}, 2, false}};
  ASSERT_TRUE(transform_handle_mouse_down(doc_, QDPoint{100, 100}, 0, &d));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ref_->transform.words[i], before.words[i]);
  EXPECT_EQ(list_count(&doc_->undo_list), entries_);
  EXPECT_EQ(Script::records, 0);
}

TEST_F(TransformHandlesTest, SideHandleScalesOneAxisEvenFromTheMiddleLine) {
  // Handle 5 (right middle) grabbed exactly on the middle line, dragged to
  // double the width.
  Drag d;
  d.samples = {{{124, 250}, 1, true}, {{124, 300}, 2, false}};
  ASSERT_TRUE(transform_handle_mouse_down(doc_, QDPoint{124, 199}, 0, &d));
  EXPECT_NEAR(ref_->transform.words[kForwardsXX], 0x20000, 0x800);
  EXPECT_EQ(ref_->transform.words[kForwardsYY], 0x10000);
  EXPECT_EQ(ref_->bounds.left, 100);
  EXPECT_NEAR(ref_->bounds.right, 302, 2);  // grabbed at 199, one pixel inside
  EXPECT_EQ(list_count(&doc_->undo_list), entries_ + 1);
  EXPECT_EQ(Script::records, 1);
  undo_command(false);
  EXPECT_EQ(ref_->transform.words[kForwardsXX], 0x10000);
  EXPECT_EQ(ref_->bounds.right, 200);
}

TEST_F(TransformHandlesTest, CornerOntoTheAnchorAxisIsSkipped) {
  // Handle 6 (bottom-right) anchored at (100, 100): the mouse on x = 100
  // gives a zero x scale, which is skipped.
  Drag d;
  d.samples = {{{149, 100}, 1, true}, {{149, 100}, 2, false}};
  ASSERT_TRUE(transform_handle_mouse_down(doc_, QDPoint{149, 199}, 0, &d));
  EXPECT_EQ(ref_->transform.words[kForwardsXX], 0x10000);
  EXPECT_EQ(list_count(&doc_->undo_list), entries_);
}

TEST_F(TransformHandlesTest, CommandCornerRotatesAboutTheBoundsCentre) {
  // Bounds centre (150, 125); handle 4 at (199, 100) dragged to (150, 175).
  const double theta = std::atan2(50.0, 0.0) - std::atan2(-25.0, 49.0);
  Drag d;
  d.samples = {{{175, 150}, 1, true}, {{175, 150}, 2, false}};
  ASSERT_TRUE(transform_handle_mouse_down(doc_, QDPoint{100, 199}, kModifierCommand, &d));
  EXPECT_NEAR(ref_->transform.words[kForwardsXX], std::cos(theta) * 65536, 8);
  EXPECT_NEAR(ref_->transform.words[kForwardsYX], std::sin(theta) * 65536, 8);
  EXPECT_EQ(ref_->masking_options[1], 1);
  LongPoint centre{150 << 16, 125 << 16};
  LongPoint src = centre;
  untransform_point(ref_->transform, &src);
  EXPECT_NEAR(src.x, 150 << 16, 0x200);  // the centre stays put
  EXPECT_NEAR(src.y, 125 << 16, 0x200);
}

TEST_F(TransformHandlesTest, CommandSideSkewsThatSideOnly) {
  Drag d;  // the bottom side moved 50 px right
  d.samples = {{{149, 200}, 1, true}, {{149, 200}, 2, false}};
  ASSERT_TRUE(transform_handle_mouse_down(doc_, QDPoint{149, 150}, kModifierCommand, &d));
  EXPECT_EQ(ref_->transform.words[kForwardsXY], (50 << 16) / 50);
  EXPECT_EQ(ref_->transform.words[kDestX], 100 << 16);
}

// A text kind whose layout box is known and whose drags are only noted,
// with the undo entry that was open when each began.
struct NotedTextDrag {
  int handle;
  LayerHandleDrag drag;
  int16_t undo_operation;
};
std::vector<NotedTextDrag>& text_drags() {
  static std::vector<NotedTextDrag> v;
  return v;
}
class BoxText : public TextKind {
 public:
  explicit BoxText(canvas* doc) : doc_(doc) {}
  bool layout_box_corners(const text_cruiser*, DTPoint c[4]) override {
    c[0] = {300.3f, 200.2f};
    c[1] = {340.6f, 200.2f};
    c[2] = {340.6f, 220.4f};
    c[3] = {300.3f, 220.4f};
    return true;
  }
  bool drag_handle(text_cruiser*, const void*, int handle, LayerHandleDrag drag) override {
    const undo_stack_entry* top = top_undo_entry(doc_);
    text_drags().push_back({handle, drag, top != nullptr ? top->command_id : int16_t(0)});
    return changes;
  }
  bool changes = true;

 private:
  canvas* doc_;
};

TEST_F(TransformHandlesTest, ATextLayersPressGoesToItsKindAfterItsUndoEntry) {
  text_drags().clear();
  auto kind = std::make_unique<BoxText>(doc_);
  BoxText* box = kind.get();
  register_text_kind(std::move(kind));
  auto* text = new text_cruiser();
  text->kind = kFloaterText;
  text->selected = 1;
  text->bounds = QDRect{199, 299, 222, 342};
  append_child(doc_, text);
  SetCurrentFloater(doc_, text);
  LongPoint pts[8];
  ASSERT_TRUE(layer_handle_points(text, pts));
  // x 65536 + 0.5, truncated; the sides' middles halfway.
  EXPECT_EQ(pts[2].x, int32_t(300.3f * 65536.0 + 0.5));
  EXPECT_EQ(pts[6].y, int32_t(220.4f * 65536.0 + 0.5));
  EXPECT_EQ(pts[7].x, int32_t((int64_t(pts[6].x) + pts[0].x) / 2));
  int tool_event = 0;  // the kinds only pass it on
  struct Case {
    QDPoint where;  // {v, h}
    uint16_t modifiers;
    int handle;
    LayerHandleDrag drag;
  };
  const Case cases[] = {{{220, 340}, 0, 6, LayerHandleDrag::kScale},
                        {{200, 300}, kModifierCommand, 2, LayerHandleDrag::kRotate},
                        {{210, 340}, kModifierCommand, 5, LayerHandleDrag::kSkew}};
  for (const Case& c : cases) {
    HandlePress press;
    press.document = doc_;
    press.where = c.where;
    press.modifiers = c.modifiers;
    press.tool_event = &tool_event;
    EXPECT_TRUE(transform_handle_mouse_down(press));
    ASSERT_FALSE(text_drags().empty());
    EXPECT_EQ(text_drags().back().handle, c.handle);
    EXPECT_EQ(text_drags().back().drag, c.drag);
    EXPECT_EQ(text_drags().back().undo_operation, kUndoTextHandleDrag);
  }
  EXPECT_EQ(list_count(&doc_->undo_list), entries_ + 3);
  // A drag that changed nothing leaves no step.
  box->changes = false;
  HandlePress still;
  still.document = doc_;
  still.where = QDPoint{220, 340};
  still.tool_event = &tool_event;
  EXPECT_TRUE(transform_handle_mouse_down(still));
  EXPECT_EQ(text_drags().size(), 4u);
  EXPECT_EQ(list_count(&doc_->undo_list), entries_ + 3);
  // Off the handles nothing runs and nothing is recorded.
  HandlePress off;
  off.document = doc_;
  off.where = QDPoint{210, 320};
  off.tool_event = &tool_event;
  EXPECT_FALSE(transform_handle_mouse_down(off));
  EXPECT_EQ(text_drags().size(), 4u);
  EXPECT_EQ(list_count(&doc_->undo_list), entries_ + 3);
  reset_floater_kinds_for_tests();
}

TEST_F(TransformHandlesTest, AGroupOfOnlyShapesShowsItsBoundsWithTheFarSidesInside) {
  auto* g = new cruiser_group();
  g->kind = kFloaterGroup;
  g->bounds = QDRect{10, 20, 50, 60};
  append_child(doc_, g);
  auto* s = new shape();
  s->kind = kFloaterShape;
  append_child(g, s);
  LongPoint pts[8];
  ASSERT_TRUE(layer_handle_points(g, pts));
  EXPECT_EQ(pts[2].x, 20 << 16);
  EXPECT_EQ(pts[2].y, 10 << 16);
  EXPECT_EQ(pts[6].x, 59 << 16);
  EXPECT_EQ(pts[6].y, 49 << 16);
  // A pixel layer among the members: no handles.
  append_child(g, new layer());
  EXPECT_FALSE(layer_handle_points(g, pts));
}

TEST_F(TransformHandlesTest, SetTransformDialogRefusesSlantsNearNinetyAndKeepsTheCentre) {
  for (double s : {80.0, 85.0, 90.0, -85.0, 270.0, -95.0})
    EXPECT_FALSE(SetTransformDialog::slant_acceptable(s)) << s;
  for (double s : {0.0, 79.0, 101.0, -60.0, 180.0})
    EXPECT_TRUE(SetTransformDialog::slant_acceptable(s)) << s;
  SetTransformDialog d;
  ASSERT_TRUE(d.open(doc_));
  EXPECT_NEAR(d.h_scale_percent, 100, 0.01);
  EXPECT_TRUE(d.proportional);
  ASSERT_TRUE(d.set_h_scale(200));
  EXPECT_DOUBLE_EQ(d.v_scale_percent, 200);
  EXPECT_FALSE(d.set_h_scale(0.5));
  d.slant_degrees = -88;
  EXPECT_FALSE(d.ok());
  EXPECT_EQ(list_count(&doc_->undo_list), entries_);
  d.slant_degrees = 0;
  ASSERT_TRUE(d.ok());
  EXPECT_NEAR(ref_->transform.words[kForwardsXX], 0x20000, 2);
  EXPECT_EQ(ref_->bounds.left, 50);  // centre (150, 125) kept
  EXPECT_EQ(ref_->bounds.top, 75);
  EXPECT_EQ(Script::records, 1);
}

TEST(PlaceDialogValues, FitScaleFrameAndProportionalFields) {
  EXPECT_EQ(PlaceDialog::fit_scale(1000, 1000, 300, 200), 0x10000);  // fits: 100 %
  EXPECT_EQ(PlaceDialog::fit_scale(400, 1000, 720, 100), 0x8000);    // 360 of 720
  const QDRect f = PlaceDialog::frame_for(101, 50, 0x10000, 0x10000, 0x10000);
  EXPECT_EQ(f.left, -50);
  EXPECT_EQ(f.right, 51);
  EXPECT_EQ(f.top, -25);
  PlaceDialog d(0x8000);
  EXPECT_DOUBLE_EQ(d.h_percent, 50);
  EXPECT_TRUE(d.set_v_percent(25));
  EXPECT_DOUBLE_EQ(d.h_percent, 25);
  d.proportional = false;
  EXPECT_TRUE(d.set_h_percent(80));
  EXPECT_DOUBLE_EQ(d.v_percent, 25);
  EXPECT_FALSE(d.set_h_percent(0.05));
}

TEST(RectHelpers, IntersectUnionSectionAndClipping) {
  const QDRect a{0, 0, 10, 10}, touching{10, 0, 20, 10}, far{30, 30, 40, 40};
  EXPECT_TRUE(rects_intersect(a, QDRect{5, 5, 15, 15}));
  EXPECT_FALSE(rects_intersect(a, touching));
  QDRect b = far;
  sect_rect_into(a, &b);
  EXPECT_GT(b.top, b.bottom);  // disjoint: inverted
  b = far;
  union_rect_into(a, &b);
  EXPECT_EQ(b.bottom, 40);
  EXPECT_EQ(b.left, 0);
  QDRect r{-5, 2, 12, 8}, companion{0, 0, 100, 100};
  clip_rect_pair(&r, &companion, a);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(companion.top, 5);
  EXPECT_EQ(companion.bottom, 98);
  offset_rect_vh(&r, 3, -1);
  inset_rect_hv(&r, 1, 1);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 0);
}

}  // namespace
