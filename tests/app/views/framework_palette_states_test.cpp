// The framework palettes' visibility registry: hide-all memory, restore,
// single shows, unregistered identifiers, the shutdown write-back and the
// Window menu's entry points.
#include "app/views/FrameworkPaletteStates.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/databinding/DataListener.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"

namespace framework_palette_states_test {
namespace {

namespace views = Quarn::Brushwerk::Views;
namespace db = Quarn::Brushwerk::DataBinding;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kAll[] = {0, 126, 130, 131, 132, 133, 134};

class CountingListener : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++changes; }
  int changes = 0;
};

class FrameworkPaletteStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { views::reset_framework_palette_states_for_tests(); }
  void TearDown() override {
    views::reset_framework_palette_states_for_tests();
    menus::reset_named_entry_points_for_tests();
    menus::menu_flags().palettes_hidden = false;
  }
  static std::vector<bool> states() {
    std::vector<bool> out;
    for (int16_t id : kAll) out.push_back(views::IsFrameworkPaletteVisible(id));
    return out;
  }
};

TEST_F(FrameworkPaletteStatesTest, HideAllRemembersOnceAndRestoreBringsItBack) {
  views::HideFrameworkPalette(131);
  views::HideAllFrameworkPalettes();
  EXPECT_FALSE(views::IsAnyFrameworkPaletteVisible());
  EXPECT_TRUE(menus::menu_flags().palettes_hidden);
  // The second hide-all must not overwrite the memory with all-hidden.
  views::HideAllFrameworkPalettes();
  views::RestoreFrameworkPalettes();
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, false, true, true, true}));
  EXPECT_FALSE(menus::menu_flags().palettes_hidden);
  EXPECT_FALSE(views::GetFrameworkPaletteStates().HasRemembered());
}

TEST_F(FrameworkPaletteStatesTest, ShowingOnePaletteForgetsTheMemory) {
  views::HideAllFrameworkPalettes();
  views::ShowFrameworkPalette(126);
  EXPECT_FALSE(views::GetFrameworkPaletteStates().HasRemembered());
  views::RestoreFrameworkPalettes();
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false, false, false, false}));
}

TEST_F(FrameworkPaletteStatesTest, RestoreWithNothingRememberedShowsAllWhenAllAreHidden) {
  for (int16_t id : kAll) views::HideFrameworkPalette(id);
  views::RestoreFrameworkPalettes();
  EXPECT_EQ(states(), std::vector<bool>(std::size(kAll), true));
}

TEST_F(FrameworkPaletteStatesTest, UnregisteredIdentifierReadsHiddenAndIgnoresChanges) {
  views::ShowFrameworkPalette(127);
  views::ToggleFrameworkPalette(127);
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(127));
  EXPECT_EQ(views::GetFrameworkPaletteStates().Source(127), nullptr);
  views::ToggleFrameworkPalette(133);
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(133));
  views::ToggleFrameworkPalette(133);
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(133));
}

TEST_F(FrameworkPaletteStatesTest, ShutdownWritesTheEarlierVisibilityWithoutTellingListeners) {
  views::HideFrameworkPalette(132);
  views::HideAllFrameworkPalettes();
  db::DataSource<bool>* colour = views::GetFrameworkPaletteStates().Source(126);
  CountingListener palette;
  colour->AddListener(&palette, false);
  views::RestoreRememberedPaletteStates();
  EXPECT_EQ(palette.changes, 0);
  EXPECT_TRUE(colour->GetValue());
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(132));
  EXPECT_FALSE(views::GetFrameworkPaletteStates().HasRemembered());
}

TEST_F(FrameworkPaletteStatesTest, WindowMenuEntryPointsAskAndToggle) {
  views::register_framework_palette_entry_points();
  EXPECT_EQ(menus::run_named_entry_point("framework_palette_visible", {134}), 1);
  menus::run_named_entry_point("toggle_framework_palette", {134});
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(134));
  EXPECT_EQ(menus::run_named_entry_point("framework_palette_visible", {134}), 0);
  // An identifier beyond 16 bits must not wrap onto a registered one.
  menus::run_named_entry_point("toggle_framework_palette", {65536 + 126});
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(126));
  for (int16_t id : kAll) views::HideFrameworkPalette(id);
  EXPECT_EQ(menus::run_named_entry_point("any_framework_palette_visible"), 0);
}

}  // namespace
}  // namespace framework_palette_states_test
