// Dialog 177: what Save As writes of a movie.
#include "app/movies/MovieSaveAs.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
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
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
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

TEST_F(MovieSaveAs, TheRadiosChooseAndTheMovieFileChoiceStaysDimmed) {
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

TEST_F(MovieSaveAs, ADialogThatCannotBeLoadedSaysSo) {
  CloseResFile(resources_);
  resources_ = 0;
  bwtest::AppAlerts alerts;
  int16_t choice = kSaveMovieAsNumberedFiles;
  EXPECT_FALSE(save_movie_as_dialog(&choice));
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{217});
  EXPECT_EQ(choice, kSaveMovieAsNumberedFiles);
}

}  // namespace movie_save_as_test
