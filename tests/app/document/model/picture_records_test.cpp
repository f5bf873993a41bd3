// Picture, canvas and layer records: reference counting, teardown, wet-media
// kinds, the golden-ratio grid chunk and the tool-overlay record.
#include <gtest/gtest.h>

#include <cstring>

#include "app/document/document_wiring.h"
#include "app/document/model/ImagePyramid.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MarqueeOutline.h"
#include "rip/tile_test_support.h"

namespace {

int destroyed = 0;
struct counted_layer : layer {
  ~counted_layer() override { ++destroyed; }
};

class PictureRecordsTest : public tiletest::TileStoreTest {
 protected:
  void SetUp() override {
    TileStoreTest::SetUp();
    reset_document_seams_for_tests();
    reset_picture_globals_for_tests();
    destroyed = 0;
  }
  void TearDown() override {
    reset_document_seams_for_tests();
    reset_picture_globals_for_tests();
    TileStoreTest::TearDown();
  }
};

TEST_F(PictureRecordsTest, ReleaseCountsHolders) {
  release_picture(new counted_layer());  // the creator alone
  EXPECT_EQ(destroyed, 1);

  auto* p = new counted_layer();
  p->ref_count = 2;
  release_picture(p);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(p->ref_count, 1);
  release_picture(p);
  EXPECT_EQ(destroyed, 2);

  // A sharer that gives its reference back leaves the creator's picture
  // alive; the creator's own release then destroys it.
  auto* q = new counted_layer();
  retain_picture(q);
  EXPECT_EQ(q->ref_count, 2);
  release_picture(q);
  EXPECT_EQ(destroyed, 2);
  release_picture(q);
  EXPECT_EQ(destroyed, 3);
  release_picture(nullptr);
}

TEST_F(PictureRecordsTest, TeardownKeepsPlanesSharedWithAnotherHolder) {
  auto* a = new layer();
  ASSERT_TRUE(a->colour_plane.Create(a, 300, 300, 0x11223344, kPixelARGB, 1, 0, 0));
  uint32_t row[4] = {1, 2, 3, 4};
  ASSERT_TRUE(WritePictureRow(a->colour_plane.GetPicture(), 5, 250, 4, row));
  TilePictureRef other;
  other.Assign(a->colour_plane);
  release_picture(a);
  ASSERT_TRUE(other.IsValid());
  uint32_t back[4] = {};
  ASSERT_TRUE(ReadPictureRow(other.GetPicture(), 5, 250, 4, back));
  EXPECT_EQ(std::memcmp(row, back, sizeof row), 0);
  EXPECT_EQ(GetPicturePixel(other.GetPicture(), 0, 0), 0x11223344u);
}

TEST_F(PictureRecordsTest, ReferenceLayerGivesBackItsSource) {
  for (uint8_t margin : {0, 1}) {
    destroyed = 0;
    auto* source = new counted_layer();
    auto* ref = new layer();
    ref->margin_layer = margin;
    ref->reference_kind = 1;
    retain_picture(source);
    ref->reference_picture = source;
    release_picture(ref);
    EXPECT_EQ(destroyed, 0) << "margin " << int(margin);
    EXPECT_EQ(source->ref_count, 1);
    release_picture(source);
    EXPECT_EQ(destroyed, 1);
  }
  // A placed image gives back its reference to the pyramid, which another
  // holder keeps.
  auto* pyramid = new ImagePyramid();
  pyramid->reference_count = 2;
  auto* img = new layer();
  img->reference_kind = 2;
  img->pyramid = pyramid;
  release_picture(img);
  EXPECT_EQ(pyramid->reference_count, 1);
  release_image_pyramid(pyramid);
}

TEST_F(PictureRecordsTest, SetPlainHidesAndRestoresWetPlanes) {
  auto* w = new water_color_layer();
  EXPECT_EQ(w->kind, kFloaterWaterColour);
  ASSERT_TRUE(w->wet_plane.Create(w, 10, 10, 7, kPixelARGB, 1, 0, 0));
  ASSERT_TRUE(w->depth_plane.Create(w, 10, 10, 8, kPixelARGB, 1, 0, 0));
  ASSERT_TRUE(w->colour_plane.Create(w, 10, 10, 9, kPixelARGB, 1, 0, 0));
  w->set_plain(true);
  EXPECT_EQ(w->kind, kFloaterPixel);
  EXPECT_FALSE(w->wet_plane.IsValid());
  EXPECT_FALSE(w->depth_plane.IsValid());
  EXPECT_TRUE(w->colour_plane.IsValid());
  w->set_plain(false);
  EXPECT_EQ(w->kind, kFloaterWaterColour);
  ASSERT_TRUE(w->wet_plane.IsValid());
  EXPECT_EQ(GetPicturePixel(w->wet_plane.GetPicture(), 3, 3), 7u);
  release_picture(w);

  auto* ink = new liquid_ink_layer();
  EXPECT_EQ(ink->kind, kFloaterLiquidInk);
  ink->set_plain(true);  // no planes yet: only the kind changes
  EXPECT_EQ(ink->kind, kFloaterPixel);
  release_picture(ink);
}

TEST_F(PictureRecordsTest, CloneSourceFallsBackToPattern) {
  static picture* pattern = nullptr;
  auto* pat = new layer();
  pattern = pat;
  auto* p = new layer();
  picture_globals().clone_source = p;
  picture_globals().stroke_picture = p;
  release_picture(p);
  EXPECT_EQ(picture_globals().clone_source, nullptr);  // no pattern
  EXPECT_EQ(picture_globals().stroke_picture, nullptr);

  picture_globals().current_pattern = pattern;
  auto* q = new layer();
  picture_globals().clone_source = q;
  release_picture(q);
  EXPECT_EQ(picture_globals().clone_source, pat);
  release_picture(pat);
  // The pattern itself going leaves neither reference behind.
  EXPECT_EQ(picture_globals().current_pattern, nullptr);
  EXPECT_EQ(picture_globals().clone_source, nullptr);
}

TEST_F(PictureRecordsTest, UncompletedCanvasLeavesDocumentStateAlone) {
  static int colour = 0;
  colour = 0;
  install_seam_member(&DocumentColourManagementServices::new_colour_management,
                      [](canvas*) { return reinterpret_cast<ColourManagement*>(uintptr_t(0x80)); });
  install_seam_member(&DocumentColourManagementServices::release_colour_management,
                      [](ColourManagement*) { ++colour; });
  auto* c = new canvas();
  EXPECT_EQ(c->undo_head, &c->undo_list);
  EXPECT_EQ(c->change_marker.document, c);
  EXPECT_EQ(c->flattened_copy_dirty, 1);
  release_picture(c);
  EXPECT_EQ(colour, 1);

  auto* d = new canvas();
  d->is_document = 1;
  d->ruler_settings = new RulerSettings();
  d->guides = new GuideSettings();
  auto* copy = new counted_layer();
  d->flattened_copy = copy;
  ASSERT_NE(new_tool_overlay_record(d), nullptr);
  // The marquee's segment block goes with the document (the leak check
  // of the test run sees it otherwise).
  d->height = d->width = 2;
  d->colour_plane.Create(d, 2, 2, 0, kPixelARGB, 0, 0.0, 0.0);
  compute_marquee_outline(d, QDRect{0, 0, 2, 2}, nullptr);
  EXPECT_EQ(marquee_block_count(d), 1);
  release_picture(d);
  EXPECT_EQ(colour, 2);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(PictureRecordsTest, GoldenGridChunkRoundTrips) {
  GoldenGridChunk in;
  in.enabled = 5;
  in.orientation = -1;
  in.size = 0.75;
  in.angle = -2.5;
  in.byte_settings[0] = 0xff;
  in.byte_settings[1] = 1;
  in.long_settings[2] = -7;
  in.centre_h = -0.5;
  in.centre_v = 0.25;
  in.words[0] = -3;
  in.words[1] = 9;
  uint8_t bytes[kGoldenGridChunkBytes];
  encode_golden_grid_chunk(in, bytes);
  EXPECT_EQ(bytes[3], 5);  // big-endian
  GoldenGridChunk read;
  EXPECT_FALSE(decode_golden_grid_chunk(bytes, 67, &read));
  ASSERT_TRUE(decode_golden_grid_chunk(bytes, sizeof bytes, &read));

  canvas c;
  set_grid_settings(&c, &read);
  EXPECT_EQ(c.grid_settings.enabled, 1);
  GoldenGridChunk out;
  EXPECT_TRUE(get_grid_settings(&c, &out));
  EXPECT_EQ(out.enabled, 1);
  EXPECT_EQ(out.orientation, -1);
  EXPECT_EQ(out.byte_settings[0], 255);
  EXPECT_EQ(out.byte_settings[1], 1);
  EXPECT_EQ(out.long_settings[2], -7);
  EXPECT_EQ(out.size, 0.75);
  EXPECT_EQ(out.angle, -2.5);
  EXPECT_EQ(out.centre_h, -0.5);
  EXPECT_EQ(out.centre_v, 0.25);
  EXPECT_EQ(out.words[0], -3);
  EXPECT_EQ(out.words[1], 9);
  EXPECT_FALSE(get_grid_settings(nullptr, &out));
}

TEST_F(PictureRecordsTest, ToolOverlayRecordReplacesTheOldOne) {
  EXPECT_EQ(new_tool_overlay_record(nullptr), nullptr);
  canvas c;
  ToolOverlayRecord* r = new_tool_overlay_record(&c);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->draw, 1);
  EXPECT_EQ(r->values[0], 0);
  r->draw = 0;
  ToolOverlayRecord* r2 = new_tool_overlay_record(&c);
  EXPECT_EQ(r2->draw, 1);
  dispose_tool_overlay_record(&c);
  EXPECT_EQ(c.tool_overlay_record, nullptr);
  dispose_tool_overlay_record(nullptr);
}

}  // namespace
