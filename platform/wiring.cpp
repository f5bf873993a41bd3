#include "platform/platform_wiring.h"

#include "platform/appleevents.h"
#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/dialogs.h"
#include "platform/drag.h"
#include "platform/events.h"
#include "platform/file_dialog.h"
#include "platform/finderinfo.h"
#include "platform/fonts.h"
#include "platform/locale.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/modal_dialog.h"
#include "platform/overlay.h"
#include "platform/paths.h"
#include "platform/renderer.h"
#include "platform/save_file.h"
#include "platform/scratch_file.h"
#include "platform/script.h"
#include "platform/seams.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "platform/tablet.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/url.h"
#include "platform/window.h"

void install_platform_services() {
  // The platform layer reaches nothing above it yet.
  bw::platform::bound_team_size();
}

void reset_platform_for_tests() {
  using namespace bw::platform;
  reset_clipboard_for_tests();
  reset_drag_handlers_for_tests();
  reset_cursor_for_tests();
  reset_dialogs_for_tests();
  reset_file_dialogs_for_tests();
  reset_memory_for_tests();
  reset_menu_manager_for_tests();
  reset_pointer_events_for_tests();
  reset_script_for_tests();
  reset_system_for_tests();
  reset_events_for_tests();
  reset_apple_events_for_tests();
  set_url_recording(false);
  InstallApplicationEventHandler(nullptr);
  reset_windows_for_tests();
  ClearScratchFaults();
  ClearSaveFaults();
  set_atomic_write_sync_errno_for_tests(0);
  SetModalDialogRunner(nullptr);
  reset_modal_dialogs_for_tests();
  SetOutlineOverlay(nullptr);
  set_xattr_unsupported_for_tests(false);
  set_max_open_font_faces_for_tests(0);
  forget_font_face_facts_for_tests();
  override_user_decimal_point_for_tests(0);
  set_user_locale_for_tests(nullptr);
  Renderer::reset_call_counts_for_tests();
  bw::seams::reset_seams_for_tests();
  bw::signals::reset_signals_for_tests();
}
