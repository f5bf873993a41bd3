// The software-update bridge between an updater and the application: the
// two callbacks, the relauncher, and this system's package-manager updater.
#include "app/workspace/platform/SoftwareUpdate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "support/test_env.h"

namespace {

// An update framework that finds an update when told to and hands over a
// relauncher, as a real one would.
struct FakeUpdater final : Updater {
  std::vector<std::string>* calls;
  UpdateCheckBridge* bridge = nullptr;
  explicit FakeUpdater(std::vector<std::string>* log) : calls(log) {}
  void SetDelegate(UpdateCheckBridge* b) override { bridge = b; }
  void CheckForUpdates() override {
    calls->push_back("check");
    bridge->updaterDidFindValidUpdate();
    bridge->setRelauncher([log = calls] { log->push_back("relaunched"); });
    bridge->updateDriverDidFinish();
  }
  void CheckForUpdatesInBackground() override { calls->push_back("background"); }
  void ApplicationDidFinishLaunching() override { calls->push_back("launched"); }
};

std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
void on_found(UpdateCheckBridge*) {
  events().push_back("found");
}
void on_dismissed(UpdateCheckBridge*) {
  events().push_back("dismissed");
}

class SoftwareUpdate : public ::testing::Test {
 protected:
  void SetUp() override { events().clear(); }
  void TearDown() override { reset_update_bridge_for_tests(); }
};

TEST_F(SoftwareUpdate, ABridgeForwardsChecksAndReportsThroughItsCallbacks) {
  // Nothing to do before start-up made the bridge.
  CheckForUpdates(true);
  RelaunchAfterUpdate();
  EXPECT_EQ(update_check_bridge(), nullptr);

  set_updater_factory_for_tests([] { return std::make_unique<FakeUpdater>(&events()); });
  StartUpdateBridge(&on_found, &on_dismissed);
  ASSERT_NE(update_check_bridge(), nullptr);
  CheckForUpdates(false);
  RelaunchAfterUpdate();  // no relauncher handed over yet
  CheckForUpdates(true);
  RelaunchAfterUpdate();
  EXPECT_EQ(events(), (std::vector<std::string>{"launched", "background", "check", "found",
                                                "dismissed", "relaunched"}));
  DestroyUpdateBridge();
  EXPECT_EQ(update_check_bridge(), nullptr);
}

TEST_F(SoftwareUpdate, NullCallbacksAreNotCalled) {
  set_updater_factory_for_tests([] { return std::make_unique<FakeUpdater>(&events()); });
  StartUpdateBridge(nullptr, nullptr);
  CheckForUpdates(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"launched", "check"}));
}

// The package manager installs updates: an interactive check says so (never
// "no update available") and ends its run; a background check is silent.
TEST_F(SoftwareUpdate, ThePackageManagerUpdaterSaysWhoUpdatesAndEndsItsRun) {
  // Without an interface the message goes to the alert log.
  const std::string log = (bwtest::FreshDir("update-alerts") / "alerts.txt").string();
  set_alert_log_path(log);
  set_silent_mode(true);
  StartUpdateBridge(&on_found, &on_dismissed);
  CheckForUpdates(false);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(bwtest::ReadFileBytes(log), "");
  CheckForUpdates(true);
  EXPECT_EQ(events(), std::vector<std::string>{"dismissed"});
  EXPECT_EQ(bwtest::ReadFileBytes(log),
            "Alert: Updates for this program are installed by your system's package manager.\n");
  RelaunchAfterUpdate();
  EXPECT_EQ(events(), std::vector<std::string>{"dismissed"});
}

}  // namespace
