#include "app/palettes/CustomPaletteDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/PaletteCommands.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace custom_palette_dialogs_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;

std::function<pf::ModalDialogResult(pf::ModalDialog&)>& answer() {
  static std::function<pf::ModalDialogResult(pf::ModalDialog&)> f;
  return f;
}
int g_runs = 0;

pf::ModalDialogResult run(pf::ModalDialog& dialog) {
  ++g_runs;
  return answer() ? answer()(dialog) : pf::ModalDialogResult::kCancelled;
}

constexpr int16_t kFileMenu = 300;

struct Dialogs : ::testing::Test {
  pf::MenuRef file = nullptr;
  void SetUp() override {
    reset_palettes_for_tests();
    menus::reset_command_table_for_tests();
    cmd::reset_command_classes_for_tests();
    pf::reset_menu_manager_for_tests();
    g_runs = 0;
    answer() = nullptr;
    pf::SetModalDialogRunner(&run);
    file = pf::NewMenu(kFileMenu, "File");
    pf::AppendMenuItemText(file, "Save");
    pf::InsertMenu(file, 0);
    menus::tag_menu_item_with_command(file, 1, "MenuFile|Save");
  }
  void TearDown() override {
    pf::SetModalDialogRunner(nullptr);
    answer() = nullptr;
    reset_palettes_for_tests();
    menus::reset_command_table_for_tests();
    pf::reset_menu_manager_for_tests();
  }
};

// The user picks File > Save from the menu bar while the dialog is up.
void pick_save(pf::ModalDialog& dialog) {
  menus::handle_menu_selection(kFileMenu << 16 | 1, 0);
  pf::NotifyDialogItemHit(dialog, kAddCommandPicked);
}

TEST_F(Dialogs, APickFromTheMenuBarGoesOnANewPaletteAtOneHundred) {
  bool dimmed_before = false, enabled_after = false;
  std::string shown;
  answer() = [&](pf::ModalDialog& d) {
    dimmed_before = !d.Find(kAddCommandOk)->enabled;
    EXPECT_TRUE(menus::menu_flags().command_pick_mode);
    EXPECT_EQ(d.FindChoice(kAddCommandTarget)->texts.size(), 1u);
    pick_save(d);
    enabled_after = d.Find(kAddCommandOk)->enabled;
    shown = d.Find(kAddCommandPicked)->text;
    return pf::ModalDialogResult::kConfirmed;
  };
  EXPECT_TRUE(RunAddCommandDialog(0));
  EXPECT_TRUE(dimmed_before);
  EXPECT_TRUE(enabled_after);
  EXPECT_EQ(shown, "Save");
  EXPECT_FALSE(menus::menu_flags().command_pick_mode);
  EXPECT_EQ(menus::command_capture(), nullptr);
  ASSERT_EQ(custom_palettes().size(), 1u);
  score_card_object* p = custom_palettes()[0];
  EXPECT_EQ(p->palette()->window->bounds.top, 100);
  EXPECT_EQ(p->palette()->window->bounds.left, 100);
  auto* c = dynamic_cast<cmd::CCmdMenuCmd*>(p->children.at(0)->attached_command.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->menu_key, "MenuFile|Save");
  EXPECT_EQ(c->row, 0);
  EXPECT_EQ(c->column, 0);
}

TEST_F(Dialogs, PopUpValueFourTargetsTheSecondPalette) {
  for (const char* name : {"One", "Two", "Three"})
    CreateCustomPalette({100, 100, 300, 164}, -1, name, 64, true);
  answer() = [&](pf::ModalDialog& d) {
    EXPECT_EQ(d.FindChoice(kAddCommandTarget)->texts.size(), 5u);
    pick_save(d);
    d.FindChoice(kAddCommandTarget)->chosen = 3;  // value 4
    return pf::ModalDialogResult::kConfirmed;
  };
  EXPECT_TRUE(RunAddCommandDialog(0));
  const std::vector<score_card_object*> all = custom_palettes();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0]->children.empty());
  EXPECT_EQ(all[1]->children.size(), 1u);
  EXPECT_TRUE(all[2]->children.empty());
}

TEST_F(Dialogs, AChoiceInTheShortcutMenuIsNoPickAndOkWithoutAPickAddsNothing) {
  pf::MenuRef shortcuts = pf::NewMenu(kNoPickMenu, "Keys");
  pf::AppendMenuItemText(shortcuts, "Set");
  answer() = [&](pf::ModalDialog& d) {
    pick_save(d);
    menus::command_capture()(kNoPickMenu, 1);
    EXPECT_FALSE(d.Find(kAddCommandOk)->enabled);
    EXPECT_EQ(add_command_picked_item(), 0);
    return pf::ModalDialogResult::kConfirmed;
  };
  EXPECT_FALSE(RunAddCommandDialog(0));
  EXPECT_TRUE(custom_palettes().empty());
  pf::DisposeMenu(shortcuts);
}

TEST_F(Dialogs, APreselectedHelpItemNeverOpensTheDialog) {
  EXPECT_FALSE(RunAddCommandDialog(int32_t(uint32_t(uint16_t(pf::kHelpMenuId)) << 16 | 1)));
  EXPECT_FALSE(RunAddCommandDialog(1 << 16 | 2));
  EXPECT_EQ(g_runs, 0);
  EXPECT_FALSE(menus::menu_flags().command_pick_mode);
}

TEST_F(Dialogs, CancelEnablesAgainEveryMenuItDisabled) {
  pf::MenuRef palette_menu = pf::NewMenu(61, "Palette");
  pf::AppendMenuItemText(palette_menu, "Item");
  pf::InsertMenu(palette_menu, 0);
  pf::MenuRef help = pf::HelpMenu();
  bool disabled_while_up = false;
  answer() = [&](pf::ModalDialog&) {
    disabled_while_up = !pf::IsMenuItemEnabled(palette_menu, 0) &&
                        (help == nullptr || !pf::IsMenuItemEnabled(help, 0));
    return pf::ModalDialogResult::kCancelled;
  };
  EXPECT_FALSE(RunAddCommandDialog(kFileMenu << 16 | 1));
  EXPECT_EQ(g_runs, 1);
  EXPECT_TRUE(disabled_while_up);
  EXPECT_TRUE(pf::IsMenuItemEnabled(palette_menu, 0));
  if (help != nullptr) {
    EXPECT_TRUE(pf::IsMenuItemEnabled(help, 0));
  }
  EXPECT_FALSE(menus::menu_flags().command_pick_mode);
  EXPECT_TRUE(custom_palettes().empty());
}

// The dialog run on the desktop as a painter meets it: a press in the menu
// bar picks what the menus answer, which enables OK; Return then puts the
// pick on a new palette. A choice in the shortcut menu, or none, leaves OK
// dimmed and Return adds nothing.
TEST_F(Dialogs, APressInTheMenuBarOfTheLiveDialogPicksTheCommand) {
  struct Case {
    int32_t choice;
    bool added;
  };
  for (const Case c :
       {Case{kFileMenu << 16 | 1, true}, Case{kNoPickMenu << 16 | 1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.choice);
    reset_palettes_for_tests();
    pf::reset_events_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::SetModalDialogRunner(&pf::run_desktop_modal_dialog);
    pf::queue_menu_choice(c.choice);
    // A press as the display hands it on, queued in order with the key.
    pf::EventRecord press;
    press.what = pf::kMouseDownEvent;
    press.h = 40;
    press.v = pf::kMenuBarHeight / 2;
    pf::PostEvent(press);
    bwtest::PostKey(13);
    EXPECT_EQ(RunAddCommandDialog(0), c.added);
    ASSERT_EQ(custom_palettes().size(), c.added ? 1u : 0u);
    if (c.added) {
      auto* command = dynamic_cast<cmd::CCmdMenuCmd*>(
          custom_palettes()[0]->children.at(0)->attached_command.get());
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->menu_key, "MenuFile|Save");
    }
    EXPECT_FALSE(menus::menu_flags().command_pick_mode);
  }
  pf::reset_pointer_events_for_tests();
  pf::reset_events_for_tests();
  pf::reset_windows_for_tests();
}

TEST_F(Dialogs, TheOrganizerDimsRenameForTwoRowsAndDeletesThem) {
  pf::MenuRef window = pf::NewMenu(310, "Window");
  pf::AppendMenuItemText(window, "Add Command");
  pf::AppendMenuItemText(window, "Organizer");
  set_custom_palette_menu(window, 4);
  CreateCustomPalette({100, 100, 300, 164}, -1, "One", 64, true);
  CreateCustomPalette({100, 300, 300, 364}, -1, "Two", 64, true);
  answer() = [&](pf::ModalDialog& d) {
    EXPECT_FALSE(d.Find(kOrganizerRename)->enabled);
    EXPECT_FALSE(d.Find(kOrganizerDelete)->enabled);
    palette_list* list = organizer_list();
    EXPECT_EQ(list->cells, (std::vector<std::string>{"One", "Two"}));
    LClick(*list, 0, 0);
    pf::NotifyDialogItemHit(d, kOrganizerList);
    EXPECT_TRUE(d.Find(kOrganizerRename)->enabled);
    LClick(*list, 1, kListShiftKey);
    pf::NotifyDialogItemHit(d, kOrganizerList);
    EXPECT_FALSE(d.Find(kOrganizerRename)->enabled);
    EXPECT_TRUE(d.Find(kOrganizerDelete)->enabled);
    EXPECT_TRUE(d.Find(kOrganizerExport)->enabled);
    EXPECT_TRUE(menus::menu_flags().menus_disabled);
    pf::NotifyDialogItemHit(d, kOrganizerDelete);
    EXPECT_TRUE(list->cells.empty());
    return pf::ModalDialogResult::kConfirmed;
  };
  RunPaletteOrganizer();
  EXPECT_TRUE(custom_palettes().empty());
  EXPECT_FALSE(menus::menu_flags().menus_disabled);
  EXPECT_EQ(pf::CountMenuItems(window), 3);
  pf::DisposeMenu(window);
}

// Rename asks for the name in a dialog of its own, over the Organizer.
TEST_F(Dialogs, RenameTakesTheNameTheNameDialogGives) {
  CreateCustomPalette({100, 100, 300, 164}, -1, "One", 64, true);
  int depth = 0;
  answer() = [&](pf::ModalDialog& d) {
    if (++depth == 1) {
      LClick(*organizer_list(), 0, 0);
      pf::NotifyDialogItemHit(d, kOrganizerList);
      pf::NotifyDialogItemHit(d, kOrganizerRename);
      EXPECT_EQ(organizer_list()->cells, std::vector<std::string>{"Renamed"});
      return pf::ModalDialogResult::kConfirmed;
    }
    EXPECT_EQ(d.items.at(0).text, "One") << "the field starts with the old name";
    d.items.at(0).text = "Renamed";
    return pf::ModalDialogResult::kConfirmed;
  };
  RunPaletteOrganizer();
  ASSERT_EQ(custom_palettes().size(), 1u);
  EXPECT_EQ(custom_palettes()[0]->title, "Renamed");
}

}  // namespace
}  // namespace custom_palette_dialogs_test

namespace custom_palette_use_command_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;

// "Use Command" runs the command a palette button carries, and nothing for
// a button that carries none.
TEST(UseCommand, APaletteButtonRunsTheCommandItCarries) {
  menus::reset_command_table_for_tests();
  int runs = 0;
  menus::register_command_record(
      {"MenuTest|Counted", 9001, [&runs](const menus::CommandCall&) { ++runs; }, {}});
  register_custom_palette_commands();
  push_btn_object carrying, bare;
  carrying.attached_command =
      std::make_unique<cmd::CCmdMenuCmd>("Counted", "Counted", "MenuTest|Counted");
  menus::execute_command_by_name("Use Command", &carrying, 0, 0);
  EXPECT_EQ(runs, 1);
  menus::execute_command_by_name("Use Command", &bare, 0, 0);
  menus::execute_command_by_name("Use Command", nullptr, 0, 0);
  EXPECT_EQ(runs, 1);
  menus::reset_palette_control_commands_for_tests();
  menus::reset_command_table_for_tests();
}

}  // namespace
}  // namespace custom_palette_use_command_test
