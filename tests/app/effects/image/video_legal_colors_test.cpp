// Video Legal Colors: the pass over the canvas in both systems (white
// unchanged, saturated yellow and cyan darkened under NTSC, the top byte
// kept), the record and its text, and replay making its system current.
#include "app/effects/image/VideoLegalColors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace video_legal_colors_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

constexpr uint32_t kPixels[] = {0x12FFFFFFu, 0x34FFFF00u, 0x5600FFFFu, 0x78000000u};

class VideoLegalColors : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = NewPicture(2, 4, "/docs/art/vl.rif", 0xFFFFFFFFu, false);
    ASSERT_NE(doc_, nullptr);
    for (int32_t y = 0; y < 2; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 4, kPixels);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 2, 4};
    doc_->edit_area = &view_;
    doc_->target_rect = QDRect{0, 0, 2, 4};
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
  std::vector<uint32_t> Row() const {
    std::vector<uint32_t> row(4);
    ReadPictureRow(colour_plane_of(doc_), 1, 0, 4, row.data());
    return row;
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(66);
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), sc::ScriptPlayback{});
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(VideoLegalColors, WhitePassesYellowAndCyanDarkenAndTheTopByteStays) {
  for (int16_t system : {1, 2}) {
    SCOPED_TRACE(system);
    for (int32_t y = 0; y < 2; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 4, kPixels);
    bool ok = false;
    const std::vector<uint8_t> line = bwtest::ImportScriptText(
        "enforce_video_legal system " + std::to_string(system) + "\n", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(line.size(), 10u);
    EXPECT_EQ(bp::LoadBE16(line.data() + 8), uint16_t(system));
    stream_->write_position = 0;
    fximage::video_legal_system() = system == 1 ? 2 : 1;
    ASSERT_TRUE(Play(line));
    EXPECT_EQ(fximage::video_legal_system(), system);
    EXPECT_EQ(Recorded(), line);
    const std::vector<uint32_t> row = Row();
    EXPECT_EQ(row[0], kPixels[0]);
    EXPECT_EQ(row[3], kPixels[3]);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(row[i] >> 24, kPixels[i] >> 24);
    if (system == 1) {
      for (size_t i : {1u, 2u}) {
        EXPECT_NE(row[i], kPixels[i]);
        EXPECT_LE(row[i] & 0xFF00u, kPixels[i] & 0xFF00u);
      }
    }
  }
  bool ok = true;
  bwtest::ImportScriptText("enforce_video_legal system 3 more\n", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(VideoLegalColors, ACancelLeavesThePixelsAndRecordsNothing) {
  bwtest::ProgressWatch watch;
  watch.cancel = [] { return true; };
  fximage::video_legal_system() = 1;
  EXPECT_TRUE(fximage::run_video_legal(true).cancelled());
  EXPECT_EQ(Row(), std::vector<uint32_t>(std::begin(kPixels), std::end(kPixels)));
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace video_legal_colors_test
