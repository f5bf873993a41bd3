// Grid Paper: the two-line script form, a played record's dots on the
// background, the grid in register on a moved layer, transparency, and a
// cancelled dialog.
#include "app/effects/dialogs/GridPaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace grid_paper_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class GridPaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(100, 200, "/docs/art/grid_paper.rif", 5);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 100, 200};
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
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Lines(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static uint32_t Rgb(picture* p, int y, int x) {
    return GetPicturePixel(colour_plane_of(p), int16_t(y), int16_t(x)) & 0x00FFFFFFu;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

std::string text(int kind, float spacing, float thickness, bool transparent) {
  char line[400];
  std::snprintf(line, sizeof line,
                "grid_paper kind %d offset x %8.3f y %8.3f spacing x %8.3f y %8.3f thickness "
                "%8.3f units x 1 y 1 thickness 1%s\n"
                "grid_paper2 color red 255 green 0 blue 0 background_color red 0 green 0 blue "
                "255\n",
                kind, 0.0, 0.0, double(spacing), double(spacing), double(thickness),
                transparent ? " transparent" : "");
  return line;
}

TEST_F(GridPaperTest, BothLinesRoundTripAndAMissingSecondLineIsRefused) {
  const std::string t = text(4, 10.0f, 3.0f, true);
  const std::vector<uint8_t> bytes = Lines(t);
  ASSERT_EQ(bytes.size(), size_t(kGridPaperRecordBytes));
  EXPECT_EQ(bp::LoadBE16(bytes.data()), 74);
  EXPECT_EQ(bp::LoadBE32(bytes.data() + 28), 0x00FF0000u);  // the line colour
  EXPECT_EQ(bp::LoadBE32(bytes.data() + 32), 0x000000FFu);
  EXPECT_EQ(bp::LoadBE16(bytes.data() + 44), 1);
  EXPECT_EQ(bwtest::ExportScriptText(bytes), t);
  bool ok = true;
  bwtest::ImportScriptText(t.substr(0, t.find('\n') + 1), &ok);
  EXPECT_FALSE(ok);
}

TEST_F(GridPaperTest, APlayedRecordPaintsDotsOnTheBackgroundAndUndoes) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record = Lines(text(4, 10.0f, 3.0f, false));
  ASSERT_TRUE(Play(record));
  // 3 x 3 dots centred on every tenth pixel: rows and columns 8, 9, 10.
  for (int y = 7; y <= 11; ++y)
    for (int x = 7; x <= 11; ++x) {
      const bool dot = y >= 8 && y <= 10 && x >= 8 && x <= 10;
      EXPECT_EQ(Rgb(doc_, y, x), dot ? 0x00FF0000u : 0x000000FFu) << x << "," << y;
    }
  EXPECT_EQ(grid_paper_settings().type, 4);  // kept from the replay
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(GridPaperTest, LinesOnAMovedLayerFallOnTheCanvasPlacesAndTransparencyKeepsTheRest) {
  const QDRect bounds{50, 100, 80, 160};
  layer* l = new_layer_for_rect(doc_, bounds, 0xFF00FF00u);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  ASSERT_TRUE(Play(Lines(text(1, 12.0f, 1.0f, true))));
  // Canvas columns 107 and 119 and rows 59 and 71 carry lines (12 k - 1).
  const int16_t ox = int16_t(bounds.left - l->origin_h), oy = int16_t(bounds.top - l->origin_v);
  auto at = [&](int canvas_y, int canvas_x) {
    return Rgb(l, canvas_y - bounds.top + oy, canvas_x - bounds.left + ox);
  };
  EXPECT_EQ(at(52, 107), 0x00FF0000u);
  EXPECT_EQ(at(52, 119), 0x00FF0000u);
  EXPECT_EQ(at(59, 130), 0x00FF0000u);
  EXPECT_EQ(at(52, 108), 0x0000FF00u);  // no background painted
  EXPECT_EQ(at(60, 130), 0x0000FF00u);
}

TEST_F(GridPaperTest, ACancelledDialogChangesAndRecordsNothing) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.Find(4)->text = "40";
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(grid_paper_command(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_FLOAT_EQ(grid_paper_settings().spacing_h, 12.0f);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace grid_paper_test
