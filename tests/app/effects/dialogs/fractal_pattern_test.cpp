// Make Fractal Pattern: the transform, the edges the tile memory allows, the
// texture (seamless, a fresh one each run), the script line and record in
// both lengths, and a played record's new document or its refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/FractalPattern.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "support/script_text_bytes.h"

namespace fractal_pattern_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class FractalPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    // The documents made are closed with their windows by the areas' reset.
    reset_effectsdialogs_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  record_stream* stream_ = nullptr;
};

TEST(FractalTransform, ImpulseSpreadsEvenlyAndTheTwoDirectionsUndoEachOther) {
  for (int32_t n : {8, 64}) {
    std::vector<float> v(size_t(2 * n), 0.0f);
    v[0] = 1.0f;
    fft_1d(v.data(), n, 1);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(v[size_t(2 * i)], 1.0 / std::sqrt(double(n)), 1e-6) << n << " bin " << i;
      EXPECT_NEAR(v[size_t(2 * i + 1)], 0.0, 1e-6);
    }
  }
  // A shifted impulse turns by e^(+2 pi i k / n): the positive exponent.
  std::vector<float> v(16, 0.0f);
  v[2] = 1.0f;  // x[1] = 1
  fft_1d(v.data(), 8, 1);
  EXPECT_NEAR(v[2 * 2], 0.0, 1e-6);
  EXPECT_NEAR(v[2 * 2 + 1], 1.0 / std::sqrt(8.0), 1e-6);
  std::vector<float> w(16);
  for (size_t i = 0; i < w.size(); ++i) w[i] = float(i % 5) - 2.0f;
  std::vector<float> u = w;
  fft_1d(u.data(), 8, 1);
  fft_1d(u.data(), 8, -1);
  for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(u[i], w[i], 1e-5);
}

TEST(FractalEdges, TheTileMemoryRuleDisablesTheLargeEdges) {
  struct Case {
    int64_t available;
    uint32_t offered;  // bit i: 128 << i
  } cases[] = {
      {40000000, 0x1F},
      {10000000, 0x0F},  // 2048 off, 1024 on
      {9000000, 0x07},
      {2000000, 0x03},
  };
  for (const Case& c : cases) EXPECT_EQ(fractal_edges_offered(c.available), c.offered);
}

TEST(FractalTexture, SeamlessGreyAndFreshPhasesEachRun) {
  std::vector<uint32_t> a(size_t(64 * 64)), b(a.size());
  random_state_a = {kRandomFallbackSeed, 1};
  ASSERT_TRUE(synthesize_fractal(64, nullptr, true, -1.5f, 1.0f, 0, 1.0f, 0, a.data(), 1).ok());
  // Grey, and the texture wraps: the jump across the edge is no larger
  // than the jumps inside.
  int worst_inside = 0, worst_across = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = a[size_t(y * 64 + x)];
      ASSERT_EQ(p >> 24, 0xFFu);
      ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
      const int here = int(p & 0xFF);
      const int right = int(a[size_t(y * 64 + (x + 1) % 64)] & 0xFF);
      (x == 63 ? worst_across : worst_inside) =
          std::max(x == 63 ? worst_across : worst_inside, std::abs(here - right));
    }
  }
  EXPECT_LE(worst_across, worst_inside);
  ASSERT_TRUE(synthesize_fractal(64, nullptr, true, -1.5f, 1.0f, 0, 1.0f, 0, b.data(), 1).ok());
  EXPECT_NE(a, b);
  // The same phases give the same texture; a thinness of 0 is held, not
  // divided by.
  random_state_a = {kRandomFallbackSeed, 1};
  ASSERT_TRUE(synthesize_fractal(64, nullptr, true, -1.5f, 1.0f, 0, 1.0f, 0, b.data(), 1).ok());
  EXPECT_EQ(a, b);
  EXPECT_TRUE(
      synthesize_fractal(64, nullptr, true, -1.5f, 0.0f, 1.0f, 0.0f, 0.5f, b.data(), 3).ok());
  EXPECT_EQ(synthesize_fractal(100, nullptr, true, -1.5f, 1, 0, 1, 0, b.data(), 1).message, 11);
}

TEST_F(FractalPatternTest, LinesMakeTheLongRecordAndPrintBack) {
  const std::vector<uint8_t> r = Line(
      "make_fractal_texture edge 64 power -1 feature_size 0.5 softness 0.25 angle 1.5 "
      "thinness 0.5\n");
  ASSERT_EQ(r.size(), 62u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordMakeFractalTexture);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 62u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 8), 64);
  EXPECT_EQ(bp::extended_to_double(r.data() + 10), -1.0);
  EXPECT_EQ(bp::LoadBE32(r.data() + 46), uint32_t(98304));  // 1.5 in 16.16
  EXPECT_EQ(bp::extended_to_double(r.data() + 50), 0.5);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "make_fractal_texture edge 64 power -1.00000 feature_size  0.50000 softness  0.25000 "
            "angle  1.50000 thinness  0.50000\n");
  EXPECT_EQ(Line(printed), r);
  // Without angle and thinness: angle 0 and an isotropic thinness of 1.
  const std::vector<uint8_t> bare =
      Line("make_fractal_texture edge 64 power -1 feature_size 1 softness 0\n");
  ASSERT_EQ(bare.size(), 62u);
  EXPECT_EQ(bp::LoadBE32(bare.data() + 46), 0u);
  EXPECT_EQ(bp::extended_to_double(bare.data() + 50), 1.0);
  bool ok = true;
  for (const char* bad : {"make_fractal_texture edge 64 power -1 feature_size 1\n",
                          "make_fractal_texture edge 64 power -1 feature_size 1 softness 0 x\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(FractalPatternTest, AShortRecordKeepsTheAngleAndThinnessAndPrintsThemAsZero) {
  std::vector<uint8_t> r = Line(
      "make_fractal_texture edge 64 power -1.5 feature_size 1 softness 0 angle 0 thinness 1\n");
  r.resize(46);
  bp::StoreBE32(r.data() + 4, 46);
  EXPECT_EQ(bwtest::ExportScriptText(r),
            "make_fractal_texture edge 64 power -1.50000 feature_size  1.00000 softness  0.00000 "
            "angle  0.00000 thinness  0.00000\n");
  fractal_values().angle = 0.75;
  fractal_values().thinness = 0.5;
  ASSERT_TRUE(Play(r));
  EXPECT_EQ(fractal_values().angle, 0.75);
  EXPECT_EQ(fractal_values().thinness, 0.5);
}

TEST_F(FractalPatternTest, APlayedRecordMakesItsDocumentOrNothing) {
  const std::vector<uint8_t> r = Line(
      "make_fractal_texture edge 64 power -1.5 feature_size 1 softness 0 angle 0 thinness 1\n");
  ASSERT_TRUE(Play(r));
  canvas* made = get_current_picture();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->bounds.right - made->bounds.left, 64);
  EXPECT_EQ(made->bounds.bottom - made->bounds.top, 64);
  EXPECT_EQ(Recorded(), r);
  // An edge that is no power of two: alert 11, no document, no record.
  stream_->write_position = 0;
  std::vector<uint8_t> odd = r;
  bp::StoreBE16(odd.data() + 8, 100);
  EXPECT_FALSE(Play(odd));
  EXPECT_EQ(get_current_picture(), made);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace fractal_pattern_test
