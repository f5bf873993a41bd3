// The movie options dialogs as a person answers them: the radios start at
// the values passed in, a click checks one radio alone in its group, OK
// stores the choices, Cancel and a missing layout change nothing.
#include "app/formats/framestack/MovieOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/NumberedDialogs.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace movie_options_test {
namespace {

namespace bp = bw::platform;

// What the fake user does: the items clicked in turn, then OK or Cancel.
struct Answer {
  std::vector<int16_t> clicks;
  bp::ModalDialogResult result = bp::ModalDialogResult::kConfirmed;
};
Answer g_answer;
bp::ModalDialog g_shown;  // the dialog as the runner was given it
std::vector<int16_t> g_checked_at_start;

bp::ModalDialogResult Click(bp::ModalDialog& dialog) {
  g_shown = dialog;
  g_checked_at_start.clear();
  for (const bp::DialogItem& item : dialog.items)
    if (item.checked) g_checked_at_start.push_back(item.number);
  for (int16_t item : g_answer.clicks) {
    bp::DialogItem* hit = dialog.Find(item);
    if (hit == nullptr) continue;
    hit->checked = !hit->checked;  // what the runner does to a check box
    bp::NotifyDialogItemHit(dialog, item);
  }
  return g_answer.result;
}

class MovieOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    bp::SetModalDialogRunner(&Click);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    if (resources_ > 0) CloseResFile(resources_);
    g_answer = {};
  }
  ResFileRefNum resources_ = 0;
};

TEST_F(MovieOptions, TheRadiosStartAtTheValuesAndOkStoresTheChoices) {
  struct Case {
    bool for_open;
    int16_t shown, depth;
    std::vector<int16_t> clicks;
    std::vector<int16_t> checked_at_start;
    int16_t want_shown, want_depth;
  };
  const Case cases[] = {
      // Nothing clicked: the values come back as they went in.
      {false, 2, 1, {}, {3, 7}, 2, 1},
      {false, 4, 3, {}, {5, 9}, 4, 3},
      // A click checks its radio alone; clicking the checked one keeps it.
      {false, 2, 1, {6, 10}, {3, 7}, 5, 4},
      {false, 3, 2, {4, 8}, {4, 8}, 3, 2},
      {false, 2, 1, {5, 4, 9}, {3, 7}, 3, 3},
      // Out of range: the first radio of each group.
      {false, 9, 0, {}, {3, 7}, 2, 1},
      // Opening asks the frames shown only; the depth stays.
      {true, 2, 4, {5}, {3}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.for_open) + " " + std::to_string(c.shown) + " " +
                 std::to_string(c.depth));
    g_answer = {c.clicks, bp::ModalDialogResult::kConfirmed};
    int16_t shown = c.shown, depth = c.depth;
    ASSERT_TRUE(choose_movie_options(c.for_open, &shown, &depth).ok());
    EXPECT_EQ(g_shown.resource_id, c.for_open ? kOpenMovieOptionsDialog : kNewMovieOptionsDialog);
    EXPECT_EQ(g_checked_at_start, c.checked_at_start);
    EXPECT_EQ(shown, c.want_shown);
    EXPECT_EQ(depth, c.want_depth);
  }
}

TEST_F(MovieOptions, TheLayoutsHoldTheirRadios) {
  for (int16_t id : {kNewMovieOptionsDialog, kOpenMovieOptionsDialog}) {
    bp::ModalDialog dialog;
    ASSERT_TRUE(load_numbered_dialog(id, &dialog)) << id;
    EXPECT_FALSE(dialog.title.empty());
    const int16_t last_radio = id == kNewMovieOptionsDialog ? 10 : 6;
    for (int16_t n = 1; n <= last_radio; ++n) {
      const bp::DialogItem* item = dialog.Find(n);
      ASSERT_NE(item, nullptr) << id << " item " << n;
      EXPECT_EQ(item->kind, n <= 2 ? bp::DialogItemKind::kButton : bp::DialogItemKind::kCheckBox);
      EXPECT_LT(item->bounds.top, item->bounds.bottom);
    }
  }
}

TEST_F(MovieOptions, CancelAndAMissingLayoutChangeNothing) {
  g_answer = {{6, 10}, bp::ModalDialogResult::kCancelled};
  int16_t shown = 3, depth = 2;
  EXPECT_TRUE(choose_movie_options(false, &shown, &depth).cancelled());
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(depth, 2);

  // No runner: the dialog cannot be shown.
  bp::SetModalDialogRunner(nullptr);
  Status none = choose_movie_options(true, &shown, &depth);
  EXPECT_EQ(none.message, kAlertDialogNotLoaded);
  bp::SetModalDialogRunner(&Click);

  // Without the application's resources the layouts are missing.
  CloseResFile(resources_);
  resources_ = 0;
  for (bool for_open : {false, true}) {
    Status missing = choose_movie_options(for_open, &shown, &depth);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.message, kAlertDialogNotLoaded);
  }
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(depth, 2);
}

}  // namespace
}  // namespace movie_options_test
