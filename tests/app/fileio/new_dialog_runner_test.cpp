// The New command's dialog: the runner the views install answers when
// somebody can answer it; otherwise the remembered settings answer as they
// stand.
#include <gtest/gtest.h>

#include <string>

#include "app/document/seam_fixture.h"
#include "app/fileio/DocumentWindowSeams.h"
#include "app/fileio/DocumentWindows.h"
#include "platform/toolbox/modal_dialog.h"

namespace new_dialog_runner_test {
namespace {

namespace bv = bw::views;
namespace bp = bw::platform;

int g_asked = 0;

int16_t AnswerSquare(NewDocumentSettings* settings, uint32_t* paper, std::string* name) {
  ++g_asked;
  settings->width = 640;
  settings->height = 640;
  *paper = 0x123456;
  *name = "Square";
  return 1;
}

class NewDialogRunner : public ::testing::Test {
 protected:
  void SetUp() override { g_asked = 0; }
  void TearDown() override {
    install_seam_member(&DocumentWindowViewServices::run_new_dialog, nullptr);
    bp::reset_modal_dialogs_for_tests();
  }
};

TEST_F(NewDialogRunner, TheInstalledDialogAnswersOnlyWhenSomebodyCanAnswer) {
  NewDocumentSettings settings;
  uint32_t paper = 0;
  std::string name;
  // Nobody to ask: the remembered settings answer.
  install_seam_member(&DocumentWindowViewServices::run_new_dialog, &AnswerSquare);
  EXPECT_TRUE(bv::run_new_dialog(&settings, &paper, &name));
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(settings.width, 810);

  bp::SetAlertRunner([](bp::Alert&) -> int16_t { return 1; });
  EXPECT_TRUE(bv::run_new_dialog(&settings, &paper, &name));
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(settings.width, 640);
  EXPECT_EQ(paper, 0x123456u);
  EXPECT_EQ(name, "Square");
  EXPECT_FALSE(bv::run_new_dialog(nullptr, &paper, &name));
  EXPECT_EQ(g_asked, 1);
}

}  // namespace
}  // namespace new_dialog_runner_test
