#include "app/shell/HeadlessRunner.h"

#include "app/shell/AppleEventHandlers.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/FileCommands.h"

#include <omp.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/FileHelpers.h"
#include "app/printing/PrintCommand.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptRegression.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/shell/EventLoop.h"
#include "app/shell/Quit.h"
#include "app/shell/Startup.h"
#include "app/workspace/platform/Backdrop.h"
#include "app/workspace/platform/CrashCheck.h"
#include "foundation/VXFlippers.h"
#include "platform/display/alert_window.h"
#include "platform/display/color_picker_window.h"
#include "platform/display/dialog_window.h"
#include "platform/os/crash_log.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/Tiles.h"
#if BW_HAVE_X11
#include "platform/display/x11/x11_display.h"
#endif

namespace {

namespace pf = bw::platform;

constexpr uint32_t kCoreClass = 0x61657674;         // 'aevt'
constexpr uint32_t kQuitId = 0x71756974;            // 'quit'
constexpr uint32_t kOwnClass = 0x515A5043;          // 'QZPC'
constexpr uint32_t kCloseDocumentsId = 0x63646F63;  // 'cdoc'
// The numbered table of the script text's parse errors, one text per code.
constexpr int16_t kScriptTextErrorMessages = 10;

// SIGTERM's request; the loop's idle pass acts on it once no record is
// being played.
volatile sig_atomic_t g_terminate_requested = 0;
// The signal that stopped the event loop's script (SIGINT or SIGTERM); 0
// for none.
volatile sig_atomic_t g_stopped_by = 0;

struct RunState {
  bool quit_when_idle = false;
  // A user who refuses the quit (Cancel at a save question) keeps the
  // program running; a run nobody answers ends all the same.
  bool refused_quit_keeps_running = false;
  bool quit_posted = false;
  bool quit_refused = false;
  // The script was imported from text: its records know their lines.
  bool script_from_text = false;
  // Written at the first idle pass; empty once written or when none asked.
  std::string screenshot;
  bool screenshot_failed = false;
  // With the start-up trace, "script played" is printed once the script
  // given on the command line has played to its end (input that comes
  // sooner meets the script still choosing its tools).
  bool trace_script_end = false;
};
RunState& run_state() {
  static RunState s;
  return s;
}

// Sends (class, id) to this process, with a boolean direct parameter when
// `with_flag`.
void post_high_level(uint32_t event_class, uint32_t id, bool with_flag = false, bool flag = false) {
  const uint8_t value = flag ? 1 : 0;
  send_apple_event_to_process(event_class, id, pf::CurrentProcessSerialNumber(),
                              with_flag ? pf::kTypeBoolean : pf::kTypeNull, &value, 1);
}

// Each idle pass: a signal's request, or the end of the work.
void print_trace_line(const std::string& line);

void runner_idle(LoopState*) {
  RunState& r = run_state();
  if (r.quit_posted) return;
  const bool idle =
      pf::PendingEventCount() == 0 && pf::PendingPointerEventCount() == 0 && !script_is_playing();
  if (r.trace_script_end && !script_is_playing() && player_state().script_paused == 0) {
    r.trace_script_end = false;
    print_trace_line("script played");
  }
  if (idle && !r.screenshot.empty()) {
    if (!pf::compose_desktop().WritePng(r.screenshot)) {
      std::fprintf(stderr, "brushwerk: %s: the screenshot cannot be written\n",
                   r.screenshot.c_str());
      r.screenshot_failed = true;
    }
    r.screenshot.clear();
    loop_globals().hold_idle_painting = false;
  }
  if (g_terminate_requested || (r.quit_when_idle && idle)) {
    r.quit_posted = true;
    // The work is done: the documents close without asking, then the quit.
    if (!g_terminate_requested) post_high_level(kOwnClass, kCloseDocumentsId, true, true);
    post_high_level(kCoreClass, kQuitId);
  }
}

// The runner's high-level events go to their handlers. A quit refused on
// the desktop leaves the run as it was; in a run nobody answers, and after
// SIGTERM, it is reported and the run ends all the same.
void runner_high_level(const pf::EventRecord& event) {
  pf::AppleEvent reply;
  const int16_t result = pf::AEProcessAppleEvent(event, &reply);
  if (event.message == kCoreClass && uint32_t(event.h) == kQuitId && result != 0) {
    RunState& r = run_state();
    if (r.refused_quit_keeps_running && !g_terminate_requested && !r.quit_posted) return;
    LoopGlobals& g = loop_globals();
    std::fprintf(stderr, "brushwerk: the quit was refused; ending the run anyway\n");
    run_state().quit_refused = true;
    g.quit_in_progress = true;
    g.quit_flag = true;
  }
}

// The idle pass is not reached while a script plays, so the handlers tell
// the player themselves, which looks between records (and the long records
// at their own cancel checks). SIGTERM lets the record being played end,
// then quits; SIGINT cancels as Command-period does and stops the script
// after that record too: the posted cancel alone is cleared by the next
// operation that shows progress (a save), which would play on. A save
// being played either finishes or, cancelled at its progress, leaves the
// old file whole; the handlers only set flags, so nothing is cut short.
void on_terminate(int) {
  g_terminate_requested = 1;
  g_stopped_by = SIGTERM;
  request_playback_stop();
}
void on_interrupt(int) {
  post_user_cancel();
}
void on_interrupt_playing(int) {
  g_stopped_by = SIGINT;
  post_user_cancel();
  request_playback_stop();
}

void print_trace_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_input_line(const std::string& line) {
  print_trace_line("input: " + line);
}

}  // namespace

bool use_home(const std::string& home, std::string* error) {
  if (!bw::platform::MakeDirs(home)) {
    *error = "cannot make the home folder " + home;
    return false;
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  // The documents folder follows the home folder too.
  unsetenv("XDG_DOCUMENTS_DIR");
  return true;
}

namespace {

// Whether the file's bytes can be a session data file: its head begins with
// big-endian counts whose high bytes are zero (the head is at most 100
// blocks), where a text script has no NUL byte. Deciding by the bytes keeps
// a text script from being opened as a session data file, which reports it
// damaged.
bool reads_as_session_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[kSessionHeaderBytes];
  if (!in.read(head, sizeof head)) return false;
  return std::memchr(head, 0, sizeof head) != nullptr;
}

// A session data file's first script that is not an automatic session,
// opened from the file made the script library. Null when the file is no
// session data file (`is_session_file` false) or holds no such script.
record_stream* open_session_file_script(const std::string& path, bool* is_session_file) {
  // Only a file that reads as a session data file becomes the library: a
  // text script is never taken for one.
  *is_session_file =
      reads_as_session_file(path) && open_session_data_file(path, SessionAccess::kRead) != nullptr;
  if (!*is_session_file || !open_script_library(path, true)) return nullptr;
  SessionDataFile* file = script_library_session_file();
  for (int16_t n = 0; n < session_entry_count(file); ++n) {
    const int16_t entry = session_entry_by_number(file, n);
    if ((get_session_entry_flags(file, entry) & kSessionEntryAutomatic) == 0)
      return open_record_stream(ScriptLibraryKind::kSessionFile, entry,
                                PlaybackKind::kLibraryScript);
  }
  return nullptr;
}

// Why the text script could not be imported: the file that cannot be read,
// or the line and the parse error's text with what the line held.
Status script_import_status(const std::string& path) {
  const ScriptImportError& e = last_script_import_error();
  if (e.code == 0) {
    // A file that reads and still gives no script failed for no reason of
    // its own: the general code.
    Status s = readable_file_status(path);
    if (s.ok()) s = Status::keyed("Error Messages", "File could not be opened");
    s.detail.clear();
    return s;
  }
  std::string detail = e.parameter2;
  if (!e.parameter3.empty()) detail += (detail.empty() ? "" : ", ") + e.parameter3;
  Status s = Status::table_message(kScriptTextErrorMessages, e.code, kVXErrGeneral, detail);
  s.line = e.line;
  return s;
}

// Imports the text script (or opens the script of a session data file) and
// starts playing it, one record per idle event. False (with the reason on
// stderr) when the script cannot be read or converted, or the playback
// cannot begin.
bool start_script(const std::string& path, const std::string& home) {
  // Without a user to ask, played records read and write files only below
  // the working folder and the home folder given.
  std::vector<std::string> folders;
  std::error_code ec;
  const std::filesystem::path working = std::filesystem::current_path(ec);
  if (!ec) folders.push_back(working.string());
  if (!home.empty()) folders.push_back(home);
  set_script_file_folders(folders);
  bool is_session_file = false;
  if (record_stream* stored = open_session_file_script(path, &is_session_file)) {
    if (start_interactive_playback(stored)) return true;
    std::fprintf(stderr, "brushwerk: the script '%s' cannot be played\n", path.c_str());
    return false;
  }
  if (is_session_file) {
    std::fprintf(stderr, "brushwerk: the session file '%s' holds no script to play\n",
                 path.c_str());
    return false;
  }
  record_stream* records = create_record_stream(StreamMedium::kMemory);
  if (records == nullptr) {
    std::fprintf(stderr, "brushwerk: no memory for the script '%s'\n", path.c_str());
    return false;
  }
  const bool imported = import_text_script(records, path);
  finish_record_stream(records);
  std::vector<uint8_t> bytes = record_stream_bytes(records);
  close_record_stream(records);
  delete records;
  if (!imported) {
    std::fprintf(stderr, "%s\n",
                 status_line("brushwerk", path, script_import_status(path)).c_str());
    return false;
  }
  run_state().script_from_text = true;
  if (!start_interactive_playback(open_memory_record_stream(std::move(bytes)))) {
    std::fprintf(stderr, "brushwerk: the script '%s' cannot be played\n", path.c_str());
    return false;
  }
  return true;
}

// "WIDTHxHEIGHT", each a whole number from 1 to 16384.
bool parse_screen_size(const std::string& text, int32_t* width, int32_t* height) {
  constexpr int32_t kLargest = 16384;
  int32_t w = 0, h = 0;
  size_t i = 0;
  auto number = [&](int32_t* out) {
    const size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && *out <= kLargest)
      *out = *out * 10 + (text[i++] - '0');
    return i > first && *out >= 1 && *out <= kLargest;
  };
  if (!number(&w) || i >= text.size() || text[i++] != 'x' || !number(&h) || i != text.size())
    return false;
  *width = w;
  *height = h;
  return true;
}

// The script harness over the folder's scripts; the exit status. The
// harness logs what the scripts alert; what failed is told on stderr.
int run_script_tests(const RunnerOptions& options, const std::string& home) {
  const std::string& folder = options.script_test_folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "brushwerk: %s: no such folder\n", folder.c_str());
    return kExitScriptTest;
  }
  std::vector<std::string> folders{folder};
  const std::filesystem::path working = std::filesystem::current_path(ec);
  if (!ec) folders.push_back(working.string());
  if (!home.empty()) folders.push_back(home);
  set_script_file_folders(folders);
  const std::string results = script_test_folder();
  CScriptRegressionTest tests(folder, results);
  // On a terminal the batch's progress goes to stderr; Control-C cancels
  // it between two scripts.
  tests.showProgress = true;
  struct sigaction intr {
  }, old_intr{};
  intr.sa_handler = &on_interrupt;
  sigaction(SIGINT, &intr, &old_intr);
  bool ok = false;
  if (options.script_test == "baseline")
    ok = tests.GenerateBaseline(options.regression);
  else if (options.script_test == "compare")
    ok = tests.CompareToBaseline(options.regression);
  else
    ok = tests.RunCurrent(options.regression);
  sigaction(SIGINT, &old_intr, nullptr);
  if (!tests.last_message().empty()) std::printf("%s\n", tests.last_message().c_str());
  if (!ok) {
    std::fprintf(stderr,
                 "brushwerk: %s: a script did not play to its end or its results could not be "
                 "written in '%s'\n",
                 folder.c_str(), results.c_str());
    return kExitScriptTest;
  }
  std::printf("script tests: %zu scripts, results in %s\n", tests.item_count(), results.c_str());
  return kExitSuccess;
}

}  // namespace

const char* runner_usage() {
  return "usage: brushwerk [--headless] [--configuration essentials|full] [--home DIR]\n"
         "                 [--alert-log PATH] [--feature KEY]...\n"
         "                 [--trace-startup] [--script FILE] [--quit-when-idle]\n"
         "                 [--screen WIDTHxHEIGHT] [--screenshot PNG] [--trace-input]\n"
         "                 [--soft-cursor]\n"
         "                 [--script-test baseline|compare|current\n"
         "                  --script-test-folder DIR [--regression]] [FILE...]\n"
         "       (without --headless the desktop is shown on the X display DISPLAY names)\n"
         "       (without --configuration BRUSHWERK_CONFIGURATION names it; the default\n"
         "       is full)\n"
         "       (FILE of --script: a text script, or a session data file whose first\n"
         "       script that is not an automatic session is played)\n"
         "       brushwerk --version | --help\n";
}

bool parse_runner_options(const std::vector<std::string>& args, RunnerOptions* options,
                          std::string* error) {
  *options = RunnerOptions{};
  namespace qb = Quarn::Brushwerk;
  const auto configuration = [&](const std::string& name, const std::string& from) {
    if (qb::configuration_from_name(name, &options->configuration)) return true;
    *error = from + " needs essentials or full, not '" + name + "'";
    return false;
  };
  bool configuration_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "option '" + a + "' needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (a == "--headless") {
      options->headless = true;
    } else if (a == "--trace-startup") {
      options->trace_startup = true;
    } else if (a == "--trace-input") {
      options->trace_input = true;
    } else if (a == "--soft-cursor") {
      options->soft_cursor = true;
    } else if (a == "--quit-when-idle") {
      options->quit_when_idle = true;
    } else if (a == "--version") {
      options->version = true;
    } else if (a == "--help") {
      options->help = true;
    } else if (a == "--home") {
      if (!value(&options->home)) return false;
    } else if (a == "--alert-log") {
      if (!value(&options->alert_log)) return false;
    } else if (a == "--script") {
      if (!value(&options->script)) return false;
    } else if (a == "--screenshot") {
      if (!value(&options->screenshot)) return false;
    } else if (a == "--script-test") {
      if (!value(&options->script_test)) return false;
      if (options->script_test != "baseline" && options->script_test != "compare" &&
          options->script_test != "current") {
        *error = "option '--script-test' needs baseline, compare or current, not '" +
                 options->script_test + "'";
        return false;
      }
    } else if (a == "--script-test-folder") {
      if (!value(&options->script_test_folder)) return false;
    } else if (a == "--regression") {
      options->regression = true;
    } else if (a == "--screen") {
      std::string size;
      if (!value(&size)) return false;
      if (!parse_screen_size(size, &options->screen_width, &options->screen_height)) {
        *error = "option '--screen' needs WIDTHxHEIGHT (1 to 16384 each), not '" + size + "'";
        return false;
      }
    } else if (a == "--configuration") {
      std::string name;
      if (!value(&name) || !configuration(name, "option '--configuration'")) return false;
      configuration_given = true;
    } else if (a == "--feature") {
      std::string key;
      if (!value(&key)) return false;
      options->features.push_back(key);
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "'";
      return false;
    } else {
      options->files.push_back(a);
    }
  }
  if (const char* named = std::getenv("BRUSHWERK_CONFIGURATION");
      !configuration_given && named != nullptr && !configuration(named, "BRUSHWERK_CONFIGURATION"))
    return false;
  if (options->script_test.empty() != options->script_test_folder.empty()) {
    *error = "options '--script-test' and '--script-test-folder' go together";
    return false;
  }
  if (options->regression && options->script_test.empty()) {
    *error = "option '--regression' needs '--script-test'";
    return false;
  }
  return true;
}

bool alerts_logged_unshown(const RunnerOptions& options) {
  // A run nobody answers logs its alerts: without a display (headless, and
  // no driver shows its desktop), or one that quits by itself or compares
  // scripts unattended, where a question on the desktop would wait for
  // ever.
  const bool no_display = options.headless && pf::CurrentDisplayDriver() == nullptr;
  return no_display || options.quit_when_idle || !options.script_test.empty();
}

namespace {

// The dialogs a desktop run shows and someone answers, the file dialogs
// and the colour picker among them.
void show_dialogs_on_desktop(bool on) {
  pf::SetModalDialogRunner(on ? &pf::run_desktop_modal_dialog : nullptr);
  pf::SetFileDialog(on ? &run_desktop_navigation_dialog : nullptr);
  pf::SetColorPicker(on ? &pf::run_desktop_color_picker : nullptr);
}

}  // namespace

int run_application(const RunnerOptions& options) {
  // Before anything asks a switch. A run in this process before this one
  // may have built the set from another configuration.
  if (!Quarn::Brushwerk::choose_configuration_for_run(options.configuration)) {
    replace_feature_set(nullptr);
    Quarn::Brushwerk::choose_configuration_for_run(options.configuration);
  }
  pf::SetSoftCursor(options.soft_cursor);
  // Drag outlines show on the desktop picture, on the X display and in a
  // headless run's screenshots alike.
  pf::SetOutlineOverlay(&pf::DesktopOutlineOverlay());
  if (options.screen_width > 0)
    pf::SetHeadlessScreen({0, 0, options.screen_width, options.screen_height}, 0);
  std::string error;
  // A headless run whose desktop a driver shows (one installed by the
  // caller) asks its questions there, as a run on the X display does.
  const bool headless_desktop = options.headless && pf::CurrentDisplayDriver() != nullptr;
  if (headless_desktop) {
    pf::SetAlertRunner(&pf::run_desktop_alert);
    if (!alerts_logged_unshown(options)) show_dialogs_on_desktop(true);
  }
  if (!options.headless) {
#if BW_HAVE_X11
    pf::x11::X11DisplayOptions display;
    display.width = options.screen_width;
    display.height = options.screen_height;
    const char* no_shm = std::getenv("BRUSHWERK_X11_NO_SHM");
    display.use_shm = no_shm == nullptr || std::strcmp(no_shm, "1") != 0;
    if (options.trace_input) display.trace_input = &print_input_line;
    if (!pf::x11::open_x11_display(display, &error)) {
      std::fprintf(stderr, "brushwerk: %s; run it with --headless\n", error.c_str());
      return kExitUsage;
    }
    pf::SetAlertRunner(&pf::run_desktop_alert);
    // A run nobody answers keeps its dialogs unshown (they answer as
    // unavailable), as it logs its alerts.
    if (!alerts_logged_unshown(options)) show_dialogs_on_desktop(true);
#else
    std::fprintf(stderr,
                 "brushwerk: this build has no display back end; run it with --headless\n%s",
                 runner_usage());
    return kExitUsage;
#endif
  }
  if (!options.home.empty() && !use_home(options.home, &error)) {
    std::fprintf(stderr, "brushwerk: %s\n", error.c_str());
    if (headless_desktop || !options.headless) {
      pf::SetAlertRunner(nullptr);
      show_dialogs_on_desktop(false);
    }
#if BW_HAVE_X11
    pf::x11::close_x11_display();
#endif
    return kExitUsage;
  }
  // A crash of this run leaves its report for the next start to offer.
  if (options.capture_crashes &&
      !pf::InstallCrashLog(pf::CrashLogFolder(), kCrashLogApplicationName))
    std::fprintf(stderr, "brushwerk: crash reports cannot be kept in %s\n",
                 pf::CrashLogFolder().c_str());
  for (const std::string& key : options.features) Quarn::Brushwerk::enable_feature_for_run(key);
  set_startup_trace(options.trace_startup ? &print_trace_line : nullptr);
  set_startup_alert_log(alerts_logged_unshown(options), options.alert_log);

  // The OpenMP runtime first: the thread count is fixed from here on.
  (void)omp_get_max_threads();
  if (IsFeatureEnabled("FullScreenMode")) bw::platform::SetSystemUIMode(4, 0);
  InstallResourceFlippers();
  int status = kExitSuccess;
  // No progress is shown while the application starts; afterwards it goes
  // to stderr as one line rewritten in place, for someone watching a
  // terminal only: a run whose output is kept prints its errors and summary
  // alone.
  set_progress_suppressed(true);
  const bool toolbox = InitToolbox();
  if (toolbox) StartCocoa(IsFeatureEnabled("FullScreenMode"));
  const bool started = toolbox && StartApplication();
  set_progress_suppressed(false);
  set_progress_terminal(stderr);
  if (!toolbox) {
    status = kExitStartupBase;
  } else if (!started) {
    const StartupReport& report = startup_report();
    status = kExitStartupBase + (report.failure_code > 0 ? report.failure_code : 0);
  } else {
    // A run that shows nothing keeps only its recent tiles in memory and
    // the rest in the scratch file, as a conversion does: no window or
    // display cache reads the pictures back, every tile comes back exact,
    // and the store still grows rather than lose a tile or free undo
    // history when the file cannot take one.
    if (options.headless && pf::CurrentDisplayDriver() == nullptr)
      SetTileResidentLimit(kBatchResidentTiles);
    // The documents named on the command line arrive as one open-documents
    // event (as launch documents); a file that cannot be read is reported.
    const int32_t not_opened_before = apple_event_shell_state().documents_not_opened;
    const int32_t damaged_before = file_command_state().documents_damaged;
    if (!options.files.empty()) {
      pf::AppleEvent open;
      open.event_class = kCoreClass;
      open.event_id = kOpenDocumentsEvent;
      pf::AEPutParamDesc(&open, pf::kAEDirectObject, pf::MakeFileListDesc(options.files));
      pf::AEDispatch(open, nullptr);
    }
    run_state() = RunState{};
    run_state().screenshot = options.screenshot;
    // The screenshot shows the pictures as the script left them: a wet
    // watercolour layer's water spreading in the idle pass that writes it
    // (or in a pass before it, while events were still pending) would show
    // a step no file of the run holds, or not, as the clock fell.
    loop_globals().hold_idle_painting = !options.screenshot.empty();
    // A document named that cannot be opened, or only in part, ends the
    // run before any script could write a file; the open told why.
    if (apple_event_shell_state().documents_not_opened != not_opened_before ||
        file_command_state().documents_damaged != damaged_before)
      status = kExitNotOpened;
    else if (!options.script.empty() && !start_script(options.script, options.home))
      status = kExitScript;
    else if (!options.script.empty())
      run_state().trace_script_end = options.trace_startup;
  }
  const bool script_tests = status == kExitSuccess && !options.script_test.empty();
  if (script_tests) status = run_script_tests(options, options.home);
  if (status == kExitSuccess && !script_tests) {
    run_state().quit_when_idle = options.quit_when_idle;
    run_state().refused_quit_keeps_running = !options.headless && !alerts_logged_unshown(options);
    g_terminate_requested = 0;
    g_stopped_by = 0;
    clear_playback_stop_request();
    struct sigaction term {
    }, intr{}, old_term{}, old_intr{};
    term.sa_handler = &on_terminate;
    intr.sa_handler = &on_interrupt_playing;
    sigaction(SIGTERM, &term, &old_term);
    sigaction(SIGINT, &intr, &old_intr);
    set_loop_idle_hook(&runner_idle);
    set_high_level_event_handler(&runner_high_level);
    if (options.trace_startup) print_trace_line("event loop");
    // A quit of an earlier run in this process does not end this one.
    loop_globals().quit_flag = loop_globals().quit_in_progress = false;
    RunEventLoop(true);
    loop_globals().hold_idle_painting = false;
    set_loop_idle_hook(nullptr);
    set_high_level_event_handler(nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGINT, &old_intr, nullptr);
    if (run_state().quit_refused) status = kExitQuitRefused;
    if (run_state().screenshot_failed && status == kExitSuccess) status = kExitScreenshot;
    // A quit while the script still plays ends it unfinished.
    if (script_is_playing() || player_state().script_paused != 0) {
      stop_playback();
      player_state().playback_failed = 1;
    }
    if (!options.script.empty() && status == kExitSuccess && player_state().playback_failed != 0) {
      const Status& why = player_state().failure;
      const int32_t line = run_state().script_from_text && player_state().failure_position >= 0
                               ? imported_script_line_at(player_state().failure_position)
                               : 0;
      std::string reason = why.ok() ? std::string() : ": " + status_text(why);
      if (g_stopped_by != 0) reason += g_stopped_by == SIGINT ? ": SIGINT" : ": SIGTERM";
      std::fprintf(stderr, "brushwerk: %s%s: the script stopped before its end%s\n",
                   options.script.c_str(), line > 0 ? (":" + std::to_string(line)).c_str() : "",
                   reason.c_str());
      status = kExitScript;
    }
  }
  // A termination the window system asked for ends through the delegate,
  // whose termination step is this same teardown.
  if (application_delegate().quit_confirmed())
    application_delegate().applicationWillTerminate();
  else
    end_application(false);
  close_backdrop_window();
  SetTileResidentLimit(UINT32_MAX);
  set_progress_terminal(nullptr);
  if (headless_desktop) {
    pf::SetAlertRunner(nullptr);
    show_dialogs_on_desktop(false);
  }
#if BW_HAVE_X11
  if (pf::x11::x11_display_open()) {
    const pf::x11::X11DisplayCounts x = pf::x11::x11_display_counts();
    if (options.trace_startup)
      print_trace_line("x11 display: " + std::string(x.shm ? "MIT-SHM" : "XPutImage") +
                       (x.xinput2 ? ", XInput2" : ", core pointer") + "; frames " +
                       std::to_string(x.presents) + ", rectangles " + std::to_string(x.rectangles) +
                       "; X errors " + std::to_string(x.x_errors));
    pf::SetAlertRunner(nullptr);
    show_dialogs_on_desktop(false);
    pf::x11::close_x11_display();
  }
#endif

  const StartupReport& report = startup_report();
  std::printf(
      "brushwerk: phases run %d, skipped %d; documents opened %d, saved %d; alerts logged %d%s\n",
      report.ran, report.skipped, bw::fileio::document_files_state().documents_opened,
      bw::fileio::document_files_state().documents_saved, int32_t(alert_log_line_count()),
      alert_log_write_failed() ? " (warning: the alert log could not be written)" : "");
  return status;
}

void delete_files_outliving_run() {
  close_temp_file(GetTileManager());
  bw::fileio::delete_temporary_files();
  remove_print_files_at_exit();
}

void end_process_after_run(const RunnerOptions& options, int status) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)options;
  (void)status;
#else
  if (!options.headless) return;
  delete_files_outliving_run();
  std::fflush(nullptr);
  ::_exit(status);
#endif
}
