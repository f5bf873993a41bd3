#include "app/document/model/Thumbnails.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/picture_fixture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/tree_fixture.h"
#include "rip/PicDB.h"

using namespace doctest;

namespace {

uint32_t pixel(const PixMap* map, int y, int x) {
  const auto* p = static_cast<const uint32_t*>(map->base_address);
  return p[y * (pixmap_row_bytes(*map) / 4) + x];
}
int width_of(const PixMap* map) {
  return map->bounds.right - map->bounds.left;
}
int height_of(const PixMap* map) {
  return map->bounds.bottom - map->bounds.top;
}

// A source of one colour that counts the rows it is asked for.
struct CountingThumbnail : CThumbnail {
  CountingThumbnail() : CThumbnail(nullptr) {}
  void ReadRow(int16_t, int16_t, int16_t count, uint32_t* out) override {
    ++reads;
    for (int16_t i = 0; i < count; ++i) out[i] = 0x123456;
  }
  int reads = 0;
};

class ThumbnailTest : public PictureTest {
 protected:
  // A plain layer over rows/columns [top, bottom) x [left, right) of the
  // document, filled with `fill`.
  layer* Layer(canvas* doc, int top, int left, int bottom, int right, uint32_t fill,
               bool selected = false) {
    layer* l = new_layer(bottom - top, right - left, fill);
    EXPECT_NE(l, nullptr);
    set_bounds(l, top, left, bottom, right);
    l->origin_h = int16_t(left);
    l->origin_v = int16_t(top);
    l->selected = selected ? 1 : 0;
    append_child(doc, l);
    return l;
  }
};

TEST_F(ThumbnailTest, SizesFollowTheFrameAndThinFramesKeepOnePixel) {
  struct Case {
    int width, height, size, thumb_width, thumb_height;
  };
  for (const Case& c : {Case{400, 200, 64, 64, 32}, Case{200, 400, 64, 32, 64},
                        Case{1, 1000, 64, 1, 64}, Case{10, 10, 64, 64, 64}}) {
    canvas* doc = Doc(c.height, c.width, 0xFFFFFF);
    ASSERT_NE(doc, nullptr);
    CountingThumbnail t;
    PixMap* image = t.GetImage(int16_t(c.size), doc);
    ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(width_of(image), c.thumb_width) << c.width << "x" << c.height;
    EXPECT_EQ(height_of(image), c.thumb_height) << c.width << "x" << c.height;
    EXPECT_EQ(pixel(image, 0, 0), 0x123456u);
    canvas* small = t.MakeDocument(int16_t(c.size), doc);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, c.thumb_width);
    EXPECT_EQ(small->height, c.thumb_height);
    EXPECT_EQ(Pixel(small->colour_plane, small->height - 1, small->width - 1) & 0xFFFFFF,
              0x123456u);
    release_picture(small);
  }
  CountingThumbnail t;
  EXPECT_EQ(t.GetImage(64, nullptr), nullptr);
  EXPECT_EQ(t.GetImage(0, Doc(10, 10, 0)), nullptr);
  EXPECT_EQ(t.MakeDocument(-1, Doc(10, 10, 0)), nullptr);
}

TEST_F(ThumbnailTest, TheSameSizeIsBuiltOnceAnotherSizeAgain) {
  canvas* doc = Doc(200, 400, 0xFFFFFF);
  CountingThumbnail t;
  PixMap* first = t.GetImage(64, doc);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(t.GetImage(64, doc), first);
  EXPECT_EQ(t.reads, 32);
  ASSERT_NE(t.GetImage(32, doc), nullptr);
  EXPECT_EQ(t.reads, 32 + 16);
  EXPECT_EQ(t.image_size(), 32);
}

TEST_F(ThumbnailTest, TransparencyShowsTheCheckerboardAndTheLayerOnlyWhereItLies) {
  canvas* doc = Doc(64, 64, 0xFFFFFF);
  // Transparent (top byte 255) on the left half, opaque red on the right.
  layer* l = Layer(doc, 0, 0, 64, 64, 0xFF000000);
  layer* part = Layer(doc, 0, 32, 64, 96, 0x00FF0000);  // reaches past the frame
  CLayerThumbnail clear(l);
  PixMap* image = clear.GetImage(64, doc);
  ASSERT_NE(image, nullptr);
  for (int x : {0, 3}) EXPECT_EQ(pixel(image, 0, x), kThumbnailCheckerDark) << x;
  for (int x : {4, 7}) EXPECT_EQ(pixel(image, 0, x), kThumbnailCheckerLight) << x;
  EXPECT_EQ(pixel(image, 4, 0), kThumbnailCheckerLight);
  EXPECT_EQ(pixel(image, 4, 4), kThumbnailCheckerDark);
  CLayerThumbnail half(part);
  image = half.GetImage(64, doc);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixel(image, 0, 0), kThumbnailCheckerDark);
  EXPECT_EQ(pixel(image, 0, 31) & 0xFFFFFF, kThumbnailCheckerLight);
  EXPECT_EQ(pixel(image, 0, 32) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixel(image, 63, 63) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ThumbnailTest, MasksAreGreyAndBlackOutsideTheirPlane) {
  canvas* doc = Doc(8, 8, 0xFFFFFF);
  layer* l = Layer(doc, 0, 0, 8, 8, 0x00000000);
  // A layer mask over columns 4..7 only, all 255 but column 4 at 0.
  ASSERT_TRUE(create_layer_mask(l, QDRect{0, 4, 8, 8}, QDRect{0, 4, 8, 8}, 255));
  auto* mask = static_cast<LayerMask*>(l->mask_entry);
  for (int y = 0; y < 8; ++y) {
    const uint8_t zero = 0;
    ASSERT_TRUE(PutPictureRowBytes(mask->plane.GetPicture(), int16_t(y), 0, 1, &zero));
  }
  channel_entry entry;
  entry.kind = kChannelLayerMask;
  entry.owner_layer = l;
  entry.mask = mask;
  CLayerMaskThumbnail t(&entry);
  PixMap* image = t.GetImage(8, doc);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixel(image, 0, 0), 0xFF000000u);  // outside the mask: black
  EXPECT_EQ(pixel(image, 0, 4), 0xFF000000u);  // 0: black
  EXPECT_EQ(pixel(image, 7, 7), 0xFFFFFFFFu);  // 255: white

  mask_channel* channel = add_mask_channel(doc, doc, TVXStringUTF8("m"));
  ASSERT_NE(channel, nullptr);
  const std::vector<uint8_t> bytes(8, 255);
  ASSERT_TRUE(PutPictureRowBytes(channel->plane.GetPicture(), 2, 0, 8, bytes.data()));
  channel_entry user;
  user.kind = kChannelMask;
  user.mask = channel;
  CUserMaskThumbnail u(&user);
  image = u.GetImage(8, doc);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixel(image, 2, 5), 0xFFFFFFFFu);
}

TEST_F(ThumbnailTest, TheCacheKeepsOneObjectPerSourceAndSize) {
  canvas* doc = Doc(40, 40, 0xFFFFFF);
  LayerThumbnailCache* cache = thumbnail_cache_of(doc);
  ASSERT_NE(cache, nullptr);
  layer* l = Layer(doc, 0, 0, 40, 40, 0x00112233);
  cruiser_group* group = add_group(doc, "g", true);
  EXPECT_EQ(cache->GetThumbnail(group, 32), nullptr);
  EXPECT_TRUE(cache->IsMissing(group, 32));
  EXPECT_FALSE(cache->IsMissing(nullptr, 32));
  EXPECT_EQ(cache->GetThumbnail(nullptr, 32), nullptr);

  PixMap* small = cache->GetThumbnail(l, 32);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(cache->GetThumbnail(l, 32), small);
  ASSERT_NE(cache->GetThumbnail(l, 64), nullptr);
  EXPECT_EQ(cache->object_count(), 2u);
  EXPECT_EQ(cache->GetThumbnail(l, 0), nullptr);  // cached all the same
  EXPECT_FALSE(cache->IsMissing(l, 0));
  cache->InvalidateLayer(l);
  EXPECT_TRUE(cache->IsMissing(l, 32));
  EXPECT_TRUE(cache->IsMissing(l, 64));
  EXPECT_EQ(cache->object_count(), 0u);

  EXPECT_EQ(cache->GetDocumentThumbnail(nullptr, 16), nullptr);
  PixMap* whole = cache->GetDocumentThumbnail(doc, 16);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(pixel(whole, 0, 0) & 0xFFFFFF, 0x112233u);
  ASSERT_NE(cache->GetThumbnail(doc, 16), nullptr);  // the canvas's own pixels
  EXPECT_EQ(pixel(cache->GetThumbnail(doc, 16), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  cache->InvalidateAll();
  EXPECT_EQ(cache->object_count(), 0u);

  // A layer that dies takes its thumbnails along: a new layer at its
  // address starts without any.
  layer* gone = Layer(doc, 0, 0, 40, 40, 0);
  ASSERT_NE(cache->GetThumbnail(gone, 32), nullptr);
  unlink_floater(gone);
  release_cruiser(gone);
  EXPECT_EQ(cache->object_count(), 0u);
  EXPECT_TRUE(cache->IsMissing(gone, 32));
}

// Which thumbnails a change drops: the document's always; then those of
// the layer whose mask is edited, else the selected top-level layers, else
// the canvas. Clearing the flag drops nothing.
TEST_F(ThumbnailTest, MarkingAChangeDropsOnlyWhatItMadeStale) {
  canvas* doc = Doc(20, 20, 0xFFFFFF);
  LayerThumbnailCache* cache = thumbnail_cache_of(doc);
  layer* a = Layer(doc, 0, 0, 20, 20, 0, true);
  layer* b = Layer(doc, 0, 0, 20, 20, 0, true);
  cruiser_group* group = add_group(doc, "g", true, true);
  layer* inner = Layer(doc, 0, 0, 20, 20, 0, true);
  unlink_floater(inner);
  append_child(group, inner);
  doc->current_floater = a;
  const auto fill = [&] {
    for (cruiser* f : std::vector<cruiser*>{a, b, inner, doc}) cache->GetThumbnail(f, 16);
    cache->GetDocumentThumbnail(doc, 16);
  };
  const auto missing = [&] {
    std::vector<bool> out;
    for (cruiser* f : std::vector<cruiser*>{a, b, inner, doc})
      out.push_back(cache->IsMissing(f, 16));
    return out;
  };

  fill();
  reset_thumbnail_refresh_for_tests();
  MarkDocumentChanged(doc, true);
  EXPECT_EQ(missing(), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(cache->object_count(), 2u);  // the document's thumbnail went too
  EXPECT_EQ(thumbnail_refresh_pending().refresh, 1);

  // A layer mask being edited: only its layer, whatever else is selected.
  fill();
  ASSERT_TRUE(create_layer_mask(b, QDRect{0, 0, 20, 20}, QDRect{0, 0, 20, 20}, 255));
  ASSERT_TRUE(new_first_channel(doc, TVXStringUTF8("RGB")));
  channel_entry* entry =
      new_channel_entry(doc, b, kChannelLayerMask, TVXStringUTF8("mask"), b->mask_entry);
  ASSERT_NE(entry, nullptr);
  select_channel(doc, entry);
  MarkDocumentChanged(doc, true);
  EXPECT_EQ(missing(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(cache->object_count(), 3u);

  // No current layer: the canvas's.
  fill();
  doc->channel_selection->selected = nullptr;
  doc->current_floater = nullptr;
  MarkDocumentChanged(doc, true);
  EXPECT_EQ(missing(), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(cache->object_count(), 3u);

  fill();
  reset_thumbnail_refresh_for_tests();
  MarkDocumentChanged(doc, false);
  EXPECT_EQ(cache->object_count(), 5u);
  EXPECT_EQ(thumbnail_refresh_pending().refresh, 0);
  EXPECT_FALSE(DocumentIsChanged(doc));
  cache->InvalidateAll();
}

}  // namespace
