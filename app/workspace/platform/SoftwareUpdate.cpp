#include "app/workspace/platform/SoftwareUpdate.h"

#include <utility>

#include "app/services/Alerts.h"
#include "app/workspace/welcome/WelcomeDialog.h"

namespace {

// The package manager installs every update: there is nothing to find, and
// an interactive check says so instead of claiming the program is current.
class PackageManagerUpdater final : public Updater {
 public:
  void SetDelegate(UpdateCheckBridge* bridge) override { bridge_ = bridge; }
  void CheckForUpdates() override {
    show_message_text("Updates for this program are installed by your system's package manager.");
    if (bridge_ != nullptr) bridge_->updateDriverDidFinish();
  }
  void CheckForUpdatesInBackground() override {}
  void ApplicationDidFinishLaunching() override {}

 private:
  UpdateCheckBridge* bridge_ = nullptr;
};

struct UpdateBridgeState {
  std::unique_ptr<UpdateCheckBridge> bridge;
  std::function<std::unique_ptr<Updater>()> factory;
};

UpdateBridgeState& update_state() {
  static UpdateBridgeState s;
  return s;
}

bool start_update_bridge_at_launch() {
  StartUpdateBridge(&CloseWelcomeForUpdate, &ReopenWelcomeAfterUpdate);
  return true;
}

}  // namespace

std::unique_ptr<Updater> make_package_manager_updater() {
  return std::make_unique<PackageManagerUpdater>();
}

UpdateCheckBridge::UpdateCheckBridge(std::unique_ptr<Updater> updater)
    : updater_(std::move(updater)) {
  updater_->SetDelegate(this);
}

UpdateCheckBridge::~UpdateCheckBridge() {
  updater_->SetDelegate(nullptr);
}

void UpdateCheckBridge::updaterDidFindValidUpdate() {
  if (found_ != nullptr) found_(this);
}

void UpdateCheckBridge::updateDriverDidFinish() {
  if (dismissed_ != nullptr) dismissed_(this);
}

void UpdateCheckBridge::checkForUpdates() {
  updater_->CheckForUpdates();
}

void UpdateCheckBridge::checkForUpdatesInBackground() {
  updater_->CheckForUpdatesInBackground();
}

void UpdateCheckBridge::relaunch() {
  if (relauncher_) relauncher_();
}

void StartUpdateBridge(UpdateCheckBridge::Callback found, UpdateCheckBridge::Callback dismissed) {
  UpdateBridgeState& s = update_state();
  s.bridge.reset();
  s.bridge =
      std::make_unique<UpdateCheckBridge>(s.factory ? s.factory() : make_package_manager_updater());
  s.bridge->setUpdateFoundCallback(found);
  s.bridge->setUpdateDismissedCallback(dismissed);
  s.bridge->updater().ApplicationDidFinishLaunching();
}

void CheckForUpdates(bool interactive) {
  UpdateCheckBridge* bridge = update_check_bridge();
  if (bridge == nullptr) return;
  if (interactive)
    bridge->checkForUpdates();
  else
    bridge->checkForUpdatesInBackground();
}

void RelaunchAfterUpdate() {
  if (UpdateCheckBridge* bridge = update_check_bridge()) bridge->relaunch();
}

UpdateCheckBridge* update_check_bridge() {
  return update_state().bridge.get();
}

void DestroyUpdateBridge() {
  update_state().bridge.reset();
}

const bw::startup::Phase kSoftwareUpdatePhase{"software update bridge", 0,
                                              &start_update_bridge_at_launch};
const bw::startup::Teardown kSoftwareUpdateTeardown{"software update bridge", &DestroyUpdateBridge};

void set_updater_factory_for_tests(std::function<std::unique_ptr<Updater>()> factory) {
  update_state().factory = std::move(factory);
}

void reset_update_bridge_for_tests() {
  update_state().bridge.reset();
  update_state().factory = nullptr;
}
