#include "app/shell/PaletteLayoutMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/MenuBars.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace pf = bw::platform;

namespace {

class LayoutMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    wire_application();
    InstallResourceFlippers();
    alerts = std::make_unique<bwtest::AppAlerts>(std::initializer_list<int16_t>{217});
    const fs::path folder = fs::canonical(bwtest::FreshDir("layout_menu"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    file = OpenResourceFileForPath(TVXStringUTF8((folder / "Settings").c_str()), true, true, false);
    ASSERT_GT(file, 0);
    menu = pf::NewMenu(400, "Arrange Palettes");
    for (const char* text : {"Default", "Save Layout...", "Delete Layout..."})
      pf::AppendMenuItemText(menu, text);
    auto& g = Quarn::Brushwerk::Shell::menu_bar_globals();
    g.arrange_palettes_menu = menu;
    g.arrange_palettes_first_item = 4;
    pf::reset_events_for_tests();
    ASSERT_NE(new_compiled_palette(6, pf::RegionRect{100, 100, 200, 200}, false), nullptr);
  }
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    alerts.reset();
    unsetenv("BRUSHWERK_RESOURCES");
    ReleaseStringTables();
    dispose_legacy_palettes();
    Quarn::Brushwerk::Shell::menu_bar_globals() = {};
    reset_shell_for_tests();
    pf::reset_events_for_tests();
  }

  static std::vector<uint8_t> pname(const std::string& s) {
    std::vector<uint8_t> p(1, uint8_t(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
  }
  bool save(const std::string& name) {
    return save_named_palette_layout_in(file, pname(name).data());
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (uint16_t i = 4; i <= pf::CountMenuItems(menu); ++i)
      out.push_back(pf::GetMenuItemText(menu, i));
    return out;
  }
  void store_companion(int16_t id) {
    TVXResourceMap* map = ResourceMapOf(file);
    void* block = VXMemMgr::NewPtr(kLayoutHeaderSize);
    std::memset(block, 0, kLayoutHeaderSize);
    auto* r = new TVXResource(block, kLayoutHeaderSize, id, kNamedLayoutType,
                              TVXString255(("c" + std::to_string(id)).c_str()));
    ASSERT_EQ(map->Add(r), kVXNoErr);
    map->WriteResource(r);
    map->Detach(r);
    r->Release();
  }

  static void key(uint8_t character, uint8_t key_code = 0) {
    pf::EventRecord e;
    e.what = pf::kKeyDownEvent;
    e.message = uintptr_t(key_code) << 8 | character;
    pf::PostEvent(e);
  }
  static void click(int32_t h, int32_t v, uint32_t when) {
    pf::EventRecord e;
    e.what = pf::kMouseDownEvent;
    e.h = h;
    e.v = v;
    e.when = when;
    pf::PostEvent(e);
  }
  static void escape() { key(27, 0x35); }

  std::unique_ptr<bwtest::AppAlerts> alerts;
  ResFileRefNum file = -1;
  pf::MenuRef menu = nullptr;
};

TEST_F(LayoutMenu, SavesListsAndRefusesTheSeventeenth) {
  // Companions before the layouts neither show nor hide them.
  for (int16_t id = 11000; id < 11040; ++id) store_companion(id);
  ASSERT_TRUE(save("One"));
  EXPECT_EQ(listed(), std::vector<std::string>{"One"});
  for (int i = 2; i <= 16; ++i) ASSERT_TRUE(save("L" + std::to_string(i)));
  EXPECT_EQ(saved_layout_count(), 16);
  const int32_t stored = ResourceMapOf(file)->CountOf(kNamedLayoutType);
  EXPECT_FALSE(save("Seventeen"));
  EXPECT_EQ(alerts->messages, std::vector<int16_t>{kTooManyLayoutsMessage});
  EXPECT_EQ(ResourceMapOf(file)->CountOf(kNamedLayoutType), stored);
  EXPECT_EQ(saved_layouts_in(file).front().id, 10000);
}

TEST_F(LayoutMenu, ReservedAndReplacedNames) {
  EXPECT_FALSE(save("Default"));
  EXPECT_EQ(alerts->messages, std::vector<int16_t>{kReservedLayoutNameMessage});
  ASSERT_TRUE(save("One"));
  ASSERT_TRUE(save("Two"));
  alerts->answer = 2;  // Cancel: the old layout stays
  EXPECT_FALSE(save("One"));
  EXPECT_EQ(saved_layouts_in(file).size(), 2u);
  alerts->answer = 1;  // Replace: it takes the first free id again
  ASSERT_TRUE(save("One"));
  const std::vector<SavedLayout> after = saved_layouts_in(file);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [](const SavedLayout& l) { return l.name == "One" && l.id == 10000; }),
            1);
}

TEST_F(LayoutMenu, NameDialogLimitsByMode) {
  struct Case {
    int16_t mode;
    size_t length;
    bool accepted;
  };
  for (const Case c :
       {Case{1, 63, true}, Case{1, 64, false}, Case{0, 31, true}, Case{0, 32, false}}) {
    SCOPED_TRACE(c.length);
    unsigned char name[256];
    name[0] = uint8_t(c.length);
    std::memset(name + 1, 'n', c.length);
    key(13);
    escape();
    EXPECT_EQ(ask_layout_name(name, c.mode), c.accepted);
    EXPECT_EQ(name[0], c.length);
    pf::reset_events_for_tests();
  }
  // An emptied name cannot be confirmed: Return does not press OK.
  unsigned char name[256] = {0};
  key(8);
  key(13, 0x24);
  escape();
  EXPECT_FALSE(ask_layout_name(name, 1));
}

TEST_F(LayoutMenu, DeleteDialogSelectsAndDeletes) {
  const size_t windows = pf::WindowOrder().size();
  run_delete_layout_dialog_in(file);  // nothing saved: nothing shown
  EXPECT_EQ(pf::WindowOrder().size(), windows);

  ASSERT_TRUE(save("One"));
  ASSERT_TRUE(save("Two"));
  // Dialog at (200, 150); the list starts 30 below and 20 right of it,
  // 16 pixels a row. A double click only selects.
  click(225, 150 + 30 + 16 + 5, 100);
  click(225, 150 + 30 + 16 + 5, 110);
  escape();
  run_delete_layout_dialog_in(file);
  EXPECT_EQ(saved_layouts_in(file).size(), 2u);

  click(225, 150 + 30 + 16 + 5, 100);
  key(13);
  run_delete_layout_dialog_in(file);
  const std::vector<SavedLayout> left = saved_layouts_in(file);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "One");
  EXPECT_EQ(listed(), std::vector<std::string>{"One"});
}

TEST_F(LayoutMenu, ChoosingAnItemAppliesItsLayout) {
  legacy_palette* p = get_palette_record(6);
  ASSERT_TRUE(save("One"));
  p->window->bounds = pf::RegionRect{400, 400, 500, 500};
  EXPECT_TRUE(apply_named_palette_layout_in(file, 1));
  EXPECT_EQ(p->window->bounds.left, 100);
  EXPECT_FALSE(apply_named_palette_layout_in(file, 2));
}

}  // namespace
