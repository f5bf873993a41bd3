#include "app/workspace/workspace_wiring.h"

#include "app/brushes/LookList.h"
#include "app/services/Alerts.h"
#include "app/workspace/ContentDigests.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/SplashMessages.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/platform/CrashCheck.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/SplashScreen.h"
#include "app/workspace/welcome/WebControl.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "platform/os/seams.h"

// Everything the area provides is a plain call of the areas above; what a
// workspace switch needs of the shell comes through the one table the shell
// installs.
void install_workspace_services() {
  bw::seams::register_table<WorkspaceShellServices>("WorkspaceShellServices", "shell");
  looks_library_refreshed.disconnect(&refresh_workspace_looks);
  looks_library_refreshed.connect(&refresh_workspace_looks);
  install_workspace_archives();
  // A message about to be shown takes the splash screen down first.
  message_showing.disconnect(&CloseSplashScreen);
  message_showing.connect(&CloseSplashScreen);
}

void reset_workspace_for_tests() {
  reset_workspace_manager_for_tests();
  reset_contents_manager_for_tests();
  reset_content_digests_for_tests();
  reset_splash_messages_for_tests();
  reset_update_bridge_for_tests();
  reset_splash_screen_for_tests();
  reset_crash_check_for_tests();
  reset_welcome_dialog_for_tests();
  reset_web_controls_for_tests();
}
