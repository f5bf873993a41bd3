// The brush tool's context menu over a category of three variants on disk:
// the seven fixed items, one per variant after them with the current one
// checked, and a variant item choosing its variant.
#include <gtest/gtest.h>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/palettes/ContextMenus.h"
#include "app/tools/ToolManager.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/menus.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace brush_context_menu_test {
namespace {

namespace bp = bw::platform;

class BrushContextMenu : public brushtest::BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    bp::reset_menu_manager_for_tests();
    file_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    bp::reset_menu_manager_for_tests();
    dispose_variant_selector();
    BrushTree::TearDown();
  }
  ResFileRefNum file_ = -1;
};

TEST_F(BrushContextMenu, VariantsFollowTheSevenItemsWithTheCurrentOneChecked) {
  for (const char* n : {"Ash", "Flat", "Round"})
    write_variant(app / "Lib" / "Pens" / (std::string(n) + ".xml"));
  set_current_library_folder_name("Lib");
  set_current_brush_category("Pens", "Pens");
  CVariantSelector& selector = get_variant_selector();
  const std::string pens = "Pens";
  load_variant_list(selector, "Lib", &pens);
  ASSERT_EQ(selector.items().size(), 3u);
  selector.select_item(0);
  auto menu = palettes::make_tool_context_menu(Quarn::Brushwerk::Tools::kBrushTool);
  bp::MenuRef built = menu->BuildMenu(palettes::ContextClick{});
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(bp::CountMenuItems(built), 10);
  EXPECT_EQ(bp::GetMenuItemText(built, 9), "Flat");
  EXPECT_TRUE(bp::IsMenuItemChecked(built, 8));
  EXPECT_FALSE(bp::IsMenuItemChecked(built, 9));
  menu->HandleItem(palettes::ContextClick{}, 9);
  EXPECT_EQ(get_variant_selector().selection(), 1);
}

}  // namespace
}  // namespace brush_context_menu_test
