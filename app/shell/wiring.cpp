#include "app/shell/wiring.h"

#include "BrushEngine/wiring.h"
#include "app/brushes/BrushSeams.h"
#include "app/brushes/wiring.h"
#include "app/databinding/wiring.h"
#include "app/document/commands/ReferenceScripts.h"
#include "app/document/seams/ShellSeams.h"
#include "app/document/wiring.h"
#include "app/effects/classic/wiring.h"
#include "app/effects/dialogs/wiring.h"
#include "app/effects/image/wiring.h"
#include "app/fileio/wiring.h"
#include "app/formats/wiring.h"
#include "app/menus/wiring.h"
#include "app/palettes/wiring.h"
#include "app/plugins/host/wiring.h"
#include "app/printing/wiring.h"
#include "app/scripts/ShellCommandHandlers.h"
#include "app/scripts/wiring.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/wiring.h"
#include "app/shapes/wiring.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/ContentsManager.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/MenuBars.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/shell/ShellDataSources.h"
#include "app/shell/Startup.h"
#include "app/shell/WindowList.h"
#include "app/text/wiring.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/wiring.h"
#include "app/views/wiring.h"
#include "app/wetmedia/wiring.h"
#include "foundation/wiring.h"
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

}  // namespace

void install_shell_services() {
  bw::seams::register_table<ShellWelcomeServices>("ShellWelcomeServices", "views");
  bw::seams::install(ShellScriptCommandHandlers{&handle_new_command, &handle_new_3_command});
  // Reference layers reopen their placed files as Place opens them.
  set_placed_file_opener(&open_placed_file);
  BrushShellServices brushes;
  brushes.user_content_folder = [](std::string* out) {
    ContentFolders& folders = GetContentFolders();
    TVXStringUTF8 path;
    if (!folders.IsSetUp() || folders.GetFileObject() == nullptr) return false;
    folders.GetFileObject()->GetPath(path);
    return utf8_out(path, out);
  };
  brushes.content_folder = [](int16_t kind, std::string* out) {
    TVXStringUTF8 path;
    return GetContentFolders().GetFolderPath(kind, path) && utf8_out(path, out);
  };
  brushes.content_name = [](int16_t kind, int16_t variant, std::string* out) {
    return utf8_out(ContentFolders::GetContentPath(kind, variant), out);
  };
  bw::seams::install(brushes);
  StrokeLibraryShellServices strokes;
  strokes.settings_file = [] {
    ContentsManager& manager = GetContentsManager();
    return manager.IsInitialised() ? manager.GetSettingsFile().GetRefNum() : int16_t(0);
  };
  bw::seams::install(strokes);

  DocumentShellServices document;
  document.set_cursor_by_id = [](int16_t id) { SetCursorById(id, false, nullptr); };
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
  install_shapes_services();
  install_brushengine_services();
  install_formats_services();
  install_wetmedia_services();
  install_brushes_services();
  install_fxdialogs_services();
  install_tools_services();
  install_scripts_services();
  install_fileio_services();
  install_menus_services();
  install_views_services();
  install_printing_services();
  install_text_services();
  install_palettes_services();
  install_fxclassic_services();
  install_fximage_services();
  install_pluginhost_services();
  install_shell_services();
}

void reset_shell_for_tests() {
  reset_contents_manager_for_tests();
  reset_startup_for_tests();
  reset_event_loop_for_tests();
  reset_window_list_for_tests();
  Quarn::Brushwerk::Shell::reset_application_events_for_tests();
  Quarn::Brushwerk::Shell::reset_menu_bars_for_tests();
  destroy_shell_data_sources();
  reset_general_preferences_for_tests();
}
