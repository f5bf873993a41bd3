#include "app/shell/wiring.h"

#include "BrushEngine/wiring.h"
#include "app/brushes/BrushSeams.h"
#include "app/brushes/wiring.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PaletteServices.h"
#include "app/databinding/wiring.h"
#include "app/document/commands/ReferenceScripts.h"
#include "app/document/seams/ShellSeams.h"
#include "app/document/wiring.h"
#include "app/effects/classic/wiring.h"
#include "app/effects/dialogs/wiring.h"
#include "app/effects/image/wiring.h"
#include "app/fileio/wiring.h"
#include "app/formats/wiring.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/wiring.h"
#include "app/palettes/wiring.h"
#include "app/plugins/host/wiring.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ShellCommandHandlers.h"
#include "app/scripts/wiring.h"
#include "app/selection/wiring.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/wiring.h"
#include "app/shapes/wiring.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/ContentsManager.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FeatureSwitches.h"
#include "app/shell/FileCommands.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/LoopSeams.h"
#include "app/shell/MenuBars.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/shell/PendingUpdates.h"
#include "app/shell/ShellDataSources.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/Startup.h"
#include "app/shell/WindowList.h"
#include "app/text/wiring.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/wiring.h"
#include "app/views/wiring.h"
#include "app/wetmedia/wiring.h"
#include "foundation/wiring.h"
#include "platform/events.h"
#include "platform/menus.h"
#include "platform/seams.h"
#include "platform/wiring.h"
#include "rip/wiring.h"

namespace {

bool utf8_out(const TVXStringUTF8& text, std::string* out) {
  const char* utf8 = text.UTF8CString();
  if (utf8 == nullptr || *utf8 == '\0') return false;
  *out = utf8;
  return true;
}

// A waiting mouse-down or key-down for a long operation's interrupt check.
// A space bar press is taken out of the queue (the caller's rules decide
// what it means); any other event is put back, so the click or key that
// interrupted still reaches the application afterwards.
bool next_input_event(bool* space) {
  namespace pf = bw::platform;
  constexpr uint16_t kInputMask =
      (1u << pf::kMouseDownEvent) | (1u << pf::kKeyDownEvent) | (1u << pf::kAutoKeyEvent);
  pf::EventRecord event;
  if (!pf::wait_next_event(kInputMask, 0, nullptr, &event)) return false;
  const bool is_space = event.what != pf::kMouseDownEvent && (event.message & 0xFF) == ' ';
  if (!is_space) pf::PostEvent(event);
  if (space != nullptr) *space = is_space;
  return true;
}

}  // namespace

void install_shell_services() {
  bw::seams::register_table<ShellAlertServices>("ShellAlertServices", "shell");
  // The player sits below the shell, which fills the loop's table with it.
  bw::seams::register_table<ShellScriptServices>("ShellScriptServices", "shell");
  bw::seams::register_table<ShellViewServices>("ShellViewServices", "views");
  bw::seams::register_table<ShellMenuServices>("ShellMenuServices", "menus");
  bw::seams::register_table<ApplicationEventViewServices>("ApplicationEventViewServices", "views");
  bw::seams::register_table<ApplicationEventFrameworkServices>("ApplicationEventFrameworkServices",
                                                               "framework");
  // The menus sit below the shell, which fills the loop's table with them.
  ShellMenuServices menu_services;
  menu_services.draw_menu_bar = &bw::platform::DrawMenuBar;
  menu_services.update_menus = &Quarn::Brushwerk::Menus::update_menus;
  menu_services.menu_select = &bw::platform::MenuSelect;
  menu_services.handle_menu_selection = [](int32_t choice, uint16_t modifiers) {
    Quarn::Brushwerk::Menus::handle_menu_selection(choice, modifiers);
  };
  menu_services.menu_click = [](const bw::platform::EventRecord& event) {
    const int32_t choice = bw::platform::MenuSelect(event.h, event.v);
    if (choice != 0) Quarn::Brushwerk::Menus::handle_menu_selection(choice, event.modifiers);
  };
  bw::seams::install(menu_services);
  bw::seams::register_table<ShellPlaceServices>("ShellPlaceServices", "fileio");
  bw::seams::register_table<ShellWelcomeServices>("ShellWelcomeServices", "views");
  bw::seams::register_table<ShellContentsServices>("ShellContentsServices", "workspace");
  // The modifier keys as the event queue last saw them.
  bw::seams::install(Quarn::Brushwerk::DataBinding::KeyModifierServices{
      [] { return int16_t(bw::platform::CurrentModifiers()); }});
  // The start-up's alerts and the runner's alert log, served by the
  // application's alert service.
  ShellAlertServices alerts;
  alerts.show_table_message = [](int16_t table, int16_t index) {
    show_table_message(table, index, nullptr);
  };
  alerts.show_alert_by_key = [](const char* key) {
    const std::string k = key != nullptr ? key : "";
    const size_t bar = k.find('|');
    if (bar == std::string::npos) return;
    show_keyed_message(k.substr(0, bar).c_str(), k.substr(bar + 1).c_str(), std::string());
  };
  alerts.set_silent_alerts = &set_silent_mode;
  alerts.set_alert_log_path = [](const char* path) {
    set_alert_log_path(path != nullptr ? path : "");
  };
  alerts.alerts_logged = [] { return int32_t(alert_log_line_count()); };
  alerts.alert_log_failed = &alert_log_write_failed;
  bw::seams::install(alerts);
  bw::seams::install(ShellScriptCommandHandlers{&handle_new_command, &handle_new_3_command});
  // Reference layers reopen their placed files as Place opens them.
  set_placed_file_opener(&open_placed_file);
  bw::seams::install(
      FeatureSwitchServices{[](const char* key) { return IsFeatureEnabled(std::string(key)); }});
  BrushShellServices brushes;
  brushes.user_content_folder = [](std::string* out) {
    ContentsManager& manager = GetContentsManager();
    TVXStringUTF8 path;
    if (!manager.IsInitialised() || manager.GetFileObject() == nullptr) return false;
    manager.GetFileObject()->GetPath(path);
    return utf8_out(path, out);
  };
  brushes.content_folder = [](int16_t kind, std::string* out) {
    TVXStringUTF8 path;
    return GetContentsManager().GetFolderPath(kind, path) && utf8_out(path, out);
  };
  brushes.content_name = [](int16_t kind, int16_t variant, std::string* out) {
    return utf8_out(GetContentsManager().GetContentPath(kind, variant), out);
  };
  brushes.set_pending_update_flags = &set_pending_update_flags;
  bw::seams::install(brushes);
  StrokeLibraryShellServices strokes;
  strokes.settings_file = [] {
    ContentsManager& manager = GetContentsManager();
    return manager.IsInitialised() ? manager.GetSettingsFile().GetRefNum() : int16_t(0);
  };
  strokes.update_command_controls = &Quarn::Brushwerk::Menus::UpdateCommandControls;
  bw::seams::install(strokes);

  ShellScriptServices player;
  player.is_playing = &script_is_playing;
  player.play_next_record = [] { return play_next_record(player_state().current_playback, false); };
  player.end_playback = [] { end_playback(true); };
  player.finish_playback_step = &finish_playback_step;
  // A click while a script plays is dropped: no window here takes clicks
  // during playback.
  player.click = [](const bw::platform::EventRecord&) {};
  player.abort = &post_user_cancel;
  bw::seams::install(player);

  DocumentShellServices document;
  document.set_cursor_by_id = [](int16_t id) { SetCursorById(id, false, nullptr); };
  document.next_input_event = &next_input_event;
  // The unit of measure lives in the general preferences record; before the
  // record is read (version 0) the default unit, pixels, holds.
  document.unit_preference = [] {
    const GeneralPreferences& prefs = general_preferences();
    return prefs.u8(gp::kVersion) != 0 ? prefs.i16(gp::kUnit) : int16_t(1);
  };
  bw::seams::install(document);
  // The shell's other tables come with the rest of the start-up.
}

void wire_application() {
  install_platform_services();
  install_foundation_services();
  install_databinding_services();
  install_rip_services();
  install_application_services();
  install_document_services();
  install_brushengine_services();
  install_wetmedia_services();
  install_brushes_services();
  install_tools_services();
  install_scripts_services();
  install_fileio_services();
  install_selection_services();
  install_shapes_services();
  install_menus_services();
  install_views_services();
  install_formats_services();
  install_text_services();
  install_palettes_services();
  install_fxclassic_services();
  install_fxdialogs_services();
  install_fximage_services();
  install_pluginhost_services();
  install_shell_services();
}

void reset_shell_for_tests() {
  reset_contents_manager_for_tests();
  reset_pending_updates_for_tests();
  reset_startup_for_tests();
  reset_event_loop_for_tests();
  reset_window_list_for_tests();
  Quarn::Brushwerk::Shell::reset_application_events_for_tests();
  Quarn::Brushwerk::Shell::reset_menu_bars_for_tests();
  reset_feature_set_for_tests();
  destroy_shell_data_sources();
  reset_general_preferences_for_tests();
}
