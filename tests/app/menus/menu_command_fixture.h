// The set-up the tests of the application's command records share: a fresh
// menu manager and command table holding the application's records, and a
// menu 40 of one item in the bar on which an enabler's answer shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"

namespace menu_command_fixture {

class MenuCommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    Quarn::Brushwerk::Menus::register_application_command_records();
    menu_ = bw::platform::NewMenu(40, "M");
    bw::platform::AppendMenuItemText(menu_, "item");
    bw::platform::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    reset_menus_for_tests();
    bw::platform::reset_menu_manager_for_tests();
  }
  // Runs the handler of the record of `key`, which must be available, with
  // `call` named by the key and carrying the record's id.
  static void RunRecord(const char* key, Quarn::Brushwerk::Menus::CommandCall call) {
    const Quarn::Brushwerk::Menus::CommandRecord* r =
        Quarn::Brushwerk::Menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    ASSERT_TRUE(r->available) << key;
    call.name = key;
    call.command = r->command;
    r->handler(call);
  }
  // Whether the item is enabled after the record's enabler ran on it.
  bool EnabledAfter(const char* key) {
    bw::platform::EnableMenuItem(menu_, 1);
    Quarn::Brushwerk::Menus::CommandEnableRecord record{true, 40, 1, key, 1};
    EXPECT_TRUE(Quarn::Brushwerk::Menus::run_command_enabler(record)) << key;
    return bw::platform::IsMenuItemEnabled(menu_, 1);
  }
  bw::platform::MenuRef menu_ = nullptr;
};

}  // namespace menu_command_fixture
