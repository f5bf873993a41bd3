// The method pop-ups: the tables between pen-types and pop-up positions,
// picking from the pop-ups, the records they write and the controls they
// enable.
#include "app/brushes/MethodPopups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/seams/ScriptSeams.h"
#include "support/data_source_log.h"

namespace {

struct PopupSeen {
  std::vector<std::vector<uint8_t>> fields;
  std::map<int16_t, bool> sources;
  int water = -1, clone = -1;
};
PopupSeen& popup_seen() {
  static PopupSeen s;
  return s;
}

class MethodPopups : public ::testing::Test {
 protected:
  bwtest::DataSourceLog sources_;
  void SetUp() override {
    reset_method_popups_for_tests();
    popup_seen() = PopupSeen{};
    saved_ = current_brush_variant();
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
      const auto* b = static_cast<const uint8_t*>(data);
      popup_seen().fields.emplace_back(b, b + size);
    };
    bw::seams::install(scripts);
    // The watercolour and clone groups, seen by their first controls (90
    // and 99), and every control's enabling.
    sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind != 'e') return;
      if (c.id == 90) popup_seen().water = c.value;
      if (c.id == 99) popup_seen().clone = c.value;
      popup_seen().sources[int16_t(c.id)] = c.value != 0;
    };
    bind_submethod_popup(true);
  }
  void TearDown() override {
    bw::seams::install(DocumentScriptServices{});
    current_brush_variant() = saved_;
    reset_method_popups_for_tests();
  }
  // The pen-types of the "method" records written since the last call.
  std::vector<int16_t> recorded_methods() {
    std::vector<int16_t> out;
    const auto& f = popup_seen().fields;
    for (size_t i = 0; i + 1 < f.size(); ++i) {
      int16_t type, flags;
      if (f[i].size() != 8) continue;
      std::memcpy(&type, f[i].data(), 2);
      std::memcpy(&flags, f[i].data() + 2, 2);
      if (type == 6 && flags == 3 && f[i + 1].size() == 2) {
        int16_t value;
        std::memcpy(&value, f[i + 1].data(), 2);
        out.push_back(value);
      }
    }
    popup_seen().fields.clear();
    return out;
  }
  brush_variant& v() { return current_brush_variant(); }
  brush_variant saved_;
};

TEST(MethodTables, EveryPenTypeHasOnePlaceAndTheRowsGiveItBack) {
  struct Case {
    int16_t pen_type, category, index;
  } cases[] = {{33, 1, 0}, {28, 1, 1}, {32, 1, 3}, {104, 9, 4}, {100, 9, 0},
               {4, 1, 2},  {3, 0, 0},  {15, 2, 0}, {27, 3, 3},  {18, 5, 4},
               {23, 6, 2}, {36, 7, 2}, {39, 8, 1}, {34, 2, 4},  {10, 0, 4}};
  for (const Case& c : cases) {
    auto p = method_popup_position(c.pen_type);
    ASSERT_TRUE(p) << c.pen_type;
    EXPECT_EQ(p->first, c.category) << c.pen_type;
    EXPECT_EQ(p->second, c.index) << c.pen_type;
  }
  for (int16_t none : {0, -3, 40, 99}) EXPECT_FALSE(method_popup_position(none)) << none;
  // Every pen-type 1..39 is shown, and outside the masks the row gives it back.
  const std::set<int16_t> masks = {28, 29, 30, 31, 32, 33};
  for (int16_t p = 1; p <= 39; ++p) {
    auto at = method_popup_position(p);
    ASSERT_TRUE(at) << p;
    EXPECT_NE(at->first, 4) << p;  // category 4's row is never searched
    if (!masks.count(p)) {
      EXPECT_EQ(method_table_pen_type(at->first, at->second), p) << p;
    }
  }
  EXPECT_EQ(method_table_pen_type(4, 2), 4);
  EXPECT_FALSE(method_table_pen_type(0, 5));
  EXPECT_FALSE(method_table_pen_type(9, 0));
}

TEST_F(MethodPopups, PickingSetsThePenTypeAndRecordsIt) {
  pick_brush_method(4);
  pick_brush_submethod(2);
  EXPECT_EQ(v().pen_type, 4);
  EXPECT_EQ(current_brush_mode_code(), 4);
  EXPECT_EQ(submethod_popup_menu_id(), 2154);
  EXPECT_EQ(recorded_methods(), (std::vector<int16_t>{1, 4}));

  v().pen_type = 33;  // a mask shows as the first entry of category 1
  sync_method_popups();
  EXPECT_EQ(method_category(), 1);
  EXPECT_EQ(method_subcategory(), 0);
  EXPECT_EQ(method_popup_sources().category.GetValue(), 1);
  pick_brush_submethod(0);
  EXPECT_EQ(v().pen_type, 1);

  v().pen_type = 104;
  sync_method_popups();
  EXPECT_EQ(method_category(), 9);
  EXPECT_EQ(method_subcategory(), 4);
  EXPECT_EQ(method_popup_sources().subcategory.GetValue(), 4);
  recorded_methods();
  pick_brush_submethod(4);
  EXPECT_EQ(v().pen_type, 104);
  // No plug-in behind the method: recorded as method 2.
  EXPECT_EQ(recorded_methods(), (std::vector<int16_t>{2}));

  MethodPopupSetup setup;
  method_popup_init(&setup);
  EXPECT_EQ(setup.menu_id, 192);
  EXPECT_EQ(setup.checked_item, 10);
  method_submenu_popup_init(&setup);
  EXPECT_EQ(setup.menu_id, 2159);
  EXPECT_EQ(setup.checked_item, 5);
}

// The menus the pop-ups show go into the menu list and leave it again: the
// list holds the categories' menu and the one submethod menu shown, never
// the plug-in host's own menu.
std::set<int16_t> menu_list;

TEST_F(MethodPopups, TheShownMenusAreInTheMenuList) {
  menu_list.clear();
  BrushMenuServices menus;
  menus.insert_hierarchical_menu = [](int16_t id) { return menu_list.insert(id), true; };
  menus.remove_hierarchical_menu = [](int16_t id) { menu_list.erase(id); };
  bw::seams::install(menus);
  MethodPopupSetup setup;
  method_popup_init(&setup);
  method_submenu_popup_init(&setup);
  EXPECT_EQ(menu_list, (std::set<int16_t>{192, 2151}));
  const struct {
    int16_t category, shown;
    std::set<int16_t> list;
  } picks[] = {{3, 2153, {192, 2153}},
               {4, 2151, {192, 2151}},  // category 1's submethods
               {9, kPluginSubmethodMenu, {192}},
               {6, 2156, {192, 2156}}};
  for (const auto& p : picks) {
    pick_brush_method(p.category);
    EXPECT_EQ(submethod_popup_shown_menu(), p.shown) << p.category;
    EXPECT_EQ(submethod_popup_menu_id(), 2150 + p.category);
    EXPECT_EQ(menu_list, p.list) << p.category;
  }
  v().pen_type = 2;  // out of the plug-in category again
  sync_method_popups();
  ASSERT_NE(method_category(), kMethodCategoryPlugin);
  EXPECT_EQ(menu_list, (std::set<int16_t>{192, int16_t(2150 + method_category())}));
  bw::seams::install(BrushMenuServices{});
}

TEST_F(MethodPopups, WithoutABoundPopupPickingOnlyResetsTheSubmethod) {
  bind_submethod_popup(false);
  v().pen_type = 26;
  set_method_subcategory(3);
  pick_brush_method(2);
  EXPECT_EQ(method_subcategory(), 0);
  EXPECT_EQ(method_popup_sources().subcategory.GetValue(), 0);
  EXPECT_EQ(v().pen_type, 26);
  EXPECT_TRUE(recorded_methods().empty());
}

TEST_F(MethodPopups, PopupsAreEnabledOnlyForMethodsThatChooseThem) {
  struct Case {
    int32_t dab_type;
    int16_t brush_source, stroke_type;
    bool enabled;
  } cases[] = {
      {13, 5, 0, true}, {13, 3, 0, false}, {5, 0, 0, false}, {0, 0, 3, false}, {2, 0, 0, true}};
  for (const Case& c : cases) {
    v().dab_type = c.dab_type;
    v().brush_source = c.brush_source;
    v().stroke_type = c.stroke_type;
    v().pen_type = 2;
    sync_method_popups();
    EXPECT_EQ(method_popups_enabled(), c.enabled) << c.dab_type << "/" << c.brush_source;
  }
}

TEST_F(MethodPopups, WaterAndCloneControlsFollowTheMethod) {
  v().dab_type = 21;  // a watercolour dab
  v().clone_sample = 0;
  pick_brush_method(5);
  EXPECT_EQ(popup_seen().water, 1);
  EXPECT_EQ(popup_seen().clone, 1);
  EXPECT_EQ(v().pen_type, 13);
  v().dab_type = 2;
  pick_brush_method(1);
  EXPECT_EQ(popup_seen().water, 0);
  EXPECT_EQ(popup_seen().clone, 0);
  ASSERT_TRUE(popup_seen().sources.count(49));
  EXPECT_EQ(popup_seen().sources[35], false);
}

}  // namespace
