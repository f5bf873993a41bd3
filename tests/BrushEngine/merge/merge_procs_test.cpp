#include "BrushEngine/merge/MergeProcs.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "rip/Renderer.h"

namespace {

using enginetest::FakeHost;

class MergeProcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    host_.Install();
    s_ = &host_.dab;
    store_dab_opacity(s_, 65536);
    store_dab_grain(s_, 65536);
    s_->plane_stride = 1;
    s_->density_table = Renderer::getAbsorptionTable();
    s_->absorption_table = Renderer::getDensityTable();
  }
  void TearDown() override { enginetest::ResetEngine(); }
  // One pixel run of a channel byte.
  uint8_t Run1(merge_proc_t proc, uint16_t mode, uint8_t d, uint8_t c, uint8_t t = 0,
               uint8_t g = 0) {
    EnginePixel mask = EnginePixel(t) << 24;
    merge_run run;
    run.mode = mode;
    run.count = 1;
    run.destination = &d;
    run.coverage = &c;
    run.grain = &g;
    run.mask_pixels = &mask;
    proc(&run, s_);
    return d;
  }
  FakeHost host_;
  dab_state* s_ = nullptr;
};

TEST_F(MergeProcsTest, FullOpacityAndCoverageLandExactlyOnPaint) {
  for (merge_proc_t proc : {channel_merge_opacity, channel_merge_flat}) {
    for (int p = 0; p < 256; ++p) {
      s_->dab_colour = uint32_t(p);
      for (int d = 0; d < 256; ++d)
        ASSERT_EQ(Run1(proc, kMaskNone, uint8_t(d), 255), p) << d << "," << p;
    }
  }
}

TEST_F(MergeProcsTest, MaskBytesThatGiveNoWeightChangeNothing) {
  const merge_proc_t procs[] = {channel_merge_flat,
                                channel_merge_opacity,
                                channel_merge_subtractive,
                                channel_merge_grain_opacity,
                                channel_merge_grain_subtractive,
                                channel_merge_grain_threshold,
                                channel_merge_grain_bandpass,
                                channel_merge_grain_bandpass_subtractive,
                                channel_merge_bandpass_subtractive,
                                channel_merge_eraser,
                                channel_merge_grain_threshold_subtractive,
                                channel_merge_linoleum};
  s_->dab_colour = 0;
  for (merge_proc_t proc : procs) {
    for (int d : {0, 77, 200, 255}) {
      EXPECT_EQ(Run1(proc, kMaskInverted, uint8_t(d), 255, 255, 0), d);  // T = 255
      EXPECT_EQ(Run1(proc, kMaskSelection, uint8_t(d), 255, 0, 0), d);   // T = 0
      EXPECT_EQ(Run1(proc, kMaskNone, uint8_t(d), 0, 0, 0), d);          // coverage 0
      EXPECT_EQ(Run1(proc, 4, uint8_t(d), 255, 0, 0), d);                // no such mode
    }
  }
}

TEST_F(MergeProcsTest, ChannelMergeCases) {
  s_->dab_colour = 10;
  // Threshold writes P exactly where the grain is under the threshold.
  EXPECT_EQ(Run1(channel_merge_grain_threshold, kMaskNone, 200, 255, 0, 100), 10);
  store_dab_grain(s_, 2048);  // threshold (G16 x 255) >> 13 = 63
  EXPECT_EQ(Run1(channel_merge_grain_threshold, kMaskNone, 200, 255, 0, 100), 200);
  // Eraser moves toward 255; linoleum keeps the larger.
  EXPECT_EQ(Run1(channel_merge_eraser, kMaskNone, 0, 255), 255);
  EXPECT_EQ(Run1(channel_merge_linoleum, kMaskNone, 100, 255), 255);
  EXPECT_EQ(Run1(channel_merge_linoleum, kMaskNone, 100, 50), 100);
  // Subtractive darkens toward the paint, never past it in one pass at
  // full strength from white.
  s_->dab_colour = 128;
  const uint8_t once = Run1(channel_merge_subtractive, kMaskNone, 255, 255);
  EXPECT_LT(once, 255);
  EXPECT_GE(once, 120);
  // Strides: the mask byte of a Pixel.
  s_->plane_stride = 4;
  uint32_t pixels[3] = {0x00112233, 0x00112233, 0x00112233};
  uint8_t cov[3] = {255, 0, 255};
  merge_run run;
  run.mode = kMaskNone;
  run.count = 3;
  run.destination = reinterpret_cast<uint8_t*>(pixels) + 3;
  run.coverage = cov;
  s_->dab_colour = 0xFF;
  channel_merge_flat(&run, s_);
  EXPECT_EQ(pixels[0], 0xFF112233u);
  EXPECT_EQ(pixels[1], 0x00112233u);
  EXPECT_EQ(pixels[2], 0xFF112233u);
}

TEST_F(MergeProcsTest, RampIndexStaysInsideTheTables) {
  // A ramp table whose entries step far beyond the absorption table: the
  // index is held at the table's end.
  std::vector<int16_t> density(256, 30000);
  density[0] = -30000;
  s_->density_table = density.data();
  s_->dab_colour = 1;
  EXPECT_EQ(Run1(channel_merge_subtractive, kMaskNone, 0, 255), Renderer::getDensityTable()[0]);
  EXPECT_EQ(Run1(channel_merge_subtractive, kMaskNone, 5, 255),
            Renderer::getDensityTable()[Renderer::kDensityTableLength - 1]);
}

struct DepthCase {
  merge_proc_t proc;
  const char* name;
};

TEST_F(MergeProcsTest, DepthMergesKeepHighBitsAndRange) {
  s_->depth_8_8 = 0x7FFF;
  const DepthCase cases[] = {
      {depth_merge_pen_raise, "blend"},        {depth_merge_pen, "add"},
      {depth_merge_pen_limit, "flat"},         {depth_merge_pen_grain, "grain"},
      {depth_merge_original_luminance, "lum"}, {depth_merge_weaving, "sat"}};
  for (const DepthCase& k : cases) {
    for (uint8_t mask : {uint8_t(0), uint8_t(8), uint8_t(4)}) {
      s_->z_drawing_mask = mask;
      uint32_t words[4] = {0xABCD0000u, 0x1234FFFFu, 0x55558000u, 0xFFFF7000u};
      const uint32_t before[4] = {words[0], words[1], words[2], words[3]};
      uint32_t src[4] = {0x00FF00FF, 0x00FFFFFF, 0x00000000, 0x00808080};
      uint8_t cov[4] = {255, 255, 128, 255}, grain[4] = {255, 0, 128, 255};
      merge_run run;
      run.mode = kMaskNone;
      run.count = 4;
      run.coverage = cov;
      run.grain = grain;
      run.source_words = src;
      run.destination_words = words;
      k.proc(&run, s_);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(words[i] >> 16, before[i] >> 16) << k.name;
      if (k.proc == depth_merge_pen_limit) {
        for (int i = 0; i < 4; ++i) {
          const int32_t b = int32_t(before[i] & 0xFFFF), a = int32_t(words[i] & 0xFFFF);
          EXPECT_TRUE(b <= 32768 ? a <= 32768 && a >= b : a >= 32768 && a <= b) << b << "->" << a;
        }
      }
    }
  }
}

// The pen-limit merge without a selection or smoothing takes a shorter
// way; it must write the words the general way writes, which a smoothing
// that pulls by nothing (smoothing on, its 8.8 factor 0) takes: every
// coverage byte, depths of either sign up to the largest, words on both
// sides of the middle.
TEST_F(MergeProcsTest, PenLimitWithoutSmoothingWritesWhatTheGeneralWayWrites) {
  constexpr uint32_t kDepths[] = {0, 1, 32767, 32768, 32769, 40000, 65535};
  for (const int16_t h :
       {int16_t(-300), int16_t(0), int16_t(1), int16_t(255), int16_t(0x4000), int16_t(0x7FFF)}) {
    s_->depth_8_8 = h;
    for (const uint32_t depth : kDepths) {
      uint8_t cov[256];
      uint32_t fast[256], general[256];
      for (int c = 0; c < 256; ++c) {
        cov[c] = uint8_t(c);
        fast[c] = general[c] = 0xABCD0000u | depth;
      }
      merge_run run;
      run.mode = kMaskNone;
      run.count = 256;
      run.coverage = cov;
      run.destination_words = fast;
      s_->smoothing = 0;
      s_->smoothing_8_8 = 0;
      depth_merge_pen_limit(&run, s_);
      run.destination_words = general;
      s_->smoothing = 1;
      depth_merge_pen_limit(&run, s_);
      for (int c = 0; c < 256; ++c)
        ASSERT_EQ(fast[c], general[c]) << "depth " << h << ", word " << depth << ", coverage " << c;
    }
  }
}

TEST_F(MergeProcsTest, DepthRowHelpers) {
  s_->depth = 65536 * 2;  // r = 32
  uint32_t row[3] = {0xFFFF0010u, 65530, 32760};
  raise_depth_row(row, 3);
  EXPECT_EQ(row[0], 0x30u);  // high bits cleared
  EXPECT_EQ(row[1], 65535u);
  host_.variant.z_drawing_type = 2;
  uint32_t limited[2] = {32760, 32790};
  raise_depth_row(limited, 2);
  EXPECT_EQ(limited[0], 32768u);
  EXPECT_EQ(limited[1], 32768u);

  // Smearing averages along the move; no smoothing or no move leaves it.
  uint32_t block[2 * 4] = {0, 0, 0, 4000, 0, 0, 0, 4000};
  uint32_t scratch[8];
  host_.variant.smoothing = 0.0f;
  smear_depth_block(block, 4, 2, 4, 1, 0, scratch);
  EXPECT_EQ(block[3], 4000u);
  host_.variant.smoothing = 2.0f;
  smear_depth_block(block, 4, 2, 4, 0, 0, scratch);
  EXPECT_EQ(block[2], 0u);
  smear_depth_block(block, 4, 2, 4, 2, 0, scratch);
  EXPECT_GT(block[2] & 0xFFFF, 0u);  // picks up the depth to its right
  EXPECT_EQ(block[0], 0u);
}

}  // namespace
