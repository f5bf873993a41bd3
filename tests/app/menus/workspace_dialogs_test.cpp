// Customize Workspace and New Workspace: the new name's rules, Delete's
// condition, and Done writing the tree.
#include "app/menus/WorkspaceDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/menu_command_fixture.h"
#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceTree.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/listbox.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/posted_input.h"
#include "support/test_env.h"

namespace workspace_dialogs_test {

using namespace Quarn::Brushwerk::Menus;
namespace bp = bw::platform;
namespace fs = std::filesystem;

// The scripted user: one answer per dialog id.
std::function<bp::ModalDialogResult(bp::ModalDialog&)>& answer_for(int16_t id) {
  static std::function<bp::ModalDialogResult(bp::ModalDialog&)> answers[2];
  return answers[id == kNewWorkspaceDialog ? 1 : 0];
}
bp::ModalDialogResult scripted(bp::ModalDialog& dialog) {
  auto& answer = answer_for(dialog.resource_id);
  return answer ? answer(dialog) : bp::ModalDialogResult::kCancelled;
}

void type_name(bp::ModalDialog& dialog, const std::string& text) {
  dialog.Find(3)->text = text;
  bp::NotifyDialogItemHit(dialog, 3);
}

class WorkspaceDialogsTest : public menu_command_fixture::MenuCommandFixture {
 protected:
  void SetUp() override {
    MenuCommandFixture::SetUp();
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    answer_for(kCustomizeWorkspaceDialog) = nullptr;
    answer_for(kNewWorkspaceDialog) = nullptr;
    bp::SetModalDialogRunner(&scripted);
    workspace_menu = bp::NewMenu(300, "Workspace");
    manager().SetWorkspacesFolder(workspaces.string());
    fs::create_directories(workspaces / manager().GetCurrentName());
    manager().InstallMenu(workspace_menu);
  }
  void TearDown() override {
    bw::seams::clear<WorkspaceShellServices>();
    bp::SetModalDialogRunner(nullptr);
    bp::DisposeMenu(workspace_menu);
    reset_workspace_manager_for_tests();
    if (resources_ > 0) CloseResFile(resources_);
    MenuCommandFixture::TearDown();
  }
  static CWorkspaceManager& manager() { return CWorkspaceManager::GetInstance(); }

  fs::path workspaces = bwtest::FreshDir("workspaces");
  bp::MenuRef workspace_menu = nullptr;
  ResFileRefNum resources_ = 0;
};

TEST_F(WorkspaceDialogsTest, ANewNameMustBeAUsableFileNameThatNoWorkspaceOrTheNoBaseEntryHas) {
  const std::vector<std::string> existing{"Default", "Studio"};
  struct Case {
    const char* name;
    bool accepted;
  } const cases[] = {
      {"Travel", true}, {"it's $ ws", true}, {"Studio", false}, {"studio", true}, {"(None)", false},
      {"a/b", false},   {"..", false},       {" x", false},     {"x.", false},    {"x ", false},
      {"   ", false},   {"", false},         {"a:b", false},    {"a\rb", false},  {"x.y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAcceptableWorkspaceName(c.name, "(None)", existing), c.accepted) << c.name;
}

TEST_F(WorkspaceDialogsTest, OKOfTheNewDialogFollowsTheTypedNameAndConfirmsOnlyAUsableOne) {
  NewWorkspaceRequest request = MakeNewWorkspaceRequest();
  const std::string current = manager().GetCurrentName();
  std::vector<bool> ok_states;
  answer_for(kNewWorkspaceDialog) = [&](bp::ModalDialog& d) {
    ok_states.push_back(d.Find(1)->enabled);
    // The base pop-up: the no-base entry first, the current one chosen.
    const bp::DialogChoice* base = d.FindChoice(4);
    EXPECT_EQ(base->texts.front(), request.noBaseLabel);
    EXPECT_EQ(base->texts[size_t(base->chosen)], current);
    for (const std::string& name :
         {current, request.noBaseLabel, std::string("a/b"), std::string(".."), std::string(" x"),
          std::string("x."), std::string("Travel")}) {
      type_name(d, name);
      ok_states.push_back(d.Find(1)->enabled);
    }
    d.FindChoice(4)->chosen = 0;
    bp::NotifyDialogItemHit(d, 4);
    return bp::ModalDialogResult::kConfirmed;
  };
  EXPECT_EQ(RunNewWorkspaceDialog(request, true), 0);
  EXPECT_EQ(ok_states, (std::vector<bool>{false, false, false, false, false, false, false, true}));
  EXPECT_EQ(request.name, "Travel");
  EXPECT_EQ(GetBaseWorkspaceName(request), "");

  answer_for(kNewWorkspaceDialog) = [](bp::ModalDialog&) {
    return bp::ModalDialogResult::kCancelled;
  };
  EXPECT_EQ(RunNewWorkspaceDialog(request, true), -128);
}

TEST_F(WorkspaceDialogsTest, DeleteIsOffWithOneWorkspaceAndOnWithTwoAndNewMakesTheWorkspace) {
  std::vector<bool> delete_states;
  answer_for(kNewWorkspaceDialog) = [](bp::ModalDialog& d) {
    type_name(d, "Second");
    return bp::ModalDialogResult::kConfirmed;
  };
  answer_for(kCustomizeWorkspaceDialog) = [&](bp::ModalDialog& d) {
    delete_states.push_back(d.Find(13)->enabled);
    return bp::ModalDialogResult::kConfirmed;
  };
  EXPECT_TRUE(RunWorkspaceManagerDialog());
  ASSERT_TRUE(manager().CreateWorkspace("Second", ""));
  EXPECT_TRUE(RunWorkspaceManagerDialog());
  EXPECT_EQ(delete_states, (std::vector<bool>{false, true}));

  // New in the dialog: the named workspace is made from the chosen base.
  answer_for(kNewWorkspaceDialog) = [](bp::ModalDialog& d) {
    type_name(d, "Third");
    return bp::ModalDialogResult::kConfirmed;
  };
  answer_for(kCustomizeWorkspaceDialog) = [&](bp::ModalDialog& d) {
    d.item_hit(d.item_hit_data, d, 12);
    return bp::ModalDialogResult::kConfirmed;
  };
  EXPECT_TRUE(RunWorkspaceManagerDialog());
  EXPECT_TRUE(fs::is_directory(workspaces / "Third"));
}

// The caution's answers, one per showing, and what it said.
std::vector<int16_t> g_caution_answers;
std::string g_caution_text;
int16_t answer_caution(bp::Alert& alert) {
  if (alert.resource_id != kDeleteWorkspaceAlert) return 1;  // any other message: OK
  g_caution_text.clear();
  for (const bp::AlertItem& it : alert.items) g_caution_text += it.text + "|";
  if (g_caution_answers.empty()) return 2;
  const int16_t answer = g_caution_answers.front();
  g_caution_answers.erase(g_caution_answers.begin());
  return answer;
}

TEST_F(WorkspaceDialogsTest, DeleteRemovesThePopUpsWorkspaceOnlyAfterTheCaution) {
  ASSERT_TRUE(manager().CreateWorkspace("Second", ""));
  bp::SetAlertRunner(&answer_caution);
  g_caution_answers = {2, 1};
  static std::vector<bool> delete_states;
  static std::vector<std::string> popup_after;
  delete_states.clear();
  answer_for(kCustomizeWorkspaceDialog) = [](bp::ModalDialog& d) {
    // "Second" chosen in the pop-up, then Delete twice: cancelled, then
    // confirmed.
    bp::DialogChoice* popup = d.FindChoice(11);
    const auto second = std::find(popup->texts.begin(), popup->texts.end(), "Second");
    EXPECT_NE(second, popup->texts.end());
    popup->chosen = int32_t(second - popup->texts.begin());
    delete_states.push_back(d.Find(13)->enabled);
    d.item_hit(d.item_hit_data, d, 13);
    delete_states.push_back(d.Find(13)->enabled);
    d.item_hit(d.item_hit_data, d, 13);
    delete_states.push_back(d.Find(13)->enabled);
    // With one workspace left Delete does nothing, not even ask.
    d.item_hit(d.item_hit_data, d, 13);
    popup_after = d.FindChoice(11)->texts;
    return bp::ModalDialogResult::kConfirmed;
  };
  const std::string first = manager().GetCurrentName();
  EXPECT_TRUE(RunWorkspaceManagerDialog());
  bp::SetAlertRunner(nullptr);
  EXPECT_EQ(delete_states, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(fs::exists(workspaces / "Second"));
  EXPECT_TRUE(fs::is_directory(workspaces / first));
  EXPECT_EQ(manager().GetCurrentName(), first);
  EXPECT_EQ(popup_after, std::vector<std::string>{first});
  EXPECT_NE(g_caution_text.find("Second"), std::string::npos) << g_caution_text;
  EXPECT_TRUE(g_caution_answers.empty());  // asked twice, not a third time
}

// The papers group lists three items; Libraries is opened and Papers
// selected in the tree, then a row of the item list is pressed with the
// pointer moves queued.
bool three_papers(const char* tag, std::vector<std::string>* names) {
  if (std::string(tag) != "papers") return false;
  *names = {"A", "B", "C"};
  return true;
}
struct ListPress {
  int32_t h = 0, row = 0;
  std::vector<std::pair<uint32_t, int32_t>> moves;  // pointer kind, rows down
};
ListPress g_press;
std::vector<std::string> g_order;
std::vector<bool> g_visible;

TEST_F(WorkspaceDialogsTest, APressThatMovesReordersTheItemsAndAStillOneInTheSquareHidesIt) {
  WorkspaceShellServices shell;
  shell.list_library_items = &three_papers;
  bw::seams::install(shell);
  reset_workspace_manager_for_tests();
  manager().SetWorkspacesFolder(workspaces.string());
  answer_for(kCustomizeWorkspaceDialog) = [](bp::ModalDialog& d) {
    const bp::RegionRect tree = d.Find(5)->bounds;
    const auto press_tree = [&](int32_t h, int32_t row) {
      d.click_h = tree.left + h;
      d.click_v = tree.top + row * 18 + 5;
      d.item_hit(d.item_hit_data, d, 5);
    };
    press_tree(3, 1);   // opens Libraries
    press_tree(40, 2);  // selects Papers
    // The item list's rows (20 high) start 16 below the group box's top,
    // 6 in from its left.
    const bp::RegionRect list = d.Find(6)->bounds;
    const int32_t top = list.top + 16;
    d.click_h = g_press.h < 0 ? list.right - 6 - bp::kListScrollBarWidth + g_press.h
                              : list.left + 6 + g_press.h;
    d.click_v = top + g_press.row * 20 + 10;
    for (const auto& [kind, rows] : g_press.moves)
      bwtest::PostPointer(kind, d.click_h, d.click_v + rows * 20);
    d.item_hit(d.item_hit_data, d, 6);
    return bp::ModalDialogResult::kConfirmed;
  };
  const auto run = [&]() {
    EXPECT_TRUE(RunWorkspaceManagerDialog());
    CWSMElement* papers = manager().GetRootElement().Find("papers", "Papers");
    g_order.clear();
    g_visible.clear();
    if (papers == nullptr) return;
    for (size_t i = 0; i < papers->GetChildCount(); ++i) {
      g_order.push_back(papers->GetChild(i)->GetKey());
      g_visible.push_back(papers->GetChild(i)->IsVisible());
    }
  };
  using Order = std::vector<std::string>;
  // Row 0 dragged two rows down: it ends last, the others move up.
  g_press = {20, 0, {{bp::kMouseDragged, 1}, {bp::kMouseDragged, 2}, {bp::kMouseUp, 2}}};
  run();
  EXPECT_EQ(g_order, (Order{"B", "C", "A"}));
  // The last row dragged further down stays where it is.
  g_press = {20, 2, {{bp::kMouseDragged, 3}, {bp::kMouseUp, 3}}};
  run();
  EXPECT_EQ(g_order, (Order{"B", "C", "A"}));
  EXPECT_EQ(g_visible, (std::vector<bool>{true, true, true}));
  // A press released where it was, in the row's right-hand square, hides
  // the item and moves nothing; one elsewhere in the row changes nothing.
  g_press = {-10, 1, {{bp::kMouseUp, 0}}};
  run();
  EXPECT_EQ(g_order, (Order{"B", "C", "A"}));
  EXPECT_EQ(g_visible, (std::vector<bool>{true, false, true}));
  g_press = {60, 0, {{bp::kMouseUp, 0}}};
  run();
  EXPECT_EQ(g_visible, (std::vector<bool>{true, false, true}));
}

TEST_F(WorkspaceDialogsTest, DoneWritesTheCurrentWorkspacesTree) {
  const fs::path file = manager().GetWorkspaceFilePath();
  fs::remove(file);
  answer_for(kCustomizeWorkspaceDialog) = [](bp::ModalDialog&) {
    return bp::ModalDialogResult::kConfirmed;
  };
  EXPECT_TRUE(RunWorkspaceManagerDialog());
  EXPECT_EQ(bwtest::ReadFileBytes(file), WorkspaceTreeText(manager().GetRootElement()));
}

TEST_F(WorkspaceDialogsTest, TheTreeListsGroupsThatHoldChildrenAsContainersAndSkipsPlaceholders) {
  CWSMRootElement root;
  const auto items = BuildWorkspaceBrowserItems(root);
  ASSERT_FALSE(items.empty());
  uint32_t expected = 1;
  for (const auto& [id, item] : items) {
    EXPECT_EQ(id, expected++);
    EXPECT_FALSE(item.element->IsPlaceholder());
    if (item.parent != 0) {
      EXPECT_EQ(item.level, items.at(item.parent).level + 1);
    }
    if (item.container) {
      EXPECT_GT(item.element->GetChildCount(), 0u);
    }
  }
  // The three fixed groups at the top, in order.
  std::vector<std::string> top;
  for (const auto& [id, item] : items)
    if (item.parent == 0) top.push_back(item.element->GetTag());
  EXPECT_EQ(top, (std::vector<std::string>{"brushes", "libraries", "portfolios"}));
}

}  // namespace workspace_dialogs_test

#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brush_tree.h"

namespace workspace_dialogs_brushes_test {

using namespace Quarn::Brushwerk::Menus;
namespace bp = bw::platform;
namespace fs = std::filesystem;

bp::ModalDialogResult (*g_script)(bp::ModalDialog&) = nullptr;
bp::ModalDialogResult run_script(bp::ModalDialog& dialog) {
  return g_script != nullptr ? g_script(dialog) : bp::ModalDialogResult::kCancelled;
}

class WorkspaceDialogBrushes : public brushtest::BrushTree {
 protected:
  void SetUp() override {
    brushtest::BrushTree::SetUp();
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    bp::SetModalDialogRunner(&run_script);
    CWorkspaceManager::GetInstance().SetWorkspacesFolder(workspaces.string());
    fs::create_directories(workspaces / CWorkspaceManager::GetInstance().GetCurrentName());
  }
  void TearDown() override {
    g_script = nullptr;
    bp::SetModalDialogRunner(nullptr);
    reset_workspace_manager_for_tests();
    if (resources_ > 0) CloseResFile(resources_);
    brushtest::BrushTree::TearDown();
  }
  // A library of the application's location with one category.
  void library(const std::string& name, const std::string& category) {
    fs::create_directories(app / name / category);
    brushtest::write_image(app / name / (category + ".jpg"), 30, 30);
    write_variant(app / name / category / "Tip.xml");
  }
  fs::path workspaces = bwtest::FreshDir("workspaces");
  ResFileRefNum resources_ = 0;
};

// Presses the tree (item 5, its rows 18 high from the item's top-left).
void press_tree(bp::ModalDialog& d, int32_t h, int32_t row) {
  const bp::RegionRect& tree = d.Find(5)->bounds;
  d.click_h = tree.left + h;
  d.click_v = tree.top + row * 18 + 5;
  d.item_hit(d.item_hit_data, d, 5);
}

TEST_F(WorkspaceDialogBrushes, SelectingAnotherLibrarysCategoryChangesTheBrushesUntilDone) {
  library("Lib", "Pens");
  library("Lib", "Brights");
  library("Other", "Inks");
  ASSERT_TRUE(open_brush_library_by_name("Lib", true).ok());
  ASSERT_TRUE(select_category_by_name("Pens").ok());
  static std::string seen_in_dialog;
  g_script = [](bp::ModalDialog& d) {
    press_tree(d, 3, 0);   // opens Brushes: Lib, Other below it
    press_tree(d, 17, 2);  // opens Other: Inks below it
    press_tree(d, 80, 3);  // selects Inks
    seen_in_dialog = current_library_folder_name() + "/" + current_brush_category_name();
    return bp::ModalDialogResult::kConfirmed;
  };
  RunCustomizeWorkspaceDialog();
  EXPECT_EQ(seen_in_dialog, "Other/Inks");
  EXPECT_EQ(current_library_folder_name(), "Lib");
  EXPECT_EQ(current_brush_category_name(), "Pens");
}

}  // namespace workspace_dialogs_brushes_test
