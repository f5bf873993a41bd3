// Express Texture and Quick Warp: their arithmetic, their runs through the
// effect frame on colour, a mask channel and a layer, and their script
// lines and records.
#include <gtest/gtest.h>

#include <omp.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/ApplyLighting.h"
#include "app/effects/dialogs/ApplyMarbling.h"
#include "app/effects/dialogs/ExpressTexture.h"
#include "app/effects/dialogs/LightingDialog.h"
#include "app/effects/dialogs/LightingLibrary.h"
#include "app/effects/dialogs/MarblingDialog.h"
#include "app/effects/dialogs/MarblingRecipes.h"
#include "app/effects/dialogs/QuickWarp.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace surface_dialog_effects_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

// A current 32 x 24 noise document in an edit area, with a recording
// session and the effects registered.
class SurfaceDialogEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 32, "/docs/art/warp.rif", 5);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 24, 32};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    bp::SetModalDialogRunner(nullptr);
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsdialogs_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  void ClearRecorded() { stream_->write_position = 0; }
  static bool Play(const std::vector<uint8_t>& r) {
    if (r.size() < 8) return false;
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
  void FillColumns(uint32_t left, uint32_t right) {
    std::vector<uint32_t> row(32);
    for (int x = 0; x < 32; ++x) row[size_t(x)] = x < 16 ? left : right;
    for (int y = 0; y < 24; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 32, row.data());
  }
  uint32_t Pixel(int y, int x) const {
    return GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x));
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// --- Express Texture ------------------------------------------------------------------

TEST(ExpressTextureArithmetic, ThresholdAndContrastAroundMiddleGrey) {
  struct Case {
    double contrast;
    int32_t v, out;
  };
  for (const Case& c : {Case{1, 128, 128}, Case{1, 200, 200}, Case{1, 0, 0}, Case{2, 140, 176},
                        Case{2, 170, 255}, Case{2, 100, 16}, Case{2, 60, 0}, Case{0, 255, 128}}) {
    const ExpressTextureGains g = express_texture_gains({1, 0.5, 0.0, c.contrast});
    ASSERT_EQ(g.t, 128);
    // thresh2 0: the texture plays no part.
    for (int32_t t : {0, 255})
      EXPECT_EQ(express_texture_value(g, c.v, t), c.out) << c.contrast << " " << c.v;
  }
  // A texture gain of 1 adds the texture byte; the floor rounds down below
  // middle grey too.
  const ExpressTextureGains g = express_texture_gains({1, 1.0, 1.0, 0.5});
  EXPECT_EQ(g.k, 16384);
  EXPECT_EQ(g.t, 255);
  EXPECT_EQ(express_texture_value(g, 100, 155), 128);
  EXPECT_EQ(express_texture_value(g, 0, 0), 128 - 64);
  EXPECT_EQ(express_texture_value(g, 0, 254), 127);  // (254 - 255) / 4 floors to -1
}

TEST(ExpressTextureArithmetic, LuminanceFromWideProductsMatchesTheDecimalFormula) {
  for (uint32_t r = 0; r < 256; r += 5)
    for (uint32_t g = 0; g < 256; g += 3)
      for (uint32_t b = 0; b < 256; b += 7) {
        const uint32_t p = 0xAB000000u | r << 16 | g << 8 | b;
        const uint32_t sum = 30 * r + 59 * g + 11 * b;
        ASSERT_EQ(express_luminance_truncated(p), int32_t(sum / 100)) << std::hex << p;
        ASSERT_EQ(express_luminance_rounded(p), int32_t((sum + 50) / 100)) << std::hex << p;
      }
}

TEST_F(SurfaceDialogEffectsTest, ExpressTextureLinesReadPrintAndHoldTheirRanges) {
  const std::vector<uint8_t> r =
      Line("express_texture using 9 thresh1 0.5 thresh2 5 contrast -1\n");
  ASSERT_EQ(r.size(), 46u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordExpressTexture);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 46u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 8), 7);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "express_texture using 7 thresh1  0.50000 thresh2  4.00000 contrast  0.00000\n");
  EXPECT_EQ(Line(printed), r);
  bool ok = true;
  for (const char* bad : {"express_texture thresh1 1 using 1 thresh2 1 contrast 1\n",
                          "express_texture using 1 thresh1 1 thresh2 1\n",
                          "express_texture using 1 thresh1 1 thresh2 1 contrast 1 x\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(SurfaceDialogEffectsTest, ExpressTextureTurnsColourGreyAndKeepsByteThree) {
  FillColumns(0x40808080u, 0x41C8C8C8u);  // luminance 128 and 200
  ASSERT_TRUE(Play(Line("express_texture using 2 thresh1 0.5 thresh2 0 contrast 1\n")));
  EXPECT_EQ(Pixel(4, 4), 0x40808080u);
  EXPECT_EQ(Pixel(4, 20), 0x41C8C8C8u);
  EXPECT_EQ(Recorded(), Line("express_texture using 2 thresh1 0.5 thresh2 0 contrast 1\n"));
  FillColumns(0x40FF0000u, 0x41AAAAAAu);  // red: luminance 76.5 rounds to 77
  ASSERT_TRUE(Play(Line("express_texture using 1 thresh1 0.5 thresh2 0 contrast 2\n")));
  EXPECT_EQ(Pixel(4, 4), 0x40000000u);  // 128 + 4 x (77 - 128) < 0
  EXPECT_EQ(Pixel(4, 20), 0x41FFFFFFu);
  // No clone source: the clone choice runs and is recorded as paper grain.
  ClearRecorded();
  ASSERT_TRUE(Play(Line("express_texture using 3 thresh1 1 thresh2 1 contrast 1\n")));
  EXPECT_EQ(Recorded(), Line("express_texture using 1 thresh1 1 thresh2 1 contrast 1\n"));
}

TEST_F(SurfaceDialogEffectsTest, ExpressTextureOnAMaskChangesOnlyTheMask) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  std::vector<uint8_t> bytes(32);
  for (int x = 0; x < 32; ++x) bytes[size_t(x)] = x < 16 ? 140 : 100;
  for (int y = 0; y < 24; ++y)
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 32, bytes.data()));
  const std::vector<uint32_t> colours = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("express_texture using 1 thresh1 0.5 thresh2 0 contrast 2\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), colours);
  uint8_t out[32] = {};
  ASSERT_TRUE(GetPictureRowBytes(plane, 3, 0, 32, out, false));
  EXPECT_EQ(out[2], 176);
  EXPECT_EQ(out[20], 16);
  undo_command(false);
  ASSERT_TRUE(GetPictureRowBytes(plane, 3, 0, 32, out, false));
  EXPECT_EQ(out[2], 140);
}

TEST_F(SurfaceDialogEffectsTest, ExpressTextureDialogCancelRestoresAndOkRecords) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kExpressTextureDialog);
    bp::DialogChoice* using_popup = dialog.FindChoice(8);
    EXPECT_NE(using_popup, nullptr);
    if (using_popup != nullptr) {
      EXPECT_EQ(using_popup->texts.size(), 4u);
      using_popup->chosen = 1;  // image luminance
      bp::NotifyDialogItemHit(dialog, 8);
    }
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(do_express_texture(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(express_texture_values().using_choice, 1);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    if (bp::DialogChoice* using_popup = dialog.FindChoice(8)) {
      using_popup->chosen = 1;
      bp::NotifyDialogItemHit(dialog, 8);
    }
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(do_express_texture(false).ok());
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  // The sliders hold the reals in 16.16, and the line prints them so that
  // it plays back what ran.
  EXPECT_EQ(bwtest::ExportScriptText(Recorded()),
            "express_texture using 2 thresh1 1.100006103515625 thresh2 0.8000030517578125 "
            "contrast  3.00000\n");
  const std::vector<uint32_t> interactive = bwtest::PicturePixels(doc_);
  undo_command(false);
  ASSERT_TRUE(Play(Line(bwtest::ExportScriptText(Recorded()))));
  EXPECT_EQ(bwtest::PicturePixels(doc_), interactive);
}

// --- Quick Warp -----------------------------------------------------------------------

TEST(QuickWarpPoints, EachWarpWhereItActsAndWhereItDoesNot) {
  auto warp = [](int16_t type, double power, double k, double u, double v) {
    double x = 0, y = 0;
    quick_warp_point(type, power, power == 0 ? 0 : 1 / power, k, u, v, &x, &y);
    return std::pair<double, double>{x, y};
  };
  // Sphere with angle factor 1: the identity inside the unit circle, in
  // either norm; outside, every point moves to radius sin(pi / 2) = 1.
  for (double power : {2.0, 3.0})
    for (double u : {0.5, 0.3, 0.8, 0.15})
      for (double v : {0.5, 0.6, 0.25}) {
        const auto [x, y] = warp(kWarpSphere, power, 1.0, u, v);
        EXPECT_NEAR(x, u, 1e-12) << power << " " << u << " " << v;
        EXPECT_NEAR(y, v, 1e-12);
      }
  const auto corner = warp(kWarpSphere, 2.0, 1.0, 1.0, 1.0);
  EXPECT_NEAR(corner.first, 0.5 * (1 + std::sqrt(0.5)), 1e-12);
  // Bump, dent and swirl leave r >= 1 alone and the centre where it is.
  for (int16_t type : {kWarpBump, kWarpDent, kWarpSwirl}) {
    for (const auto& [u, v] : {std::pair{0.0, 0.5}, std::pair{0.95, 0.95}, std::pair{1.0, 0.0}}) {
      const auto [x, y] = warp(type, 0, 0.7, u, v);
      EXPECT_DOUBLE_EQ(x, u) << type;
      EXPECT_DOUBLE_EQ(y, v) << type;
    }
    const auto [x, y] = warp(type, 0, 0.7, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
  }
  // The bump pulls a point inside outward, the dent inward.
  EXPECT_LT(warp(kWarpBump, 0, 0.5, 0.7, 0.5).first, 0.7);
  EXPECT_GT(warp(kWarpDent, 0, 0.5, 0.7, 0.5).first, 0.7);
  // Ripple moves even the centre: o = P + 0.1 there.
  const auto [rx, ry] = warp(kWarpRipple, 0.3, 0.2, 0.5, 0.5);
  EXPECT_NEAR(ry, 0.5 + 0.2, 1e-12);
  EXPECT_NEAR(rx, 0.5 - 0.1, 1e-12);
}

TEST_F(SurfaceDialogEffectsTest, QuickWarpLinesKeepTheDialogsWholeReach) {
  const std::vector<uint8_t> r = Line("quick_warp type 9 power -5 angle_factor -2.5\n");
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordQuickWarp);
  EXPECT_EQ(bp::LoadBE16(r.data() + 8), 4);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 10)), -5 * 65536);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 14)), -2 * 65536 - 32768);
  for (const char* line : {"quick_warp type 3 power 0 angle_factor -9.75\n",
                           "quick_warp type 0 power 2 angle_factor 1\n",
                           "quick_warp type 1 power 0 angle_factor 0.33333\n"}) {
    const std::vector<uint8_t> bytes = Line(line);
    EXPECT_EQ(Line(bwtest::ExportScriptText(bytes)), bytes) << bwtest::ExportScriptText(bytes);
  }
  EXPECT_EQ(bwtest::ExportScriptText(Line("quick_warp type 0 power 2 angle_factor 1\n")),
            "quick_warp type 0 power    2.00000 angle_factor    1.00000\n");
  bool ok = true;
  bwtest::ImportScriptText("quick_warp type 0 power 2\n", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(SurfaceDialogEffectsTest, QuickWarpIdentityKeepsEveryPixelAndRippleUndoes) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  // Sphere at angle factor 1 keeps every pixel inside the inscribed
  // ellipse (pixels are sampled at their centres), but for the last row
  // and column, which the sampler's edge clamp blends 1/32768 inward.
  ASSERT_TRUE(Play(Line("quick_warp type 0 power 2 angle_factor 1\n")));
  const std::vector<uint32_t> sphere = bwtest::PicturePixels(doc_);
  int inside = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      const double e = 2 * (x + 0.5) / 32 - 1, f = 2 * (y + 0.5) / 24 - 1;
      if (e * e + f * f > 0.98 || x == 31 || y == 23) continue;
      ++inside;
      ASSERT_EQ(sphere[size_t(y * 32 + x)], before[size_t(y * 32 + x)]) << x << " " << y;
    }
  EXPECT_GT(inside, 500);
  undo_command(false);
  EXPECT_EQ(Recorded(), Line("quick_warp type 0 power 2 angle_factor 1\n"));
  ASSERT_TRUE(Play(Line("quick_warp type 4 power 0.2 angle_factor 0.1\n")));
  const std::vector<uint32_t> rippled = bwtest::PicturePixels(doc_);
  EXPECT_NE(rippled, before);
  // The canvas keeps its selection byte.
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(rippled[i] >> 24, before[i] >> 24);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  // A power that sends the norm to infinity runs without a stray value.
  ASSERT_TRUE(Play(Line("quick_warp type 0 power -10 angle_factor 20\n")));
}

TEST_F(SurfaceDialogEffectsTest, QuickWarpDialogResetsByTypeAndRecordsWhatRan) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kQuickWarpDialog);
    bp::DialogItem* swirl = dialog.Find(9);
    bp::DialogItem* angle = dialog.Find(5);
    EXPECT_NE(swirl, nullptr);
    EXPECT_NE(angle, nullptr);
    if (swirl == nullptr || angle == nullptr) return bp::ModalDialogResult::kCancelled;
    EXPECT_EQ(angle->text, "2");
    swirl->checked = true;
    bp::NotifyDialogItemHit(dialog, 9);
    EXPECT_EQ(angle->text, "0");
    EXPECT_TRUE(dialog.Find(4)->hidden);  // no power for the swirl
    angle->text = "-2.5";
    bp::NotifyDialogItemHit(dialog, 5);
    return bp::ModalDialogResult::kConfirmed;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(do_quick_warp(false).ok());
  EXPECT_EQ(Recorded(), Line("quick_warp type 3 power 0 angle_factor -2.5\n"));
  const std::vector<uint32_t> swirled = bwtest::PicturePixels(doc_);
  EXPECT_NE(swirled, before);
  undo_command(false);
  ASSERT_TRUE(Play(Recorded()));
  EXPECT_EQ(bwtest::PicturePixels(doc_), swirled);
}

// --- Apply Lighting ---------------------------------------------------------------------

TEST_F(SurfaceDialogEffectsTest, LightingLinesReadPrintAndEndTheirLights) {
  const std::vector<uint8_t> none =
      Line("apply_lighting exposure 1 ambient red 0.3 green 0.3 blue 0.3 lights 0\nend_lighting\n");
  ASSERT_EQ(none.size(), 26u);
  EXPECT_EQ(bp::LoadBE16(none.data()), kRecordApplyLighting);
  EXPECT_EQ(bp::LoadBE32(none.data() + 4), 26u);
  const std::string two =
      "apply_lighting exposure 1.5 ambient red 0.2 green 0.25 blue 0 lights 2\n"
      "  light x 0.5 y 0.25 dist 0 vx 0.6 vy 0.8 vz 0.5 spread 9 brightness 3 color red 255 "
      "green 128 blue 0\n"
      "  light x -0.1 y 1.2 dist 2.5 vx 0 vy -1 vz 0 spread 0.5 brightness 1 color red 1 green 2 "
      "blue 3\n"
      "end_lighting\n";
  const std::vector<uint8_t> r = Line(two);
  ASSERT_EQ(r.size(), 26u + 2 * 36u);
  EXPECT_EQ(bwtest::ExportScriptText(r),
            "apply_lighting exposure  1.50 ambient red  0.20 green  0.25 blue  0.00 lights 2\n"
            "  light x  0.50 y  0.25 dist 0.0999 vx  0.60 vy  0.80 vz  0.50 spread 3.1425927 "
            "brightness  2.00 color red 255 green 128 blue 0\n"
            "  light x -0.10 y  1.20 dist  2.50 vx  0.00 vy -1.00 vz  0.00 spread  0.50 "
            "brightness  1.00 color red 1 green 2 blue 3\n"
            "end_lighting\n");
  EXPECT_EQ(Line(bwtest::ExportScriptText(r)), r);
  bool ok = true;
  for (const char* bad :
       {"apply_lighting exposure 1 ambient red 0 green 0 blue 0 lights 0\n",
        "apply_lighting exposure 1 ambient red 0 green 0 blue 0 lights 1\nend_lighting\n",
        "apply_lighting exposure 1 red 0 green 0 blue 0 lights 0\nend_lighting\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(SurfaceDialogEffectsTest, LightingWithoutLightsIsAmbientTimesExposure) {
  FillColumns(0x40C86432u, 0x41FFFFFFu);
  ASSERT_TRUE(Play(Line(
      "apply_lighting exposure 1 ambient red 0.3 green 0.3 blue 0.3 lights 0\nend_lighting\n")));
  EXPECT_EQ(Pixel(3, 3), 0x403C1E0Fu);   // 200, 100, 50 x 0.3
  EXPECT_EQ(Pixel(3, 20), 0x414D4D4Du);  // 255 x 0.3 = 76.5
  EXPECT_EQ(Recorded().size(), 26u);
  ASSERT_TRUE(Play(
      Line("apply_lighting exposure 0 ambient red 1 green 1 blue 1 lights 0\nend_lighting\n")));
  EXPECT_EQ(Pixel(3, 3), 0x40000000u);
  EXPECT_EQ(Pixel(3, 20), 0x41000000u);
  // The run frees its lights.
  EXPECT_TRUE(lighting_state().lights.empty());
}

TEST_F(SurfaceDialogEffectsTest, ALightBrightensItsAimAndALampOnTheSurfaceAddsNothing) {
  FillColumns(0xFF808080u, 0xFF808080u);
  ASSERT_TRUE(Play(Line(
      "apply_lighting exposure 1 ambient red 0.3 green 0.3 blue 0.3 lights 1\n"
      "  light x 0.5 y 0.5 dist 1 vx 0 vy 0 vz 1 spread 1 brightness 1 color red 255 green 255 "
      "blue 255\nend_lighting\n")));
  const uint32_t centre = Pixel(12, 16), corner = Pixel(0, 0);
  EXPECT_GT(centre & 0xFF, corner & 0xFF);
  EXPECT_GT(centre & 0xFF, 0x80u * 3 / 10);
  // vz 0 puts the lamp on the surface: its weight is no number, and the
  // result is the ambient light's alone.
  FillColumns(0xFF808080u, 0xFF808080u);
  ASSERT_TRUE(Play(Line(
      "apply_lighting exposure 1 ambient red 0.3 green 0.3 blue 0.3 lights 1\n"
      "  light x 0.5 y 0.5 dist 1 vx 1 vy 0 vz 0 spread 1 brightness 1 color red 255 green 255 "
      "blue 255\nend_lighting\n")));
  for (const uint32_t p : bwtest::PicturePixels(doc_)) ASSERT_EQ(p, 0xFF262626u);
}

// --- The lighting dialog and its presets --------------------------------------------

TEST(LightPresets, BytesAreLittleEndianAndReloadInReverseWithUnitDirections) {
  LightingState s;
  s.exposure = 1.25f;
  s.ambient[0] = 0.5f;
  s.lights.resize(2);
  s.lights[0].x = 0.25f;
  s.lights[0].vx = 3;  // a direction of length 5
  s.lights[0].vy = 4;
  s.lights[0].vz = 0;
  s.lights[0].color = 0x112233;
  s.lights[1].vx = s.lights[1].vy = s.lights[1].vz = 0;
  const std::vector<uint8_t> bytes = encode_light_preset(s);
  ASSERT_EQ(bytes.size(), 60u + 2 * 80u);
  EXPECT_EQ(bp::LoadLE16(bytes.data()), 0u);
  EXPECT_EQ(bp::LoadLE16(bytes.data() + 2), 2u);
  EXPECT_EQ(bp::LoadLEFloat(bytes.data() + 4), 1.25f);
  EXPECT_EQ(bp::LoadLEFloat(bytes.data() + 60 + 4), 0.25f);
  EXPECT_EQ(bp::LoadLE32(bytes.data() + 60 + 36), 0x112233u);
  LightingState read;
  ASSERT_TRUE(decode_light_preset(bytes.data(), bytes.size(), &read));
  LightingState loaded;
  apply_light_preset(read, &loaded);
  EXPECT_EQ(loaded.exposure, 1.25f);
  EXPECT_EQ(loaded.ambient[0], 0.5f);
  ASSERT_EQ(loaded.lights.size(), 2u);
  EXPECT_EQ(loaded.lights[1].x, 0.25f);  // the file's first light is last
  EXPECT_FLOAT_EQ(loaded.lights[1].vx, 0.6f);
  EXPECT_FLOAT_EQ(loaded.lights[1].vy, 0.8f);
  EXPECT_EQ(loaded.lights[0].vx, 0.0f);  // a zero direction stays zero
  // A count the bytes do not hold is refused and changes nothing.
  EXPECT_FALSE(decode_light_preset(bytes.data(), bytes.size() - 1, &read));
  EXPECT_FALSE(decode_light_preset(bytes.data(), 59, &read));
}

// Presses on the preview, then keys, through the live dialog.
void QueueDrag(const std::vector<std::pair<int32_t, int32_t>>& path) {
  bp::SetMouseCoalescingEnabled(false);
  for (size_t i = 0; i < path.size(); ++i) {
    bp::PointerEvent e;
    e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
    e.hasLocation = true;
    e.h = path[i].first;
    e.v = path[i].second;
    bp::PostPointerEvent(e);
  }
}
void QueueKey(uint8_t key) {
  bp::EventRecord e;
  e.what = bp::kKeyDownEvent;
  e.message = key;
  bp::PostEvent(e);
}
bool Press(bp::ModalDialog& d, int32_t h, int32_t v,
           const std::vector<std::pair<int32_t, int32_t>>& drag) {
  d.click_h = h;
  d.click_v = v;
  QueueDrag(drag);
  bp::NotifyDialogItemHit(d, kLightPreviewItem);
  return true;
}
// The document is 32 x 24: its picture in the preview is 284 x 213 at (34, 37).
constexpr int32_t kPicLeft = 34, kPicTop = 37, kPicWidth = 284, kPicHeight = 213;

TEST_F(SurfaceDialogEffectsTest, TheLightingDialogPlacesTurnsAndDeletesLights) {
  FillColumns(0xFF808080u, 0xFF808080u);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kLightingDialog);
    LightingState& s = lighting_state();
    EXPECT_TRUE(s.lights.empty());
    // A press in the picture makes a light there, turned towards the drag.
    Press(d, kPicLeft + kPicWidth / 4, kPicTop + kPicHeight / 2,
          {{kPicLeft + kPicWidth / 4, kPicTop + kPicHeight / 2 + 30}});
    EXPECT_EQ(s.lights.size(), 1u);
    if (s.lights.size() != 1) return bp::ModalDialogResult::kCancelled;
    EXPECT_NEAR(s.lights[0].x, 0.25f, 0.01f);
    EXPECT_NEAR(s.lights[0].y, 0.5f, 0.01f);
    EXPECT_NEAR(s.lights[0].vx, 0.0f, 1e-6f);  // pointing down the picture
    EXPECT_GT(s.lights[0].vy, 0.0f);
    const float vz = s.lights[0].vz;
    EXPECT_NEAR(vz, std::sin(0.5f), 1e-6f);  // the elevation field's 29 degrees
    // A second light goes to the front; its aim handle then moves it, and
    // Escape during the next drag takes that drag back.
    Press(d, kPicLeft + 200, kPicTop + 40, {{kPicLeft + 200, kPicTop + 40}});
    EXPECT_EQ(s.lights.size(), 2u);
    if (s.lights.size() != 2) return bp::ModalDialogResult::kCancelled;
    EXPECT_NEAR(s.lights[1].x, 0.25f, 0.01f);
    Press(d, kPicLeft + 200, kPicTop + 40, {{kPicLeft + 100, kPicTop + 100}});
    EXPECT_NEAR(s.lights[0].x, 100.0f / kPicWidth, 1e-6f);
    EXPECT_NEAR(s.lights[0].y, 100.0f / kPicHeight, 1e-6f);
    QueueKey(27);
    Press(d, kPicLeft + 100, kPicTop + 100,
          {{kPicLeft + 10, kPicTop + 10}, {kPicLeft + 10, kPicTop + 10}});
    EXPECT_NEAR(s.lights[0].x, 100.0f / kPicWidth, 1e-6f);
    // The current light's brightness follows its field; Delete removes it.
    d.Find(kLightBrightnessItem)->text = "1.5";
    bp::NotifyDialogItemHit(d, kLightBrightnessItem);
    EXPECT_EQ(s.lights[0].brightness, 1.5f);
    d.Find(kLightBrightnessItem)->text = "9";  // out of range: ignored
    bp::NotifyDialogItemHit(d, kLightBrightnessItem);
    EXPECT_EQ(s.lights[0].brightness, 1.5f);
    bp::EventRecord del;
    del.what = bp::kKeyDownEvent;
    del.message = 127;
    int16_t hit = -1;
    EXPECT_TRUE(d.filter(d.item_hit_data, d, del, &hit));
    EXPECT_EQ(s.lights.size(), 1u);
    EXPECT_EQ(d.Find(kLightBrightnessItem)->text, "1.00");  // the remaining light
    // The preview shows the lit target with the light's handles.
    bp::Surface surface(700, 460);
    bp::DialogCanvas canvas{&surface, d.Find(kLightPreviewItem)->bounds};
    d.Find(kLightPreviewItem)->draw(d.item_hit_data, d, kLightPreviewItem, canvas);
    const int32_t ax = kPicLeft + int32_t(s.lights[0].x * kPicWidth + 0.5f);
    const int32_t ay = kPicTop + int32_t(s.lights[0].y * kPicHeight + 0.5f);
    EXPECT_EQ(surface.pixel(ax, ay) & 0xFFFFFF, 0xFFFFFFu);  // the white handle's middle
    EXPECT_EQ(surface.pixel(ax - 3, ay) & 0xFFFFFF, 0u);     // framed in black
    EXPECT_NE(surface.pixel(kPicLeft + kPicWidth - 2, kPicTop + 2) & 0xFFFFFF, 0x808080u);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(apply_lighting_command(false).ok());
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 26u + 36u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 24), 1u);
  const std::vector<uint32_t> lit = bwtest::PicturePixels(doc_);
  EXPECT_GT(Pixel(12, 8) & 0xFF, 0x26u);  // under the light
  EXPECT_TRUE(lighting_state().lights.empty());
  // The record replays to the same pixels.
  undo_command(false);
  ASSERT_TRUE(Play(r));
  EXPECT_EQ(bwtest::PicturePixels(doc_), lit);
}

TEST_F(SurfaceDialogEffectsTest, TheLightingPreviewLightsOnlyWhatTheSelectionHolds) {
  // The left half selected (mask byte 0), the right half not (255).
  FillColumns(0x00808080u, 0xFF808080u);
  doc_->selection_active = 1;
  doc_->has_marquee = 1;
  doc_->marquee_rect = QDRect{0, 0, 24, 32};
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.Find(kLightExposureItem)->text = "0";
    bp::NotifyDialogItemHit(d, kLightExposureItem);
    bp::Surface surface(700, 460);
    bp::DialogCanvas canvas{&surface, d.Find(kLightPreviewItem)->bounds};
    d.Find(kLightPreviewItem)->draw(d.item_hit_data, d, kLightPreviewItem, canvas);
    EXPECT_EQ(surface.pixel(kPicLeft + 10, kPicTop + 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(surface.pixel(kPicLeft + kPicWidth - 10, kPicTop + 100) & 0xFFFFFF, 0x808080u);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
}

TEST_F(SurfaceDialogEffectsTest, TheLightingDialogsCancelKeepsTheExposureAndTheTarget) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.Find(kLightExposureItem)->text = "0.5";
    bp::NotifyDialogItemHit(d, kLightExposureItem);
    EXPECT_EQ(lighting_state().exposure, 0.5f);
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
  EXPECT_EQ(lighting_state().exposure, 1.0f);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
}

class LightLibraryTest : public SurfaceDialogEffectsTest {
 protected:
  void SetUp() override {
    SurfaceDialogEffectsTest::SetUp();
    dir_ =
        std::filesystem::temp_directory_path() / ("bw_light_library_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // The application's alerts and the sample picture.
    app_file_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(app_file_, 0);
    path_ = (dir_ / "Lights").string();
    TVXStringUTF8 p;
    p.SetUTF8(path_.c_str());
    ASSERT_TRUE(create_resource_file(p, kLightLibraryType, kLightLibraryCreator));
    ASSERT_TRUE(open_light_library(path_));
  }
  void TearDown() override {
    reset_light_library_for_tests();
    if (app_file_ > 0) CloseResFile(app_file_);
    SurfaceDialogEffectsTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string path_;
  int16_t app_file_ = -1;
};

TEST_F(LightLibraryTest, ASavedPresetListsItsThumbnailAndReloadsInTheDialog) {
  EXPECT_EQ(get_light_library_path(), path_);
  LightingState s;
  s.exposure = 1.5f;
  s.ambient[1] = 0.1f;
  s.lights.resize(2);
  s.lights[0].x = 0.1f;
  s.lights[1].x = 0.9f;
  s.lights[1].vx = 0;
  s.lights[1].vz = 1;
  bool thumbnail = false;
  ASSERT_TRUE(store_light_preset("Two Lamps", s, &thumbnail));
  EXPECT_TRUE(thumbnail);
  const std::vector<LightPresetCell> cells = light_preset_cells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].stored_name, "Two Lamps");
  EXPECT_FALSE(
      bp::cg::DecodePngBytes(cells[0].thumbnail.data(), cells[0].thumbnail.size()).IsEmpty());
  // The dialog loads the selected preset: the lights in reverse, the
  // file's last light current.
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    const LightingState& st = lighting_state();
    EXPECT_EQ(st.exposure, 1.5f);
    EXPECT_EQ(st.ambient[1], 0.1f);
    EXPECT_EQ(st.lights.size(), 2u);
    if (st.lights.size() == 2) {
      EXPECT_EQ(st.lights[0].x, 0.9f);
      EXPECT_EQ(st.lights[1].x, 0.1f);
    }
    EXPECT_EQ(d.Find(kLightElevationItem)->text, "90");
    EXPECT_EQ(d.Find(kLightPresetNameItem)->text, "Two Lamps");
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
}

TEST_F(LightLibraryTest, SavePresetAsksANameAndReplacesOnlyWhenTold) {
  static int replace_answer = 2;
  static int asked = 0;
  bp::SetAlertRunner([](bp::Alert& a) -> int16_t {
    EXPECT_EQ(a.resource_id, kAlertReplaceLightPreset);
    ++asked;
    return int16_t(replace_answer);
  });
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == kLightPresetNameDialog) {
      d.Find(3)->text = "Lamp";
      return bp::ModalDialogResult::kConfirmed;
    }
    d.Find(kLightExposureItem)->text = "0.75";
    bp::NotifyDialogItemHit(d, kLightExposureItem);
    bp::NotifyDialogItemHit(d, kLightSavePresetItem);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
  LightingState read;
  ASSERT_TRUE(read_light_preset("Lamp", &read));
  EXPECT_EQ(read.exposure, 0.75f);
  EXPECT_EQ(asked, 0);
  // Saving again under that name: declined keeps the old preset.
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == kLightPresetNameDialog) {
      d.Find(3)->text = "Lamp";
      return bp::ModalDialogResult::kConfirmed;
    }
    d.Find(kLightExposureItem)->text = "2";
    bp::NotifyDialogItemHit(d, kLightExposureItem);
    bp::NotifyDialogItemHit(d, kLightSavePresetItem);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(read_light_preset("Lamp", &read));
  EXPECT_EQ(read.exposure, 0.75f);
  replace_answer = 1;
  EXPECT_TRUE(apply_lighting_command(false).cancelled());
  ASSERT_TRUE(read_light_preset("Lamp", &read));
  EXPECT_EQ(read.exposure, 2.0f);
  EXPECT_EQ(light_preset_cells().size(), 1u);
  bp::SetAlertRunner(nullptr);
}

TEST_F(LightLibraryTest, ALibraryThatDoesNotOpenLeavesThePreviousOne) {
  static int16_t shown = 0;
  bp::SetAlertRunner([](bp::Alert& a) -> int16_t {
    shown = a.resource_id;
    return 1;
  });
  EXPECT_FALSE(open_light_library((dir_ / "missing").string()));
  EXPECT_EQ(shown, kAlertLightLibraryNotOpened);
  EXPECT_EQ(get_light_library_path(), path_);
  bp::SetAlertRunner(nullptr);
}

// A workspace just loaded takes its settings file as its light library
// again: the library opened by path is closed and forgotten.
TEST_F(LightLibraryTest, AWorkspaceLoadGoesBackToItsSettingsFile) {
  const int16_t opened = get_light_library_refnum();
  ASSERT_GT(opened, 0);
  EXPECT_EQ(load_lighting_library(), stroke_settings_file() > 0);
  EXPECT_EQ(get_light_library_path(), "");
  EXPECT_NE(get_light_library_refnum(), opened);
  EXPECT_EQ(ResourceMapOf(opened), nullptr);
}

// --- Apply Marbling ---------------------------------------------------------------------

TEST(MarblingSteps, TablesAndTheInverseAtTheEdges) {
  MarblingStep step;
  step.pull = 0;
  PreparedStep p = prepare_marbling_step(step);
  for (double t : p.profile) ASSERT_EQ(t, 0.0);
  // No pull and no wave: every point stays, but for the last 2% along the
  // rake, which the soft edge eases inward.
  step.waviness = 0;
  p = prepare_marbling_step(step);
  for (double a : {0.0, 0.3, 0.97})
    for (double b : {0.0, 0.55, 1.0}) {
      double a2 = -1, b2 = -1;
      marbling_step_inverse(p, a, b, &a2, &b2);
      EXPECT_DOUBLE_EQ(a2, a);
      EXPECT_DOUBLE_EQ(b2, b);
    }
  // A wave read at the far edge (a = 1) stays inside its table, and a
  // wavelength of 0 gives no wave rather than no numbers.
  step = MarblingStep{};
  step.waviness = 3;
  p = prepare_marbling_step(step);
  double a2 = 0, b2 = 0;
  marbling_step_inverse(p, 1.0, 0.5, &a2, &b2);
  EXPECT_TRUE(a2 >= 0 && a2 <= 1 && b2 >= 0 && b2 <= 1);
  step.wavelength = 0;
  p = prepare_marbling_step(step);
  EXPECT_EQ(p.waviness, 0.0);
  marbling_step_inverse(p, 0.4, 0.5, &a2, &b2);
  EXPECT_TRUE(std::isfinite(a2) && std::isfinite(b2));
  // Next to a tine the pull is strongest, midway between tines nothing.
  step = MarblingStep{};
  step.waviness = 0;
  step.spacing = 0.25f;
  p = prepare_marbling_step(step);
  EXPECT_LT(p.profile.front(), -0.8);  // 0.5 x 0.25 x ln sin(pi / 2048)
  EXPECT_NEAR(p.profile[512], 0.0, 1e-5);
}

TEST_F(SurfaceDialogEffectsTest, MarblingLinesReadPrintAndPlayTheirOwnStep) {
  const std::vector<uint8_t> r = Line(
      "apply_marbling spacing 0.25 offset 0.5 pull -2.5 waviness 1 wavelength 0.5 phase 0.25 "
      "quality 9 vertical\n");
  ASSERT_EQ(r.size(), 36u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordApplyMarbling);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 18)), -163840);
  EXPECT_EQ(bp::LoadBE16(r.data() + 16), 0);
  EXPECT_EQ(bp::LoadBE16(r.data() + 34), 4);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "apply_marbling spacing    0.25000 offset    0.50000 pull   -2.50000 waviness    "
            "1.00000 wavelength    0.50000 phase    0.25000 quality 4 vertical\n");
  EXPECT_EQ(Line(printed), r);
  bool ok = true;
  bwtest::ImportScriptText(
      "apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 wavelength 0.5 phase 0.25 "
      "quality 1 sideways\n",
      &ok);
  EXPECT_FALSE(ok);
}

TEST_F(SurfaceDialogEffectsTest, MarblingRecipesOfSeveralStepsRecordAndReplayWhole) {
  const std::string text =
      "apply_marbling spacing 0.25 offset 0.5 pull -2.5 waviness 1 wavelength 0.5 phase 0.25 "
      "quality 2 vertical steps 2\n"
      "  step spacing 0.125 offset 0 pull 1.5 waviness 0 wavelength 0.25 phase 0 horizontal\n";
  const std::vector<uint8_t> r = Line(text);
  ASSERT_EQ(r.size(), 36u + 26u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 62u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 36), 8192u);  // the second step's spacing
  EXPECT_EQ(bp::LoadBE16(r.data() + 36 + 8), 1u);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 36 + 10)), 98304);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "apply_marbling spacing    0.25000 offset    0.50000 pull   -2.50000 waviness    "
            "1.00000 wavelength    0.50000 phase    0.25000 quality 2 vertical steps 2\n"
            "  step spacing    0.12500 offset    0.00000 pull    1.50000 waviness    0.00000 "
            "wavelength    0.25000 phase    0.00000 horizontal\n");
  EXPECT_EQ(Line(printed), r);
  // Both steps play: the same as the recipe run directly.
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(r));
  const std::vector<uint32_t> played = bwtest::PicturePixels(doc_);
  EXPECT_EQ(Recorded(), r);
  undo_command(false);
  MarblingRecipe recipe;
  recipe.quality = 2;
  MarblingStep a, b;
  a.horizontal = false;
  a.spacing = 0.25f;
  a.offset = 0.5f;
  a.pull = -2.5f;
  a.waviness = 1;
  a.wavelength = 0.5f;
  a.phase = 0.25f;
  b.spacing = 0.125f;
  b.offset = 0;
  b.pull = 1.5f;
  b.waviness = 0;
  b.wavelength = 0.25f;
  b.phase = 0;
  recipe.steps = {a, b};
  ASSERT_TRUE(do_apply_marbling(recipe).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), played);
  EXPECT_NE(played, before);
  bool ok = true;
  for (const char* bad :
       {"apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 wavelength 0.5 phase 0.25 "
        "quality 1 vertical steps 2\n",
        "apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 wavelength 0.5 phase 0.25 "
        "quality 1 vertical steps 2\n  spacing 0.1 offset 0 pull 1 waviness 0 wavelength 0 phase "
        "0 horizontal\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
  // A length that holds part of a step is damage, not a shorter recipe.
  std::vector<uint8_t> cut = r;
  cut.resize(50);
  bp::StoreBE32(cut.data() + 4, 50);
  EXPECT_FALSE(Play(cut));
}

TEST(MarblingRecipeBytes, StepsAreLittleEndianAndACutStepEndsTheRecipe) {
  MarblingRecipe recipe;
  recipe.quality = 3;
  MarblingStep a;
  a.pull = -1.5f;
  MarblingStep b;
  b.horizontal = false;
  b.spacing = 0.5f;
  recipe.steps = {a, b};
  const std::vector<uint8_t> bytes = encode_marbling_recipe(recipe);
  ASSERT_EQ(bytes.size(), 4u + 2 * 42u);
  EXPECT_EQ(bp::LoadLE16(bytes.data()), 2u);
  EXPECT_EQ(bp::LoadLE16(bytes.data() + 2), 3u);
  EXPECT_EQ(bytes[4 + 8], 1u);
  EXPECT_EQ(bp::LoadLEFloat(bytes.data() + 4 + 26), -1.5f);  // pull
  EXPECT_EQ(bp::LoadLEFloat(bytes.data() + 46 + 22), 0.5f);  // spacing
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[4 + size_t(i)], 0u);
  MarblingRecipe read;
  ASSERT_TRUE(decode_marbling_recipe(bytes.data(), bytes.size(), &read));
  ASSERT_EQ(read.steps.size(), 2u);
  EXPECT_FALSE(read.steps[1].horizontal);
  EXPECT_EQ(read.steps[1].spacing, 0.5f);
  EXPECT_EQ(read.quality, 3);
  ASSERT_TRUE(decode_marbling_recipe(bytes.data(), bytes.size() - 1, &read));
  EXPECT_EQ(read.steps.size(), 1u);
  EXPECT_FALSE(decode_marbling_recipe(bytes.data(), 3, &read));
}

TEST(MarblingPreviewLines, TinesSitBySpacingAndOffsetAndWaveWithWaviness) {
  MarblingStep s;
  s.spacing = 0.25f;
  s.offset = 0;
  s.waviness = 0;
  s.horizontal = true;
  std::vector<std::vector<TinePoint>> lines = marbling_tine_paths(s, 100, 80);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    ASSERT_EQ(lines[k].size(), 100u);
    for (const TinePoint& p : lines[k]) ASSERT_EQ(p.y, int32_t(20 * k));
  }
  s.offset = 0.5f;  // half a spacing down
  EXPECT_EQ(marbling_tine_paths(s, 100, 80)[0][0].y, 10);
  s.horizontal = false;  // transposed: columns 10, 35, 60, 85 of 100
  lines = marbling_tine_paths(s, 100, 80);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1][0].x, 38);
  EXPECT_EQ(lines[1].back().y, 79);
  s.horizontal = true;
  s.offset = 0;
  s.waviness = 0.5f;  // amplitude 10 pixels
  s.wavelength = 0.5f;
  int32_t lowest = 1000, highest = -1000;
  for (const std::vector<TinePoint>& line : marbling_tine_paths(s, 100, 80))
    if (!line.empty() && line.front().x == 0 && line.front().y == 40)
      for (const TinePoint& p : line) {
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
      }
  EXPECT_EQ(lowest, 30);
  EXPECT_EQ(highest, 50);
}

TEST_F(SurfaceDialogEffectsTest, TheMarblingDialogBuildsARecipeThatTheRecordReplays) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kMarblingDialog);
    EXPECT_EQ(d.Find(kMarblingStepCountItem)->text, "0");
    EXPECT_EQ(d.Find(kMarblingSpacingItem)->text, "0.17");
    d.Find(kMarblingPullItem)->text = "2";
    bp::NotifyDialogItemHit(d, kMarblingPullItem);
    bp::NotifyDialogItemHit(d, kMarblingAddStepItem);
    d.Find(kMarblingVerticalNegativeItem)->checked = true;
    bp::NotifyDialogItemHit(d, kMarblingVerticalNegativeItem);
    EXPECT_FALSE(d.Find(kMarblingHorizontalPositiveItem)->checked);
    d.Find(kMarblingWavinessItem)->text = "0";
    bp::NotifyDialogItemHit(d, kMarblingWavinessItem);
    bp::NotifyDialogItemHit(d, kMarblingAddStepItem);
    EXPECT_EQ(d.Find(kMarblingStepNumberItem)->text, "2");
    EXPECT_EQ(d.Find(kMarblingStepCountItem)->text, "2");
    // Back to the first step: its values come back.
    bp::NotifyDialogItemHit(d, kMarblingPreviousItem);
    EXPECT_EQ(d.Find(kMarblingWavinessItem)->text, "0.50");
    EXPECT_TRUE(d.Find(kMarblingHorizontalPositiveItem)->checked);
    d.Find(kMarblingQualityItem)->text = "3";
    // The preview draws its lines over the target.
    bp::Surface surface(600, 420);
    bp::DialogCanvas canvas{&surface, d.Find(kMarblingPreviewItem)->bounds};
    d.Find(kMarblingPreviewItem)->draw(d.item_hit_data, d, kMarblingPreviewItem, canvas);
    int black = 0;
    for (int32_t y = 18; y < 254; ++y)
      for (int32_t x = 18; x < 334; ++x) black += (surface.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(black, 100);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(apply_marbling_command(false).ok());
  ASSERT_EQ(marbling_recipe().steps.size(), 2u);
  EXPECT_EQ(marbling_recipe().quality, 3);
  EXPECT_EQ(marbling_recipe().steps[1].pull, -2.0f);
  EXPECT_FALSE(marbling_recipe().steps[1].horizontal);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 36u + 26u);
  const std::vector<uint32_t> marbled = bwtest::PicturePixels(doc_);
  undo_command(false);
  ASSERT_TRUE(Play(r));
  EXPECT_EQ(bwtest::PicturePixels(doc_), marbled);
  // Cancel keeps the application's recipe.
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::NotifyDialogItemHit(d, kMarblingClearItem);
    EXPECT_EQ(d.Find(kMarblingStepCountItem)->text, "0");
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_marbling_command(false).cancelled());
  EXPECT_EQ(marbling_recipe().steps.size(), 2u);
}

TEST_F(LightLibraryTest, MarblingRecipesAreSavedLoadedAndDeletedInTheSettingsFile) {
  set_stroke_settings_file(get_light_library_refnum());
  static int16_t cautions[2] = {0, 0};
  bp::SetAlertRunner([](bp::Alert& a) -> int16_t {
    (a.resource_id == kAlertDeleteMarblingRecipe ? cautions[1] : cautions[0]) = a.resource_id;
    return 1;
  });
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == kMarblingRecipeNameDialog) {
      d.Find(3)->text = "Comb";
      return bp::ModalDialogResult::kConfirmed;
    }
    if (d.resource_id == kMarblingRecipeListDialog) {
      bp::DialogChoice* list = d.FindChoice(4);
      EXPECT_EQ(list->texts, std::vector<std::string>{"Comb"});
      EXPECT_FALSE(d.Find(1)->enabled);
      list->chosen = 0;
      bp::NotifyDialogItemHit(d, 4);
      EXPECT_TRUE(d.Find(1)->enabled);
      return bp::ModalDialogResult::kConfirmed;
    }
    d.Find(kMarblingOffsetItem)->text = "0.25";
    bp::NotifyDialogItemHit(d, kMarblingOffsetItem);
    bp::NotifyDialogItemHit(d, kMarblingAddStepItem);
    bp::NotifyDialogItemHit(d, kMarblingAddStepItem);
    bp::NotifyDialogItemHit(d, kMarblingSaveRecipeItem);
    bp::NotifyDialogItemHit(d, kMarblingClearItem);
    bp::NotifyDialogItemHit(d, kMarblingRecipesItem);
    EXPECT_EQ(d.Find(kMarblingStepCountItem)->text, "2");
    EXPECT_EQ(d.Find(kMarblingOffsetItem)->text, "0.25");
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_marbling_command(false).cancelled());
  MarblingRecipe read;
  ASSERT_TRUE(read_marbling_recipe("Comb", &read));
  EXPECT_EQ(read.steps.size(), 2u);
  EXPECT_EQ(cautions[0], 0);  // a new name asks nothing
  // The list's Delete asks first, naming the recipe.
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == kMarblingRecipeListDialog) {
      bp::DialogChoice* list = d.FindChoice(4);
      if (list->texts.empty()) return bp::ModalDialogResult::kCancelled;
      list->chosen = 0;
      bp::NotifyDialogItemHit(d, 4);
      bp::NotifyDialogItemHit(d, 3);
      return bp::ModalDialogResult::kCancelled;
    }
    bp::NotifyDialogItemHit(d, kMarblingRecipesItem);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(apply_marbling_command(false).cancelled());
  EXPECT_EQ(cautions[1], kAlertDeleteMarblingRecipe);
  EXPECT_EQ(alert_param_texts()[0], "Comb");
  EXPECT_FALSE(marbling_recipe_exists("Comb"));
  set_stroke_settings_file(0);
  bp::SetAlertRunner(nullptr);
}

TEST_F(SurfaceDialogEffectsTest, MarblingWithoutDragKeepsThePictureAndADragUndoes) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  // Without pull or wave every pixel is sampled where it is (at its centre);
  // only the soft edge's last column moves, by less than half a pixel, and
  // the bilinear sampler's edge clamp blends the last row 1/32768 inward.
  for (int quality = 1; quality <= 4; ++quality) {
    const std::string line =
        "apply_marbling spacing 0.2 offset 0 pull 0 waviness 0 wavelength 0.25 phase 0 quality " +
        std::to_string(quality) + " horizontal\n";
    ASSERT_TRUE(Play(Line(line)));
    const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
    for (size_t i = 0; i < before.size(); ++i)
      if (quality == 1 || (i % 32 != 31 && i / 32 != 23)) {
        ASSERT_EQ(after[i], before[i]) << quality << " " << i;
      }
    undo_command(false);
  }
  ClearRecorded();
  const std::vector<uint8_t> drag = Line(
      "apply_marbling spacing 0.2 offset 0.3 pull 0.8 waviness 0.5 wavelength 0.25 phase 0 "
      "quality 4 horizontal\n");
  ASSERT_TRUE(Play(drag));
  const std::vector<uint32_t> marbled = bwtest::PicturePixels(doc_);
  EXPECT_NE(marbled, before);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(marbled[i] >> 24, before[i] >> 24);
  EXPECT_EQ(Recorded(), drag);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  ASSERT_TRUE(Play(Recorded()));
  EXPECT_EQ(bwtest::PicturePixels(doc_), marbled);
}

// The whole map at every quality, pinned by a digest of the pixels: the
// kernel's speed work must not move a byte, at any team size.
TEST_F(SurfaceDialogEffectsTest, MarblingPixelsHoldAtEveryQualityAndThreadCount) {
  MarblingRecipe recipe;
  for (int k = 0; k < 3; ++k) {
    MarblingStep s;
    s.horizontal = k != 1;
    s.pull = k == 2 ? -2.0f : 1.5f;
    s.waviness = 0.5f + float(k);
    s.spacing = 0.3f;
    recipe.steps.push_back(s);
  }
  constexpr uint64_t kDigests[4] = {2359188509554490987ull, 6665937083842076897ull,
                                    3733056870746552469ull, 17177243430356864139ull};
  const int before = omp_get_max_threads();
  for (int quality = 1; quality <= 4; ++quality) {
    recipe.quality = int16_t(quality);
    for (const int threads : {1, 3, 4}) {
      omp_set_num_threads(threads);
      ASSERT_TRUE(do_apply_marbling(recipe).ok());
      uint64_t digest = 1469598103934665603ull;
      for (const uint32_t p : bwtest::PicturePixels(doc_))
        for (int b = 0; b < 32; b += 8) digest = (digest ^ ((p >> b) & 0xFF)) * 1099511628211ull;
      EXPECT_EQ(digest, kDigests[quality - 1]) << "quality " << quality << " threads " << threads;
      undo_command(false);
    }
  }
  omp_set_num_threads(before);
}

}  // namespace
}  // namespace surface_dialog_effects_test
