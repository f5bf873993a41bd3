#include "app/shell/Startup.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/autopaint/StartupAutopaint.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/LooksLibrary.h"
#include "app/brushes/StartupBrushes.h"
#include "app/colour/StartupColour.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/StartupDatabinding.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/document_wiring.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/selectionops/documentselectionops_wiring.h"
#include "app/document/undo/UndoSpaceHandler.h"
#include "app/document/view/GridRecord.h"
#include "app/effects/classic/StartupEffectsclassic.h"
#include "app/effects/dialogs/StartupEffectsdialogs.h"
#include "app/effects/image/BrushTracking.h"
#include "app/fileio/StartupFileio.h"
#include "app/framework/StartupFramework.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/StartupLibraries.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/StartupPaper.h"
#include "app/menus/MenuDataSources.h"
#include "app/palettes/BrushSelectors.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/PaletteImages.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/palettes/ThumbLists.h"
#include "app/palettes/WindowList.h"
#include "app/plugins/host/StartupPluginshost.h"
#include "app/scriptcore/ScriptAlerts.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/StartupScripts.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/StartupServices.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/shapes/shapes_wiring.h"
#include "app/shell/AppleEventHandlers.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/FunctionKeys.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/LegacyWindowDrawing.h"
#include "app/shell/MenuBars.h"
#include "app/shell/PaletteLayoutMenu.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Quit.h"
#include "app/shell/ShapeDefaultsLoading.h"
#include "app/shell/ShellDataSources.h"
#include "app/shell/TileFileError.h"
#include "app/shell/WorkspaceInterface.h"
#include "app/shell/shell_wiring.h"
#include "app/sketchpad/StartupSketchPad.h"
#include "app/text/FontCache.h"
#include "app/tools/StartupTools.h"
#include "app/tools/StrokeInput.h"
#include "app/views/ImageBrowserBundle.h"
#include "app/views/RecentDocumentsMenu.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/SendImageByEmail.h"
#include "app/views/StartupViews.h"
#include "app/views/dialogs/NewImageDialog.h"
#include "app/wetmedia/StartupWetmedia.h"
#include "app/windows/PopupWindow.h"
#include "app/windows/StartupWindows.h"
#include "app/workspace/ContentDigests.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/GridControlsRefresh.h"
#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/WorkspaceSettings.h"
#include "app/workspace/platform/CrashCheck.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/SplashScreen.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "foundation/StartupFoundation.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFolders.h"
#include "foundation/VXTablet.h"
#include "platform/os/fonts.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/seams.h"
#include "platform/os/system.h"
#include "platform/toolbox/window.h"
#include "rip/StartupRip.h"
#include "rip/Tiles.h"

namespace {

// The numbered table of the start-up failure messages.
constexpr int16_t kStartupFailureTable = 9876;
// The numbered string naming the interface resource file.
constexpr int16_t kInterfaceFileTable = 3;
constexpr int16_t kInterfaceFileIndex = 67;
// The memory purge's two sizes.
constexpr bw::platform::Size kFirstPurge = 8387584;
constexpr bw::platform::Size kSecondPurge = 8388608;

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

// ---- The shell's own phases ------------------------------------------------

using bw::startup::Phase;
using bw::startup::Teardown;

// The engine's host tables were built by its wiring (phase 0); they point at
// the store, which learns the application's resource file here.
bool engine_resource_files() {
  engine_host_store().app_resource_file = shell_globals().app_res_file;
  return true;
}

bool ask_reset_question() {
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
    if (manager.GetSessionFile().Open(ContentFolders::GetContentPath(kContentSessionFile, 0),
                                      kContentsOpenUserCopy) != 0)
      report_failure(Status::alert(kAlertSessionFileUnavailable));
  } catch (const char*) {
    // The item was never set up: no library, no sessions.
  }
}

// The interface resource file is not open yet: its number is -1 here.
bool set_up_content_folders() {
  if (GetContentsManager().SetUpFolders(shell_globals().interface_res_file, state().reset_mode) !=
      0)
    return false;
  // The user's brushes folder, into which the brush libraries mirror their
  // categories, is there from the first run on.
  std::string brushes;
  if (brush_library_root_path(&brushes, kUserLocation)) bw::platform::MakeDirs(brushes);
  open_startup_looks_library();
  open_startup_script_library();
  open_startup_paper_library();
  open_startup_weave_library();
  open_startup_gradient_library();
  return true;
}

// Numbered string 3/67 names the file among the bundle's resources. A
// bundle without one leaves the number at -1 and start-up goes on: the
// legacy palettes then find nothing to build.
bool open_interface_resource_file() {
  TVXStringUTF8 name;
  TVXStringUTF8 path;
  if (!LoadIndexedStringWide(name, kInterfaceFileTable, kInterfaceFileIndex) ||
      !FindBundleResourcePath(name, path))
    return true;
  shell_globals().interface_res_file = OpenResourceFileForPath(path, false, true, false);
  return true;
}

bool use_interface_file() {
  if (shell_globals().interface_res_file != -1) UseResFile(shell_globals().interface_res_file);
  return true;
}

// The workspace's settings file, before anything reads its settings.
// The pattern and nozzle libraries follow: they are content of the
// workspace the settings file belongs to.
bool workspace_settings() {
  const bool opened = CWorkspaceManager::GetInstance().OpenWorkspaceSettings();
  open_workspace_light_library();
  open_material_libraries_at_start();
  return opened;
}

bool front_process() {
  SetFrontProcess(&shell_globals().app_process);
  return true;
}

bool raster_procs() {
  SetTileSpaceHandler(&PurgeOldestUndoEntry);
  SetTileFileErrorHandler(&ShowTileFileError);
  return true;
}

// 'PAT#' 1 may be missing from the application's resources: the patterns
// are then absent (null) and their users check, instead of reading through
// a null handle.
bool loop_regions_and_patterns() {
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

// The menu data are read here until the workspace loader reads them; a
// partial read still builds what was read, and the phase reports it.
bool menu_bars() {
  const bool built = Quarn::Brushwerk::Shell::build_menus_at_startup();
  // The workspace loader lists the saved layouts after it loads; until it
  // exists they are listed once the menus are there.
  rebuild_arrange_palettes_menu();
  return built;
}

// The record of the user's settings and the shape settings beside it are
// read when a workspace opens, the first at start-up; until the workspace
// loader exists the shell reads them here, at the loader's place, before the
// menus and the tools read them.
// The shipped content is checked against its digest list while "Hashing"
// is on; a mismatch has shown its alert and fails the phase silently.
bool read_general_preferences() {
  load_general_preferences();
  load_shape_defaults();
  // The grid as the last run left it; none stored keeps the defaults.
  load_current_grid();
  if (IsFeatureEnabled("Hashing") && !check_shipped_content_digests()) return false;
  return true;
}

bool application_event_handler() {
  Quarn::Brushwerk::Shell::install_application_event_handler();
  return true;
}

// Two passes, as the older core asked: the first leaves a block just short
// of the second's 8 MB free.
bool purge_memory() {
  bw::platform::PurgeMem(kFirstPurge);
  bw::platform::PurgeMem(kSecondPurge);
  return true;
}

bool stroke_input() {
  using namespace Quarn::Brushwerk::Tools;
  StrokeInput& input = get_stroke_input();
  open_tablet();
  set_stroke_input_tablet(shell_globals().tablet);
  // The user's brush tracking values (or their defaults) become the stroke
  // input's and the brush engine's before the table is built for the tablet.
  fximage::load_brush_tracking_settings();
  rebuild_pressure_table(input);
  return true;
}

// The one pop-up window the drop-down controls share: invisible, frameless,
// hosted by a window object that forwards to the control that opened it.
bool make_popup_window() {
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

// The compiled palettes come from the interface file where one is shipped,
// else from the application's own resources.
bool legacy_palettes() {
  read_default_palette_layout();
  load_function_keys();
  take_new_image_preset();
  const ShellGlobals& g = shell_globals();
  const bool loaded =
      load_compiled_palettes(g.interface_res_file != -1 ? g.interface_res_file : g.app_res_file);
  // The one workspace starts here: its custom palettes join the older
  // palettes (a missing or damaged file gives fewer palettes, not a failed
  // start).
  start_workspace_custom_palettes();
  // The brush palette's category selector makes the start brush current as
  // it is made; until the brush palette has one, the brush is restored with
  // the other palettes, so the first stroke paints with it.
  report_failure(sync_library_with_preference());
  const int16_t settings = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  report_failure(
      restore_start_category(settings > 0 ? saved_brush_category(settings) : std::string()));
  return loaded;
}

// The welcome screen comes up at start-up over palettes that must be drawn
// first.
bool draw_palettes_for_welcome() {
  if (general_preferences().u8(gp::kShowWelcomeAtStart) == 0) return true;
  for (legacy_palette* p : legacy_palette_list())
    if (p->window != nullptr) draw_legacy_window(p, window_structure_bounds(p->window));
  return true;
}

// The auto-painting's behaviour and its styles; then the palettes are
// hidden.
bool hide_palettes_at_start() {
  (void)bw::autopaint::start_auto_painting();
  // The switch is the older palettes': under the simplified interface there
  // are none, and hiding the framework's palettes at every start would
  // leave the user with no palette shown and the menu saying otherwise.
  if (IsFeatureEnabled("HideLegacyPalettes") && !IsFeatureEnabled("Scriblo-UI"))
    hide_floating_palettes(true);
  return true;
}

// The text engine (its fonts, glyph records and the interface font) and
// the older palettes' text font, both named by string 124 of table 400.
// The font caches are written once both are done: the palette font's match
// comes after the font list wrote them.
bool start_text_engine() {
  const bool started = text_engine_startup() && prepare_palette_text_font();
  bw::platform::SaveFontFaceFacts();
  return started;
}

const Phase kEngineResourceFilesPhase{"engine host tables: the resource files", 0,
                                      &engine_resource_files};
const Phase kTextEnginePhase{"legacy text engine and default font", 1, &start_text_engine};
const Phase kResetQuestionPhase{"workspace reset question", 0, &ask_reset_question};
const Phase kContentFoldersPhase{"content folders", 12, &set_up_content_folders};
const Phase kInterfaceFilePhase{"interface resource file", 0, &open_interface_resource_file};
const Phase kUseInterfaceFilePhase{"interface resource file made current", 0, &use_interface_file};
const Phase kWorkspaceSettingsPhase{"workspace content files", 2, &workspace_settings,
                                    "workspaces: the other settings files and the libraries"};
const Phase kFrontProcessPhase{"events flushed, process to the front", 0, &front_process};
const Phase kRasterProcsPhase{"raster purge and error procedures", 0, &raster_procs};
const Phase kLoopRegionsPhase{"loop regions, system patterns, desktop bounds", 0,
                              &loop_regions_and_patterns};
const Phase kGeneralPreferencesPhase{"general preferences", kStartupSilentFailure,
                                     &read_general_preferences,
                                     "workspaces: the workspace libraries"};
const Phase kMenuBarsPhase{"menu bars and shortcut tables", 0, &menu_bars};
const Phase kApplicationEventHandlerPhase{"application event handler", 0,
                                          &application_event_handler};
const Phase kMemoryPurgePhase{"memory purge", 0, &purge_memory};
const Phase kStrokeInputPhase{"stroke input, tablet", 0, &stroke_input};
const Phase kPopupWindowPhase{"pop-up window", 0, &make_popup_window};
const Phase kLegacyPalettesPhase{"legacy palettes", 0, &legacy_palettes};
const Phase kWelcomePalettesPhase{"legacy palettes drawn for the welcome screen", 0,
                                  &draw_palettes_for_welcome};
const Phase kPalettesHiddenPhase{"auto-painting settings, palettes hidden", 0,
                                 &hide_palettes_at_start};
const Phase kWorkspaceInterfacePhase{"workspace interface state", kStartupSilentFailure,
                                     &reload_workspace_interface};
const Phase kRecentDocumentsPhase{"recent documents menu", 0, &init_recent_documents_menu};

// The documents of the last session the user asked to reopen. Documents
// the system hands over while starting wait in the event queue and are
// opened as the loop delivers their open events.
bool reopen_last_documents() {
  reopen_documents_at_start();
  return true;
}
const Phase kReopenDocumentsPhase{"documents to reopen", 0, &reopen_last_documents};

void destroy_data_source_collection() {
  namespace db = Quarn::Brushwerk::DataBinding;
  destroy_shell_data_sources();
  if (db::DataSourceRegistry* r = db::ExistingDataSourceCollection())
    db::DestroyDataSourceCollection(r);
  Quarn::Brushwerk::Menus::destroy_menu_data_sources();
}

const Teardown kMenuModelTeardown{"menu model menus", &Quarn::Brushwerk::Shell::dispose_menu_bars};
const Teardown kDataSourceCollectionTeardown{"data-source collection",
                                             &destroy_data_source_collection};
const Teardown kContentsManagerTeardown{"contents manager", &DestroyContentsManager};
// The mail program may still be reading an attachment when the send
// returns, so the attachments stay until now.
const Teardown kEmailAttachmentsTeardown{"e-mail attachments", &bw::views::RemoveEmailAttachments};
const Teardown kImageBrowserBundleTeardown{"image-browser bundle", &ReleaseReradazOzurir};

// ---- The tables --------------------------------------------------------------

constexpr int16_t kSilent = kStartupSilentFailure;

// A row whose owner has code for it.
constexpr StartupPhaseRow built(int16_t number, const char* owner, const Phase& phase) {
  return {number, owner, &phase, nullptr, 0, nullptr, nullptr};
}
// A row that waits: its trace text, its failure code (for a phase failed by
// a test), what it waits for, and, where the owner area has code already,
// the file that will hold this part of it.
constexpr StartupPhaseRow waiting(int16_t number, const char* owner, const char* what,
                                  int16_t failure_code, const char* waiting_for,
                                  const char* piece = nullptr) {
  return {number, owner, nullptr, what, failure_code, waiting_for, piece};
}

// The phases, in the order start-up runs them. Later phases use what earlier
// ones made; an owner that lands replaces its waiting row by one that points
// at its phase.
const StartupPhaseRow kPhases[] = {
    built(1, "wetmedia", kWetRandomTablePhase),
    built(2, "shell", kEngineResourceFilesPhase),
    built(3, "shell", kResetQuestionPhase),
    built(4, "shell", kContentFoldersPhase),
    built(5, "shell", kInterfaceFilePhase),
    built(6, "shell", kUseInterfaceFilePhase),
    built(7, "services", kStringSubstitutionPhase),
    built(8, "workspace", kSplashScreenPhase),
    built(9, "workspace", kSplashStatusLinePhase),
    built(10, "fileio", kDialogFoldersPhase),
    built(11, "foundation", kTextTranslationPhase),
    built(12, "services", kAlertFilterPhase),
    built(13, "colour", kColourResetPhase),
    built(14, "palettes", kLegacyPaletteListPhase),
    built(15, "text", kTextEnginePhase),
    built(16, "document", kLayerWorkBuffersPhase),
    built(17, "databinding", kDataSourceValuesPhase),
    built(18, "workspace", kWorkspaceSettingsPhase),
    built(19, "shell", kFrontProcessPhase),
    built(20, "shell", kRasterProcsPhase),
    built(21, "fileio", kDocumentListPhase),
    built(22, "fileio", kNativeCodecTablesPhase),
    built(23, "document", kThreadPixmapsPhase),
    built(24, "documentselectionops", kFrisketMachineryPhase),
    built(25, "tools", kBrushEnginePhase),
    built(26, "scripts", kScriptEnginePhase),
    built(27, "documentselectionops", kMagicWandDefaultsPhase),
    built(28, "rip", kRasterLibraryPhase),
    built(29, "shapes", kDefaultShapeAttributesPhase),
    built(30, "palettes", kLegacyCardListPhase),
    built(31, "shell", kGeneralPreferencesPhase),
    built(32, "shell", kLoopRegionsPhase),
    built(33, "shell", kMenuBarsPhase),
    built(34, "shell", kApplicationEventHandlerPhase),
    built(35, "rip", kCubicWeightsPhase),
    built(36, "effectsdialogs", kLightingPhase),
    built(37, "palettes", kPaletteImagesPhase),
    built(38, "shell", kLegacyPalettesPhase),
    built(39, "rip", kPigmentTablesPhase),
    built(40, "effectsclassic", kToneTablesPhase),
    built(41, "views", kSketchPadBrushSourcePhase),
    built(42, "sketchpad", kSketchPadPhase),
    built(43, "framework", kInterfaceLayoutsPhase),
    built(44, "pluginshost", kPluginsPhase),
    built(45, "workspace", kWorkspaceInterfacePhase),
    built(46, "views", kRecentDocumentsPhase),
    built(47, "shell", kMemoryPurgePhase),
    built(48, "document", kMosaicRecordTablePhase),
    built(49, "shapes", kShapeWorkBuffersPhase),
    built(50, "rip", kBlendBufferPhase),
    built(51, "shell", kStrokeInputPhase),
    built(52, "shell", kPopupWindowPhase),
    built(53, "shell", kWelcomePalettesPhase),
    built(54, "workspace", kGridControlsPhase),
    built(55, "shell", kPalettesHiddenPhase),
    built(56, "workspace", kWelcomeDialogPhase),
    built(57, "workspace", kPendingImportPhase),
    built(58, "sketchpad", kSketchPadPagesPhase),
    built(59, "workspace", kCrashCheckPhase),
    built(60, "workspace", kSoftwareUpdatePhase),
    built(61, "framework", kApplicationLoadedPhase),
    built(62, "shell", kReopenDocumentsPhase),
};
static_assert(std::size(kPhases) == size_t(kStartupPhaseCount));

const char* row_what(const StartupPhaseRow& row) {
  return row.phase != nullptr ? row.phase->what : row.what;
}

int16_t row_failure_code(const StartupPhaseRow& row) {
  return row.phase != nullptr ? row.phase->failure_code : row.failure_code;
}

std::string phase_line(const StartupPhaseRow& row, PhaseOutcome outcome) {
  const int16_t code = row_failure_code(row);
  std::string line = "phase " + std::to_string(row.number);
  switch (outcome) {
    case PhaseOutcome::ran:
      line += " ran: ";
      break;
    case PhaseOutcome::skipped:
      line += " skipped: ";
      break;
    case PhaseOutcome::failed:
      line += code == kSilent ? std::string(" failed (silent): ")
                              : " failed (code " + std::to_string(code) + "): ";
      break;
  }
  line += row_what(row);
  const char* waits = row.phase != nullptr ? row.phase->waiting_for : row.waiting_for;
  if (outcome != PhaseOutcome::failed && waits != nullptr)
    line += std::string(" (waiting for ") + waits + ")";
  return line;
}

constexpr StartupTeardownRow built(int16_t number, const char* owner, const Teardown& teardown) {
  return {number, owner, &teardown, nullptr, nullptr, nullptr};
}
constexpr StartupTeardownRow waiting(int16_t number, const char* owner, const char* what,
                                     const char* waiting_for, const char* piece = nullptr) {
  return {number, owner, nullptr, what, waiting_for, piece};
}

// The teardowns, in the order the end of the run makes them.
const StartupTeardownRow kTeardowns[] = {
    built(1, "brushes", kLookLibraryTeardown),
    built(2, "palettes", palettes::kBrushCategorySelectorTeardown),
    built(3, "brushes", kVariantSelectorTeardown),
    built(4, "materials", kGradientLibraryTeardown),
    built(5, "materials", kPaperSelectorTeardown),
    built(6, "materials", kPatternLibraryTeardown),
    built(7, "materials", kNozzleLibraryTeardown),
    built(8, "materials", kWeaveLibraryTeardown),
    built(9, "palettes", kThumbListSettingsTeardown),
    built(10, "brushes", kBrushLibraryManagerTeardown),
    built(11, "wetmedia", kWetRandomTableTeardown),
    built(12, "materialspaper", kPaperLibraryTeardown),
    built(13, "fileio", kFileDialogLocationsTeardown),
    built(14, "fileio", kOpenSaveStateTeardown),
    built(15, "shell", kMenuModelTeardown),
    built(16, "workspace", kWorkspaceManagerTeardown),
    built(17, "services", kStringSubstitutionTeardown),
    built(18, "tools", kStrokeInputTeardown),
    built(19, "views", kFrameworkPaletteStatesTeardown),
    built(20, "views", kEmailAttachmentsTeardown),
    built(21, "framework", kObjectFactoryTeardown),
    built(22, "services", kStringTablesTeardown),
    built(23, "sketchpad", kSketchPadBookTeardown),
    built(24, "databinding", kDataSourceDeclarationsTeardown),
    built(25, "shell", kDataSourceCollectionTeardown),
    // The provider is made by phase 36: until that phase runs there is
    // nothing for this teardown to destroy.
    waiting(26, "effectsdialogs", "applied-texture previews", "effects with dialogs"),
    built(27, "windows", kBrushPreviewsTeardown),
    built(28, "views", kLayerPanelTeardown),
    built(29, "autopaint", bw::autopaint::kAutoPaintingTeardown),
    built(30, "autopaint", bw::autopaint::kUnderpaintingBehaviorTeardown),
    built(31, "autopaint", bw::autopaint::kUnderpaintingPanelTeardown),
    built(32, "views", kImageBrowserBundleTeardown),
    built(33, "shell", kContentsManagerTeardown),
    built(34, "workspace", kSoftwareUpdateTeardown),
    built(35, "workspace", kCrashCheckTeardown),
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

std::span<const StartupPhaseRow> startup_phase_rows() {
  return kPhases;
}

std::span<const StartupTeardownRow> startup_teardown_rows() {
  return kTeardowns;
}

void measure_window_frames() {
  // Headless windows have no decorations to measure: the fall-back widths.
  ShellGlobals& g = shell_globals();
  floating_window_frame() = {16, 0, 0, 0};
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
  GetScreenGeometry().Rebuild();
  const QDShortRect& desk = desktop_bounds();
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
  Quarn::Brushwerk::Menus::create_menu_data_sources();
  if (s.silent_alerts) set_silent_mode(true);
  if (!s.alert_log_path.empty()) set_alert_log_path(s.alert_log_path);
  trace("phase 0 ran: wiring, shell data sources");
  // What the wiring left for owners whose code is not built yet.
  trace(bw::seams::waiting_summary());
  for (const StartupPhaseRow& p : kPhases) {
    PhaseOutcome outcome;
    if (p.number == s.failing_phase)
      outcome = PhaseOutcome::failed;
    else if (p.phase == nullptr)
      outcome = PhaseOutcome::skipped;
    else
      outcome =
          p.phase->run() || p.phase->failure_code == 0 ? PhaseOutcome::ran : PhaseOutcome::failed;
    trace(phase_line(p, outcome));
    if (outcome == PhaseOutcome::skipped) {
      ++s.report.skipped;
      continue;
    }
    if (outcome == PhaseOutcome::ran) {
      ++s.report.ran;
      continue;
    }
    const int16_t code = row_failure_code(p);
    s.report.failed_phase = p.number;
    s.report.failure_code = code;
    // Phase 18 shows its own message (code 2); the silent ones show none.
    // A message has closed the splash screen; a silent end closes it here.
    if (code > 0) show_startup_failure(code);
    CloseSplashScreen();
    return false;
  }
  CloseSplashScreen();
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
  for (const StartupTeardownRow& t : kTeardowns) {
    if (t.teardown != nullptr) t.teardown->run();
    std::string line = "teardown " + std::to_string(t.number);
    if (t.teardown != nullptr)
      line += std::string(" ran: ") + t.teardown->what;
    else
      line += std::string(" skipped: ") + t.what + " (waiting for " + t.waiting_for + ")";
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
  // What the fonts learnt since start-up (a face matched on first use) is
  // kept for the next run; a run that learnt nothing writes nothing.
  bw::platform::SaveFontFaceFacts();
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
