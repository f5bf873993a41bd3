// Effects > Fill: the canvas filled from the current colour at an opacity
// under one undo step, the source given for one fill only, the dialog's
// choice, the three script forms (the command always writes opac_fill_3),
// and the checkerboard of a transparent background.
#include "app/effects/classic/FillCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/PaintBucket.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace fill_command_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

constexpr int16_t kW = 40, kH = 30;

class FillCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(kH, kW, "/docs/art/fill.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, kH, kW};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    engine_host_store().current_colour = 0x00204060u;
    tools::set_fill_source(0);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    bp::SetModalDialogRunner(nullptr);
    reset_fill_command_for_tests();
    tools::set_fill_source(0);
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Line(const std::string& text, bool* ok = nullptr) {
    bool read = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &read);
    if (ok != nullptr)
      *ok = read;
    else
      EXPECT_TRUE(read) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  uint32_t Colour(int y, int x) const {
    return GetPicturePixel(doc_->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0x00FFFFFFu;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(FillCommandTest, TheCanvasTakesTheColourUndoablyAndTheRunIsRecordedAsOpacFill3) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  tools::set_fill_source(3);
  // The source given is for this fill only.
  ASSERT_TRUE(do_fill_command(0, true).ok());
  EXPECT_EQ(tools::get_fill_source(), 3);
  for (const auto& [y, x] : {std::pair{0, 0}, {kH - 1, kW - 1}, {12, 20}})
    EXPECT_EQ(Colour(y, x), 0x00204060u) << y << "," << x;
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 22u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordOpacFill3);
  EXPECT_EQ(bp::LoadBE16(r.data() + 6), 22);
  EXPECT_EQ(r, Line("opac_fill_3 with 0 opacity 1.0\n"));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);

  // Half opacity mixes halfway.
  set_fill_opacity(0.5);
  engine_host_store().current_colour = 0x00FFFFFFu;
  const uint32_t was = Colour(5, 5);
  ASSERT_TRUE(do_fill_command(0, false).ok());
  EXPECT_NEAR(double(Colour(5, 5) & 0xFF), ((was & 0xFF) + 255) / 2.0, 1.0);
  EXPECT_EQ(Recorded().size(), 22u);  // unrecorded
}

TEST_F(FillCommandTest, TheThreeLinesReadAndPlay) {
  struct Case {
    const char* line;
    size_t length;
    int16_t source;
  };
  for (const Case& c :
       {Case{"fill\n", 8, 0}, Case{"fill with 2\n", 10, 2}, Case{"fill with 25\n", 10, 20},
        Case{"fill_3 with 3\n", 10, 3}, Case{"opac_fill_3 with 1 opacity 0.25\n", 22, 1}}) {
    const std::vector<uint8_t> r = Line(c.line);
    ASSERT_EQ(r.size(), c.length) << c.line;
    if (c.length >= 10) {
      EXPECT_EQ(int16_t(bp::LoadBE16(r.data() + 8)), c.source) << c.line;
    }
  }
  bool ok = true;
  Line("fill_3\n", &ok);
  EXPECT_FALSE(ok);
  // fill_3 puts the opacity back to whole; opac_fill_3 sets it and the source.
  set_fill_opacity(0.3);
  ASSERT_TRUE(Play(Line("fill_3 with 0\n")));
  EXPECT_DOUBLE_EQ(fill_opacity(), 1.0);
  ASSERT_TRUE(Play(Line("opac_fill_3 with 0 opacity 0.25\n")));
  EXPECT_DOUBLE_EQ(fill_opacity(), 0.25);
  EXPECT_EQ(tools::get_fill_source(), 0);
  EXPECT_EQ(Colour(3, 3), 0x00204060u);
}

TEST_F(FillCommandTest, TheDialogChoosesTheSourceAndOpacityAndCancelKeepsThem) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kFillDialog);
    // No clone source: its box takes no hits.
    EXPECT_FALSE(dialog.Find(5)->enabled);
    dialog.item_hit(nullptr, dialog, 3);
    dialog.Find(7)->text = "40";
    return bp::ModalDialogResult::kConfirmed;
  });
  tools::set_fill_source(1);
  ASSERT_TRUE(run_fill_dialog());
  EXPECT_EQ(tools::get_fill_source(), 0);
  EXPECT_DOUBLE_EQ(fill_opacity(), 0.4);
  bp::SetModalDialogRunner([](bp::ModalDialog&) { return bp::ModalDialogResult::kCancelled; });
  EXPECT_FALSE(do_fill_command(-1, true).ok());
  EXPECT_DOUBLE_EQ(fill_opacity(), 0.4);
  EXPECT_TRUE(Recorded().empty());
}

TEST(Checkerboard, TheFirstCellIsOnePixelShort) {
  layer* l = new_layer(30, 30, 0);
  ASSERT_NE(l, nullptr);
  draw_checkerboard(l, 0xE6E6E6u, 0xCCCCCCu, 11);
  auto at = [l](int y, int x) {
    return GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  };
  EXPECT_EQ(at(0, 0), 0xE6E6E6u);
  EXPECT_EQ(at(9, 9), 0xE6E6E6u);
  EXPECT_EQ(at(0, 10), 0xCCCCCCu);
  EXPECT_EQ(at(10, 0), 0xCCCCCCu);
  EXPECT_EQ(at(10, 10), 0xE6E6E6u);
  EXPECT_EQ(at(0, 20), 0xCCCCCCu);
  EXPECT_EQ(at(0, 21), 0xE6E6E6u);
  release_cruiser(l);
}

// One plane at a time: a canvas keeps its selection mask under the
// squares, a margin layer counts them from its content corner, and a plane
// the picture lacks (or a size below 1) fills nothing.
TEST(Checkerboard, OnePlaneKeepsTheMaskAndFollowsTheContentCorner) {
  canvas* c = NewPicture(30, 30, "/docs/art/check.rif", 0x80FFFFFFu, false);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(fill_checkerboard(c, 0, 0xE6E6E6u, 0xCCCCCCu, 11));
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 0, 0), 0x80E6E6E6u);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 0, 10), 0x80CCCCCCu);
  EXPECT_FALSE(fill_checkerboard(c, 1, 0, 0, 11));  // no wet plane
  EXPECT_FALSE(fill_checkerboard(c, 5, 0, 0, 11));
  EXPECT_FALSE(fill_checkerboard(c, 0, 0, 0, 0));
  release_picture(c);

  layer* l = new_layer(30, 30, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  l->content_h = 5;
  l->content_v = 5;
  EXPECT_TRUE(fill_checkerboard(l, 0, 0xE6E6E6u, 0xCCCCCCu, 11));
  auto at = [l](int y, int x) {
    return GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  };
  EXPECT_EQ(at(5, 5), 0xE6E6E6u);   // the content corner's square
  EXPECT_EQ(at(5, 15), 0xCCCCCCu);  // 10 pixels in: the next square
  EXPECT_EQ(at(5, 3), 0xCCCCCCu);   // in the margin: the square before
  EXPECT_EQ(at(3, 3), 0xE6E6E6u);
  release_cruiser(l);
}

}  // namespace
}  // namespace fill_command_test
