#include "app/shell/AppleEventHandlers.h"

#include <cstdio>

#include "app/colour/MixerFiles.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/Quit.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "foundation/VXToolbox.h"

namespace bp = bw::platform;

namespace {

bool missed_required_parameters(const bp::AppleEvent& event) {
  return event.missed_required;
}

void bring_to_front() {
  ProcessSerialNumber self{};
  GetCurrentProcess(&self);
  SetFrontProcess(&self);
}

// A one-byte boolean direct parameter: `*value` unchanged when absent;
// -1700 when it is not one byte (or not a boolean).
int16_t read_bool_parameter(const bp::AppleEvent& event, bool* value) {
  bp::AEDesc desc;
  const int16_t err = bp::AEGetParamDesc(event, bp::kAEDirectObject, bp::kTypeBoolean, &desc);
  if (err == bp::kErrAEDescNotFound) return 0;
  if (err != 0) return err;
  if (desc.data.size() != 1) return bp::kErrAECoercionFail;
  *value = desc.data[0] != 0;
  return 0;
}

int16_t open_or_print_documents(const bp::AppleEvent& event, bool print) {
  AppleEventShellState& s = apple_event_shell_state();
  s.welcome_requested = false;
  bring_to_front();
  bp::AEDesc list;
  const int16_t err = bp::AEGetParamDesc(event, bp::kAEDirectObject, bp::kTypeList, &list);
  if (err != 0) return err;
  if (missed_required_parameters(event)) return bp::kErrAEParamMissed;
  const int32_t count = bp::AECountItems(list);
  for (int32_t n = 1; n <= count; ++n) {
    bp::AEDesc item;
    bp::AEGetNthDesc(list, n, &item);
    if (item.descriptorType != bp::kTypeFileRef) return bp::kErrAECoercionFail;
    const std::string path(item.data.begin(), item.data.end());
    s.last_open_was_launch = !s.launch_event_seen;
    // Printing has no output in this build: a document to print is opened
    // like one to open.
    (void)print;
    // The mixer's swatch and pad files go to the mixer.
    if (OpenMixerFileIfMixer(path)) {
      ++s.documents_opened;
      continue;
    }
    // A workspace archive goes to the workspace manager, which imports it
    // and switches to it; one that comes while starting waits for the end
    // of start-up.
    if (IsWorkspaceArchive(path)) {
      Status why;
      if (CWorkspaceManager::GetInstance().ImportAndSwitchWorkspace(path, &why) || why.ok()) {
        ++s.documents_opened;
      } else {
        ++s.documents_not_opened;
        show_status(why);
      }
      continue;
    }
    // What went wrong below comes back here, to be told once.
    FailureScope scope;
    if (open_document_with_options(path, false, nullptr, nullptr, 0, false)) {
      ++s.documents_opened;
      scope.pass_on();
      continue;
    }
    ++s.documents_not_opened;
    Status why = scope.take();
    if (why.ok())
      why = Status::keyed("Error Messages", "File could not be opened", kVXErrGeneral, path);
    show_status(why);
    // Without a display the reason is also the run's one line on stderr.
    if (is_chromeless_mode())
      std::fprintf(stderr, "%s\n", status_line("brushwerk", path, why).c_str());
  }
  return 0;
}

}  // namespace

AppleEventShellState& apple_event_shell_state() {
  static AppleEventShellState state;
  return state;
}

int16_t handle_open_application_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  apple_event_shell_state().launch_event_seen = true;
  bring_to_front();
  return missed_required_parameters(event) ? bp::kErrAEParamMissed : 0;
}

int16_t handle_open_documents_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  const int16_t result = open_or_print_documents(event, false);
  apple_event_shell_state().launch_event_seen = true;
  return result;
}

int16_t handle_print_documents_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  const int16_t result = open_or_print_documents(event, true);
  apple_event_shell_state().launch_event_seen = true;
  return result;
}

int16_t handle_quit_application_event(const bp::AppleEvent& event, bp::AppleEvent* reply) {
  if (missed_required_parameters(event)) return bp::kErrAEParamMissed;
  // The system asks the application to terminate (the window manager's
  // close, SIGTERM): the delegate runs the quit request.
  if (application_delegate().applicationShouldTerminate() == TerminateReply::kTerminateNow)
    return 0;
  bp::AEPutParamDesc(reply, bp::kAEErrorNumber, bp::MakeLongDesc(bp::kUserCanceledErr));
  return bp::kUserCanceledErr;
}

int16_t handle_display_changed_event(const bp::AppleEvent&, bp::AppleEvent*) {
  return 0;
}

int16_t handle_do_script_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  const int16_t err = bp::AEGetParamDesc(event, bp::kAEDirectObject, bp::kTypeText, nullptr);
  return err;
}

int16_t handle_welcome_event(const bp::AppleEvent&, bp::AppleEvent*) {
  AppleEventShellState& s = apple_event_shell_state();
  if (s.welcome_requested) {
    bw::views::welcome_page_wanted();
  } else {
    s.welcome_requested = true;
  }
  return 0;
}

int16_t handle_hide_welcome_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  GeneralPreferences& prefs = general_preferences();
  bool hide = prefs.u8(gp::kShowWelcomeAtStart) == 0;
  const int16_t err = read_bool_parameter(event, &hide);
  if (err != 0) return err;
  prefs.set_u8(gp::kShowWelcomeAtStart, hide ? 0 : 1);
  CloseWelcomeDialog();
  return 0;
}

int16_t handle_close_documents_event(const bp::AppleEvent& event, bp::AppleEvent*) {
  bool without_asking = false;
  const int16_t err = read_bool_parameter(event, &without_asking);
  if (err != 0) return err;
  while (bw::views::open_document_count() > 0) {
    if (!bw::views::close_document(bw::views::document_at(0), !without_asking)) break;
  }
  return 0;
}

int16_t handle_welcome_closed_event(const bp::AppleEvent&, bp::AppleEvent*) {
  // The command chosen in the welcome dialog runs now that it has closed.
  RunPendingWelcomeCommand();
  return 0;
}

uintptr_t InstallAppleEventHandlers() {
  struct Entry {
    uint32_t event_class, id;
    bp::AEEventHandler handler;
  };
  static const Entry kHandlers[] = {
      {kCoreEventClass, kOpenApplicationEvent, &handle_open_application_event},
      {kCoreEventClass, kOpenDocumentsEvent, &handle_open_documents_event},
      {kCoreEventClass, kPrintDocumentsEvent, &handle_print_documents_event},
      {kCoreEventClass, kQuitApplicationEvent, &handle_quit_application_event},
      {kCoreEventClass, kDisplayChangedEvent, &handle_display_changed_event},
      {kMiscEventClass, kDoScriptEvent, &handle_do_script_event},
      {kOwnEventClass, kWelcomeEvent, &handle_welcome_event},
      {kOwnEventClass, kHideWelcomeEvent, &handle_hide_welcome_event},
      {kOwnEventClass, kCloseDocumentsEvent, &handle_close_documents_event},
      {kOwnEventClass, kWelcomeClosedEvent, &handle_welcome_closed_event},
  };
  apple_event_shell_state() = AppleEventShellState{};
  for (const Entry& e : kHandlers) bp::AEInstallEventHandler(e.event_class, e.id, e.handler);
  // No power notifications reach a run without a display: the registration
  // "fails", which leaves the port 0.
  apple_event_shell_state().power_root_port = 0;
  return apple_event_shell_state().power_root_port;
}

int16_t send_apple_event_to_process(uint32_t event_class, uint32_t event_id, uint64_t process,
                                    uint32_t type, const void* data, size_t size) {
  bp::AppleEvent event;
  event.event_class = event_class;
  event.event_id = event_id;
  if (type != bp::kTypeNull)
    bp::AEPutParamDesc(&event, bp::kAEDirectObject, bp::MakeDesc(type, data, size));
  return bp::AESend(process, event);
}

bool power_notification_callback(uint32_t message_type) {
  switch (message_type) {
    case kPowerCanSystemSleep:
      return true;
    case kPowerSystemWillSleep:
      if (feature_switch_on("Sketchbook")) Quarn::Brushwerk::Scriblo::SaveCurrentSketchPage(true);
      return true;
    default:
      return false;
  }
}

void handle_high_level_event(const bp::EventRecord& record) {
  bp::AEProcessAppleEvent(record, nullptr);
}

void reset_apple_event_handlers_for_tests() {
  apple_event_shell_state() = AppleEventShellState{};
}
