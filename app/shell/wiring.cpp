#include "app/shell/shell_wiring.h"

#include "BrushEngine/brushengine_wiring.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushes/brushes_wiring.h"
#include "app/colour/ColourManagementSettings.h"
#include "app/colour/MixerPad.h"
#include "app/colour/colour_wiring.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/databinding/databinding_wiring.h"
#include "app/document/document_wiring.h"
#include "app/document/render/documentrender_wiring.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/formats_wiring.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/materials_wiring.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/movies/movies_wiring.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/WindowList.h"
#include "app/palettes/palettes_wiring.h"
#include "app/plugins/host/pluginshost_wiring.h"
#include "app/printing/printing_wiring.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/scriptcore_wiring.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/services_wiring.h"
#include "app/shapes/shapes_wiring.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/BrowserPaletteObject.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/FileMenuCommands.h"
#include "app/shell/FunctionKeys.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/MenuBars.h"
#include "app/shell/ModalDispatch.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/shell/PaletteLayoutMenu.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/PaletteMenuCommands.h"
#include "app/shell/PaletteResize.h"
#include "app/shell/PaletteTooltips.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Quit.h"
#include "app/shell/ShapeDefaultsLoading.h"
#include "app/shell/ShellDataSources.h"
#include "app/shell/Startup.h"
#include "app/shell/WelcomeActions.h"
#include "app/shell/WindowMouse.h"
#include "app/shell/WorkspaceInterface.h"
#include "app/sketchpad/sketchpad_wiring.h"
#include "app/text/text_wiring.h"
#include "app/tools/BrushTool.h"
#include "app/tools/tools_wiring.h"
#include "app/views/DocWindowFit.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/views_wiring.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "app/windows/mac/DrawerPeer.h"
#include "app/windows/windows_wiring.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "app/workspace/workspace_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/foundation_wiring.h"
#include "platform/os/os_wiring.h"
#include "platform/os/seams.h"
#include "rip/rip_wiring.h"

namespace shell_wiring_detail {

// A custom palette's look button finds, opens and plays looks through the
// brushes' looks library.
void bind_look_library() {
  namespace cmd = Quarn::Brushwerk::Commands;
  cmd::LibraryItemServices looks;
  looks.current_library = [] { return current_look_library_path(); };
  looks.open_library = [](const std::string& path) { return open_user_looks_library(path); };
  looks.current_item = [] { return current_look_name(); };
  looks.load_item = [](const std::string& name) {
    for (const LookItem& item : list_looks(ResourceMapOf(looks_file_refnum())))
      if (item.name == name) {
        apply_look(item.picture_id);
        return;
      }
  };
  cmd::set_library_item_services(cmd::LibraryKind::kLook, std::move(looks));
}

}  // namespace shell_wiring_detail

void install_shell_services() {
  register_new_document_script_commands();
  register_palette_commands();
  Quarn::Brushwerk::Shell::register_palette_menu_commands();
  register_tooltip_commands();
  register_layout_commands();
  palette_record_shown.connect(&follow_palette_record_shown);
  palette_record_made.connect(&give_palette_window_object);
  palette_record_disposing.connect(&forget_compiled_palette_window);
  palette_object_draw_now.connect(&draw_palette_rect_now);
  palettes::palette_resize_from_object.connect(&start_palette_resize);
  Quarn::Brushwerk::Tools::brush_click_busy.connect(&note_brush_click_busy);
  register_file_menu_commands();
  shell_wiring_detail::bind_look_library();
  // Auto Build Brush is a general preference.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "toggle_auto_build_brush", [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        toggle_auto_build_brush();
        return int32_t(1);
      });
  // Help > Check for Updates asks the update bridge with its interface.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "check_for_updates", [](const Quarn::Brushwerk::Menus::EntryArguments& a) {
        CheckForUpdates(a.number(0, 1) != 0);
        return int32_t(0);
      });
  // The document windows fit themselves inside the docked palettes and
  // show their help tags in the one tooltip window; a press on a document
  // ends the palette field's editing first.
  bw::seams::install(DocWindowShellServices{
      &apply_desk_margins,
      [](const std::wstring& text, bw::platform::WindowRef window, int32_t h, int32_t v) {
        return set_tooltip_window(show_tooltip_text(TVXStringUTF8(text), window, h, v));
      },
      &tooltip_window,
      &dispose_tooltip_window,
      [](int16_t id) {
        legacy_palette* p = get_palette_record(id);
        return p != nullptr && p->visible ? p->window : bw::platform::WindowRef(nullptr);
      },
      &legacy_palette_table_size,
      &commit_active_edit_field,
      &toggle_legacy_palette,
      [](int16_t id) {
        static constexpr unsigned char kNoName[] = {0};
        return save_palette_layout(id, kNoName, kBrushCreatorLayoutType);
      },
      [](int16_t id) { return apply_palette_layout_resource(kBrushCreatorLayoutType, id); },
  });
  // The older dialogs store into the contents manager's resource files; a
  // long run (an auto-painting) lets events through to the main dispatcher.
  bw::seams::install(ServicesShellServices{
      &user_cancel_pending,
      [] { return int16_t(GetContentsManager().GetPrimaryResourceFile().GetRefNum()); },
      [] { return save_general_preferences_and_grid(); },
      [] { return int16_t(GetContentsManager().GetSettingsFile().GetRefNum()); },
      [](const bw::platform::EventRecord& event) {
        (void)get_main_dispatcher().Dispatch(event, nullptr);
      }});
  // A workspace switch saves the state as a quit does (the user may cancel)
  // and loads the new workspace's libraries, palettes and selectors as
  // start-up does.
  bw::seams::install(WorkspaceShellServices{
      &save_state_for_quit,
      [] { mixer_pad().ResetForWorkspace(); },
      &reopen_workspace_libraries,
      &reload_workspace_interface,
      &reload_workspace_library_selectors,
      &refresh_workspace_brush_selectors,
      &apply_workspace_palette_layout,
      [](const char* key) -> uint32_t {
        const Quarn::Brushwerk::Menus::CommandRecord* record =
            Quarn::Brushwerk::Menus::find_command_record(key);
        return record != nullptr ? record->number : 0;
      },
      &list_workspace_library_items,
      &Quarn::Brushwerk::Shell::load_workspace_menu_data,
      &Quarn::Brushwerk::Shell::reset_workspace_menu_model,
      [](const char* name) { return Quarn::Brushwerk::Menus::select_shortcut_table(name); },
      &reset_workspace_interface_resources,
      &move_palettes_onscreen,
      &notify_documents_cm_changed,
      &open_portfolio_library_file,
      &workspace_library_item_picture,
      &welcome_actions::file_new,
      &welcome_actions::file_open,
      &welcome_actions::open_document,
      &welcome_actions::template_names,
      &welcome_actions::open_template,
      &welcome_actions::recent_document_names,
      &welcome_actions::open_recent_document,
      &welcome_actions::show_colour_settings,
      &welcome_actions::show_preferences,
      &welcome_actions::open_help_entry,
      &welcome_actions::open_help_file,
      &welcome_actions::photo_painting,
      &welcome_actions::open_document_count,
      &welcome_actions::quit,
  });
  // Help > Welcome and About open the welcome dialog on their page; the
  // welcome page asked for where no document stands opens on page 0.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "ShowWelcomeDialog", [](const Quarn::Brushwerk::Menus::EntryArguments& a) {
        ShowWelcomeDialog(int16_t(a.number(0)), a.number(1, 1) != 0);
        return int32_t(0);
      });
  bw::views::welcome_page_wanted.connect(&welcome_actions::show_wanted_welcome_page);
  bw::views::document_window_opened.connect(&welcome_actions::close_welcome_for_document);
  // A framework dialog's loop hands the other windows' events to the same
  // routing as the older dialogs.
  bw::platform::SetModalOtherEventRouter(
      [](const bw::platform::EventRecord& event, bw::platform::WindowRef dialog) {
        handle_event_during_modal_dialog(event, dialog, false);
      });
}

void wire_application() {
  bw::seams::set_built_areas(bw_built_areas());
  install_os_services();
  install_foundation_services();
  install_databinding_services();
  install_rip_services();
  install_application_services();
  install_scriptcore_services();
  install_document_services();
  install_documentrender_services();
  install_shapes_services();
  install_brushengine_services();
  install_materialspaper_services();
  install_formats_services();
  install_wetmedia_services();
  install_brushes_services();
  install_tools_services();
  install_scripts_services();
  install_fileio_services();
  install_workspace_services();
  install_menus_services();
  install_printing_services();
  install_framework_services();
  install_frameworkwidgets_services();
  install_frameworkmac_services();
  install_windows_services();
  install_views_services();
  install_colour_services();
  install_colourmanagement_services();
  install_materials_services();
  install_text_services();
  install_palettes_services();
  Quarn::Brushwerk::Shell::register_browser_object_kind();
  install_movies_services();
  install_effectsclassic_services();
  install_effectsdialogs_services();
  install_effectsimage_services();
  install_pluginshost_services();
  install_brushcreator_services();
  install_sketchpad_services();
  install_autopaint_services();
  install_shell_services();
  // The engine's tables are built once every area has registered its
  // commands, in their order whichever area registered first.
  InitScriptEngine();
}

void reset_shell_for_tests() {
  reset_startup_for_tests();
  reset_event_loop_for_tests();
  reset_legacy_palettes_for_tests();
  reset_palette_visibility_for_tests();
  reset_palette_layouts_for_tests();
  reset_tooltips_for_tests();
  reset_layout_menu_for_tests();
  reset_function_keys_for_tests();
  Quarn::Brushwerk::Shell::reset_application_events_for_tests();
  reset_application_delegate_for_tests();
  Quarn::Brushwerk::Shell::reset_menu_bars_for_tests();
  Quarn::Brushwerk::Shell::reset_window_mouse_for_tests();
  destroy_shell_data_sources();
  reset_general_preferences_for_tests();
  reset_shape_defaults_for_tests();
  release_workspace_item_pictures();
}
