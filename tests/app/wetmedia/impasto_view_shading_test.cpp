// The view's impasto shading through the installed wet-media services: a
// canvas with relief drawn by draw_picture_view against its unshaded view
// and against the exported rows' lighting of the same depth.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/view/EditArea.h"
#include "app/document/view_fixture.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/ImpastoViewShading.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

constexpr int kSide = 64;
constexpr uint32_t kGrey = 0x00808080;
constexpr int32_t kRampSlope = 0x4000;  // a quarter pixel up per pixel across
constexpr int kRampFrom = 20, kRampTo = 40;

struct ImpastoViewFixture {
  canvas* doc = nullptr;
  bw::platform::Surface surface{kSide, kSide};
  EditArea area;
};

// Neutral, then a ramp rising to the right over columns 20..39, then level.
int32_t RampHeight(int x) {
  return Renderer::kNeutralHeight + kRampSlope * (std::clamp(x, kRampFrom, kRampTo) - kRampFrom);
}

class ImpastoViewShadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    begin_view_fixture(200);
    install_wetmedia_services();
    f_.doc = make_view_fixture_canvas(kSide, kGrey, &f_.area, &f_.surface);

    ASSERT_TRUE(ensure_impasto_map(f_.doc).ok());
    std::vector<uint32_t> row(kSide);
    for (int x = 0; x < kSide; ++x) row[size_t(x)] = uint32_t(RampHeight(x));
    for (int y = 0; y < kSide; ++y)
      ASSERT_TRUE(WritePictureRow(f_.doc->depth_plane.GetPicture(), y, 0, kSide, row.data()));
  }
  void TearDown() override {
    delete_impasto_map(f_.doc->emap);
    f_.doc->emap = nullptr;
    end_view_fixture(f_.doc);
  }

  std::vector<uint32_t> Draw(bool impasto_shown) {
    f_.doc->impasto_shown = impasto_shown ? 1 : 0;
    EXPECT_FALSE(draw_picture_view(&f_.area, nullptr, nullptr));
    std::vector<uint32_t> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(f_.surface.pixel(x, y) & 0xFFFFFF);
    return out;
  }
  static uint32_t At(const std::vector<uint32_t>& v, int x, int y) {
    return v[size_t(y * kSide + x)];
  }

  ImpastoViewFixture f_;
};

// The normal the view rows hand to the shading for a slope `g` (raw 8.16
// height difference, left neighbour minus pixel) across and none down.
int32_t ViewNormalAcross(int32_t g, int16_t amount) {
  const float k = float(amount) * kImpastoViewDepthScale / 100.0f;
  const float nx = float(g) * k;
  const float v = nx * nx + 1.0f;
  float r = 1.0f / std::sqrt(v);
  r = 0.5f * r * (3.0f - v * r * r);
  return std::clamp(int32_t(nx * r * 127.0f) * 16, -2047, 2047);
}

TEST_F(ImpastoViewShadingTest, SlopesAreShadedLikeTheExportedRowsAndFlatRegionsKeepTheirColour) {
  const std::vector<uint32_t> plain = Draw(false);
  const std::vector<uint32_t> shaded = Draw(true);
  ASSERT_EQ(At(plain, 30, 30), kGrey);
  // Flat before, level after and the ramp's first column (its left
  // neighbour is level with it): unchanged.
  for (int x : {5, kRampFrom, 50}) EXPECT_EQ(At(shaded, x, 30), kGrey) << x;
  for (int y : {1, 30, 62}) EXPECT_EQ(At(shaded, 30, y), At(shaded, 30, 30)) << y;

  // On the ramp: the map's own shading of the normal the view rows form.
  ImpastoMap* map = f_.doc->emap;
  const int16_t slope[2] = {int16_t(-ViewNormalAcross(-kRampSlope, map->amount)), 0};
  const uint16_t light[3] = {0, 65535, 0};
  const uint16_t colour[3] = {0x80 * 16, 0x80 * 16, 0x80 * 16};
  const uint32_t expected = map->xrender_shade(slope, light, colour);
  EXPECT_NE(expected, kGrey);
  EXPECT_EQ(At(shaded, 30, 30), expected);

  // The exported rows light the same slope to within the view's rounding of
  // the normal, from the same side.
  std::vector<uint32_t> cur(kSide), prev(kSide), row(kSide, kGrey);
  for (int x = 0; x < kSide; ++x) cur[size_t(x)] = prev[size_t(x)] = 0xFF000000u | RampHeight(x);
  Renderer::apply_impasto(map, row.data(), cur.data(), prev.data(), kSide);
  const int view_red = int(At(shaded, 30, 30) >> 16), rows_red = int((row[30] >> 16) & 0xFF);
  EXPECT_GT(rows_red, 0x80);
  EXPECT_LE(std::abs(view_red - rows_red), 2) << view_red << " " << rows_red;
}

// Random heights (with a few flat patches) and random colours.
void FillRandom(canvas* doc, uint32_t seed) {
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<uint32_t> depth(kSide), colour(kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool flat = (x / 8 + y / 8) % 3 == 0;
      depth[size_t(x)] = flat ? uint32_t(Renderer::kNeutralHeight)
                              : uint32_t(Renderer::kNeutralHeight) + (next() >> 12);
      colour[size_t(x)] = x % 5 == 0 ? 0x00204060u : (next() >> 8);
    }
    ASSERT_TRUE(WritePictureRow(doc->depth_plane.GetPicture(), y, 0, kSide, depth.data()));
    ASSERT_TRUE(WritePictureRow(doc->colour_plane.GetPicture(), y, 0, kSide, colour.data()));
  }
}

TEST_F(ImpastoViewShadingTest, TheRowPathAndAnyTeamGiveTheGeneralWalksBytes) {
  FillRandom(f_.doc, 777);
  ImpastoShading sh;
  ASSERT_TRUE(impasto_view_shading(f_.doc, &sh));
  ASSERT_NE(sh.shade_run, nullptr);
  // The view rows alone: ramp and random depth, random colours; the run
  // shading, the per-pixel shading and the general walk agree.
  std::vector<uint32_t> depth(size_t(kSide * kSide));
  for (int y = 0; y < kSide; ++y) {
    ASSERT_TRUE(
        ReadPictureRow(f_.doc->depth_plane.GetPicture(), y, 0, kSide, depth.data() + y * kSide));
    if (y < 16)
      for (int x = 0; x < kSide; ++x) depth[size_t(y * kSide + x)] = uint32_t(RampHeight(x));
  }
  const QDRect br{0, 0, kSide - 1, kSide - 1};
  std::vector<uint32_t> colours(size_t((kSide - 1) * (kSide - 1)));
  uint32_t seed = 99;
  for (uint32_t& c : colours) c = (seed = seed * 1664525u + 1013904223u) >> 8;
  auto shade = [&](bool general, bool run) {
    ImpastoShading s = sh;
    if (!run) s.shade_run = nullptr;
    std::vector<uint32_t> band = colours;
    ViewRowsCall c;
    c.mode = kViewImpasto;
    c.to_picture = f_.doc->view_transform.to_picture;
    c.span = br;
    c.position = view_point_to_picture(f_.doc->view_transform, QDPoint{0, 0});
    c.source = depth.data() + kSide + 1;
    c.row_length = kSide;
    c.source_rows = kSide - 1;
    c.clip = QDRect{0, 0, kSide - 1, kSide - 1};
    c.band = band.data();
    c.band_rect = br;
    c.shading = &s;
    c.general_walk = general;
    EXPECT_TRUE(draw_view_rows(c));
    return band;
  };
  const std::vector<uint32_t> walked = shade(true, false);
  EXPECT_NE(walked, colours);
  EXPECT_EQ(shade(false, true), walked);
  EXPECT_EQ(shade(false, false), walked);

  // The whole view: one thread and any team give the same picture.
  const int team = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<uint32_t> one = Draw(true);
  for (int threads : {2, 3, 4, 8}) {
    omp_set_num_threads(threads);
    EXPECT_EQ(Draw(true), one) << threads << " threads";
  }
  omp_set_num_threads(team);
  EXPECT_NE(one, Draw(false));
}

// The run shading of one normal over pieces of random colours (random top
// bytes too, which the shading drops): before, while and after every
// channel byte has been met, each pixel is the pixel shading's; a level
// surface's too, whose light keeps every colour; under the map's first
// light and under one from the upper left.
TEST_F(ImpastoViewShadingTest, RunShadingGivesThePixelShadingBeforeAndAfterItsTableFills) {
  uint32_t seed = 4242;
  std::vector<uint32_t> colours(5000);
  for (uint32_t& c : colours) c = (seed = seed * 1664525u + 1013904223u);
  for (const bool upper_left : {false, true}) {
    if (upper_left) {
      const float direction[3] = {-0.5f, -0.5f, 0.7f}, colour[3] = {1.0f, 0.95f, 0.85f};
      ASSERT_TRUE(f_.doc->emap->add_light(0.9f, direction, colour, 8));
      ASSERT_TRUE(rebuild_impasto_lighting(f_.doc->emap).ok());
    }
    ImpastoShading sh;
    ASSERT_TRUE(impasto_view_shading(f_.doc, &sh));
    for (const auto& normal :
         {std::pair<int32_t, int32_t>{16 * 37, -16 * 11}, {-16 * 90, 16 * 3}, {0, 0}}) {
      std::vector<uint32_t> run = colours;
      for (const auto& [from, to] : {std::pair<int, int>{0, 100}, {100, 4500}, {4500, 5000}})
        sh.shade_run(sh.map, normal.first, normal.second, sh.light, run.data() + from, to - from);
      for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        const int32_t colour12[3] = {int32_t((c >> 16) & 0xFF) * 16, int32_t((c >> 8) & 0xFF) * 16,
                                     int32_t(c & 0xFF) * 16};
        ASSERT_EQ(run[i], sh.shade(sh.map, normal.first, normal.second, sh.light, colour12))
            << upper_left << " " << normal.first << " " << i;
      }
    }
  }
}

TEST_F(ImpastoViewShadingTest, NoMapOrAnUncomputedMapShowsNoImpasto) {
  const std::vector<uint32_t> plain = Draw(false);
  ImpastoMap* map = f_.doc->emap;
  f_.doc->emap = nullptr;
  EXPECT_EQ(Draw(true), plain);
  ImpastoShading sh;
  EXPECT_FALSE(impasto_view_shading(f_.doc, &sh));
  EXPECT_EQ(sh.shade, nullptr);

  ImpastoMap uncomputed;
  f_.doc->emap = &uncomputed;
  EXPECT_FALSE(impasto_view_shading(f_.doc, &sh));
  EXPECT_EQ(Draw(true), plain);
  f_.doc->emap = map;
  EXPECT_TRUE(impasto_view_shading(f_.doc, &sh));
  EXPECT_EQ(sh.depth_amount, map->amount);
}

}  // namespace
