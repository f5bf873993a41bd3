#include "app/document/layers/FloaterCopy.h"
#include "app/document/seam_fixture.h"

#include <gtest/gtest.h>

#include <numeric>

#include "app/document/picture_fixture.h"
#include "app/document/tree_fixture.h"
#include "support/progress_watch.h"

using namespace doctest;

namespace {

class FloaterCopyTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    doc_ = Doc(600, 800, 0xFFFFFFFF);
    ASSERT_NE(doc_, nullptr);
  }
  // A margin layer over the rectangle, painted with value(x, y) at canvas
  // (x, y) inside it.
  layer* Painted(const QDRect& r, const char* name) {
    layer* l = new_layer_for_rect(doc_, r, 0xFF000000);
    EXPECT_NE(l, nullptr);
    l->bounds = r;
    l->name = name;
    std::vector<uint32_t> row(static_cast<size_t>(r.right - r.left));
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) row[size_t(x - r.left)] = Value(x, y);
      WritePictureRow(l->colour_plane.GetPicture(), y - l->origin_v, r.left - l->origin_h,
                      r.right - r.left, row.data());
    }
    return l;
  }
  static uint32_t Value(int x, int y) { return uint32_t(x * 1000 + y) & 0x00FFFFFF; }
  static uint32_t At(layer* l, TilePictureRef& plane, int x, int y) {
    return Pixel(plane, y - l->origin_v, x - l->origin_h);
  }
  int32_t HeldPositions() { return std::accumulate(m_->slot_map.begin(), m_->slot_map.end(), 0); }
  int32_t Locked() {
    int32_t stats[3];
    GetTileStats(stats);
    return stats[1];
  }
  canvas* doc_ = nullptr;
};

TEST_F(FloaterCopyTest, GroupCopyKeepsOrderExpandedFlagAndPixels) {
  cruiser_group* g = add_group(doc_, "g", true);
  for (const char* n : {"a", "b", "c"}) {
    layer* l = Painted(QDRect{10, 20, 60, 90}, n);
    l->layer_opacity = 1234;
    l->composite_method = 5;
    append_child(g, l);
  }
  g->note = TVXStringUTF8("note");
  cruiser* copy = copy_layer(g, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, kFloaterGroup);
  EXPECT_EQ(copy->expanded, 1);
  EXPECT_EQ(copy->name.ToStdString(), "g");
  EXPECT_EQ(copy->note.ToStdString(), "note");
  std::vector<cruiser*> children;
  for (cruiser* c = first_child(copy); c != nullptr; c = next_floater(c, child_list(copy)))
    children.push_back(c);
  EXPECT_EQ(names(children), "a,b,c");
  auto* a = static_cast<layer*>(children[0]);
  EXPECT_EQ(a->layer_opacity, 1234);
  EXPECT_EQ(a->composite_method, 5);
  EXPECT_NE(a->colour_plane.GetPicture(),
            static_cast<layer*>(first_child(g))->colour_plane.GetPicture());
  EXPECT_EQ(At(a, a->colour_plane, 20, 10), Value(20, 10));
  EXPECT_EQ(At(a, a->colour_plane, 89, 59), Value(89, 59));
  EXPECT_EQ(copy->link.next, nullptr);  // linked nowhere
  release_cruiser(copy);
}

TEST_F(FloaterCopyTest, RectangleMovesEveryChild) {
  cruiser_group* g = add_group(doc_, "g", false);
  append_child(g, Painted(QDRect{10, 20, 60, 90}, "a"));
  append_child(g, Painted(QDRect{30, 50, 80, 120}, "b"));
  set_bounds(g, 10, 20, 80, 120);
  const QDRect target{10, 120, 70, 220};  // 100 pixels to the right
  cruiser* copy = copy_layer(g, &target);
  ASSERT_NE(copy, nullptr);
  auto* a = static_cast<layer*>(first_child(copy));
  auto* b = static_cast<layer*>(last_child(copy));
  EXPECT_EQ(a->bounds.left, 120);
  EXPECT_EQ(a->bounds.top, 10);
  EXPECT_EQ(b->bounds.left, 150);
  EXPECT_EQ(b->bounds.top, 30);
  EXPECT_EQ(At(a, a->colour_plane, 120, 10), Value(20, 10));
  EXPECT_EQ(At(b, b->colour_plane, 219, 79), Value(119, 79));
  EXPECT_EQ(copy->bounds.left, 120);
  release_cruiser(copy);
}

TEST_F(FloaterCopyTest, DepthAndWetPlanesAreCopied) {
  layer* l = Painted(QDRect{5, 5, 50, 40}, "l");
  ASSERT_TRUE(
      l->depth_plane.Create(l, l->width, l->height, int32_t(0xFF080000), kPixelARGB, 1, 0, 0));
  ASSERT_TRUE(l->wet_paint_plane.Create(l, l->width, l->height, 0, kPixelARGB, 1, 0, 0));
  Put(l->depth_plane, 7 - l->origin_v, 9 - l->origin_h, 0x11223344);
  Put(l->wet_paint_plane, 8 - l->origin_v, 6 - l->origin_h, 0x55667788);
  cruiser* c = copy_layer(l, nullptr);
  ASSERT_NE(c, nullptr);
  auto* copy = static_cast<layer*>(c);
  ASSERT_TRUE(copy->depth_plane.IsValid());
  ASSERT_TRUE(copy->wet_paint_plane.IsValid());
  EXPECT_FALSE(copy->wet_plane.IsValid());
  EXPECT_EQ(GetPictureFillValue(copy->depth_plane.GetPicture()), 0xFF080000u);
  EXPECT_EQ(At(copy, copy->depth_plane, 9, 7), 0x11223344u);
  EXPECT_EQ(At(copy, copy->wet_paint_plane, 6, 8), 0x55667788u);
  EXPECT_EQ(At(copy, copy->colour_plane, 39, 49), Value(39, 49));
  EXPECT_EQ(copy->bounds.left, 5);
  release_cruiser(c);
  release_cruiser(l);
}

TEST_F(FloaterCopyTest, CancellingDuringTheDepthPlaneLeavesNothingBehind) {
  // The copy spills to the scratch file (the view scratch tiles let go).
  free_thread_scratch_tiles(&picture_thread_scratch());
  SetBudget(12);
  // The tiles beyond the budget go too, as a smaller budget takes them: a
  // larger team leaves more of them behind, which the copy would otherwise
  // take before it spills.
  const uint32_t count = m_->tile_count.load();
  if (count > 12) free_mem(m_, int32_t((count - 12) * uint32_t(kTileRecordBytes)));
  const int32_t held = HeldPositions();
  layer* l = Painted(QDRect{0, 0, 500, 700}, "l");
  ASSERT_TRUE(
      l->depth_plane.Create(l, l->width, l->height, int32_t(0xFF080000), kPixelARGB, 1, 0, 0));
  Put(l->depth_plane, 60, 60, 1);
  const int32_t locked = Locked();
  bwtest::ProgressWatch progress;
  progress.cancel = [] { return current_progress().last_fraction > 0.75f; };  // in the depth plane
  const uint32_t began = progress_begin_count();
  EXPECT_EQ(copy_layer(l, nullptr), nullptr);
  EXPECT_EQ(progress_begin_count(), began + 1);
  EXPECT_EQ(progress_depth(), 0);  // ended
  EXPECT_EQ(Locked(), locked);
  EXPECT_GT(HeldPositions(), held);  // the copy did spill
  // With the source gone every position is free again: the partial copy
  // kept none.
  release_cruiser(l);
  EXPECT_EQ(HeldPositions(), held);
}

TEST_F(FloaterCopyTest, CopyIntoRefusesOtherKindsAndRectangles) {
  shape* s = add_shape(doc_, "s");
  layer dest;
  EXPECT_EQ(copy_layer_into(&dest, s, nullptr), nullptr);
  layer* l = Painted(QDRect{0, 0, 10, 10}, "l");
  const QDRect r{0, 0, 10, 10};
  EXPECT_EQ(copy_layer_into(&dest, l, &r), nullptr);
  EXPECT_EQ(copy_layer_into(&dest, nullptr, nullptr), nullptr);
  auto* into = new layer();
  EXPECT_EQ(copy_layer_into(into, l, nullptr), into);
  EXPECT_EQ(At(into, into->colour_plane, 9, 9), Value(9, 9));
  release_cruiser(into);
  release_cruiser(l);
}

TEST_F(FloaterCopyTest, CopyToCurrentPictureHasNeutralAttributes) {
  layer* l = Painted(QDRect{3, 4, 30, 40}, "l");
  l->layer_opacity = 500;
  l->composite_method = 3;
  l->masking_options[1] = 1;
  layer* copy = copy_layer_to_current_picture(l);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->layer_opacity, 0);
  EXPECT_EQ(copy->composite_method, 8);
  EXPECT_EQ(copy->masking_options[1], 1);
  EXPECT_EQ(copy->name.ToStdString(), "l");
  EXPECT_EQ(At(copy, copy->colour_plane, 4, 3), Value(4, 3));
  release_cruiser(copy);
  release_cruiser(l);
}

}  // namespace
