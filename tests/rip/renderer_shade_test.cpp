#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "rip/Renderer.h"

namespace {

using Renderer::CEmap;

void PutFloat(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

TEST(RendererShade, FlatSurfaceKeepsTheColourUnderPlainDiffuseLight) {
  CEmap map;
  const int16_t flat[2] = {0, 0};
  const uint16_t diffuse[3] = {0, 65535, 0};
  const uint16_t colour[3] = {200 * 16, 100 * 16 + 7, 16};
  EXPECT_EQ(map.xrender_shade(flat, diffuse, colour), 0xC86401u);
  const uint16_t half[3] = {0, 32768, 0};
  EXPECT_EQ(map.xrender_shade(flat, half, colour), 0x643200u | 0x01u);
}

TEST(RendererShade, SlopesAwayFromTheLightAreDarkerAndShineBrightens) {
  CEmap map;
  map.set_light(-1.0, -1.0, 2.0);
  const uint16_t diffuse[3] = {0, 65535, 0};
  const uint16_t grey[3] = {128 * 16, 128 * 16, 128 * 16};
  const int16_t towards[2] = {2047, 2047}, away[2] = {-2047, -2047}, huge[2] = {-30000, -30000};
  const uint32_t lit = map.xrender_shade(towards, diffuse, grey);
  const uint32_t dark = map.xrender_shade(away, diffuse, grey);
  EXPECT_GT(lit & 0xFF, 128u);
  EXPECT_LT(dark & 0xFF, 128u);
  EXPECT_EQ(map.xrender_shade(huge, diffuse, grey), dark);  // slopes are clamped
  const uint16_t shiny[3] = {0, 65535, 65535};
  EXPECT_GT(map.xrender_shade(towards, shiny, grey) & 0xFF, lit & 0xFF);
}

// The colour step rounds each channel half away from zero and holds it to
// 0..255, exactly as std::round would, at halves and at the ends.
TEST(RendererShade, LitColoursRoundLikeTheLibrary) {
  const double gains[] = {0.0, 0.25, 0.5, 1.0, 1.03125, 1.7, 2.0 / 3.0, 7.5, 1e12};
  const double shines[] = {0.0, 0.5, 0.49999999999999994, 3.25, 300.0};
  for (double gain : gains)
    for (double shine : shines)
      for (int c = 0; c < 4096; c += 7) {
        const uint16_t colour[3] = {uint16_t(c), uint16_t(4095 - c), 16};
        uint32_t expected = 0;
        for (int k = 0; k < 3; ++k) {
          const double x = std::round(colour[k] / 16.0 * gain + shine);
          expected |= uint32_t(std::clamp(x, 0.0, 255.0)) << (16 - 8 * k);
        }
        ASSERT_EQ(CEmap::xrender_colour({gain, shine}, colour), expected)
            << gain << " " << shine << " " << c;
      }
}

TEST(RendererShade, PackedLightingRoundTrips) {
  std::vector<uint8_t> rec(Renderer::kPackedImpastoBytes, 0);
  rec[4] = 3;  // three lights
  uint8_t* second = &rec[6 + 32];
  second[0] = 1;  // the first light with its flag set
  PutFloat(second + 8, 1.0f);
  PutFloat(second + 12, 0.0f);
  PutFloat(second + 16, 1.0f);
  rec[666] = 50;  // relief 0.5
  rec[700] = 0;
  CEmap a;
  a.unpack_emap_impasto(rec.data());
  std::vector<uint8_t> back(Renderer::kPackedImpastoBytes, 0xEE);
  a.pack_emap_impasto(back.data());
  EXPECT_EQ(back, rec);
  // Settings changed after reading are what is packed; the rest is kept.
  CEmap edited;
  edited.unpack_emap_impasto(rec.data());
  edited.amount = 75;
  edited.lights[2].brightness = 0.5f;
  edited.shine = 30;
  edited.pack_emap_impasto(back.data());
  CEmap reread;
  reread.unpack_emap_impasto(back.data());
  EXPECT_EQ(reread.amount, 75);
  EXPECT_EQ(reread.lights[2].brightness, 0.5f);
  EXPECT_EQ(reread.shine, 30);
  EXPECT_EQ(reread.lights[1].flag, 1);
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 678, back.end()),
            std::vector<uint8_t>(rec.begin() + 678, rec.end()));

  // The light now comes from +x: a slope rising to the right faces away.
  const uint16_t diffuse[3] = {0, 65535, 0};
  const uint16_t grey[3] = {128 * 16, 128 * 16, 128 * 16};
  const int16_t up_right[2] = {2047, 0}, up_left[2] = {-2047, 0};
  EXPECT_LT(a.xrender_shade(up_right, diffuse, grey) & 0xFF,
            a.xrender_shade(up_left, diffuse, grey) & 0xFF);

  // A fresh map packs its own light, which another map then shades alike.
  CEmap fresh, copy;
  fresh.pack_emap_impasto(back.data());
  copy.unpack_emap_impasto(back.data());
  EXPECT_EQ(copy.xrender_shade(up_right, diffuse, grey),
            fresh.xrender_shade(up_right, diffuse, grey));
}

// Shading maps: golden entries of small inputs.
TEST(RendererMap, OneWhiteLightFromAbove) {
  CEmap map;
  map.init_lightvec();
  const float above[3] = {0, 0, 1}, white[3] = {1, 1, 1}, orange[3] = {1, 0.5f, 0};
  ASSERT_TRUE(map.add_light(1.0f, above, white, 1));
  ASSERT_TRUE(map.rebuild_map());
  ASSERT_EQ(map.entry_count, Renderer::kEmapEntryCount);
  int16_t out[4];
  const int16_t facing[2] = {0, 0}, edge[2] = {-4096, 0};
  CEmap::get_emap(map.entries, facing, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{819, 4095, 4095, 4095}));
  CEmap::get_emap(map.entries, edge, out);
  EXPECT_EQ(out[0], 819);  // the shared term does not depend on the normal
  EXPECT_LT(out[1], 800);  // a normal lying flat sees the light from the side

  map.lights[0].colour[1] = orange[1];
  map.lights[0].colour[2] = orange[2];
  map.shine = 100;
  map.lights[0].concentration = 8;
  ASSERT_TRUE(map.compute_map());
  CEmap::get_emap(map.entries, facing, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{819, 8183, 4092, 0}));
  CEmap::get_emap(nullptr, facing, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{0, 0, 0, 0}));
}

// Without a lit light every entry is the shared term alone, under any
// exposure and whether the lights are missing or switched off; reflecting a
// picture the channels still take it, normal by normal.
TEST(RendererMap, WithoutALitLightOnlyTheSharedTermAndTheReflectionLight) {
  const float above[3] = {0, 0, 1}, white[3] = {1, 1, 1};
  for (const float exposure : {1.0f, 2.5f, 20.0f}) {
    for (const bool switched_off : {false, true}) {
      CEmap map;
      map.init_lightvec();
      map.exposure = exposure;
      if (switched_off) {
        ASSERT_TRUE(map.add_light(1.0f, above, white, 8));
        map.lights[0].flag = 0;
      }
      ASSERT_TRUE(map.compute_map());
      ASSERT_EQ(map.entry_count, Renderer::kEmapEntryCount);
      const auto shared = int16_t(std::lround(std::min(exposure, 8.0f) * 0.2 * 4096.0));
      for (int i = 0; i < Renderer::kEmapEntryCount; ++i)
        ASSERT_EQ(std::vector<int16_t>(map.entries[i].o, map.entries[i].o + 4),
                  (std::vector<int16_t>{shared, 0, 0, 0}))
            << exposure << " " << switched_off << " " << i;
    }
  }
  class Gradient : public CEmap {
   public:
    void sample_reflection(int32_t u, int32_t, int16_t rgb[3]) override {
      rgb[0] = rgb[1] = rgb[2] = int16_t(u * 255 / 8192);
    }
  } reflecting;
  reflecting.init_lightvec();
  reflecting.reflection = 50;
  ASSERT_TRUE(reflecting.compute_map());
  const int16_t left[2] = {-4000, 0}, right[2] = {4000, 0};
  int16_t a[4], b[4];
  CEmap::get_emap(reflecting.entries, left, a);
  CEmap::get_emap(reflecting.entries, right, b);
  EXPECT_EQ(a[0], 819);
  EXPECT_EQ(b[0], 819);
  EXPECT_LT(a[1], b[1]);
  EXPECT_GT(b[1], 1900);  // half of nearly full red
}

TEST(RendererMap, LightsAreBoundedAndCorruptCountsRefused) {
  CEmap map;
  map.init_lightvec();
  const float up[3] = {0, 0, 1}, none[3] = {0, 0, 0}, white[3] = {1, 1, 1};
  EXPECT_FALSE(map.add_light(1.0f, none, white, 1));
  for (int i = 0; i < Renderer::kMaxEmapLights; ++i) EXPECT_TRUE(map.add_light(1, up, white, 1));
  EXPECT_FALSE(map.add_light(1.0f, up, white, 1));
  EXPECT_TRUE(map.compute_map());
  map.light_count = 21;
  EXPECT_FALSE(map.compute_map());
  map.light_count = -1;
  EXPECT_FALSE(map.rebuild_map());
}

class RedPicture : public CEmap {
 public:
  void sample_reflection(int32_t u, int32_t v, int16_t rgb[3]) override {
    EXPECT_TRUE(u >= 0 && u <= 8192 && v >= 0 && v <= 8192);
    rgb[0] = 255;
    rgb[1] = rgb[2] = 0;
  }
};

TEST(RendererMap, ReflectionGoesThroughTheOverriddenSampler) {
  RedPicture map;
  map.init_lightvec();
  map.reflection = 50;
  ASSERT_TRUE(map.rebuild_map());
  int16_t out[4];
  const int16_t facing[2] = {0, 0};
  CEmap::get_emap(map.entries, facing, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{819, 2048, 0, 0}));
  // A copy owns its own table.
  CEmap copy(map);
  ASSERT_NE(copy.entries, map.entries);
  EXPECT_TRUE(std::equal(copy.entries, copy.entries + copy.entry_count, map.entries,
                         [](const Renderer::emap_entry& a, const Renderer::emap_entry& b) {
                           return std::equal(a.o, a.o + 4, b.o);
                         }));
}

TEST(RendererShade, LightRecordReadsAsTheThreeLightValues) {
  CEmap map;
  const uint16_t grey[3] = {128 * 16, 128 * 16, 128 * 16};
  uint8_t record[Renderer::kPhotvecentBytes];
  Renderer::make_photvecent(0.3f, 0.7f, 0.0f, record);
  EXPECT_EQ(record[44], Renderer::kPhotvecentVersion);
  const uint16_t values[3] = {19661, 45875, 0};
  for (const int16_t n : {int16_t(0), int16_t(900), int16_t(-1500)}) {
    const int16_t normal[2] = {n, int16_t(-n / 2)};
    EXPECT_EQ(map.xrender_shade(normal, record, grey), map.xrender_shade(normal, values, grey))
        << n;
  }
  // Weights that are not numbers fall back to their 4.12 forms (1229, 2867).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(record, &nan, 4);
  std::memcpy(record + 4, &nan, 4);
  const int16_t flat[2] = {0, 0};
  const uint16_t fixed[3] = {19668, 45869, 0};
  EXPECT_EQ(map.xrender_shade(flat, record, grey), map.xrender_shade(flat, fixed, grey));
}

// A map whose fields were set and rebuilt (as a played lighting command
// does) lights rows as the same map read back from its packed record (as a
// document opened again does): the relief follows the amount either way.
TEST(RendererMap, RebuiltFieldsShadeAsTheirPackedRecordReadBack) {
  CEmap set;
  set.init_lightvec();
  const float direction[3] = {-0.5f, -0.5f, 0.7f}, colour[3] = {1.0f, 0.95f, 0.85f};
  ASSERT_TRUE(set.add_light(0.9f, direction, colour, 8));
  set.amount = 120;
  set.shine = 40;
  ASSERT_TRUE(set.compute_map());
  std::vector<uint8_t> packed(Renderer::kPackedImpastoBytes, 0);
  set.pack_emap_impasto(packed.data());
  CEmap read;
  read.unpack_emap_impasto(packed.data());
  ASSERT_TRUE(read.compute_map());
  EXPECT_EQ(set.light().relief, 1.2);
  EXPECT_EQ(read.light().relief, set.light().relief);
  // A ridge's rows: heights rising and falling across, the row above lower.
  std::vector<uint32_t> cur(64), prev(64);
  for (int i = 0; i < 64; ++i) {
    cur[size_t(i)] = 0xFF000000u | uint32_t(0x080000 + 0x900 * (i < 32 ? i : 63 - i));
    prev[size_t(i)] = 0xFF000000u | uint32_t(0x080000 + 0x500 * (i < 32 ? i : 63 - i));
  }
  std::vector<uint32_t> a(64, 0x00BA9040u), b = a;
  Renderer::apply_impasto(&set, a.data(), cur.data(), prev.data(), 64);
  Renderer::apply_impasto(&read, b.data(), cur.data(), prev.data(), 64);
  EXPECT_EQ(a, b);
}

TEST(RendererMap, UnpackedLightingFillsTheFields) {
  std::vector<uint8_t> rec(Renderer::kPackedImpastoBytes, 0);
  rec[4] = 2;
  uint8_t* light = &rec[6 + 32];
  light[0] = 1;
  light[2] = 7;
  PutFloat(light + 4, 0.5f);
  PutFloat(light + 16, 1.0f);
  PutFloat(light + 20, 1.0f);
  PutFloat(&rec[646], 1.5f);
  rec[670] = 30;
  rec[676] = 40;
  CEmap map;
  map.unpack_emap_impasto(rec.data());
  EXPECT_EQ(map.light_count, 2);
  EXPECT_EQ(map.lights[1].flag, 1);
  EXPECT_EQ(map.lights[1].concentration, 7);
  EXPECT_EQ(map.lights[1].brightness, 0.5f);
  EXPECT_EQ(map.lights[1].direction[2], 1.0f);
  EXPECT_EQ(map.lights[1].colour[0], 1.0f);
  EXPECT_EQ(map.exposure, 1.5f);
  EXPECT_EQ(map.shine, 30);
  EXPECT_EQ(map.reflection, 40);
}

}  // namespace
