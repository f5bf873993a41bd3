// Adjust Dye Concentration and Apply Screen through the effect frame:
// their pixels, weights and cut points, their script lines and records,
// and their dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ApplyScreen.h"
#include "app/effects/classic/DyeConcentration.h"
#include "app/effects/classic/PopArt.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Pigments.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace surface_effects_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

// A current 32 x 24 noise document in an edit area, the pigment tables
// loaded, a recording session and the effects registered.
class SurfaceEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_effectsclassic_for_tests();
    ASSERT_TRUE(init_pigment_tables());
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 32, "/docs/art/surface.rif", 11);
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
    reset_effectsclassic_for_tests();
    reset_pigment_tables_for_tests();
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
  // A mask channel 0 on the left half and 255 on the right, then the
  // composite current again.
  void AddHalfChannel() {
    ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
    TilePicture* plane = current_channel_plane(doc_);
    std::vector<uint8_t> bytes(32);
    for (int x = 0; x < 32; ++x) bytes[size_t(x)] = x < 16 ? 0 : 255;
    for (int y = 0; y < 24; ++y)
      ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 32, bytes.data()));
    select_channel(doc_, get_channel_entry_at(doc_, 0));
  }
  uint32_t Pixel(int y, int x) const {
    return GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x));
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// --- Adjust Dye Concentration ------------------------------------------------------

TEST_F(SurfaceEffectsTest, DyeLinesReadPrintAndHoldUsing) {
  const std::vector<uint8_t> r =
      Line("adjust_dye_concentration maximum 1.5 minimum 0.25 using 12\n");
  ASSERT_EQ(r.size(), 34u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordAdjustDyeConcentration);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 34u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 32), 8);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed, "adjust_dye_concentration maximum  1.50000 minimum  0.25000 using 8\n");
  EXPECT_EQ(Line(printed), r);
  bool ok = true;
  for (const char* bad : {"adjust_dye_concentration minimum 1 maximum 1 using 1\n",
                          "adjust_dye_concentration maximum 1 minimum 1\n",
                          "adjust_dye_concentration maximum 1 minimum 1 using 1 more\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
  // The strengths: 8192 is 1.0; beyond 0..8 (and no number) held.
  EXPECT_EQ(dye_strength(1.0), 8192);
  EXPECT_EQ(dye_strength(8.0), 65535);
  EXPECT_EQ(dye_strength(1e9), 65535);
  EXPECT_EQ(dye_strength(-3), 0);
}

TEST_F(SurfaceEffectsTest, DyeUniformOneKeepsZeroWhitensAndTwoDarkens) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 1 minimum 0.5 using 1\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Recorded(), Line("adjust_dye_concentration maximum 1 minimum 0.5 using 1\n"));

  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 0 minimum 0.5 using 1\n")));
  std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_EQ(after[i], (before[i] & 0xFF000000u) | 0xFFFFFFu) << i;
  undo_command(false);
  ASSERT_EQ(bwtest::PicturePixels(doc_), before);

  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 2 minimum 0.5 using 1\n")));
  after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i] >> 24, before[i] >> 24);
    for (int sh = 0; sh <= 16; sh += 8)
      ASSERT_LE((after[i] >> sh) & 0xFF, (before[i] >> sh) & 0xFF) << i;
  }
  EXPECT_EQ(dye_concentration_pixel(0x40808080u, 8192), 0x40808080u);
  EXPECT_LT(dye_concentration_pixel(0x40808080u, 16384) & 0xFF, 0x80u);
}

TEST_F(SurfaceEffectsTest, DyeWeightOf255GetsTheMaximumAndZeroTheMinimum) {
  AddHalfChannel();
  FillColumns(0xFF336699u, 0xFF336699u);
  // Maximum 0 (white) where the channel is 255, minimum 1 (unchanged) at 0.
  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 0 minimum 1 using 6\n")));
  EXPECT_EQ(Pixel(3, 3), 0xFF336699u);
  EXPECT_EQ(Pixel(3, 20), 0xFFFFFFFFu);
  // No clone source: 4 runs and is recorded as paper grain; a channel entry
  // the document lacks as uniform.
  ClearRecorded();
  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 1 minimum 1 using 4\n")));
  EXPECT_EQ(Recorded(), Line("adjust_dye_concentration maximum 1 minimum 1 using 2\n"));
  ClearRecorded();
  ASSERT_TRUE(Play(Line("adjust_dye_concentration maximum 0 minimum 1 using 8\n")));
  EXPECT_EQ(Recorded(), Line("adjust_dye_concentration maximum 0 minimum 1 using 1\n"));
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFFFu);
}

TEST_F(SurfaceEffectsTest, DyeDialogRecordsWhatItRanAndCancelRestores) {
  static int runs;
  runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kDyeConcentrationDialog);
    ++runs;
    bp::DialogChoice* using_popup = dialog.FindChoice(6);
    EXPECT_NE(using_popup, nullptr);
    if (using_popup != nullptr) {
      using_popup->chosen = 2;  // image luminance
      bp::NotifyDialogItemHit(dialog, 6);
    }
    return runs == 1 ? bp::ModalDialogResult::kConfirmed : bp::ModalDialogResult::kCancelled;
  });
  ASSERT_TRUE(do_dye_concentration(false).ok());
  EXPECT_EQ(Recorded(), Line("adjust_dye_concentration maximum 1 minimum 0.5 using 3\n"));
  EXPECT_EQ(Line(bwtest::ExportScriptText(Recorded())), Recorded());
  ClearRecorded();
  dye_concentration_values().using_choice = 1;
  EXPECT_TRUE(do_dye_concentration(false).cancelled());
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(dye_concentration_values().using_choice, 1);
}

// --- Apply Screen ---------------------------------------------------------------

TEST_F(SurfaceEffectsTest, ScreenCutPointsAndThePixelRule) {
  EXPECT_EQ(screen_cut_point(1.1), 281);
  EXPECT_EQ(screen_cut_point(0.8), 204);
  EXPECT_EQ(screen_cut_point(2.0), 510);
  // Past either end a cut behaves as the end; 200 would wrap in 16 bits.
  EXPECT_EQ(screen_cut_point(200.0), 510);
  EXPECT_EQ(screen_cut_point(-5.0), -1);
  const ApplyScreenValues v;
  struct Case {
    uint32_t pixel;
    int32_t t, t1, t2;
    uint32_t out;
  };
  for (const Case& c : {
           Case{0x7FFFFFFFu, 0, 281, 204, 0x7F008000u},   // K = 255: colour 2
           Case{0x12CCCCCCu, 0, 281, 204, 0x12000000u},   // K = 204: not past t2
           Case{0x12CCCCCCu, 78, 281, 204, 0x12FFFFFFu},  // K = 282: colour 1
           Case{0x00808080u, 10, 100, 200, 0x00FFFFFFu},  // t1 <= t2: 1 or 3 only
           Case{0x00000000u, 0, 100, 200, 0x00000000u},
           Case{0x55FFFFFFu, 255, 510, 510, 0x55000000u},  // 510 passes nothing
       })
    EXPECT_EQ(apply_screen_pixel(c.pixel, c.t, c.t1, c.t2, v), c.out) << std::hex << c.pixel;
}

TEST_F(SurfaceEffectsTest, ScreenLinesReadPrintAndRoundTrip) {
  const char* line =
      "apply_screen using 9 threshold1 1.1 threshold2 0.8 red1 255 green1 255 blue1 255 red2 0 "
      "green2 128 blue2 0 red3 300 green3 0 blue3 -4\n";
  const std::vector<uint8_t> r = Line(line);
  ASSERT_EQ(r.size(), 46u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordApplyScreen);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 46u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 8), 0xFFFFFFu);
  EXPECT_EQ(bp::LoadBE32(r.data() + 12), 0x008000u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 16), 0xFF0000u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 44), 7);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "apply_screen using 7 threshold1  1.10000 threshold2  0.80000 red1 255 green1 255 "
            "blue1 255 red2 0 green2 128 blue2 0 red3 255 green3 0 blue3 0\n");
  EXPECT_EQ(Line(printed), r);
  bool ok = true;
  for (const char* bad :
       {"apply_screen threshold1 1 using 1 threshold2 1 red1 0 green1 0 blue1 0 red2 0 green2 0 "
        "blue2 0 red3 0 green3 0 blue3 0\n",
        "apply_screen using 1 threshold1 1 threshold2 1 red1 0 green1 0 blue1 0\n",
        "apply_screen using 1 threshold1 1 threshold2 1 red1 0 green1 0 blue1 0 red2 0 green2 0 "
        "blue2 0 red3 0 green3 0 blue3 0 x\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(SurfaceEffectsTest, ScreenRunsThreeColoursAndKeepsByteThree) {
  // Image luminance counts twice: grey 128 sums to 256, between the cuts.
  FillColumns(0x20808080u, 0x20FFFFFFu);
  ASSERT_TRUE(
      Play(Line("apply_screen using 2 threshold1 1.1 threshold2 0.8 red1 255 green1 0 blue1 0 "
                "red2 0 green2 255 blue2 0 red3 0 green3 0 blue3 255\n")));
  EXPECT_EQ(Pixel(2, 2), 0x2000FF00u);
  EXPECT_EQ(Pixel(2, 20), 0x20FF0000u);
  // Thresholds of 200 pass no sum: colour 3 everywhere (a 16-bit cut point
  // would have wrapped negative and given colour 1).
  ASSERT_TRUE(
      Play(Line("apply_screen using 2 threshold1 200 threshold2 200 red1 255 green1 0 blue1 0 "
                "red2 0 green2 255 blue2 0 red3 0 green3 0 blue3 255\n")));
  for (const std::vector<uint32_t> after = bwtest::PicturePixels(doc_); uint32_t p : after)
    ASSERT_EQ(p, 0x200000FFu);
  // No clone source: the clone choice runs and is recorded as paper grain.
  ClearRecorded();
  ASSERT_TRUE(
      Play(Line("apply_screen using 3 threshold1 1 threshold2 0.5 red1 1 green1 2 blue1 3 red2 4 "
                "green2 5 blue2 6 red3 7 green3 8 blue3 9\n")));
  EXPECT_EQ(Recorded(),
            Line("apply_screen using 1 threshold1 1 threshold2 0.5 red1 1 green1 2 blue1 3 red2 4 "
                 "green2 5 blue2 6 red3 7 green3 8 blue3 9\n"));
}

TEST_F(SurfaceEffectsTest, ScreenTexturesFromAChannelEntry) {
  AddHalfChannel();
  FillColumns(0xFF000000u, 0xFF000000u);
  // Black sums to its texture: 0 on the left (colour 3), 255 on the right
  // (past 0.8's 204: colour 2). Apply Screen's first channel is choice 5.
  ASSERT_TRUE(
      Play(Line("apply_screen using 5 threshold1 1.1 threshold2 0.8 red1 255 green1 0 blue1 0 "
                "red2 0 green2 255 blue2 0 red3 0 green3 0 blue3 255\n")));
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(Pixel(2, 20), 0xFF00FF00u);
}

TEST_F(SurfaceEffectsTest, ScreenDialogOffersNoUniformChoiceAndCancelRestores) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kApplyScreenDialog);
    for (int16_t swatch : {4, 5, 6}) EXPECT_NE(dialog.Find(swatch), nullptr) << swatch;
    bp::DialogChoice* using_popup = dialog.FindChoice(10);
    EXPECT_NE(using_popup, nullptr);
    if (using_popup == nullptr) return bp::ModalDialogResult::kCancelled;
    // Paper grain, image luminance, the clone source (not without one),
    // the separator.
    EXPECT_EQ(using_popup->texts.size(), 4u);
    EXPECT_EQ(using_popup->enabled, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(using_popup->chosen, 0);
    using_popup->chosen = 1;  // image luminance
    bp::NotifyDialogItemHit(dialog, 10);
    apply_screen_values().colour1 = 0x123456;
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(do_apply_screen(false).cancelled());
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(apply_screen_values().colour1, 0xFFFFFFu);
  EXPECT_EQ(apply_screen_values().using_choice, kScreenUsingPaperGrain);

  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    bp::DialogChoice* using_popup = dialog.FindChoice(10);
    if (using_popup != nullptr) {
      using_popup->chosen = 1;
      bp::NotifyDialogItemHit(dialog, 10);
    }
    return bp::ModalDialogResult::kConfirmed;
  });
  // The sliders hold the thresholds in 16.16; the line gives them back
  // as they ran.
  ASSERT_TRUE(do_apply_screen(false).ok());
  EXPECT_EQ(bwtest::ExportScriptText(Recorded()),
            "apply_screen using 2 threshold1 1.100006103515625 threshold2 0.8000030517578125 red1 "
            "255 green1 255 "
            "blue1 255 red2 0 green2 128 blue2 0 red3 0 green3 0 blue3 0\n");
}

// --- Pop Art Fill --------------------------------------------------------------------

// A grain item of `columns` x `rows` values, its header in host order.
std::vector<uint8_t> GrainItem(int16_t columns, int16_t rows, const std::vector<uint8_t>& values) {
  std::vector<uint8_t> item(22, 0);
  const int16_t kind = 2;
  const int32_t offset = 22;
  std::memcpy(item.data(), &kind, 2);
  std::memcpy(item.data() + 2, &columns, 2);
  std::memcpy(item.data() + 4, &rows, 2);
  std::memcpy(item.data() + 18, &offset, 4);
  item.insert(item.end(), values.begin(), values.end());
  return item;
}

TEST(PopArtPixels, TheRampAroundItsMidpoint) {
  constexpr int32_t kContrast3 = 589824;  // 3^2 x 65536
  const uint32_t c1 = 0x000000u, c2 = 0xFFFFFFu;
  // p = screen x 68157 >> 16: screen 0 is p 0, so v alone sets p + v.
  struct Case {
    int32_t s, v;
    uint32_t out;
  };
  for (const Case& c :
       {Case{kContrast3, 245, 0x5A000000u | (lerp_rgb(c1, c2, 128 * 257) & 0xFFFFFF)},
        Case{kContrast3, 260, 0x5AFFFFFFu}, Case{kContrast3, 300, 0x5AFFFFFFu},
        Case{kContrast3, 230, 0x5A000000u}, Case{kContrast3, 0, 0x5A000000u},
        Case{0, 0, 0x5A000000u | (lerp_rgb(c1, c2, 128 * 257) & 0xFFFFFF)},
        Case{0, 255, 0x5A000000u | (lerp_rgb(c1, c2, 128 * 257) & 0xFFFFFF)}})
    EXPECT_EQ(pop_art_pixel(0x5A123456u, 0, c.v, c.s, c1, c2), c.out) << c.s << " " << c.v;
  // Screen 255 stretches to 265: with v 0 past 260.
  EXPECT_EQ(pop_art_pixel(0, 255, 0, kContrast3, c1, c2), 0xFFFFFFu);
  // Below the midpoint the product floors: 245 - 1 gives 128 - 9.
  EXPECT_EQ(pop_art_pixel(0, 0, 244, kContrast3, c1, c2),
            lerp_rgb(c1, c2, uint16_t(119 * 257)) & 0xFFFFFF);
}

TEST(PopArtPixels, TheScreenTilesScalesAndMirrorsBetweenItsOwnEnds) {
  const std::vector<uint8_t> item = GrainItem(3, 2, {10, 20, 30, 40, 50, 45});
  Result<PopArtScreen> s = make_pop_art_screen(item.data(), item.size(), 0x10000, false);
  ASSERT_TRUE(s.ok());
  uint8_t row[7];
  pop_art_screen_row(s.value(), -1, -2, 7, row);  // row 1 from column 1
  EXPECT_EQ(std::vector<uint8_t>(row, row + 7), (std::vector<uint8_t>{50, 45, 40, 50, 45, 40, 50}));
  s = make_pop_art_screen(item.data(), item.size(), 0x10000, true);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.value().values, (std::vector<uint8_t>{50, 40, 30, 20, 10, 15}));
  s = make_pop_art_screen(item.data(), item.size(), 0x20000, false);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.value().width, 6);
  EXPECT_EQ(s.value().height, 4);
  // An empty or cut-short image is refused.
  const std::vector<uint8_t> empty = GrainItem(0, 2, {});
  EXPECT_EQ(make_pop_art_screen(empty.data(), empty.size(), 0x10000, false).status().message, 91);
  const std::vector<uint8_t> short_item = GrainItem(3, 2, {1, 2, 3});
  EXPECT_FALSE(make_pop_art_screen(short_item.data(), short_item.size(), 0x10000, false).ok());
}

TEST_F(SurfaceEffectsTest, PopArtLinesReadPrintAndGiveBackTheirScale) {
  const std::vector<uint8_t> r = Line(
      "pop_art using 9 scale 0.1 red1 1 green1 2 blue1 3 red2 400 green2 5 blue2 6 inverted 7 "
      "contrast 9\n");
  ASSERT_EQ(r.size(), 36u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordPopArt);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 36u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 8), 7);
  EXPECT_EQ(bp::LoadBE32(r.data() + 10), 16384u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 14), 0x010203u);
  EXPECT_EQ(bp::LoadBE32(r.data() + 18), 0xFF0506u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 22), 1);
  EXPECT_EQ(bwtest::ExportScriptText(r),
            "pop_art using 7 scale 0.25 red1 1 green1 2 blue1 3 red2 255 green2 5 blue2 6 "
            "inverted 1 contrast  4.00000\n");
  // A scale of one decimal prints so; a slider's 16.16 with the decimals it
  // takes to read back.
  for (const char* line :
       {"pop_art using 1 scale 1.5 red1 0 green1 0 blue1 0 red2 255 green2 255 blue2 255 "
        "inverted 0 contrast 3\n",
        "pop_art using 2 scale 0.35 red1 0 green1 0 blue1 0 red2 255 green2 255 blue2 255 "
        "inverted 0 contrast 2.5\n"}) {
    const std::vector<uint8_t> bytes = Line(line);
    EXPECT_EQ(Line(bwtest::ExportScriptText(bytes)), bytes) << bwtest::ExportScriptText(bytes);
  }
  EXPECT_EQ(bwtest::ExportScriptText(Line("pop_art using 1 scale 1.5 red1 0 green1 0 blue1 0 red2 "
                                          "255 green2 255 blue2 255 inverted 0 contrast 3\n")),
            "pop_art using 1 scale  1.5 red1 0 green1 0 blue1 0 red2 255 green2 255 blue2 255 "
            "inverted 0 contrast  3.00000\n");
}

TEST_F(SurfaceEffectsTest, PopArtMixesEverywhereAtContrastZeroAndNeedsItsScreen) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> line = Line(
      "pop_art using 1 scale 1 red1 255 green1 0 blue1 0 red2 0 green2 0 blue2 255 "
      "inverted 0 contrast 0\n");
  // Without the application's resources there is no screen: nothing
  // changes and nothing is recorded.
  EXPECT_FALSE(Play(line));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());

  InstallResourceFlippers();
  const ResFileRefNum app_resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app_resources, 0);
  ASSERT_TRUE(Play(line));
  const uint32_t mix = lerp_rgb(0xFF0000u, 0x0000FFu, 128 * 257) & 0xFFFFFF;
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_EQ(after[i], (before[i] & 0xFF000000u) | mix) << i;
  EXPECT_EQ(Recorded(), line);
  // At contrast 3 the shipped screen makes both colours on a mid grey.
  FillColumns(0xFF7A7A7Au, 0xFF7A7A7Au);
  ASSERT_TRUE(
      Play(Line("pop_art using 1 scale 1 red1 0 green1 0 blue1 0 red2 255 green2 255 blue2 255 "
                "inverted 0 contrast 3\n")));
  const std::vector<uint32_t> halftone = bwtest::PicturePixels(doc_);
  EXPECT_NE(std::count(halftone.begin(), halftone.end(), 0xFF000000u), 0);
  EXPECT_NE(std::count(halftone.begin(), halftone.end(), 0xFFFFFFFFu), 0);
  CloseResFile(app_resources);
  ResetResourceFlippers();
}

TEST_F(SurfaceEffectsTest, PopArtDialogTogglesInvertedAndCancelRestores) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kPopArtDialog);
    for (int16_t item : {6, 7, 8, 9, 10}) EXPECT_NE(dialog.Find(item), nullptr) << item;
    bp::DialogChoice* using_popup = dialog.FindChoice(5);
    EXPECT_NE(using_popup, nullptr);
    // Image, gradient, the clone source (none here), the separator.
    if (using_popup != nullptr) {
      EXPECT_EQ(using_popup->enabled, (std::vector<bool>{true, true, false, false}));
    }
    bp::DialogItem* box = dialog.Find(9);
    if (box == nullptr) return bp::ModalDialogResult::kCancelled;
    box->checked = true;
    bp::NotifyDialogItemHit(dialog, 9);
    EXPECT_TRUE(pop_art_values().inverted);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(do_pop_art_fill(false).cancelled());
  EXPECT_FALSE(pop_art_values().inverted);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace surface_effects_test
