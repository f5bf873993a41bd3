#include "app/colour/TonebridgeEvaluator.h"

#include <gtest/gtest.h>

#include "app/colour/tonebridge_test_tokens.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace {

using namespace tonebridge_test;

struct TonebridgePictureFree {
  void operator()(TilePicture* p) const { FreeTilePicture(p); }
};
using PicturePtr = std::unique_ptr<TilePicture, TonebridgePictureFree>;

PicturePtr plane(int w, int h, uint32_t fill) {
  return PicturePtr(CreateTilePicture(int16_t(w), int16_t(h), int32_t(fill), kPixelARGB, 0, 0));
}

uint32_t pixel(TilePicture* p, int x, int y) {
  uint32_t v = 0;
  ReadPictureRow(p, y, x, 1, &v);
  return v;
}

TonebridgeProgram compile(std::initializer_list<TonebridgeToken> tokens) {
  TonebridgeProgram p = tonebridge_compile(TonebridgeFormula(tokens));
  EXPECT_TRUE(p.ok);
  return p;
}

TonebridgeRect whole(TilePicture* p, int w, int h) {
  return {p, 0, 0, uint16_t(h), uint16_t(w)};
}

std::vector<int16_t> g_errors;

class TonebridgeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    set_tonebridge_error_reporter(
        [](const TonebridgeCompileError& e) { g_errors.push_back(e.number); });
    reset_progress_for_tests();
  }
  void TearDown() override {
    set_tonebridge_error_reporter(nullptr);
    engine_state().callbacks.get_grain_row = nullptr;
    clear_user_cancelled();
    reset_progress_for_tests();
  }
};

TEST_F(TonebridgeRun, AssigningAConstantSetsEveryByteOfTheChannel) {
  struct Case {
    int16_t value;
    uint32_t red;
  };
  for (const Case c : {Case{4096, 255}, Case{2048, 128}, Case{0, 0}, Case{-4096, 0}}) {
    PicturePtr p = plane(5, 3, 0x11223344);
    const TonebridgeProgram prog =
        compile({tok(kRed), tok(kToneAssign), tok(kToneNumber, c.value)});
    ASSERT_TRUE(tonebridge_apply(whole(p.get(), 5, 3), nullptr, prog.instructions));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(p.get(), x, y), 0x11003344u | c.red << 16);
  }
}

TEST_F(TonebridgeRun, StoredBytesClampChannelsAndWrapHue) {
  EXPECT_EQ(tonebridge_store_hue(5120), 63);
  EXPECT_EQ(tonebridge_store_byte(5120), 255);
  EXPECT_EQ(tonebridge_store_byte(-1), 0);
  EXPECT_EQ(tonebridge_store_byte(2048), 128);
}

TEST_F(TonebridgeRun, ScalarOpcodes) {
  struct Case {
    int16_t opcode, a, b, t, expected;
  };
  const Case cases[] = {
      {6, 4096, 0, 0, 32767},
      {6, -1, 0, 0, -32768},
      {6, 4096, 8192, 0, 2048},
      {26, -2048, 0, 0, 0},
      {26, 6144, 0, 0, 4096},
      {26, 1229, 0, 0, 1229},
      {25, 100, 100, 0, 4096},
      {25, 99, 100, 0, 0},
      {29, -1024, 0, 0, 3072},
      {28, -32768, 0, 0, -32768},
      {28, -5, 0, 0, 5},
      {3, 30000, 30000, 0, 32767},
      {4, -30000, 30000, 0, -32768},
      {5, 2048, 2048, 0, 1024},
      {7, 4096, 0, 2048, 2048},
      {11, -4096, 0, 0, 0},
      {11, 16384, 0, 0, 8192},
      {12, -4096, 2048, 0, 0},
      {13, 0, 0, 0, -32768},
      {13, -4096, 0, 0, 0},
      {14, 32767, 0, 0, 32767},
      {14, 0, 0, 0, 4096},
      {18, 0, 0, 0, 2048},
      {19, 0, 0, 0, 4096},
      {20, 0, -4096, 0, 2048},
      {8, -3, 7, 0, -3},
      {9, -3, 7, 0, 7},
      {10, 5, 5, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tonebridge_scalar_op(c.opcode, c.a, c.b, c.t), c.expected)
        << "opcode " << c.opcode << " a " << c.a << " b " << c.b;
}

TEST_F(TonebridgeRun, DistanceIsOneAtHalfTheLargerSideAndDirectionTurnsDownwards) {
  PicturePtr p = plane(8, 8, 0);
  const TonebridgeProgram prog =
      compile({tok(kRed), tok(kToneAssign), tok(kDistance), tok(kToneStatement), tok(kGreen),
               tok(kToneAssign), tok(kDirection)});
  ASSERT_TRUE(tonebridge_apply(whole(p.get(), 8, 8), nullptr, prog.instructions));
  EXPECT_EQ(pixel(p.get(), 0, 4) >> 16 & 255, 255u);  // 4 pixels left of the centre (4, 4)
  EXPECT_EQ(pixel(p.get(), 4, 4) >> 16 & 255, 0u);
  EXPECT_EQ(pixel(p.get(), 6, 4) >> 8 & 255, 0u);    // right: 0
  EXPECT_EQ(pixel(p.get(), 4, 6) >> 8 & 255, 64u);   // below: 1024
  EXPECT_EQ(pixel(p.get(), 0, 4) >> 8 & 255, 128u);  // left: 2048
}

TEST_F(TonebridgeRun, NoiseSourcesVaryAsTheirNamesSay) {
  random_seed();
  PicturePtr p = plane(16, 6, 0);
  const TonebridgeProgram prog =
      compile({tok(kGreen), tok(kToneAssign), tok(kNoise), tok(kToneStatement), tok(kBlue),
               tok(kToneAssign), tok(kRowRandom)});
  ASSERT_TRUE(tonebridge_apply(whole(p.get(), 16, 6), nullptr, prog.instructions));
  bool columns_differ = false, rows_differ = false;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(pixel(p.get(), x, y) >> 8 & 255, pixel(p.get(), x, 0) >> 8 & 255);
      EXPECT_EQ(pixel(p.get(), x, y) & 255, pixel(p.get(), 0, y) & 255);
      columns_differ |= (pixel(p.get(), x, y) >> 8 & 255) != (pixel(p.get(), 0, y) >> 8 & 255);
      rows_differ |= (pixel(p.get(), x, y) & 255) != (pixel(p.get(), x, 0) & 255);
    }
  EXPECT_TRUE(columns_differ);
  EXPECT_TRUE(rows_differ);
}

TEST_F(TonebridgeRun, SwapExchangesChannelsFetchedBeforeEitherStore) {
  PicturePtr p = plane(3, 2, 0x00102030);
  const TonebridgeProgram prog = compile(
      {tok(kSwap), tok(kToneOpen), tok(kRed), tok(kToneArgument), tok(kBlue), tok(kToneClose)});
  ASSERT_TRUE(tonebridge_apply(whole(p.get(), 3, 2), nullptr, prog.instructions));
  EXPECT_EQ(pixel(p.get(), 2, 1), 0x00302010u);
}

TEST_F(TonebridgeRun, SecondPictureMissingIsErrorThirteenAndChangesNothing) {
  PicturePtr p = plane(4, 4, 0x00808080);
  const TonebridgeProgram prog = compile({tok(kRed), tok(kToneAssign), tok(kSecondRed)});
  EXPECT_FALSE(tonebridge_apply(whole(p.get(), 4, 4), nullptr, prog.instructions));
  EXPECT_EQ(g_errors, std::vector<int16_t>{kToneErrorSecondPicture});
  EXPECT_EQ(pixel(p.get(), 1, 1), 0x00808080u);

  // With a second picture (narrower than the source) it reads its rows.
  PicturePtr second = plane(2, 4, 0x00FF0000);
  const TonebridgeRect second_rect = whole(second.get(), 2, 4);
  EXPECT_TRUE(tonebridge_apply(whole(p.get(), 4, 4), &second_rect, prog.instructions));
  EXPECT_EQ(pixel(p.get(), 1, 1), 0x00FF8080u);
  EXPECT_EQ(pixel(p.get(), 3, 1), 0x00008080u);  // beyond the second's right edge
}

TEST_F(TonebridgeRun, VariableReadBeforeItIsAssignedIsErrorFourteen) {
  PicturePtr p = plane(2, 2, 0x00808080);
  const TonebridgeProgram prog = compile({tok(kRed), tok(kToneAssign), tok(kToneVariable, 0, "a")});
  EXPECT_FALSE(tonebridge_apply(whole(p.get(), 2, 2), nullptr, prog.instructions));
  EXPECT_EQ(g_errors, std::vector<int16_t>{kToneErrorUnassigned});
  EXPECT_EQ(pixel(p.get(), 0, 0), 0x00808080u);
}

TEST_F(TonebridgeRun, ProgramThatWritesNoChannelLeavesThePictureAsItWas) {
  PicturePtr p = plane(3, 3, 0x00405060);
  const TonebridgeProgram prog = compile(
      {tok(kToneVariable, 0, "a"), tok(kToneAssign), tok(kRed), tok(kToneMultiply), tok(kX)});
  EXPECT_TRUE(tonebridge_apply(whole(p.get(), 3, 3), nullptr, prog.instructions));
  EXPECT_EQ(pixel(p.get(), 2, 2), 0x00405060u);
}

TEST_F(TonebridgeRun, PreviewSinkSeesTheRowsAndThePictureStaysUnchanged) {
  PicturePtr p = plane(3, 2, 0x00000000);
  const TonebridgeProgram prog = compile({tok(kRed), tok(kToneAssign), tok(kToneNumber, 4096)});
  std::vector<uint32_t> seen;
  const auto outcome = tonebridge_run(whole(p.get(), 3, 2), nullptr, prog.instructions,
                                      [&](int32_t, const uint32_t* row, const uint32_t*) {
                                        seen.insert(seen.end(), row, row + 3);
                                      });
  EXPECT_EQ(outcome, TonebridgeOutcome::kDone);
  EXPECT_EQ(seen, std::vector<uint32_t>(6, 0x00FF0000u));
  EXPECT_EQ(pixel(p.get(), 0, 0), 0u);
}

TEST_F(TonebridgeRun, CancelStopsAfterTheRowInHand) {
  PicturePtr p = plane(2, 4, 0);
  // Grain is read once per row: the second row's read asks to cancel.
  static int rows = 0;
  rows = 0;
  engine_state().callbacks.get_grain_row = [](int16_t, int16_t, int16_t, uint8_t*) {
    if (++rows == 2) post_user_cancel();
  };
  const TonebridgeProgram prog =
      compile({tok(kRed), tok(kToneAssign), tok(kToneNumber, 4096), tok(kToneAdd), tok(kGrain)});
  EXPECT_EQ(tonebridge_run(whole(p.get(), 2, 4), nullptr, prog.instructions),
            TonebridgeOutcome::kCancelled);
  EXPECT_EQ(pixel(p.get(), 0, 1) >> 16 & 255, 255u);
  EXPECT_EQ(pixel(p.get(), 0, 3), 0u);
}

TEST(TonebridgeIntervalAverage, MeanOverTheStretchWithoutOverflowOrOverrun) {
  // A wide row of the largest value: a 32-bit sum times 2048 would overflow.
  const size_t n = 16000;
  std::vector<int16_t> a(n, 32767), b(n), out(n);
  for (size_t i = 0; i < n; ++i) b[i] = int16_t(i * 4096 / n);
  tonebridge_interval_average(a, b, out);
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(out[i], 32767, 1) << i;

  // Positions spanning the whole row average the row; the last element
  // takes the width of the interval before it.
  std::vector<int16_t> ramp = {0, 4096, 8192, 12288};
  std::vector<int16_t> spread = {0, 4095, 0, 2048};
  std::vector<int16_t> result(4);
  tonebridge_interval_average(ramp, spread, result);
  EXPECT_NEAR(result[0], 6144, 16);  // the mean of the whole row
  EXPECT_NEAR(result[1], 6144, 16);
  EXPECT_NEAR(result[2], 2048, 16);   // the first half
  EXPECT_NEAR(result[3], 10240, 16);  // 2048 .. 4095: the second half
  std::vector<int16_t> single = {7}, at = {100}, one(1);
  tonebridge_interval_average(single, at, one);
  EXPECT_EQ(one[0], 7);
}

}  // namespace
