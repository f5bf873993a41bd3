#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/renderer.h"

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

}  // namespace
