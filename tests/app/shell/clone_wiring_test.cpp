// Cloning through the wiring: the menu records reach the clone commands
// (a shortcut always makes a clone, the option key opens a destination),
// and the script commands read and write their text forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/fileio/CloneCommands.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/fileio_wiring.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptText.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/menus.h"
#include "support/script_text_bytes.h"
#include "support/wired_process.h"

namespace clone_wiring_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;

int g_dialogs = 0;

class CloneWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::WireProcess();
    g_dialogs = 0;
    bp::SetFileDialog([](const bp::FileDialogRequest&, bp::FileDialogReply*) {
      ++g_dialogs;
      return bp::FileDialogOutcome::kCancelled;
    });
  }
  void TearDown() override {
    bp::SetFileDialog(nullptr);
    reset_fileio_for_tests();
    picture_globals().clone_source = nullptr;
    bp::reset_menu_manager_for_tests();
  }
};

TEST_F(CloneWiringTest, AShortcutMakesACloneAndTheOptionKeyAsksForADestination) {
  EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuFile|Clone"));  // no document
  NewDocumentSettings settings;
  settings.width = 20;
  settings.height = 10;
  canvas* source = bv::create_document(settings, 0x00FFFFFFu, 0, "Study");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(menus::IsCommandKeyEnabled("MenuFile|Clone"));

  const menus::CommandRecord* clone = menus::find_command_record("MenuFile|Clone");
  ASSERT_TRUE(clone->available);
  clone->handler(menus::CommandCall{});  // modifiers 0
  EXPECT_EQ(g_dialogs, 0);
  EXPECT_EQ(bv::open_document_count(), 2);
  EXPECT_NE(get_current_picture(), source);
  EXPECT_EQ(picture_globals().clone_source, source);

  bv::make_current(source);
  menus::CommandCall option;
  option.value = 0x0800;
  clone->handler(option);
  EXPECT_EQ(g_dialogs, 1);  // cancelled: nothing opened
  EXPECT_EQ(bv::open_document_count(), 2);
  menus::find_command_record("MenuOther|Clone_Forwarding")->handler(menus::CommandCall{});
  EXPECT_EQ(g_dialogs, 2);

  // Quick Clone and the underpainting's item are one handler.
  EXPECT_TRUE(menus::find_command_record("MenuUnknown|UnderpaintingQuickClone")->available);
}

TEST_F(CloneWiringTest, TheScriptCommandsReadAndWriteTheirLines) {
  const std::string text =
      "clone\n"
      "quick_clone clear_image 0 tracing_paper 1 switch_brush 1 clone_color 1\n"
      "clone_open \"Study 2.rif\"\n";
  bool ok = false;
  const std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint8_t> expected = {
      0,   58,  0,   0, 0, 0, 0, 8,                                         // clone
      1,   80,  0,   0, 0, 0, 0, 16, 0,   0,   0,   1,   0,   1,   0,   1,  // quick_clone
      0,   56,  0,   0, 0, 0, 0, 20, 'S', 't', 'u', 'd', 'y', ' ', '2', '.',
      'r', 'i', 'f', 0,  // clone_open, even
  };
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bwtest::ExportScriptText(bytes), text);
  // A quote in the name is written twice and read back as one.
  const std::string quoted = "clone_open \"Study \"\"2\"\"\"\n";
  EXPECT_EQ(bwtest::ExportScriptText(bwtest::ImportScriptText(quoted, &ok)), quoted);
  EXPECT_TRUE(ok);
  // Nothing may follow "clone"; "clone_open" takes a quoted name.
  for (const char* bad : {"clone now\n", "clone_open Study\n", "clone_open\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

}  // namespace
}  // namespace clone_wiring_test
