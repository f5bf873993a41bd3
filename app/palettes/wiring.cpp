#include "app/palettes/palettes_wiring.h"

#include "app/document/layers/LayerStacking.h"
#include "app/document/seams/PaletteSeams.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/view/ViewState.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/BrushControlSections.h"
#include "app/palettes/BrushSelectors.h"
#include "app/palettes/ContextMenus.h"
#include "app/palettes/CustomPaletteDialogs.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/DropDownList.h"
#include "app/palettes/EditTextObject.h"
#include "app/palettes/IconRadioButtons.h"
#include "app/palettes/LayerListClicks.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListScrollBars.h"
#include "app/palettes/LookSelector.h"
#include "app/palettes/MaskedPictureObject.h"
#include "app/palettes/MaterialSelectorObjects.h"
#include "app/palettes/MenuBarObject.h"
#include "app/palettes/NarrowSliderObject.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteButtons.h"
#include "app/palettes/PaletteImages.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/palettes/PaletteWindows.h"
#include "app/palettes/PictureMenus.h"
#include "app/palettes/PopupObject.h"
#include "app/palettes/RadioButtons.h"
#include "app/palettes/ScriptListPanel.h"
#include "app/palettes/ScriptSelector.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/SeparatorObjects.h"
#include "app/palettes/Shading.h"
#include "app/palettes/SliderObject.h"
#include "app/palettes/TextObject.h"
#include "app/palettes/WindowList.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "platform/toolbox/events.h"

namespace {

// A change that made a document's layer thumbnails stale redraws the layer
// lists, which then ask the cache again, so the rows show what was painted.
// Every stroke makes them stale, and each redraw renders the thumbnails
// again: the lists follow a burst of changes once, a moment after its first.
constexpr double kLayerListRefreshSeconds = 0.25;
bw::platform::EventLoopTimerRef& layer_list_refresh() {
  static bw::platform::EventLoopTimerRef timer = 0;
  return timer;
}
void layer_list_refresh_due(void*) {
  layer_list_refresh() = 0;
  notify_data_source_flag(ds_name_to_id("Floater List"), false);
}
void refresh_layer_lists(canvas* /*document*/) {
  if (layer_list_refresh() != 0) return;
  layer_list_refresh() = bw::platform::InstallEventLoopTimer(kLayerListRefreshSeconds,
                                                             &layer_list_refresh_due, nullptr);
}

template <class Kind>
std::unique_ptr<palette_obj_base> make_kind(uint32_t /*flags*/) {
  return std::make_unique<Kind>();
}

// A slider description in its edit form is read as an edit field.
std::unique_ptr<palette_obj_base> make_slider_kind(uint32_t flags) {
  if ((flags & kObjectEditForm) != 0) return std::make_unique<edit_text_object>(true);
  return std::make_unique<slider_object>();
}

// The object kinds built here; the shell registers its own.
void register_palette_object_kinds() {
  register_palette_object_kind(kMaskedPictureKind, &make_kind<masked_24_bit_object>);
  register_palette_object_kind(kVerticalDividerKind, &make_kind<vertical_divider_object>);
  register_palette_object_kind(kHorizontalDividerKind, &make_kind<horiz_divider_object>);
  register_palette_object_kind(kPopupKind, &make_kind<popup_object>);
  register_palette_object_kind(kVerticalRailKind, &make_kind<vertical_rail_object>);
  register_palette_object_kind(kHorizontalRailKind, &make_kind<horizontal_rail_object>);
  register_palette_object_kind(kTextObjectKind, &make_kind<text_object>);
  register_palette_object_kind(kEditTextKind, &make_kind<edit_text_object>);
  register_palette_object_kind(kSliderKind, &make_slider_kind);
  register_palette_object_kind(palettes::kShapedShadowKind,
                               &make_kind<palettes::shaped_shadow_object>);
  register_palette_object_kind(palettes::kTwoStateButtonKind,
                               &make_kind<palettes::button_2_state_object>);
  register_palette_object_kind(palettes::kProgramRectKind,
                               &make_kind<palettes::rect_program_object>);
  register_palette_object_kind(palettes::kMiniButtonKind, &make_kind<palettes::mini_btn_object>);
  register_palette_object_kind(palettes::kFlatColourKind,
                               &make_kind<palettes::rect_flat_color_object>);
  register_palette_object_kind(kPanelHostKind, &make_kind<palettes::quickdraw_rect_object>);
  register_palette_object_kind(palettes::kCheckBoxKind, &make_kind<palettes::check_box_object>);
  register_palette_object_kind(palettes::kIconRadioKind, &make_kind<palettes::rect_rb_icon_object>);
  register_palette_object_kind(palettes::kPictureMenuKind,
                               &make_kind<palettes::rect_picture_menu_object>);
  register_palette_object_kind(palettes::kIconAlternativeKind,
                               &make_kind<palettes::rect_rb_icon_X_object>);
  register_palette_object_kind(kRadioButtonKind, &make_kind<radio_btn_object>);
  register_palette_object_kind(kPictureButtonKind, &make_kind<rect_picture_object>);
  register_palette_object_kind(kMenuBarKind, &make_kind<menu_bar_object>);
  register_palette_object_kind(kNarrowSliderKind, &make_kind<narrow_slider_object>);
  register_palette_object_kind(kScrollBarKind, &make_kind<scroll_bar_object>);
}

}  // namespace

// The table is filled by the palette code as it builds palettes.
void install_palettes_services() {
  layer_thumbnails_invalidated.disconnect(&refresh_layer_lists);
  layer_thumbnails_invalidated.connect(&refresh_layer_lists);
  palette_record_disposing.connect(&forget_docked_panels_of);
  // The portfolio's items changed (an item stored, a library switched): its
  // list reads them again.
  image_portfolio_changed.disconnect(&image_portfolio_items_changed);
  image_portfolio_changed.connect(&image_portfolio_items_changed);
  register_palette_object_kinds();
  register_section_commands();
  register_palette_scroll_procedures();
  register_layer_list_scroll_procedures();
  register_list_scroll_procedures();
  palettes::register_script_list_procedures();
  register_custom_palette_commands();
  register_palette_menus();
  palettes::register_brush_selectors();
  palettes::register_script_selector();
  palettes::register_look_selector();
  palettes::register_material_selector_objects();
  palettes::register_context_menu_entry_points();
  declare_layer_list_entry_points();
  DocumentPaletteServices list;
  list.refresh_selection_list = &refresh_live_selection_list;
  list.selection_list_covers = &live_selection_list_covers;
  list.frame_selection_list = &frame_live_selection_list;
  bw::seams::install(list);
  // The mask colour's swatch opens the picker on it.
  Quarn::Brushwerk::Menus::rect_program_click_table().bind(
      "Set Mask Color",
      [](palette_obj*, const bw::platform::EventRecord&) { return choose_mask_colour(); });
}

void reset_palettes_for_tests() {
  bw::platform::RemoveEventLoopTimer(layer_list_refresh());
  layer_list_refresh() = 0;
  reset_custom_palette_dialogs_for_tests();
  reset_custom_palettes_for_tests();
  dispose_legacy_palettes();
  free_palette_images();
  reset_palette_text_font_for_tests();
  reset_palette_sections_for_tests();
  reset_brush_control_sections_for_tests();
  reset_palette_menus_for_tests();
  reset_window_list_for_tests();
  reset_palette_windows_for_tests();
  palettes::dispose_brush_selectors();
  palettes::dispose_script_selector();
  palettes::dispose_look_selector();
  palettes::dispose_material_selector_views();
  palettes::reset_drop_down_window_for_tests();
  palettes::reset_drop_down_hover_for_tests();
  palettes::reset_selector_drawing_for_tests();
  palettes::reset_shading_for_tests();
  palettes::reset_icon_cells_for_tests();
  reset_active_field_for_tests();
}
