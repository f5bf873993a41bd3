// Negative and Posterize through the effect command frame: Posterize's
// level table, both script lines and records, the kernels on the canvas,
// a layer's transparency and a mask channel, and Posterize's dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/Negative.h"
#include "app/effects/classic/Posterize.h"
#include "app/effects/classic/ToneTables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace negative_posterize_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

TEST(PosterizeTable, BandsMapToEvenlySpacedLevels) {
  uint8_t t[256];
  build_posterize_table(t, 2);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i < 128 ? 0 : 255) << i;
  build_posterize_table(t, 3);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i <= 85 ? 0 : i <= 170 ? 127 : 255) << i;
  build_posterize_table(t, 8);
  const uint8_t eight[8] = {0, 36, 72, 109, 145, 182, 218, 255};
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], eight[i / 32]) << i;
  build_posterize_table(t, 128);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], (i / 2) * 255 / 127) << i;
  // One level has no table of its own: it is two.
  uint8_t two[256];
  build_posterize_table(two, 2);
  build_posterize_table(t, 1);
  EXPECT_EQ(std::memcmp(t, two, 256), 0);
}

// A current 32 x 24 noise document in an edit area, with a recording
// session and the effects registered.
class NegativePosterizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 32, "/docs/art/np.rif", 5);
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
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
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
  layer* AddCurrentLayer(const QDRect& bounds, uint32_t fill) {
    layer* l = new_layer_for_rect(doc_, bounds, fill);
    l->bounds = bounds;
    append_child(doc_, l);
    doc_->current_floater = l;
    return l;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(NegativePosterizeTest, TheLinesReadPrintAndHoldTheirRanges) {
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c :
       {Case{"negative\n", "negative\n"}, Case{"posterize levels 5\n", "posterize levels 5\n"},
        Case{"posterize levels 0\n", "posterize levels 1\n"},
        Case{"posterize levels 300\n", "posterize levels 255\n"}}) {
    const std::vector<uint8_t> bytes = Line(c.line);
    EXPECT_EQ(bwtest::ExportScriptText(bytes), c.printed) << c.line;
  }
  EXPECT_EQ(Line("posterize levels 5\n"), (std::vector<uint8_t>{0, 23, 0, 0, 0, 0, 0, 10, 0, 5}));
  EXPECT_EQ(Line("negative\n"), (std::vector<uint8_t>{0, 24, 0, 0, 0, 0, 0, 8}));
  bool ok = true;
  for (const char* bad : {"negative now\n", "posterize\n", "posterize levels x\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(NegativePosterizeTest, NegativeTwiceRestoresTheCanvasAndEachRunIsRecorded) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record = Line("negative\n");
  ASSERT_TRUE(Play(record));
  const std::vector<uint32_t> once = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(once[i], before[i] ^ 0x00FFFFFFu) << i;
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  std::vector<uint8_t> twice = record;
  twice.insert(twice.end(), record.begin(), record.end());
  EXPECT_EQ(Recorded(), twice);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), once);
}

TEST_F(NegativePosterizeTest, TheTransparencyModeChangesOnlyByteThree) {
  layer* l = AddCurrentLayer(QDRect{2, 2, 12, 20}, 0x00336699u);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelLayerBound), nullptr);
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("negative\n")));
  const QDRect r = l->paint_target_rect;
  ASSERT_GT(r.bottom, r.top);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      ASSERT_EQ(GetPicturePixel(colour_plane_of(l), int16_t(y), int16_t(x)), 0xFF336699u);
  ASSERT_TRUE(Play(Line("posterize levels 2\n")));
  EXPECT_EQ(GetPicturePixel(colour_plane_of(l), r.top, r.left), 0xFF336699u);
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(NegativePosterizeTest, AMaskChannelIsInvertedAndPosterizedInPlace) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  ASSERT_NE(plane, nullptr);
  std::vector<uint8_t> bytes(32);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) bytes[size_t(x)] = uint8_t(x * 8 + y);
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 32, bytes.data()));
  }
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("negative\n")));
  ASSERT_TRUE(Play(Line("posterize levels 2\n")));
  for (int y = 0; y < 24; ++y) {
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 32, bytes.data(), false));
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(bytes[size_t(x)], uint8_t(255 - uint8_t(x * 8 + y)) < 128 ? 0 : 255) << x;
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(NegativePosterizeTest, APlayedPosterizeMapsTheCanvasAndOneLevelIsTwo) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("posterize levels 1\n")));
  EXPECT_EQ(posterize_levels(), 1);
  uint8_t t[256];
  build_posterize_table(t, 2);
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) {
    const uint32_t p = before[i];
    ASSERT_EQ(after[i], (p & 0xFF000000u) | uint32_t(t[(p >> 16) & 0xFF]) << 16 |
                            uint32_t(t[(p >> 8) & 0xFF]) << 8 | t[p & 0xFF])
        << i;
  }
  // Recorded as played, byte for byte.
  EXPECT_EQ(Recorded(), Line("posterize levels 1\n"));
  // Without its undo entry the run fails and is not recorded.
  const size_t recorded = Recorded().size();
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_FALSE(Play(Line("posterize levels 4\n")));
  undo_stack_faults().pushes_before_failure = -1;
  EXPECT_EQ(Recorded().size(), recorded);
  EXPECT_EQ(bwtest::PicturePixels(doc_), after);
}

TEST_F(NegativePosterizeTest, TheDialogPreviewsRefusesBadCountsAndCancelKeepsTheOldOne) {
  static std::vector<std::string> typed;
  static int runs = 0;
  static bool previewed = false;
  runs = 0;
  previewed = false;
  static std::vector<int16_t> messages;
  messages.clear();
  set_shown_table_message_watcher([](int16_t table, int16_t index) {
    if (table == kPosterizeMessageTable) messages.push_back(index);
  });
  // Each run types the next count: a count beyond the range neither
  // previews nor ends the dialog.
  typed = {"1", "200", "4"};
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kPosterizeDialog);
    bp::DialogItem* field = dialog.Find(4);
    field->text = typed[size_t(runs++)];
    const int16_t was = posterize_levels();
    bp::NotifyDialogItemHit(dialog, 4);
    if (field->text == "4") {
      previewed = !tone_tables_identity() && display_tone_table(2)[100] == 85;
    } else {
      EXPECT_EQ(posterize_levels(), was);
    }
    return bp::ModalDialogResult::kConfirmed;
  });
  posterize_levels() = 6;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(do_posterize(false).ok());
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(messages, (std::vector<int16_t>{kPosterizeTooFewMessage, kPosterizeTooManyMessage}));
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_EQ(posterize_levels(), 4);
  EXPECT_EQ(Recorded(), Line("posterize levels 4\n"));
  EXPECT_NE(bwtest::PicturePixels(doc_), before);

  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    dialog.Find(4)->text = "9";
    bp::NotifyDialogItemHit(dialog, 4);
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> posterized = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(do_posterize(false).cancelled());
  EXPECT_EQ(posterize_levels(), 4);
  EXPECT_EQ(bwtest::PicturePixels(doc_), posterized);
  EXPECT_TRUE(tone_tables_identity());
  set_shown_table_message_watcher(nullptr);
}

}  // namespace
}  // namespace negative_posterize_test
