// Enforce Printables: its line (anything after the name passed over), the
// canvas and a layer sent through the shipped separation tables with the
// top byte kept, and a run without tables that changes and records nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/EnforcePrintables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/printing/SeparationTables.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"
#include "support/shipped_separations.h"

namespace enforce_printables_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

const std::vector<uint8_t> kRecord = {0, 10, 0, 0, 0, 0, 0, 8};

class EnforcePrintablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(12, 16, "/docs/art/ep.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 12, 16};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    reset_separation_tables_for_tests();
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
  static bool Play() {
    const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordEnforcePrintables);
    return decl != nullptr && decl->entries.play(kRecord.data(), kRecord.size(), ScriptPlayback{});
  }
  // What the tables print for each pixel, its top byte kept.
  static std::vector<uint32_t> Printable(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out;
    for (uint32_t p : pixels)
      out.push_back((p & 0xFF000000u) | (printable_separation_colour(p) & 0x00FFFFFFu));
    return out;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(EnforcePrintablesTest, TheLineIsTheNameAloneWhateverFollowsIt) {
  for (const char* text : {"enforce_printables\n", "enforce_printables with 3 more words\n"}) {
    bool ok = false;
    const std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(bytes, kRecord) << text;
  }
  EXPECT_EQ(bwtest::ExportScriptText(kRecord), "enforce_printables\n");
}

TEST_F(EnforcePrintablesTest, TheCanvasAndALayerTakeThePrintedColoursAndKeepTheirTopByte) {
  ASSERT_TRUE(bwtest::LoadShippedSeparations());
  // The selection mask in the canvas's top byte stays as it is.
  std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | 0x7F000000u;
  for (int16_t y = 0; y < 12; ++y)
    WritePictureRow(colour_plane_of(doc_), y, 0, 16, pixels.data() + size_t(y) * 16);
  ASSERT_TRUE(Play());
  EXPECT_EQ(bwtest::PicturePixels(doc_), Printable(pixels));
  EXPECT_EQ(Recorded(), kRecord);
  // Tables somebody else loaded stay.
  EXPECT_TRUE(separation_tables_loaded());

  layer* l = new_layer_for_rect(doc_, QDRect{2, 2, 6, 10}, 0x40FF2000u);
  l->bounds = QDRect{2, 2, 6, 10};
  append_child(doc_, l);
  doc_->current_floater = l;
  ASSERT_TRUE(Play());
  const QDRect r = l->paint_target_rect;
  ASSERT_EQ(r.right - r.left, 8);
  std::vector<uint32_t> done(8);
  ReadPictureRow(colour_plane_of(l), r.top, r.left, 8, done.data());
  EXPECT_EQ(done, Printable(std::vector<uint32_t>(8, 0x40FF2000u)));
  EXPECT_NE(done[0], 0x40FF2000u);
}

TEST_F(EnforcePrintablesTest, WithoutTablesNothingChangesAndNothingIsRecorded) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const Status done = do_enforce_printables();
  EXPECT_FALSE(done.ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_FALSE(separation_tables_loaded());
}

}  // namespace
}  // namespace enforce_printables_test
