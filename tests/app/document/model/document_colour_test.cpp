#include "app/document/document_wiring.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/FileSeams.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

#include <gtest/gtest.h>

#include "app/document/model/DocumentChanged.h"
#include "app/document/picture_fixture.h"
#include "app/document/tree_fixture.h"

namespace {

using namespace doctest;
using bw::platform::ColourProfile;
using bw::platform::RenderingIntent;

struct Colour {
  static inline std::unique_ptr<ColourProfile> source;
  static inline int marked = 0;
};

class DocumentColourTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_document_seams_for_tests();
    Colour::source = ColourProfile::GammaRGB(1.0);
    Colour::marked = 0;
    install_seam_member(&DocumentColourManagementServices::source_profile, [](canvas*) {
      return static_cast<const ColourProfile*>(Colour::source.get());
    });
    document_changed_marked.connect([](canvas*, bool) { ++Colour::marked; });
    doc_ = Doc(300, 500, 0x00808080);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    PictureTest::TearDown();
    reset_document_seams_for_tests();
    Colour::source.reset();
  }
  canvas* doc_ = nullptr;
};

// A cell saved for undo by exchange shares its state with the undo copy
// until it is written. Converting a constant cell's colour writes it, so the
// cell no longer claims that state, and undo's copy keeps the old colour.
TEST_F(DocumentColourTest, ConvertingAConstantCellEndsItsPairingWithTheUndoCopy) {
  TilePicture* plane = doc_->colour_plane.GetPicture();
  // The exchange needs the scratch file, opened by a first write-back.
  Put(doc_->colour_plane, 5, 5, 0xFF404040);
  ASSERT_TRUE(FlushTile(GetTileManager(), plane->slots[0].tile.load(), true));
  TilePicture* copy = NewTilePicture(int16_t(plane->tiles_across * kTileSize),
                                     int16_t(plane->tiles_down * kTileSize), plane);
  ASSERT_NE(copy, nullptr);
  const int16_t last = int16_t(plane->tiles_across - 1);
  ASSERT_TRUE(SavePictureTiles(plane, true, copy, 0, last, 0, last));
  TileSlot* cell = &plane->slots[last];
  ASSERT_EQ(cell->tile.load(), nullptr);
  ASSERT_TRUE(TileSlotHasFlags(cell, kSlotPaired | kSlotConstant));
  const uint32_t before = cell->value.load();
  auto target = ColourProfile::GammaRGB(2.2);
  ASSERT_TRUE(convert_picture_colours(doc_, *target, RenderingIntent::kPerceptual, false));
  EXPECT_NE(cell->value.load(), before);
  EXPECT_FALSE(TileSlotHasFlags(cell, kSlotPaired));
  EXPECT_EQ(copy->slots[last].value.load(), before);
  FreeTilePicture(copy);
}

TEST_F(DocumentColourTest, ConvertsEveryTileLayerAndShapeKeepingTheTopByte) {
  Put(doc_->colour_plane, 5, 5, 0xFF404040);  // one written tile, the rest constant
  layer* l = new_layer(100, 100, 0x7F808080);
  append_child(doc_, l);
  shape* s = add_shape(doc_, "s");
  s->fill_colour = 0x00808080;
  s->stroke_colour = 0x00FF0000;
  auto target = ColourProfile::GammaRGB(2.2);
  ASSERT_TRUE(convert_picture_colours(doc_, *target, RenderingIntent::kPerceptual, false));
  const uint32_t written = Pixel(doc_->colour_plane, 5, 5);
  const uint32_t constant = Pixel(doc_->colour_plane, 250, 400);
  EXPECT_EQ(written >> 24, 0xFFu);
  EXPECT_GT(written & 0xFF, 0x40u);  // linear to gamma 2.2 lightens mid tones
  EXPECT_GT(constant & 0xFF, 0x80u);
  EXPECT_EQ(constant & 0xFF, Pixel(doc_->colour_plane, 0, 0) & 0xFF);
  EXPECT_EQ(Pixel(l->colour_plane, 50, 50), (0x7Fu << 24) | (constant & 0xFFFFFF));
  EXPECT_EQ(s->fill_colour, constant & 0xFFFFFF);
  EXPECT_EQ(s->stroke_colour & 0xFF0000, 0xFF0000u);
  EXPECT_EQ(Colour::marked, 1);

  // Written back through the tile store: still there after eviction.
  Tile* t = FetchTile(doc_->colour_plane.GetPicture(), 0, 0, false, false);
  ASSERT_NE(t, nullptr);
  UnlockTile(t);
  ASSERT_TRUE(FlushTile(GetTileManager(), t, true));
  EXPECT_EQ(Pixel(doc_->colour_plane, 5, 5), written);
}

TEST_F(DocumentColourTest, AFailedTransformChangesNothing) {
  Put(doc_->colour_plane, 5, 5, 0x00404040);
  Colour::source.reset();  // no source profile
  auto target = ColourProfile::StandardRGB();
  EXPECT_FALSE(convert_picture_colours(doc_, *target, RenderingIntent::kPerceptual, false));
  EXPECT_EQ(Pixel(doc_->colour_plane, 5, 5), 0x00404040u);
  EXPECT_EQ(Pixel(doc_->colour_plane, 200, 200), 0x00808080u);
  EXPECT_EQ(Colour::marked, 0);
}

TEST(DocumentColour, ProfileKeysAndPaperColour) {
  std::map<std::u16string, std::u16string> profiles = {
      {u"b", u"sRGB IEC61966-2.1"}, {u"a", u"Adobe"}, {u"c", u"sRGB IEC61966-2.1"}};
  EXPECT_EQ(find_profile_key_by_name(profiles, u"sRGB IEC61966-2.1"), u"b");
  EXPECT_EQ(find_profile_key_by_name(profiles, u"srgb"), u"");
  reset_document_seams_for_tests();
  EXPECT_EQ(paper_colour_for_display(nullptr), current_paper_colour());
}

}  // namespace
