// Image Warp: the frame, the falloffs and their order, the record and its
// multi-line text, the pass on the canvas and on a layer (outside the frame,
// bilinear samples of the unchanged target), replay, undo and cancel.
#include "app/effects/image/ImageWarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace image_warp_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;
using fximage::WarpField;

WarpField Field(int16_t type, double x, double y, double dx, double dy, double r) {
  using fximage::warp_to_fixed;
  return fximage::new_warp_field(type, warp_to_fixed(x), warp_to_fixed(y), warp_to_fixed(dx),
                                 warp_to_fixed(dy), warp_to_fixed(r));
}

TEST(WarpFrame, TheShorterSideIsPlacedAsTheRecordsPlaceIt) {
  const fximage::WarpFrame wide = fximage::warp_frame(200, 100);
  EXPECT_DOUBLE_EQ(wide.y_min, 0.75);
  EXPECT_DOUBLE_EQ(wide.y_max, 1.25);
  EXPECT_DOUBLE_EQ(wide.x_max, 1.0);
  const fximage::WarpFrame tall = fximage::warp_frame(100, 200);
  EXPECT_DOUBLE_EQ(tall.x_min, 0.25);
  EXPECT_DOUBLE_EQ(tall.x_max, 0.75);
  EXPECT_DOUBLE_EQ(tall.y_max, 1.0);
}

// Each falloff at half the radius, the rim outside, and two fields at one
// place composed in order rather than added.
TEST(WarpField, FalloffsRimAndOrder) {
  struct Case {
    int16_t type;
    double weight;  // at distance 0.05 of radius 0.1
  };
  for (const Case& c : {Case{0, 0.5}, Case{1, 0.5}, Case{2, std::sqrt(0.75)}, Case{7, 0.0025}}) {
    double ox = 0, oy = 0;
    ASSERT_TRUE(fximage::warp_field_offset(Field(c.type, 0.5, 0.5, 0.25, -0.125, 0.1), 0.55, 0.5,
                                           &ox, &oy));
    EXPECT_NEAR(ox, 0.25 * c.weight, 1e-8) << c.type;
    EXPECT_NEAR(oy, -0.125 * c.weight, 1e-8) << c.type;
  }
  double ox = 0, oy = 0;
  EXPECT_FALSE(
      fximage::warp_field_offset(Field(0, 0.5, 0.5, 0.25, 0, 0.125), 0.625, 0.5, &ox, &oy));
  const WarpField f = Field(0, 0.5, 0.5, 0.05, 0, 0.1);
  double x = 0.5, y = 0.5;
  ASSERT_TRUE(fximage::warp_point({f, f}, &x, &y));
  // The second field sees the point at 0.55: weight 0.5 there.
  EXPECT_NEAR(x, 0.5 + 0.05 + 0.025, 1e-8);
  x = 0.9;
  EXPECT_FALSE(fximage::warp_point({f}, &x, &y));
  // A value beyond 2.30 is held, not wrapped to the other sign.
  EXPECT_EQ(fximage::warp_to_fixed(2.5), INT32_MAX);
  EXPECT_EQ(fximage::warp_to_fixed(-2.0), INT32_MIN);
}

class ImageWarp : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(20, 20, "/docs/art/iw.rif", 5);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 20, 20};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsimage_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// No field: the target is rewritten as it was, and "fields 0" is recorded,
// whose text ends with its closing line.
TEST_F(ImageWarp, NoFieldsRecordsACountOfZero) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fximage::run_image_warp(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  const std::vector<uint8_t> record = Recorded();
  ASSERT_EQ(record.size(), 10u);
  EXPECT_EQ(bp::LoadBE16(record.data() + 8), 0);
  EXPECT_EQ(bwtest::ExportScriptText(record), "image_warp fields 0\nend_image_warp\n");
}

// The text reads into the record and prints back; counts past 255 read,
// and a missing closing line or a wrong keyword fails.
TEST_F(ImageWarp, TheFieldLinesReadAndPrintBack) {
  const std::string text =
      "image_warp fields 2\n"
      "  vector_field type 1 x 0.50000 y 0.50000 dx 0.10000 dy -0.05000 radius 0.25000\n"
      "  vector_field type 3 x 0.25000 y 0.75000 dx -0.20000 dy 0.00000 radius 1.50000\n"
      "end_image_warp\n";
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(text, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 54u);
  EXPECT_EQ(bp::LoadBE32(record.data() + 4), 54u);
  EXPECT_EQ(bp::LoadBE16(record.data() + 32), 3);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 16)), 1 << 29);  // y 0.5 in 2.30
  EXPECT_EQ(bwtest::ExportScriptText(record), text);

  std::string many = "image_warp fields 300\n";
  for (int i = 0; i < 300; ++i)
    many += "  vector_field type 0 x 0.50000 y 0.50000 dx 0.00000 dy 0.00000 radius 0.10000\n";
  many += "end_image_warp\n";
  EXPECT_EQ(bwtest::ImportScriptText(many, &ok).size(), 10u + 22u * 300u);
  EXPECT_TRUE(ok);
  for (const char* bad : {"image_warp fields 1\n  vector_field type 0 x 0 y 0 dx 0 dy 0 radius 0\n",
                          "image_warp fields 1\n  other type 0\nend_image_warp\n",
                          "image_warp fields 0\nend_image_warp now\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

// Inside the frame a moved pixel is a sample of the target as it was (the
// row above has been written already); beyond the frame the canvas turns
// white and keeps its top byte. One Undo gives the canvas back, and a
// replay is recorded once and warps alike.
TEST_F(ImageWarp, TheCanvasIsSampledFromItsUnchangedSelf) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  // One pixel up at the centre (y grows upwards), falling off linearly.
  fximage::image_warp_settings().fields = {Field(0, 0.5, 0.5, 0.0, 0.05, 0.2)};
  ASSERT_TRUE(fximage::run_image_warp(false).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  EXPECT_EQ(after[10 * 20 + 10],
            (before[10 * 20 + 10] & 0xFF000000u) | (before[9 * 20 + 10] & 0x00FFFFFFu));
  EXPECT_EQ(after[10 * 20 + 1], before[10 * 20 + 1]);  // beyond the radius
  EXPECT_NE(after[9 * 20 + 10], before[9 * 20 + 10]);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);

  const std::vector<uint8_t> recorded = Recorded();
  stream_->write_position = 0;
  const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(sc::kRecordImageWarp);
  ASSERT_TRUE(decl->entries.play(recorded.data(), recorded.size(), {}));
  EXPECT_EQ(bwtest::PicturePixels(doc_), after);
  EXPECT_EQ(Recorded(), recorded);
  undo_command(false);

  fximage::image_warp_settings().fields = {Field(0, 0.05, 0.5, -0.5, 0.0, 0.2)};
  ASSERT_TRUE(fximage::run_image_warp(false).ok());
  const std::vector<uint32_t> pushed = bwtest::PicturePixels(doc_);
  EXPECT_EQ(pushed[10 * 20 + 1], (before[10 * 20 + 1] & 0xFF000000u) | 0x00FFFFFFu);
}

// On a layer a point moved outside the frame is opaque white; inside, a
// shift of two pixels at the centre reads that neighbour exactly.
TEST_F(ImageWarp, ALayerShiftsAndTurnsWhiteOutside) {
  const QDRect bounds{0, 0, 20, 20};
  layer* l = new_layer_for_rect(doc_, bounds, 0x00000000u);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  std::vector<uint32_t> row(size_t(l->width));
  for (int16_t y = 0; y < l->height; ++y) {
    for (int16_t x = 0; x < l->width; ++x) row[size_t(x)] = 0x00010203u * uint32_t(x + 3 * y);
    WritePictureRow(l->colour_plane.GetPicture(), y, 0, l->width, row.data());
  }
  // Round falloff over a radius far beyond the frame: nearly one near the
  // centre.
  fximage::image_warp_settings().fields = {Field(2, 0.5, 0.5, 0.1, 0.0, 1.99)};
  ASSERT_TRUE(fximage::run_image_warp(false).ok());
  TilePicture* plane = l->colour_plane.GetPicture();
  const auto mid = int16_t(l->content_v + 10), h0 = int16_t(l->content_h);
  EXPECT_EQ(GetPicturePixel(plane, mid, int16_t(h0 + 19)), 0xFFFFFFFFu);
  EXPECT_EQ(GetPicturePixel(plane, mid, int16_t(h0 + 10)),
            0x00010203u * uint32_t(h0 + 12 + 3 * mid));
}

TEST_F(ImageWarp, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  fximage::image_warp_settings().fields = {Field(0, 0.5, 0.5, 0.2, 0.1, 0.6)};
  EXPECT_TRUE(fximage::run_image_warp(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_TRUE(fximage::image_warp_settings().fields.empty());
}

}  // namespace
}  // namespace image_warp_test
