#include "app/views/FrameworkPreferencesDialog.h"

#include <memory>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/framework/AppServices.h"
#include "app/framework/widgets/Button.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ServiceSeams.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowRefresh.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "app/windows/Dialog.h"
#include "platform/os/system.h"

namespace framework_preferences_dialog_detail {

namespace db = Quarn::Brushwerk::DataBinding;

struct Globals {
  int16_t at_launch = 1;
  int16_t mail_client = 0;
};
Globals& globals() {
  static Globals g;
  return g;
}

// The drawing cursor kind and the two ghost switches of a choice.
struct CursorSetting {
  int16_t kind;
  uint8_t ghost;
  uint8_t enhanced_ghost;
};

}  // namespace framework_preferences_dialog_detail

namespace fpdd = framework_preferences_dialog_detail;

int16_t& preferences_at_launch() {
  return fpdd::globals().at_launch;
}

int16_t& preferences_mail_client() {
  return fpdd::globals().mail_client;
}

PrefsDialogData::PrefsDialogData()
    : atLaunch(kPrefsAtLaunchSetting, preferences_at_launch(), true),
      showScrollBars(kPrefsShowScrollsSetting, false, true),
      cursor(kPrefsCursorSetting, kPrefsCursorGhost, true),
      mailClient(kPrefsMailClientSetting, 0, true),
      updateChecks(kPrefsUpdateSetting, true, true) {
  scrollBarsMirror_.Bind(kPrefsShowScrollsSetting, &ShowScrollBars(), this,
                         &PrefsDialogData::ScrollBarsMirrored);
  atLaunchMirror_.Bind(kPrefsAtLaunchSetting, &preferences_at_launch(), nullptr, nullptr);
  mailClientMirror_.Bind(kPrefsMailClientSetting, &preferences_mail_client(), nullptr, nullptr);
}

void PrefsDialogData::ScrollBarsMirrored(Quarn::Brushwerk::DataBinding::IDataSource*) {
  doc_window_shows_scroll_bars() = ShowScrollBars();
}

bool apply_preferences_cursor(int16_t choice) {
  const bool plain_ghost_only = feature_switch_on("DisableBrushGhost");
  fpdd::CursorSetting setting{};
  switch (uint8_t(choice & 0xFF)) {
    case kPrefsCursorGhost:
      setting = {1, 1, uint8_t(plain_ghost_only ? 0 : 1)};
      break;
    case kPrefsCursorPlain:
      setting = {2, 0, 0};
      break;
    case kPrefsCursorSimple:
      setting = {7, 0, 0};
      break;
    default:
      return false;
  }
  GeneralPreferences& g = general_preferences();
  g.set_i16(bw::views::gp_general::kCursorKind, setting.kind);
  g.set_u8(bw::views::gp_general::kGhostEnabler, setting.ghost);
  if (g.u8(gp::kEnhancedBrushGhost) != setting.enhanced_ghost) {
    g.set_u8(gp::kEnhancedBrushGhost, setting.enhanced_ghost);
    // The ghost and the outline paint the brush differently.
    notify_brush_model_color_changed();
  }
  bw::views::apply_current_cursor_type();
  const ServicesShellServices& shell = services_shell_services();
  if (shell.save_general_preferences != nullptr && !shell.save_general_preferences())
    log_alert_text("Preferences: the general preferences were not stored");
  return true;
}

bool RunPreferencesDialog() {
  PrefsDialogData data;
  namespace fw = Quarn::Brushwerk::Framework;
  if (fw::RunDialogLayout(kPreferencesDialogLayout) != fw::DialogLayoutResult::kAccepted)
    return false;
  RefreshAllDocWindows(data.showScrollBars.GetValue());
  apply_preferences_cursor(data.cursor.GetValue());
  bw::platform::SetUserDefaultBool(kAutomaticUpdateChecksDefault, data.updateChecks.GetValue());
  return true;
}

void register_framework_preferences_dialog() {
  // The stored values reach the globals once the preferences are loaded.
  Quarn::Brushwerk::DataBinding::InstallFireUpOnes<PrefsDialogData>();
  Quarn::Brushwerk::Menus::register_named_entry_point(
      bw::views::kFrameworkPreferencesEntry, [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        return RunPreferencesDialog() ? 1 : 0;
      });
}

void reset_framework_preferences_dialog_for_tests() {
  fpdd::globals() = fpdd::Globals{};
}
