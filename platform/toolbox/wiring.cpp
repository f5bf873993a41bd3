#include "platform/toolbox/toolbox_wiring.h"

#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/web_view.h"
#include "platform/toolbox/window.h"

void reset_toolbox_for_tests() {
  using namespace bw::platform;
  reset_clipboard_for_tests();
  reset_drag_handlers_for_tests();
  reset_cursor_for_tests();
  reset_dialogs_for_tests();
  reset_file_dialogs_for_tests();
  reset_menu_manager_for_tests();
  reset_pointer_events_for_tests();
  reset_events_for_tests();
  reset_apple_events_for_tests();
  InstallApplicationEventHandler(nullptr);
  reset_windows_for_tests();
  reset_web_views_for_tests();
  SetModalDialogRunner(nullptr);
  reset_modal_dialogs_for_tests();
  SetOutlineOverlay(nullptr);
  DesktopOutlineOverlay().ClearAll();
}
