#include "app/document/document_wiring.h"
#include "app/document/layers/ReferenceLayers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/picture_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/Lists.h"

using namespace bw::scriptcore;

namespace {

using namespace doctest;

struct ReferenceSeen {
  static inline std::vector<uint8_t> script;
};

class ReferenceLayerTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_document_seams_for_tests();
    reset_reference_scripts_for_tests();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
    install_document_services();
    ReferenceSeen::script.clear();
    record_script_into(&ReferenceSeen::script);
    doc_ = Doc(300, 400, 0x00FFFFFF);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    // Undo entries hold layers: empty the lists before the canvas goes.
    reset_undo_state_for_tests();
    PictureTest::TearDown();
    reset_document_seams_for_tests();
    reset_reference_scripts_for_tests();
  }
  // A margin layer over r with a pattern of distinct pixels, current.
  layer* PatternLayer(const QDRect& r) {
    layer* l = new_layer_for_rect(doc_, r, 0xFF000000);
    l->bounds = r;
    append_child(doc_, l);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        Put(l->colour_plane, y - l->origin_v, x - l->origin_h,
            0x00000000u | uint32_t((y * 7 + x * 13) & 0xFFFFFF));
    SetCurrentFloater(doc_, l);
    return l;
  }
  canvas* doc_ = nullptr;
};

TEST_F(ReferenceLayerTest, IdentityTransformReproducesThePixelsAndOutsideIsTransparent) {
  layer* src = PatternLayer(QDRect{20, 30, 60, 90});
  retain_picture(src);
  layer_transform t = identity_transform(30 << 16, 20 << 16);
  layer* ref = build_reference_layer(src, nullptr, t, false, false);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->reference_kind, 1);
  EXPECT_EQ(ref->reference_picture, src);
  EXPECT_EQ(ref->bounds.left, 30);
  EXPECT_EQ(ref->bounds.bottom, 60);
  for (int y = 20; y < 60; y += 7)
    for (int x = 30; x < 90; x += 11)
      EXPECT_EQ(Pixel(ref->colour_plane, y - ref->origin_v, x - ref->origin_h),
                Pixel(src->colour_plane, y - src->origin_v, x - src->origin_h))
          << y << "," << x;
  // Shift the source point so that the right half falls outside the source.
  ref->transform.words[kSourceX] = (30 + 10000) << 16;
  ASSERT_TRUE(render_reference_layer(ref));
  EXPECT_EQ(Pixel(ref->colour_plane, 30 - ref->origin_v, 40 - ref->origin_h), 0xFF000000u);
  release_layer(ref);
  release_layer(src);
}

TEST_F(ReferenceLayerTest, ScaledRenderSamplesTheSource) {
  layer* src = PatternLayer(QDRect{0, 0, 10, 10});
  layer_transform t = identity_transform(0, 0);
  t.words[kForwardsXX] = t.words[kForwardsYY] = 0x20000;
  ASSERT_TRUE(compute_inverse(&t));
  layer* ref = build_reference_layer(src, nullptr, t, false, false);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->bounds.right, 20);
  // Destination pixel (2x, 2y) reads source pixel (x, y).
  EXPECT_EQ(Pixel(ref->colour_plane, 6 - ref->origin_v, 8 - ref->origin_h),
            Pixel(src->colour_plane, 3 - src->origin_v, 4 - src->origin_h));
  release_layer(ref);
}

TEST_F(ReferenceLayerTest, PyramidLevelIsTheSmallestNotEnlarged) {
  layer* src = new_layer(1000, 1000, 0x00123456);
  ImagePyramid* pyr = build_image_pyramid(src);
  release_layer(src);
  ASSERT_NE(pyr, nullptr);
  ASSERT_EQ(pyr->level_count, 5);
  struct Case {
    int32_t scale;
    int level;
  } cases[] = {{0x10000, 0}, {0x8000, 0}, {0x7000, 1}, {0x4000, 1}, {0x100, 3}};
  for (const Case& c : cases) {
    layer_transform t = identity_transform(0, 0);
    t.words[kForwardsXX] = t.words[kForwardsYY] = c.scale;
    ASSERT_TRUE(compute_inverse(&t));
    EXPECT_EQ(choose_pyramid_level(pyr, &t), c.level) << c.scale;
  }
  layer_transform t = identity_transform(0, 0);
  t.words[kForwardsXX] = t.words[kForwardsYY] = 0x4000;
  ASSERT_TRUE(compute_inverse(&t));
  layer* ref = build_reference_layer(nullptr, pyr, t, false, false);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->bounds.right, 250);
  EXPECT_EQ(Pixel(ref->colour_plane, 100 - ref->origin_v, 100 - ref->origin_h), 0x00123456u);
  release_image_pyramid(pyr);  // the layer holds its own reference
  release_layer(ref);
}

TEST_F(ReferenceLayerTest, CreateOnGroupShapeOrTextChangesNothing) {
  cruiser_group* g = add_group(doc_, "g", false);
  shape* s = add_shape(doc_, "s");
  for (cruiser* f : {static_cast<cruiser*>(g), static_cast<cruiser*>(s)}) {
    SetCurrentFloater(doc_, f);
    create_reference_layer();
    EXPECT_EQ(doc_->current_floater, f);
  }
  EXPECT_TRUE(list_is_empty(&doc_->undo_list));
  EXPECT_TRUE(ReferenceSeen::script.empty());
}

TEST_F(ReferenceLayerTest, CreateThenUndoRestoresTheLayerInItsPlace) {
  layer* below = add_layer(doc_, "below");
  layer* src = PatternLayer(QDRect{10, 10, 50, 70});
  src->name = "Picture";
  src->layer_opacity = 0x8000;
  layer* above = add_layer(doc_, "above");
  SetCurrentFloater(doc_, src);
  create_reference_layer();
  auto* ref = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref, src);
  EXPECT_EQ(ref->reference_kind, 1);
  EXPECT_EQ(ref->layer_opacity, 0x8000);
  EXPECT_EQ(std::string(ref->name.UTF8CString()), "Picture");
  EXPECT_EQ(previous_floater(ref, &doc_->children), below);
  EXPECT_EQ(next_floater(ref, &doc_->children), above);
  ASSERT_GE(ReferenceSeen::script.size(), 8u);
  int16_t type;
  std::memcpy(&type, ReferenceSeen::script.data(), 2);
  EXPECT_EQ(type, kRecordFreeTransform);
  // Creating again on a reference layer changes nothing.
  const int32_t entries = list_count(&doc_->undo_list);
  create_reference_layer();
  EXPECT_EQ(list_count(&doc_->undo_list), entries);

  undo_command(false);
  EXPECT_EQ(next_floater(below, &doc_->children), src);
  EXPECT_EQ(next_floater(src, &doc_->children), above);
  redo_command();
  EXPECT_EQ(next_floater(below, &doc_->children), ref);
}

TEST_F(ReferenceLayerTest, ApplyTransformRendersAndUndoRestores) {
  PatternLayer(QDRect{10, 10, 50, 70});
  create_reference_layer();
  auto* ref = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(ref, nullptr);
  const QDRect before = ref->bounds;
  layer_transform t = ref->transform;
  t.words[kForwardsXX] = 0x20000;
  apply_layer_transform(t, false, 1);
  EXPECT_EQ(ref->bounds.right - ref->bounds.left, 2 * (before.right - before.left));
  EXPECT_EQ(ref->interpolation, 1);
  EXPECT_EQ(ref->transform.words[kBackwardsXX], 0x8000);
  undo_command(false);
  EXPECT_EQ(ref->bounds.right, before.right);
  EXPECT_EQ(ref->transform.words[kForwardsXX], 0x10000);
  // A degenerate matrix is refused.
  layer_transform flat = ref->transform;
  flat.words[kForwardsXX] = 0;
  flat.words[kForwardsXY] = 0;
  apply_layer_transform(flat, false, 0);
  EXPECT_EQ(ref->transform.words[kForwardsXX], 0x10000);
}

TEST_F(ReferenceLayerTest, CommitMakesAnOrdinaryLayerAndUndoBringsBackTheReference) {
  PatternLayer(QDRect{10, 10, 50, 70});
  create_reference_layer();
  auto* ref = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(ref, nullptr);
  commit_transform_layer(ref);
  auto* done = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(done, nullptr);
  ASSERT_NE(done, ref);
  EXPECT_EQ(done->reference_kind, 0);
  EXPECT_EQ(done->reference_picture, nullptr);
  EXPECT_EQ(Pixel(done->colour_plane, 20 - done->origin_v, 20 - done->origin_h),
            uint32_t((20 * 7 + 20 * 13) & 0xFFFFFF));
  undo_command(false);
  EXPECT_EQ(next_floater(ref, &doc_->children), nullptr);
  EXPECT_EQ(last_child(doc_), ref);
}

// The Commit command: a reference layer becomes an ordinary one in its place
// with one undo entry; a plain pixel layer or a group commits nothing.
TEST_F(ReferenceLayerTest, CommitCommandTurnsOnlyAReferenceLayerIntoPixels) {
  layer* plain = PatternLayer(QDRect{10, 10, 50, 70});
  const int32_t entries_before = list_count(&doc_->undo_list);
  commit_current_layer();
  EXPECT_EQ(list_count(&doc_->undo_list), entries_before);
  EXPECT_EQ(doc_->current_floater, plain);

  cruiser_group* group = add_group(doc_, "g", true);
  SetCurrentFloater(doc_, group);
  commit_current_layer();
  EXPECT_EQ(list_count(&doc_->undo_list), entries_before);
  EXPECT_EQ(last_child(doc_), group);

  SetCurrentFloater(doc_, plain);
  create_reference_layer();
  auto* ref = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->reference, 0);
  const int32_t with_reference = list_count(&doc_->undo_list);
  commit_current_layer();
  auto* done = dynamic_cast<layer*>(doc_->current_floater);
  ASSERT_NE(done, nullptr);
  ASSERT_NE(done, ref);
  EXPECT_EQ(done->reference_kind, 0);
  EXPECT_EQ(list_count(&doc_->undo_list), with_reference + 1);
  EXPECT_TRUE(top_undo_entry_is(doc_, kUndoPrepared, kRecordCommitTransform));
  undo_command(false);
  const std::vector<cruiser*> after = children(doc_);
  EXPECT_NE(std::find(after.begin(), after.end(), ref), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), done), after.end());
}

}  // namespace
