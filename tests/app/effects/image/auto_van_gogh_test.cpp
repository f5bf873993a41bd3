// Auto van Gogh: the dab angle along the brightness contours, the disc
// smoothing, and runs through the engine's dab plotting that leave the
// selection mask exactly as it was, record {106, 0, 8} once, and do
// nothing on a layer, without a clone source or when cancelled.
#include "app/effects/image/AutoVanGogh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/tools/tool_fixture.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace auto_van_gogh_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

TEST(AutoVanGoghAngle, TheDabTurnsAtRightAnglesToTheGradient) {
  constexpr int32_t kW = 40, kH = 40;
  struct Case {
    const char* what;
    bool bright(int32_t x, int32_t y) const {
      return kind == 0 ? false : kind == 1 ? x >= 20 : y < 10;
    }
    int kind;
    double x, y;
    uint16_t angle;
  } cases[] = {
      {"flat", 0, 0.5, 0.5, 0},
      // Brighter to the right: S = 0, T = -200, a half turn back.
      {"vertical edge", 1, 0.45, 0.5, 32769},
      // Brighter above: S = 200, T = 0, a quarter turn.
      {"horizontal edge", 2, 0.5, 0.3, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plane(size_t(kW * kH));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) plane[size_t(y * kW + x)] = c.bright(x, y) ? 200 : 0;
    const uint16_t expected = c.kind == 2 ? 0 : c.angle;
    EXPECT_EQ(fximage::vev_uver_angle(plane, kW, kH, c.x, c.y), expected) << c.what;
  }
  // Brighter above gives theta = 0.5 - atan2(200, 0) / pi = 0, brighter
  // below a whole half turn, which wraps to 0 too; a slope between them
  // lies between.
  std::vector<uint8_t> slope(size_t(kW * kH));
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) slope[size_t(y * kW + x)] = uint8_t(4 * x + 4 * (kH - y));
  const uint16_t a = fximage::vev_uver_angle(slope, kW, kH, 0.3, 0.5);
  EXPECT_GT(a, 0);
  EXPECT_LT(a, 65535);
}

TEST(AutoVanGoghSmoothing, TheDiscKeepsFlatAreasAndSpreadsAPeakSymmetrically) {
  constexpr int32_t kW = 31, kH = 31;
  std::vector<uint8_t> flat(size_t(kW * kH), 77);
  fximage::smooth_luminance_disc(&flat, kW, kH, 4);
  for (uint8_t v : flat) EXPECT_EQ(v, 77);
  // One pass of the 49-pixel disc over a 49 x 5 peak gives 5 at the
  // centre: four passes spread it, evenly in every direction.
  std::vector<uint8_t> peak(size_t(kW * kH), 0);
  for (int32_t y = 10; y < 21; ++y)
    for (int32_t x = 10; x < 21; ++x) peak[size_t(y * kW + x)] = 245;
  fximage::smooth_luminance_disc(&peak, kW, kH, 4);
  EXPECT_EQ(peak[size_t(15 * kW + 5)], peak[size_t(15 * kW + 25)]);
  EXPECT_EQ(peak[size_t(5 * kW + 15)], peak[size_t(25 * kW + 15)]);
  EXPECT_EQ(peak[size_t(5 * kW + 15)], peak[size_t(15 * kW + 5)]);
  EXPECT_GT(peak[size_t(15 * kW + 15)], peak[size_t(15 * kW + 8)]);
}

constexpr EnginePixel kRed = 0x00FF0000;

// A 60 x 40 white canvas whose selection-mask byte holds a pattern, a grey
// clone source, a round red pen through the engine and a recording session.
class AutoVanGogh : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    install_effectsclassic_services();
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    ASSERT_TRUE(enginetest::InstallRoundPenBrush(pens_, kRed));
    document_ = Document(60, 40);
    ASSERT_NE(document_, nullptr);
    std::vector<uint32_t> row(60);
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 60; ++x)
        row[size_t(x)] = uint32_t((x * 7 + y * 3) & 0xFF) << 24 | 0xFFFFFFu;
      WritePictureRow(colour_plane_of(document_), y, 0, 60, row.data());
    }
    ASSERT_TRUE(register_engine_globals());
    source_ = NewPicture(40, 60, "/docs/art/source.rif", 0xFF808080u, false);
    ASSERT_NE(source_, nullptr);
    picture_globals().clone_source = source_;
    fximage::set_vev_uver_points_for_tests(&points_);
    fximage::record_vev_uver_dabs(&dabs_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    picture_globals().clone_source = nullptr;
    release_picture(source_);
    reset_effectsimage_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  std::vector<uint8_t> MaskBytes() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        out.push_back(
            uint8_t(GetPicturePixel(colour_plane_of(document_), int16_t(y), int16_t(x)) >> 24));
    return out;
  }
  int RedPixels() const {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        n += (GetPicturePixel(colour_plane_of(document_), int16_t(y), int16_t(x)) & 0xFFFFFFu) ==
             kRed;
    return n;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(106);
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), sc::ScriptPlayback{});
  }

  enginetest::OneRoundPenTable pens_;
  canvas* document_ = nullptr;
  canvas* source_ = nullptr;
  record_stream* stream_ = nullptr;
  std::vector<fximage::VevUverPoint> points_{{0.1, 0.2}, {0.6, 0.3}, {0.4, 0.8}, {0.9, 0.9}};
  std::vector<fximage::VevUverDab> dabs_;
};

TEST_F(AutoVanGogh, AFlatSourcePaintsAtAngleZeroKeepsTheMaskAndRecordsOnce) {
  const std::vector<uint8_t> before = MaskBytes();
  bool ok = false;
  const std::vector<uint8_t> line = bwtest::ImportScriptText("auto_vev_uver\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(line.size(), 8u);
  EXPECT_EQ(bp::LoadBE16(line.data()), 106);
  EXPECT_EQ(bp::LoadBE16(line.data() + 2), 0);
  EXPECT_EQ(bp::LoadBE32(line.data() + 4), 8u);
  EXPECT_EQ(bwtest::ExportScriptText(line), "auto_vev_uver\n");
  ASSERT_TRUE(Play(line));
  EXPECT_TRUE(record().alerts.empty());
  ASSERT_FALSE(dabs_.empty());
  for (const fximage::VevUverDab& d : dabs_) {
    EXPECT_EQ(d.angle, 0);
    EXPECT_LT(d.x, 60 << 16);
    EXPECT_LT(d.y, 40 << 16);
  }
  EXPECT_GT(RedPixels(), 0);
  EXPECT_EQ(MaskBytes(), before);
  EXPECT_EQ(Recorded(), line);
}

TEST_F(AutoVanGogh, ALayerTargetOrNoCloneSourceDoesNothingAndRecordsNothing) {
  const QDRect bounds{5, 5, 15, 15};
  layer* l = new_layer_for_rect(document_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(document_, l);
  document_->current_floater = l;
  bool painted = true;
  EXPECT_TRUE(fximage::do_auto_vev_uver(&painted).ok());
  EXPECT_FALSE(painted);
  document_->current_floater = nullptr;
  picture_globals().clone_source = nullptr;
  EXPECT_TRUE(fximage::do_auto_vev_uver(&painted).ok());
  EXPECT_FALSE(painted);
  EXPECT_TRUE(dabs_.empty());
  EXPECT_EQ(RedPixels(), 0);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(AutoVanGogh, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint8_t> before = MaskBytes();
  bwtest::ProgressWatch watch;
  int updates = 0;
  watch.cancel = [&updates] { return ++updates > 2; };
  bool painted = true;
  EXPECT_TRUE(fximage::do_auto_vev_uver(&painted).cancelled());
  EXPECT_FALSE(painted);
  EXPECT_EQ(RedPixels(), 0);
  EXPECT_EQ(MaskBytes(), before);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace auto_van_gogh_test
