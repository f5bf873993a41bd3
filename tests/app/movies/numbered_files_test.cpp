// A movie saved as numbered image files: one file per frame under
// consecutive names, the movie itself left as it was.
#include "app/movies/NumberedFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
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

// A one-colour PNG of `height` x `width` at `path`.
void WritePng(const fs::path& path, uint32_t colour, int16_t height = 2, int16_t width = 3) {
  canvas* p = NewPicture(height, width, "", 0xFFFFFFFFu, false);
  ASSERT_NE(p, nullptr);
  fill_picture_with_color(p, colour);
  EXPECT_EQ(bw::fileio::save_document_file_to(p, path.string(), bw::fileio::kSavePng, 0, false,
                                              false, false),
            bw::fileio::kSaveOk)
      << path;
  bw::fileio::forget_document_file_state(p);
  release_picture(p);
}

class NumberedImport : public NumberedFiles {
 protected:
  void TearDown() override {
    if (built_ != nullptr) {
      set_current_picture(nullptr);
      close_frame_stack_document(built_);
      bw::views::close_document(built_, false);
    }
    NumberedFiles::TearDown();
  }
  // Builds the movie "built.frm" from first..last; the first pixel's
  // colour of every frame stored.
  Status Build(const char* first, const char* last, std::vector<uint32_t>* frames) {
    movie_path_ = (dir_ / "built.frm").string();
    const Status s = open_numbered_files(first, last, dir_.string(), &built_, movie_path_);
    if (built_ == nullptr) return s;
    FrameStack* stack = built_->frame_stack;
    EXPECT_NE(stack, nullptr);
    if (stack == nullptr) return s;
    for (int32_t f = 0; f < stack->header.frame_count; ++f) {
      EXPECT_TRUE(frame_stack_read_stored_frame(stack, f));
      const auto& b = stack->frame_buffer;
      // The colour only: a PNG keeps no top byte.
      frames->push_back(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16);
    }
    return s;
  }
  // What a fresh open of the movie file says: its frames and length agree.
  int32_t ReopenedFrames() {
    std::unique_ptr<FrameStack> again = open_frame_stack(movie_path_, false, 2, 0);
    if (again == nullptr) return -1;
    const int64_t expected = frame_stack_file_length(again.get(), again->header.frame_count);
    EXPECT_EQ(int64_t(fs::file_size(movie_path_)), expected);
    const int32_t frames = again->header.frame_count;
    ::close(again->fd);
    again->fd = -1;
    return frames;
  }
  std::string movie_path_;
  canvas* built_ = nullptr;
};

TEST_F(NumberedImport, ThreeFilesBecomeAMovieOfThreeFramesShowingTheFirst) {
  WritePng(dir_ / "run01.png", 0xFF000011u);
  WritePng(dir_ / "run02.png", 0xFF000022u);
  WritePng(dir_ / "run03.png", 0xFF000033u);
  std::vector<uint32_t> frames;
  const Status built = Build("run01.png", "run03.png", &frames);
  ASSERT_TRUE(built.ok()) << built.detail;
  ASSERT_NE(built_, nullptr);
  EXPECT_EQ(frames, (std::vector<uint32_t>{0x11u, 0x22u, 0x33u}));
  EXPECT_EQ(ReopenedFrames(), 3);
  EXPECT_EQ(get_current_picture(), built_);
  EXPECT_EQ(built_->frame_stack->current_frame, 0);
  uint32_t px = 0;
  ReadPictureRow(colour_plane_of(built_), 0, 0, 1, &px);
  EXPECT_EQ(px & 0xFFFFFFu, 0x11u);
  EXPECT_FALSE(DocumentIsChanged(built_));
  EXPECT_EQ(built_->file_name.UTF8String(), "built.frm") << "a Save goes into the movie";
}

TEST_F(NumberedImport, AnImportThatStopsKeepsAValidMovieOfTheFramesWritten) {
  const struct {
    const char* name;
    const char* first;
    const char* last;
    std::vector<uint32_t> frames;
  } cases[] = {
      // run03 is missing: the movie holds 01 and 02.
      {"gap", "gap01.png", "gap04.png", {1u, 2u}},
      // odd02 is wider than odd01: only the first is taken.
      {"other size", "odd01.png", "odd03.png", {5u}},
  };
  WritePng(dir_ / "gap01.png", 0xFF000001u);
  WritePng(dir_ / "gap02.png", 0xFF000002u);
  WritePng(dir_ / "gap04.png", 0xFF000004u);
  WritePng(dir_ / "odd01.png", 0xFF000005u);
  WritePng(dir_ / "odd02.png", 0xFF000006u, 2, 4);
  WritePng(dir_ / "odd03.png", 0xFF000007u);
  for (const auto& c : cases) {
    std::vector<uint32_t> frames;
    const Status stopped = Build(c.first, c.last, &frames);
    EXPECT_FALSE(stopped.ok()) << c.name;
    EXPECT_FALSE(stopped.cancelled()) << c.name;
    EXPECT_NE(status_text(stopped).find(c.name[0] == 'g' ? "gap03" : "odd02"), std::string::npos)
        << c.name << ": " << status_text(stopped);
    ASSERT_NE(built_, nullptr) << c.name << ": the movie stays open";
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(ReopenedFrames(), int32_t(c.frames.size())) << c.name;
    EXPECT_EQ(built_->frame_stack->current_frame, 0) << c.name;
    set_current_picture(nullptr);
    close_frame_stack_document(built_);
    bw::views::close_document(built_, false);
    built_ = nullptr;
  }
}

TEST_F(NumberedImport, NamesThatAreNoSequenceOrAMovieOverAnInputBuildNothing) {
  WritePng(dir_ / "a01.png", 0xFF000001u);
  WritePng(dir_ / "a02.png", 0xFF000002u);
  std::vector<uint32_t> frames;
  for (const char* last : {"b02.png", "a00.png", "a2.png"}) {
    const Status refused = Build("a01.png", last, &frames);
    EXPECT_EQ(refused.message, kAlertNotASequence) << last;
    EXPECT_EQ(built_, nullptr) << last;
  }
  EXPECT_FALSE(fs::exists(dir_ / "built.frm"));
  const std::string before = Bytes(dir_ / "a02.png");
  const Status refused = open_numbered_files("a01.png", "a02.png", dir_.string(), &built_,
                                             (dir_ / "a02.png").string());
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(built_, nullptr);
  EXPECT_EQ(Bytes(dir_ / "a02.png"), before) << "an input file is never replaced";
}

}  // namespace numbered_files_test
