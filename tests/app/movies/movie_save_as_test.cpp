// Dialog 177: what Save As writes of a movie.
#include "app/movies/MovieSaveAs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/QuickTimeMovies.h"
#include "app/formats/framestack/FrameStackFiles.h"

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace movie_save_as_test {

namespace pf = bw::platform;
using namespace movies;

struct Press {
  std::vector<int16_t> hits;  // clicked in order
  pf::ModalDialogResult result = pf::ModalDialogResult::kConfirmed;
};
Press& press() {
  static Press p;
  return p;
}
bool& movie_file_dimmed() {
  static bool dimmed = false;
  return dimmed;
}

pf::ModalDialogResult RunPress(pf::ModalDialog& dialog) {
  if (const pf::DialogItem* movie_file = dialog.Find(4)) movie_file_dimmed() = !movie_file->enabled;
  for (const int16_t item : press().hits) pf::NotifyDialogItemHit(dialog, item);
  return press().result;
}

class MovieSaveAs : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    pf::SetModalDialogRunner(&RunPress);
  }
  void TearDown() override {
    pf::SetModalDialogRunner(nullptr);
    press() = Press{};
    movie_file_dimmed() = false;
    reset_movie_save_as_for_tests();
    if (resources_ > 0) CloseResFile(resources_);
  }
  ResFileRefNum resources_ = 0;
};

TEST_F(MovieSaveAs, TheRadiosChooseAndTheMovieFileChoiceIsDimmedWithoutMovieFiles) {
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) != "ft_Movies"; });
  struct Case {
    int16_t start;
    std::vector<int16_t> hits;
    pf::ModalDialogResult result;
    bool chosen;
    int16_t choice;
  };
  const Case cases[] = {
      {kSaveMovieAsPicture, {}, pf::ModalDialogResult::kConfirmed, true, kSaveMovieAsPicture},
      {kSaveMovieAsPicture,
       {5},
       pf::ModalDialogResult::kConfirmed,
       true,
       kSaveMovieAsNumberedFiles},
      {kSaveMovieAsNumberedFiles,
       {6},
       pf::ModalDialogResult::kConfirmed,
       true,
       kSaveMovieAsAnimatedGif},
      {kSaveMovieAsAnimatedGif,
       {},
       pf::ModalDialogResult::kConfirmed,
       true,
       kSaveMovieAsAnimatedGif},
      // A click on the dimmed choice leaves the one before checked.
      {kSaveMovieAsNumberedFiles,
       {4},
       pf::ModalDialogResult::kConfirmed,
       true,
       kSaveMovieAsNumberedFiles},
      // Cancel keeps the choice passed in.
      {kSaveMovieAsPicture, {5}, pf::ModalDialogResult::kCancelled, false, kSaveMovieAsPicture},
  };
  for (const Case& c : cases) {
    press() = Press{c.hits, c.result};
    int16_t choice = c.start;
    EXPECT_EQ(save_movie_as_dialog(&choice), c.chosen) << c.start;
    EXPECT_EQ(choice, c.choice) << c.start;
    EXPECT_TRUE(movie_file_dimmed());
  }
}

TEST_F(MovieSaveAs, WithMovieFilesAQuickTimeMovieCanBeChosen) {
  if (!bw::fileio::movie_export_available()) GTEST_SKIP() << "no movie compressor on this system";
  press() = Press{{4}, pf::ModalDialogResult::kConfirmed};
  int16_t choice = kSaveMovieAsPicture;
  EXPECT_TRUE(save_movie_as_dialog(&choice));
  EXPECT_FALSE(movie_file_dimmed());
  EXPECT_EQ(choice, kSaveMovieAsMovieFile);
  // The choice is offered again as it was left.
  press() = Press{{}, pf::ModalDialogResult::kConfirmed};
  EXPECT_TRUE(save_movie_as_dialog(&choice));
  EXPECT_EQ(choice, kSaveMovieAsMovieFile);
}

TEST_F(MovieSaveAs, ADialogThatCannotBeLoadedSaysSo) {
  CloseResFile(resources_);
  resources_ = 0;
  bwtest::AppAlerts alerts;
  int16_t choice = kSaveMovieAsNumberedFiles;
  EXPECT_FALSE(save_movie_as_dialog(&choice));
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{217});
  EXPECT_EQ(choice, kSaveMovieAsNumberedFiles);
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MovieSaveAs, TheMovieFileUnderAnotherNameIsACopyTheMovieGoesOnIn) {
  namespace fs = std::filesystem;
  const fs::path dir = bwtest::FreshDir("movie_save_as");
  canvas* movie = NewPicture(2, 3, "", 0xFF000000u, false);
  ASSERT_NE(movie, nullptr);
  const std::string original = (dir / "walk.frm").string(), copy = (dir / "copy.frm").string();
  ASSERT_TRUE(make_movie_of_document(movie, original, 3, 2, 1).ok());
  set_current_picture(movie);
  FrameStack* stack = movie->frame_stack;
  ASSERT_TRUE(frame_stack_switch_frame(stack, 1, false).ok());
  // Painting not yet committed goes into the copy with the other frames.
  fill_picture_with_color(movie, 0xFF000042u);
  MarkDocumentChanged(movie, true);
  { std::ofstream(copy, std::ios::binary) << "an older file"; }

  const Status saved = save_movie_file_as(movie, copy);
  ASSERT_TRUE(saved.ok()) << saved.detail;
  EXPECT_EQ(Bytes(copy), Bytes(original));
  EXPECT_EQ(fs::file_size(copy), uint64_t(frame_stack_file_length(stack, 3)));
  EXPECT_EQ(movie->file_name.UTF8String(), "copy.frm");
  EXPECT_EQ(frame_stack_path(stack), copy);
  EXPECT_FALSE(DocumentIsChanged(movie));

  // From now on the frames go into the copy; the original stays.
  const std::string original_bytes = Bytes(original);
  fill_picture_with_color(movie, 0xFF000077u);
  MarkDocumentChanged(movie, true);
  ASSERT_TRUE(frame_stack_switch_frame(stack, 0, false).ok());
  EXPECT_EQ(Bytes(original), original_bytes);
  EXPECT_NE(Bytes(copy), original_bytes);
  // Its own file again is no copy.
  EXPECT_TRUE(save_movie_file_as(movie, copy).ok());
  EXPECT_EQ(frame_stack_path(stack), copy);

  set_current_picture(nullptr);
  close_frame_stack_document(movie);
  bw::fileio::forget_document_file_state(movie);
  release_picture(movie);
  reset_frame_stacks_for_tests();
}

}  // namespace movie_save_as_test
