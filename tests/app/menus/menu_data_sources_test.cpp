#include "app/menus/MenuDataSources.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/SharedNames.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/menus_wiring.h"
#include "foundation/TextEncoding.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace db = Quarn::Brushwerk::DataBinding;

struct MenuDataSourcesTest : ::testing::Test {
  void SetUp() override { fresh_store(true); }
  void TearDown() override {
    destroy_menu_data_sources();
    fresh_store(true);
    reset_menus_for_tests();
  }
  static void fresh_store(bool remove_file) {
    db::reset_data_source_registry_for_tests();
    db::reset_preference_store_for_tests();
    if (!remove_file) return;
    std::wstring path;
    db::ResolvePreferencesFilePath(path);
    std::remove(WStringToUTF8(path).c_str());
  }
};

TEST_F(MenuDataSourcesTest, TheRestorationEdgeOutlivesARunAndTheFocusCountDoesNot) {
  create_menu_data_sources();
  db::LoadAllDataSources(db::GetDataSourceCollection());
  EXPECT_EQ(painting_focus_count_source()->GetValue(), 0);
  EXPECT_EQ(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), db::kSourcePaintingFocusCount),
      static_cast<db::IDataSource*>(painting_focus_count_source()));
  property_bar_restoration_edge_source()->SetValue(int16_t(37));
  painting_focus_count_source()->SetValue(5);
  db::DestroyDataSourceCollection(db::GetDataSourceCollection());
  destroy_menu_data_sources();

  // The next run.
  fresh_store(false);
  create_menu_data_sources();
  db::LoadAllDataSources(db::GetDataSourceCollection());
  EXPECT_EQ(property_bar_restoration_edge_source()->GetValue(), 37);
  EXPECT_EQ(painting_focus_count_source()->GetValue(), 0);
}

TEST_F(MenuDataSourcesTest, LookingUpAnAbsentKeyAddsAnEmptyEntry) {
  EXPECT_EQ(find_menu_for_key("MenuNothing|Here"), nullptr);
  const MenuEntry& entry = menu_item_for_key("MenuNothing|Here");
  EXPECT_EQ(entry.menu, nullptr);
  EXPECT_EQ(entry.id, 0);
  EXPECT_NE(find_menu_for_key("MenuNothing|Here"), nullptr);
}

}  // namespace
