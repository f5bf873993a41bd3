#include "platform/os/colour_profiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bw::platform::ColourProfile;
using bw::platform::ColourTransform;
using bw::platform::RenderingIntent;

TEST(ColourProfiles, IdenticalSpacesKeepPixelsAndTopBytes) {
  auto a = ColourProfile::StandardRGB();
  auto b = ColourProfile::StandardRGB();
  ASSERT_TRUE(a && b);
  auto t = ColourTransform::Create(*a, *b, RenderingIntent::kPerceptual);
  ASSERT_TRUE(t);
  uint32_t px[3] = {0x7F102030, 0xFF000000, 0x00FFFFFF};
  t->ApplyToPixels(px, sizeof px, 1);
  EXPECT_EQ(px[0], 0x7F102030u);
  EXPECT_EQ(px[1], 0xFF000000u);
  EXPECT_EQ(px[2], 0x00FFFFFFu);
}

TEST(ColourProfiles, GammaChangeMovesMidTonesOnly) {
  auto linear = ColourProfile::GammaRGB(1.0);
  auto gamma = ColourProfile::GammaRGB(2.2);
  auto t = ColourTransform::Create(*linear, *gamma, RenderingIntent::kRelativeColorimetric);
  ASSERT_TRUE(t);
  const uint32_t mid = t->ApplyToPixel(0x40808080);
  EXPECT_EQ(mid >> 24, 0x40u);
  EXPECT_GT(mid & 0xFF, 0x80u);
  EXPECT_EQ(t->ApplyToPixel(0x00000000) & 0xFFFFFF, 0u);
}

TEST(ColourProfiles, BadDataGivesNoProfile) {
  const char junk[] = "not a profile at all";
  EXPECT_EQ(ColourProfile::FromMemory(junk, sizeof junk), nullptr);
  EXPECT_EQ(ColourProfile::FromMemory(nullptr, 0), nullptr);
  EXPECT_EQ(ColourProfile::FromFile("/nonexistent/profile.icc"), nullptr);
  auto srgb = ColourProfile::StandardRGB();
  std::string bytes;
  ASSERT_TRUE(srgb->Save(&bytes));
  auto again = ColourProfile::FromMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Description().empty());
}

// The matrix-shaper tables against the colour engine's own transform.
namespace tables {

using bw::platform::set_colour_tables_enabled;

std::unique_ptr<ColourProfile> Reloaded(cmsHPROFILE h) {
  cmsUInt32Number n = 0;
  std::string bytes;
  if (h != nullptr && cmsSaveProfileToMem(h, nullptr, &n) && n > 0) {
    bytes.resize(n);
    cmsSaveProfileToMem(h, bytes.data(), &n);
  }
  if (h != nullptr) cmsCloseProfile(h);
  return ColourProfile::FromMemory(bytes.data(), bytes.size());
}

struct Space {
  const char* name;
  int primaries;  // spaces of the same primaries and white share a number
  std::unique_ptr<ColourProfile> (*make)();
};

cmsHPROFILE RgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* r,
                       cmsToneCurve* g, cmsToneCurve* b) {
  cmsToneCurve* curves[3] = {r, g, b};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(r);
  if (g != r) cmsFreeToneCurve(g);
  if (b != r && b != g) cmsFreeToneCurve(b);
  return h;
}

cmsCIExyY D65() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  return white;
}
constexpr cmsCIExyYTRIPLE kStandardPrimaries = {
    {0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kWidePrimaries = {
    {0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};

// Standard RGB as a 1,024-entry table rather than its formula.
cmsToneCurve* TabulatedStandardCurve() {
  std::vector<cmsUInt16Number> table(1024);
  for (size_t i = 0; i < table.size(); ++i) {
    const double x = double(i) / 1023.0;
    const double y = x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    table[i] = cmsUInt16Number(std::floor(y * 65535.0 + 0.5));
  }
  return cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
}

const Space kSpaces[] = {
    {"standard", 0, [] { return ColourProfile::StandardRGB(); }},
    {"gamma 1.8, saved", 1,
     [] {
       std::string bytes;
       ColourProfile::GammaRGB(1.8)->Save(&bytes);
       return ColourProfile::FromMemory(bytes.data(), bytes.size());
     }},
    {"wide gamut 2.2", 2,
     [] {
       cmsToneCurve* c = cmsBuildGamma(nullptr, 2.2);
       return Reloaded(RgbProfile(D65(), kWidePrimaries, c, c, c));
     }},
    {"wide, a curve a channel", 2,
     [] {
       return Reloaded(RgbProfile(D65(), kWidePrimaries, cmsBuildGamma(nullptr, 1.8),
                                  cmsBuildGamma(nullptr, 2.0), cmsBuildGamma(nullptr, 2.4)));
     }},
    {"D50 white, very wide", 3,
     [] {
       const cmsCIExyY d50 = {0.3457, 0.3585, 1.0};
       const cmsCIExyYTRIPLE primaries = {
           {0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
       cmsToneCurve* c = cmsBuildGamma(nullptr, 1.8);
       return Reloaded(RgbProfile(d50, primaries, c, c, c));
     }},
    {"standard, tabulated", 1,
     [] {
       cmsToneCurve* c = TabulatedStandardCurve();
       return Reloaded(RgbProfile(D65(), kStandardPrimaries, c, c, c));
     }},
};

// Every third code of each channel and the top one, with a top byte that
// differs from word to word.
std::vector<uint32_t> Grid() {
  std::vector<int> codes;
  for (int c = 0; c < 256; c += 3) codes.push_back(c);
  codes.push_back(255);
  std::vector<uint32_t> words;
  for (int r : codes)
    for (int g : codes)
      for (int b : codes)
        words.push_back(uint32_t(r << 8 | g << 16 | b << 24) | uint32_t((r + 7 * b) & 0xFF));
  return words;
}

// The largest difference of a channel between two lists of words.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                      size_t* differing) {
  int largest = 0;
  *differing = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++*differing;
    for (int shift = 0; shift < 32; shift += 8)
      largest =
          std::max(largest, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  }
  return largest;
}

// Between two matrix-shaper spaces the tables give the engine's words over
// the grid: exactly where the joined matrix is not the identity; where it is
// (the same primaries and white), the engine joins the two curves its own
// way and a code may land one apart, never more. Both entries: the matching
// one (A, R, G, B in memory) and the in-place conversion (B, G, R, A), the
// top byte carried by both.
TEST(ColourTables, MatchTheEngineBetweenMatrixShaperSpaces) {
  const std::vector<uint32_t> grid = Grid();
  for (const Space& from : kSpaces) {
    for (const Space& to : kSpaces) {
      auto source = from.make();
      auto target = to.make();
      ASSERT_TRUE(source && target) << from.name << " to " << to.name;
      cmsHPROFILE s = static_cast<cmsHPROFILE>(source->handle());
      cmsHPROFILE t = static_cast<cmsHPROFILE>(target->handle());
      for (auto intent : {RenderingIntent::kPerceptual, RenderingIntent::kRelativeColorimetric}) {
        SCOPED_TRACE(std::string(from.name) + " to " + to.name + ", intent " +
                     std::to_string(int(intent)));
        auto matching = ColourTransform::CreateMatching(*source, *target, intent);
        auto converting = ColourTransform::Create(*source, *target, intent);
        ASSERT_TRUE(matching && converting);
        EXPECT_TRUE(matching->MatchesThroughTables());
        EXPECT_TRUE(converting->MatchesThroughTables());
        cmsHTRANSFORM engine_matching =
            cmsCreateTransform(s, TYPE_ARGB_8, t, TYPE_ARGB_8, cmsUInt32Number(intent),
                               cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
        cmsHTRANSFORM engine_converting =
            cmsCreateTransform(s, TYPE_BGRA_8, t, TYPE_BGRA_8, cmsUInt32Number(intent),
                               cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
        ASSERT_TRUE(engine_matching && engine_converting);
        std::vector<uint32_t> want(grid.size()), got(grid.size());
        cmsDoTransform(engine_matching, grid.data(), want.data(), cmsUInt32Number(grid.size()));
        matching->Match(grid.data(), got.data(), grid.size());
        std::vector<uint32_t> want_in_place = grid, got_in_place = grid;
        cmsDoTransform(engine_converting, want_in_place.data(), want_in_place.data(),
                       cmsUInt32Number(grid.size()));
        converting->ApplyToPixels(got_in_place.data(), got_in_place.size() * 4, 1);
        cmsDeleteTransform(engine_matching);
        cmsDeleteTransform(engine_converting);

        const int allowed = from.primaries == to.primaries ? 1 : 0;
        size_t differing = 0;
        EXPECT_LE(LargestDifference(got, want, &differing), allowed) << differing << " words";
        EXPECT_LE(LargestDifference(got_in_place, want_in_place, &differing), allowed)
            << differing << " words";
      }
    }
  }
}

// A transform goes through the engine for what the tables leave out:
// absolute colorimetry, a proof, an RGB profile that carries
// lookup tables (which the engine takes over its matrix), and while the
// tables are turned off.
TEST(ColourTables, TheEngineMatchesWhatTheTablesLeaveOut) {
  auto standard = ColourProfile::StandardRGB();
  auto gamma = ColourProfile::GammaRGB(1.8);
  ASSERT_TRUE(standard && gamma);
  EXPECT_TRUE(ColourTransform::CreateMatching(*gamma, *standard, RenderingIntent::kPerceptual)
                  ->MatchesThroughTables());
  EXPECT_FALSE(
      ColourTransform::CreateMatching(*gamma, *standard, RenderingIntent::kAbsoluteColorimetric)
          ->MatchesThroughTables());
  EXPECT_FALSE(
      ColourTransform::CreateMatching(*gamma, *standard, RenderingIntent::kPerceptual, gamma.get())
          ->MatchesThroughTables());

  // An RGB profile with curves, colorants and a perceptual table that
  // inverts every channel: the engine follows the table.
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
  const cmsUInt16Number inverted[] = {65535, 0};
  cmsToneCurve* invert = cmsBuildTabulatedToneCurve16(nullptr, 2, inverted);
  cmsToneCurve* curves[3] = {invert, invert, invert};
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
  cmsWriteTag(h, cmsSigAToB0Tag, table);
  cmsPipelineFree(table);
  cmsFreeToneCurve(invert);
  auto with_table = Reloaded(h);
  ASSERT_TRUE(with_table);
  auto through_table =
      ColourTransform::Create(*with_table, *standard, RenderingIntent::kPerceptual);
  ASSERT_TRUE(through_table);
  EXPECT_FALSE(through_table->MatchesThroughTables());
  EXPECT_EQ(through_table->ApplyToPixel(0x40000000), 0x40FFFFFFu);

  set_colour_tables_enabled(false);
  EXPECT_FALSE(ColourTransform::CreateMatching(*gamma, *standard, RenderingIntent::kPerceptual)
                   ->MatchesThroughTables());
  bw::platform::reset_colour_profiles_for_tests();
  EXPECT_TRUE(ColourTransform::CreateMatching(*gamma, *standard, RenderingIntent::kPerceptual)
                  ->MatchesThroughTables());
}

}  // namespace tables

}  // namespace
