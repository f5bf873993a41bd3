// What the brush library needs of the areas above it, in tables each owner
// installs with one bw::seams::install(...) from its install_<area>_services().
// A member left null means that service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/seams.h"

// Content folder kinds and content name kinds the brush library asks for.
inline constexpr int16_t kContentFolderWorkspaceSupport = 0;
inline constexpr int16_t kContentFolderApplicationResources = 1;
inline constexpr int16_t kContentNameLooksLibrary = 6;
inline constexpr int16_t kContentNameBrushesFolder = 15;
inline constexpr int16_t kContentNameDefaultBrushLibrary = 16;

// What the brush library needs of the content folders
// (app/services/ContentFolders.h, above the brush library), installed by the
// shell. Paths and names are UTF-8; folder paths end with "/".
struct BrushShellServices {
  // The user's content folder (the workspace folder); false before the
  // content folders are set up.
  bool (*user_content_folder)(std::string* out) = nullptr;
  // The folder of a content-folder kind; false when that kind has none.
  bool (*content_folder)(int16_t kind, std::string* out) = nullptr;
  // The (localised) name of a content kind; false when it has none.
  bool (*content_name)(int16_t kind, int16_t variant, std::string* out) = nullptr;
};
BW_SEAM_TABLE(BrushShellServices, user_content_folder, content_folder, content_name)
inline const BrushShellServices& brush_shell_services() {
  return bw::seams::current<BrushShellServices>();
}

// The question a played variant record asks when its item is missing.
struct BrushDialogServices {
  // Asks whether script playback goes on without a missing item (kind 11 a
  // library, 12 a variant, named by `text`); true to go on. Null: playback
  // stops.
  bool (*ask_missing_item)(int16_t kind, const std::string& text) = nullptr;
};
BW_SEAM_TABLE(BrushDialogServices, ask_missing_item)
inline const BrushDialogServices& brush_dialog_services() {
  return bw::seams::current<BrushDialogServices>();
}

// What the looks library and the library mover need of QuickDraw pictures
// (not built): a look's picture drawn into its pixels, and its pixels
// encoded as one. Null: looks are kept and copied by their pixels alone.
struct BrushQuickDrawServices {
  // Draws the picture, its frame's top-left at (0, 0), into `rows` rows from
  // `first_row` of 4-byte pixels (`row_pixels` a row, already white); false
  // when the picture cannot be read.
  bool (*draw_pict)(const uint8_t* data, size_t size, int32_t first_row, int32_t rows,
                    uint32_t* pixels, int32_t row_pixels) = nullptr;
  // Encodes height rows of width pixels, given row by row, as a picture;
  // false on failure.
  bool (*encode_pict)(int32_t height, int32_t width,
                      bool (*row)(void* context, int32_t y, uint32_t* pixels), void* context,
                      std::vector<uint8_t>* out) = nullptr;
};
BW_SEAM_TABLE(BrushQuickDrawServices, draw_pict, encode_pict)
inline const BrushQuickDrawServices& brush_quickdraw_services() {
  return bw::seams::current<BrushQuickDrawServices>();
}

// What the variant lists need of the workspace's string substitution and
// of the brush previews' renderer.
struct BrushWorkspaceServices {
  // The (substitution table, index) pair a variant file names in its
  // "format-control-parameters" element; false when it names none.
  bool (*variant_substitution)(const std::string& variant_file, int16_t* table,
                               int16_t* index) = nullptr;
  // The untranslated category name whose localised text is `display`;
  // false when none is.
  bool (*category_for_display_name)(const std::string& display, std::string* category) = nullptr;
};
BW_SEAM_TABLE(BrushWorkspaceServices, variant_substitution, category_for_display_name)
inline const BrushWorkspaceServices& brush_workspace_services() {
  return bw::seams::current<BrushWorkspaceServices>();
}

struct BrushPreviewServices {
  // Renders the nib (30 x 30) or stroke (151 x 24) preview of a variant of
  // a library and writes it as the variant's ".nib" or ".stk" file of the
  // user location; false when nothing was written.
  bool (*render_nib_preview_file)(const std::string& library_folder, const std::string& category,
                                  const std::string& variant) = nullptr;
  bool (*render_stroke_preview_file)(const std::string& library_folder, const std::string& category,
                                     const std::string& variant) = nullptr;
};
BW_SEAM_TABLE(BrushPreviewServices, render_nib_preview_file, render_stroke_preview_file)
inline const BrushPreviewServices& brush_preview_services() {
  return bw::seams::current<BrushPreviewServices>();
}

struct brush_variant;
namespace Quarn::Brushwerk::Utility {
class NativePicture;
}

// What publishing the current brush needs of the areas above: whether the
// current tool paints with the brush, the brush-list previews, and
// pictures made from preview pixels.
struct BrushToolServices {
  // True when the current tool paints with the brush. Null: it does not.
  bool (*current_tool_is_brush)() = nullptr;
};
BW_SEAM_TABLE(BrushToolServices, current_tool_is_brush)
inline const BrushToolServices& brush_tool_services() {
  return bw::seams::current<BrushToolServices>();
}

struct BrushWindowServices {
  // True when the brush-list preview provider has an entry of that name.
  bool (*brush_preview_exists)(const std::string& key) = nullptr;
  // True when the current edit area shows the brush outline (the brush
  // ghost); redraws that outline.
  bool (*edit_area_shows_brush_outline)() = nullptr;
  void (*redraw_brush_ghost)() = nullptr;
};
BW_SEAM_TABLE(BrushWindowServices, brush_preview_exists, edit_area_shows_brush_outline,
              redraw_brush_ghost)
inline const BrushWindowServices& brush_window_services() {
  return bw::seams::current<BrushWindowServices>();
}

struct BrushPictureServices {
  // A picture of 32-bit pixels (rows top first), owned by the caller.
  Quarn::Brushwerk::Utility::NativePicture* (*picture_from_pixels)(const uint32_t* pixels,
                                                                   int32_t width,
                                                                   int32_t height) = nullptr;
  void (*delete_picture)(Quarn::Brushwerk::Utility::NativePicture* picture) = nullptr;
};
BW_SEAM_TABLE(BrushPictureServices, picture_from_pixels, delete_picture)
inline const BrushPictureServices& brush_picture_services() {
  return bw::seams::current<BrushPictureServices>();
}

// What making a brush current tells the cloning state and the Brush
// Creator.
struct BrushCloneServices {
  // Applies a variant's clone-type to the cloning state.
  void (*set_clone_type)(uint8_t clone_type, bool update_controls, bool update_source) = nullptr;
  // True when a clone source is set. Null: taken as set.
  bool (*has_clone_source)() = nullptr;
};
BW_SEAM_TABLE(BrushCloneServices, set_clone_type, has_clone_source)
inline const BrushCloneServices& brush_clone_services() {
  return bw::seams::current<BrushCloneServices>();
}

// Menus of the brush controls for enable_menu_item (BrushControlGroups.h): the dab-type menu
// (items numbered dab type + 1; it has no resource number of its own) and
// the method, brush-source and stroke-type pop-ups.
inline constexpr int16_t kBrushMenuDabType = 0;
inline constexpr int16_t kBrushMenuMethod = 166;
inline constexpr int16_t kBrushMenuBrushSource = 167;
inline constexpr int16_t kBrushMenuImpastoDrawTo = 172;
inline constexpr int16_t kBrushMenuStrokeType = 187;

// What the brush controls need of the colour picker.
struct BrushColourControlServices {
  // The colour picker's controls brought in line with the variant.
  void (*update_color_picker_controls)(int16_t what, int16_t how) = nullptr;
  // The hue, saturation and value controls' texts for a colour
  // variability type (0 HSV, 1 RGB), from the interface's string lists.
  void (*set_color_variability_texts)(int16_t type) = nullptr;
};
BW_SEAM_TABLE(BrushColourControlServices, update_color_picker_controls, set_color_variability_texts)
inline const BrushColourControlServices& brush_colour_control_services() {
  return bw::seams::current<BrushColourControlServices>();
}

struct BrushCreatorServices {
  // The current variant changed; the common tab shows the current variant
  // again (with force, even when it shows it already).
  void (*variant_changed)() = nullptr;
  void (*refresh_common_tab)(bool force) = nullptr;
};
BW_SEAM_TABLE(BrushCreatorServices, variant_changed, refresh_common_tab)
inline const BrushCreatorServices& brush_creator_services() {
  return bw::seams::current<BrushCreatorServices>();
}

// One item of the variants menu.
struct VariantMenuItem {
  std::string text;  // taken as it is: no menu metacharacters
  bool enabled = true;
};

struct BrushMenuServices {
  // Appends the items to menu `menu` after item `first`, inserts it as a
  // hierarchical menu and updates the menu bar.
  void (*insert_variant_menu)(int16_t menu, int16_t first,
                              const std::vector<VariantMenuItem>& items) = nullptr;
  // The method pop-ups' menus (the categories' menu and the submethod
  // menus), kept as data by the menus area and looked up by id: inserts
  // menu `id` into the menu list as a hierarchical menu (false when no menu
  // of that id exists), and takes it out again (nothing when it is not in
  // the list).
  bool (*insert_hierarchical_menu)(int16_t id) = nullptr;
  void (*remove_hierarchical_menu)(int16_t id) = nullptr;
};
BW_SEAM_TABLE(BrushMenuServices, insert_variant_menu, insert_hierarchical_menu,
              remove_hierarchical_menu)
inline const BrushMenuServices& brush_menu_services() {
  return bw::seams::current<BrushMenuServices>();
}

// What the plug-in host tells of one in-process brush plug-in.
struct BrushPluginInfo {
  bool stroke_plugin = false;  // supplies a stroke type
  bool method_plugin = false;  // supplies a method
  int16_t stroke_type = 0;     // its stroke type (10 and above)
  int16_t pen_type = 0;        // its method (100 and above)
};

struct BrushPluginServices {
  // True when a plug-in brush method of that identifier is registered.
  bool (*plugin_method_registered)(const std::string& identifier) = nullptr;
  // Makes the named plug-in method current, setting the current variant's
  // pen-type; false when no such method is registered (nothing changes).
  bool (*select_plugin_brush_method)(const std::string& name) = nullptr;
  // Locks the plug-in whose method is now current and unlocks the previous
  // one; when a plug-in method is current, copies it into the variant and
  // gives its name (true); false when none is.
  bool (*sync_plugin_method_lock)(std::string* current_name) = nullptr;
  // Selects the brush plug-in of the current brush variant; true with its
  // identifier when a plug-in is then current.
  bool (*select_current_brush_plugin)(std::string* identifier) = nullptr;
  // The installed plug-in with this identifier; false when none is.
  bool (*find_brush_plugin)(const std::string& identifier, BrushPluginInfo* out) = nullptr;
};
BW_SEAM_TABLE(BrushPluginServices, plugin_method_registered, select_plugin_brush_method,
              sync_plugin_method_lock, select_current_brush_plugin, find_brush_plugin)
inline const BrushPluginServices& brush_plugin_services() {
  return bw::seams::current<BrushPluginServices>();
}

// What the variant selection needs of the drop-down lists: the label of the
// closed-list cell the brush selectors share.
struct BrushListServices {
  void (*set_closed_cell_label)(const std::string& label) = nullptr;
};
BW_SEAM_TABLE(BrushListServices, set_closed_cell_label)
inline const BrushListServices& brush_list_services() {
  return bw::seams::current<BrushListServices>();
}
