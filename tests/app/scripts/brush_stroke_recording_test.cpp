// A live brush-tool stroke recorded by the script engine: the click goes
// through the tool, the real engine paints it into the document, and the
// engine's recording stream holds "stroke_start", the points and
// "stroke_end" in the stored (big-endian) form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/pen_fixture.h"
#include "app/brushes/BrushControls.h"
#include "app/document/document_wiring.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/SessionCommands.h"
#include "app/scripts/scripts_wiring.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/tool_fixture.h"
#include "platform/os/endian.h"
#include "support/script_engine.h"
#include "support/script_lines.h"

using namespace bw::scriptcore;

namespace brushstrokerecordingtest {

using namespace Quarn::Brushwerk::Tools;

class BrushStrokeRecording : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    bwtest::InstallScriptEngine();
    GetToolManager().SelectTool(kBrushTool);
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = v.grain = v.max_grain = v.resat = v.thinness = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    v.advance = 0.1f;
    v.boost = 1.0f;
    h.current_colour = h.dab.dab_colour = 0x00FF0000;
    h.dab.z_drawing_mask = 1;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    take_dab_build_snapshot();
  }
  void TearDown() override {
    reset_tool_manager_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }

  // A drag across the document, recorded by the script engine.
  void RecordStroke(canvas* document, std::vector<uint8_t>* out) {
    record_stream* session = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(session, nullptr);
    session->flags |= kStreamRecording;
    std::vector<DocEventPosition> drag;
    for (int i = 0; i <= 20; ++i) drag.push_back({10 + i, 12});
    Click(document, drag);
    finish_record_stream(session);
    *out = record_stream_bytes(session);
    delete session;
  }

  enginetest::OneRoundPenTable pens_;
};

TEST_F(BrushStrokeRecording, LiveStrokeIsRecordedByTheScriptEngine) {
  canvas* document = Document(96, 48);
  ASSERT_NE(document, nullptr);
  document->view_scale = 65536;
  document->view_matrix[0] = document->view_matrix[3] = 65536;
  document->view_matrix[1] = document->view_matrix[2] = 0;
  document->picture_centre = LongPoint{0, 0};
  document->view_origin = LongPoint{0, 0};
  set_canvas_view_transform(document);
  const uint64_t blank = PixelHash(document);

  record_stream* session = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(session, nullptr);
  session->flags |= kStreamRecording;
  std::vector<DocEventPosition> drag{{20, 20}};
  for (int i = 1; i <= 45; ++i) drag.push_back({20 + (i % 3), 20 + i});
  Click(document, drag);
  finish_record_stream(session);
  const std::vector<uint8_t> bytes = record_stream_bytes(session);
  delete session;

  std::vector<std::string> text;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const auto type = static_cast<int16_t>(bw::platform::LoadBE16(bytes.data() + at));
    const uint32_t length = bw::platform::LoadBE32(bytes.data() + at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, bytes.size());
    // The brush's "build" parameter comes first when the click built it.
    if (type != kRecordParameter) {
      ASSERT_TRUE(bwtest::PrintScriptRecords(bytes.data() + at, length, &text)) << type;
    }
    at += length;
  }
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.front(), "stroke_start");
  EXPECT_EQ(text.back(), "stroke_end");
  for (size_t i = 1; i + 1 < text.size(); ++i) EXPECT_EQ(text[i].rfind("pnt x", 0), 0u) << text[i];
  EXPECT_NE(PixelHash(document), blank);
}

// The selection a played reference rectangle maps onto.

// The first and last painted (not white) columns of the document.
std::pair<int32_t, int32_t> PaintedColumns(canvas* document) {
  int32_t first = document->width, last = -1;
  std::vector<uint32_t> row(static_cast<size_t>(document->width));
  for (int32_t y = 0; y < document->height; ++y) {
    ReadPictureRow(colour_plane_of(document), y, 0, document->width, row.data());
    for (int32_t x = 0; x < document->width; ++x) {
      if ((row[size_t(x)] & 0xFFFFFFu) == 0xFFFFFFu) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  return {first, last};
}

TEST_F(BrushStrokeRecording, APlayedStrokeFollowsTheReferenceRectangleOntoTheSelection) {
  auto viewed = [this] {
    canvas* document = Document(96, 48);
    document->view_scale = 65536;
    document->view_matrix[0] = document->view_matrix[3] = 65536;
    document->view_matrix[1] = document->view_matrix[2] = 0;
    document->picture_centre = LongPoint{0, 0};
    document->view_origin = LongPoint{0, 0};
    set_canvas_view_transform(document);
    return document;
  };
  canvas* recorded = viewed();
  std::vector<uint8_t> stroke;
  ASSERT_NO_FATAL_FAILURE(RecordStroke(recorded, &stroke));
  // The left half is the reference rectangle of the stroke.
  std::vector<uint8_t> script;
  encode_reference_rectangle(0, 0, 48, 48, &script);
  script.insert(script.end(), stroke.begin(), stroke.end());
  const auto painted = PaintedColumns(recorded);
  ASSERT_LT(painted.second, 48);

  // The right half is selected: the stroke lands there, moved by 48.
  canvas* mapped = viewed();
  mapped->marquee_shown = 1;
  mapped->selection_active = 1;
  mapped->has_marquee = 1;
  mapped->marquee_rect = QDRect{0, 48, 48, 96};
  ASSERT_TRUE(play_script_stream(open_memory_record_stream(script), PlaybackKind::kLibraryScript));
  EXPECT_EQ(PaintedColumns(mapped), std::make_pair(painted.first + 48, painted.second + 48));
  // Without a selection it lands where it was recorded.
  canvas* plain = viewed();
  ASSERT_TRUE(play_script_stream(open_memory_record_stream(script), PlaybackKind::kLibraryScript));
  EXPECT_EQ(PaintedColumns(plain), painted);
}

// A script that ends inside a stroke (its "stroke_end" lost) still
// finishes the stroke when the playback ends.
TEST_F(BrushStrokeRecording, AScriptEndingInsideAStrokeFinishesIt) {
  canvas* recorded = Document(96, 48);
  std::vector<uint8_t> script;
  ASSERT_NO_FATAL_FAILURE(RecordStroke(recorded, &script));
  const auto painted = PaintedColumns(recorded);
  // The last record is "stroke_end", eight bytes.
  ASSERT_GE(script.size(), 8u);
  ASSERT_EQ(bw::platform::LoadBE16(&script[script.size() - 8]), uint16_t(kRecordStrokeEnd));
  script.resize(script.size() - 8);

  canvas* played = Document(96, 48);
  paint_stroke_state().finished = false;
  ASSERT_TRUE(play_script_stream(open_memory_record_stream(script), PlaybackKind::kLibraryScript));
  EXPECT_TRUE(paint_stroke_state().finished);
  EXPECT_EQ(PaintedColumns(played), painted);
}

TEST_F(BrushStrokeRecording, ModeCommandsAreRecordedInStoredForm) {
  canvas* document = Document(40, 30);
  ASSERT_NE(document, nullptr);
  record_stream* session = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(session, nullptr);
  session->flags |= kStreamRecording;
  toggle_playback_stroke_command();
  toggle_playback_stroke_command();
  record_stroke_command();
  EXPECT_EQ(RunAutoPlayback(true, 0), 0);
  finish_record_stream(session);
  const std::vector<uint8_t> bytes = record_stream_bytes(session);
  delete session;

  std::vector<std::string> text;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const uint32_t length = bw::platform::LoadBE32(bytes.data() + at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, bytes.size());
    ASSERT_TRUE(bwtest::PrintScriptRecords(bytes.data() + at, length, &text));
    at += length;
  }
  EXPECT_EQ(text, (std::vector<std::string>{"stroke_playback", "stroke_stop_playback",
                                            "stroke_record", "auto_playback 0"}));
  reset_stroke_modes_for_tests();
}

}  // namespace brushstrokerecordingtest
