#include "app/menus/MenuLabels.h"

#include <gtest/gtest.h>

#include <string>

#include "app/document/model/Picture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
using namespace doctest;
namespace pm = bw::platform;

struct MenuLabelsTest : ::testing::Test {
  void SetUp() override {
    reset_menus_for_tests();
    reset_grid_settings_for_tests();
  }
  void TearDown() override {
    reset_grid_settings_for_tests();
    set_current_edit_area(nullptr);
    reset_menus_for_tests();
  }
};

TEST_F(MenuLabelsTest, GridLabelsFollowThePerspectiveMode) {
  const struct {
    bool shown, perspective;
    const wchar_t *grid, *perspective_grid;
  } cases[] = {
      {false, false, L"Show Grid", L"Show Grid"},
      {true, false, L"Hide Grid", L"Show Grid"},
      {true, true, L"Show Grid", L"Hide Grid"},
  };
  for (const auto& c : cases) {
    grid_settings().shown = c.shown;
    grid_settings().perspective = c.perspective;
    std::wstring grid, perspective;
    grid_menu_label(grid);
    perspective_grid_menu_label(perspective);
    EXPECT_EQ(grid, c.grid);
    EXPECT_EQ(perspective, c.perspective_grid);
  }
}

// The tracing paper is shown only over a usable clone source: another
// picture than the current one.
TEST_F(MenuLabelsTest, TheTracingPaperLabelNeedsAUsableCloneSource) {
  canvas source;
  const struct {
    bool shown;
    canvas* clone_source;
    const wchar_t* label;
  } cases[] = {
      {true, &source, L"Hide Tracing Paper"},
      {false, &source, L"Show Tracing Paper"},
      {true, nullptr, L"Show Tracing Paper"},
  };
  for (const auto& c : cases) {
    set_tracing_paper_shown(c.shown);
    picture_globals().clone_source = c.clone_source;
    std::wstring label;
    ASSERT_TRUE(state_label(11, label));
    EXPECT_EQ(label, c.label);
  }
  set_tracing_paper_shown(false);
  picture_globals().clone_source = nullptr;
}

TEST_F(MenuLabelsTest, LayerLabelsFollowTheCurrentLayer) {
  std::wstring mask = L"old", lock = L"old", impasto = L"old";
  layer_mask_menu_label(mask, nullptr);
  lock_menu_label(lock);
  impasto_menu_label(impasto);
  EXPECT_EQ(mask, L"");  // emptied first, even without a layer
  EXPECT_EQ(lock, L"old");
  EXPECT_EQ(impasto, L"old");

  Document d;
  layer* l = add_layer(d.doc, "l", true);
  d.doc->current_floater = l;
  layer_mask_menu_label(mask, nullptr);
  EXPECT_EQ(mask, L"Disable Layer Mask");  // no mask
  LayerMask entry;
  l->mask_entry = &entry;
  l->mask_enabled = 0;
  layer_mask_menu_label(mask, l);
  EXPECT_EQ(mask, L"Enable Layer Mask");
  l->mask_enabled = 1;
  layer_mask_menu_label(mask, l);
  EXPECT_EQ(mask, L"Disable Layer Mask");
  l->mask_entry = nullptr;

  l->flags |= kFloaterLocked;
  lock_menu_label(lock);
  EXPECT_EQ(lock, L"Unlock");
  d.doc->impasto_shown = 1;
  impasto_menu_label(impasto);
  EXPECT_EQ(impasto, L"Hide Impasto");
}

TEST_F(MenuLabelsTest, ShapeAttributesNeedShapesAndNoPixels) {
  Document d;
  static EditArea area;
  area.document = d.doc;
  set_current_edit_area(&area);
  std::wstring label;
  shape* s = add_shape(d.doc, "s", false);
  text_cruiser* t = add_text(d.doc, "t", true);
  shape_attributes_menu_label(label);
  EXPECT_EQ(label, L"Set Default Shape Attributes...");  // a text layer only
  t->selected = 0;
  s->selected = 1;
  add_shape(d.doc, "s2", true);
  shape_attributes_menu_label(label);
  EXPECT_EQ(label, L"Set Shape Attributes...");
  add_layer(d.doc, "pixels", true);
  shape_attributes_menu_label(label);
  EXPECT_EQ(label, L"Set Default Shape Attributes...");
}

TEST_F(MenuLabelsTest, TheStatePassWritesLabelsIntoBoundItems) {
  pm::reset_menu_manager_for_tests();
  pm::MenuRef m = pm::NewMenu(9, "M");
  pm::AppendMenuItemText(m, "Show Grid|Toggle Grid");
  pm::InsertMenu(m, 0);
  bind_menu_commands(m);
  grid_settings().shown = 1;
  update_menus();
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "Hide Grid");
  EXPECT_EQ(general_label(L"No Such Label"), L"~No Such Label~");
  pm::reset_menu_manager_for_tests();
}

}  // namespace
