// The high-level events the application answers: launch ('oapp'), opening
// and printing documents ('odoc', 'pdoc'), quitting ('quit'), a display
// change ('cnfg'), a script text ('dosc', read and ignored), and the
// application's own events of the welcome page and of closing documents
// ('QZPC' 'welc', 'hwel', 'cdoc', 'qact'); also sending an event to a
// process and the power notifications.
//
// The handlers answer the classic result codes: -1715 when the sender gave
// a parameter the handler does not know ('oapp', 'odoc', 'pdoc', 'quit'),
// -1700 for a boolean parameter that is not one byte, -128 (also put into
// the reply as 'errn') for a quit the user cancelled. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/appleevents.h"

inline constexpr uint32_t kCoreEventClass = bw::platform::FourCharCode("aevt");
inline constexpr uint32_t kMiscEventClass = bw::platform::FourCharCode("misc");
inline constexpr uint32_t kOwnEventClass = bw::platform::FourCharCode("QZPC");
inline constexpr uint32_t kOpenApplicationEvent = bw::platform::FourCharCode("oapp");
inline constexpr uint32_t kOpenDocumentsEvent = bw::platform::FourCharCode("odoc");
inline constexpr uint32_t kPrintDocumentsEvent = bw::platform::FourCharCode("pdoc");
inline constexpr uint32_t kQuitApplicationEvent = bw::platform::FourCharCode("quit");
inline constexpr uint32_t kDisplayChangedEvent = bw::platform::FourCharCode("cnfg");
inline constexpr uint32_t kDoScriptEvent = bw::platform::FourCharCode("dosc");
inline constexpr uint32_t kWelcomeEvent = bw::platform::FourCharCode("welc");
inline constexpr uint32_t kHideWelcomeEvent = bw::platform::FourCharCode("hwel");
inline constexpr uint32_t kCloseDocumentsEvent = bw::platform::FourCharCode("cdoc");
inline constexpr uint32_t kWelcomeClosedEvent = bw::platform::FourCharCode("qact");

struct AppleEventShellState {
  // Set by 'oapp' and after each 'odoc' / 'pdoc': later documents are not
  // launch documents.
  bool launch_event_seen = false;
  // Set by the first 'welc', cleared by 'odoc' / 'pdoc'.
  bool welcome_requested = false;
  // The power notification port; 0: registration failed or none was made
  // (a run without a display registers nothing).
  uintptr_t power_root_port = 0;
  // The launch flag the last document opened by an event was given.
  bool last_open_was_launch = false;
  int32_t documents_opened = 0;
  // Documents an event named that could not be opened (each reported once).
  int32_t documents_not_opened = 0;
};
AppleEventShellState& apple_event_shell_state();

// Installs every handler (at toolbox initialisation) and registers for
// power notifications; the power port (0 here).
uintptr_t InstallAppleEventHandlers();

// The handlers, by name.
int16_t handle_open_application_event(const bw::platform::AppleEvent& event,
                                      bw::platform::AppleEvent* reply);
int16_t handle_open_documents_event(const bw::platform::AppleEvent& event,
                                    bw::platform::AppleEvent* reply);
int16_t handle_print_documents_event(const bw::platform::AppleEvent& event,
                                     bw::platform::AppleEvent* reply);
int16_t handle_quit_application_event(const bw::platform::AppleEvent& event,
                                      bw::platform::AppleEvent* reply);
int16_t handle_display_changed_event(const bw::platform::AppleEvent& event,
                                     bw::platform::AppleEvent* reply);
int16_t handle_do_script_event(const bw::platform::AppleEvent& event,
                               bw::platform::AppleEvent* reply);
int16_t handle_welcome_event(const bw::platform::AppleEvent& event,
                             bw::platform::AppleEvent* reply);
int16_t handle_hide_welcome_event(const bw::platform::AppleEvent& event,
                                  bw::platform::AppleEvent* reply);
int16_t handle_close_documents_event(const bw::platform::AppleEvent& event,
                                     bw::platform::AppleEvent* reply);
int16_t handle_welcome_closed_event(const bw::platform::AppleEvent& event,
                                    bw::platform::AppleEvent* reply);

// Sends (class, id) with a direct parameter of `type` (none for 'null') to
// the process; only this process can be reached.
int16_t send_apple_event_to_process(uint32_t event_class, uint32_t event_id, uint64_t process,
                                    uint32_t type, const void* data, size_t size);

// The system asks whether it may sleep, or says it will: allowed at once
// (with "Sketchbook" on, the Sketch Pad page is stored first when it will).
inline constexpr uint32_t kPowerCanSystemSleep = 0xE0000270;
inline constexpr uint32_t kPowerSystemWillSleep = 0xE0000280;
// True when the change was allowed.
bool power_notification_callback(uint32_t message_type);

// The event loop's high-level record: runs the announced event.
void handle_high_level_event(const bw::platform::EventRecord& record);

void reset_apple_event_handlers_for_tests();
