// What the brush library needs of the areas above it, in tables each owner
// installs with one bw::seams::install(...) from its install_<area>_services().
// A member left null means that service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/memory.h"
#include "platform/os/seams.h"

// What the brush library needs of the Brush Creator (owner: brushcreator):
// its stroke previews, and keeping its showing page's selectors in step.
struct BrushPreviewServices {
  // Renders the stroke (151 x 24) preview of a variant of a library and
  // writes it as the variant's ".stk" file of the user location; false when
  // nothing was written.
  bool (*render_stroke_preview_file)(const std::string& library_folder, const std::string& category,
                                     const std::string& variant) = nullptr;
  // The current category or variant changed (reload false), or another
  // library became current (reload true, the category lists are read
  // again). Null: no Brush Creator in this process.
  void (*sync_brush_creator_selectors)(bool reload) = nullptr;
};
BW_SEAM_TABLE(BrushPreviewServices, render_stroke_preview_file, sync_brush_creator_selectors)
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

// The windows' brush previews (owner: windows). Whether the current edit
// area shows the brush outline is its record's (app/document/view/EditArea.h).
struct BrushWindowServices {
  // True when the brush-list preview provider has an entry of that name.
  bool (*brush_preview_exists)(const std::string& key) = nullptr;
};
BW_SEAM_TABLE(BrushWindowServices, brush_preview_exists)
inline const BrushWindowServices& brush_window_services() {
  return bw::seams::current<BrushWindowServices>();
}

// The pictures and pixel blocks of the interface framework (owner:
// framework).
struct BrushFrameworkServices {
  // A picture of 32-bit pixels (rows top first), owned by the caller.
  Quarn::Brushwerk::Utility::NativePicture* (*picture_from_pixels)(const uint32_t* pixels,
                                                                   int32_t width,
                                                                   int32_t height) = nullptr;
  void (*delete_picture)(Quarn::Brushwerk::Utility::NativePicture* picture) = nullptr;
  // Blends the colour (0xRRGGBB) at the weight (16.16) into the rectangle
  // {top, left, bottom, right} of the block.
  void (*blend_color_into_pixel_handle)(bw::platform::Handle pixels, const int16_t rect[4],
                                        uint32_t colour, int32_t weight) = nullptr;
};
BW_SEAM_TABLE(BrushFrameworkServices, picture_from_pixels, delete_picture,
              blend_color_into_pixel_handle)
inline const BrushFrameworkServices& brush_framework_services() {
  return bw::seams::current<BrushFrameworkServices>();
}

// Menus of the brush controls for enable_menu_item (BrushControlGroups.h): the dab-type menu
// (items numbered dab type + 1; it has no resource number of its own) and
// the method, brush-source and stroke-type pop-ups.
inline constexpr int16_t kBrushMenuDabType = 0;
inline constexpr int16_t kBrushMenuMethod = 166;
inline constexpr int16_t kBrushMenuBrushSource = 167;
inline constexpr int16_t kBrushMenuImpastoDrawTo = 172;
inline constexpr int16_t kBrushMenuStrokeType = 187;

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
