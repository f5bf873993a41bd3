// A movie saved as numbered image files: one file per frame under
// consecutive names, the movie itself left as it was.
#include "app/movies/NumberedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/FrameWindow.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace numbered_files_test {

namespace fs = std::filesystem;
using namespace movies;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NumberedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::UseFeatureRule([](const char*) { return true; });
    install_formats_services();
    install_fileio_services();
    dir_ = bwtest::FreshDir("numbered");
    movie_ = NewPicture(2, 3, "", 0xFF000000u, false);
    ASSERT_NE(movie_, nullptr);
    movie_file_ = (dir_ / "walk.frm").string();
    ASSERT_TRUE(make_movie_of_document(movie_, movie_file_, 3, 2, 1).ok());
    set_current_picture(movie_);
    // Frame f holds the colour f + 1.
    for (int32_t f = 0; f < 3; ++f) {
      ASSERT_TRUE(frame_stack_switch_frame(movie_->frame_stack, f, false).ok());
      fill_picture_with_color(movie_, 0xFF000000u | uint32_t(f + 1));
      MarkDocumentChanged(movie_, true);
    }
    ASSERT_TRUE(frame_stack_switch_frame(movie_->frame_stack, 1, false).ok());
    ASSERT_TRUE(commit_frame_stack_frame(movie_->frame_stack).ok());
  }
  void TearDown() override {
    reset_frame_window_for_tests();
    set_current_picture(nullptr);
    close_frame_stack_document(movie_);
    release_picture(movie_);
    reset_frame_stacks_for_tests();
    reset_fileio_for_tests();
    reset_formats_for_tests();
  }
  uint32_t Shown() {
    uint32_t px = 0;
    ReadPictureRow(colour_plane_of(movie_), 0, 0, 1, &px);
    return px;
  }
  fs::path dir_;
  std::string movie_file_;
  canvas* movie_ = nullptr;
};

TEST_F(NumberedFiles, EveryFrameGetsTheNextNameAndTheMovieStaysAsItWas) {
  const std::string movie_before = Bytes(movie_file_);
  const std::string name_before = movie_->file_name.UTF8String();
  bwtest::AppAlerts alerts;
  const Status saved =
      save_numbered_files(movie_, (dir_ / "walk07.png").string(), bw::fileio::kSavePng);
  ASSERT_TRUE(saved.ok()) << saved.detail;
  std::vector<std::string> frames;
  for (const char* name : {"walk07.png", "walk08.png", "walk09.png"}) {
    ASSERT_TRUE(fs::is_regular_file(dir_ / name)) << name;
    frames.push_back(Bytes(dir_ / name));
  }
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);
  EXPECT_FALSE(fs::exists(dir_ / "walk10.png"));
  EXPECT_TRUE(alerts.messages.empty());

  EXPECT_EQ(Bytes(movie_file_), movie_before);
  EXPECT_EQ(movie_->file_name.UTF8String(), name_before);
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 3);
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
  EXPECT_EQ(Shown(), 0xFF000002u);
}

TEST_F(NumberedFiles, AFirstNameWithoutRoomForEveryFrameWritesNothing) {
  for (const char* first : {"walk8.png", "walk98.png", "walk.png"}) {
    const Status refused =
        save_numbered_files(movie_, (dir_ / first).string(), bw::fileio::kSavePng);
    EXPECT_EQ(refused.message, kAlertNoRoomForFrames) << first;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "only the movie file";
  EXPECT_EQ(movie_->frame_stack->current_frame, 1);
}

}  // namespace numbered_files_test
