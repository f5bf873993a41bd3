// The digital-watercolour commands: drying with and without undo, the ask
// step, the two script commands and the document model's hooks they fill.
#include "app/wetmedia/DigitalWatercolorCommands.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/engine_host_fixture.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"

using namespace bw::scriptcore;

namespace {

class DigitalWatercolorTest : public doctest::PictureTest {
 protected:
  bwtest::AppAlerts alerts_{kAlertDryDigitalWatercolor};

  void SetUp() override {
    PictureTest::SetUp();
    enginetest::ResetEngine();
    reset_wetmedia_for_tests();
    host_.Install();
    doc_ = Doc(40, 40, 0xFFFFFF);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    if (doc_ != nullptr && doc_->wet_paint_state != nullptr) {
      destroy_wet_paint_record(doc_->wet_paint_state);
      doc_->wet_paint_state = nullptr;
    }
    reset_wetmedia_for_tests();
    enginetest::ResetEngine();
    PictureTest::TearDown();
  }
  // Wet paint at (x, y) of the canvas.
  void PaintWet(int16_t x, int16_t y) {
    auto* record = new WetPaintRecord;
    doc_->wet_paint_state = record;
    compute_wet_area(record, doc_, kWetPaintTag, true);
    const uint32_t wet = 0x000000FFu;
    ASSERT_TRUE(PutPictureRow(doc_->wet_paint_plane.GetPicture(), y, x, 1, &wet));
    wet_paint_bounds(record, doc_);
  }
  uint32_t Colour(int16_t x, int16_t y) {
    return GetPicturePixel(doc_->colour_plane.GetPicture(), y, x) & 0xFFFFFFu;
  }
  enginetest::FakeHost host_;
  canvas* doc_ = nullptr;
};

TEST_F(DigitalWatercolorTest, RefusingTheAlertKeepsThePaintAndTheQuestion) {
  PaintWet(5, 6);
  bool ask = true;
  alerts_.answer = 2;
  EXPECT_FALSE(dry_wet_layer_ask(doc_, &ask, false));
  EXPECT_TRUE(ask);  // the next operation asks again
  ASSERT_NE(doc_->wet_paint_state, nullptr);
  EXPECT_EQ(Colour(5, 6), 0xFFFFFFu);
  EXPECT_EQ(alerts_.run_ids(), (std::vector<int16_t>{kAlertDryDigitalWatercolor}));

  alerts_.answer = 1;
  EXPECT_TRUE(dry_wet_layer_ask(doc_, &ask, false));
  EXPECT_TRUE(ask);
  EXPECT_EQ(doc_->wet_paint_state, nullptr);
  EXPECT_NE(Colour(5, 6), 0xFFFFFFu);
}

TEST_F(DigitalWatercolorTest, NotAskingDriesAtOnceAndNoPaintMeansGoOn) {
  bool ask = false;
  EXPECT_TRUE(dry_wet_layer_ask(doc_, &ask, false));  // nothing wet
  PaintWet(3, 3);
  EXPECT_TRUE(dry_wet_layer_ask(doc_, &ask, false));
  EXPECT_TRUE(alerts_.runs.empty());
  EXPECT_EQ(doc_->wet_paint_state, nullptr);
  EXPECT_NE(Colour(3, 3), 0xFFFFFFu);
}

TEST_F(DigitalWatercolorTest, DryingByMenuIsUndoneBitIdentically) {
  PaintWet(10, 12);
  const uint32_t before = Colour(10, 12);
  ASSERT_TRUE(dry_digital_watercolor());
  EXPECT_NE(Colour(10, 12), before);
  ASSERT_NE(doc_->wet_paint_state, nullptr);  // the record stays with the picture
  EXPECT_EQ(wet_paint_is_dry(doc_->wet_paint_state), 1);
  undo_command(false);
  EXPECT_EQ(Colour(10, 12), before);
}

TEST_F(DigitalWatercolorTest, ScriptCommandsParsePrintAndPlay) {
  for (const char* name : {"dry", "diffuse"}) {
    std::vector<uint8_t> record;
    ASSERT_TRUE(parse_watercolor_script_line(name, &record)) << name;
    std::string line;
    ASSERT_TRUE(print_watercolor_script_record(record.data(), record.size(), &line));
    EXPECT_EQ(line, name);
    EXPECT_FALSE(parse_watercolor_script_line(std::string(name) + " 1", nullptr));
  }
  std::vector<uint8_t> dry;
  ASSERT_TRUE(parse_watercolor_script_line("dry", &dry));
  EXPECT_EQ((dry[0] << 8) | dry[1], kRecordDryDigitalWatercolor);
  // Playing "dry" without wet paint changes nothing; with some it dries.
  EXPECT_TRUE(play_watercolor_script_record(dry.data(), dry.size()));
  EXPECT_EQ(Colour(8, 8), 0xFFFFFFu);
  PaintWet(8, 8);
  EXPECT_TRUE(play_watercolor_script_record(dry.data(), dry.size()));
  EXPECT_NE(Colour(8, 8), 0xFFFFFFu);
  EXPECT_FALSE(diffuse_digital_watercolor() && doc_->wet_paint_state == nullptr);
}

TEST_F(DigitalWatercolorTest, InstallsTheDocumentHooks) {
  install_wetmedia_services();
  ASSERT_NE(document_wet_media_services().dry_wet_paint, nullptr);
  ASSERT_NE(document_wet_media_services().apply_wet_paint_row, nullptr);
  ASSERT_NE(document_wet_media_services().wet_paint_rect, nullptr);
  PaintWet(4, 7);
  QDRect r{};
  ASSERT_TRUE(document_wet_media_services().wet_paint_rect(doc_->wet_paint_state, &r));
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.bottom, 8);
  EXPECT_EQ(r.right, 5);
  document_wet_media_services().dry_wet_paint(doc_);
  EXPECT_EQ(doc_->wet_paint_state, nullptr);
  EXPECT_NE(Colour(4, 7), 0xFFFFFFu);
  bw::seams::install(DocumentWetMediaServices{});
}

}  // namespace
