// The impasto lighting map: its packed record, the preview helpers and the
// hooks through which the document model reaches it.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "app/document/picture_fixture.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "rip/PicDB.h"

namespace {

class ImpastoMapTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    install_wetmedia_services();
  }
};

TEST(ImpastoMapRecord, PackWritesEveryLightSlotAndUnpacksToEqualFields) {
  ImpastoMap map;
  map.init_lightvec();
  const float dir[3] = {0.3f, 0.4f, 0.866f}, colour[3] = {1.0f, 0.5f, 0.25f};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(map.add_light(0.5f + i, dir, colour, int16_t(4 + i)));
  // A slot beyond the count still goes into the record as the map holds it.
  map.lights[7].brightness = 2.5f;
  map.exposure = 1.25f;
  map.shine = 40;
  std::vector<uint8_t> packed(Renderer::kPackedImpastoBytes + 8, 0xAB);
  pack_emap_impasto(map, packed.data());
  EXPECT_EQ(packed[Renderer::kPackedImpastoBytes], 0xAB);  // 702 bytes, no more
  EXPECT_EQ(packed[4], 3);
  float b7;
  std::memcpy(&b7, &packed[6 + 32 * 7 + 4], 4);
  EXPECT_EQ(b7, 2.5f);

  ImpastoMap back;
  back.unpack_emap_impasto(packed.data());
  EXPECT_EQ(back.light_count, 3);
  EXPECT_EQ(back.exposure, 1.25f);
  EXPECT_EQ(back.shine, 40);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.lights[i].brightness, map.lights[i].brightness) << i;
    EXPECT_EQ(back.lights[i].concentration, map.lights[i].concentration) << i;
    EXPECT_EQ(0, std::memcmp(back.lights[i].direction, map.lights[i].direction, 12)) << i;
  }
}

TEST(ImpastoMapRecord, NewMapsCarryTheDialogDefaults) {
  ImpastoMap map;
  EXPECT_EQ(map.exposure_slider_start, 92682);
  EXPECT_EQ(map.dialog_position[0], 15555);
  EXPECT_EQ(map.preview_gain, 4096);
  EXPECT_EQ(map.sliders[3], 65536);
  EXPECT_EQ(map.show_markers, 1);
  ImpastoMap copy(map);
  copy.selected_light = 3;
  EXPECT_EQ(copy.exposure_slider_start, 92682);
}

TEST(ImpastoPreview, GainMarkersAndSphere) {
  ImpastoMap map;
  map.init_lightvec();
  EXPECT_EQ(impasto_preview_gain(map), 256);  // no table
  const float up[3] = {0.0f, 0.0f, 1.0f}, side[3] = {1.0f, 0.0f, 0.0f};
  const float white[3] = {1.0f, 1.0f, 1.0f}, red[3] = {1.0f, 0.0f, 0.0f};
  ASSERT_TRUE(map.add_light(1.0f, up, white, 1));
  ASSERT_TRUE(map.add_light(1.0f, side, red, 1));
  ASSERT_TRUE(map.rebuild_map());
  const int16_t gain = impasto_preview_gain(map);
  EXPECT_GE(gain, 256);

  const auto markers = light_marker_positions(map, 10, 20, 101, 51);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].h, 10 + 50);  // straight at the viewer: the centre
  EXPECT_EQ(markers[0].v, 20 + 25);
  EXPECT_EQ(markers[0].rect[0], markers[0].v - 5);
  EXPECT_EQ(markers[0].rect[3], markers[0].h + 6);
  EXPECT_EQ(markers[0].colour, 0xFFFFFFu);
  EXPECT_GT(markers[1].h, markers[0].h);  // to the right, at the same height
  EXPECT_EQ(markers[1].v, markers[0].v);
  EXPECT_EQ(markers[1].colour, 0xFF0000u);

  std::vector<uint32_t> px(21 * 21, 0x12345678u);
  render_light_preview(map, px.data(), map.entries, gain, 21, 21);
  EXPECT_EQ(px[0], 0u);             // a corner lies outside the sphere
  EXPECT_NE(px[10 * 21 + 10], 0u);  // the centre is lit
  EXPECT_EQ(px[10 * 21 + 10] >> 24, 0u);
}

// A map's table is built in rows shared among the team: each thread count
// gives the table of one thread, lights, shine and exposure alike; a map
// that reflects the clone source builds it on the calling thread.
TEST_F(ImpastoMapTest, TheLightingTableIsTheSameAtAnyThreadCount) {
  const float dirs[2][3] = {{-0.5f, -0.5f, 0.7f}, {0.8f, 0.1f, 0.3f}};
  const float colours[2][3] = {{1.0f, 0.95f, 0.85f}, {0.2f, 0.4f, 1.0f}};
  canvas* d = Doc(20, 30, 0x336699);
  ASSERT_NE(d, nullptr);
  const int kept = omp_get_max_threads();
  for (const int reflection : {0, 30}) {
    ImpastoMap map;
    map.init_lightvec();
    for (int k = 0; k < 2; ++k)
      ASSERT_TRUE(map.add_light(0.9f, dirs[k], colours[k], int16_t(4 * k + 8)));
    map.shine = 40;
    map.exposure = 1.3f;
    map.reflection = int16_t(reflection);
    picture_globals().clone_source = reflection != 0 ? d : nullptr;
    ImpastoMap alone(map);
    ASSERT_TRUE(alone.compute_map());
    const std::vector<Renderer::emap_entry> want(alone.entries, alone.entries + alone.entry_count);
    for (const int threads : {1, 2, 3, 8}) {
      omp_set_num_threads(threads);
      ImpastoMap shared(map);
      ASSERT_TRUE(rebuild_impasto_lighting(&shared).ok());
      ASSERT_EQ(shared.entry_count, Renderer::kEmapEntryCount);
      for (int i = 0; i < Renderer::kEmapEntryCount; ++i)
        ASSERT_EQ(0, std::memcmp(shared.entries[i].o, want[size_t(i)].o, sizeof want[0].o))
            << "reflection " << reflection << ", " << threads << " threads, entry " << i;
    }
  }
  omp_set_num_threads(kept);
  picture_globals().clone_source = nullptr;
}

TEST_F(ImpastoMapTest, EnsureGivesTheCanvasAMapAndAFlatDepthPlane) {
  canvas* d = Doc(20, 30, 0xFFFFFF);
  ASSERT_NE(d, nullptr);
  const DocumentWetMediaServices& wet = document_wet_media_services();
  ASSERT_NE(wet.ensure_impasto_map, nullptr);
  ASSERT_TRUE(wet.ensure_impasto_map(d).ok());
  ASSERT_NE(d->emap, nullptr);
  ASSERT_TRUE(d->depth_plane.IsValid());
  EXPECT_EQ(GetPictureKind(d->depth_plane.GetPicture()), kPixelInt32);
  EXPECT_EQ(GetPicturePixel(d->depth_plane.GetPicture(), 5, 7), uint32_t(kDepthPlaneFill));
  ImpastoMap* first = d->emap;
  ASSERT_TRUE(wet.ensure_impasto_map(d).ok());
  EXPECT_EQ(d->emap, first);  // kept
  EXPECT_EQ(document_wet_media_services().lighting_map(d), first);
  EXPECT_EQ(wet.impasto_lighting(first), first);

  first->shine = 33;
  Result<ImpastoMap*> copied = wet.copy_impasto_map(first);
  ASSERT_TRUE(copied.ok());
  ImpastoMap* copy = copied.value();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->shine, 33);
  EXPECT_NE(copy->entries, nullptr);
  wet.delete_emap(copy);
}

// The map reflects the clone source, read where (u, v) falls in it; with no
// clone source it reflects black.
TEST_F(ImpastoMapTest, ReflectionSamplesTheCloneSource) {
  canvas* d = Doc(20, 30, 0x336699);
  ASSERT_NE(d, nullptr);
  ImpastoMap map;
  int16_t rgb[3] = {1, 1, 1};
  picture_globals().clone_source = nullptr;
  map.sample_reflection(4096, 4096, rgb);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  picture_globals().clone_source = d;
  for (const auto& [u, v] : {std::pair{0, 0}, std::pair{4096, 4096}, std::pair{8191, 8191}}) {
    map.sample_reflection(u, v, rgb);
    EXPECT_EQ(rgb[0], 0x33) << u;
    EXPECT_EQ(rgb[1], 0x66) << u;
    EXPECT_EQ(rgb[2], 0x99) << u;
  }
  picture_globals().clone_source = nullptr;
}

}  // namespace
