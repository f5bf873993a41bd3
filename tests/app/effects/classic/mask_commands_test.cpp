// Feather, Clear and Invert of the current mask: their lines and records,
// the selection feathered under one undo step, a cancel taken back, a
// channel cleared and inverted, the selection dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/MaskCommands.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace mask_commands_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class MaskCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(32, 40, "/docs/art/mask.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 32, 40};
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
  // A selected square (mask byte 0) of rows and columns 8 .. 23.
  void SelectSquare() {
    std::vector<uint32_t> row(40);
    for (int y = 8; y < 24; ++y) {
      ReadPictureRow(colour_plane_of(doc_), y, 0, 40, row.data());
      for (int x = 8; x < 24; ++x) row[size_t(x)] &= 0x00FFFFFFu;
      WritePictureRow(colour_plane_of(doc_), y, 0, 40, row.data());
    }
    update_marquee_bounds(doc_, nullptr);
    doc_->selection_active = 1;
  }
  uint8_t Mask(int y, int x) {
    return uint8_t(GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x)) >> 24);
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(MaskCommandsTest, TheLinesReadPrintAndHoldTheirRanges) {
  struct Case {
    const char* line;
    const char* printed;
    int32_t radius;
    uint16_t flags;
  };
  for (const Case& c :
       {Case{"feather_mask feather 12.5\n", "feather_mask feather  12.500\n", 819200, 1},
        Case{"feather_selection feather 3\n", "feather_selection feather   3.000\n", 196608, 0},
        Case{"feather_mask feather 200\n", "feather_mask feather 127.000\n", 127 * 65536, 1}}) {
    const std::vector<uint8_t> r = Line(c.line);
    ASSERT_EQ(r.size(), 12u) << c.line;
    EXPECT_EQ(bp::LoadBE16(r.data() + 2), c.flags) << c.line;
    EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 8)), c.radius) << c.line;
    EXPECT_EQ(bwtest::ExportScriptText(r), c.printed);
  }
  EXPECT_EQ(bwtest::ExportScriptText(Line("clear_the_mask\ninvert_the_mask\n")),
            "clear_the_mask\ninvert_the_mask\n");
  bool ok = true;
  for (const char* bad : {"feather_mask\n", "feather_mask radius 3\n", "clear_the_mask now\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(MaskCommandsTest, FeatheringTheSelectionSoftensItsEdgeAsOneUndoStep) {
  SelectSquare();
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record = Line("feather_selection feather 3\n");
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(Mask(16, 16), 0);  // deep inside
  EXPECT_EQ(Mask(0, 0), 255);  // far outside
  EXPECT_GT(Mask(16, 8), 0);   // the edge, softened
  EXPECT_LT(Mask(16, 8), 255);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 16, 8) & 0x00FFFFFFu,
            before[16 * 40 + 8] & 0x00FFFFFFu);
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(MaskCommandsTest, ACancelledFeatherIsTakenBackAndNotRecorded) {
  SelectSquare();
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 20; };
  ASSERT_TRUE(Play(Line("feather_selection feather 5\n")));
  EXPECT_GE(watch.checks, 20);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(top_undo_entry(doc_), nullptr);
}

TEST_F(MaskCommandsTest, AChannelIsInvertedTwiceBackAndClearedToEmpty) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  std::vector<uint8_t> bytes(40);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 40; ++x) bytes[size_t(x)] = uint8_t(x * 5 + y);
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 40, bytes.data()));
  }
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("invert_the_mask\n")));
  ASSERT_TRUE(GetPictureRowBytes(plane, 3, 0, 40, bytes.data(), false));
  EXPECT_EQ(bytes[7], uint8_t(255 - (7 * 5 + 3)));
  ASSERT_TRUE(Play(Line("invert_the_mask\n")));
  for (int y = 0; y < 32; ++y) {
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 40, bytes.data(), false));
    for (int x = 0; x < 40; ++x) ASSERT_EQ(bytes[size_t(x)], uint8_t(x * 5 + y));
  }
  ASSERT_TRUE(Play(Line("clear_the_mask\n")));
  for (int y = 0; y < 32; ++y) {
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 40, bytes.data(), false));
    ASSERT_EQ(bytes, std::vector<uint8_t>(40, 255)) << y;
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
  undo_command(false);
  ASSERT_TRUE(GetPictureRowBytes(plane, 3, 0, 40, bytes.data(), false));
  EXPECT_EQ(bytes[7], 7 * 5 + 3);
}

TEST_F(MaskCommandsTest, ClearWithTheCompositeCurrentDropsTheSelection) {
  SelectSquare();
  ASSERT_TRUE(has_active_selection(doc_, nullptr));
  ASSERT_TRUE(Play(Line("clear_the_mask\n")));
  EXPECT_FALSE(has_active_selection(doc_, nullptr));
  EXPECT_EQ(Mask(16, 16), 255);
  EXPECT_EQ(Recorded(), Line("clear_the_mask\n"));
}

TEST_F(MaskCommandsTest, InvertingWithTheCompositeCurrentTurnsTheSelectionInsideOut) {
  SelectSquare();
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("invert_the_mask\n")));
  EXPECT_EQ(Mask(16, 16), 255);
  EXPECT_EQ(Mask(0, 0), 0);
  EXPECT_TRUE(has_active_selection(doc_, nullptr));
  ASSERT_TRUE(Play(Line("invert_the_mask\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

// The dialog refuses a radius past 50 with alert 403 and stays up; OK takes
// the next one, Cancel keeps the radius it opened with.
struct FeatherAnswers {
  std::vector<std::string> texts;
  size_t next = 0;
};
FeatherAnswers g_answers;

bp::ModalDialogResult AnswerFeather(bp::ModalDialog& dialog) {
  if (g_answers.next >= g_answers.texts.size()) return bp::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = g_answers.texts[g_answers.next++];
  return bp::ModalDialogResult::kConfirmed;
}

TEST_F(MaskCommandsTest, TheFeatherDialogRefusesTooLargeARadius) {
  bwtest::AppAlerts alerts;
  g_answers = {{"60", "2.5"}, 0};
  bp::SetModalDialogRunner(&AnswerFeather);
  EXPECT_TRUE(feather_dialog(true));
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{kAlertFeatherTooLarge}));
  EXPECT_EQ(feather_radius(), 5 * 65536 / 2);
  g_answers = {{}, 0};
  EXPECT_FALSE(feather_dialog(false));
  EXPECT_EQ(feather_radius(), 5 * 65536 / 2);
  bp::SetModalDialogRunner(nullptr);
}

}  // namespace
}  // namespace mask_commands_test
