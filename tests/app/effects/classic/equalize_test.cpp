// Equalize: the points a histogram gives, the curve, the script line and
// its two record lengths, the kernel, and the dialog's preview and Cancel.
#include "app/effects/classic/Equalize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ToneTables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace equalize_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

TEST(EqualizePoints, AFlatImageGivesPointsOneLevelApart) {
  struct Case {
    int level;
    int16_t black, white;
  };
  for (const Case& c : {Case{100, 99, 100}, Case{0, 0, 1}, Case{255, 254, 255}}) {
    EqualizeHistogram h;
    h.counts[c.level] = 5000;
    int16_t black = 7, white = 200;
    equalize_points_from_histogram(h, &black, &white);
    EXPECT_EQ(black, c.black) << c.level;
    EXPECT_EQ(white, c.white) << c.level;
  }
  // An empty histogram: no level passes, and the points are left alone.
  EqualizeHistogram empty;
  int16_t black = 3, white = 250;
  equalize_points_from_histogram(empty, &black, &white);
  EXPECT_EQ(black, 3);
  EXPECT_EQ(white, 250);
}

TEST(EqualizeCurve, StretchesBetweenThePointsAndThresholdsWhenTheyTouch) {
  uint8_t t[256];
  EqualizeValues v;
  v.black = 40;
  v.white = 41;
  build_equalize_table(v, t);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i <= 40 ? 0 : 255) << i;
  // The thumb in the middle of its track: the straight stretch.
  v.black = 50;
  v.white = 150;
  v.gamma_width = 101;
  v.gamma_position = 50;
  build_equalize_table(v, t);
  EXPECT_EQ(t[50], 0);
  EXPECT_EQ(t[100], 128);
  EXPECT_EQ(t[150], 255);
  // The thumb near either end still has a middle level between the points.
  for (int16_t p : {int16_t(0), int16_t(100)}) {
    v.gamma_position = p;
    build_equalize_table(v, t);
    for (int i = 51; i < 150; ++i) EXPECT_LE(t[i - 1], t[i]) << p;
    EXPECT_GT(t[149], 0);
  }
}

class EqualizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = NewPicture(16, 16, "/docs/art/eq.rif", 0xFF000000u, false);
    ASSERT_NE(doc_, nullptr);
    // Levels 64..191 across the rows.
    std::vector<uint32_t> row(16);
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 16; ++x)
        row[size_t(x)] = 0xFF000000u | uint32_t(64 + y * 8) * 0x010101u;
      WritePictureRow(colour_plane_of(doc_), y, 0, 16, row.data());
    }
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 16, 16};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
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
    const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordEqualize);
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(EqualizeTest, TheLineReadsClampsAndPrintsBothRecordLengths) {
  const std::vector<uint8_t> r =
      Line("equalize black_point 10 white_point 300 gamma 5 gamma_width 20 entire_image\n");
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 50, 0, 0, 0, 0, 0, 18, 0, 1, 0, 10, 0, 255, 0, 5, 0, 50}));
  EXPECT_EQ(bwtest::ExportScriptText(r),
            "equalize black_point 10 white_point 255 gamma 5 gamma_width 50 entire_image\n");
  const std::vector<uint8_t> plain =
      Line("equalize black_point 1 white_point 2 gamma 3 gamma_width 60\n");
  EXPECT_EQ(bwtest::ExportScriptText(plain),
            "equalize black_point 1 white_point 2 gamma 3 gamma_width 60\n");
  std::vector<uint8_t> old(plain.begin(), plain.begin() + 16);
  bp::StoreBE32(old.data() + 4, 16);
  EXPECT_EQ(bwtest::ExportScriptText(old),
            "equalize black_point 1 white_point 2 gamma 3 gamma_width 0\n");
  bool ok = true;
  for (const char* bad : {"equalize black_point 1 white_point 2 gamma 3\n",
                          "equalize black_point 1 white_point 2 gamma 3 gamma_width 60 whole\n",
                          "equalize white_point 2 black_point 1 gamma 3 gamma_width 60\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(EqualizeTest, APlayedRecordStretchesTheCanvasAndAShortOneKeepsTheLastWidth) {
  const std::vector<uint8_t> r =
      Line("equalize black_point 64 white_point 192 gamma 50 gamma_width 101\n");
  ASSERT_TRUE(Play(r));
  std::vector<uint32_t> px = bwtest::PicturePixels(doc_);
  EXPECT_EQ(px[0] & 0xFF, 0u);          // row 0, level 64
  EXPECT_EQ(px[15 * 16] & 0xFF, 239u);  // row 15, level 184: 120 / 128 of 255
  EXPECT_EQ(Recorded(), r);
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_EQ(equalize_values().gamma_width, 101);
  std::vector<uint8_t> old(r.begin(), r.begin() + 16);
  bp::StoreBE32(old.data() + 4, 16);
  ASSERT_TRUE(Play(old));
  EXPECT_EQ(equalize_values().gamma_width, 101);
}

TEST_F(EqualizeTest, TheDialogFindsThePointsPreviewsAndCancelPutsTheValuesBack) {
  static bool previewed = false;
  static int16_t found_black = -1, found_white = -1;
  static bp::ModalDialogResult answer = bp::ModalDialogResult::kCancelled;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kEqualizeDialog);
    found_black = equalize_values().black;
    found_white = equalize_values().white;
    // A click in the histogram near the black marker moves it.
    dialog.click_h = 20 + 100;
    bp::NotifyDialogItemHit(dialog, 3);
    previewed = !tone_tables_identity() && equalize_values().black == 100;
    return answer;
  });
  equalize_values().black = 5;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(do_equalize(false, false).cancelled());
  // 1 % of the pixels lies at the lowest and at the highest level.
  EXPECT_EQ(found_black, 64);
  EXPECT_EQ(found_white, 184);
  EXPECT_TRUE(previewed);
  EXPECT_EQ(equalize_values().black, 5);
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());

  answer = bp::ModalDialogResult::kConfirmed;
  EXPECT_TRUE(do_equalize(false, false).ok());
  EXPECT_EQ(equalize_values().black, 100);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  ASSERT_EQ(Recorded().size(), 18u);
  EXPECT_EQ(bp::LoadBE16(Recorded().data() + 8), 1);  // the whole canvas
}

}  // namespace
}  // namespace equalize_test
