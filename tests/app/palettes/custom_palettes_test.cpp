#include "app/palettes/CustomPalettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace custom_palettes_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;
namespace fs = std::filesystem;
namespace pf = bw::platform;

pf::Handle icon_of(int16_t side, uint32_t colour) {
  pf::Handle h = pf::NewHandle(8 + 4 * side * side);
  const int16_t header[4] = {0, 0, side, side};
  std::memcpy(*h, header, 8);
  for (int i = 0; i < side * side; ++i) std::memcpy(*h + 8 + 4 * i, &colour, 4);
  return h;
}

// A paper selector whose items carry 32 x 32 icons.
struct Papers : cmd::CDropDownListControl {
  std::vector<std::string> names = {"Basic Paper", "Rough"};
  std::vector<pf::Handle> icons = {icon_of(32, 0xff112233u), icon_of(32, 0xff445566u)};
  ~Papers() override {
    for (pf::Handle h : icons) pf::DisposeHandle(h);
  }
  int32_t GetItemCount() const override { return int32_t(names.size()); }
  std::string GetItemName(int32_t n) const override { return names.at(size_t(n)); }
  std::string GetItemLabel(int32_t n) const override { return names.at(size_t(n)); }
  pf::Handle GetItemData(int32_t n) const override { return icons.at(size_t(n)); }
  int32_t SelectedIndex() const override { return 0; }
  bool SelectByName(const std::string&) override { return true; }
  std::unique_ptr<cmd::CCommand> MakeItemCommand(int32_t n) override {
    TVXStringUTF8 lib;
    lib.AssignUTF8("Papers.lib");
    return std::make_unique<cmd::CCmdSetPaper>(lib, names.at(size_t(n)), names.at(size_t(n)));
  }
};

struct CustomPalettes : ::testing::Test {
  Papers papers;
  fs::path folder;
  void SetUp() override {
    reset_palettes_for_tests();
    cmd::reset_command_classes_for_tests();
    cmd::set_library_selector(cmd::LibraryKind::kPaper, [this] { return &papers; });
    folder = fs::temp_directory_path() /
             ("bw_custom_palettes_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    set_custom_palettes_path_for_tests((folder / "CustomPalettes.pal").string());
  }
  void TearDown() override {
    reset_palettes_for_tests();
    cmd::reset_command_classes_for_tests();
    fs::remove_all(folder);
  }
  std::string saved() { return bwtest::ReadFileBytes(folder / "CustomPalettes.pal"); }
};

std::string name_of(const score_card_object* p) {
  return p->title;
}

cmd::CCustomPalCommand* command_at(const score_card_object* p, size_t i) {
  return p->children.at(i)->attached_command.get();
}

TEST_F(CustomPalettes, ADropOnEmptyScreenMakesAPaletteAboveAndLeftOfThePoint) {
  rect_picture_object* button = DropLibraryItemOnPalette(300, 400, &papers, -1);
  ASSERT_NE(button, nullptr);
  const std::vector<score_card_object*> all = custom_palettes();
  ASSERT_EQ(all.size(), 1u);
  score_card_object* p = all[0];
  EXPECT_EQ(p->card_id, 47);
  EXPECT_TRUE(name_of(p).ends_with(" 1")) << name_of(p);
  ASSERT_NE(p->palette(), nullptr);
  EXPECT_EQ(p->palette()->window->bounds.top, 252);
  EXPECT_EQ(p->palette()->window->bounds.left, 384);
  EXPECT_EQ(command_at(p, 0)->row, 0);
  EXPECT_EQ(command_at(p, 0)->column, 0);
  // The picture is the item's icon in a white 5-pixel frame.
  EXPECT_EQ(button->bounds_.right - button->bounds_.left, 42);
  EXPECT_EQ(button->bounds_.left, 10 + 1);
  EXPECT_EQ(button->bounds_.top, 16 + 10 + 1);
  uint32_t corner = 0, inner = 0;
  std::memcpy(&corner, *button->picture.handle() + 8, 4);
  std::memcpy(&inner, *button->picture.handle() + 8 + 4 * (5 * 42 + 5), 4);
  EXPECT_EQ(corner, 0xFFFFFFFFu);
  EXPECT_EQ(inner, 0x00112233u);
}

// A custom palette's window is a drawer like the others: the scroll bar
// bound to "Palette Scroll" along its right edge, whose range follows the
// cards and which scrolls them.
TEST_F(CustomPalettes, APalettesWindowScrollsItsCardsWithTheDrawersScrollBar) {
  register_palette_scroll_procedures();
  score_card_object* p = CreateCustomPalette({100, 100, 300, 164}, -1, "Tall", 64, true);
  ASSERT_NE(p, nullptr);
  legacy_palette* record = p->palette();
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->flags & kPaletteHasScrollBar, 0u);
  scroll_bar_object* bar = find_scroll_bar_object(record);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->scrolled_name(), "Palette Scroll");
  const pf::RegionRect& w = record->window->bounds;
  EXPECT_EQ(bar->bounds_.right, w.right - w.left);
  EXPECT_EQ(bar->bounds_.right - bar->bounds_.left, kPaletteScrollBarWidth);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 0) << "the card fits";

  // More buttons than the window shows, as after the user made it smaller.
  p->body_height = 3000;
  relayout_custom_palette(p);
  record->window->bounds.bottom = record->window->bounds.top + 200;
  update_palette_scroll_bar(record, true);
  EXPECT_EQ(bar->bounds_.bottom, 200);
  ASSERT_GT(palette_scroll_limit(record), 0);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), palette_scroll_limit(record));
  pf::EventRecord press;
  press.what = pf::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, bar->bounds_.left + 5, bar->bounds_.bottom - 5));
  EXPECT_GT(record->scroll_position, 0) << "the down arrow";
}

// Two palettes sharing a window: the menu hides one alone and shows it
// again with its buttons; the last shown one takes the window with it.
TEST_F(CustomPalettes, AMenuToggleOfAPaletteSharingAWindowLeavesTheOtherShown) {
  score_card_object* first = CreateCustomPalette({100, 100, 164, 300}, -1, "First", 64, true);
  score_card_object* second = CreateCustomPalette({300, 100, 364, 300}, -1, "Second", 64, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(AddMenuCommandButton(second, "Save", "Save", "MenuFile|Save"), nullptr);
  legacy_palette* shared = first->palette();
  ASSERT_TRUE(move_card_to(second, first, false, QDRect{0, 0, 0, 0}));
  dispose_emptied_drawers();
  ASSERT_EQ(second->palette(), shared);

  toggle_custom_palette(second);
  EXPECT_TRUE(second->hidden);
  EXPECT_FALSE(first->hidden);
  EXPECT_TRUE(pf::IsWindowVisible(shared->window));
  toggle_custom_palette(second);
  EXPECT_FALSE(second->hidden);
  EXPECT_EQ(second->children.at(0)->state_id, 0) << "its button with it";
  toggle_custom_palette(first);
  toggle_custom_palette(second);
  EXPECT_FALSE(pf::IsWindowVisible(shared->window)) << "the last shown one";
  DeleteAllCustomPalettes();
}

TEST_F(CustomPalettes, ADropOnAnOccupiedCellTakesTheNextFreeColumnOfItsRow) {
  DropLibraryItemOnPalette(300, 400, &papers, 0);
  score_card_object* p = custom_palettes().at(0);
  const pf::RegionRect w = p->palette()->window->bounds;
  // Low in the first row's cell: rows are counted from the title strip's
  // bottom, so this is still row 0.
  const int32_t v = w.top + 16 + 10 + 44 - 6, h = w.left + 10 + 5;
  ASSERT_NE(DropLibraryItemOnPalette(v, h, &papers, 1), nullptr);
  ASSERT_EQ(custom_palettes().size(), 1u);
  ASSERT_EQ(p->children.size(), 2u);
  EXPECT_EQ(command_at(p, 1)->row, 0);
  EXPECT_EQ(command_at(p, 1)->column, 1);
  EXPECT_EQ(command_at(p, 1)->name, "Rough");
}

TEST_F(CustomPalettes, MenuCommandsFollowTheLastOccupiedCellAndWideTitlesSpanTwo) {
  prepare_palette_text_font();
  score_card_object* p = CreateCustomPalette({100, 100, 300, 164}, -1, "Tools", 64, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FindLastOccupiedCell(p).column, -1);
  ASSERT_NE(AddMenuCommandButton(p, "Save", "Save", "MenuFile|Save"), nullptr);
  EXPECT_EQ(command_at(p, 0)->column, 0);
  EXPECT_EQ(command_at(p, 0)->row, 0);
  auto paper = papers.MakeItemCommand(0);
  auto* placed = static_cast<cmd::CCustomPalCommand*>(paper.get());
  placed->row = 0;
  placed->column = 3;
  placed->span = 1;
  paper.release();
  AddIconButton(p, std::unique_ptr<cmd::CCustomPalCommand>(placed));
  EXPECT_FALSE(IsCellRunFree(p, 2, 0, 2));
  EXPECT_TRUE(IsCellRunFree(p, 1, 0, 2));
  push_btn_object* wide = AddMenuCommandButton(p, "A Rather Long Command Title",
                                               "A Rather Long Command Title", "MenuFile|Revert");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(command_at(p, 2)->column, 4);
  if (palette_text_font().font.font >= 0) {
    EXPECT_EQ(command_at(p, 2)->span, 2);
    EXPECT_EQ(wide->bounds_.right - wide->bounds_.left, 88);
  }
  EXPECT_EQ(wide->CommandName(), "MenuFile|Revert");
  EXPECT_EQ(AddMenuCommandButton(p, "", "x", "MenuFile|Save"), nullptr);
}

TEST_F(CustomPalettes, AMenuItemIsKnownByItsCommandNumberAndStartsANewPalette) {
  pf::MenuRef menu = pf::NewMenu(300, "File");
  pf::AppendMenuItemText(menu, "Save");
  pf::AppendMenuItemText(menu, "Untagged");
  pf::InsertMenu(menu, 0);
  ASSERT_TRUE(menus::tag_menu_item_with_command(menu, 1, "MenuFile|Save"));
  score_card_object* p = AddMenuCommandToPalette(300 << 16 | 1, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->palette()->window->bounds.top, 100);
  EXPECT_EQ(p->palette()->window->bounds.left, 100);
  // The whole card shows, its close box too, and the scroll bar beside it.
  EXPECT_EQ(p->palette()->window->bounds.right, 100 + p->bounds_.right + kPaletteScrollBarWidth);
  auto* command = dynamic_cast<cmd::CCmdMenuCmd*>(command_at(p, 0));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->menu_key, "MenuFile|Save");
  EXPECT_EQ(command->row, 0);
  EXPECT_EQ(command->column, 0);
  EXPECT_EQ(AddMenuCommandToPalette(300 << 16 | 2, p), nullptr);
  EXPECT_EQ(AddMenuCommandToPalette(301 << 16 | 1, p), nullptr);
  pf::DeleteMenu(300);
  pf::DisposeMenu(menu);
}

TEST_F(CustomPalettes, SavingWritesCardLinesCommandsAndEmptyLinesAndKeepsUnshownPalettes) {
  score_card_object* shown = CreateCustomPalette({100, 100, 300, 164}, -1, "Favourites", 64, true);
  AddMenuCommandButton(shown, "Save", "Save", "MenuFile|Save");
  CreateCustomPalette({0, 0, 0, 0}, -1, "Later", 64, false);
  ASSERT_TRUE(SaveCustomPalettes());
  const std::string text = saved();
  EXPECT_EQ(
      text,
      "<card>47,64,Favourites</card>\rQuarn::Brushwerk::Commands::CCmdMenuCmd\rNo Icon\rSave\r"
      "Save\r0*0*1\rMenuFile|Save\r\r<card>48,64,Later</card>\r\r");
  const fs::path exported = folder / "out.pal";
  ASSERT_TRUE(ExportPalettes(exported.string(), {shown}));
  EXPECT_TRUE(bwtest::ReadFileBytes(exported).starts_with("<card>-1,64,Favourites</card>\r"));
}

TEST_F(CustomPalettes, TheGoldenFileLoadsAndSavesBackByteForByte) {
  const std::string golden =
      bwtest::ReadFileBytes(bwtest::Fixture("custom_palettes/two_palettes.pal"));
  ASSERT_FALSE(golden.empty());
  cmd::set_library_selector(cmd::LibraryKind::kPaper, nullptr);
  bwtest::WriteFileBytes(folder / "CustomPalettes.pal", golden);
  EXPECT_EQ(LoadCustomPalettes(""), 2);
  const std::vector<score_card_object*> all = custom_palettes();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->palette(), nullptr);
  // The paper's icon cannot be had (its selector lacks it), yet it keeps
  // its button, and so its place in the file.
  ASSERT_EQ(all[0]->children.size(), 2u);
  EXPECT_EQ(all[1]->children.size(), 1u);
  fs::remove(folder / "CustomPalettes.pal");
  ASSERT_TRUE(SaveCustomPalettes());
  EXPECT_EQ(saved(), golden);
}

TEST_F(CustomPalettes, LoadingTakesFreeIdsStopsAtABadCardAndPlacesImports) {
  CreateCustomPalette({0, 0, 0, 0}, 47, "Taken", 64, false);
  const fs::path file = folder / "import.pal";
  bwtest::WriteFileBytes(file,
                         "<card>47,64,One</card>\r\r<card>-1,80,Two</card>\r\r"
                         "<card>50,64,</card>\r\r<card>51,64,Never</card>\r\r");
  EXPECT_EQ(LoadCustomPalettes(file.string()), 2);
  const std::vector<score_card_object*> all = custom_palettes();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]->card_id, 48);
  EXPECT_EQ(name_of(all[1]), "One");
  EXPECT_EQ(all[2]->card_id, 49);
  EXPECT_EQ(all[2]->body_height, 80);
  EXPECT_EQ(all[1]->palette()->window->bounds.top, 100);
  EXPECT_EQ(all[1]->palette()->window->bounds.left, 100);
  EXPECT_EQ(all[2]->palette()->window->bounds.top, 130);
  EXPECT_EQ(all[2]->palette()->window->bounds.left, 130);

  // A long name is cut to its field; a line of 512 characters ends the load.
  bwtest::WriteFileBytes(file, "<card>-1,64," + std::string(600, 'n') + "</card>\r\r");
  EXPECT_EQ(LoadCustomPalettes(file.string()), 0);
  bwtest::WriteFileBytes(file, "<card>-1,64," + std::string(400, 'n') + "</card>\r\r");
  EXPECT_EQ(LoadCustomPalettes(file.string()), 1);
  EXPECT_EQ(name_of(custom_palettes().back()).size(), 32u);
  // Line feeds end no line.
  bwtest::WriteFileBytes(file, "<card>-1,64,LF</card>\n\n");
  EXPECT_EQ(LoadCustomPalettes(file.string()), 0);
  EXPECT_EQ(LoadCustomPalettes((folder / "missing.pal").string()), 0);
}

TEST_F(CustomPalettes, DeletingAWindowsOnlyPaletteDisposesTheWindowAndTheMenuKeepsItsFixedItems) {
  pf::MenuRef menu = pf::NewMenu(310, "Window");
  for (const char* item : {"Add Command", "Organizer"}) pf::AppendMenuItemText(menu, item);
  // Two fixed items, the separator, then the palettes from item 4 on.
  set_custom_palette_menu(menu, 4);
  score_card_object* a = CreateCustomPalette({100, 100, 300, 164}, -1, "A", 64, true);
  CreateCustomPalette({100, 300, 300, 364}, -1, "B", 64, true);
  EXPECT_EQ(pf::CountMenuItems(menu), 5);
  EXPECT_EQ(pf::GetMenuItemText(menu, 4), "A");
  EXPECT_EQ(pf::GetMenuItemText(menu, 5), "B");
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 4));
  const int16_t id = a->palette()->id;
  DeletePalettes({a});
  EXPECT_EQ(get_palette_record(id), nullptr);
  EXPECT_EQ(custom_palettes().size(), 1u);
  DeleteAllCustomPalettes();
  EXPECT_TRUE(custom_palettes().empty());
  EXPECT_EQ(pf::CountMenuItems(menu), 3);
  pf::DisposeMenu(menu);
}

TEST_F(CustomPalettes, TheMenuTogglesPalettesAndGivesAnUnplacedOneAWindow) {
  pf::MenuRef menu = pf::NewMenu(311, "Window");
  for (const char* item : {"Add Command", "Organizer"}) pf::AppendMenuItemText(menu, item);
  set_custom_palette_menu(menu, 4);
  const fs::path file = folder / "import.pal";
  bwtest::WriteFileBytes(file, "<card>-1,64,Imported</card>\r\r");
  score_card_object* unplaced = CreateCustomPalette({0, 0, 0, 0}, -1, "Unplaced", 64, false);
  ASSERT_EQ(LoadCustomPalettes(file.string()), 1);
  // Imported palettes come last, shown and checked; one without a window
  // is listed unchecked.
  ASSERT_EQ(pf::CountMenuItems(menu), 5);
  EXPECT_EQ(pf::GetMenuItemText(menu, 5), "Imported");
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 5));
  EXPECT_FALSE(pf::IsMenuItemChecked(menu, 4));
  ASSERT_EQ(custom_palette_for_menu_item(4), unplaced);
  EXPECT_EQ(custom_palette_for_menu_item(3), nullptr);
  EXPECT_EQ(custom_palette_for_menu_item(6), nullptr) << "past the last palette";
  toggle_custom_palette(unplaced);
  ASSERT_NE(unplaced->palette(), nullptr);
  EXPECT_TRUE(pf::IsWindowVisible(unplaced->palette()->window));
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 4));
  toggle_custom_palette(unplaced);
  EXPECT_FALSE(pf::IsWindowVisible(unplaced->palette()->window));
  EXPECT_FALSE(pf::IsMenuItemChecked(menu, 4));
  pf::DisposeMenu(menu);
}

// A custom palette's check follows its card and its window however they
// change, not only when the menu is rebuilt: a card hidden in its drawer,
// a window closed or shown again.
TEST_F(CustomPalettes, TheMenusCheckFollowsTheCardAndItsWindow) {
  pf::MenuRef menu = pf::NewMenu(311, "Window");
  for (const char* item : {"Add Command", "Organizer"}) pf::AppendMenuItemText(menu, item);
  set_custom_palette_menu(menu, 4);
  score_card_object* first = CreateCustomPalette({100, 100, 300, 164}, -1, "First", 64, true);
  score_card_object* second = CreateCustomPalette({100, 300, 300, 364}, -1, "Second", 64, true);
  ASSERT_NE(second, nullptr);
  legacy_palette* window = second->palette();
  set_palette_record_visible(first->palette(), true, false, true);
  set_palette_record_visible(window, true, false, true);
  update_all_palette_menu_checks();
  ASSERT_TRUE(pf::IsMenuItemChecked(menu, 4));
  ASSERT_TRUE(pf::IsMenuItemChecked(menu, 5));

  second->hide_contents(false);
  EXPECT_FALSE(pf::IsMenuItemChecked(menu, 5));
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 4)) << "the other palette's stays";
  second->show_contents(false);
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 5));
  pf::HideWindow(window->window);  // as its close box does
  update_subpalette_menu_checks(window);
  EXPECT_FALSE(pf::IsMenuItemChecked(menu, 5));
  pf::ShowWindow(window->window);
  update_all_palette_menu_checks();
  EXPECT_TRUE(pf::IsMenuItemChecked(menu, 5));
  set_custom_palette_menu(nullptr, 0);
  pf::DisposeMenu(menu);
}

TEST_F(CustomPalettes, AButtonForADisabledMenuItemStartsDisabled) {
  pf::MenuRef menu = pf::NewMenu(302, "Edit");
  pf::AppendMenuItemText(menu, "Undo");
  pf::InsertMenu(menu, 0);
  ASSERT_TRUE(menus::tag_menu_item_with_command(menu, 1, "MenuEdit|Undo"));
  pf::DisableMenuItem(menu, 1);
  score_card_object* p = AddMenuCommandToPalette(302 << 16 | 1, nullptr);
  ASSERT_NE(p, nullptr);
  auto* button = dynamic_cast<push_btn_object*>(p->children.at(0).get());
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsDisabled());
  pf::DeleteMenu(302);
  pf::DisposeMenu(menu);
}

// While the command picker waits for a menu item, a click on a palette's
// button runs nothing (as on its picture buttons): the click is not the
// choice the picker waits for.
TEST_F(CustomPalettes, AButtonTakesNoClickWhileTheCommandPickerWaits) {
  int runs = 0;
  menus::register_command(
      "MenuEdit|Undo", [&runs](const menus::CommandCall&) { ++runs; },
      [](menus::CommandEnableRecord& r) { r.enable = true; });
  pf::MenuRef menu = pf::NewMenu(302, "Edit");
  pf::AppendMenuItemText(menu, "Undo");
  pf::InsertMenu(menu, 0);
  ASSERT_TRUE(menus::tag_menu_item_with_command(menu, 1, "MenuEdit|Undo"));
  score_card_object* p = AddMenuCommandToPalette(302 << 16 | 1, nullptr);
  ASSERT_NE(p, nullptr);
  auto* button = dynamic_cast<push_btn_object*>(p->children.at(0).get());
  ASSERT_NE(button, nullptr);
  const QDRect at = button->bounds();
  const auto click = [&] {
    const int32_t h = at.left + 2, v = at.top + 2;
    int32_t gh = h, gv = v;
    if (button->palette() != nullptr && button->palette()->window != nullptr)
      pf::LocalToGlobal(button->palette()->window, &gh, &gv);
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = gh;
    up.v = gv;
    pf::PostPointerEvent(up);
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = gh;
    down.v = gv;
    button->click(down, h, v);
    pf::TakePendingMouseEvent(pf::kMouseUp);
  };
  for (const bool picking : {true, false}) {
    menus::menu_flags().command_pick_mode = picking;
    click();
    EXPECT_EQ(runs, picking ? 0 : 1) << picking;
  }
  menus::menu_flags().command_pick_mode = false;
  menus::reset_command_table_for_tests();
  pf::DeleteMenu(302);
  pf::DisposeMenu(menu);
}

// The workspace's palettes are read as it starts and written back at quit;
// palettes never read, or nothing at all, leave the file alone.
TEST_F(CustomPalettes, AWorkspaceReadsItsPalettesAtStartAndWritesThemBackAtQuit) {
  EXPECT_TRUE(save_custom_palettes_at_quit()) << "never read: nothing written";
  EXPECT_FALSE(fs::exists(folder / "CustomPalettes.pal"));
  EXPECT_EQ(start_workspace_custom_palettes(), 0);
  EXPECT_TRUE(save_custom_palettes_at_quit());
  EXPECT_FALSE(fs::exists(folder / "CustomPalettes.pal")) << "no palette and no file: none made";

  const std::string golden =
      bwtest::ReadFileBytes(bwtest::Fixture("custom_palettes/two_palettes.pal"));
  ASSERT_FALSE(golden.empty());
  cmd::set_library_selector(cmd::LibraryKind::kPaper, nullptr);  // the file's icons as they are
  bwtest::WriteFileBytes(folder / "CustomPalettes.pal", golden);
  CreateCustomPalette({0, 0, 0, 0}, -1, "Gone at the start", 64, false);
  EXPECT_EQ(start_workspace_custom_palettes(), 2);
  EXPECT_EQ(custom_palettes().size(), 2u) << "the palettes before the start went";
  ASSERT_TRUE(save_custom_palettes_at_quit());
  EXPECT_EQ(saved(), golden);
}

}  // namespace
}  // namespace custom_palettes_test
