#include <gtest/gtest.h>

#include <string>

#include "app/document/layers/DynamicLayerConfirm.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

using bw::platform::ModalDialog;
using bw::platform::ModalDialogResult;

ModalDialogResult g_dynamic_answer = ModalDialogResult::kCancelled;
bool g_dynamic_check = false;
int16_t g_dynamic_shown_id = 0;

std::string g_dynamic_text;

ModalDialogResult AnswerDynamicLayerDialog(ModalDialog& dialog) {
  g_dynamic_shown_id = dialog.resource_id;
  const auto* text = dialog.Find(kDynamicLayerTextItem);
  g_dynamic_text = text != nullptr ? text->text : std::string();
  if (auto* box = dialog.Find(kDynamicLayerDontAskItem)) box->checked = g_dynamic_check;
  return g_dynamic_answer;
}

class DynamicLayerConfirm : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_dynamic_layer_confirm_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_dynamic_layer_confirm_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
  }
};

}  // namespace

TEST_F(DynamicLayerConfirm, AnswersAndTheBoxThatStopsTheQuestion) {
  // No window system: nobody can agree, so nothing is converted.
  EXPECT_FALSE(confirm_commit_dynamic_layer(true));
  // A playing script converts without asking.
  EXPECT_TRUE(confirm_commit_dynamic_layer(false));
  bw::platform::SetModalDialogRunner(&AnswerDynamicLayerDialog);
  g_dynamic_answer = ModalDialogResult::kCancelled;
  g_dynamic_check = true;  // a cancel does not remember the box
  EXPECT_FALSE(confirm_commit_dynamic_layer(true));
  EXPECT_EQ(g_dynamic_shown_id, kDynamicLayerConfirmDialog);
  g_dynamic_answer = ModalDialogResult::kConfirmed;
  g_dynamic_check = false;
  EXPECT_TRUE(confirm_commit_dynamic_layer(true));
  g_dynamic_check = true;
  EXPECT_TRUE(confirm_commit_dynamic_layer(true));
  const uint32_t shown = bw::platform::ShownDialogCount();
  g_dynamic_answer = ModalDialogResult::kCancelled;
  EXPECT_TRUE(confirm_commit_dynamic_layer(true));  // not asked again
  EXPECT_EQ(bw::platform::ShownDialogCount(), shown);
}

// The question shows the shipped layout's text, or the one naming the layer.
TEST_F(DynamicLayerConfirm, TheQuestionSaysWhatHappens) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  bw::platform::SetModalDialogRunner(&AnswerDynamicLayerDialog);
  g_dynamic_answer = ModalDialogResult::kCancelled;
  EXPECT_FALSE(confirm_commit_dynamic_layer(true));
  EXPECT_NE(g_dynamic_text.find("image layer"), std::string::npos) << g_dynamic_text;
  EXPECT_FALSE(confirm_commit_dynamic_layer(true, "Watercolor Layer 1"));
  EXPECT_EQ(g_dynamic_text, "Watercolor Layer 1");
  CloseResFile(file);
}
