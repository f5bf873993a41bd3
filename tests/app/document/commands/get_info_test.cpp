#include "app/document/commands/GetInfo.h"
#include "app/document/document_wiring.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/WindowSeams.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

using bw::platform::ModalDialog;
using bw::platform::ModalDialogResult;

// The scripted user: edits the dialog and ends it with an answer.
std::function<ModalDialogResult(ModalDialog&)> g_user;
std::vector<std::string> g_events;
int g_marked = 0;

ModalDialogResult RunScripted(ModalDialog& dialog) {
  g_events.push_back("run");
  return g_user(dialog);
}

class GetInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    g_events.clear();
    g_marked = 0;
    document_changed_marked.connect([](canvas*, bool changed) {
      if (changed) ++g_marked;
    });
    install_seam_member(&DocumentWindowServices::document_name,
                        [](canvas*) { return TVXStringUTF8("Sketch 1"); });
    menus_enabled_changed.connect(
        [](bool enabled) { g_events.push_back(enabled ? "menus on" : "menus off"); });
    bw::platform::SetModalDialogRunner(RunScripted);
    doc = new canvas();
    doc->note.SetUTF8("first note");
    set_current_picture(doc);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    release_picture(doc);
    bw::platform::SetModalDialogRunner(nullptr);
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
  }
  canvas* doc = nullptr;
};

TEST_F(GetInfo, OkStoresNoteAndOptionAndMarksTheDocument) {
  g_user = [](ModalDialog& d) {
    EXPECT_EQ(d.resource_id, 1002);
    EXPECT_EQ(d.Find(3)->text, "first note");
    EXPECT_TRUE(d.Find(3)->select_text);
    EXPECT_EQ(d.Find(4)->text, "Sketch 1");
    EXPECT_FALSE(d.Find(5)->checked);
    d.Find(3)->text = "caf\xC3\xA9 sketch";
    d.Find(5)->checked = true;
    return ModalDialogResult::kConfirmed;
  };
  get_info_dialog();
  EXPECT_STREQ(doc->note.UTF8CString(), "caf\xC3\xA9 sketch");
  EXPECT_EQ(doc->flags & kPictureGetInfoOption, kPictureGetInfoOption);
  EXPECT_EQ(g_marked, 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"menus off", "run", "menus on"}));

  // And the option can be turned off again.
  g_user = [](ModalDialog& d) {
    EXPECT_TRUE(d.Find(5)->checked);
    d.Find(5)->checked = false;
    return ModalDialogResult::kConfirmed;
  };
  get_info_dialog();
  EXPECT_EQ(doc->flags & kPictureGetInfoOption, 0u);
}

TEST_F(GetInfo, CancelChangesNothing) {
  doc->flags = kPictureGetInfoOption | 0x1;
  g_user = [](ModalDialog& d) {
    d.Find(3)->text = "edited";
    d.Find(5)->checked = false;
    return ModalDialogResult::kCancelled;
  };
  get_info_dialog();
  EXPECT_STREQ(doc->note.UTF8CString(), "first note");
  EXPECT_EQ(doc->flags, kPictureGetInfoOption | 0x1);
  EXPECT_EQ(g_marked, 0);
  EXPECT_EQ(g_events.back(), "menus on");
}

TEST_F(GetInfo, LongNoteSurvivesAnUntouchedOk) {
  const std::string long_note(600, 'n');
  doc->note.SetUTF8(long_note.c_str());
  g_user = [](ModalDialog&) { return ModalDialogResult::kConfirmed; };
  get_info_dialog();
  EXPECT_EQ(std::string(doc->note.UTF8CString()), long_note);
}

TEST_F(GetInfo, NothingWithoutADocumentOrADialog) {
  g_user = [](ModalDialog&) { return ModalDialogResult::kConfirmed; };
  set_current_picture(nullptr);
  get_info_dialog();
  EXPECT_TRUE(g_events.empty());

  set_current_picture(doc);
  bw::platform::SetModalDialogRunner(nullptr);
  get_info_dialog();
  EXPECT_STREQ(doc->note.UTF8CString(), "first note");
  EXPECT_EQ(g_marked, 0);
}

}  // namespace
