#include "app/shell/WorkspaceInterface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/colour/ColorSetFile.h"
#include "app/colour/CurrentColours.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/effects/dialogs/LightingLibrary.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/StartupLibraries.h"
#include "app/materials/WeaveLibrary.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteWindows.h"
#include "app/services/ContentFolders.h"
#include "app/services/Status.h"
#include "app/shell/FunctionKeys.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/PaletteLayoutMenu.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Quit.h"
#include "app/shell/ShapeDefaultsLoading.h"
#include "app/views/dialogs/NewImageDialog.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "platform/os/paths.h"

void reset_workspace_interface_resources() {
  // Keys the new workspace does not set must not keep the old one's texts.
  clear_function_keys();
  load_function_keys();
  (void)read_default_palette_layout();
  take_new_image_preset();
}

bool reload_workspace_interface() {
  // The colour set the workspace names. One that cannot be read has shown
  // its alert; the workspace still opens (the file stays as it is for the
  // user to mend), rather than a damaged colour set keeping the user out.
  (void)OpenCurrentColorSetFile();
  // A workspace that kept its layout gets its palettes back where they
  // stood and as they were shown; a new one (or one whose layout cannot be
  // used) gets the default arrangement with every palette shown.
  if (default_palette_layout_was_built() || !apply_palette_layout(default_palette_layout()))
    show_palette_group();
  rebuild_arrange_palettes_menu();
  refresh_palettes_hidden();
  restore_colors_from_settings();
  return true;
}

void open_workspace_light_library() {
  if (IsFeatureEnabled("LightingLibrary")) (void)bw::effectsdialogs::load_lighting_library();
}

bool reopen_workspace_libraries() {
  open_workspace_light_library();
  // The brush libraries mirror their categories into the workspace's own
  // brushes folder, which a new workspace does not have yet.
  std::string folder;
  if (brush_library_root_path(&folder, kUserLocation)) bw::platform::MakeDirs(folder);
  load_general_preferences();
  load_shape_defaults();
  // The library is opened again even under the same name: the user's copy
  // of it is the new workspace's. A remembered library that fails falls
  // back to the default one.
  const std::string remembered = brush_file_preference();
  Status brushes = open_brush_library_folder(remembered, true);
  std::string fallback;
  if (!brushes.ok() && content_name(kContentDefaultBrushLibrary, 0, &fallback) &&
      fallback != remembered) {
    report_failure(brushes);
    brushes = open_brush_library_folder(fallback, true);
  }
  report_failure(brushes);
  std::string looks;
  default_looks_library_path(&looks);
  open_looks_library_at_startup(looks);
  open_startup_paper_library();
  open_startup_weave_library();
  open_startup_gradient_library();
  open_material_libraries_at_start();
  return brushes.ok();
}

void reload_workspace_library_selectors() {
  release_workspace_item_pictures();
  refresh_paper_selector();
  refresh_weave_selector();
  refresh_gradient_selector();
}

void refresh_workspace_brush_selectors() {
  const int16_t settings = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  report_failure(
      restore_start_category(settings > 0 ? saved_brush_category(settings) : std::string()));
}

void apply_workspace_palette_layout() {
  (void)apply_palette_layout_resource(kDefaultLayoutType, kDefaultLayoutId);
}

namespace {

template <class Selector>
void list_selector_items(Selector& selector, std::vector<std::string>* names) {
  selector.LoadItems();
  for (int32_t i = 0; i < selector.GetItemCount(); ++i) names->push_back(selector.GetItemName(i));
}

}  // namespace

namespace {

// The rows of the two portfolio lists as the workspace's groups last
// listed them, so that drawing an item's row does not read the portfolio
// again: read when a group lists its items (or first drawn), gone on a
// switch and at the end of the run.
struct PortfolioRows {
  bool loaded = false;
  std::vector<std::unique_ptr<CListItem>> rows;
};

PortfolioRows& portfolio_rows(bool images) {
  static PortfolioRows lists[2];
  return lists[images ? 0 : 1];
}

PortfolioRows& load_portfolio_rows(bool images) {
  PortfolioRows& list = portfolio_rows(images);
  if (images)
    CImageListBuddy::LoadItems(list.rows);
  else
    CSelectionBuddy::LoadItems(list.rows);
  list.loaded = true;
  return list;
}

}  // namespace

void release_workspace_item_pictures() {
  for (const bool images : {true, false}) {
    portfolio_rows(images).rows.clear();
    portfolio_rows(images).loaded = false;
  }
}

bool list_workspace_library_items(const char* group_tag, std::vector<std::string>* names) {
  const std::string tag = group_tag != nullptr ? group_tag : "";
  if (tag == "papers") {
    list_selector_items(get_workspace_paper_selector(), names);
  } else if (tag == "gradients") {
    list_selector_items(get_workspace_grad_selector(), names);
  } else if (tag == "weaves") {
    list_selector_items(GetWeaveSelector(), names);
  } else if (tag == "patterns") {
    list_selector_items(GetSecondPatternSelector(), names);
  } else if (tag == "nozzles") {
    list_selector_items(GetSecondNozzleSelector(), names);
  } else if (tag == kImageListGroup || tag == kSelectionListGroup) {
    for (const auto& row : load_portfolio_rows(tag == kImageListGroup).rows)
      names->push_back(row->Name());
  } else if (tag == "looks") {
    look_list().LoadItems();
    for (const LookItem& look : look_list().items()) names->push_back(look.name);
  } else {
    return false;
  }
  return true;
}

namespace {

// A selector's cell picture: a pixel block of host-order words whose top
// byte is the transparency (0 opaque, 255 clear), as an image.
bw::platform::cg::ArgbImage picture_of_block(bw::platform::Handle block) {
  QDRect r{0, 0, 0, 0};
  if (block == nullptr || !get_pixel_handle_rect(block, &r)) return {};
  const int32_t width = int32_t(r.right) - r.left, height = int32_t(r.bottom) - r.top;
  const size_t count = size_t(std::max(0, width)) * size_t(std::max(0, height));
  if (count == 0 || size_t(bw::platform::GetHandleSize(block)) < kPixelBlockHeaderBytes + count * 4)
    return {};
  bw::platform::cg::ArgbImage image = bw::platform::cg::MakeArgbImage(width, height);
  const uint8_t* at = reinterpret_cast<const uint8_t*>(*block) + kPixelBlockHeaderBytes;
  for (size_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, at + i * 4, 4);
    image.pixels[i] = (0xFF000000u - (word & 0xFF000000u)) | (word & 0x00FFFFFFu);
  }
  return image;
}

Quarn::Brushwerk::Commands::CDropDownListControl* workspace_selector_for_item(
    const std::string& tag) {
  if (tag == "paper") return &get_workspace_paper_selector();
  if (tag == "gradient") return &get_workspace_grad_selector();
  if (tag == "weave") return &GetWeaveSelector();
  if (tag == "pattern") return &GetSecondPatternSelector();
  if (tag == "nozzle") return &GetSecondNozzleSelector();
  return nullptr;
}

}  // namespace

namespace {

// A look's picture as the look list keeps it: 65 x 64, opaque.
bw::platform::cg::ArgbImage picture_of_look(const LookItem& look) {
  if (look.pixels.size() != size_t(kLookPixelCount)) return {};
  bw::platform::cg::ArgbImage image =
      bw::platform::cg::MakeArgbImage(kLookPictureWidth, kLookPictureHeight);
  for (size_t i = 0; i < look.pixels.size(); ++i)
    image.pixels[i] = 0xFF000000u | (look.pixels[i] & 0xFFFFFFu);
  return image;
}

}  // namespace

int32_t workspace_library_item_picture(const char* item_tag, const char* name,
                                       bw::platform::cg::ArgbImage* picture) {
  const std::string tag = item_tag != nullptr ? item_tag : "";
  const std::string wanted = name != nullptr ? name : "";
  if (tag == "look") {
    // The list the looks' selector shows, as the looks group last read it.
    for (const LookItem& look : look_list().items()) {
      if (look.name != wanted) continue;
      if (picture != nullptr) *picture = picture_of_look(look);
      return kLibraryItemPictured;
    }
    return kLibraryItemNotListed;
  }
  if (tag == "image" || tag == "selection") {
    PortfolioRows* list = &portfolio_rows(tag == "image");
    if (!list->loaded) list = &load_portfolio_rows(tag == "image");
    for (const auto& row : list->rows) {
      if (row->Name() != wanted) continue;
      if (picture != nullptr) *picture = picture_of_block(row->icon);
      return kLibraryItemPictured;
    }
    return kLibraryItemNotListed;
  }
  Quarn::Brushwerk::Commands::CDropDownListControl* selector = workspace_selector_for_item(tag);
  if (selector == nullptr) return kNoLibrarySelector;
  for (int32_t i = 0; i < selector->GetItemCount(); ++i) {
    if (selector->GetItemName(i) != wanted) continue;
    if (picture != nullptr) *picture = picture_of_block(selector->GetItemData(i));
    return kLibraryItemPictured;
  }
  return kLibraryItemNotListed;
}
