#include "app/shell/Startup.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushEngineStartup.h"
#include "BrushEngine/host/EngineHost.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/databinding/AutomaticDataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/ScriptTextReaders.h"
#include "app/document/undo/UndoSpaceHandler.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/shell/AppleEventHandlers.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/ContentsManager.h"
#include "app/shell/EventLoop.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/MenuBars.h"
#include "app/shell/ShellDataSources.h"
#include "app/shell/TileFileError.h"
#include "app/shell/WindowList.h"
#include "app/shell/wiring.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeLibrary.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFolders.h"
#include "foundation/VXTablet.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "platform/window.h"
#include "rip/CubicWeightTable.h"
#include "rip/Pigments.h"
#include "rip/RIPGlobals.h"
#include "rip/ShapeScratchBuffer.h"
#include "rip/Tiles.h"

namespace {

// The numbered table of the start-up failure messages.
constexpr int16_t kStartupFailureTable = 9876;

struct StartupState {
  ShellGlobals globals;
  StartupReport report;
  StartupTraceSink trace = nullptr;
  int16_t failing_phase = 0;
  bool silent_alerts = false;
  std::string alert_log_path;
  bw::platform::Handle patterns;
  WorkspaceResetMode reset_mode = kResetNone;
};

StartupState& state() {
  static StartupState s;
  return s;
}

void trace(const std::string& line) {
  if (state().trace != nullptr) state().trace(line);
}

void show_startup_failure(int16_t code) {
  show_table_message(kStartupFailureTable, code, nullptr);
}

// ---- Phases ------------------------------------------------------------------

// A phase: its number, what it does, its failure code (0: cannot fail),
// and its entry point, or null with the area it waits for.
struct Phase {
  int16_t number;
  const char* what;
  int16_t failure_code;
  bool (*run)();
  const char* waiting_for;
};

constexpr int16_t kSilent = kStartupSilentFailure;

bool phase_wet_random_table() {
  init_watercolor_random_buffer(kWaterColorRandomCount);
  return true;
}

// The engine's host tables were built by its wiring (phase 0); they point at
// the store, which learns the application's resource file here.
bool phase_engine_resource_files() {
  engine_host_store().app_resource_file = shell_globals().app_res_file;
  return true;
}

bool phase_reset_question() {
  state().reset_mode = AskWorkspaceReset();
  return true;
}

// The looks library the user chose, else the default one in the user's
// content folder. Without one the look commands do nothing: not a reason
// to stop the start.
void open_startup_looks_library() {
  std::string path;
  default_looks_library_path(&path);
  open_looks_library_at_startup(path);
}

// With scripting on, the script library is the session data file in the
// user's content folder (made when missing). Without it nothing is opened.
void open_startup_script_library() {
  if (!IsFeatureEnabled("Scripting")) return;
  ContentsManager& manager = GetContentsManager();
  try {
    manager.GetSessionFile().Open(ContentFolders::GetContentPath(kContentSessionFile, 0),
                                  kContentsOpenUserCopy);
  } catch (const char*) {
    // The item was never set up: no library, no sessions.
  }
}

// The interface resource file is not open yet: its number is -1 here.
bool phase_content_folders() {
  if (GetContentsManager().SetUpFolders(shell_globals().interface_res_file, state().reset_mode) !=
      0)
    return false;
  // The user's brushes folder, into which the brush libraries mirror their
  // categories, is there from the first run on.
  std::string brushes;
  if (brush_library_root_path(&brushes, kUserLocation)) bw::platform::MakeDirs(brushes);
  open_startup_looks_library();
  open_startup_script_library();
  return true;
}

// Every file dialog starts in the Documents folder; the older navigation
// dialogs in the content folder of their own.
bool phase_dialog_folders() {
  std::string legacy;
  TVXStringUTF8 folder;
  if (IsFeatureEnabled("LegacyNavigationUI") &&
      GetContentFolders().GetFolderPath(kFolderContentRoot, folder) &&
      folder.UTF8CString() != nullptr)
    legacy = folder.UTF8CString();
  bw::fileio::init_saved_sf_state(bw::fileio::get_saved_sf_state(), legacy);
  return true;
}

bool phase_use_interface_file() {
  if (shell_globals().interface_res_file != -1) UseResFile(shell_globals().interface_res_file);
  return true;
}

bool phase_layer_work_buffers() {
  return alloc_composite_buffers() != 0;
}

bool phase_load_data_sources() {
  Quarn::Brushwerk::DataBinding::LoadAllDataSources(
      Quarn::Brushwerk::DataBinding::GetDataSourceCollection());
  return true;
}

bool phase_application_event_handler() {
  Quarn::Brushwerk::Shell::install_application_event_handler();
  return true;
}

// The menu data are read here until the workspace loader reads them; a
// partial read still builds what was read, and the phase reports it.
bool phase_menu_bars() {
  return Quarn::Brushwerk::Shell::build_menus_at_startup();
}

bool phase_front_process() {
  SetFrontProcess(&shell_globals().app_process);
  return true;
}

bool phase_raster_procs() {
  SetTileSpaceHandler(&PurgeOldestUndoEntry);
  SetTileFileErrorHandler(&ShowTileFileError);
  return true;
}

bool phase_thread_pixmaps() {
  return init_thread_pixmaps();
}

bool phase_brush_engine() {
  // The engine, and the captured stroke's point list that recording,
  // playback and saved strokes fill.
  return Quarn::Brushwerk::Tools::start_stroke_services();
}

// The script engine's tables were made while the scripts area was wired;
// here start-up makes sure of them (and of the scanner's character classes)
// before anything is recorded or played.
bool phase_script_engine() {
  (void)script_char_classes();
  return script_engine_ready() || InitScriptEngine();
}

bool phase_raster_library() {
  return StartRasterLibrary();
}

// 'PAT#' 1 may be missing from the application's resources: the patterns
// are then absent (null) and their users check, instead of reading through
// a null handle.
bool phase_loop_regions_and_patterns() {
  ShellGlobals& g = shell_globals();
  make_loop_regions();
  state().patterns = GetResource(0x50415423 /* 'PAT#' */, 1);
  g.system_patterns = nullptr;
  if (state().patterns != nullptr) {
    const auto* data = reinterpret_cast<const uint8_t*>(*state().patterns);
    if (data != nullptr && bw::platform::GetHandleSize(state().patterns) > 2)
      g.system_patterns = data + 2;
  }
  if (g.desk_bounds.right - g.desk_bounds.left > 8 && g.desk_bounds.bottom - g.desk_bounds.top > 8)
    g.desk_bounds = {g.desk_bounds.left + 4, g.desk_bounds.top + 4, g.desk_bounds.right - 4,
                     g.desk_bounds.bottom - 4};
  return true;
}

bool phase_cubic_weights() {
  return build_cubic_weight_table();
}

bool phase_pigment_tables() {
  if (!init_pigment_tables()) return false;
  SetDyeTables(GetRIPGlobals(), pigment_colour_settings->absorption_table,
               pigment_colour_settings->density_table);
  return true;
}

bool phase_blend_buffer() {
  return shape_scratch_buffer_init();
}

// The one pop-up window the drop-down controls share: invisible, frameless,
// hosted by a window object that forwards to the control that opened it.
bool phase_popup_window() {
  bw::platform::WindowRef& window = popup_window();
  if (window == nullptr)
    window = bw::platform::NewWindow({0, 0, 1, 1}, "", false, 1104, true, false, 0);
  bw::platform::SetWindowClass(window, 3);
  window_object& host = popup_host_object();
  if (get_window_object(window) == nullptr) {
    host = window_object{};
    init_window_kind(&host, wk_popup_host);
    host.attach(&host, window);
  }
  return true;
}

bool phase_stroke_input() {
  using namespace Quarn::Brushwerk::Tools;
  StrokeInput& input = get_stroke_input();
  open_tablet();
  set_stroke_input_tablet(shell_globals().tablet);
  rebuild_pressure_table(input);
  return true;
}

// The table, in the order start-up runs it. Later phases use what earlier
// ones made; an owner that lands replaces its null entry point.
const Phase kPhases[] = {
    {1, "wet-media random table", 0, &phase_wet_random_table, nullptr},
    {2, "engine host tables: the resource files", 0, &phase_engine_resource_files, nullptr},
    {3, "workspace reset question", 0, &phase_reset_question, nullptr},
    {4, "content folders", 12, &phase_content_folders, nullptr},
    {5, "interface resource file", 0, nullptr, "string tables"},
    {6, "interface resource file made current", 0, &phase_use_interface_file, nullptr},
    {7, "string substitution", 0, nullptr, "string tables"},
    {8, "splash screen", 0, nullptr, "workspaces"},
    {9, "splash status line", 0, nullptr, "workspaces"},
    {10, "default folders of the file dialogs", 0, &phase_dialog_folders, nullptr},
    {11, "text translation table", 0, nullptr, "foundation text translation"},
    {12, "alert dialog filter", 0, nullptr, "alert service"},
    {13, "colour palette listeners", 0, nullptr, "colour"},
    {14, "legacy palette list", 0, nullptr, "legacy palettes"},
    {15, "legacy text engine and default font", 1, nullptr, "legacy palettes"},
    {16, "layer work buffers", 3, &phase_layer_work_buffers, nullptr},
    {17, "data source values", 0, &phase_load_data_sources, nullptr},
    {18, "workspace content files", 2, nullptr, "workspaces"},
    {19, "events flushed, process to the front", 0, &phase_front_process, nullptr},
    {20, "raster purge and error procedures", 0, &phase_raster_procs, nullptr},
    {21, "document list", 0, nullptr, "File New"},
    {22, "native format codec tables", 5, nullptr, "native document files"},
    {23, "per-thread pixel buffers", 6, &phase_thread_pixmaps, nullptr},
    {24, "frisket machinery", 7, nullptr, "selections"},
    {25, "brush engine", 8, &phase_brush_engine, nullptr},
    {26, "script scanner character classes", 9, &phase_script_engine, nullptr},
    {27, "magic wand defaults", 0, nullptr, "selections"},
    {28, "raster library", kSilent, &phase_raster_library, nullptr},
    {29, "default shape attributes", 0, nullptr, "selections"},
    {30, "second legacy palette list", 0, nullptr, "legacy palettes"},
    {31, "preferences and workspace libraries", kSilent, nullptr, "workspaces"},
    {32, "loop regions, system patterns, desktop bounds", 0, &phase_loop_regions_and_patterns,
     nullptr},
    {33, "menu bars and shortcut tables", 0, &phase_menu_bars, nullptr},
    {34, "application event handler", 0, &phase_application_event_handler, nullptr},
    {35, "resampling weight tables", kSilent, &phase_cubic_weights, nullptr},
    {36, "lighting, print transfer, previews, bridge listeners", 0, nullptr,
     "effects with dialogs"},
    {37, "legacy palette bitmaps", 0, nullptr, "legacy palettes"},
    {38, "legacy palettes", 0, nullptr, "legacy palettes"},
    {39, "pigment tables", kSilent, &phase_pigment_tables, nullptr},
    {40, "raster tables, global allocation tables", 0, nullptr, "classic effects"},
    {41, "sketching interface brush source", 0, nullptr, "views"},
    {42, "Sketch Pad", kSilent, nullptr, "sketchpad"},
    {43, "interface layouts and general initialisers", 0, nullptr, "framework"},
    {44, "plug-ins and the Effects menu", 0, nullptr, "plug-in host"},
    {45, "workspace interface state", kSilent, nullptr, "workspaces"},
    {46, "recent documents menu, splash closed", 0, nullptr, "views"},
    {47, "memory purge", 0, nullptr, "memory manager"},
    {48, "mosaic work buffer", 0, nullptr, "effects with dialogs"},
    {49, "shape work buffers", 10, nullptr, "shapes"},
    {50, "blend buffer", 11, &phase_blend_buffer, nullptr},
    {51, "stroke input, tablet", 0, &phase_stroke_input, nullptr},
    {52, "pop-up window", 0, &phase_popup_window, nullptr},
    {53, "legacy palettes drawn for the welcome screen", 0, nullptr, "legacy palettes"},
    {54, "grid, layout and underpainting controls", 0, nullptr, "workspaces"},
    {55, "auto-painting settings, palettes hidden", 0, nullptr, "auto-painting"},
    {56, "welcome dialog", 0, nullptr, "workspaces"},
    {57, "pending workspace switch", 0, nullptr, "workspaces"},
    {58, "Sketch Pad pages", 0, nullptr, "sketchpad"},
    {59, "crash check", 0, nullptr, "workspaces"},
    {60, "software update bridge", 0, nullptr, "workspaces"},
    {61, "application-loaded broadcast", 0, nullptr, "framework"},
    {62, "documents queued at launch", 0, nullptr, "File New"},
};
static_assert(std::size(kPhases) == size_t(kStartupPhaseCount));

std::string phase_line(const Phase& p, PhaseOutcome outcome) {
  std::string line = "phase " + std::to_string(p.number);
  switch (outcome) {
    case PhaseOutcome::ran:
      line += " ran: ";
      break;
    case PhaseOutcome::skipped:
      line += " skipped: ";
      break;
    case PhaseOutcome::failed:
      line += p.failure_code == kSilent ? std::string(" failed (silent): ")
                                        : " failed (code " + std::to_string(p.failure_code) + "): ";
      break;
  }
  line += p.what;
  if (outcome == PhaseOutcome::skipped) line += std::string(" (waiting for ") + p.waiting_for + ")";
  return line;
}

// ---- Teardowns ---------------------------------------------------------------

struct Teardown {
  int16_t number;
  const char* what;
  void (*run)();
  const char* waiting_for;
};

const Teardown kTeardowns[] = {
    {1, "look library and its formatter",
     [] {
       destroy_look_selectors();
       close_looks_library();
     },
     nullptr},
    {2, "brush category selector", nullptr, "brush library"},
    {3, "variant selector", nullptr, "brush library"},
    {4, "gradient library selector", nullptr, "art-material libraries"},
    {5, "paper library selector", nullptr, "art-material libraries"},
    {6, "pattern library selector", nullptr, "art-material libraries"},
    {7, "nozzle library selector", nullptr, "art-material libraries"},
    {8, "weave library", nullptr, "art-material libraries"},
    {9, "thumbnail list settings", nullptr, "legacy palettes"},
    {10, "brush library manager", nullptr, "brush library"},
    {11, "random table", &free_watercolor_random_buffer, nullptr},
    {12, "paper library", nullptr, "art-material libraries"},
    {13, "file dialog default locations", nullptr, "views"},
    {14, "open/save state", &bw::fileio::destroy_saved_sf_state, nullptr},
    {15, "menu model menus", &Quarn::Brushwerk::Shell::dispose_menu_bars, nullptr},
    {16, "workspace manager", nullptr, "workspaces"},
    {17, "string substitution", nullptr, "string tables"},
    {18, "stroke input", &Quarn::Brushwerk::Tools::destroy_stroke_input, nullptr},
    {19, "framework palette states", nullptr, "views"},
    {20, "e-mail dialog data", nullptr, "views"},
    {21, "object factory", nullptr, "framework"},
    {22, "string tables", nullptr, "string tables"},
    {23, "Sketch Pad book", nullptr, "sketchpad"},
    {24, "data-source declarations", &Quarn::Brushwerk::DataBinding::DestroyAutomaticDataSourceSet,
     nullptr},
    {25, "data-source collection",
     [] {
       namespace db = Quarn::Brushwerk::DataBinding;
       destroy_shell_data_sources();
       if (db::DataSourceRegistry* r = db::ExistingDataSourceCollection())
         db::DestroyDataSourceCollection(r);
     },
     nullptr},
    {26, "applied-texture previews", nullptr, "image formats"},
    {27, "brush previews", nullptr, "views"},
    {28, "sketching interface layer panel", nullptr, "views"},
    {29, "auto-painting behaviour", nullptr, "auto-painting"},
    {30, "underpainting behaviour", nullptr, "auto-painting"},
    {31, "underpainting interface", nullptr, "auto-painting"},
    {32, "contents manager", &DestroyContentsManager, nullptr},
};
static_assert(std::size(kTeardowns) == size_t(kTeardownCount));

// Tile-store errors wait here for the main loop: the tile store reports
// them from painting threads while it holds its own sections.
struct PendingRasterErrors {
  std::mutex lock;
  std::vector<int16_t> errors;
};
PendingRasterErrors& pending_raster_errors() {
  static PendingRasterErrors pending;
  return pending;
}

}  // namespace

window_object& popup_host_object() {
  static window_object host;
  return host;
}

ShellGlobals& shell_globals() {
  return state().globals;
}

void set_startup_alert_log(bool silent, const std::string& log_path) {
  state().silent_alerts = silent;
  state().alert_log_path = log_path;
}

void set_startup_trace(StartupTraceSink sink) {
  state().trace = sink;
}

const StartupReport& startup_report() {
  return state().report;
}

void measure_window_frames() {
  // Headless windows have no decorations to measure: the fall-back widths.
  ShellGlobals& g = shell_globals();
  g.floating_frame = {16, 0, 0, 0};
  g.document_frame = {int16_t(IsFeatureEnabled("NoMenuBar") ? 0 : 22), 0, 0, 0};
  g.palette_gap_h = g.palette_gap_v = 1;
  g.scroll_bar_size_h = g.scroll_bar_size_v = 15;
}

bool InitToolbox() {
  ShellGlobals& g = shell_globals();
  int32_t version = 0;
  if (bw::platform::Gestalt(bw::platform::kGestaltSystemVersion, &version) != 0) version = 0;
  if (version < 0x1040) {
    show_alert(637);
    std::fprintf(stderr, "brushwerk: this system is too old\n");
    return false;
  }
  GetCurrentProcess(&g.app_process);
  const bw::platform::RegionRect desk = bw::platform::DesktopBounds();
  g.desk_bounds = {desk.left, desk.top, desk.right, desk.bottom};
  measure_window_frames();
  // The application's own resources: the compiled resource file shipped
  // beside the other resources.
  const std::string rsrc = bw::platform::ResourcesDir() + "/Brushwerk.rsrc";
  g.app_res_file = OpenResourceFileForPath(TVXStringUTF8(rsrc.c_str()), false, true, false);
  if (g.app_res_file != -1) UseResFile(g.app_res_file);
  for (int i = 0; i < 30; ++i) bw::platform::MoreMasters();
  for (int i = 0; i < 3; ++i) bw::platform::EventAvail(0xFFFF);
  TVXStringUTF8 folder;
  if (GetApplicationPath(folder, false) == kVXNoErr && folder.UTF8CString() != nullptr)
    g.application_folder = folder.UTF8CString();
  g.drag_limit_rect = {-32000, -32000, 32000, 32000};
  InstallAppleEventHandlers();
  return true;
}

bool open_tablet() {
  ShellGlobals& g = shell_globals();
  g.tablet_present = false;
  if (g.tablet == nullptr) {
    // No tablet is not fatal here: painting goes on with the mouse.
    try {
      g.tablet = CreateTablet();
    } catch (const std::bad_alloc&) {
      g.tablet = nullptr;
    }
  }
  g.tablet_present = g.tablet != nullptr && g.tablet->HandlerInstalled();
  return g.tablet_present;
}

void close_tablet() {
  ShellGlobals& g = shell_globals();
  Quarn::Brushwerk::Tools::set_stroke_input_tablet(nullptr);
  delete g.tablet;
  g.tablet = nullptr;
  g.tablet_present = false;
}

bool StartApplication() {
  StartupState& s = state();
  s.report = StartupReport{};
  s.reset_mode = kResetNone;
  wire_application();
  create_shell_data_sources();
  if (s.silent_alerts) set_silent_mode(true);
  if (!s.alert_log_path.empty()) set_alert_log_path(s.alert_log_path);
  trace("phase 0 ran: wiring, shell data sources");
  // What the wiring left for owners whose code is not built yet.
  trace(bw::seams::waiting_summary());
  for (const Phase& p : kPhases) {
    PhaseOutcome outcome;
    if (p.number == s.failing_phase)
      outcome = PhaseOutcome::failed;
    else if (p.run == nullptr)
      outcome = PhaseOutcome::skipped;
    else
      outcome = p.run() || p.failure_code == 0 ? PhaseOutcome::ran : PhaseOutcome::failed;
    trace(phase_line(p, outcome));
    if (outcome == PhaseOutcome::skipped) {
      ++s.report.skipped;
      continue;
    }
    if (outcome == PhaseOutcome::ran) {
      ++s.report.ran;
      continue;
    }
    s.report.failed_phase = p.number;
    s.report.failure_code = p.failure_code;
    // Phase 18 shows its own message (code 2); the silent ones show none.
    if (p.failure_code > 0) show_startup_failure(p.failure_code);
    return false;
  }
  // The automatic session records the run from here to the quit, the
  // sessions older than the retention period gone first.
  if (IsFeatureEnabled("Scripting"))
    begin_automatic_sessions(general_preferences().i16(gp::kScriptDays));
  return true;
}

void show_raster_error(int16_t error) {
  ShowTileFileError(error);
}

void ShutdownApplication() {
  // A run that ends without quitting ends its recordings here, before the
  // content items go.
  if (recording_running()) stop_script();
  for (const Teardown& t : kTeardowns) {
    const bool run = t.run != nullptr;
    if (run) t.run();
    std::string line = "teardown " + std::to_string(t.number) + (run ? " ran: " : " skipped: ");
    line += t.what;
    if (!run) line += std::string(" (waiting for ") + t.waiting_for + ")";
    trace(line);
  }
  // What start-up made outside the table's singletons.
  free_thread_scratch();
  free_composite_buffers();
  // The pop-up window goes with the windows.
  window_object& host = popup_host_object();
  if (host.detach != nullptr && get_window_object(popup_window()) == &host) host.detach(&host);
  if (popup_window() != nullptr) {
    bw::platform::DisposeWindow(popup_window());
    popup_window() = nullptr;
  }
  if (shell_globals().tablet != nullptr) close_tablet();
  if (state().patterns != nullptr) {
    ReleaseResource(state().patterns);
    state().patterns = nullptr;
  }
  shell_globals().system_patterns = nullptr;
}

void end_application(bool dispose_regions) {
  if (dispose_regions) dispose_loop_regions();
  ShutdownApplication();
}

void fail_startup_phase_for_tests(int16_t phase) {
  state().failing_phase = phase;
}

void reset_startup_for_tests() {
  StartupState& s = state();
  if (s.globals.tablet != nullptr) close_tablet();
  s.globals = ShellGlobals{};
  s.report = StartupReport{};
  s.failing_phase = 0;
  s.silent_alerts = false;
  s.alert_log_path.clear();
  s.patterns = nullptr;
  popup_host_object() = window_object{};
  std::lock_guard<std::mutex> hold(pending_raster_errors().lock);
  pending_raster_errors().errors.clear();
}

// ---- Tile-store errors -------------------------------------------------------

void ShowTileFileError(int16_t error) {
  std::lock_guard<std::mutex> hold(pending_raster_errors().lock);
  pending_raster_errors().errors.push_back(error);
}

void show_pending_tile_file_errors() {
  std::vector<int16_t> errors;
  {
    std::lock_guard<std::mutex> hold(pending_raster_errors().lock);
    errors.swap(pending_raster_errors().errors);
  }
  for (int16_t error : errors) {
    const std::string key = TileFileErrorAlertKey(error);
    const size_t bar = key.find('|');
    show_keyed_message(key.substr(0, bar).c_str(), key.substr(bar + 1).c_str(), std::string());
  }
}
