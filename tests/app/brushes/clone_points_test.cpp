// Placing and moving clone points, the clone options, their script lines
// and records, and Capture Dab.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/DabTypes.h"
#include "app/brushes/CaptureDab.h"
#include "app/brushes/CloneState.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PicDB.h"
#include "support/script_text_bytes.h"

namespace clone_points_test {
namespace {

using namespace bw::scriptcore;
namespace bp = bw::platform;

// A 20 x 10 current document as the clone source, the clone script
// commands registered and a recording session.
class ClonePointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_clone_script_commands();
    register_capture_dab();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = NewPicture(10, 20, "/docs/art/clone.rif", 0xFFFFFFFFu, false);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
    picture_globals().clone_source = doc_;
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    picture_globals().clone_source = nullptr;
    set_current_picture(nullptr);
    release_picture(doc_);
  }
  std::vector<int16_t> RecordTypes() const {
    std::vector<int16_t> out;
    for (int32_t at = 0; at + 8 <= stream_->write_position;) {
      out.push_back(int16_t(bp::LoadBE16(stream_->block.data() + at)));
      at += int32_t(bp::LoadBE32(stream_->block.data() + at + 4));
    }
    return out;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    if (r.size() < 8) return false;
    const auto type = int16_t(bp::LoadBE16(r.data()));
    const ScriptCommandDecl* decl =
        type == kRecordParameter
            ? script_command_decl_of_parameter(int16_t(bp::LoadBE16(r.data() + 2)))
            : script_command_decl_of_type(type);
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }

  canvas* doc_ = nullptr;
  record_stream* stream_ = nullptr;
};

TEST_F(ClonePointsTest, SourceClicksRunCyclesAndDestinationClicksFillThePendingPoints) {
  engine_host_variables& h = engine_host_store();
  set_clone_type(0, true, true);
  // Type 0: the first source click switches to an offset clone.
  clone_source_click(doc_, 5, 6, false);
  EXPECT_EQ(current_brush_variant().clone_type, 1);
  EXPECT_EQ(h.clone_source_points_h[0], 5);
  EXPECT_EQ(h.clone_source_points_v[0], 6);
  EXPECT_EQ(h.clone_source_quad.c[0].x, 5.0);
  EXPECT_EQ(clone_source_point_count(), 1);
  // Type 1: a second source click leaves one destination point pending,
  // which the next destination click fills.
  clone_source_click(doc_, 7, 8, false);
  EXPECT_EQ(clone_dest_points_pending(), 1);
  EXPECT_EQ(h.clone_source_points_h[0], 7);
  clone_dest_click(doc_, 2, 3);
  EXPECT_EQ(h.clone_dest_points_h[0], 2);
  EXPECT_EQ(h.clone_dest_points_v[0], 3);
  EXPECT_EQ(clone_dest_points_pending(), 0);
  EXPECT_EQ(picture_globals().clone_source, static_cast<picture*>(doc_));

  // Four points: the fifth source click starts again at point 0, and each
  // cycle's start names the source.
  static int cycles = 0;
  cycles = 0;
  void (*count)(picture*) = [](picture*) { ++cycles; };
  clone_cycle_started.connect(count);
  set_clone_type(7, true, true);
  for (int16_t i = 0; i < 5; ++i) clone_source_click(doc_, int16_t(10 + i), 1, false);
  clone_cycle_started.disconnect(count);
  EXPECT_EQ(h.clone_source_points_h[0], 14);
  EXPECT_EQ(h.clone_source_points_h[3], 13);
  EXPECT_EQ(cycles, 2);

  // Type 0 destination click: no point, offsets and counts cleared.
  set_clone_type(0, true, true);
  h.clone_offset_x = 4;
  clone_dest_click(doc_, 9, 9);
  EXPECT_EQ(h.clone_offset_x, 0);
  EXPECT_EQ(clone_source_point_count(), 0);
  EXPECT_EQ(clone_dest_points_pending(), 0);
  const std::vector<int16_t> types = RecordTypes();
  EXPECT_EQ(std::count(types.begin(), types.end(), kRecordCloneSrcAdd), 7);
  EXPECT_EQ(std::count(types.begin(), types.end(), kRecordCloneDestAdd), 2);
}

TEST_F(ClonePointsTest, TheCommandsReadPrintAndReadBackTheirLines) {
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {
           Case{"clone_move is_source 0 index 2 dx 1.75 dy -0.5\n",
                "clone_move is_source 0 index 2 dx 1.750000 dy -0.500000\n"},
           Case{"clone_src_add X 5 Y -7\n", "clone_src_add X 5 Y -7\n"},
           Case{"clone_dest_add X 1 Y 2\n", "clone_dest_add X 1 Y 2\n"},
           Case{"clone_click X 3 Y 4\n", "clone_click X 3 Y 4\n"},
           Case{"obey_source_selection 1\n", "obey_source_selection 1\n"},
           Case{"copy_source_selection 0\n", "copy_source_selection 0\n"},
           Case{"4_pt_tiling 1\n", "4_pt_tiling 1\n"},
           Case{"capture_brush\n", "capture_brush\n"},
       }) {
    const std::vector<uint8_t> bytes = Line(c.line);
    EXPECT_EQ(bwtest::ExportScriptText(bytes), c.printed) << c.line;
    EXPECT_EQ(Line(bwtest::ExportScriptText(bytes)), bytes) << c.line;
  }
  // The stored lengths: 12 for a point, 36 for a move (two 12-byte reals),
  // 8 for a capture.
  EXPECT_EQ(bp::LoadBE32(Line("clone_src_add X 5 Y 7\n").data() + 4), 12u);
  EXPECT_EQ(bp::LoadBE32(Line("clone_move is_source 1 index 0 dx 1 dy 1\n").data() + 4), 36u);
  EXPECT_EQ(bp::LoadBE32(Line("capture_brush\n").data() + 4), 8u);
  bool ok = true;
  for (const char* bad : {"clone_move is_source 0 index 2 dx 1.0\n", "clone_src_add X 5\n",
                          "clone_dest_add X a Y 2\n", "clone_src_add X 5 Y 7 more\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(ClonePointsTest, APlayedMoveShiftsTheIntegerPointByTheTruncatedMove) {
  engine_host_variables& h = engine_host_store();
  set_clone_type(7, true, true);
  const int16_t h2 = h.clone_dest_points_h[2], v2 = h.clone_dest_points_v[2];
  const double x2 = h.clone_dest_quad.c[2].x, y2 = h.clone_dest_quad.c[2].y;
  const std::vector<uint8_t> move = Line("clone_move is_source 0 index 2 dx 1.75 dy -0.5\n");
  ASSERT_TRUE(Play(move));
  EXPECT_EQ(h.clone_dest_points_h[2], h2 + 1);
  EXPECT_EQ(h.clone_dest_points_v[2], v2);
  EXPECT_DOUBLE_EQ(h.clone_dest_quad.c[2].x, x2 + 1.75);
  EXPECT_DOUBLE_EQ(h.clone_dest_quad.c[2].y, y2 - 0.5);
  // Recorded again, byte for byte.
  ASSERT_EQ(size_t(stream_->write_position), move.size());
  EXPECT_EQ(std::memcmp(stream_->block.data(), move.data(), move.size()), 0);
  std::vector<uint8_t> short_record(move.begin(), move.begin() + 20);
  EXPECT_FALSE(Play(short_record));
}

TEST_F(ClonePointsTest, PlayedPointsTakeTheCurrentDocumentAsTheSource) {
  picture_globals().clone_source = nullptr;
  set_clone_type(6, true, true);
  set_tracing_paper_shown(true);
  ASSERT_TRUE(Play(Line("clone_src_add X 4 Y 5\n")));
  EXPECT_EQ(picture_globals().clone_source, static_cast<picture*>(doc_));
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(engine_host_store().clone_source_points_h[0], 4);
  // A click record takes a transform type back to no offset first, which
  // then becomes an offset clone with the point.
  ASSERT_TRUE(Play(Line("clone_click X 8 Y 9\n")));
  EXPECT_EQ(current_brush_variant().clone_type, 1);
  EXPECT_EQ(engine_host_store().clone_source_points_h[0], 8);
  ASSERT_TRUE(Play(Line("clone_dest_add X 1 Y 1\n")));
  EXPECT_EQ(engine_host_store().clone_dest_points_v[0], 1);
}

TEST_F(ClonePointsTest, TheOptionsSetTheirBitsAndAreRecorded) {
  // The document writes the parameter records: {6, index, 10}, then the value.
  static std::vector<int16_t> parameters;
  parameters.clear();
  install_seam_member(&DocumentScriptServices::write_script_field,
                      [](const void* data, int32_t size, int16_t kind) {
                        int16_t index = 0;
                        if (size != 8 || kind != kRecordParameter) return;
                        std::memcpy(&index, static_cast<const uint8_t*>(data) + 2, 2);
                        parameters.push_back(index);
                      });
  brush_variant& v = current_brush_variant();
  v.clone_flags = 0;
  set_obey_source_selection(true);
  set_four_point_tiling(true);
  EXPECT_EQ(v.clone_flags, 1 | 4);
  set_obey_source_selection(false);
  set_copy_source_selection(true);
  EXPECT_EQ(v.clone_flags, 2 | 4);
  ASSERT_TRUE(Play(Line("4_pt_tiling 0\n")));
  EXPECT_EQ(v.clone_flags, 2);
  EXPECT_EQ(parameters, (std::vector<int16_t>{79, 81, 79, 80, 81}));
  bw::seams::clear<DocumentScriptServices>();
}

TEST_F(ClonePointsTest, CaptureDabTurnsTheSelectionIntoGreyDabBytes) {
  struct Case {
    uint32_t pixel;
    uint8_t dab;
  };
  TilePicture* plane = colour_plane_of(doc_);
  doc_->selection_active = 1;
  doc_->rect_selection = 1;
  doc_->target_rect = QDRect{2, 3, 6, 8};
  for (const Case& c : {Case{0xFFFFFFFFu, 0}, Case{0xFF000000u, 255}, Case{0xFFFF0000u, 170}}) {
    std::vector<uint32_t> row(20, c.pixel);
    for (int32_t y = 0; y < 10; ++y) ASSERT_TRUE(WritePictureRow(plane, y, 0, 20, row.data()));
    current_brush_variant().dab_type = 0;
    ASSERT_TRUE(capture_dab(doc_).ok());
    const CapturedDabImage& dab = current_captured_dab_image();
    EXPECT_EQ(dab.width, 5);
    EXPECT_EQ(dab.height, 4);
    EXPECT_EQ(dab.pixels, std::vector<uint8_t>(20, c.dab)) << std::hex << c.pixel;
    EXPECT_EQ(current_brush_variant().dab_type, kDabCaptured);
    EXPECT_EQ(engine_host_store().captured_dab_width, 5);
  }
  EXPECT_EQ(RecordTypes().back(), kRecordCaptureBrush);
  // Without a selection nothing is captured and nothing recorded.
  const size_t records = RecordTypes().size();
  doc_->selection_active = 0;
  free_captured_dab();
  EXPECT_TRUE(capture_dab(doc_).ok());
  EXPECT_EQ(current_captured_dab_image().width, 0);
  EXPECT_EQ(RecordTypes().size(), records);
}

}  // namespace
}  // namespace clone_points_test
