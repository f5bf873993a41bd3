// Distress as a command: its line and record, a run on the canvas that is
// one undo step and one record, a layer's transparency kept, the texture
// stage, and the runs that cancel and record nothing.
#include "app/effects/image/Distress.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "stylise_fixture.h"
#include "support/progress_watch.h"

namespace distress_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class Distress : public stylise_test::StyliseDocument {
 protected:
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordDistress);
  }
};

TEST_F(Distress, TheLineRoundTripsThroughItsRecord) {
  ASSERT_NE(Decl(), nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*Decl(),
                                    "distress edge_size 12 edge_amount 0.25 smoothing 3 "
                                    "variance 0.6 threshold 1.5 using 2",
                                    &record),
            sc::ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 30u);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 305);
  EXPECT_EQ(bp::LoadBE32(&record[4]), 30u);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[12])), 0.25f);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[24])), 1.5f);
  EXPECT_EQ(bp::LoadBE16(&record[28]), 2);
  std::string line;
  ASSERT_TRUE(sc::print_script_fields(*Decl(), record.data(), record.size(), &line));
  EXPECT_EQ(line,
            "distress edge_size 12.00000 edge_amount  0.25000 smoothing  3.00000 variance  "
            "0.60000 threshold  1.50000 using 2");
  std::vector<uint8_t> again;
  ASSERT_EQ(sc::parse_script_fields(*Decl(), line, &again), sc::ScriptTextError::kNone);
  EXPECT_EQ(again, record);
  std::vector<uint8_t> refused;
  EXPECT_NE(sc::parse_script_fields(*Decl(), "distress edge_size 12 edge_amount", &refused),
            sc::ScriptTextError::kNone);
  EXPECT_TRUE(refused.empty());
}

// The noise becomes grey (red = green = blue) with the canvas's mask byte
// kept; one Undo gives it back; one record.
TEST_F(Distress, ACanvasRunIsGreyOneUndoStepAndOneRecord) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fximage::run_distress(false).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  ASSERT_NE(after, before);
  for (size_t i = 0; i < after.size(); ++i) {
    const uint32_t p = after[i];
    ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF) << i;
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF) << i;
    ASSERT_EQ(p >> 24, before[i] >> 24) << i;
  }
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].size(), 30u);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(Distress, ALayerKeepsItsTransparencyExactly) {
  layer* l = NoiseLayer();
  const std::vector<uint32_t> before = stylise_test::plane_pixels(l);
  ASSERT_TRUE(fximage::run_distress(false).ok());
  const std::vector<uint32_t> after = stylise_test::plane_pixels(l);
  ASSERT_NE(after, before);
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i] >> 24, before[i] >> 24) << i;
}

// With variance 0 the source adds nothing: grain and no texture agree.
TEST_F(Distress, VarianceZeroAddsNoTexture) {
  fximage::DistressSettings& s = fximage::distress_settings();
  s.variance = 0.0f;
  s.source = 1;
  ASSERT_TRUE(fximage::run_distress(false).ok());
  const std::vector<uint32_t> with_grain = bwtest::PicturePixels(doc_);
  undo_command(false);
  s.source = 3;
  ASSERT_TRUE(fximage::run_distress(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), with_grain);
}

TEST_F(Distress, APlayedRecordRunsAndRecordsItselfOnce) {
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*Decl(),
                                    "distress edge_size 4 edge_amount 0 smoothing 2 "
                                    "variance 0.3 threshold 0.5 using 1",
                                    &record),
            sc::ScriptTextError::kNone);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(fximage::distress_settings().edge_amount, 0.0f);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
}

TEST_F(Distress, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  EXPECT_TRUE(fximage::run_distress(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace distress_test
