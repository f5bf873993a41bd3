// Custom Tile: the brick and lattice outlines, thickening, the tile
// averages and the smoothing of the outline, the record's text and its
// replay, one undo step.
#include "app/effects/image/CustomTile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace custom_tile_test {
namespace {

namespace bp = bw::platform;
using fximage::CustomTileSettings;

bool at(const std::vector<uint8_t>& bits, int32_t w, int32_t x, int32_t y) {
  return bits[size_t(y) * size_t(w) + size_t(x)] != 0;
}

TEST(CustomTileOutline, BricksTwelveBySix) {
  CustomTileSettings s;
  const std::vector<uint8_t> b = fximage::custom_tile_outline(s, 0, 0, 40, 24);
  for (int32_t x = 0; x < 40; ++x)
    for (int32_t y : {0, 6, 12, 18}) ASSERT_TRUE(at(b, 40, x, y)) << x << "," << y;
  for (int32_t y : {1, 5, 13, 17})
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(at(b, 40, x, y), x % 12 == 0) << x << "," << y;
  for (int32_t y : {7, 11, 19})
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(at(b, 40, x, y), x % 12 == 6) << x << "," << y;
  // Width 1 acts as 2, 150 as 100; thickness 2 widens right and down.
  struct Case {
    int32_t width;
    int32_t period;
  };
  for (const Case& c : {Case{1, 2}, Case{150, 100}}) {
    s.brick_width = c.width << 16;
    const std::vector<uint8_t> w = fximage::custom_tile_outline(s, 0, 0, 120, 6);
    for (int32_t x = 0; x < 120; ++x) ASSERT_EQ(at(w, 120, x, 1), x % c.period == 0) << c.width;
  }
  s = CustomTileSettings{};
  s.thickness = 2 << 16;
  const std::vector<uint8_t> t = fximage::custom_tile_outline(s, 0, 0, 40, 24);
  EXPECT_TRUE(at(t, 40, 13, 3));
  EXPECT_FALSE(at(t, 40, 11, 3));
  EXPECT_TRUE(at(t, 40, 20, 7));
  EXPECT_FALSE(at(t, 40, 20, 8));
}

TEST(CustomTileOutline, SquaresDrawLinesEverySizePlusOneThroughTheCentre) {
  CustomTileSettings s;
  s.pattern = 3;
  const std::vector<uint8_t> b = fximage::custom_tile_outline(s, 0, 0, 60, 50);
  for (int32_t x = 0; x < 60; ++x) {
    const bool line = ((x - 30) % 11 + 11) % 11 == 0;
    ASSERT_EQ(at(b, 60, x, 4), line) << x;
  }
  for (int32_t y = 0; y < 50; ++y) ASSERT_EQ(at(b, 60, 2, y), ((y - 25) % 11 + 11) % 11 == 0) << y;
  // Every tiling draws something and leaves tiles.
  for (int16_t pattern = 2; pattern <= 7; ++pattern) {
    s.pattern = pattern;
    const std::vector<uint8_t> o = fximage::custom_tile_outline(s, 0, 0, 80, 80);
    size_t on = 0;
    for (uint8_t v : o) on += v != 0;
    EXPECT_GT(on, 80u) << pattern;
    EXPECT_LT(on, o.size() / 2) << pattern;
  }
}

// Each tile takes its mean; with no blur an outline pixel keeps the grout,
// and smoothing gives it a mean of its neighbours.
TEST(CustomTilePixels, TilesTakeTheirMeanAndSmoothingBlendsTheOutline) {
  const int32_t w = 5, h = 1;
  std::vector<uint8_t> outline{0, 0, 1, 0, 0};
  std::vector<uint32_t> px{0xFF000010, 0xFF000030, 0xFF777777, 0xFF0000F0, 0xFF0000F0};
  CustomTileSettings s;
  s.blur_passes = 0;
  s.grout = 0x00FF0000;
  ASSERT_TRUE(fximage::custom_tile_pixels(s, outline, px, w, h, false));
  EXPECT_EQ(px[0], 0xFF000020u);
  EXPECT_EQ(px[1], 0xFF000020u);
  EXPECT_EQ(px[2], 0xFFFF0000u);
  EXPECT_EQ(px[3], 0xFF0000F0u);

  std::vector<uint8_t> again{0, 0, 1, 0, 0};
  std::vector<uint32_t> tiles{0xFF000010, 0xFF000030, 0xFF777777, 0xFF0000F0, 0xFF0000F0};
  s.blur_passes = 1 << 16;
  s.blur_radius = 1 << 16;
  s.use_grout = false;
  ASSERT_TRUE(fximage::custom_tile_pixels(s, again, tiles, w, h, false));
  // Only the two tile neighbours count, equally weighted: (0x20 + 0xF0) / 2.
  EXPECT_EQ(tiles[2], 0xFF000088u);
}

class CustomTile : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(30, 30, "/docs/art/ct.rif", 4);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 30, 30};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsimage_for_tests();
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// The text reads into the record and prints back; a replay with threshold
// 200 uses 200, is recorded once, and one Undo gives the canvas back.
TEST_F(CustomTile, TheRecordReadsPrintsAndReplays) {
  const std::string text =
      "custom_tile using 9 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 2 blur_passes 0 "
      "thickness 1 brick_width 12 brick_height 6 angle 15.0 scale 10.5 threshold 200\n";
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(text, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 36u);
  EXPECT_EQ(bp::LoadBE32(record.data() + 10), 0x000A141Eu);
  EXPECT_EQ(bp::LoadBE16(record.data() + 34), 200);
  EXPECT_EQ(bwtest::ExportScriptText(record), text);
  EXPECT_FALSE((bwtest::ImportScriptText("custom_tile using 0\n", &ok), ok));

  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordCustomTile);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  EXPECT_EQ(fximage::custom_tile_settings().threshold, 200 << 16);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(std::vector<uint8_t>(stream_->block.begin(),
                                 stream_->block.begin() + stream_->write_position),
            record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

// The dialog is live: its preview shows the tiling of the dialog's values
// (the grout on the outlines) and its swatch the grout colour; the pattern
// pop-up switches the variable fields (squares' scale in tenths, one
// threshold for the threshold patterns); Cancel puts every setting back.
TEST_F(CustomTile, TheDialogPreviewsItsValuesAndCancelPutsThemBack) {
  CustomTileSettings& s = fximage::custom_tile_settings();
  s.grout = 0x00FF00;
  s.blur_passes = 0;
  const CustomTileSettings before = s;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    CustomTileSettings& now = fximage::custom_tile_settings();
    bp::Surface surface(300, 300);
    for (int16_t item : {3, 8}) {
      bp::DialogCanvas canvas{&surface, d.Find(item)->bounds};
      d.Find(item)->draw(d.item_hit_data, d, item, canvas);
    }
    const QDRect r = fximage::preview_square(QDRect{0, 0, 30, 30}, 128);
    // Inside the preview's frame.
    for (int32_t y = r.top + 1; y < r.bottom; ++y) {
      const bool outline = y % 6 == 0;
      const uint32_t shown = surface.pixel(16 + 3, 16 + (y - r.top)) & 0x00FFFFFFu;
      EXPECT_EQ(shown == 0x00FF00u, outline) << y;
    }
    EXPECT_EQ(surface.pixel(170, 20) & 0x00FFFFFFu, 0x00FF00u);  // the swatch
    EXPECT_EQ(d.Find(13)->text, "12");
    EXPECT_EQ(d.Find(14)->text, "6");

    d.FindChoice(4)->chosen = 2;  // squares
    bp::NotifyDialogItemHit(d, 4);
    EXPECT_EQ(now.pattern, 3);
    EXPECT_EQ(d.Find(14)->text, "10.0");
    d.Find(14)->text = "12.5";
    bp::NotifyDialogItemHit(d, 14);
    EXPECT_EQ(now.scale, int32_t(12.5 * 65536));
    d.Find(5)->text = "4";
    bp::NotifyDialogItemHit(d, 5);
    EXPECT_EQ(now.blur_radius, 4 << 16);
    d.Find(7)->checked = false;
    bp::NotifyDialogItemHit(d, 7);
    EXPECT_FALSE(now.use_grout);

    d.FindChoice(4)->chosen = 7;  // the clone source's threshold
    bp::NotifyDialogItemHit(d, 4);
    EXPECT_EQ(d.Find(13)->text, "128");
    EXPECT_TRUE(d.Find(14)->hidden);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_custom_tile(true).cancelled());
  EXPECT_EQ(s.pattern, before.pattern);
  EXPECT_EQ(s.scale, before.scale);
  EXPECT_EQ(s.blur_radius, before.blur_radius);
  EXPECT_EQ(s.use_grout, before.use_grout);
  EXPECT_EQ(stream_->write_position, 0);
}

// OK with a field beyond its range says so and the dialog stays; once the
// fields are good the values are the settings and the run is recorded.
TEST_F(CustomTile, OkWithAFieldOutOfRangeAsksAgain) {
  bwtest::AppAlerts alerts;
  static int runs = 0;
  runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ++runs;
    d.Find(5)->text = runs == 1 ? "50" : "3";
    return bp::ModalDialogResult::kConfirmed;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fximage::run_custom_tile(true).ok());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{13});
  EXPECT_EQ(fximage::custom_tile_settings().blur_radius, 3 << 16);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  ASSERT_EQ(stream_->write_position, 36);
  EXPECT_EQ(bp::LoadBE16(stream_->block.data() + 16), 3);
}

// The clone-source pattern thresholds the clone source's grey, not the
// target's own bits 24-31: where the source is black the target is
// outline (here in grout), where it is white it is tile.
TEST_F(CustomTile, TheCloneSourcePatternThresholdsTheCloneSource) {
  ASSERT_TRUE(register_engine_globals());  // the clone source reaches the brushes' fetch
  canvas* source = NewPicture(30, 30, "/docs/art/source.rif", 0xFFFFFFFFu, false);
  ASSERT_NE(source, nullptr);
  std::vector<uint32_t> row(30);
  for (int32_t x = 0; x < 30; ++x) row[size_t(x)] = x < 15 ? 0xFF000000u : 0xFFFFFFFFu;
  for (int32_t y = 0; y < 30; ++y) WritePictureRow(colour_plane_of(source), y, 0, 30, row.data());
  picture_globals().clone_source = source;
  CustomTileSettings& s = fximage::custom_tile_settings();
  s.pattern = 8;
  s.grout = 0x00FF00;
  s.blur_passes = 0;
  const Status done = fximage::run_custom_tile(false);
  picture_globals().clone_source = nullptr;
  release_picture(source);
  ASSERT_TRUE(done.ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x)
      ASSERT_EQ((after[size_t(y) * 30 + size_t(x)] & 0x00FFFFFFu) == 0x00FF00u, x < 15)
          << x << "," << y;
}

}  // namespace
}  // namespace custom_tile_test
