#include "app/menus/EditMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/menus.h"
#include "rip/Lists.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

class EditMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    pm::reset_clipboard_for_tests();
    reset_edit_commands_for_tests();
    set_current_picture(nullptr);
    install_tools_services();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    edit_ = pm::NewMenu(101, "Edit");
    for (const char* text : {"Undo", "Redo", "Paste In New Image", "Paste Normal"})
      pm::AppendMenuItemText(edit_, text);
    pm::InsertMenu(edit_, 0);
    // The paste items are reached by their command names.
    bind_menu_commands(edit_);
    set_menu_for_key(kEditMenuKey, {edit_, 101});
  }
  void TearDown() override {
    set_current_picture(nullptr);
    tools::reset_tool_manager_for_tests();
    reset_edit_commands_for_tests();
    pm::reset_clipboard_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // An entry at the front of a list, owned by the list.
  static undo_stack_entry* push(ListLinks* list, int16_t command, const char16_t* label = nullptr) {
    auto* e = new undo_stack_entry;
    e->kind = 1;
    e->command_id = command;
    if (label != nullptr) e->label = new std::u16string(label);
    list_insert_after(list, &e->link);
    return e;
  }
  bool enabled(uint16_t item) const { return pm::IsMenuItemEnabled(edit_, item); }
  std::string text(uint16_t item) const { return pm::GetMenuItemText(edit_, item); }

  pm::MenuRef edit_ = nullptr;
};

TEST_F(EditMenuTest, WithoutADocumentNothingCanBeUndoneOrRedone) {
  pm::EnableMenuItem(edit_, 1);
  pm::EnableMenuItem(edit_, 2);
  update_edit_menu();
  EXPECT_EQ(text(1), "Can't Undo");
  EXPECT_FALSE(enabled(1));
  EXPECT_EQ(text(2), "Can't Redo");
  EXPECT_FALSE(enabled(2));
  EXPECT_FALSE(enabled(3));
  EXPECT_FALSE(enabled(4));
}

TEST_F(EditMenuTest, UndoAndRedoNameTheirOperations) {
  canvas document;
  set_current_picture(&document);
  push(&document.undo_list, 19);
  update_edit_menu();
  EXPECT_TRUE(enabled(1));
  EXPECT_EQ(text(1), "Undo New");
  EXPECT_EQ(text(2), "Can't Redo");

  undo_stack_entry* named = push(&document.undo_list, 19, u"Fill");
  push(&document.redo_list, 141);
  update_edit_menu();
  EXPECT_EQ(text(1), "Undo Fill");
  EXPECT_TRUE(enabled(2));
  EXPECT_EQ(text(2), "Redo Save as");

  // The second label flag renumbers operation 93 to 6 unless the first is
  // set too.
  struct Case {
    uint8_t flag4, flag5;
    int32_t operation;
  } const cases[] = {{0, 1, 6}, {1, 1, 93}, {0, 0, 93}};
  for (const Case& c : cases) {
    undo_stack_entry e;
    e.command_id = 93;
    e.label_flags[0] = c.flag4;
    e.label_flags[1] = c.flag5;
    std::wstring expected;
    get_menu_text("ScriptExtName|" + std::to_string(c.operation), expected);
    EXPECT_EQ(undo_operation_name(e), expected) << int(c.flag4) << int(c.flag5);
  }
  // A description (the name of the group the entry was made in) comes
  // after the entry's own name and before the operation's.
  named->label_text = u"Group";
  update_edit_menu();
  EXPECT_EQ(text(1), "Undo Fill");
  delete named->label;
  named->label = nullptr;
  update_edit_menu();
  EXPECT_EQ(text(1), "Undo Group");
  set_current_picture(nullptr);
}

// Painted and played strokes push their script's first record as the
// operation; the menu once read "Undo Stroke start".
TEST_F(EditMenuTest, AStrokeIsUndoneAsABrushStroke) {
  canvas document;
  set_current_picture(&document);
  push(&document.redo_list, bw::scriptcore::kRecordStrokeStart);
  push(&document.undo_list, bw::scriptcore::kRecordStrokeStart);
  update_edit_menu();
  EXPECT_EQ(text(1), "Undo Brush Stroke");
  EXPECT_EQ(text(2), "Redo Brush Stroke");
  set_current_picture(nullptr);
}

TEST_F(EditMenuTest, PasteItemsFollowBothClipboards) {
  canvas document;
  set_current_picture(&document);
  auto* layer = new cruiser;
  layer->kind = kFloaterPixel;
  get_clipboard().content = layer;
  update_edit_menu();
  EXPECT_TRUE(enabled(3));
  EXPECT_TRUE(enabled(4));
  // A foreign image on the system clipboard: only a normal paste.
  const char pdf[] = "%PDF-1.4";
  ASSERT_TRUE(pm::PutClipboardFlavor(pm::kFlavorPDF, pdf, sizeof pdf));
  EXPECT_EQ(count_pasteable_items(), 1);
  update_edit_menu();
  EXPECT_FALSE(enabled(3));
  EXPECT_TRUE(enabled(4));
  // A group is never pasted into a new image.
  pm::reset_clipboard_for_tests();
  layer->kind = kFloaterGroup;
  update_edit_menu();
  EXPECT_FALSE(enabled(3));
  set_current_picture(nullptr);
}

TEST_F(EditMenuTest, TheTextToolEditingATextLayerPastesOnlyForeignImages) {
  canvas document;
  set_current_picture(&document);
  get_clipboard().content = new cruiser;
  get_clipboard().content->kind = kFloaterPixel;
  cruiser text_layer;
  text_layer.kind = kFloaterText;
  text_layer.selected = 1;
  document.current_floater = &text_layer;
  tools::GetToolManager().SelectTool(tools::kTextTool);
  update_edit_menu();
  EXPECT_FALSE(enabled(3));
  EXPECT_FALSE(enabled(4));
  const char pdf[] = "%PDF-1.4";
  ASSERT_TRUE(pm::PutClipboardFlavor(pm::kFlavorPDF, pdf, sizeof pdf));
  update_edit_menu();
  EXPECT_FALSE(enabled(3));
  EXPECT_TRUE(enabled(4));
  // Another tool on the same layer: the clipboard's pixel layer decides.
  pm::reset_clipboard_for_tests();
  tools::GetToolManager().SelectTool(tools::kBrushTool);
  update_edit_menu();
  EXPECT_TRUE(enabled(3));
  EXPECT_TRUE(enabled(4));
  document.current_floater = nullptr;
  set_current_picture(nullptr);
}

}  // namespace
