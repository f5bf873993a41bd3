// Apply Script To Movie and Apply Stroke To Movie over a real three-frame
// movie: the script's records and the captured stroke are played by the
// real player and engine into every frame, and what lands in the movie's
// file is read back frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/document_wiring.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/undo/UndoStack.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/MovieEditing.h"
#include "app/movies/MovieFrameOperations.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/tool_fixture.h"
#include "rip/PicDB.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace movie_painting_test {

using namespace Quarn::Brushwerk::Tools;

constexpr uint32_t kRed = 0x00FF0000u;
constexpr int kWidth = 60, kHeight = 20;

// Every pixel a dab covers takes the dab's colour whole.
class MoviePainting : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    bwtest::InstallScriptEngine();
    engine_host_store().variant.advance = 0.1f;
    ASSERT_TRUE(enginetest::InstallRoundPenBrush(pens_, kRed));
    take_dab_build_snapshot();

    movie_ = Document(kWidth, kHeight);
    ASSERT_NE(movie_, nullptr);
    movie_->paper_colour = 0x00336699;
    const std::string file = (bwtest::FreshDir("movie_painting") / "three.frm").string();
    ASSERT_TRUE(make_movie_of_document(movie_, file, 3, 2, 1).ok());
    // Frame f holds the colour 0x10 * (f + 1), so that every frame starts
    // apart from the others and from the paint.
    for (int32_t f = 0; f < 3; ++f) {
      ASSERT_TRUE(movies::go_to_frame(f));
      fill_picture_with_color(movie_, 0xFF000000u | uint32_t(0x10 * (f + 1)));
      MarkDocumentChanged(movie_, true);
    }
    ASSERT_TRUE(movies::go_to_frame(1));
  }
  void TearDown() override {
    movies::reset_movie_editing_for_tests();
    movies::reset_movie_frame_operations_for_tests();
    movies::reset_frame_window_for_tests();
    movies::reset_frame_playback_for_tests();
    if (movie_ != nullptr) {
      EXPECT_TRUE(close_frame_stack_document(movie_).ok());
    }
    reset_frame_stacks_for_tests();
    reset_captured_stroke_for_tests();
    reset_paint_stroke_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }

  // Pixel (x, y) of frame f as its file holds it (read through the
  // document, which then shows frame f).
  uint32_t Stored(int32_t f, int x, int y) {
    EXPECT_TRUE(movies::go_to_frame(f));
    return Shown(x, y);
  }
  uint32_t Shown(int x, int y) {
    uint32_t px = 0;
    ReadPictureRow(colour_plane_of(movie_), y, x, 1, &px);
    return px & 0xFFFFFFu;
  }

  enginetest::OneRoundPenTable pens_;
  canvas* movie_ = nullptr;
};

// A script played into every frame: a selection active at the start makes
// each frame's whole picture the selection, so "clear" empties every frame
// to the paper colour; the frame shown before comes back, and the option
// that records played frames into a movie is off only while it runs.
TEST_F(MoviePainting, AScriptIsPlayedIntoEveryFrame) {
  ASSERT_TRUE(select_rect_plain(movie_, QDRect{0, 0, 2, 2}, false));
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(s, nullptr);
  stream_simple_command(s, bw::scriptcore::kRecordClear);
  finish_record_stream(s);
  const std::vector<uint8_t> script = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  player_state().save_frames_on_playback = 1;

  ASSERT_TRUE(movies::apply_script_to_movie(script).ok());
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
  EXPECT_EQ(player_state().save_frames_on_playback, 1);
  // The frames are painted in the file: an undo has nothing of another
  // frame's to put back over the one shown.
  undo_command(false);
  EXPECT_EQ(Shown(0, 0), 0x336699u);
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Stored(f, 0, 0), 0x336699u);
    EXPECT_EQ(Stored(f, kWidth - 1, kHeight - 1), 0x336699u);
  }
  player_state().save_frames_on_playback = 0;
}

// The captured stroke across the picture spreads over the frames: each
// paints its own window of the points, the first frame the start, the last
// the end, and the frames keep their colours where no window reached.
TEST_F(MoviePainting, TheCapturedStrokeAdvancesThroughTheFrames) {
  ASSERT_TRUE(alloc_point_list());
  clear_point_list();
  constexpr int kPoints = 50;
  for (int i = 0; i < kPoints; ++i) {
    stroke_point p;
    p.x = (5 + i) * 65536;
    p.y = 10 * 65536;
    p.time = i;
    p.pressure = 65536;
    append_point_list(p);
  }
  centre_point_list();
  ASSERT_EQ(captured_point_list().count, kPoints);

  ASSERT_TRUE(movies::apply_stroke_to_movie().ok());
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
  const movies::StrokeWindow shown = movies::stroke_window(kPoints, 3, 1);
  undo_command(false);
  EXPECT_EQ(Shown(5 + (shown.first + shown.end) / 2, 10), kRed);
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const movies::StrokeWindow w = movies::stroke_window(kPoints, 3, f);
    const uint32_t own = uint32_t(0x10 * (f + 1));
    // Inside the window's span the stroke's colour, outside the frame's own.
    EXPECT_EQ(Stored(f, 5 + (w.first + w.end) / 2, 10), kRed);
    EXPECT_EQ(Stored(f, 5 + (w.first + w.end) / 2, 1), own);
    if (w.first > 4) {
      EXPECT_EQ(Stored(f, 5 + w.first - 5, 10), own);
    }
    if (w.end < kPoints - 4) {
      EXPECT_EQ(Stored(f, 5 + w.end + 4, 10), own);
    }
  }
  EXPECT_EQ(Stored(0, 5, 10), kRed);
  EXPECT_EQ(Stored(2, 5 + kPoints - 1, 10), kRed);
}

}  // namespace movie_painting_test
