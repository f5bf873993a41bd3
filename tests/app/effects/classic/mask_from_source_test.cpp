// New From and Auto Select: the current-colour source's scale, the lines
// and their held range, a new channel made from the luminance that Undo
// removes, and the selection made from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/MaskFromSource.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace mask_from_source_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

uint8_t Luminance(uint32_t p) {
  return uint8_t((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF)) / 100);
}

TEST(MaskSource, TheCurrentColourScaleAndTheSourcesThatNeedAClone) {
  EXPECT_EQ(current_colour_closeness(0x00336699u, 0x00336699u), 0);
  EXPECT_EQ(current_colour_closeness(0x00336699u, 0x00336699u + 25), 250);
  EXPECT_EQ(current_colour_closeness(0x0033669Du, 0x00306999u), 100);  // 3 + 3 + 4
  EXPECT_EQ(current_colour_closeness(0x00000000u, 0x000D0D00u), 255);  // 26
  // No clone source here: those sources read the image's luminance.
  for (int16_t s : {2, 3, 5}) EXPECT_EQ(checked_mask_source(s), kMaskFromLuminance) << s;
  EXPECT_EQ(checked_mask_source(1), 1);
  EXPECT_EQ(checked_mask_source(6), 6);
}

class MaskFromSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(20, 30, "/docs/art/from.rif", 13);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 20, 30};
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
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(MaskFromSourceTest, TheLinesReadBackAndHoldTheSource) {
  for (const char* line : {"generate_mask 4 inverted\n", "generate_selection 1\n",
                           "generate_mask 6\n", "generate_selection 2 inverted\n"})
    EXPECT_EQ(bwtest::ExportScriptText(Line(line)), line);
  EXPECT_EQ(Line("generate_mask 4 inverted\n"),
            (std::vector<uint8_t>{0, 104, 0, 1, 0, 0, 0, 12, 0, 4, 0, 1}));
  EXPECT_EQ(bwtest::ExportScriptText(Line("generate_mask 7\n")), "generate_mask 6\n");
  bool ok = true;
  for (const char* bad : {"generate_mask\n", "generate_mask x\n", "generate_mask 4 upside\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(MaskFromSourceTest, NewFromTheCompositeMakesAChannelThatUndoRemoves) {
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  ASSERT_EQ(mask_channel_count(doc_), 0);
  const std::vector<uint8_t> record = Line("generate_mask 4 inverted\n");
  ASSERT_TRUE(Play(record));
  ASSERT_EQ(mask_channel_count(doc_), 1);
  TilePicture* plane = current_channel_plane(doc_);
  ASSERT_NE(plane, nullptr);
  std::vector<uint8_t> row(30);
  for (int y = 0; y < 20; ++y) {
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 30, row.data(), false));
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(row[size_t(x)], 255 - Luminance(pixels[size_t(y * 30 + x)])) << x << "," << y;
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(mask_channel_count(doc_), 0);
}

TEST_F(MaskFromSourceTest, AutoSelectMakesTheSelectionFromTheSource) {
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record = Line("generate_selection 4\n");
  ASSERT_TRUE(Play(record));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(after[i], (pixels[i] & 0x00FFFFFFu) | uint32_t(Luminance(pixels[i])) << 24) << i;
  EXPECT_TRUE(has_active_selection(doc_, nullptr));
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
}

}  // namespace
}  // namespace mask_from_source_test
