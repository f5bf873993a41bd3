#include "app/shell/Startup.h"
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"

#include <gtest/gtest.h>

#include "platform/os/seams.h"

#include <string>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/StringPreferences.h"
#include "app/effects/dialogs/LightingLibrary.h"
#include "app/fileio/DocumentWindows.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptText.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/HeadlessRunner.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Quit.h"
#include "app/text/FontCache.h"
#include "app/tools/GridPresets.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/dialogs/NewImageDialog.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "platform/os/system.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace {

std::vector<std::string>& trace_lines() {
  static std::vector<std::string> lines;
  return lines;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_lines().clear();
    set_startup_trace([](const std::string& line) { trace_lines().push_back(line); });
  }
  void TearDown() override {
    set_startup_trace(nullptr);
    set_startup_alert_log(false, std::string());
    set_silent_mode(false);
    reset_alerts_for_tests();
  }

  // The phase or teardown numbers of the trace lines starting with `word`.
  static std::vector<int> numbers(const char* word) {
    std::vector<int> out;
    const std::string prefix = std::string(word) + " ";
    for (const std::string& line : trace_lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(std::stoi(line.substr(prefix.size())));
    return out;
  }
  static std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  }
  // Start-up as main runs it: the toolbox, the phases, always the teardowns.
  static bool start_and_end() {
    EXPECT_TRUE(InitToolbox());
    const bool started = StartApplication();
    end_application(false);
    return started;
  }
};

TEST_F(Startup, EveryPhaseInOrderThenEveryTeardown) {
  ASSERT_TRUE(start_and_end());
  EXPECT_EQ(numbers("phase"), range(0, kStartupPhaseCount));
  EXPECT_EQ(numbers("teardown"), range(1, kTeardownCount));
  const StartupReport& report = startup_report();
  EXPECT_EQ(report.ran + report.skipped, kStartupPhaseCount);
  EXPECT_GT(report.ran, 10);
  EXPECT_EQ(report.failed_phase, 0);
  // Under the wiring line, what waits for owners not built; phases of
  // owners not built yet say so rather than claim to have run.
  ASSERT_GT(trace_lines().size(), 19u);
  EXPECT_EQ(trace_lines()[0].rfind("phase 0 ran: wiring", 0), 0u);
  EXPECT_EQ(trace_lines()[1], bw::seams::waiting_summary());
  EXPECT_EQ(trace_lines()[1].rfind("waiting: ", 0), 0u);
  EXPECT_NE(trace_lines()[17].find("phase 16 ran"), std::string::npos);
  EXPECT_NE(trace_lines()[19].find("phase 18 ran: workspace content files"), std::string::npos);
  EXPECT_NE(trace_lines()[20].find("phase 19 ran"), std::string::npos);
}

// The toolbox's set-up builds the screen geometry and takes the desk from
// its desktop: every display less the main display's menu bar.
TEST_F(Startup, TheDeskIsTheScreenGeometrysDesktop) {
  namespace pf = bw::platform;
  pf::DisplayInfo main, second;
  main.bounds = {0, 0, 1024, 768};
  main.main = true;
  second.bounds = {1024, 100, 1824, 700};
  pf::SetHeadlessDisplays({main, second});
  ASSERT_TRUE(InitToolbox());
  EXPECT_EQ(GetScreenGeometry().DisplayCount(), 2);
  const IntRect& desk = shell_globals().desk_bounds;
  EXPECT_EQ(desk.left, 0);
  EXPECT_EQ(desk.top, pf::MenuBarHeight());
  EXPECT_EQ(desk.right, 1824);
  EXPECT_EQ(desk.bottom, 768);
  pf::reset_displays_for_tests();
  GetScreenGeometry().Rebuild();
}

TEST_F(Startup, TheBrushEnginePhaseMakesTheCapturedStrokesPointList) {
  Quarn::Brushwerk::Tools::captured_point_list().points.release();
  EXPECT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(Quarn::Brushwerk::Tools::captured_point_list().points.size(),
            size_t(Quarn::Brushwerk::Tools::kPointListCapacity));
  end_application(false);
}

// Phase 15 makes the text engine's font registry and finds the interface
// font the string tables name; the older palettes' font comes with it.
TEST_F(Startup, TheTextEnginePhaseMakesTheFontsAndTheInterfaceFont) {
  text_engine_shutdown();
  ASSERT_EQ(text_font_cache(), nullptr);
  EXPECT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_NE(text_font_cache(), nullptr);
  ASSERT_NE(text_interface_font(), nullptr) << "string 124 of table 400 names an installed font";
  EXPECT_NE(text_interface_font_family(), 0);
  EXPECT_GE(palette_text_font().face_id, 0);
  end_application(false);
}

// The start-up runs the wiring, so the real alert service answers here:
// silent, its lines go to a private log.
std::vector<std::string> read_log(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Start-up reads the general preferences record at the workspace loader's
// place (phase 31), so the phases after it find a whole record, not zeros.
TEST_F(Startup, StartUpReadsTheGeneralPreferences) {
  reset_general_preferences_for_tests();
  ASSERT_EQ(general_preferences().u8(gp::kVersion), 0);
  ASSERT_TRUE(start_and_end());
  EXPECT_GE(general_preferences().u8(gp::kVersion), kGeneralPreferencesVersion);
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 80);
  EXPECT_EQ(general_preferences().u8(gp::kAutoBuildBrush), 1);
  EXPECT_EQ(trace_lines().at(32),
            "phase 31 ran: general preferences (waiting for workspaces: the workspace libraries)");
}

// The settings live in the workspace's primary resource file, which start-up
// opens (or makes) before anything reads it: a general preference the user
// changes is there again at the next start, after a quit and after a run
// that ended without one.
TEST_F(Startup, AChangedGeneralPreferenceSurvivesARestart) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Support Files";
  ASSERT_FALSE(fs::exists(file));
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  ASSERT_TRUE(fs::is_regular_file(file));
  ASSERT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 80);
  // As the Preferences dialog changes it: the record, then its save.
  general_preferences().set_i32(gp::kTileMemoryPercent, 55);
  ASSERT_TRUE(save_general_preferences_and_grid());
  LoopGlobals& loop = loop_globals();
  loop.loop_waiting = true;
  EXPECT_TRUE(request_quit());
  loop.loop_waiting = loop.quit_flag = loop.quit_in_progress = false;
  end_application(false);

  reset_general_preferences_for_tests();
  ASSERT_TRUE(start_and_end());
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 55);

  // Changed and written, then the run ends without a quit.
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  general_preferences().set_i32(gp::kTileMemoryPercent, 65);
  ASSERT_TRUE(save_general_preferences_and_grid());
  end_application(false);
  reset_general_preferences_for_tests();
  ASSERT_TRUE(start_and_end());
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 65);
}

// The effects' named presets live in the workspace's presets file, which
// start-up opens (or makes) and quit closes: a preset saved in one run is
// in the pop-up of the next, with its bytes, and a second run that saves
// nothing leaves it as it was.
TEST_F(Startup, AnEffectPresetSurvivesARestart) {
  namespace fs = std::filesystem;
  namespace tools = Quarn::Brushwerk::Tools;
  constexpr uint32_t kWoodcutPresets = 0x57435053;  // 'WCPS'
  constexpr int16_t kPopup = 531;
  const fs::path file =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Brushwerk Libraries";
  ASSERT_FALSE(fs::exists(file));
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  ASSERT_TRUE(fs::is_regular_file(file));
  ASSERT_GT(GetContentsManager().GetSettingsFile().GetRefNum(), 0);
  EXPECT_EQ(stroke_settings_file(), GetContentsManager().GetSettingsFile().GetRefNum());
  // The fresh workspace's copy brings the shipped strokes, listed at once.
  ASSERT_FALSE(tools::stroke_library_state().items.empty());
  EXPECT_EQ(tools::stroke_library_state().items.front(), "Default Stroke");
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    if (d.resource_id != tools::kPresetNameDialog)
      return bw::platform::ModalDialogResult::kCancelled;
    d.Find(3)->text = "Heavy";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  std::string name;
  ASSERT_TRUE(tools::save_named_preset(
      kPopup, kWoodcutPresets, 24,
      [](void* block, size_t size) { std::fill_n(static_cast<uint8_t*>(block), size, 7); }, &name));
  bw::platform::SetModalDialogRunner(nullptr);
  LoopGlobals& loop = loop_globals();
  loop.loop_waiting = true;
  EXPECT_TRUE(request_quit());
  loop.loop_waiting = loop.quit_flag = loop.quit_in_progress = false;
  end_application(false);
  EXPECT_EQ(stroke_settings_file(), 0);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    tools::reset_grid_presets_for_tests();
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
    tools::rebuild_preset_menu(kPopup, kWoodcutPresets, nullptr);
    EXPECT_EQ(tools::preset_menu(kPopup).items, std::vector<std::string>{"Heavy"});
    static std::vector<uint8_t> loaded;
    loaded.clear();
    EXPECT_TRUE(tools::load_named_preset(kWoodcutPresets, "Heavy", 24, [](const void* d, size_t n) {
      loaded.assign(static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
    }));
    EXPECT_EQ(loaded, std::vector<uint8_t>(24, 7));
    end_application(false);
  }
}

TEST_F(Startup, ThePaperComesFromTheUsersPaperLibraryWithItsAdjustments) {
  namespace fs = std::filesystem;
  const fs::path library =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Brushwerk Papers";
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  ASSERT_TRUE(fs::is_regular_file(library));
  EXPECT_EQ(paper_library_file(), GetContentsManager().GetPaperLibrary().GetRefNum());
  EXPECT_EQ(current_paper().name, kDefaultPaperName);
  EXPECT_EQ(current_paper().columns, 128);
  set_paper_scale(0x20000);
  ASSERT_TRUE(reload_current_paper(false).ok());
  end_application(false);
  EXPECT_EQ(paper_library_file(), -1);

  // The next run: the paper the library holds, at the scale it was left at.
  reset_materialspaper_for_tests();
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(current_paper().name, kDefaultPaperName);
  EXPECT_EQ(current_paper().scale, 0x20000);
  EXPECT_EQ(current_paper().columns, 256);
  end_application(false);
}

// The user's copy of the shipped weave library opens, its first weave is
// current and gets its thumbnails; the fill tool can fill with it, and quit
// lets it go.
TEST_F(Startup, TheWeaveLibraryOpensWithItsFirstWeaveCurrent) {
  namespace fs = std::filesystem;
  const fs::path library =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Weaves";
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  ASSERT_TRUE(fs::is_regular_file(library));
  EXPECT_EQ(weave_library_file(), GetContentsManager().GetWeaveLibrary().GetRefNum());
  ASSERT_FALSE(weave_names().empty());
  EXPECT_EQ(current_weave_name(), weave_names().front());
  EXPECT_EQ(GetWeaveSelector().GetItemCount(), int32_t(weave_names().size()));
  EXPECT_TRUE(tool_material_services().weave_fill_begin(0, 0, 8, 8));
  tool_material_services().weave_fill_end();
  end_application(false);
  EXPECT_EQ(weave_library_file(), -1);
  EXPECT_EQ(current_weave(), nullptr);
}

// The shipped libraries are the first of each pair, an empty user library of
// the same name the second; a library the user opened comes back instead.
TEST_F(Startup, ThePatternAndNozzleLibrariesOpenWithTheUsersContent) {
  namespace fs = std::filesystem;
  namespace db = Quarn::Brushwerk::DataBinding;
  const fs::path workspace =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default";
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(get_pattern_library_path(), "Brushwerk Patterns.ptl");
  EXPECT_EQ(get_nozzle_library_path(), "Brushwerk Nozzles.nzl");
  EXPECT_EQ(fs::file_size(workspace / "Brushwerk Floaters/Brushwerk Patterns.ptl"),
            uintmax_t(kLibraryBlockBytes));
  EXPECT_TRUE(fs::is_regular_file(workspace / "Brushwerk Images/Brushwerk Nozzles.nzl"));
  GetPatternSelector().LoadItems();
  EXPECT_GE(GetPatternSelector().GetItemCount(), 5);
  GetNozzleSelector().LoadItems();
  EXPECT_GE(GetNozzleSelector().GetItemCount(), 2);

  const fs::path own = workspace / "Mine.ptl";
  ASSERT_TRUE(create_library_file(own.string(), kPatternLibraryKind));
  db::SetStringPreference(*db::FindStringPreference("UserLibraries/pattern_file"),
                          TVXStringUTF8(own.c_str()));
  end_application(false);

  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(library_object_file_name(portfolio_pair(PortfolioKind::kPatterns).First()), "Mine.ptl");
  // Restoring goes back to the shipped pair and forgets the user's choice.
  EXPECT_TRUE(restore_default_pattern_library());
  EXPECT_EQ(library_object_file_name(portfolio_pair(PortfolioKind::kPatterns).First()),
            "Brushwerk Patterns.ptl");
  EXPECT_EQ(
      db::GetStringPreference(*db::FindStringPreference("UserLibraries/pattern_file")).Length(),
      0u);
  end_application(false);
}

// The Window menu's Workspace submenu lists the workspaces; choosing one
// switches to it through the whole stack and back again, each workspace with
// its own settings file and libraries (a light library the user opened in
// the one left is closed: the new one's settings file serves).
TEST_F(Startup, TheWorkspaceMenuSwitchesBetweenWorkspaces) {
  namespace fs = std::filesystem;
  const fs::path workspaces = fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces";
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  bw::platform::MenuRef menu = manager.GetMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(manager.CreateWorkspace("Studio", ""));
  const auto item_named = [&](const std::string& name) {
    for (uint16_t i = uint16_t(manager.GetFixedItemCount() + 1);
         i <= bw::platform::CountMenuItems(menu); ++i)
      if (bw::platform::GetMenuItemText(menu, i) == name) return i;
    return uint16_t(0);
  };
  ASSERT_NE(item_named("Studio"), 0);
  EXPECT_TRUE(bw::platform::IsMenuItemChecked(menu, item_named("Default")));
  namespace fxd = bw::effectsdialogs;
  EXPECT_EQ(fxd::get_light_library_refnum(), GetContentsManager().GetSettingsFile().GetRefNum());
  const std::string lights = (workspaces / "Default/Lights.lit").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(lights.c_str()), fxd::kLightLibraryType,
                                   fxd::kLightLibraryCreator));
  ASSERT_TRUE(fxd::open_light_library(lights));
  EXPECT_EQ(fxd::get_light_library_path(), lights);
  EXPECT_TRUE(manager.SwitchToMenuItem(item_named("Studio")));
  EXPECT_EQ(fxd::get_light_library_path(), "");
  EXPECT_GT(fxd::get_light_library_refnum(), 0);
  EXPECT_EQ(fxd::get_light_library_refnum(), GetContentsManager().GetSettingsFile().GetRefNum());
  EXPECT_EQ(bwtest::ReadFileBytes(workspaces / "Workspace.name"), "Studio\r");
  EXPECT_TRUE(fs::is_regular_file(workspaces / "Studio/Support Files"));
  EXPECT_TRUE(fs::is_directory(workspaces / "Studio/Brushes/Brushwerk Brushes"));
  EXPECT_TRUE(fs::is_regular_file(workspaces / "Default/Workspace.xml"));
  EXPECT_EQ(get_pattern_library_path(), "Brushwerk Patterns.ptl");
  EXPECT_TRUE(bw::platform::IsMenuItemChecked(menu, item_named("Studio")));
  EXPECT_TRUE(manager.SwitchWorkspace("Default", true));
  EXPECT_EQ(manager.GetCurrentName(), "Default");
  end_application(false);
  EXPECT_FALSE(CWorkspaceManager::HasInstance());
}

// Each workspace keeps its own current and background colours and its own
// new-image preset: a first start and a new workspace paint dark grey on
// white, a switch brings back the colours the workspace had when it was
// left and gives new documents its preset's resolution, and so does the
// next start.
TEST_F(Startup, EachWorkspaceKeepsItsOwnColoursAndNewImagePreset) {
  using Pair = std::pair<uint32_t, uint32_t>;
  const auto colours = [] { return Pair{current_colour_slot().rgb, background_colour_slot().rgb}; };
  const auto keep_resolution = [](double ppi) {
    const int16_t primary = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
    return write_new_image_defaults(primary, {800, 600, ppi, 1, 0xFFFFFF});
  };
  const auto new_document_resolution = [] { return bw::views::new_document_defaults().resolution; };
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(colours(), Pair(0x2A2A2A, 0xFFFFFF));
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  ASSERT_TRUE(manager.CreateWorkspace("Studio", ""));
  set_current_and_background_colors(0x102030, 0xF0E0D0);
  ASSERT_TRUE(keep_resolution(150));
  ASSERT_TRUE(manager.SwitchWorkspace("Studio", false));
  EXPECT_EQ(colours(), Pair(0x2A2A2A, 0xFFFFFF));
  set_current_and_background_colors(0xC04000, 0x00FF80);
  ASSERT_TRUE(keep_resolution(240));
  ASSERT_TRUE(manager.SwitchWorkspace("Default", false));
  EXPECT_EQ(colours(), Pair(0x102030, 0xF0E0D0));
  EXPECT_EQ(new_document_resolution(), 150);
  ASSERT_TRUE(manager.SwitchWorkspace("Studio", false));
  EXPECT_EQ(colours(), Pair(0xC04000, 0x00FF80));
  EXPECT_EQ(new_document_resolution(), 240);
  ASSERT_TRUE(save_state_for_quit());
  end_application(false);

  bw::views::new_document_defaults() = NewDocumentSettings{};
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(CWorkspaceManager::GetInstance().GetCurrentName(), "Studio");
  EXPECT_EQ(colours(), Pair(0xC04000, 0x00FF80));
  EXPECT_EQ(new_document_resolution(), 240);
  end_application(false);
  bw::views::new_document_defaults() = NewDocumentSettings{};
}

// The workspace tree lists the shipped brushes and papers, and a paper the
// user hid stays hidden once Workspace.xml is read back.
TEST_F(Startup, TheWorkspaceTreeMirrorsTheContentAndKeepsItsChoices) {
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  CWSMRootElement& root = manager.GetRootElement();
  CWSMElement* brushes = root.Find("brushes", "");
  ASSERT_NE(brushes, nullptr);
  EXPECT_GT(brushes->GetRealChildCount(), 0u);
  CWSMElement* papers = root.Find("papers", "");
  ASSERT_NE(papers, nullptr);
  ASSERT_GT(papers->GetRealChildCount(), 1u);
  const std::string hidden = papers->GetChild(1)->GetKey();
  papers->GetChild(1)->SetVisible(false);
  ASSERT_TRUE(manager.SaveCurrentWorkspace());
  root.ClearChildren();
  root.GetChildCount();
  manager.LoadWorkspaceFile();
  papers = root.Find("papers", "");
  ASSERT_NE(papers, nullptr);
  ASSERT_GT(papers->GetRealChildCount(), 1u);
  EXPECT_EQ(papers->GetChild(1)->GetKey(), hidden);
  EXPECT_FALSE(papers->GetChild(1)->IsVisible());
  EXPECT_FALSE(papers->GetChild(1)->IsPlaceholder());
  end_application(false);
}

TEST_F(Startup, AFailingPhaseShowsItsMessageEndsStartAndStillTearsDown) {
  struct Case {
    int16_t phase;
    int16_t code;      // in the report
    int lines_logged;  // message of table 9876, logged when silent
  };
  const Case cases[] = {{16, 3, 1}, {4, 12, 1}, {25, 8, 1}, {18, 2, 1}, {31, -1, 0}, {28, -1, 0}};
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("bw_startup_alerts_" + std::to_string(getpid()) + ".txt"))
                              .string();
  for (const Case& c : cases) {
    trace_lines().clear();
    std::filesystem::remove(log);
    set_startup_alert_log(true, log);
    fail_startup_phase_for_tests(c.phase);
    EXPECT_FALSE(start_and_end()) << c.phase;
    EXPECT_EQ(startup_report().failed_phase, c.phase);
    EXPECT_EQ(startup_report().failure_code, c.code);
    const std::vector<std::string> lines = read_log(log);
    ASSERT_EQ(int(lines.size()), c.lines_logged) << c.phase;
    if (c.lines_logged) {
      EXPECT_EQ(lines[0].rfind("Alert: ", 0), 0u) << lines[0];
    }
    if (c.code == 3) {
      EXPECT_NE(lines[0].find("layer work buffers"), std::string::npos) << lines[0];
    }
    // No phase after the failing one, every teardown.
    EXPECT_EQ(numbers("phase"), range(0, c.phase)) << c.phase;
    EXPECT_EQ(numbers("teardown"), range(1, kTeardownCount)) << c.phase;
  }
  std::filesystem::remove(log);
}

TEST_F(Startup, TheRunnersAlertLogReachesTheAlertServiceAfterWiring) {
  set_startup_alert_log(true, "/tmp/alerts.txt");
  ASSERT_TRUE(start_and_end());
  EXPECT_TRUE(silent_mode());
  EXPECT_EQ(alert_log_path(), "/tmp/alerts.txt");
}

TEST_F(Startup, StartsAgainAfterAnEndInTheSameProcess) {
  ASSERT_TRUE(start_and_end());
  trace_lines().clear();
  ASSERT_TRUE(start_and_end());
  EXPECT_EQ(numbers("teardown"), range(1, kTeardownCount));
}

TEST_F(Startup, MissingSystemPatternsAreAbsentNotRead) {
  namespace qb = Quarn::Brushwerk;
  // Headless windows: the fall-back frame widths; a title bar's height is
  // reserved unless "NoMenuBar" (essentials) is on.
  for (const auto& [configuration, title_bar] :
       {std::pair{qb::Configuration::kEssentials, 0}, std::pair{qb::Configuration::kFull, 22}}) {
    SCOPED_TRACE(qb::configuration_name(configuration));
    replace_feature_set(std::make_unique<qb::Feature>(configuration));
    // The shipped resources have no 'PAT#' 1.
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
    EXPECT_EQ(shell_globals().system_patterns, nullptr);
    EXPECT_EQ(shell_globals().drag_limit_rect.left, -32000);
    EXPECT_EQ(shell_globals().drag_limit_rect.bottom, 32000);
    EXPECT_EQ(floating_window_frame().top, 16);
    EXPECT_EQ(shell_globals().document_frame.top, title_bar);
    EXPECT_EQ(shell_globals().scroll_bar_size_h, 15);
    end_application(false);
  }
  reset_feature_set_for_tests();
}

// File New takes the paper colour the New dialog shows (white on a first
// run), and the new window shows the canvas in it, not the grey the
// document model starts with or the surround.
TEST_F(Startup, ANewDocumentIsOfThePaperColourTheNewDialogShows) {
  namespace pf = bw::platform;
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(current_paper_colour() & 0x00FFFFFFu, 0x00FFFFFFu);
  ASSERT_TRUE(do_file_new(0, false));
  canvas* made = get_current_picture();
  ASSERT_NE(made, nullptr);
  uint32_t row[1] = {};
  ASSERT_TRUE(ReadPictureRow(colour_plane_of(made), made->height / 2, made->width / 2, 1, row));
  EXPECT_EQ(row[0] & 0x00FFFFFFu, 0x00FFFFFFu);
  // The loop draws the window; its middle shows the canvas (the palettes,
  // which may float over it on a small display, put away).
  hide_floating_palettes(false);
  pf::EventRecord event;
  for (int pass = 0; pass < 200; ++pass) {
    pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &event);
    if (event.what == pf::kNullEvent) break;
    get_main_dispatcher().Dispatch(event, nullptr);
  }
  pf::WindowRef window = pf::FrontWindow();
  ASSERT_NE(window, nullptr);
  const pf::Surface desktop = pf::compose_desktop();
  const int32_t h = (window->bounds.left + window->bounds.right) / 2;
  const int32_t v = (window->bounds.top + window->bounds.bottom) / 2;
  EXPECT_EQ(desktop.pixels()[size_t(v) * size_t(desktop.width()) + size_t(h)] & 0x00FFFFFFu,
            0x00FFFFFFu);
  end_application(false);
}

TEST_F(Startup, WithScriptingTheRunIsRecordedAsAnAutomaticSession) {
  namespace fs = std::filesystem;
  const fs::path sessions =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Brushwerk Sessions";
  // Without the switch (essentials) no session file is opened or made.
  replace_feature_set(
      std::make_unique<Quarn::Brushwerk::Feature>(Quarn::Brushwerk::Configuration::kEssentials));
  ASSERT_TRUE(start_and_end());
  EXPECT_FALSE(fs::exists(sessions));
  // The full configuration records.
  reset_feature_set_for_tests();

  // An earlier run's file: a session and a named script, both a month old.
  fs::create_directories(sessions.parent_path());
  ASSERT_TRUE(create_session_data_file(sessions.string()));
  SessionDataFile* earlier = open_session_data_file(sessions.string(), SessionAccess::kReadWrite);
  ASSERT_NE(earlier, nullptr);
  const uint32_t month_ago = uint32_t(seconds_since_1904_now() - 30 * 86400);
  const int16_t old_session = new_session_entry(earlier);
  set_session_entry_flags(earlier, old_session, kSessionEntryAutomatic);
  const int16_t named = new_session_entry(earlier);
  const uint8_t mine[] = {4, 'm', 'i', 'n', 'e'};
  rename_session_entry(earlier, named, mine);
  set_session_entry_created_for_tests(earlier, old_session, month_ago);
  set_session_entry_created_for_tests(earlier, named, month_ago);
  close_session_data_file(earlier);

  ASSERT_TRUE(IsFeatureEnabled("Scripting"));
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  // The file is the script library; the old session went, the script stayed,
  // and the new session records.
  SessionDataFile* file = script_library_session_file();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(fs::equivalent(file->path, sessions));
  record_stream* session = recording_state().session_stream;
  ASSERT_NE(session, nullptr);
  EXPECT_NE(session->flags & kStreamAutomaticSession, 0);
  const int16_t entry = session->session->entry;
  EXPECT_NE(get_session_entry_flags(file, entry) & kSessionEntryAutomatic, 0);
  EXPECT_EQ(session_entry_count(file), 2);
  EXPECT_EQ(find_session_entry(file, mine), named);

  // The quit ends the session and closes the file.
  LoopGlobals& loop = loop_globals();
  loop.loop_waiting = true;
  EXPECT_TRUE(request_quit());
  EXPECT_EQ(recording_state().session_stream, nullptr);
  EXPECT_TRUE(session_file_pool().empty());
  loop.loop_waiting = loop.quit_flag = loop.quit_in_progress = false;
  end_application(false);
  reset_feature_set_for_tests();

  SessionDataFile* after = open_session_data_file(sessions.string(), SessionAccess::kRead);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(session_entry_count(after), 2);
  record_stream* stream = open_session_record_stream(after, entry);
  std::string text;
  EXPECT_TRUE(export_script_as_text(stream, &text, true));
  close_record_stream(stream);
  delete stream;
  EXPECT_EQ(text.rfind("script_version_number version 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nend_time date "), std::string::npos) << text;
  close_session_data_file(after);
}

TEST(Runner, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--headless", "--home", "/tmp/h", "--feature", "ft_RIFF", "--feature", "Scripting",
        "--trace-startup", "--quit-when-idle", "a.png", "b.png"},
       true},
      {{"--home"}, false},
      {{"--feature", ""}, false},
      {{"--frobnicate"}, false},
      {{"--alert-log", "/tmp/log.txt", "--script", "s.txt"}, true},
      {{"--screen", "1280x1024", "--screenshot", "d.png", "--trace-input"}, true},
      {{"--screen", "0x768"}, false},
      {{"--screen", "1280x"}, false},
      {{"--screen", "16385x10"}, false},
      {{"--screen", "12x10x3"}, false},
      {{"--screenshot"}, false},
      {{"--script-test", "compare", "--script-test-folder", "s", "--regression"}, true},
      {{"--script-test", "current", "--script-test-folder", "s"}, true},
      {{"--script-test", "all", "--script-test-folder", "s"}, false},
      {{"--script-test", "baseline"}, false},
      {{"--script-test-folder", "s"}, false},
      {{"--regression"}, false},
  };
  for (const Case& c : cases) {
    RunnerOptions options;
    std::string error;
    EXPECT_EQ(parse_runner_options(c.args, &options, &error), c.ok) << c.args[0];
    EXPECT_EQ(error.empty(), c.ok) << error;
  }
  RunnerOptions options;
  std::string error;
  ASSERT_TRUE(parse_runner_options(cases[0].args, &options, &error));
  EXPECT_TRUE(options.headless && options.trace_startup && options.quit_when_idle);
  EXPECT_EQ(options.home, "/tmp/h");
  EXPECT_EQ(options.features, (std::vector<std::string>{"ft_RIFF", "Scripting"}));
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.png", "b.png"}));
  ASSERT_TRUE(parse_runner_options(cases[5].args, &options, &error));
  EXPECT_EQ(options.screen_width, 1280);
  EXPECT_EQ(options.screen_height, 1024);
  EXPECT_EQ(options.screenshot, "d.png");
  EXPECT_TRUE(options.trace_input);
  ASSERT_TRUE(parse_runner_options(cases[11].args, &options, &error));
  EXPECT_EQ(options.script_test, "compare");
  EXPECT_EQ(options.script_test_folder, "s");
  EXPECT_TRUE(options.regression);
}

// The configuration: the command line's, else the environment's, else
// full; a name of neither is a usage error wherever it comes from.
TEST(Runner, TheConfigurationComesFromTheCommandLineThenTheEnvironment) {
  namespace qb = Quarn::Brushwerk;
  struct Case {
    const char* environment;  // null: unset
    std::vector<std::string> args;
    bool ok;
    qb::Configuration chosen;
  };
  const Case cases[] = {
      {nullptr, {}, true, qb::Configuration::kFull},
      {nullptr, {"--configuration", "essentials"}, true, qb::Configuration::kEssentials},
      {"essentials", {}, true, qb::Configuration::kEssentials},
      {"essentials", {"--configuration", "full"}, true, qb::Configuration::kFull},
      {"full", {"--configuration", "essentials"}, true, qb::Configuration::kEssentials},
      {nullptr, {"--configuration", "Full"}, false, qb::Configuration::kFull},
      {nullptr, {"--configuration"}, false, qb::Configuration::kFull},
      {"reduced", {}, false, qb::Configuration::kFull},
      {"reduced", {"--configuration", "full"}, true, qb::Configuration::kFull},
  };
  for (const Case& c : cases) {
    if (c.environment != nullptr)
      setenv("BRUSHWERK_CONFIGURATION", c.environment, 1);
    else
      unsetenv("BRUSHWERK_CONFIGURATION");
    RunnerOptions options;
    std::string error;
    const std::string what = std::string(c.environment ? c.environment : "(unset)") + " " +
                             (c.args.empty() ? "" : c.args.back());
    EXPECT_EQ(parse_runner_options(c.args, &options, &error), c.ok) << what;
    EXPECT_EQ(error.empty(), c.ok) << what << ": " << error;
    if (c.ok) {
      EXPECT_EQ(options.configuration, c.chosen) << what;
    }
  }
  unsetenv("BRUSHWERK_CONFIGURATION");
}

// Questions are shown only where someone can answer them: a desktop run
// with a user, also one that plays a script; a run without a display or
// one that ends by itself logs them.
TEST(Runner, OnlyUnattendedRunsLogTheirAlerts) {
  struct Case {
    std::vector<std::string> args;
    bool logged;
  };
  const Case cases[] = {
      {{"--headless"}, true},
      {{"--headless", "--script", "s.txt"}, true},
      {{"a.png"}, false},
      {{"--script", "s.txt", "a.png"}, false},
      {{"--quit-when-idle", "a.png"}, true},
      {{"--script-test", "compare", "--script-test-folder", "s"}, true},
  };
  for (const Case& c : cases) {
    RunnerOptions options;
    std::string error;
    ASSERT_TRUE(parse_runner_options(c.args, &options, &error)) << error;
    EXPECT_EQ(alerts_logged_unshown(options), c.logged) << c.args.back();
  }
}

// A headless run whose desktop a driver shows has someone to answer, unless
// it ends by itself.
TEST(Runner, AHeadlessDesktopShowsItsAlerts) {
  static const bw::platform::DisplayDriver driver = {[] {}, [](uint32_t) {}, [] {},
                                                     [] { return true; }};
  bw::platform::SetDisplayDriver(&driver);
  const struct {
    std::vector<std::string> args;
    bool logged;
  } cases[] = {
      {{"--headless", "a.png"}, false},
      {{"--headless", "--quit-when-idle", "a.png"}, true},
  };
  for (const auto& c : cases) {
    RunnerOptions options;
    std::string error;
    ASSERT_TRUE(parse_runner_options(c.args, &options, &error)) << error;
    EXPECT_EQ(alerts_logged_unshown(options), c.logged) << c.args[1];
  }
  bw::platform::SetDisplayDriver(nullptr);
}

// The screenshot is the desktop of the size asked for, written at the first
// idle moment; one that cannot be written fails the run.
TEST(Runner, ScreenshotShowsTheDesktopOfTheScreenSize) {
  RunnerOptions options;
  options.headless = true;
  options.quit_when_idle = true;
  options.screen_width = 320;
  options.screen_height = 200;
  const std::filesystem::path shot = std::filesystem::path(std::getenv("TMPDIR")) / "desk.png";
  options.screenshot = shot.string();
  ASSERT_EQ(run_application(options), kExitSuccess);
  std::ifstream in(shot, std::ios::binary);
  std::vector<unsigned char> head(24);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), 24));
  const auto be32 = [&](size_t at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           head[at + 3];
  };
  EXPECT_EQ(be32(16), 320u);
  EXPECT_EQ(be32(20), 200u);
  options.screenshot = (std::filesystem::path(std::getenv("TMPDIR")) / "no/such/desk.png").string();
  EXPECT_EQ(run_application(options), kExitScreenshot);
  bw::platform::reset_windows_for_tests();
}

TEST(Runner, ExitStatusTellsWhatHappened) {
  RunnerOptions options;
  options.headless = true;
  options.quit_when_idle = true;
  EXPECT_EQ(run_application(options), kExitSuccess);
  EXPECT_EQ(bw::platform::SystemUIMode(), 4u);  // "FullScreenMode" is on

  fail_startup_phase_for_tests(16);
  EXPECT_EQ(run_application(options), kExitStartupBase + 3);
  fail_startup_phase_for_tests(31);
  EXPECT_EQ(run_application(options), kExitStartupBase);
  fail_startup_phase_for_tests(0);

  // --script imports the text and plays it one record per idle event: an
  // unreadable file, a bad line, or a script that stops before its end
  // (here: a record that needs a document, with none open) exits 2.
  options.script = "paint.txt";
  EXPECT_EQ(run_application(options), kExitScript);
  bwtest::WireProcess();  // the player and the record handlers
  canvas* const earlier_document = get_current_picture();
  set_current_picture(nullptr);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bw_runner_script_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct ScriptCase {
    const char* text;
    int status;
  };
  const ScriptCase scripts[] = {
      {"", kExitSuccess}, {"cut\nCut\n", kExitScript}, {"cut\n", kExitScript}};
  for (const ScriptCase& c : scripts) {
    options.script = (dir / "s.txt").string();
    std::ofstream(options.script, std::ios::binary) << c.text;
    EXPECT_EQ(run_application(options), c.status) << c.text;
  }
  std::filesystem::remove_all(dir);
  set_current_picture(earlier_document);
  options.script.clear();
  // Without --headless and without an X display to open, the run does not
  // start.
  options.headless = false;
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(run_application(options), kExitUsage);
  if (display != nullptr) setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace

namespace {

// Whether the row's owner has code for it: the area is built and, where the
// row names the file of the part it waits for, that file exists.
// Whether `owner` is an area of the build (a bw_area line names it).
bool is_area(const char* owner) {
  static const std::string lists = [] {
    std::ifstream in(bwtest::SourceDir() / "CMakeLists.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return lists.find(std::string("bw_area(") + owner + " ") != std::string::npos;
}

bool owner_has_code(const char* owner, const char* piece) {
  if (!bw::seams::area_built(owner)) return false;
  return piece == nullptr || std::filesystem::exists(bwtest::SourceDir() / piece);
}

// The trace's "waiting for" words of each owner with parts still to come: a
// skipped row names its own owner, so that it never points at an area that
// is there.
std::string waiting_label_of(const char* owner) {
  static const std::map<std::string, std::string> labels = {
      {"workspace", "workspaces"},
      {"palettes", "legacy palettes"},
      {"effectsdialogs", "effects with dialogs"},
      {"effectsclassic", "classic effects"},
      {"sketchpad", "sketchpad"},
      {"materials", "art-material libraries"},
      {"autopaint", "auto-painting"},
  };
  auto it = labels.find(owner);
  return it == labels.end() ? std::string("(no parts to come)") : it->second;
}

}  // namespace

// A phase or teardown stays skipped only while its owner has no code: an
// owner that lands and leaves its row waiting fails here.
TEST_F(Startup, OnlyPhasesAndTeardownsOfOwnersWithoutCodeAreSkipped) {
  bwtest::WireProcess();
  int16_t expected = 1;
  for (const StartupPhaseRow& row : startup_phase_rows()) {
    EXPECT_EQ(row.number, expected++);
    EXPECT_TRUE(is_area(row.owner)) << "phase " << row.number << ": " << row.owner;
    if (row.phase != nullptr) {
      EXPECT_EQ(row.piece, nullptr) << "phase " << row.number;
      continue;
    }
    EXPECT_FALSE(owner_has_code(row.owner, row.piece))
        << "phase " << row.number << " (" << row.what << ") is skipped, but " << row.owner
        << (row.piece != nullptr ? std::string(" has ") + row.piece : std::string(" is built"));
    ASSERT_NE(row.waiting_for, nullptr) << "phase " << row.number;
    EXPECT_EQ(row.waiting_for, waiting_label_of(row.owner)) << "phase " << row.number;
  }
  expected = 1;
  for (const StartupTeardownRow& row : startup_teardown_rows()) {
    EXPECT_EQ(row.number, expected++);
    EXPECT_TRUE(is_area(row.owner)) << "teardown " << row.number;
    if (row.teardown != nullptr) continue;
    EXPECT_FALSE(owner_has_code(row.owner, row.piece))
        << "teardown " << row.number << " (" << row.what << ") is skipped, but " << row.owner
        << (row.piece != nullptr ? std::string(" has ") + row.piece : std::string(" is built"));
    EXPECT_EQ(row.waiting_for, waiting_label_of(row.owner)) << "teardown " << row.number;
  }
}

// The trace says what the table says: a row with its owner's phase runs, one
// without is skipped naming what it waits for, and the run's summary line
// counts them.
TEST_F(Startup, TheTraceAndTheSummaryLineFollowTheTable) {
  ASSERT_TRUE(start_and_end());
  int ran = 0;
  int skipped = 0;
  for (const StartupPhaseRow& row : startup_phase_rows()) {
    const std::string& line = trace_lines().at(size_t(row.number) + 1);
    const std::string head = "phase " + std::to_string(row.number);
    if (row.phase != nullptr) {
      ++ran;
      const char* waits = row.phase->waiting_for;
      EXPECT_EQ(line, head + " ran: " + row.phase->what +
                          (waits != nullptr ? std::string(" (waiting for ") + waits + ")" : ""));
    } else {
      ++skipped;
      EXPECT_EQ(line, head + " skipped: " + row.what + " (waiting for " + row.waiting_for + ")");
    }
  }
  EXPECT_EQ(startup_report().ran, ran);
  EXPECT_EQ(startup_report().skipped, skipped);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bw_startup_counts";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string out = (folder / "out.txt").string();
  const std::string command = "cd '" + folder.string() + "' && '" +
                              bwtest::BrushwerkProgram().string() + "' --headless --home '" +
                              (folder / "home").string() + "' --quit-when-idle >'" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  const std::string output(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(output.find("phases run " + std::to_string(ran) + ", skipped " +
                        std::to_string(skipped) + ";"),
            std::string::npos)
      << output;
  std::filesystem::remove_all(folder);
}
