#include "app/document/layers/Flatten.h"
#include "app/document/document_wiring.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/undo/UndoStack.h"

#include <gtest/gtest.h>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/picture_fixture.h"
#include "app/document/tree_fixture.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

// The group's bounds from its members (as the compositing keeps them).
void update_group_bounds_for_test(cruiser* g) {
  count_composite_steps(g);
}

void marking_kernel(uint32_t* d, const uint32_t*, int16_t count) {
  for (int i = 0; i < count; ++i) d[i] = 0x12345678;
}

TEST(MergeRowOver, Cases) {
  struct Case {
    const char* what;
    uint32_t src, dst;
    bool use_alpha, coverage;
    uint16_t opacity;
    bool kernel, skip;
    uint32_t expected;
  } cases[] = {
      {"opaque at full opacity replaces", 0x00112233, 0x00AABBCC, true, false, 0xFFFF, false, true,
       0x00112233},
      {"no source alpha is opaque", 0xFF112233, 0x00AABBCC, false, false, 0xFFFF, false, true,
       0x00112233},
      {"effective opacity 0 leaves it", 0xFF112233, 0x00AABBCC, true, false, 0xFFFF, false, true,
       0x00AABBCC},
      {"effective opacity 0 with a kernel", 0xFF112233, 0x00AABBCC, true, false, 0xFFFF, true,
       false, 0x00AABBCC},
      {"zero opacity", 0x00112233, 0x00AABBCC, true, false, 0, true, false, 0x00AABBCC},
      {"coverage byte read as opacity", 0x00112233, 0x00AABBCC, true, true, 0xFFFF, false, true,
       0x00AABBCC},
      {"over transparent copies with opacity", 0x00112233, 0xFF000000, true, false, 0x8000, false,
       true, 0x7F112233},
      {"half over opaque", 0x00FF0000, 0x000000FF, true, false, 0x8000, false, true, 0x0080007F},
      {"kernel over transparent skipped", 0x00112233, 0xFF000000, true, false, 0xFFFF, true, true,
       0x00112233},
      {"kernel over transparent not skipped", 0x00112233, 0xFF000000, true, false, 0xFFFF, true,
       false, 0x12345678},
      {"kernel over opaque", 0x00112233, 0x00AABBCC, true, false, 0xFFFF, true, true, 0x12345678},
  };
  SetCompositeKernel(GetRIPGlobals(), marking_kernel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t d = c.dst;
    merge_row_over(&c.src, &d, 1, c.use_alpha, c.coverage, c.opacity, c.kernel, c.skip);
    EXPECT_EQ(d, c.expected) << std::hex << d;
  }
  ResetCompositeState();
}

TEST(MergeRowOver, OverRuleOnPartlyTransparentDestination) {
  // o = 128, d = 128: r = 128 + (127 * 128 * 257 >> 16) = 191, f = 128 * 65536 / 191.
  const uint32_t src = 0x7FC80000;  // alpha 128, red 200
  uint32_t d = 0x7F000064;          // alpha 128, blue 100
  merge_row_over(&src, &d, 1, true, false, 0xFFFF, false, true);
  const int32_t f = 128 * 65536 / 191;
  const uint32_t red = uint32_t((200 * f + 0x3FFF) >> 16);
  const uint32_t blue = uint32_t(100 + (((0 - 100) * f + 0x3FFF) >> 16));
  EXPECT_EQ(d, ((255u - 191u) << 24) | (red << 16) | blue);
}

class FlattenTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_flatten_for_tests();
    doc_ = Doc(300, 400, 0xFFFFFFFF);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    reset_document_seams_for_tests();
    ResetCompositeState();
    PictureTest::TearDown();
  }
  layer* Filled(cruiser_group* parent, const QDRect& r, uint32_t value, const char* name) {
    layer* l = new_layer_for_rect(doc_, r, 0xFF000000);
    EXPECT_NE(l, nullptr);
    l->bounds = r;
    l->name = name;
    l->masking_options[1] = 1;
    std::vector<uint32_t> row(size_t(r.right - r.left), value);
    for (int y = r.top; y < r.bottom; ++y)
      WritePictureRow(l->colour_plane.GetPicture(), y - l->origin_v, r.left - l->origin_h,
                      r.right - r.left, row.data());
    if (parent != nullptr) append_child(parent, l);
    return l;
  }
  static uint32_t At(picture* l, int x, int y) {
    return Pixel(l->colour_plane, y - l->origin_v, x - l->origin_h);
  }
  canvas* doc_ = nullptr;
};

TEST_F(FlattenTest, GroupCompositesBottomUpIntoTheTarget) {
  cruiser_group* g = add_group(doc_, "g", false);
  Filled(g, QDRect{10, 10, 50, 50}, 0x00FF0000, "below");
  Filled(g, QDRect{30, 30, 70, 70}, 0x000000FF, "above");
  EXPECT_EQ(count_composite_steps(g), 2);
  EXPECT_EQ(g->bounds.bottom, 70);
  layer* target = new_layer_for_rect(doc_, g->bounds, kTransparentFill);
  prepare_target_layer(target, g);
  CompositeDepthLayers(g, target, true, false);
  EXPECT_EQ(At(target, 15, 15), 0x00FF0000u);
  // Over "below" the layer's kernel draws it (within the kernel's rounding).
  EXPECT_GE(At(target, 40, 40) & 0xFF, 0xFEu);
  EXPECT_LE((At(target, 40, 40) >> 16) & 0xFF, 1u);
  EXPECT_EQ(At(target, 65, 65), 0x000000FFu);
  EXPECT_EQ(At(target, 15, 65), 0xFF000000u);  // nothing there: transparent
  release_layer(target);
}

TEST_F(FlattenTest, DissolveRunsItsKernelOverTransparentPixels) {
  static int selected_method = -1;
  install_seam_member(&DocumentColourServices::select_layer_kernel, [](const picture* p, bool) {
    selected_method = static_cast<const layer*>(p)->composite_method;
    SetCompositeKernel(GetRIPGlobals(), marking_kernel);
  });
  for (int16_t method : {int16_t(9), int16_t(0)}) {
    layer* l = Filled(nullptr, QDRect{0, 0, 5, 5}, 0x00336699, "l");
    l->composite_method = method;
    layer* target = new_layer_for_rect(doc_, l->bounds, kTransparentFill);
    prepare_target_layer(target, l);
    CompositeDepthLayers(l, target, false, false);
    EXPECT_EQ(selected_method, method);
    EXPECT_EQ(At(target, 2, 2), method == 9 ? 0x12345678u : 0x00336699u);
    release_layer(target);
    release_layer(l);
  }
}

TEST_F(FlattenTest, StepsAndConversionNeeds) {
  cruiser_group* g = add_group(doc_, "g", false);
  shape* one_point = add_shape(g, "one");
  one_point->point_count = 1;
  one_point->flags |= kFloaterShapeFilled | kFloaterShapeStroked;
  one_point->stroke_width = 65536;
  shape* both = add_shape(g, "both");
  both->point_count = 4;
  both->flags |= kFloaterShapeFilled | kFloaterShapeStroked;
  both->stroke_width = 65536;
  cruiser_group* inner = add_group(g, "inner", false);
  add_layer(inner, "px");
  EXPECT_EQ(count_composite_steps(g), 3);
  EXPECT_TRUE(group_needs_conversion(g));  // shapes

  cruiser_group* pixels = add_group(doc_, "pixels", false);
  layer* ref = add_layer(pixels, "ref");
  EXPECT_FALSE(group_needs_conversion(pixels));
  ref->reference = 1;
  ref->reference_kind = 2;
  EXPECT_TRUE(group_needs_conversion(pixels));
}

TEST_F(FlattenTest, GroupWithWatercolourCannotBeCollapsed) {
  cruiser_group* g = add_group(doc_, "g", false);
  cruiser_group* inner = add_group(g, "inner", false);
  auto* w = new water_color_layer();
  w->kind = kFloaterWaterColour;
  append_child(inner, w);
  EXPECT_FALSE(can_collapse_group(g));
  EXPECT_FALSE(collapse_group_to_layer(g, 0, 0, true, 0xFFFF, true).ok());
  EXPECT_EQ(first_child(doc_), g);
  cruiser_group* plain = add_group(doc_, "plain", false);
  add_layer(plain, "a");
  EXPECT_TRUE(can_collapse_group(plain));
  EXPECT_FALSE(can_collapse_group(w));
}

TEST_F(FlattenTest, CollapseTakesTheGroupsPlaceAsOneUndoStep) {
  layer* bottom = add_layer(doc_, "bottom");
  cruiser_group* g = add_group(doc_, "Group 7", false, true);
  Filled(g, QDRect{5, 5, 25, 25}, 0x00445566, "a");
  Filled(g, QDRect{20, 20, 40, 40}, 0x00778899, "b");
  layer* top = add_layer(doc_, "top");
  doc_->current_floater = g;
  // The command's entry, which the collapse adds its changes to.
  ASSERT_NE(prepare_undo(kRecordCollapse, doc_), nullptr);
  layer* l = collapse_group_to_layer(g, 3, 1, false, 0x1000, true).value_or(nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(next_floater(bottom, &doc_->children), l);
  EXPECT_EQ(next_floater(l, &doc_->children), top);
  EXPECT_EQ(l->name.ToStdString(), "Group 7");
  EXPECT_EQ(l->selected, 1);
  EXPECT_EQ(l->layer_opacity, 0xFFFF);
  EXPECT_EQ(l->composite_method, 3);
  EXPECT_EQ(doc_->current_floater, l);
  EXPECT_EQ(At(l, 10, 10), 0x00445566u);
  EXPECT_EQ(At(l, 30, 30), 0x00778899u);

  // Undoing the step: the group goes back where it was and the layer out.
  undo_command(false);
  EXPECT_EQ(next_floater(bottom, &doc_->children), g);
  EXPECT_EQ(next_floater(g, &doc_->children), top);
}

TEST_F(FlattenTest, MergeLayersCopy) {
  layer* a = Filled(nullptr, QDRect{0, 0, 20, 20}, 0x00010203, "a");
  layer* b = Filled(nullptr, QDRect{10, 10, 30, 30}, 0x00A0B0C0, "b");
  EXPECT_EQ(merge_layers_copy({}), nullptr);
  layer* m = merge_layers_copy({a, b});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bounds.bottom, 30);
  EXPECT_EQ(m->bounds.right, 30);
  EXPECT_EQ(At(m, 5, 5), 0x00010203u);
  EXPECT_EQ(At(m, 15, 15), 0x00A0B0C0u);
  EXPECT_EQ(At(m, 25, 25), 0x00A0B0C0u);
  EXPECT_EQ(At(a, 15, 15), 0x00010203u);  // the sources are untouched
  release_layer(m);
  release_layer(a);
  release_layer(b);
}

// Dialog 205 asks until its check box is ticked; where no dialog can be
// shown the collapse goes on.
TEST_F(FlattenTest, ConfirmCollapseAsksUntilToldNotTo) {
  static int asked = 0;
  layer* l = add_layer(doc_, "l");
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_TRUE(confirm_collapse(l));
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    ++asked;
    EXPECT_EQ(dialog.resource_id, 205);
    bw::platform::DialogItem* box = dialog.Find(4);
    if (box == nullptr) return bw::platform::ModalDialogResult::kUnavailable;
    EXPECT_EQ(box->kind, bw::platform::DialogItemKind::kCheckBox);
    box->checked = true;
    return bw::platform::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(confirm_collapse(nullptr));
  EXPECT_FALSE(confirm_collapse(l));
  EXPECT_TRUE(confirm_collapse(l));
  EXPECT_EQ(asked, 1);
  bw::platform::SetModalDialogRunner(nullptr);
}

}  // namespace

namespace {

TEST_F(FlattenTest, RenderCacheOfAGroupAndItsRelease) {
  cruiser_group* g = add_group(doc_, "g", false);
  Filled(g, QDRect{0, 0, 10, 10}, 0x00102030, "a");
  update_group_bounds_for_test(g);
  picture* cache = rebuild_layer_render_cache(g);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(g->render_cache, cache);
  EXPECT_EQ(g->render_cache_stale, 0);
  EXPECT_EQ(At(cache, 5, 5), 0x00102030u);
  release_layer_render_cache(g);
  EXPECT_EQ(g->render_cache, nullptr);
  EXPECT_EQ(g->render_cache_stale, 1);
  // A pixel layer has no cache: it is drawn itself.
  layer* l = add_layer(doc_, "l");
  EXPECT_EQ(rebuild_layer_render_cache(l), l);
  EXPECT_EQ(l->render_cache, nullptr);
}

}  // namespace
