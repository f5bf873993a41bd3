// The colour curves: each way a curve is made, the tables they give, the
// black and white points found in a target, and the correct_colors line,
// record and replay.
#include "app/effects/classic/ColorCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ToneTables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/CursorManager.h"
#include "app/services/Progress.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cursor.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace color_curves_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class ColorCurvesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_color_curves();
  }
  void TearDown() override { reset_tone_tables(); }
};

TEST_F(ColorCurvesTest, GammaAndContrastAtFiftyAreTheIdentityAndTheEndsAreItsExponents) {
  ColorCurve c;
  init_color_curve(&c);
  compute_gamma_contrast_curve(&c);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(c.level[i], i);
  EXPECT_EQ(c.fraction[255], 65536);
  // Gamma 0 squares the input twice over (exponent 4), gamma 100 takes its
  // fourth root; contrast 50 leaves the S-curve straight.
  for (const auto& [gamma, exponent] :
       {std::pair{int16_t(0), 4.0}, std::pair{int16_t(100), 0.25}}) {
    c.gamma = gamma;
    compute_gamma_contrast_curve(&c);
    const double x = 128 * 0.00392156862745098;
    EXPECT_NEAR(c.level[128], std::pow(x, exponent) * 255.0, 1.0) << gamma;
  }
}

TEST_F(ColorCurvesTest, ABendOfWidthOneMovesOnlyTheGrabbedLevelAndFlatKnotsAreStraight) {
  curve_editor_state().bend_width = 1;
  start_curve_bend(100, kCurveGreen);
  bend_curve(150);
  const ColorCurve& g = color_curves()[kCurveGreen];
  for (int i = 0; i < 256; ++i) EXPECT_EQ(g.level[i], i == 100 ? 150 : i) << i;
  compute_spline_curves(-1);
  for (int channel = 0; channel < 3; ++channel)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(color_curves()[channel].level[i], i) << channel;
  color_curves()[kCurveRed].knots[2] = 20;
  compute_spline_curves(kCurveRed);
  // The middle knot raised by 20 %: the curve passes near 0.7 there and
  // keeps its ends.
  EXPECT_NEAR(color_curves()[kCurveRed].level[128], 179, 2);
  EXPECT_EQ(color_curves()[kCurveRed].level[0], 0);
  EXPECT_EQ(color_curves()[kCurveRed].level[255], 255);
}

TEST_F(ColorCurvesTest, TheMasterCurveFollowsEachColourCurveInTheTables) {
  set_curve_segment(kCurveMaster, 0, 255, 255, 0);  // the master inverts
  set_curve_segment(kCurveRed, 0, 0, 255, 128);     // red halves
  build_tone_tables_from_curves();
  EXPECT_FALSE(tone_tables_identity());
  EXPECT_EQ(display_tone_table(2)[255], 255 - 128);  // red: halved, then inverted
  EXPECT_EQ(display_tone_table(1)[10], 245);         // green: inverted only
  EXPECT_EQ(tone_curve_table()[0], 255);
  reset_color_curves();
  EXPECT_TRUE(tone_tables_identity());
}

TEST_F(ColorCurvesTest, BlackAndWhitePointsMakeStepsAndRamps) {
  curve_editor_state().black_point = 0x102000;
  curve_editor_state().white_point = 0xF0FF40;
  curves_from_black_white_points();
  const ColorCurve* c = color_curves();
  EXPECT_EQ(c[kCurveRed].level[0x10], 0);
  EXPECT_EQ(c[kCurveRed].level[0xF0], 255);
  EXPECT_EQ(c[kCurveRed].level[0xFF], 255);
  EXPECT_EQ(c[kCurveGreen].level[0x1F], 0);
  EXPECT_EQ(c[kCurveBlue].level[0], 0);
  EXPECT_EQ(c[kCurveBlue].level[0x40], 255);
  EXPECT_EQ(c[kCurveMaster].level[77], 77);
}

// A current document in an edit area, recorded into a memory session.
class CorrectColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(12, 20, "/docs/art/cc.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 12, 20};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  static std::string Text(const uint8_t tables[1024]) {
    std::string text = "correct_colors\n";
    static const char kHex[] = "0123456789ABCDEF";
    for (int line = 0; line < 32; ++line) {
      text += "  hex_data  ";
      for (int i = 0; i < 32; ++i) {
        text += kHex[tables[line * 32 + i] >> 4];
        text += kHex[tables[line * 32 + i] & 15];
      }
      text += "\n";
    }
    return text;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(CorrectColorsTest, TheHexLinesReadPrintAndReplayOntoTheCanvas) {
  uint8_t tables[1024];
  for (int i = 0; i < 256; ++i) {
    tables[i] = uint8_t(255 - i);  // red inverted
    tables[256 + i] = uint8_t(i);
    tables[512 + i] = uint8_t(i / 2);  // blue halved
    tables[768 + i] = uint8_t(i);
  }
  const std::string text = Text(tables);
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(text, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 1032u);
  EXPECT_EQ(bp::LoadBE16(record.data()), kRecordCorrectColors);
  EXPECT_EQ(bp::LoadBE32(record.data() + 4), 1032u);
  EXPECT_EQ(bwtest::ExportScriptText(record), text);
  // Lower-case digits read the same.
  std::string lower = text;
  for (size_t i = 15; i < lower.size(); ++i)
    if (lower[i] >= 'A' && lower[i] <= 'F') lower[i] = char(lower[i] - 'A' + 'a');
  EXPECT_EQ(bwtest::ImportScriptText(lower, &ok), record);

  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordCorrectColors);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) {
    const uint32_t p = before[i];
    ASSERT_EQ(after[i], (p & 0xFF00FF00u) | (255 - ((p >> 16) & 0xFF)) << 16 | ((p & 0xFF) / 2))
        << i;
  }
  EXPECT_TRUE(tone_tables_identity());
  ASSERT_EQ(stream_->write_position, 1032);
  EXPECT_EQ(std::vector<uint8_t>(stream_->block.begin(), stream_->block.begin() + 1032), record);
}

TEST_F(CorrectColorsTest, ABadDigitOrASurplusByteFailsTheLine) {
  uint8_t tables[1024] = {};
  std::string bad = Text(tables);
  bad[bad.find("hex_data") + 12] = 'G';
  bool ok = true;
  bwtest::ImportScriptText(bad, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(last_script_import_error().code, 22);
  std::string surplus = Text(tables);
  surplus.insert(surplus.rfind('\n'), "00");
  bwtest::ImportScriptText(surplus, &ok);
  EXPECT_FALSE(ok);
  bwtest::ImportScriptText("correct_colors now\n", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(CorrectColorsTest, ThePointsOfASmallTargetAreItsDarkestAndLightestLevels) {
  // 240 pixels: noise, so the extremes lie near the ends; then one colour.
  // The scan is one progress level, ended, under the watch (or the
  // progress's own busy cursor once it turns).
  const uint32_t begun = progress_begin_count();
  ASSERT_TRUE(find_black_white_points());
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);
  const int32_t cursor = bw::platform::CurrentCursorId();
  EXPECT_TRUE(cursor == kWatchCursorId || (cursor >= kProgressFirstCursor && cursor < 308))
      << cursor;
  std::vector<uint32_t> row(20, 0xFF405080u);
  for (int32_t y = 0; y < 12; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 20, row.data());
  ASSERT_TRUE(find_black_white_points());
  EXPECT_EQ(curve_editor_state().black_point, 0x405080u);
  EXPECT_EQ(curve_editor_state().white_point, 0x405080u);
  // Fewer than 200 pixels: the same, instead of every point at white.
  canvas* small = NewPicture(5, 5, "/docs/art/cc-small.rif", 0xFF102030u, false);
  ASSERT_NE(small, nullptr);
  small->edit_area = &view_;
  set_current_picture(small);
  ASSERT_TRUE(find_black_white_points());
  EXPECT_EQ(curve_editor_state().black_point, 0x102030u);
  EXPECT_EQ(curve_editor_state().white_point, 0x102030u);
  set_current_picture(doc_);
  small->edit_area = nullptr;
  release_picture(small);
}

TEST_F(CorrectColorsTest, TheGammaCorrectionMapsTheTargetWithoutUndoOrRecord) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(apply_gamma_contrast_correction(0, 50).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  EXPECT_NE(after, before);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_LE(after[i] & 0xFF, before[i] & 0xFF);
  EXPECT_EQ(stream_->write_position, 0);
  EXPECT_TRUE(tone_tables_identity());
}

}  // namespace
}  // namespace color_curves_test
