// Flipping the whole document: the canvas keeps its selection bytes in
// place, layers move to their mirrored places, channels mirror, one undo
// step gives everything back, and the half turn is one step recorded as a
// rotation by 180 degrees.
#include "app/effects/image/FlipDocument.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace flip_document_test {
namespace {

namespace bp = bw::platform;
using Quarn::Brushwerk::Menus::EntryOutcome;
using Quarn::Brushwerk::Menus::run_effect_entry_point;

std::vector<uint32_t> pixels(TilePicture* p, int32_t rows, int32_t cols) {
  std::vector<uint32_t> words(size_t(rows) * size_t(cols));
  for (int32_t y = 0; y < rows; ++y)
    ReadPictureRow(p, y, 0, cols, words.data() + size_t(y) * size_t(cols));
  return words;
}
// Every word distinct, the top bytes too (the canvas's selection).
void fill(TilePicture* p, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = seed = seed * 1664525u + 1013904223u;
    WritePictureRow(p, y, 0, cols, row.data());
  }
}

constexpr int16_t kW = 200, kH = 51;

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class FlipDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    doc_ = NewPicture(kH, kW, "flip", 0xFFFFFFFF, false);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, kH, kW};
    doc_->edit_area = &view_;
    fill(doc_->colour_plane.GetPicture(), kH, kW, 3);
    layer_ = new_layer(20, 50, 0xFF000000);
    layer_->origin_v = 5;
    layer_->origin_h = 10;
    layer_->bounds = QDRect{5, 10, 25, 60};
    fill(layer_->colour_plane.GetPicture(), 20, 50, 7);
    append_child(doc_, layer_);
    channel_ = add_mask_channel(doc_, doc_, TVXStringUTF8("Alpha"));
    ASSERT_NE(channel_, nullptr);
    uint8_t ramp[kW];
    for (int x = 0; x < kW; ++x) ramp[x] = uint8_t(x);
    for (int y = 0; y < kH; ++y)
      PutPictureRowBytes(channel_->plane.GetPicture(), int16_t(y), 0, kW, ramp);
    stream_ = create_record_stream(StreamMedium::kMemory);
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
  uint8_t ChannelAt(int y, int x) const {
    uint8_t b = 0;
    GetPictureRowBytes(channel_->plane.GetPicture(), int16_t(y), int16_t(x), 1, &b, false);
    return b;
  }
  canvas* doc_ = nullptr;
  layer* layer_ = nullptr;
  mask_channel* channel_ = nullptr;
  record_stream* stream_ = nullptr;
  EditArea view_;
};

TEST_F(FlipDocument, HorizontalMirrorsEverythingAndOneUndoGivesItBack) {
  const auto canvas_before = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  const auto layer_before = pixels(layer_->colour_plane.GetPicture(), 20, 50);
  ASSERT_EQ(run_effect_entry_point("flip_canvas_horizontal", {0}), EntryOutcome::kDone);
  EXPECT_EQ(layer_->bounds.left, 140);
  EXPECT_EQ(layer_->bounds.right, 190);
  EXPECT_EQ(layer_->bounds.top, 5);
  const auto canvas_after = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t now = canvas_after[size_t(y * kW + x)];
      const uint32_t was = canvas_before[size_t(y * kW + x)];
      const uint32_t mirror = canvas_before[size_t(y * kW + (kW - 1 - x))];
      ASSERT_EQ(now >> 24, was >> 24) << x << "," << y;  // the selection stays
      ASSERT_EQ(now & 0xFFFFFF, mirror & 0xFFFFFF) << x << "," << y;
    }
  // The layer is mirrored whole, transparency included.
  const int32_t lx = layer_->bounds.left - layer_->origin_h;
  const int32_t ly = layer_->bounds.top - layer_->origin_v;
  std::vector<uint32_t> row(50);
  ReadPictureRow(layer_->colour_plane.GetPicture(), ly + 3, lx, 50, row.data());
  for (int x = 0; x < 50; ++x) ASSERT_EQ(row[size_t(x)], layer_before[size_t(3 * 50 + 49 - x)]);
  EXPECT_EQ(ChannelAt(4, 0), kW - 1);
  EXPECT_EQ(ChannelAt(4, kW - 1), 0);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(bp::LoadBE16(r.data()), bw::scriptcore::kRecordFlipCanvasHorizontal);

  undo_command(false);
  EXPECT_EQ(pixels(doc_->colour_plane.GetPicture(), kH, kW), canvas_before);
  EXPECT_EQ(layer_->bounds.left, 10);
  EXPECT_EQ(pixels(layer_->colour_plane.GetPicture(), 20, 50), layer_before);
  EXPECT_EQ(ChannelAt(4, 0), 0);
}

TEST_F(FlipDocument, VerticalKeepsTheMiddleOfAnOddRowCount) {
  const auto before = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  ASSERT_EQ(run_effect_entry_point("flip_canvas_vertical", {0}), EntryOutcome::kDone);
  const auto after = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  for (int x = 0; x < kW; ++x) {
    EXPECT_EQ(after[size_t(25 * kW + x)], before[size_t(25 * kW + x)]) << x;
    EXPECT_EQ(after[size_t(x)] & 0xFFFFFF, before[size_t(50 * kW + x)] & 0xFFFFFF) << x;
    EXPECT_EQ(after[size_t(x)] >> 24, before[size_t(x)] >> 24) << x;
  }
  EXPECT_EQ(layer_->bounds.top, 26);  // 51 - 5 - 25
  EXPECT_EQ(layer_->bounds.bottom, 46);
  EXPECT_EQ(bp::LoadBE16(Recorded().data()), bw::scriptcore::kRecordFlipCanvasVertical);
}

TEST_F(FlipDocument, TheHalfTurnIsOneStepRecordedAsARotation) {
  const auto before = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  ASSERT_EQ(run_effect_entry_point("flip_canvas_horizontal", {1}), EntryOutcome::kDone);
  ASSERT_EQ(run_effect_entry_point("flip_canvas_vertical", {1}), EntryOutcome::kDone);
  ASSERT_EQ(run_effect_entry_point("record_rotate_180", {}), EntryOutcome::kDone);
  const auto after = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  EXPECT_EQ(after[0] & 0xFFFFFF, before[size_t(kH * kW - 1)] & 0xFFFFFF);
  EXPECT_TRUE(same(layer_->bounds, QDRect{26, 140, 46, 190}));
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(r.data()), 339);
  EXPECT_EQ(bp::LoadBE16(r.data() + 2), 0);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 12u);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(r.data() + 8)), 180.0f);
  undo_command(false);
  EXPECT_EQ(pixels(doc_->colour_plane.GetPicture(), kH, kW), before);
  EXPECT_TRUE(same(layer_->bounds, QDRect{5, 10, 25, 60}));
  // A second step alone finds no turn made.
  EXPECT_EQ(run_effect_entry_point("flip_canvas_vertical", {1}), EntryOutcome::kCancelled);
}

TEST_F(FlipDocument, TargetFlipsMirrorTheCurrentLayerInPlaceOrTheCanvasAlone) {
  const auto canvas_before = pixels(doc_->colour_plane.GetPicture(), kH, kW);
  const auto layer_before = pixels(layer_->colour_plane.GetPicture(), 20, 50);
  // No current layer: the canvas flips, the layers stay.
  ASSERT_EQ(run_effect_entry_point("flip_vertical_command", {}), EntryOutcome::kDone);
  EXPECT_TRUE(same(layer_->bounds, QDRect{5, 10, 25, 60}));
  EXPECT_EQ(pixels(layer_->colour_plane.GetPicture(), 20, 50), layer_before);
  std::vector<uint32_t> row(kW);
  ReadPictureRow(doc_->colour_plane.GetPicture(), 0, 0, kW, row.data());
  EXPECT_EQ(row[7] & 0xFFFFFF, canvas_before[size_t(50 * kW + 7)] & 0xFFFFFF);
  EXPECT_EQ(bp::LoadBE16(Recorded().data()), bw::scriptcore::kRecordFlipVertical);
  undo_command(false);
  EXPECT_EQ(pixels(doc_->colour_plane.GetPicture(), kH, kW), canvas_before);

  // The current layer flips inside its own bounds.
  doc_->current_floater = layer_;
  ASSERT_EQ(run_effect_entry_point("flip_horizontal_command", {}), EntryOutcome::kDone);
  EXPECT_TRUE(same(layer_->bounds, QDRect{5, 10, 25, 60}));
  EXPECT_EQ(pixels(doc_->colour_plane.GetPicture(), kH, kW), canvas_before);
  const int32_t lx = layer_->bounds.left - layer_->origin_h;
  const int32_t ly = layer_->bounds.top - layer_->origin_v;
  std::vector<uint32_t> lrow(50);
  ReadPictureRow(layer_->colour_plane.GetPicture(), ly, lx, 50, lrow.data());
  EXPECT_EQ(lrow[0], layer_before[49]);
  EXPECT_EQ(lrow[49], layer_before[0]);
  undo_command(false);
  EXPECT_EQ(pixels(layer_->colour_plane.GetPicture(), 20, 50), layer_before);
  doc_->current_floater = nullptr;
}

}  // namespace
}  // namespace flip_document_test
