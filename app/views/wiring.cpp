#include "app/views/views_wiring.h"

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindowSeams.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/WindowMenu.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "app/shapes/ShapeViewSeams.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/TransformTool.h"
#include "app/views/BrushDrawer.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocButtons.h"
#include "app/views/DocControls.h"
#include "app/views/DocDragDrop.h"
#include "app/views/DocEditCommands.h"
#include "app/views/DocKeyboard.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowClickActivation.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowFit.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/DocWindowServices.h"
#include "app/views/DocumentActivation.h"
#include "app/views/DocumentPlacement.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/FrameworkPaletteStates.h"
#include "app/views/FrameworkPreferencesDialog.h"
#include "app/views/GridMenuCommands.h"
#include "app/views/ImageBrowserBundle.h"
#include "app/views/LayerPanel.h"
#include "app/views/ModuleSources.h"
#include "app/views/Navigator.h"
#include "app/views/NewDocumentDialog.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/SendImageByEmail.h"
#include "app/views/ViewGestures.h"
#include "app/views/ViewMenuCommands.h"
#include "app/views/ViewTools.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/ZoomSlider.h"
#include "app/views/ZoomStepRects.h"
#include "app/views/dialogs/NewImageDialog.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "app/views/dialogs/PrefsShapesPanel.h"
#include "app/views/dialogs/SaveOptionsDialogs.h"
#include "platform/os/seams.h"
#include "platform/os/system.h"
#include "platform/toolbox/window_classes.h"

namespace {

// --- The edit areas of the document windows ---

// The window object and its tree (the edit area among them), or an area
// made on its own.
void drop_area(BwrkEditArea* area) {
  if (area == nullptr) return;
  if (BwrkDocWindow* w = FindViewDocWindow(*area))
    delete w;
  else
    delete area;
}

// Each document window gets its window object, which makes the edit area
// and the scroll bars and gives the area the window's surface.
void make_edit_area(canvas* document, bw::platform::WindowRef window) {
  if (document == nullptr || window == nullptr) return;
  drop_area(AsBwrkEditArea(FindViewOfWindow(window)));
  bool brush_creator = false;
  for (const bw::views::OpenDocumentWindow& e : bw::views::document_windows_state().documents)
    if (e.window == window) brush_creator = e.brush_creator;
  auto* doc_window = new BwrkDocWindow(window);
  bw::views::install_document_drag_handlers(window);
  // The Brush Creator's scratch document sits inside its panels.
  CreateDocWindowViews(*doc_window, document, brush_creator);
  BwrkEditArea* area = doc_window->editArea;
  // The Window menu lists the areas in the order their windows opened, the
  // Brush Creator's scratch document not among them; an area leaves the
  // list as it is destroyed.
  if (!brush_creator)
    Quarn::Brushwerk::Menus::menu_dispatch_globals().open_edit_areas.push_back(area);
  UpdateDocWindowTitle(*area);
  Quarn::Brushwerk::Menus::rebuild_window_menu();
  // A legacy window was sized by a size step, so the view takes that step;
  // the Brush Creator's window fits its picture already, and the staggered
  // window of the other style shows the picture at 100 %.
  if (!bw::platform::GetUserDefaultBool("LegacyDocumentWindow")) return;
  // The legacy window's frame has the zoom box and the grow box (the close
  // box kept), which its fitted form takes away.
  bw::platform::ChangeWindowAttributes(
      window,
      bw::platform::kWindowFullZoomAttribute | bw::platform::kWindowCollapseBoxAttribute |
          bw::platform::kWindowResizableAttribute |
          (window->has_close_box ? bw::platform::kWindowCloseBoxAttribute : 0u),
      0);
  for (const bw::views::OpenDocumentWindow& e : bw::views::document_windows_state().documents)
    if (e.window == window && !e.brush_creator) bw::views::fit_view_to_window(area, false, true);
}

void drop_edit_area(canvas* /*document*/, bw::platform::WindowRef window) {
  bw::platform::RemoveDragHandlers(window);
  drop_area(AsBwrkEditArea(FindViewOfWindow(window)));
  Quarn::Brushwerk::Menus::rebuild_window_menu();
}

// A document released with its window still open takes its area along, so
// no area is left reading a freed canvas.
void drop_areas_of(canvas* document) {
  if (document == nullptr) return;
  // A flattened copy released with its document takes its window along.
  CloseCopyWindow(document);
  drop_area(AsBwrkEditArea(document->edit_area));
}

// The tracing paper goes on or off over every document's view.
void follow_tracing_paper(bool) {
  inval_all_document_views();
}

void follow_view_fields(canvas* document) {
  if (document == nullptr) return;
  if (BwrkEditArea* area = AsBwrkEditArea(document->edit_area)) {
    if (BwrkDocWindow* w = FindViewDocWindow(*area)) FollowDocWindowPictureSize(*w);
    EditAreaUpdateTransform(*area);
    UpdateDocWindowTitle(*area);
    if (BwrkDocWindow* w = FindViewDocWindow(*area)) UpdateDocScrollBars(*w);
  }
}

// --- The display switches of the document windows ---

void register_display_switch_records() {
  using Quarn::Brushwerk::Menus::CommandCall;
  using Quarn::Brushwerk::Menus::register_command_record;
  const auto tracing_paper = [](const CommandCall& call) {
    if (call.valid != 0) toggle_tracing_paper(false);
  };
  register_command_record({"MenuCanvas|Tracing_Paper", 601, tracing_paper, {}});
  register_command_record({"MenuOther|Toggle_Tracing_Paper", 593, tracing_paper, {}});
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "toggle_tracing_paper", [](const Quarn::Brushwerk::Menus::EntryArguments& arguments) {
        toggle_tracing_paper(arguments.number(0) != 0);
        return 0;
      });
  register_command_record({"MenuOther|Toggle_Impasto",
                           559,
                           [](const CommandCall& call) {
                             if (call.valid != 0) toggle_impasto_display();
                           },
                           {}});
}

}  // namespace

void install_views_services() {
  // The view tree, the window registry and the screen geometry are plain
  // calls. Of the tables the views own, those of the tools' view calls and
  // the document windows are filled; the others wait for the document
  // window's controls.
  GetScreenGeometry().Rebuild();
  using bw::seams::register_table;
  register_table<DocWindowShellServices>("DocWindowShellServices", "shell");
  register_table<DropperSamplingServices>("DropperSamplingServices", "colour");
  register_table<DocWindowColourManagementServices>("DocWindowColourManagementServices",
                                                    "colourmanagement");
  bw::views::create_views_module_sources();
  // Save As asks the GIF and JPEG options through their dialogs.
  install_save_options_dialogs();
  bw::views::register_view_menu_commands();
  // The Window menu's screen-mode switch changes the document window's form.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "toggle_screen_mode", [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        toggle_screen_mode();
        return int32_t(0);
      });

  bw::views::document_window_opened.connect(&make_edit_area);
  bw::views::document_window_opened.connect(&show_opened_document_modified);
  document_changed_marked.connect(&show_document_modified);
  window_title_changed.connect(&show_document_title);
  bw::views::document_window_closing.connect(&drop_edit_area);
  bw::views::front_document_changed.connect(&bw::views::activate_document_ui);
  canvas_view_changed.connect(&follow_view_fields);
  tracing_paper_switched.connect(&follow_tracing_paper);
  // Rulers shown or hidden change the area's drawing rectangle.
  document_layout_changed.connect(&follow_view_fields);
  document_released.connect(&drop_areas_of);
  picture_rect_invalidated.connect(&invalidate_picture_in_views);
  view_invalidated.connect(&invalidate_view);
  stroke_rect_painted.connect(&show_stroke_rect);
  shape_marquee_switched.connect(&inval_all_document_views);
  register_view_tools();
  ToolViewServices tool_views;
  tool_views.event_for_current_view = &DocWindowEventAt;
  tool_views.track_mouse_location = &DocWindowNextDragPoint;
  tool_views.set_brush_cursor = &set_brush_cursor;
  tool_views.set_other_windows_click_activation =
      &bw::views::set_other_doc_windows_click_activation;
  bw::seams::install(tool_views);
  // The quick curve's capture hands the modifier keys' changes to the
  // document window while it holds the button.
  bw::seams::install(ShapeViewServices{&DocWindowModifiersChanged});
  // New document windows open on the current document's display, clear of
  // the docked palettes. File New asks the framework's File New dialog
  // under "FileNewDialog", the older New-image dialog without it.
  bw::seams::install(
      DocumentWindowViewServices{&bw::views::new_document_window_area, &RunNewDialogForCommand});
  DocumentWindowServices windows;
  windows.get_window_bounds = &GetDocumentWindowBounds;
  windows.set_window_bounds = &SetDocumentWindowBounds;
  windows.fit_rect_to_desktop = &FitDocumentRectToDesktop;
  windows.open_document_window = &OpenNewDocumentWindow;
  windows.open_copy_window = &OpenCopyWindow;
  windows.close_copy_window = &CloseCopyWindow;
  windows.document_name = &DocumentWindowName;
  bw::seams::install(windows);
  // Of the document's view calls only the wet-paint pass's step alignment
  // is served so far; the others wait for the selection and guide views.
  DocumentViewServices document_views;
  document_views.align_rect_to_display_step = &snap_rect_to_zoom_step;
  bw::seams::install(document_views);
  register_display_switch_records();
  register_grid_menu_commands();
  bw::views::register_view_conditions();
  // The document window's navigator button runs the pop-up by name.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "show_navigator", [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        bw::views::show_navigator();
        return 0;
      });
  // The keys of the document windows, the selection's moves, Clear and
  // their script commands.
  bw::views::register_doc_edit_commands();
  Quarn::Brushwerk::Menus::declare_named_entry_points(bw::views::document_key_entry_names());
  // A context click's menu, which the tool context menus' owner binds.
  Quarn::Brushwerk::Menus::declare_named_entry_points({kToolContextMenuEntry});
  // The older Preferences dialog; the shell gives it the primary resource
  // file and stores the general preferences.
  bw::views::register_preferences_dialog();
  // Its framework form, which the simplified interface opens, and the
  // globals its settings keep from start-up on.
  register_framework_preferences_dialog();
  bw::views::register_shape_preferences_panel();
  Quarn::Brushwerk::Menus::register_command(
      "MenuFile|Email", [](const auto&) { bw::views::SendImageByEmail(get_current_picture()); });
  Quarn::Brushwerk::Views::register_framework_palette_entry_points();
  Quarn::Brushwerk::Views::install_brush_drawer();
  Quarn::Brushwerk::Views::install_layer_panel();
}

void reset_views_for_tests() {
  bw::seams::clear<DocumentWindowViewServices>();
  Quarn::Brushwerk::Tools::reset_view_tools_for_tests();
  bw::views::reset_doc_window_click_activation_for_tests();
  bw::views::reset_preferences_dialog_for_tests();
  reset_framework_preferences_dialog_for_tests();
  bw::views::reset_shape_preferences_panel_for_tests();
  bw::views::reset_document_keyboard_for_tests();
  bw::views::reset_doc_drag_drop_for_tests();
  bw::views::destroy_views_module_sources();
  reset_doc_controls_for_tests();
  reset_doc_buttons_for_tests();
  reset_doc_redraw_for_tests();
  bw::views::reset_edit_area_mouse_for_tests();
  reset_doc_window_events_for_tests();
  bw::views::reset_view_zoom_for_tests();
  bw::views::reset_view_gestures_for_tests();
  bw::views::reset_navigator_for_tests();
  reset_copy_windows_for_tests();
  reset_doc_windows_for_tests();
  reset_doc_window_fit_for_tests();
  reset_edit_areas_for_tests();
  reset_zoom_slider_for_tests();
  reset_window_registry_for_tests();
  DestroyScreenGeometry();
  bw::views::reset_send_image_by_email_for_tests();
  ReleaseReradazOzurir();
  Quarn::Brushwerk::Views::reset_framework_palette_states_for_tests();
  Quarn::Brushwerk::Views::reset_brush_drawer_for_tests();
  Quarn::Brushwerk::Views::reset_layer_panel_for_tests();
}
