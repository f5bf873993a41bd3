// The older Preferences dialog: its panels run through a scripted dialog
// runner; OK in any panel applies every panel's copy, Cancel none; the
// palettes settings resource; the panels' own rules.
#include "app/services/ServiceSeams.h"
#include "app/views/dialogs/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PreferencesContents.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "app/views/dialogs/PrefsPanels.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Tiles.h"
#include "support/temp_preferences.h"
#include "support/test_env.h"

namespace preferences_dialog_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;
namespace menus = Quarn::Brushwerk::Menus;

// --- The user's part: for each dialog shown, the items hit in order (with
// the text typed or the entry chosen first), where it was moved, and how it
// ended.
struct Step {
  int16_t item = 0;
  std::string text;
  bool has_text = false;
  int32_t choice = -1;
};
Step hit(int16_t item) {
  return {item, {}, false, -1};
}
Step type(int16_t item, std::string text) {
  return {item, std::move(text), true, -1};
}
Step choose(int16_t item, int32_t index) {
  return {item, {}, false, index};
}
// The panel pop-up's entry for a panel.
Step go_to(int16_t item, int16_t panel) {
  return choose(item, panel - 1);
}

struct Pass {
  std::vector<Step> steps;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bool move = false;
  int16_t left = 0, top = 0;
};

struct Script {
  std::deque<Pass> runs;
  std::vector<bp::ModalDialog> shown;  // as each dialog opened
  std::vector<bp::ModalDialog> ended;  // as each ended
  bool unavailable = false;
};
Script& script() {
  static Script s;
  return s;
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Script& s = script();
  if (s.unavailable) return bp::ModalDialogResult::kUnavailable;
  s.shown.push_back(dialog);
  if (s.runs.empty()) {
    s.ended.push_back(dialog);
    return bp::ModalDialogResult::kCancelled;
  }
  Pass run = s.runs.front();
  s.runs.pop_front();
  for (const Step& step : run.steps) {
    if (step.choice >= 0) {
      if (bp::DialogChoice* c = dialog.FindChoice(step.item)) c->chosen = step.choice;
    } else if (bp::DialogItem* item = dialog.Find(step.item)) {
      if (!item->enabled) continue;
      if (step.has_text) item->text = step.text;
      if (!step.has_text && item->kind == bp::DialogItemKind::kCheckBox)
        item->checked = !item->checked;
    }
    bp::NotifyDialogItemHit(dialog, step.item);
    if (dialog.end_item != 0) break;
  }
  if (run.move) {
    dialog.left = run.left;
    dialog.top = run.top;
  }
  s.ended.push_back(dialog);
  return dialog.end_item != 0 ? bp::ModalDialogResult::kCancelled : run.end;
}

using TempPreferences = bwtest::PreferencesFolder;

int16_t& primary_file() {
  static int16_t file = -1;
  return file;
}
int& saves() {
  static int n = 0;
  return n;
}

std::vector<bv::ScratchVolume>& volumes() {
  static std::vector<bv::ScratchVolume> v;
  return v;
}

class PreferencesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    script() = Script{};
    saves() = 0;
    bp::SetModalDialogRunner(&respond);
    prefs_.folder = fs::canonical(bwtest::FreshDir("prefs-dialog"));
    db::SetPreferencesContents(&prefs_);
    const std::string path = (bwtest::FreshDir("prefs-primary") / "Primary").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0, 0));
    primary_file() = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GE(primary_file(), 0);
    bw::seams::install(ServicesShellServices{nullptr, [] { return primary_file(); },
                                             [] {
                                               ++saves();
                                               return true;
                                             }});
    GeneralPreferences& g = general_preferences();
    g.set_u8(gp::kVersion, 9);
    g.set_i16(gp::kScriptDays, 5);
    g.set_f32(bv::gp_general::kSizeStep, 2.0f);
    g.set_i32(bv::gp_general::kPercentageFactor, 81920);
    g.set_i16(gp::kUnit, 1);
    g.set_i16(bv::gp_general::kCursorKind, 1);
    g.set_i32(gp::kTileMemoryPercent, 50);
    g.set_u8(bv::gp_general::kGhostEnabler, 1);
    set_undo_levels(5);
    volumes() = {{"Root", false, false, false, uint64_t(1) << 32},
                 {"Data", false, false, false, uint64_t(1) << 32}};
    bv::set_scratch_volumes_for_tests(&volumes());
    reset_beep_count_for_tests();
  }
  void TearDown() override {
    bv::set_scratch_volumes_for_tests(nullptr);
    db::SetPreferencesContents(nullptr);
    bp::SetModalDialogRunner(nullptr);
    bw::seams::install(ServicesShellServices{});
    if (primary_file() >= 0) CloseResFile(primary_file());
    primary_file() = -1;
  }

  static void Expect(std::initializer_list<Pass> runs) { script().runs = runs; }
  static std::vector<int16_t> ShownDialogs() {
    std::vector<int16_t> ids;
    for (const bp::ModalDialog& d : script().shown) ids.push_back(d.resource_id);
    return ids;
  }
  static const bp::DialogItem* Shown(size_t run, int16_t item) {
    return script().shown.at(run).Find(item);
  }
  static bool StoredSettings(bv::PalettesAndUISettings* out) {
    if (count_resources(primary_file(), bv::kPalettesUISettingsType) == 0) return false;
    bv::read_palettes_ui_settings(out);
    return true;
  }

  TempPreferences prefs_;
};

// --- The dialog as a whole

TEST_F(PreferencesDialog, OkInOnePanelAppliesTheEditsOfEveryPanelVisited) {
  Expect({{{type(56, "3"), go_to(60, bv::kPanelMemory)}},
          {{type(7, "40"), go_to(10, bv::kPanelUndo)}},
          {{type(3, "7")}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelGeneral), bv::kPanelOK);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{21, 12, 56}));
  EXPECT_EQ(general_preferences().i16(gp::kScriptDays), 3);
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 40);
  EXPECT_EQ(undo_levels(), 7);
  EXPECT_EQ(saves(), 1);
  bv::PalettesAndUISettings stored;
  EXPECT_TRUE(StoredSettings(&stored));  // panel 6 applied though never shown
}

TEST_F(PreferencesDialog, CancelAfterSeveralPanelsAppliesNothing) {
  Expect({{{type(56, "3"), go_to(60, bv::kPanelMemory)}},
          {{type(7, "40"), go_to(10, bv::kPanelPalettesUI)}},
          {{hit(3)}, bp::ModalDialogResult::kCancelled}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelGeneral), bv::kPanelCancel);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{21, 12, 16}));
  EXPECT_EQ(general_preferences().i16(gp::kScriptDays), 5);
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 50);
  EXPECT_EQ(saves(), 0);
  bv::PalettesAndUISettings stored;
  EXPECT_FALSE(StoredSettings(&stored));
}

TEST_F(PreferencesDialog, APanelThatCannotBeShownCancelsTheDialog) {
  script().unavailable = true;
  for (int16_t panel : {bv::kPanelGeneral, bv::kPanelUndo, bv::kPanelPalettesUI, bv::kPanelMemory})
    EXPECT_EQ(bv::run_preferences_dialog(panel), bv::kPanelCancel) << panel;
  // The panels other areas own are cancelled while nobody runs them.
  script().unavailable = false;
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelBrushTracking), bv::kPanelCancel);
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelShapes), bv::kPanelCancel);
  EXPECT_EQ(bv::run_preferences_dialog(0), bv::kPanelCancel);
  EXPECT_TRUE(script().shown.empty());
  EXPECT_EQ(saves(), 0);
}

TEST_F(PreferencesDialog, AnOwnedPanelRunsThroughItsEntryPoint) {
  std::vector<int32_t> calls;
  menus::register_named_entry_point(bv::kShapesPanelEntry,
                                    [&calls](const menus::EntryArguments& a) {
                                      calls.push_back(a.number(0));
                                      return a.number(0) == bv::kPanelEntryRun ? bv::kPanelOK : 0;
                                    });
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelShapes), bv::kPanelOK);
  EXPECT_EQ(calls,
            (std::vector<int32_t>{bv::kPanelEntryTake, bv::kPanelEntryRun, bv::kPanelEntryApply}));
}

TEST_F(PreferencesDialog, TheShortcutPanelIsTheShortcutEditorOnThePrimaryFile) {
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelShortcuts), bv::kPanelCancel);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{228}));
  // Without a primary file it cannot be shown.
  script() = Script{};
  bw::seams::install(ServicesShellServices{});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelShortcuts), bv::kPanelCancel);
  EXPECT_TRUE(script().shown.empty());
}

TEST_F(PreferencesDialog, UnderTheSimplifiedInterfaceTheFrameworkDialogOpens) {
  Quarn::Brushwerk::enable_feature_for_run("Scriblo-UI");
  std::vector<int32_t> panels;
  menus::register_named_entry_point(bv::kFrameworkPreferencesEntry,
                                    [&panels](const menus::EntryArguments& a) {
                                      panels.push_back(a.number(0));
                                      return 0;
                                    });
  for (int16_t panel = 1; panel <= bv::kPanelCount; ++panel) bv::run_preferences_dialog(panel);
  EXPECT_EQ(panels, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(script().shown.empty());
}

TEST_F(PreferencesDialog, TheNextPanelOpensWhereThePreviousOneClosed) {
  Pass first{{go_to(8, bv::kPanelPalettesUI)}};
  first.move = true;
  first.left = 120;
  first.top = 90;
  Expect({first, {{}, bp::ModalDialogResult::kCancelled}});
  bv::run_preferences_dialog(bv::kPanelUndo);
  ASSERT_EQ(script().shown.size(), 2u);
  EXPECT_TRUE(script().shown[1].positioned);
  EXPECT_EQ(script().shown[1].left, 120);
  EXPECT_EQ(script().shown[1].top, 90);
  EXPECT_EQ(bv::saved_dialog_position(), (bv::DialogOrigin{120, 90}));
}

TEST_F(PreferencesDialog, TheMenusAreOffWhileAPanelIsUp) {
  bp::SetModalDialogRunner([](bp::ModalDialog&) {
    script().unavailable = menus::menu_flags().menus_disabled;  // kept as a flag
    return bp::ModalDialogResult::kCancelled;
  });
  bv::run_preferences_dialog(bv::kPanelUndo);
  EXPECT_TRUE(script().unavailable);
  EXPECT_FALSE(menus::menu_flags().menus_disabled);
}

// --- The palettes and interface settings

TEST_F(PreferencesDialog, WithoutSettingsPanelSixShowsTheDefaultsAndOkStoresThem) {
  Expect({{{hit(6)}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelPalettesUI), bv::kPanelOK);
  using namespace bv::palettes_item;
  for (int16_t item : {kSwitch1, kSwitch2, kSwitch3}) EXPECT_TRUE(Shown(0, item)->checked);
  EXPECT_FALSE(Shown(0, kSwitch4)->checked);
  EXPECT_FALSE(Shown(0, kFirstChoice)->checked);
  EXPECT_TRUE(Shown(0, kSecondChoice)->checked);

  // Stored big-endian under the name "PSTS", the third switch now off.
  TVXResource* stored = nullptr;
  ASSERT_EQ(ResourceMapOf(primary_file())->GetByIndex(bv::kPalettesUISettingsType, 1, &stored),
            kVXNoErr);
  ASSERT_EQ(stored->Size(), 16u);
  const auto* b = static_cast<const uint8_t*>(stored->Data());
  EXPECT_EQ(std::vector<uint8_t>(b, b + 16),
            (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x60, 0x60}));
  EXPECT_EQ(std::string(stored->Name().Buffer(), stored->Name().ByteLength()), "PSTS");
  stored->Release();
}

TEST_F(PreferencesDialog, SettingsAreReadFromTheFirstRecordAndWrittenOverItsId) {
  uint8_t bytes[16] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0x12, 0x34, 0, 0x11, 0x22, 0x33};
  int16_t id = 300;
  ASSERT_TRUE(write_resource_bytes(primary_file(), 16, bytes, bv::kPalettesUISettingsType, &id,
                                   "PSTS", false));
  bv::PalettesAndUISettings s;
  bv::read_palettes_ui_settings(&s);
  EXPECT_EQ(s.switches, (std::array<int16_t, 4>{0, 1, 0, 1}));
  EXPECT_EQ(s.choice, 1);
  EXPECT_EQ(s.background, 0x112233u);

  s.background = 0xABCDEF;
  ASSERT_TRUE(bv::write_palettes_ui_settings(&s));
  EXPECT_EQ(count_resources(primary_file(), bv::kPalettesUISettingsType), 1);
  uint8_t back[16] = {};
  ASSERT_TRUE(read_resource_by_id(primary_file(), 16, back, bv::kPalettesUISettingsType, 300));
  EXPECT_EQ(bw::platform::LoadBE32(back + 12), 0xABCDEFu);

  // Without a primary file: the defaults, and nothing stored (reported).
  bw::seams::install(ServicesShellServices{});
  bv::read_palettes_ui_settings(&s);
  EXPECT_EQ(s, bv::PalettesAndUISettings{});
  EXPECT_FALSE(bv::write_palettes_ui_settings(&s));
  bv::read_palettes_ui_settings(nullptr);
  EXPECT_FALSE(bv::write_palettes_ui_settings(nullptr));
}

TEST_F(PreferencesDialog, ABackgroundColourShowsAtOnceAndOutlivesACancel) {
  set_surround_colour(0x606060);
  bp::SetColorPicker([](const std::string&, bp::RGBColor16& c) {
    c = bp::RGBColor16{0xFFFF, 0x8080, 0};
    return bp::PickerOutcome::kChosen;
  });
  Expect({{{hit(bv::palettes_item::kChooseColour)}, bp::ModalDialogResult::kCancelled}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelPalettesUI), bv::kPanelCancel);
  bp::SetColorPicker(nullptr);
  EXPECT_EQ(surround_colour(), 0xFF8000u);
  bv::PalettesAndUISettings stored;
  EXPECT_FALSE(StoredSettings(&stored));
}

// --- The general panel

TEST_F(PreferencesDialog, CursorKindsFillTheTableAndShapeOneKeeps213) {
  struct Case {
    int16_t kind;
    std::array<int32_t, 9> table;
  };
  const Case cases[] = {
      {1, {128, 213, 132, 130, 135, 129, 134, 131, 133}},
      {2, {253, 213, 254, 253, 254, 253, 254, 253, 254}},
      {3, {252, 213, 252, 252, 252, 252, 252, 252, 252}},
      {4, {228, 213, 232, 230, 235, 229, 234, 231, 233}},
      {5, {236, 213, 240, 238, 243, 237, 242, 239, 241}},
      {6, {244, 213, 248, 246, 251, 245, 250, 247, 249}},
      {7, {213, 213, 213, 213, 213, 213, 213, 213, 213}},
      {0, {128, 213, 132, 130, 135, 129, 134, 131, 133}},
  };
  for (const Case& c : cases) {
    bv::apply_cursor_type(c.kind);
    std::array<int32_t, 9> got{};
    std::copy(brush_cursor_ids().begin(), brush_cursor_ids().end(), got.begin());
    EXPECT_EQ(got, c.table) << "kind " << c.kind;
  }
}

// The table as the kind pop-up left it while the dialog was up.
int32_t& entry_zero_while_up() {
  static int32_t id = 0;
  return id;
}

TEST_F(PreferencesDialog, EveryKindsCursorsAreInTheApplicationsResources) {
  const std::string path = (bwtest::SourceResources() / "Brushwerk.rsrc").string();
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), false);
  ASSERT_GE(file, 0);
  TVXResourceMap* map = ResourceMapOf(file);
  for (int16_t kind = 1; kind <= bv::kBrushCursorKinds; ++kind) {
    bv::apply_cursor_type(kind);
    for (int32_t id : brush_cursor_ids()) {
      TVXResource* cursor = nullptr;
      EXPECT_EQ(map->Get(0x63727372 /* 'crsr' */, int16_t(id), &cursor, false), kVXNoErr)
          << "kind " << kind << " cursor " << id;
      if (cursor != nullptr) cursor->Release();
    }
  }
  CloseResFile(file);
}

// Before any panel was closed, the first one opens where the application's
// dialog 21 lies.
TEST_F(PreferencesDialog, TheFirstPanelOpensWhereTheApplicationsDialog21Lies) {
  const std::string path = (bwtest::SourceResources() / "Brushwerk.rsrc").string();
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), false);
  ASSERT_GE(file, 0);
  static bp::ModalDialog shown;
  shown = bp::ModalDialog{};
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    shown = d;
    return bp::ModalDialogResult::kCancelled;
  });
  bv::run_preferences_dialog(bv::kPanelUndo);
  CloseResFile(file);
  EXPECT_TRUE(shown.positioned);
  EXPECT_EQ(shown.left, 80);
  EXPECT_EQ(shown.top, 64);
}

TEST_F(PreferencesDialog, AKindChosenShowsAtOnceAndCancelRestoresTheRecordsKind) {
  entry_zero_while_up() = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.FindChoice(bv::general_item::kCursorKind)->chosen = 3;  // kind 4
    bp::NotifyDialogItemHit(d, bv::general_item::kCursorKind);
    entry_zero_while_up() = brush_cursor_ids()[0];
    return bp::ModalDialogResult::kCancelled;
  });
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_EQ(entry_zero_while_up(), 228);
  EXPECT_EQ(brush_cursor_ids()[0], 128);
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorKind), 1);
}

TEST_F(PreferencesDialog, AKindKeptOnAnEarlierVisitGoesWhenTheDialogIsCancelled) {
  Expect({{{choose(bv::general_item::kCursorKind, 4), hit(bv::general_item::kCursorKind),
            go_to(bv::general_item::kPanels, bv::kPanelUndo)}},
          {{}, bp::ModalDialogResult::kCancelled}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelGeneral), bv::kPanelCancel);
  EXPECT_EQ(brush_cursor_ids()[0], 128);
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorKind), 1);
}

TEST_F(PreferencesDialog, ThePercentageIsAFactorAndZeroCanBeKept) {
  EXPECT_EQ(bv::percentage_of_factor(81920), 25);
  EXPECT_EQ(bv::factor_of_percentage(25), 81920);
  EXPECT_EQ(bv::percentage_of_factor(65536), 0);
  EXPECT_EQ(bv::factor_of_percentage(100), 131072);

  // A stored factor of 1.0 shows 0, which OK takes as it is.
  general_preferences().set_i32(bv::gp_general::kPercentageFactor, 65536);
  Expect({{{}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelGeneral), bv::kPanelOK);
  EXPECT_EQ(Shown(0, bv::general_item::kPercentage)->text, "0");
  EXPECT_EQ(general_preferences().i32(bv::gp_general::kPercentageFactor), 65536);
}

TEST_F(PreferencesDialog, AFractionalSizeStepSurvivesOk) {
  general_preferences().set_f32(bv::gp_general::kSizeStep, 2.5f);
  Expect({{{}, bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_EQ(Shown(0, bv::general_item::kSizeStep)->text, "2.5");
  EXPECT_FLOAT_EQ(general_preferences().f32(bv::gp_general::kSizeStep), 2.5f);
}

TEST_F(PreferencesDialog, BadNumbersKeepTheGeneralPanelOpen) {
  // Days 11 is refused on OK (the panel is shown again) and when switching
  // panels (the pop-up goes back); 4 then goes through.
  Expect({{{type(56, "11")}, bp::ModalDialogResult::kConfirmed},
          {{go_to(60, bv::kPanelUndo)}, bp::ModalDialogResult::kCancelled}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelGeneral), bv::kPanelCancel);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{21, 21}));
  EXPECT_EQ(script().ended[1].FindChoice(60)->chosen, 0);
  EXPECT_EQ(general_preferences().i16(gp::kScriptDays), 5);
}

TEST_F(PreferencesDialog, TheGhostSwitches) {
  using namespace bv::general_item;
  // Clearing the enabler clears the ghost and disables it.
  general_preferences().set_u8(gp::kEnhancedBrushGhost, 1);
  Expect({{{hit(kGhostEnabler)}, bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_FALSE(script().ended[0].Find(kBrushGhost)->checked);
  EXPECT_FALSE(script().ended[0].Find(kBrushGhost)->enabled);
  EXPECT_EQ(general_preferences().u8(gp::kEnhancedBrushGhost), 0);
  EXPECT_EQ(general_preferences().u8(bv::gp_general::kGhostEnabler), 0);

  // Under "DisableBrushGhost" a ghost switched on is stored off.
  general_preferences().set_u8(bv::gp_general::kGhostEnabler, 1);
  Quarn::Brushwerk::enable_feature_for_run("DisableBrushGhost");
  script() = Script{};
  Expect({{{hit(kBrushGhost)}, bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_TRUE(script().ended[0].Find(kBrushGhost)->checked);
  EXPECT_EQ(general_preferences().u8(gp::kEnhancedBrushGhost), 0);
}

TEST_F(PreferencesDialog, ShapeOneHidesTheShapeButtonsAndTheOtherChoiceBringsThemBack) {
  using namespace bv::general_item;
  general_preferences().set_i16(bv::gp_general::kCursorShape, 4);
  Expect({{{hit(kShapeOne)}, bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_TRUE(Shown(0, 16)->checked);  // shape 4 is the fourth button
  bp::ModalDialog& after = script().ended[0];
  EXPECT_FALSE(after.Find(16)->enabled);
  EXPECT_EQ(after.FindChoice(kCursorKind)->enabled, std::vector<bool>(7, false));
  EXPECT_TRUE(after.Find(kShapeOne)->checked);
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorShape), 1);

  script() = Script{};
  Expect({{{hit(kShapeChoice)}, bp::ModalDialogResult::kConfirmed}});
  general_preferences().set_i16(bv::gp_general::kCursorShape, 1);
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_TRUE(script().ended[0].Find(kFirstShape)->checked);  // shape 0 after shape 1
  EXPECT_TRUE(script().ended[0].FindChoice(kCursorKind)->enabled.empty());
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorShape), 0);

  script() = Script{};
  Expect({{{hit(18)}, bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelGeneral);
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorShape), 6);
  EXPECT_FALSE(script().ended[0].Find(kFirstShape)->checked);
}

TEST_F(PreferencesDialog, TheGeneralRecordRoundTripsItsFields) {
  GeneralPreferences& g = general_preferences();
  g.set_u8(gp::kOptions, 0x01 | 0x08 | 0x20 | 0x80 | 0x02);
  g.set_u8(bv::gp_general::kQuickClone, 0x05);
  g.set_i32(bv::gp_general::kCursorColour, 0x123456);
  g.set_u8(bv::gp_general::kSkipWarning, 1);
  bv::GeneralPanelRecord r;
  bv::load_general_panel_record(&r);
  EXPECT_TRUE(r.switch1);
  EXPECT_TRUE(r.switch2);
  EXPECT_FALSE(r.switch3);
  EXPECT_EQ(r.quick_clone, (std::array<bool, 4>{true, false, true, false}));
  r.brush_file = "Oils";
  r.switch2 = false;
  bv::apply_general_panel_record(&r);
  // Bit 2 set, 5 and 6 kept, 1, 4 and 7 cleared.
  EXPECT_EQ(g.u8(gp::kOptions), 0x01 | 0x04 | 0x20);
  EXPECT_EQ(g.u8(bv::gp_general::kQuickClone), 0x05);
  EXPECT_EQ(g.i32(bv::gp_general::kCursorColour), 0x123456);
  EXPECT_EQ(g.u8(bv::gp_general::kSkipWarning), 1);
  EXPECT_EQ(bv::read_string_preference("brush_file"), "Oils");
  EXPECT_EQ(saves(), 1);
}

// --- The undo panel

TEST_F(PreferencesDialog, UndoLevelsOutsideOneToThirtyTwoBeep) {
  // OK with 33 beeps and the panel stays; 6 is then taken.
  Expect({{{type(3, "33")}, bp::ModalDialogResult::kConfirmed},
          {{type(3, "6")}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelUndo), bv::kPanelOK);
  EXPECT_EQ(BeepCount(), 1u);
  EXPECT_EQ(undo_levels(), 6);

  // 33 and a switch: a beep, the old count, and the next panel opens.
  script() = Script{};
  reset_beep_count_for_tests();
  Expect({{{type(3, "33"), go_to(8, bv::kPanelGeneral)}}, {{}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelUndo), bv::kPanelOK);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{56, 21}));
  EXPECT_EQ(BeepCount(), 1u);
  EXPECT_EQ(undo_levels(), 6);
}

// --- The memory and scratch panel

TEST_F(PreferencesDialog, VolumesWithTwentyMebibytesFreeAreOffered) {
  const std::vector<bv::ScratchVolume> all = {
      {"Exact", false, false, false, 20971520},  {"Short", false, false, false, 20971519},
      {"Locked", true, false, false, 1u << 30},  {"Remote", false, true, false, 1u << 30},
      {"Flagged", false, false, true, 1u << 30}, {"Big", false, false, false, 1u << 30}};
  EXPECT_EQ(bv::offered_scratch_volumes(all), (std::vector<std::string>{"Exact", "Big"}));
}

TEST_F(PreferencesDialog, AStoredVolumeNotOfferedIsKeptUnlessTheUserPicksOne) {
  bv::write_string_preference(bv::kScratchVolumePreference, "data");  // another case
  Expect({{{}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelMemory), bv::kPanelOK);
  EXPECT_EQ(script().shown[0].FindChoice(bv::memory_item::kVolumes)->chosen, 0);
  EXPECT_EQ(bv::read_string_preference(bv::kScratchVolumePreference), "data");

  script() = Script{};
  Expect({{{choose(bv::memory_item::kVolumes, 1), hit(bv::memory_item::kVolumes)},
           bp::ModalDialogResult::kConfirmed}});
  bv::run_preferences_dialog(bv::kPanelMemory);
  EXPECT_EQ(bv::read_string_preference(bv::kScratchVolumePreference), "Data");
  EXPECT_EQ(db::GetStringPreference(bv::kScratchVolumePreference).UTF8String(), "Data");
  const uint8_t* copy = general_preferences().bytes() + gp::kVolumeName;
  EXPECT_EQ(std::string(copy + 1, copy + 1 + copy[0]), "Data");
}

TEST_F(PreferencesDialog, TileMemoryBelowFivePercentIsRefused) {
  Expect({{{type(7, "4")}, bp::ModalDialogResult::kConfirmed},
          {{type(7, "5")}, bp::ModalDialogResult::kConfirmed}});
  EXPECT_EQ(bv::run_preferences_dialog(bv::kPanelMemory), bv::kPanelOK);
  EXPECT_EQ(ShownDialogs(), (std::vector<int16_t>{12, 12}));
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 5);
}

TEST_F(PreferencesDialog, ALongVolumeNameIsKeptWhole) {
  bv::MemoryPanelRecord r{60, std::string(40, 'v')};
  bv::apply_memory_panel_record(&r);
  EXPECT_EQ(bv::read_string_preference(bv::kScratchVolumePreference), r.volume);
  EXPECT_EQ(general_preferences().u8(gp::kVolumeName), 40);
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 60);
}

}  // namespace
}  // namespace preferences_dialog_test
