// Rescaling a paper grain against a double-precision cubic, across the
// wrap, at one and several threads, and its refusals.
#include "app/materials/paper/GrainRescale.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "rip/Tiles.h"

namespace {

std::vector<uint8_t> grain_item(int16_t width, int16_t height, const std::vector<uint8_t>& v) {
  std::vector<uint8_t> item(22 + v.size(), 0);
  item[0] = 2;  // a header byte the rescaled item keeps
  std::memcpy(&item[2], &width, 2);
  std::memcpy(&item[4], &height, 2);
  const int32_t start = 22;
  std::memcpy(&item[18], &start, 4);
  std::copy(v.begin(), v.end(), item.begin() + 22);
  return item;
}

int16_t side(const std::vector<uint8_t>& item, size_t at) {
  int16_t v = 0;
  std::memcpy(&v, &item[at], 2);
  return v;
}

// The same positions and wrap, with exact cubic weights of the same 1/256
// fractions and no intermediate truncation.
std::vector<double> reference(int w, int h, const std::vector<uint8_t>& v, int nw, int nh) {
  auto weights = [](double x, double out[4]) {
    out[0] = -x * (x - 1) * (x - 2) / 6;
    out[1] = (1 + x) * (x - 1) * (x - 2) / 2;
    out[2] = -(1 + x) * x * (x - 2) / 2;
    out[3] = (1 + x) * x * (x - 1) / 6;
  };
  const int64_t hs = (int64_t(w) << 16) / nw, vs = (int64_t(h) << 16) / nh;
  std::vector<double> out(size_t(nw) * size_t(nh));
  for (int y = 0; y < nh; ++y) {
    const int64_t q = y * vs;
    double wy[4];
    weights(double((q >> 8) & 0xFF) / 256, wy);
    for (int x = 0; x < nw; ++x) {
      const int64_t p = x * hs;
      double wx[4];
      weights(double((p >> 8) & 0xFF) / 256, wx);
      double sum = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const int64_t r = ((q >> 16) - 1 + a + h) % h, c = ((p >> 16) - 1 + b + w) % w;
          sum += wy[a] * wx[b] * v[size_t(r * w + c)];
        }
      out[size_t(y) * size_t(nw) + size_t(x)] = std::clamp(sum, 0.0, 255.0);
    }
  }
  return out;
}

TEST(GrainRescale, MatchesTheCubicReferenceAndTilesAcrossTheEdges) {
  std::mt19937 random(3);
  const int w = 23, h = 17;
  std::vector<uint8_t> v(size_t(w * h));
  for (uint8_t& b : v) b = uint8_t(random());
  const std::vector<uint8_t> item = grain_item(w, h, v);
  for (int32_t scale : {0x18000, 0x8000, 0x20000, 0xB333, 0x3A000}) {
    Result<std::vector<uint8_t>> r = rescale_grain(item.data(), item.size(), scale);
    ASSERT_TRUE(r.ok()) << scale;
    const std::vector<uint8_t>& out = r.value();
    const int nw = rescaled_grain_side(w, scale), nh = rescaled_grain_side(h, scale);
    ASSERT_EQ(side(out, 2), nw);
    ASSERT_EQ(side(out, 4), nh);
    ASSERT_EQ(out.size(), 22 + size_t(nw * nh));
    EXPECT_EQ(out[0], 2);
    const std::vector<double> ref = reference(w, h, v, nw, nh);
    for (size_t i = 0; i < ref.size(); ++i)
      ASSERT_NEAR(double(out[22 + i]), ref[i], 1.0) << scale << " at " << i;
  }
  // A grain dark but for its last column: the last column of the doubled
  // grain lies halfway between the last source column and the first, so it
  // blends with the dark wrap instead of staying bright.
  const std::vector<uint8_t> stripe = {0, 0, 0, 255, 0, 0, 0, 255};
  const std::vector<uint8_t> item2 = grain_item(4, 2, stripe);
  Result<std::vector<uint8_t>> r = rescale_grain(item2.data(), item2.size(), 0x20000);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()[22 + 0], 0);
  EXPECT_EQ(r.value()[22 + 6], 255);
  EXPECT_EQ(r.value()[22 + 7], 143);  // 255 x 4608 / 8192, rounded
}

TEST(GrainRescale, SameBytesAtOneAndSeveralThreads) {
  std::mt19937 random(11);
  const int w = 97, h = 61;
  std::vector<uint8_t> v(size_t(w * h));
  for (uint8_t& b : v) b = uint8_t(random());
  const std::vector<uint8_t> item = grain_item(w, h, v);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  Result<std::vector<uint8_t>> one = rescale_grain(item.data(), item.size(), 0x2C000);
  omp_set_num_threads(4);
  Result<std::vector<uint8_t>> four = rescale_grain(item.data(), item.size(), 0x2C000);
  omp_set_num_threads(saved);
  ASSERT_TRUE(one.ok() && four.ok());
  EXPECT_EQ(one.value(), four.value());
}

TEST(GrainRescale, SizesUnchangedTinyOrRefused) {
  const std::vector<uint8_t> item = grain_item(10, 10, std::vector<uint8_t>(100, 90));
  const std::vector<uint8_t> before = item;
  // A scale that keeps both sides has nothing to do.
  for (int32_t scale : {0x10000, 0x10100}) {
    Result<std::vector<uint8_t>> r = rescale_grain(item.data(), item.size(), scale);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty()) << scale;
  }
  // The smallest scale still gives a one-value grain of the same level.
  Result<std::vector<uint8_t>> tiny = rescale_grain(item.data(), item.size(), 1);
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(tiny.value().size(), 23u);
  EXPECT_EQ(tiny.value()[22], 90);

  std::vector<uint8_t> no_rows = item;
  no_rows[4] = no_rows[5] = 0;
  std::vector<uint8_t> past_end = item;
  past_end[18] = 30;
  struct Refused {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t scale;
    VXStatus code;
  };
  const Refused cases[] = {
      {"scale 0", item, 0, kVXErrParameter},
      {"negative scale", item, -0x10000, kVXErrParameter},
      {"side over 32767", grain_item(20000, 1, std::vector<uint8_t>(20000)), 0x20000,
       kVXErrParameter},
      {"header cut", std::vector<uint8_t>(item.begin(), item.begin() + 21), 0x20000,
       kVXErrNoSuchData},
      {"values cut", std::vector<uint8_t>(item.begin(), item.end() - 1), 0x20000, kVXErrNoSuchData},
      {"no rows", no_rows, 0x20000, kVXErrNoSuchData},
      {"values past the end", past_end, 0x20000, kVXErrNoSuchData},
  };
  for (const Refused& c : cases) {
    Result<std::vector<uint8_t>> r = rescale_grain(c.bytes.data(), c.bytes.size(), c.scale);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.status().code, c.code) << c.what;
  }
  EXPECT_EQ(item, before);
}

TEST(GrainRescale, RefusedMemoryIsMessageEleven) {
  TileManager* m = GetTileManager();
  ASSERT_NE(m, nullptr);
  const uint32_t saved = m->max_tiles;
  Tile* held = get_free_tile(m, 0, 0);  // pinned: nothing can be freed
  ASSERT_NE(held, nullptr);
  free_mem(m, INT32_MAX);
  m->max_tiles = m->tile_count.load();
  const std::vector<uint8_t> item = grain_item(4, 4, std::vector<uint8_t>(16, 1));
  Result<std::vector<uint8_t>> r = rescale_grain(item.data(), item.size(), 0x20000);
  m->max_tiles = saved;
  UnlockTile(held);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().message, 11);
  EXPECT_EQ(r.status().code, kVXErrNoMemory);
}

}  // namespace
