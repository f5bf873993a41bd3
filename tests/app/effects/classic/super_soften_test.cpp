// Super Soften: the radius capped by the area, the colour bytes blurred
// with byte 3 kept, the wrap-around at the picture's edges, its line and
// record, and a failure that changes and records nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/SuperSoften.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace super_soften_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int32_t kPx = 65536;

TEST(SuperSoftenRadius, IsCappedAtAThirdOfTheArea) {
  EXPECT_EQ(super_soften_whole_radius(QDRect{0, 0, 12, 100}, 10 * kPx), 4);
  const SoftenPasses p = plan_soften_passes(QDRect{0, 0, 12, 100}, 4);
  EXPECT_EQ(p.cycles, 2);
  EXPECT_EQ(p.pass_radius, 2);
  EXPECT_EQ(super_soften_whole_radius(QDRect{0, 0, 100, 100}, 10 * kPx), 10);
  EXPECT_EQ(super_soften_whole_radius(QDRect{0, 0, 100, 100}, kPx - 1), 0);
}

class SuperSoftenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 30, "/docs/art/ss.rif", 11);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 24, 30};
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
  void Fill(uint32_t left, uint32_t right, int32_t split) {
    std::vector<uint32_t> row(30);
    for (int x = 0; x < 30; ++x) row[size_t(x)] = x < split ? left : right;
    for (int y = 0; y < 24; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 30, row.data());
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(SuperSoftenTest, TheColourBlursAndByteThreeStays) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  QDRect r{0, 0, 24, 30};
  ASSERT_TRUE(super_soften_rect(&r, 3 * kPx, false, doc_).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i] >> 24, before[i] >> 24) << i;
    changed += after[i] != before[i];
  }
  EXPECT_GT(changed, before.size() / 2);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_EQ(r.right, 30);
}

TEST_F(SuperSoftenTest, WrapsBlendTheLeftBorderWithTheRight) {
  Fill(0xFF646464u, 0xFFC8C8C8u, 25);  // the last five columns lighter
  QDRect r{0, 0, 24, 30};
  ASSERT_TRUE(super_soften_rect(&r, 2 * kPx, false, doc_).ok());
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 12, 0), 0xFF646464u);
  Fill(0xFF646464u, 0xFFC8C8C8u, 25);
  r = QDRect{0, 0, 24, 30};
  ASSERT_TRUE(super_soften_rect(&r, 2 * kPx, true, doc_).ok());
  EXPECT_GT(GetPicturePixel(colour_plane_of(doc_), 12, 0) & 0xFF, 0x64u);
}

TEST_F(SuperSoftenTest, ALineReadsBackAndAPlayedRecordIsUndoneAsOne) {
  EXPECT_EQ(bwtest::ExportScriptText(Line("super_soften radius 3 wraps 1\n")),
            "super_soften radius    3.000 wraps 1\n");
  const std::vector<uint8_t> record = Line("super_soften radius 2.5 wraps 0\n");
  EXPECT_EQ(record, (std::vector<uint8_t>{0, 127, 0, 0, 0, 0, 0, 14, 0, 0, 0, 2, 0x80, 0}));
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(record));
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(SuperSoftenTest, NoMemoryChangesAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  soften_kernel_faults().fail_buffers = true;
  const Status done = super_soften(true);
  soften_kernel_faults().fail_buffers = false;
  EXPECT_EQ(done.message, 11);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(top_undo_entry(doc_), nullptr);
}

}  // namespace
}  // namespace super_soften_test
