// The video-legal limiter: neutral colours pass, saturated ones are darkened
// by one factor for every channel, the NTSC and PAL limits differ, any mode
// but PAL is NTSC, and without tables nothing is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/effects/dialogs/VideoLegal.h"

namespace video_legal_test {
namespace {

using namespace bw::effectsdialogs;

class VideoLegalTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_video_legal_for_tests(); }
  static std::vector<uint32_t> Limit(const std::vector<uint32_t>& in) {
    std::vector<uint32_t> out(in.size(), 0xDEADBEEFu);
    limit_video_legal_row(in.data(), out.data(), int16_t(in.size()));
    return out;
  }
};

TEST_F(VideoLegalTest, NeutralColoursPassAndSaturatedOnesKeepTheirChannelRatios) {
  ASSERT_TRUE(alloc_video_legal_tables());
  for (int16_t mode : {kVideoLegalNtsc, kVideoLegalPal}) {
    build_video_legal_tables(mode);
    const std::vector<uint32_t> neutral = {0x00000000u, 0x7F808080u, 0xFFFFFFFFu, 0x00404040u};
    EXPECT_EQ(Limit(neutral), neutral) << mode;
  }
  build_video_legal_tables(kVideoLegalNtsc);
  struct Case {
    const char* what;
    uint32_t in;
  };
  // Red passes the chroma limit; yellow the composite limit near the top.
  for (const Case& c :
       {Case{"red", 0x12FF0000u}, Case{"yellow", 0x34FFFF00u}, Case{"magenta", 0x00FF00FFu}}) {
    const uint32_t out = Limit({c.in})[0];
    EXPECT_EQ(out >> 24, c.in >> 24) << c.what;
    const int r = int(c.in >> 16 & 0xFF), g = int(c.in >> 8 & 0xFF), b = int(c.in & 0xFF);
    const int r2 = int(out >> 16 & 0xFF), g2 = int(out >> 8 & 0xFF), b2 = int(out & 0xFF);
    EXPECT_LT(r2, r) << c.what;
    EXPECT_GT(r2, r / 2) << c.what;
    // One factor for all three: each channel is its share of red's, to rounding.
    EXPECT_LE(std::abs(g2 * r - g * r2), r) << c.what;
    EXPECT_LE(std::abs(b2 * r - b * r2), r) << c.what;
    // Limited once, it is legal: a second pass leaves it.
    EXPECT_EQ(Limit({out})[0], out) << c.what;
  }
}

TEST_F(VideoLegalTest, AnyModeButPalIsNtscAndTheSystemsDiffer) {
  ASSERT_TRUE(alloc_video_legal_tables());
  const std::vector<uint32_t> colours = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFF00u,
                                         0x00FF00FFu, 0x0000FFFFu, 0x00FF8020u, 0x00808080u};
  build_video_legal_tables(kVideoLegalNtsc);
  const std::vector<uint32_t> ntsc = Limit(colours);
  build_video_legal_tables(3);
  EXPECT_EQ(Limit(colours), ntsc);
  build_video_legal_tables(kVideoLegalPal);
  EXPECT_NE(Limit(colours), ntsc);
  // In place, as the command runs it.
  std::vector<uint32_t> row = colours;
  limit_video_legal_row(row.data(), row.data(), int16_t(row.size()));
  EXPECT_EQ(row, Limit(colours));
}

TEST_F(VideoLegalTest, WithoutTablesTheRowIsLeftAlone) {
  const std::vector<uint32_t> red = {0x00FF0000u};
  EXPECT_EQ(Limit(red)[0], 0xDEADBEEFu);
  build_video_legal_tables(kVideoLegalNtsc);
  EXPECT_FALSE(video_legal_tables_exist());
  ASSERT_TRUE(alloc_video_legal_tables());
  build_video_legal_tables(kVideoLegalNtsc);
  std::vector<uint32_t> out(1, 0xDEADBEEFu);
  limit_video_legal_row(red.data(), out.data(), 0);
  EXPECT_EQ(out[0], 0xDEADBEEFu);
  free_video_legal_tables();
  EXPECT_EQ(Limit(red)[0], 0xDEADBEEFu);
}

// Every colour, with top bytes that vary, through both systems in rows of
// the longest count and in place: the bytes are pinned by a digest, so a
// faster limiter must give exactly these.
TEST_F(VideoLegalTest, EveryColourGivesTheSameBytes) {
  ASSERT_TRUE(alloc_video_legal_tables());
  constexpr int32_t kRow = 32767;
  std::vector<uint32_t> row(kRow);
  for (const auto& [mode, digest] : {std::pair{kVideoLegalNtsc, UINT64_C(16449490459899165449)},
                                     std::pair{kVideoLegalPal, UINT64_C(7327846421689639200)}}) {
    build_video_legal_tables(mode);
    uint64_t hash = UINT64_C(14695981039346656037);
    for (uint32_t first = 0; first < (1u << 24); first += kRow) {
      const auto n = int32_t(std::min<uint32_t>(kRow, (1u << 24) - first));
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t colour = first + uint32_t(i);
        row[size_t(i)] = (colour * 2654435761u) << 24 | colour;
      }
      limit_video_legal_row(row.data(), row.data(), int16_t(n));
      for (int32_t i = 0; i < n; ++i) hash = (hash ^ row[size_t(i)]) * UINT64_C(1099511628211);
    }
    EXPECT_EQ(hash, digest) << mode;
  }
}

TEST(TableIsqrt, TruncatedRootsAndNothingBelowOne) {
  struct Case {
    int32_t x;
    int16_t root;
  };
  for (const Case& c :
       {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{99, 9}, Case{100, 10},
        Case{26822041, 5179}, Case{26822040, 5178}, Case{1073741823, 32767}})
    EXPECT_EQ(table_isqrt(c.x), c.root) << c.x;
}

}  // namespace
}  // namespace video_legal_test
