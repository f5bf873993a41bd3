// Program start and end: the toolbox set-up, the fixed sequence of start-up
// phases and the ordered teardown.
//
// Start-up is one table of phases run in order, each calling one entry point
// of the area that owns it; phase 0 is the wiring root. A phase whose owner
// is not built yet stays in the table and is reported as skipped, never as
// run. A phase that fails ends start-up at once: most show the start-up
// failure message of their code (numbered table 9876), a few end it
// silently because their callee reports its own error. Whatever happened,
// the teardown table runs completely afterwards, and every teardown
// tolerates a phase that never ran. Start-up, loop and teardown may run
// more than once in one process (tests do).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/palettes/PaletteWindows.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/startup_steps.h"
#include "rip/LongRects.h"

class TVXTablet;

// Failure codes of the start-up phases (the message numbers of table 9876).
// kStartupSilentFailure: the phase reported its own error, start-up ends
// without a message here.
inline constexpr int16_t kStartupSilentFailure = bw::startup::kSilentFailure;

enum class PhaseOutcome : uint8_t { ran, skipped, failed };

// One line per phase and teardown as they run ("phase 16 failed (code 3):
// layer work buffers"). Null: no trace.
using StartupTraceSink = void (*)(const std::string& line);
void set_startup_trace(StartupTraceSink sink);

// The shell's process-wide start-up state.
struct ShellGlobals {
  ResFileRefNum app_res_file = -1;
  ResFileRefNum interface_res_file = -1;
  ProcessSerialNumber app_process{};
  IntRect desk_bounds{};  // the desktop, inset by 4 once start-up has run
  IntRect drag_limit_rect{};
  // The first pattern of 'PAT#' 1; null when the resource is missing.
  const uint8_t* system_patterns = nullptr;
  WindowFrameWidths document_frame{};
  int16_t palette_gap_h = 0, palette_gap_v = 0;
  int16_t scroll_bar_size_h = 0, scroll_bar_size_v = 0;
  std::string application_folder;
  TVXTablet* tablet = nullptr;
  bool tablet_present = false;
};
ShellGlobals& shell_globals();

// The toolbox and the early globals. False when the system is too old (the
// numbered alert 637 has been shown): the caller ends the process.
bool InitToolbox();

// The window frame widths as the headless windows give them.
void measure_window_frames();

// Creates the tablet object. No tablet is not fatal: the result is whether
// one was found (tablet_present).
bool open_tablet();
void close_tablet();

// How the alert service is to report once phase 0 has installed it: logged
// instead of shown (`silent`), to `log_path` (empty: the default place).
void set_startup_alert_log(bool silent, const std::string& log_path);

// Runs phase 0 (the wiring root) and phases 1..62; false when a phase
// failed (its message, if any, has been shown).
bool StartApplication();

// The counts and the failure of the last StartApplication.
struct StartupReport {
  int32_t ran = 0;
  int32_t skipped = 0;
  int16_t failed_phase = 0;  // 0: none
  int16_t failure_code = 0;  // kStartupSilentFailure for a silent phase
};
const StartupReport& startup_report();

// The raster library's error procedure: hands the alert of "Str#|1_<n>" to
// the main event loop (TileFileError.h).
void show_raster_error(int16_t error);

// The teardowns, 1..kTeardownCount in order; each tolerates a singleton never
// made.
void ShutdownApplication();
// The pop-up window's host object (made by start-up).
struct window_object;
window_object& popup_host_object();

// Disposes of the loop regions when asked, then ShutdownApplication.
void end_application(bool dispose_loop_regions);

// One row of the phase table: the phase's number, the area that owns it
// (its bw_area name) and the phase as that area defines it, or, while the
// owner has no code for it, the row's own trace text, failure code and what
// it waits for. Where the owner area has code already but not this part,
// `piece` names the source file (from the top of the tree) that will hold
// it.
struct StartupPhaseRow {
  int16_t number;
  const char* owner;
  const bw::startup::Phase* phase;
  const char* what;
  int16_t failure_code;
  const char* waiting_for;
  const char* piece;
};
struct StartupTeardownRow {
  int16_t number;
  const char* owner;
  const bw::startup::Teardown* teardown;
  const char* what;
  const char* waiting_for;
  const char* piece;
};
// The two tables in the order they run.
std::span<const StartupPhaseRow> startup_phase_rows();
std::span<const StartupTeardownRow> startup_teardown_rows();

// Number of phases and teardowns in the tables.
inline constexpr int16_t kStartupPhaseCount = 62;
inline constexpr int16_t kTeardownCount = 35;

// Tests: phase `phase` fails instead of running (0: none).
void fail_startup_phase_for_tests(int16_t phase);
// Tests: the start-up state back to its start values.
void reset_startup_for_tests();
