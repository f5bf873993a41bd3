// The Preferences dialog of the layout files: its five stored settings,
// the three globals that follow them, what OK applies and what Cancel
// leaves, and the start-up initialiser that loads the globals.
#include "app/views/FrameworkPreferencesDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/seam_fixture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/AppServices.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/dialog_fixture.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "app/views/views_wiring.h"
#include "platform/os/system.h"
#include "platform/toolbox/window.h"

namespace framework_preferences_dialog_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace db = Quarn::Brushwerk::DataBinding;

// The compiled switches with "DisableBrushGhost" on or off.
class BrushGhostSwitch : public Quarn::Brushwerk::Feature {
 public:
  explicit BrushGhostSwitch(bool disabled) : disabled_(disabled) {}
  bool IsEnabled(const std::string& key) const override {
    if (key == "DisableBrushGhost") return disabled_;
    return Feature::IsEnabled(key);
  }

 private:
  bool disabled_;
};

class PreferencesDialogTest : public views_dialog_test_support::DialogFixture {
 protected:
  PreferencesDialogTest() : DialogFixture("framework-prefs") {}
  void SetUp() override {
    DialogFixture::SetUp();
    // The pop-ups and check boxes with their headless peers, so that the
    // dialog binds (and on Cancel restores) every source.
    install_frameworkmac_services();
    install_views_services();
    ShowScrollBars() = false;
  }
  void TearDown() override {
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bw::seams::clear<ToolViewServices>();
    bp::reset_system_for_tests();
    reset_feature_set_for_tests();
    ShowScrollBars() = false;
    DialogFixture::TearDown();
  }
  static BwrkDocWindow& Open() {
    NewDocumentSettings s;
    s.width = 300;
    s.height = 200;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, "Doc");
    EXPECT_NE(c, nullptr);
    BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Every control of the dialog moved off its fresh value.
  static void ChangeEverything() {
    Source<int16_t>(kPrefsAtLaunchSetting)->SetValue(3);
    Source<bool>(kPrefsShowScrollsSetting)->SetValue(true);
    Source<int16_t>(kPrefsCursorSetting)->SetValue(2);
    Source<int16_t>(kPrefsMailClientSetting)->SetValue(2);
    Source<bool>(kPrefsUpdateSetting)->SetValue(false);
  }
};

struct Stored {
  int16_t at_launch, cursor, mail;
  bool scrolls, update;
};
Stored stored_settings() {
  PrefsDialogData data;
  return {data.atLaunch.GetValue(), data.cursor.GetValue(), data.mailClient.GetValue(),
          data.showScrollBars.GetValue(), data.updateChecks.GetValue()};
}

TEST_F(PreferencesDialogTest, FreshPreferencesAndTheGlobalsTheyLoad) {
  {
    PrefsDialogData data;
    EXPECT_EQ(data.atLaunch.GetValue(), 1);
    EXPECT_FALSE(data.showScrollBars.GetValue());
    EXPECT_EQ(data.cursor.GetValue(), kPrefsCursorGhost);
    EXPECT_EQ(data.mailClient.GetValue(), 0);
    EXPECT_TRUE(data.updateChecks.GetValue());
    // Stored values for the next run.
    data.atLaunch.SetValue(2);
    data.showScrollBars.SetValue(true);
    data.mailClient.SetValue(1);
  }
  prefs_.Restart();
  reset_framework_preferences_dialog_for_tests();
  ShowScrollBars() = false;
  doc_window_shows_scroll_bars() = false;
  // Start-up runs the general initialisers after the preferences load;
  // the data object is gone again, the globals keep the stored values.
  db::RunGeneralInitializers();
  EXPECT_EQ(preferences_at_launch(), 2);
  EXPECT_TRUE(ShowScrollBars());
  EXPECT_TRUE(doc_window_shows_scroll_bars());
  EXPECT_EQ(preferences_mail_client(), 1);
  EXPECT_EQ(db::GetDataSourceCollection()->Find(kPrefsAtLaunchSetting), nullptr);
}

TEST_F(PreferencesDialogTest, EditsReachTheGlobalsLiveAndCancelPutsAllBack) {
  bp::SetUserDefaultBool(kAutomaticUpdateChecksDefault, true);
  const int16_t kind_before = general_preferences().i16(bv::gp_general::kCursorKind);
  int16_t live_at_launch = 0, live_mail = 0;
  bool live_scrolls = false;
  EditThen(
      [&] {
        ChangeEverything();
        live_at_launch = preferences_at_launch();
        live_scrolls = ShowScrollBars();
        live_mail = preferences_mail_client();
      },
      27);
  EXPECT_FALSE(RunPreferencesDialog());
  EXPECT_EQ(live_at_launch, 3);
  EXPECT_TRUE(live_scrolls);
  EXPECT_EQ(live_mail, 2);
  // Cancelled: the globals, the stored values and the applied settings are
  // as they were.
  EXPECT_EQ(preferences_at_launch(), 1);
  EXPECT_FALSE(ShowScrollBars());
  EXPECT_EQ(preferences_mail_client(), 0);
  prefs_.Restart();
  const Stored s = stored_settings();
  EXPECT_EQ(s.at_launch, 1);
  EXPECT_FALSE(s.scrolls);
  EXPECT_EQ(s.cursor, 0);
  EXPECT_EQ(s.mail, 0);
  EXPECT_TRUE(s.update);
  EXPECT_TRUE(bp::GetUserDefaultBool(kAutomaticUpdateChecksDefault));
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorKind), kind_before);
}

TEST_F(PreferencesDialogTest, OkAppliesScrollBarsCursorAndUpdateChecks) {
  BwrkDocWindow& w = Open();
  ShowScrollBars() = true;
  doc_window_shows_scroll_bars() = true;
  RelayoutDocWindowChildren(w, true);
  const LongRect with_bars = *w.editArea->GetBounds();
  bp::SetUserDefaultBool(kAutomaticUpdateChecksDefault, true);
  EditThen(
      [] {
        ChangeEverything();
        Source<bool>(kPrefsShowScrollsSetting)->SetValue(false);
      },
      13);
  ASSERT_TRUE(RunPreferencesDialog());
  // The open window lost its bars' strips at once.
  EXPECT_FALSE(ShowScrollBars());
  EXPECT_FALSE(doc_window_shows_scroll_bars());
  EXPECT_FALSE(w.verticalScrollBar->visible());
  EXPECT_EQ(w.editArea->GetBounds()->right, with_bars.right + 15);
  EXPECT_EQ(w.editArea->GetBounds()->bottom, with_bars.bottom + 15);
  // Cursor 2: the simple drawing cursor, no ghost.
  const GeneralPreferences& g = general_preferences();
  EXPECT_EQ(g.i16(bv::gp_general::kCursorKind), 7);
  EXPECT_EQ(g.u8(bv::gp_general::kGhostEnabler), 0);
  EXPECT_EQ(g.u8(gp::kEnhancedBrushGhost), 0);
  EXPECT_FALSE(bp::GetUserDefaultBool(kAutomaticUpdateChecksDefault));
  // And all of it is kept.
  prefs_.Restart();
  const Stored s = stored_settings();
  EXPECT_EQ(s.at_launch, 3);
  EXPECT_EQ(s.cursor, 2);
  EXPECT_EQ(s.mail, 2);
  EXPECT_FALSE(s.update);
}

TEST_F(PreferencesDialogTest, CursorChoicesSetTheKindAndTheGhostSwitches) {
  struct Case {
    int16_t choice;
    bool ghost_disabled;
    int16_t kind;
    uint8_t ghost, enhanced;
  };
  for (const Case& c : {Case{0, false, 1, 1, 1}, Case{0, true, 1, 1, 0}, Case{1, false, 2, 0, 0},
                        Case{2, false, 7, 0, 0}, Case{0x100, false, 1, 1, 1}}) {
    SCOPED_TRACE(c.choice);
    replace_feature_set(std::make_unique<BrushGhostSwitch>(c.ghost_disabled));
    GeneralPreferences& g = general_preferences();
    g.set_i16(bv::gp_general::kCursorKind, 4);
    g.set_u8(bv::gp_general::kGhostEnabler, 9);
    g.set_u8(gp::kEnhancedBrushGhost, 9);
    EXPECT_TRUE(apply_preferences_cursor(c.choice));
    EXPECT_EQ(g.i16(bv::gp_general::kCursorKind), c.kind);
    EXPECT_EQ(g.u8(bv::gp_general::kGhostEnabler), c.ghost);
    EXPECT_EQ(g.u8(gp::kEnhancedBrushGhost), c.enhanced);
    // The cursor table now holds the kind's cursors.
    EXPECT_EQ(brush_cursor_ids()[0], bv::cursor_kind_ids(c.kind)[0]);
  }
  // A stored choice outside 0..2 changes nothing.
  GeneralPreferences& g = general_preferences();
  g.set_i16(bv::gp_general::kCursorKind, 4);
  EXPECT_FALSE(apply_preferences_cursor(3));
  EXPECT_FALSE(apply_preferences_cursor(-1));
  EXPECT_EQ(g.i16(bv::gp_general::kCursorKind), 4);
}

TEST_F(PreferencesDialogTest, TheSimplifiedInterfacesPreferencesCommandOpensIt) {
  namespace menus = Quarn::Brushwerk::Menus;
  EXPECT_TRUE(menus::named_entry_point_bound(bv::kFrameworkPreferencesEntry));
  bp::SetUserDefaultBool(kAutomaticUpdateChecksDefault, true);
  EditThen([] { Source<bool>(kPrefsUpdateSetting)->SetValue(false); }, 13);
  EXPECT_EQ(menus::run_named_entry_point(bv::kFrameworkPreferencesEntry, {1}), 1);
  EXPECT_FALSE(bp::GetUserDefaultBool(kAutomaticUpdateChecksDefault));
}

TEST_F(PreferencesDialogTest, WithoutItsLayoutNothingIsShownOrApplied) {
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("framework-prefs-no-layouts").string().c_str(), 1);
  bp::SetUserDefaultBool(kAutomaticUpdateChecksDefault, true);
  const int16_t kind_before = general_preferences().i16(bv::gp_general::kCursorKind);
  EXPECT_FALSE(RunPreferencesDialog());
  EXPECT_TRUE(bp::GetUserDefaultBool(kAutomaticUpdateChecksDefault));
  EXPECT_EQ(general_preferences().i16(bv::gp_general::kCursorKind), kind_before);
}

}  // namespace
}  // namespace framework_preferences_dialog_test
