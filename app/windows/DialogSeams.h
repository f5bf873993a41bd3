// What the framework's dialogs need of the shell, which installs it from
// install_shell_services(). Main thread only.
#pragma once

#include "platform/events.h"
#include "platform/seams.h"
#include "platform/window.h"

// The application's handling of the other windows while a dialog's own
// loop runs (their updates, harmless clicks, suspend and resume).
struct WindowsShellServices {
  // Null: the event is dropped, the other windows wait for the dialog.
  void (*handle_event_during_modal)(const bw::platform::EventRecord& event,
                                    bw::platform::WindowRef dialog) = nullptr;
};
BW_SEAM_TABLE(WindowsShellServices, handle_event_during_modal)
inline const WindowsShellServices& windows_shell_services() {
  return bw::seams::current<WindowsShellServices>();
}
