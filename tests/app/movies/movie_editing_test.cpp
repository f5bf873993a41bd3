// Add, Delete and Erase Frames over a movie's file, through the one frame
// buffer, and the Add Frames dialog's checks.
#include "app/movies/MovieEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/formats/MovieCloneSource.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/MovieFrameOperations.h"
#include "app/movies/movies_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/signals.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace movie_editing_test {

namespace pf = bw::platform;
using namespace movies;

struct Answer {
  std::vector<std::pair<int16_t, std::string>> fields;
  int16_t radio = 0;
  pf::ModalDialogResult result = pf::ModalDialogResult::kConfirmed;
};
std::deque<Answer>& answers() {
  static std::deque<Answer> a;
  return a;
}

pf::ModalDialogResult RunAnswer(pf::ModalDialog& dialog) {
  if (answers().empty()) return pf::ModalDialogResult::kCancelled;
  const Answer a = answers().front();
  answers().pop_front();
  if (a.radio != 0) {
    if (pf::DialogItem* r = dialog.Find(a.radio)) r->checked = true;
    pf::NotifyDialogItemHit(dialog, a.radio);
  }
  for (const auto& [item, text] : a.fields)
    if (pf::DialogItem* f = dialog.Find(item)) f->text = text;
  return a.result;
}

class MovieEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    pf::SetModalDialogRunner(&RunAnswer);
    movie_ = NewPicture(2, 3, "", 0xFF000000u, false);
    ASSERT_NE(movie_, nullptr);
    movie_->paper_colour = 0x00336699;
    const std::string file = (bwtest::FreshDir("editing") / "edit.frm").string();
    ASSERT_TRUE(make_movie_of_document(movie_, file, 4, 2, 1).ok());
    set_current_picture(movie_);
    // Frame f is painted with the colour f + 1, so moves can be followed.
    for (int32_t f = 0; f < 4; ++f) {
      ASSERT_TRUE(go_to_frame(f));
      fill_picture_with_color(movie_, 0xFF000000u | uint32_t(f + 1));
      MarkDocumentChanged(movie_, true);
    }
    ASSERT_TRUE(go_to_frame(0));
  }
  void TearDown() override {
    reset_movies_state();
    set_current_picture(nullptr);
    close_frame_stack_document(movie_);
    release_picture(movie_);
    reset_frame_stacks_for_tests();
    pf::SetModalDialogRunner(nullptr);
    answers().clear();
    if (resources_ > 0) CloseResFile(resources_);
  }
  static void reset_movies_state() {
    reset_movie_editing_for_tests();
    reset_movie_frame_operations_for_tests();
    reset_frame_window_for_tests();
    reset_frame_playback_for_tests();
  }
  // The first pixel of every frame as stored.
  std::vector<uint32_t> Frames() {
    FrameStack* fs = movie_->frame_stack;
    std::vector<uint32_t> out;
    for (int32_t f = 0; f < fs->header.frame_count; ++f) {
      EXPECT_TRUE(frame_stack_read_stored_frame(fs, f));
      out.push_back(uint32_t(fs->frame_buffer[0]) | uint32_t(fs->frame_buffer[1]) << 8 |
                    uint32_t(fs->frame_buffer[2]) << 16 | uint32_t(fs->frame_buffer[3]) << 24);
    }
    return out;
  }
  uint32_t Shown() {
    uint32_t px = 0;
    ReadPictureRow(colour_plane_of(movie_), 0, 0, 1, &px);
    return px;
  }
  static constexpr uint32_t kEmpty = 0xFF336699u;
  ResFileRefNum resources_ = 0;
  canvas* movie_ = nullptr;
};

TEST_F(MovieEditing, AddedFramesAreEmptyAndGoWhereTheModeSays) {
  add_frames(2, frame_position(3, 0, 4));  // at the end
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u,
                                             kEmpty, kEmpty}));
  ASSERT_TRUE(go_to_frame(1));
  add_frames(1, frame_position(0, 0, 6));  // before frame 1 (0-based 0)
  EXPECT_EQ(Frames()[0], kEmpty);
  EXPECT_EQ(Frames()[1], 0xFF000001u);
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 7);
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
  EXPECT_EQ(Shown(), 0xFF000001u) << "the index shows the frame that moved there";
}

// The onion skins follow the tracing paper: switching it, however it is
// switched, stores the frame shown (painting and all) and reads it again.
TEST_F(MovieEditing, SwitchingTheTracingPaperStoresAndRereadsTheFrameShown) {
  install_movies_services();
  ASSERT_TRUE(go_to_frame(1));
  fill_picture_with_color(movie_, 0xFF00FF00u);
  MarkDocumentChanged(movie_, true);
  EXPECT_EQ(Frames()[1], 0xFF000002u) << "not stored before the switch";
  set_tracing_paper_shown(true);
  EXPECT_EQ(Frames()[1], 0xFF00FF00u);
  EXPECT_EQ(Shown(), 0xFF00FF00u);
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
  set_tracing_paper_shown(false);
  reset_movies_for_tests();
  bw::signals::reset_signals_for_tests();
  Quarn::Brushwerk::Menus::reset_named_entry_points_for_tests();
}

TEST_F(MovieEditing, DeletingMovesTheRestDownAndNeverEmptiesTheMovie) {
  bwtest::AppAlerts alerts;
  ASSERT_TRUE(go_to_frame(3));
  delete_frames(2, 2);  // the current frame goes with its range, which ends the movie
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u}));
  EXPECT_EQ(movie_->frame_stack->current_frame, 1) << "the new last frame";
  EXPECT_EQ(Shown(), 0xFF000002u);
  delete_frames(0, 1);
  EXPECT_EQ(Frames(), std::vector<uint32_t>{0xFF000002u});
  EXPECT_EQ(movie_->frame_stack->current_frame, 0);
  delete_frames(0, 1);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertBadFrameRange});
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 1);
}

TEST_F(MovieEditing, ErasingDropsUncommittedPaintingOfTheCurrentFrame) {
  ASSERT_TRUE(go_to_frame(1));
  fill_picture_with_color(movie_, 0xFF00FF00u);
  MarkDocumentChanged(movie_, true);
  erase_frames(1, 2);
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000001u, kEmpty, kEmpty, 0xFF000004u}));
  EXPECT_EQ(Shown(), kEmpty);
}

TEST_F(MovieEditing, TheDialogsBeepAtNumbersOutsideTheirRangesAndRememberTheirValues) {
  const uint32_t beeps = BeepCount();
  answers() = {{{{3, "0"}}, 0, pf::ModalDialogResult::kConfirmed},
               {{{3, "2"}, {8, "9"}}, 4, pf::ModalDialogResult::kConfirmed},
               {{{3, "2"}, {8, "2"}}, 4, pf::ModalDialogResult::kConfirmed}};
  movie_command(1);  // Add Frames: 2 before frame 2
  EXPECT_EQ(BeepCount(), beeps + 2);
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 6);
  EXPECT_EQ(Frames()[1], kEmpty);
  EXPECT_EQ(Frames()[3], 0xFF000002u);
  answers() = {{{{3, "3"}, {4, "2"}}, 0, pf::ModalDialogResult::kConfirmed},
               {{{3, "5"}, {4, "6"}}, 0, pf::ModalDialogResult::kConfirmed}};
  movie_command(2);  // Delete Frames 5 to 6
  EXPECT_EQ(BeepCount(), beeps + 3) << "a first frame after the last beeps";
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 4);
  const bool clears = movie_->frame_stack->clear_new_frames;
  movie_command(6);
  EXPECT_NE(movie_->frame_stack->clear_new_frames, clears) << "Clear New Frames toggles";
}

TEST_F(MovieEditing, AMovieBecomesANozzleOfAGridItsNameDescribes) {
  const struct {
    int32_t frames, rows, columns;
  } grids[] = {{10, 2, 5}, {7, 2, 4}, {4, 2, 2}, {3, 2, 2}, {1, 1, 1}};
  for (const auto& g : grids) {
    const NozzleGrid grid = nozzle_grid_for(g.frames);
    EXPECT_EQ(grid.rows, g.rows) << g.frames;
    EXPECT_EQ(grid.columns, g.columns) << g.frames;
  }
  Result<canvas*> made = make_nozzle_from_movie();
  ASSERT_TRUE(made.ok());
  canvas* nozzle = made.value();
  EXPECT_EQ(nozzle->height, 4);  // 2 x 2 frames of 2 x 3
  EXPECT_EQ(nozzle->width, 6);
  EXPECT_EQ(std::string(nozzle->name.UTF8CString()), "image hose 4 items (height 2, width 3)");
  uint32_t row[6] = {};
  ReadPictureRow(colour_plane_of(nozzle), 2, 0, 6, row);
  EXPECT_EQ(row[0] & 0xFFFFFF, 3u) << "frame 2 starts the second row";
  EXPECT_EQ(row[3] & 0xFFFFFF, 4u);
  EXPECT_TRUE(bw::views::close_document(nozzle, false));
}

// A big-endian movie file of 2 x 3 frames in the 32-bit depth, each frame
// one colour.
void WriteBigEndianMovie(const std::string& path, const std::vector<uint32_t>& colours) {
  std::string b;
  const auto be = [&b](uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(char((v >> (8 * i)) & 255));
  };
  be(uint32_t(colours.size()), 4);
  be(2, 2);
  be(3, 2);
  be(0, 2);  // big-endian
  be(1, 2);
  be(20, 4);
  be(24, 4);
  for (uint32_t c : colours)
    for (int px = 0; px < 6; ++px) be(c, 4);
  bwtest::WriteFileBytes(path, b);
}

TEST_F(MovieEditing, AnInsertedMovieKeepsItsColoursWhateverItsByteOrder) {
  bwtest::AppAlerts alerts;
  const std::string other = (bwtest::FreshDir("insert") / "other.frm").string();
  WriteBigEndianMovie(other, {0xFF0000AAu, 0xFF0000BBu});
  ASSERT_TRUE(go_to_frame(2));
  insert_movie_file(other, 1);
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000001u, 0xFF0000AAu, 0xFF0000BBu, 0xFF000002u,
                                             0xFF000003u, 0xFF000004u}));
  EXPECT_EQ(Shown(), 0xFF0000BBu) << "the current index stays, showing what is there now";
  EXPECT_EQ(open_frame_stack_count(), 1) << "the inserted file is closed again";

  insert_movie_file(frame_stack_path(movie_->frame_stack), 0);
  const std::string wide = (bwtest::FreshDir("wide") / "wide.frm").string();
  ASSERT_TRUE(create_frame_stack_file(wide, 2, 4, 1, 1).ok());
  insert_movie_file(wide, 0);
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{kAlertInsertIntoItself, kAlertOtherSize}));
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 6);
}

TEST(MovieStroke, EachFramePaintsAWindowOfTheStrokeThatEndsAtItsLastPoint) {
  // P = 100, N = 4: m = 25 / 7.25, l = (100 - m) / 4 - m.
  const double m = 25 / 7.25, l = (100 - m) / 4 - m;
  int32_t end_before = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const StrokeWindow w = stroke_window(100, 4, i);
    EXPECT_EQ(w.first, std::max(0, int32_t((m + l) * i) - 1)) << i;
    EXPECT_EQ(w.end, std::min(100, int32_t(2 * m + l + (m + l) * i))) << i;
    EXPECT_LT(w.first, end_before + (i == 0 ? 1 : 0)) << i << ": overlaps the frame before";
    end_before = w.end;
  }
  EXPECT_EQ(stroke_window(100, 4, 3).end, 100);
  EXPECT_EQ(stroke_window(100, 4, 0).first, 0);
  EXPECT_EQ(stroke_window(1, 1, 0).end, 1);
}

TEST_F(MovieEditing, EveryFrameIsPaintedWithTheGrainMovingAndTheFrameShownKept) {
  ASSERT_TRUE(go_to_frame(2));
  grain_settings() = GrainSettings{GrainMotion::kSteps, 1, 3};
  std::vector<std::pair<int16_t, int16_t>> grain;
  const auto paint = [this, &grain](int32_t frame, Status*) {
    grain.emplace_back(current_paper().row_offset, current_paper().column_offset);
    fill_picture_with_color(movie_, 0xFF000010u + uint32_t(frame));
    return true;
  };
  ASSERT_TRUE(paint_every_frame(kMessageApplyingToMovie, paint).ok());
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000013u}));
  EXPECT_EQ(grain, (std::vector<std::pair<int16_t, int16_t>>{{0, 0}, {1, 3}, {2, 6}, {3, 9}}));
  EXPECT_EQ(movie_->frame_stack->current_frame, 2);
  EXPECT_EQ(Shown(), 0xFF000012u);

  // A frame that fails ends the pass: the frames before stay painted.
  const Status stopped =
      paint_every_frame(kMessageApplyingToMovie, [this](int32_t frame, Status* why) {
        if (frame == 2) {
          *why = Status::from_code(kVXErrIO, "frame 2");
          return false;
        }
        fill_picture_with_color(movie_, 0xFF000020u + uint32_t(frame));
        return true;
      });
  EXPECT_EQ(stopped.code, kVXErrIO);
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000020u, 0xFF000021u, 0xFF000012u, 0xFF000013u}));
  EXPECT_EQ(movie_->frame_stack->current_frame, 2);
  set_grain_origin(0, 0);
}

TEST_F(MovieEditing, AScriptsPassPlaysEveryFrameIntoTheWholePictureSelected) {
  // A selection active at the start: every frame is played into the whole
  // picture as the selection.
  ASSERT_TRUE(select_rect_plain(movie_, QDRect{0, 0, 1, 1}, false));
  std::vector<bool> whole;
  const auto record = [this, &whole](int32_t, Status*) {
    whole.push_back(document_has_active_selection(movie_, nullptr) &&
                    movie_->target_rect.bottom == 2 && movie_->target_rect.right == 3);
    return true;
  };
  ASSERT_TRUE(paint_every_frame(kMessageApplyingToMovie, record,
                                EveryFrameRules{.reselect_whole_picture = true})
                  .ok());
  EXPECT_EQ(whole, std::vector<bool>(4, true));
}

TEST_F(MovieEditing, AScriptsPassStopsWhereTheCloneSourceMovieHasNoFrame) {
  // A clone-source movie of two frames coupled at frame 0: the script's
  // pass ends at frame 2 with alert 265 for its caller; frames 0 and 1 are
  // painted, the others keep their colours.
  canvas* source = NewPicture(2, 3, "", 0xFF000000u, false);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(make_movie_of_document(
                  source, (bwtest::FreshDir("editing_source") / "source.frm").string(), 2, 2, 1)
                  .ok());
  set_current_picture(source);
  set_movie_clone_source();
  set_current_picture(movie_);
  bwtest::AppAlerts alerts;
  const Status stopped = paint_every_frame(
      kMessageApplyingToMovie,
      [this](int32_t frame, Status*) {
        fill_picture_with_color(movie_, 0xFF000030u + uint32_t(frame));
        return true;
      },
      EveryFrameRules{.stop_without_source_frame = true});
  EXPECT_EQ(stopped.message, kAlertNoSourceFrame);
  EXPECT_TRUE(alerts.messages.empty()) << "the caller shows it";
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000030u, 0xFF000031u, 0xFF000003u, 0xFF000004u}));
  reset_movie_clone_source_for_tests();
  close_frame_stack_document(source);
  release_picture(source);
}

TEST_F(MovieEditing, ApplyStrokeNeedsACapturedStroke) {
  EXPECT_EQ(apply_stroke_to_movie().code, kVXErrParameter);
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}));
}

TEST_F(MovieEditing, SetGrainPositionStoresTheModeAndTheStepsOfTheThirdMode) {
  // The steps of the third mode, typed: stored.
  answers().push_back({{{6, "4"}, {7, "-2"}}, 5});
  movie_command(11);
  EXPECT_EQ(grain_settings().mode, GrainMotion::kSteps);
  EXPECT_EQ(grain_settings().horizontal_step, 4);
  EXPECT_EQ(grain_settings().vertical_step, -2);
  // A step that is no number beeps and keeps the dialog; Cancel then keeps
  // what was stored.
  answers().push_back({{{6, "x"}}, 5});
  answers().push_back({{}, 0, pf::ModalDialogResult::kCancelled});
  EXPECT_FALSE(set_grain_position_dialog());
  EXPECT_EQ(grain_settings().horizontal_step, 4);
  // Another mode keeps the steps it does not show.
  answers().push_back({{}, 4});
  EXPECT_TRUE(set_grain_position_dialog());
  EXPECT_EQ(grain_settings().mode, GrainMotion::kRandom);
  EXPECT_EQ(grain_settings().vertical_step, -2);
}

}  // namespace movie_editing_test
