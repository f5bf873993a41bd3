// The menus' brush variant selector follows the brushes' variant list:
// items, labels, icons (alpha turned into transparency) and selection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/VariantLists.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/BrushSelectorPanels.h"
#include "app/palettes/BrushSelectors.h"
#include "app/palettes/palettes_wiring.h"
#include "app/workspace/WorkspaceOrder.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace cmd = Quarn::Brushwerk::Commands;
namespace bp = bw::platform;

namespace brush_selectors_test {

// A variant cell named "Fine Point" with a plain small picture.
CVariantSelector::CVariantCellInfo FinePoint() {
  CVariantSelector::CVariantCellInfo a;
  a.name = "Fine Point";
  a.alternate_name = "Fine Point";
  a.small_picture.assign(30 * 30, 0xFF102030u);
  return a;
}

TEST(BrushSelectors, VariantSelectorFollowsTheVariantList) {
  palettes::register_brush_selectors();
  CVariantSelector& variants = get_variant_selector();
  variants.items().clear();
  const CVariantSelector::CVariantCellInfo a = FinePoint();
  CVariantSelector::CVariantCellInfo b;
  b.name = "Soft Eraser";
  b.alternate_name = "Eraser, soft";
  variants.items() = {a, b};
  variants.select_item(1);
  cmd::CDropDownListControl* selector = cmd::library_selector(cmd::LibraryKind::kBrushVariant);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetItemCount(), 2);
  EXPECT_EQ(selector->SelectedIndex(), 1);
  EXPECT_EQ(selector->GetItemName(1), "Soft Eraser");
  EXPECT_EQ(selector->GetItemLabel(1), "Eraser, soft");
  EXPECT_EQ(selector->GetItemLabel(0), "Fine Point");
  bp::Handle icon = selector->GetItemData(0);
  ASSERT_NE(icon, nullptr);
  uint32_t p = 0;
  std::memcpy(&p, *icon + 8, 4);
  EXPECT_EQ(p, 0x00102030u);                     // opaque
  EXPECT_EQ(selector->GetItemData(1), nullptr);  // no picture
  variants.select_item(0);
  EXPECT_EQ(cmd::library_selector(cmd::LibraryKind::kBrushVariant)->SelectedIndex(), 0);
  variants.items().clear();
  palettes::dispose_brush_selectors();
}

// The cells are made once for the items as they are: asked again, the
// selector hands out the same cells; any change to the variant list's items
// (or a new list) makes them anew, with the new names and pictures.
TEST(BrushSelectors, VariantCellsAreKeptUntilTheVariantListChanges) {
  palettes::register_brush_selectors();
  CVariantSelector& variants = get_variant_selector();
  const CVariantSelector::CVariantCellInfo a = FinePoint();
  variants.items() = {a};
  variants.select_item(0);
  const auto first_pixel = [](bp::Handle icon) {
    uint32_t p = 0;
    if (icon != nullptr) std::memcpy(&p, *icon + 8, 4);
    return p;
  };
  cmd::CDropDownListControl* selector = cmd::library_selector(cmd::LibraryKind::kBrushVariant);
  ASSERT_NE(selector, nullptr);
  const bp::Handle kept = selector->GetItemData(0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(cmd::library_selector(cmd::LibraryKind::kBrushVariant)->GetItemData(0), kept);

  variants.items()[0].small_picture.assign(30 * 30, 0xFF405060u);
  selector = cmd::library_selector(cmd::LibraryKind::kBrushVariant);
  EXPECT_EQ(first_pixel(selector->GetItemData(0)), 0x00405060u);

  CVariantSelector::CVariantCellInfo b = a;
  b.name = "Soft Eraser";
  b.alternate_name = "Eraser, soft";
  variants.items().push_back(b);
  variants.select_item(1);
  selector = cmd::library_selector(cmd::LibraryKind::kBrushVariant);
  ASSERT_EQ(selector->GetItemCount(), 2);
  EXPECT_EQ(selector->GetItemLabel(1), "Eraser, soft");
  EXPECT_EQ(selector->SelectedIndex(), 1);

  // The selection follows without new items.
  variants.select_item(0);
  EXPECT_EQ(cmd::library_selector(cmd::LibraryKind::kBrushVariant)->SelectedIndex(), 0);

  // A new list (the selectors made again) is not taken for the old one.
  reset_variant_lists_for_tests();
  CVariantSelector& fresh = get_variant_selector();
  fresh.items() = {b};
  fresh.select_item(0);
  selector = cmd::library_selector(cmd::LibraryKind::kBrushVariant);
  ASSERT_EQ(selector->GetItemCount(), 1);
  EXPECT_EQ(selector->GetItemName(0), "Soft Eraser");
  fresh.items().clear();
  palettes::dispose_brush_selectors();
}

// On a palette the variant selector shows the current variant's picture
// closed, and its help names it.
TEST(BrushSelectors, TheVariantPanelShowsTheCurrentVariant) {
  palettes::register_brush_selectors();
  CVariantSelector& variants = get_variant_selector();
  const CVariantSelector::CVariantCellInfo a = FinePoint();
  variants.items() = {a};
  variants.select_item(0);
  const std::unique_ptr<CPalettedBuddy> panel = palettes::make_selector_panel("Current Variant");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(palettes::make_selector_panel("Tracker"), nullptr);
  bp::WindowRef w = bp::NewWindow({0, 0, 120, 40}, "", false, 0, false, false, 0);
  bp::Surface pixels(120, 40);
  for (int32_t i = 0; i < 120 * 40; ++i) pixels.pixels()[i] = 0xFFFFFFFFu;
  w->surface = &pixels;
  panel->Draw(w, QDRect{4, 4, 36, 116});
  int32_t dark = 0;
  for (int32_t y = 4; y < 36; ++y)
    for (int32_t x = 4; x < 36; ++x)
      if ((pixels.pixels()[y * 120 + x] & 0xFFFFFFu) == 0x102030u) ++dark;
  EXPECT_GT(dark, 100);
  std::string help;
  EXPECT_TRUE(panel->GetHelpText(LongPoint{10, 10}, &help));
  EXPECT_EQ(help, "Fine Point");
  w->surface = nullptr;
  bp::DisposeWindow(w);
  variants.items().clear();
  palettes::dispose_brush_selectors();
}

// The variants drop down five rows of 21 (not the twenty of the other
// selectors, which covered the palettes below for a category of two).
TEST(BrushSelectors, TheVariantDropDownIsFiveRowsHigh) {
  palettes::register_brush_selectors();
  const palettes::CBrushVariantSelector& variants = palettes::get_brush_variant_selector();
  EXPECT_EQ(variants.list_rect().bottom, 4 + 5 * 21);
  EXPECT_EQ(variants.window_height(), 4 + 5 * 21 + 5);
  EXPECT_EQ(variants.grow_rect().bottom, 4 + 5 * 21 + 5);
  EXPECT_EQ(palettes::get_brush_category_selector().list_rect().bottom, 4 + 20 * 21);
  palettes::dispose_brush_selectors();
}

TEST(BrushSelectors, ArgbPixelsOfTheWrongSizeMakeNoHandle) {
  EXPECT_EQ(palettes::pixel_handle_from_argb(std::vector<uint32_t>(10), 30, 30), nullptr);
  bp::Handle h = palettes::pixel_handle_from_argb({0x00FFFFFFu}, 1, 1);
  ASSERT_NE(h, nullptr);
  uint32_t p = 0;
  std::memcpy(&p, *h + 8, 4);
  EXPECT_EQ(p >> 24, 255u);  // alpha 0: fully transparent
  bp::DisposeHandle(h);
}

}  // namespace brush_selectors_test

namespace brush_selectors_test {

CategoryEntry Category(const std::string& name, uint32_t argb) {
  return CategoryEntry{name, name, std::vector<uint32_t>(30 * 30, argb)};
}

std::vector<WorkspaceOrderEntry> g_order;
bool order_lookup(const std::string& kind, const std::string&,
                  std::vector<WorkspaceOrderEntry>* out) {
  if (kind != "brushes") return false;
  *out = g_order;
  return true;
}

// The palettes ask for the category selector at every drawing: its cells
// are made once for the library's category list and the workspace's order
// of it, and made again when either changes. (A cell's label set after it
// was made tells a kept cell from one made again.)
TEST(BrushSelectors, CategoryCellsAreKeptUntilTheCategoriesOrTheirOrderChange) {
  palettes::register_brush_selectors();
  const std::string library = current_library_folder_name();
  store_category_list(library, {Category("Oils", 0xFF102030u), Category("Pens", 0xFF102030u)});
  const auto selector = [] { return &palettes::get_brush_category_selector(); };
  ASSERT_EQ(selector()->GetItemCount(), 2);
  selector()->SetItemLabel("Oils", "kept");
  EXPECT_EQ(selector()->GetItemLabel(0), "kept") << "the cells were made again unchanged";

  const auto first_pixel = [](bp::Handle icon) {
    uint32_t p = 0;
    if (icon != nullptr) std::memcpy(&p, *icon + 8, 4);
    return p;
  };
  store_category_list(library, {Category("Oils", 0xFF405060u), Category("Pens", 0xFF102030u),
                                Category("Chalk", 0xFF102030u)});
  ASSERT_EQ(selector()->GetItemCount(), 3);
  EXPECT_EQ(selector()->GetItemLabel(0), "Oils");
  EXPECT_EQ(first_pixel(selector()->GetItemData(0)), 0x00405060u);

  set_workspace_order_lookup(&order_lookup);
  g_order = {{"Chalk", "", true}, {"Oils", "", false}, {"Pens", "", true}};
  ASSERT_EQ(selector()->GetItemCount(), 2);
  EXPECT_EQ(selector()->GetItemName(0), "Chalk");
  EXPECT_EQ(selector()->GetItemName(1), "Pens");
  g_order[1].visible = true;
  ASSERT_EQ(selector()->GetItemCount(), 3);
  EXPECT_EQ(selector()->GetItemName(1), "Oils");
  set_workspace_order_lookup(nullptr);
  ASSERT_EQ(selector()->GetItemCount(), 3);
  EXPECT_EQ(selector()->GetItemName(0), "Oils");

  drop_category_list_cache();
  palettes::dispose_brush_selectors();
}

}  // namespace brush_selectors_test
