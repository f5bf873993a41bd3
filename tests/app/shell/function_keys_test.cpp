#include "app/shell/FunctionKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/shell/EventLoop.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXBundle.h"
#include "platform/toolbox/tablet.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace fs = std::filesystem;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

int g_runs = 0;
bool g_enabled = true;

class FunctionKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WireProcess();
    const fs::path folder = fs::canonical(bwtest::FreshDir("function_keys"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    file = OpenResourceFileForPath(TVXStringUTF8((folder / "Settings").c_str()), true, true, false);
    ASSERT_GT(file, 0);
    g_runs = 0;
    g_enabled = true;
  }
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    reset_shell_for_tests();
  }
  ResFileRefNum file = -1;
};

TEST_F(FunctionKeys, StoredWholeAndReadBack) {
  FunctionKeyTable t{};
  set_function_key_string(t, 1, 2, "MenuFile|Save");
  set_function_key_string(t, 12, 3, std::string(80, 'x'));  // cut to 63
  ASSERT_TRUE(save_function_keys_to(file, t));
  EXPECT_EQ(ResourceMapOf(file)->CountOf(kFunctionKeyType), 12);
  clear_function_keys();
  EXPECT_EQ(function_key_string(1, 2), "");
  load_function_keys_from(file);
  EXPECT_EQ(function_key_string(1, 2), "MenuFile|Save");
  EXPECT_EQ(function_key_string(12, 3), std::string(63, 'x'));
  EXPECT_EQ(function_key_string(13, 2), "");

  uint8_t out[13 * 256] = {};
  export_function_keys(out);
  EXPECT_EQ(out[12 * 256], 1);
  EXPECT_EQ(out[2 * 64], 13);  // key 1, string 2's length
}

TEST_F(FunctionKeys, ShiftRunsStringThreeOnlyWhenEnabled) {
  menus::register_command_record({"Test|Plain", 0, [](const menus::CommandCall&) { g_runs += 1; },
                                  [](menus::CommandEnableRecord& r) { r.enable = g_enabled; }});
  menus::register_command_record({"Test|Shifted", 0,
                                  [](const menus::CommandCall&) { g_runs += 10; },
                                  [](menus::CommandEnableRecord& r) { r.enable = g_enabled; }});
  // Shown in the menu data, so their enablers judge them.
  for (const char* key : {"Test|Plain", "Test|Shifted"})
    menus::add_item_data(std::make_unique<menus::ItemData>(menus::ItemData{key, {}}));
  FunctionKeyTable t{};
  set_function_key_string(t, 3, 2, "Test|Plain");
  set_function_key_string(t, 3, 3, "Test|Shifted");
  save_function_keys_to(file, t);
  EXPECT_TRUE(run_function_key(3, true));
  EXPECT_EQ(g_runs, 10);
  EXPECT_TRUE(run_function_key(3, false));
  EXPECT_EQ(g_runs, 11);
  g_enabled = false;
  EXPECT_FALSE(run_function_key(3, false));
  EXPECT_FALSE(run_function_key(4, false));  // no command
  EXPECT_EQ(g_runs, 11);
}

TEST_F(FunctionKeys, KeysReachTheirCommandsThroughTheDispatcher) {
  menus::register_command_record({"Test|Plain", 0, [](const menus::CommandCall&) { g_runs += 1; },
                                  [](menus::CommandEnableRecord& r) { r.enable = g_enabled; }});
  menus::register_command_record({"Test|Shifted", 0,
                                  [](const menus::CommandCall&) { g_runs += 10; },
                                  [](menus::CommandEnableRecord& r) { r.enable = g_enabled; }});
  FunctionKeyTable t{};
  set_function_key_string(t, 1, 2, "Test|Plain");
  set_function_key_string(t, 12, 3, "Test|Shifted");
  save_function_keys_to(file, t);
  const auto key = [](uint8_t code, uint16_t modifiers) {
    bw::platform::EventRecord e;
    e.what = bw::platform::kKeyDownEvent;
    e.message = uint32_t(code) << 8 | 0x10;
    e.modifiers = modifiers;
    return e;
  };
  LoopState state;
  get_main_dispatcher().Dispatch(key(0x7A, 0), &state);  // F1
  EXPECT_EQ(g_runs, 1);
  get_main_dispatcher().Dispatch(key(0x6F, bw::platform::kModifierShift), &state);  // F12
  EXPECT_EQ(g_runs, 11);
  get_main_dispatcher().Dispatch(key(0x6F, 0), &state);  // F12 has no plain command
  get_main_dispatcher().Dispatch(key(0x69, 0), &state);  // F13 is not one of them
  EXPECT_EQ(g_runs, 11);

  struct Case {
    uint32_t message;
    int16_t number;
  };
  for (const Case c : {Case{0x7A10, 1}, Case{0x7810, 2}, Case{0x7610, 4}, Case{0x6D10, 10},
                       Case{0x6F10, 12}, Case{0x7A61, 0}, Case{0x0010, 0}})
    EXPECT_EQ(function_key_number(c.message), c.number) << std::hex << c.message;
}

}  // namespace
