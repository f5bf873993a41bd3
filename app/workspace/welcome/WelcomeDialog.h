// The welcome dialog: the branded picture window the application shows at
// start-up and from the Help menu, with two page frames (CWebControl) over
// it, "left" and "right". Three pages: 0 "Welcome" (the folder
// "WelcomeBook" of the resources), 1 "About" (the folder "About"), 2
// "Content" (the resources folder itself); each folder holds "layout.xml"
// (the frames' rectangles, the Return and Escape actions), the background
// "Welcome.png" and the pages. The pages are authored to what the page
// frames draw (platform/web/page_frame.h): XHTML, CSS, links, no script.
//
// There is at most one dialog, reached through welcome_dialog() (null when
// none is up). While it is up the menus are disabled. A command chosen in a
// page (welcome/WelcomeCommands.h) never runs inside the dialog: it is
// stored as the pending command, the dialog closes and sends itself the
// event 'QZPC'/'qact', whose handler (RunPendingWelcomeCommand, the
// shell's event table) runs it from the event loop; a command of kind 1
// then brings the dialog back on the recorded page.
//
// Online pages: a frame-control command may give web addresses for the
// frames. The dialog watches the probe host (platform/web/reachability.h,
// which in this build always reports "unreachable" at the loop's next
// pass) and falls back to the offline pages: the left frame's offline
// page is followed by the current offline tip ("offlineTips/*.html").
//
// The flags kept in the general preferences record (bytes 696-698, 706:
// app/services/GeneralPreferencesRecord.h): show at start-up, the first
// glory picture, the artists page (cycling 1..the number of artist folders,
// one step per showing) and the offline tip number. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/BrandedWindow.h"
#include "app/workspace/welcome/WebControl.h"
#include "platform/os/startup_steps.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window_classes.h"

class CWelcomeDialog;
class UpdateCheckBridge;

// The frame-load counter of the online pages and their time-out.
class CIFrameCallback {
 public:
  explicit CIFrameCallback(CWelcomeDialog* dialog) : dialog(dialog) {}
  virtual ~CIFrameCallback();
  CIFrameCallback(const CIFrameCallback&) = delete;
  CIFrameCallback& operator=(const CIFrameCallback&) = delete;
  // Stops the timer and sets the count to 0 with `expected` expected.
  void Reset(int32_t expected);
  // The one-shot timer, replacing a running one.
  void Arm(double seconds);
  void Stop();

  CWelcomeDialog* dialog;
  int32_t count = 0;
  int32_t expected = 0;
  bw::platform::EventLoopTimerRef timer = 0;
};

// The pending command: the address (NUL-terminated, at most 1023
// characters), its kind, the page to show again and its handler.
struct PendingWelcomeCommand {
  enum Kind : int8_t { kNone = 0, kRunAndShowAgain = 1, kRunOnly = 2 };
  char url[1024] = {};
  int8_t kind = kNone;
  int16_t page = 0;
  void (*handler)(PendingWelcomeCommand* command) = nullptr;
};

class CWelcomeDialog : public CBrandedWindow {
 public:
  enum Page : int16_t { kWelcomePage = 0, kAboutPage = 1, kContentPage = 2 };

  CWelcomeDialog();
  ~CWelcomeDialog() override;

  // Loads the layout and background and advances the artists page.
  void PrepareWelcome();
  // Builds the windows and loads the pages; shows them when asked.
  // Answers the flag, false when there is no background picture.
  bool Present(bool show) override;
  // The application's resources folder (with a final "/").
  bool GetResourceFolder(std::string* path) override;
  // Kind 0 "layout.xml", 1 "Welcome.png", 2 the page folder; any other kind
  // says "Unknown file type." and names nothing.
  std::string GetResourceName(int kind) override;
  // The base's lines are read but never drawn.
  void DrawTexts(cairo_t* context, const BrandedText* lines, int count) override;
  // The base's lines, then the frames' rectangles ("web" of platform
  // "mac") and the Return and Escape actions ("shortcut-keys").
  bool ApplyLayout(XmlNode& document, BrandedText* lines) override;

  // The page folder ("WelcomeBook", "About", "" for the Content page) and
  // the resources folder with a final "/".
  std::string PageFolder() const;
  std::string ResourcesFolder() const;

  // Frame loads (the frames' notifications, by side).
  void FrameLoaded(bool left, const std::string& address);
  void CountOnlineFrameLoad();
  void PublishLeftFrame();
  void PublishRightFrame();
  void GoOffline();
  void OnReachability(bool reachable);
  void OnOnlineTimeout();

  // Shows and activates the windows, or hides them (the application's
  // activation).
  void ShowWelcomeWindows();
  void HideWelcomeWindows();

  // State (see the header comment).
  CWebControl* right_frame = nullptr;
  CWebControl* left_frame = nullptr;
  bool online = false;
  std::string left_online, left_offline, right_online, right_offline;
  bool left_plain = true, right_plain = true;
  std::unique_ptr<CIFrameCallback> frame_callback;
  std::string enter_action, escape_action;
  int32_t mac_frame_count = 1;
  int32_t win_frame_count = 1;
  int32_t online_timeout = 5;
  QDRect left_rect{0, 0, 0, 0}, right_rect{0, 0, 0, 0};
  int16_t page = kWelcomePage;
  bool shown = false;

 private:
  void InstallHandlers();
  void RemoveHandlers();

  bw::platform::EventHandlerRef app_handler_ = 0;
  bw::platform::EventHandlerRef frame_handlers_[2] = {0, 0};
  bw::platform::WindowGroupRef dialog_group_ = nullptr;
  bw::platform::WindowGroupRef frames_group_ = nullptr;
};

// The dialog up; null when none.
CWelcomeDialog* welcome_dialog();

// Nothing under "Chromeless-Mode" or while a dialog is up; otherwise makes
// the dialog on `page` and presents it (closed again when that fails).
void ShowWelcomeDialog(int16_t page, bool show);
// Option held: the show-at-start-up flag is cleared. Enables the menus;
// when a dialog is up deletes it and sends 'QZPC'/'qact' to the
// application. True when a dialog was closed.
bool CloseWelcomeDialog();
// The 'qact' handler.
void RunPendingWelcomeCommand();
void PostWelcomeCommand(const PendingWelcomeCommand& command);
const PendingWelcomeCommand& pending_welcome_command();
// The update bridge's found and dismissed callbacks.
void CloseWelcomeForUpdate(UpdateCheckBridge* bridge);
void ReopenWelcomeAfterUpdate(UpdateCheckBridge* bridge);
// Builds the dialog once without showing it, when none was made this run.
void PreloadWelcomeDialog();
// Start-up's once-per-run step of the offline tip (1..n, 1 without tips).
void AdvanceOfflineTip();
int32_t CollectOfflineTips();
std::string GetOfflineTipName();
// Folders of the artists' pictures (string table 9880, entry 8) in the
// resources folder; 0 without it.
int32_t CountArtistPages();

// The online check of a frame-control command (absent values null); the
// answer becomes the dialog's online flag.
bool StartOnlineCheck(CWelcomeDialog* dialog, const char* left_online, const char* left_offline,
                      bool left_plain, const char* right_online, const char* right_offline,
                      bool right_plain);
// The probe host of an address: after the first "://" unless plain, up
// to the next "/".
std::string ExtractProbeHost(const std::string& address, bool plain);

// Start-up's phase 56: the offline tip advances, then the dialog opens when
// its flag is set and no document was opened at launch (documents handed
// over at launch are what the user came for).
bool show_welcome_dialog_at_start();
extern const bw::startup::Phase kWelcomeDialogPhase;

// Tests: no dialog, no pending command, no flags, no tips.
void reset_welcome_dialog_for_tests();
