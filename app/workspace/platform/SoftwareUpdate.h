// The software-update bridge: `UpdateCheckBridge` stands between an update
// framework's shared updater (an `Updater`) and the rest of the application.
// It forwards the two check requests, reports back through two plain
// callbacks (an update was found; the update interface was dismissed) and
// keeps the relaunch action the framework hands over, to run it at quit.
//
// This program is installed and updated by the system's package manager, so
// the updater that serves is an honest null updater: an interactive check
// says "Updates for this program are installed by your system's package
// manager" (it never claims that no update is available) and then ends its
// run, which fires the dismissed callback; a background check does nothing;
// it never finds an update and hands over no relauncher. Tests give the
// bridge an updater of their own (set_updater_factory_for_tests).
//
// The automatic-check switch is the user default kAutomaticUpdateChecksKey
// (platform/os/system.h). A welcome page shows and sets it; with the null
// updater it changes nothing, as the user's documentation says.
//
// Start-up (phase 60, after the crash check) makes the one bridge with the
// welcome dialog's two callbacks (CloseWelcomeForUpdate when an update is
// found, ReopenWelcomeAfterUpdate when the interface is dismissed); the menu command calls
// CheckForUpdates (bound as the named entry point "check_for_updates" by the shell); the quit
// request calls RelaunchAfterUpdate; the end of the run destroys the bridge (DestroyUpdateBridge).
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/os/startup_steps.h"

class UpdateCheckBridge;

// The user default behind the welcome page's "check for updates" box.
inline constexpr const char* kAutomaticUpdateChecksKey = "AutomaticUpdateChecks";

// What the bridge needs of an update framework.
class Updater {
 public:
  virtual ~Updater() = default;
  // The bridge that hears of found updates, ended runs and relaunchers
  // (null: nobody); it outlives every call the updater makes into it.
  virtual void SetDelegate(UpdateCheckBridge* bridge) = 0;
  virtual void CheckForUpdates() = 0;  // now, with the updater's interface
  virtual void CheckForUpdatesInBackground() = 0;
  // The application finished launching: scheduled checks may start.
  virtual void ApplicationDidFinishLaunching() = 0;
};

// The updater of this system (see above).
std::unique_ptr<Updater> make_package_manager_updater();

class UpdateCheckBridge {
 public:
  using Callback = void (*)(UpdateCheckBridge* bridge);

  // Takes the updater and becomes its delegate.
  explicit UpdateCheckBridge(std::unique_ptr<Updater> updater);
  ~UpdateCheckBridge();
  UpdateCheckBridge(const UpdateCheckBridge&) = delete;
  UpdateCheckBridge& operator=(const UpdateCheckBridge&) = delete;

  // Null callbacks are allowed: nothing is called then.
  void setUpdateFoundCallback(Callback callback) { found_ = callback; }
  void setUpdateDismissedCallback(Callback callback) { dismissed_ = callback; }
  // Replaces the relaunch action the framework handed over before.
  void setRelauncher(std::function<void()> relauncher) { relauncher_ = std::move(relauncher); }

  // The updater's news: a valid update was found; an update run ended.
  void updaterDidFindValidUpdate();
  void updateDriverDidFinish();

  void checkForUpdates();
  void checkForUpdatesInBackground();
  // Runs the relaunch action, when one was handed over.
  void relaunch();

  Updater& updater() { return *updater_; }

 private:
  std::unique_ptr<Updater> updater_;
  Callback found_ = nullptr;
  Callback dismissed_ = nullptr;
  std::function<void()> relauncher_;
};

// Makes the one bridge (a second call replaces it) with the two callbacks,
// then tells the updater that the application finished launching.
void StartUpdateBridge(UpdateCheckBridge::Callback found, UpdateCheckBridge::Callback dismissed);
// The interactive check or the quiet one; nothing before StartUpdateBridge.
void CheckForUpdates(bool interactive);
// The bridge's relaunch, at quit; nothing without a bridge.
void RelaunchAfterUpdate();
// The bridge of this run; null before StartUpdateBridge and after
// DestroyUpdateBridge.
UpdateCheckBridge* update_check_bridge();
void DestroyUpdateBridge();

// Phase 60.
extern const bw::startup::Phase kSoftwareUpdatePhase;
// The end of the run's teardown of the bridge.
extern const bw::startup::Teardown kSoftwareUpdateTeardown;

// Tests: the updater StartUpdateBridge makes (null: this system's).
void set_updater_factory_for_tests(std::function<std::unique_ptr<Updater>()> factory);
// Tests: no bridge, no factory.
void reset_update_bridge_for_tests();
