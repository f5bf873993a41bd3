#include "app/palettes/PaletteMenus.h"

#include "app/document/selection/SelectionLibrary.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/ListPanel.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/services/DataSourceBridge.h"

namespace palette_menus_detail {
namespace {

struct ListViews {
  int16_t selection = kListViewThumbnails;
  int16_t image = kListViewThumbnails;
};
ListViews& list_views() {
  static ListViews views;
  return views;
}

bool set_view(int16_t& current, int16_t mode, int16_t source, int16_t resource, CListBuddy* shown) {
  if ((mode != kListViewList && mode != kListViewThumbnails) || mode == current) return false;
  current = mode;
  // The list's 'PRTS' keeps the choice for the next run.
  write_list_view_mode(list_view_mode_file(), resource, mode);
  if (shown != nullptr) shown->SetViewMode(mode);
  notify_data_source_flag(source, true);
  return true;
}

}  // namespace
}  // namespace palette_menus_detail

int16_t selection_list_view() {
  return palette_menus_detail::list_views().selection;
}

int16_t image_list_view() {
  return palette_menus_detail::list_views().image;
}

bool set_selection_list_view(int16_t mode) {
  return palette_menus_detail::set_view(palette_menus_detail::list_views().selection, mode,
                                        kSelectionListSource, kSelectionListViewResource,
                                        CSelectionBuddy::live());
}

bool set_image_list_view(int16_t mode) {
  return palette_menus_detail::set_view(palette_menus_detail::list_views().image, mode,
                                        kImageListSource, kImageListViewResource,
                                        CImageListBuddy::live());
}

void register_palette_menus() {
  namespace menus = Quarn::Brushwerk::Menus;
  using menus::EntryArguments;
  menus::register_named_entry_point("set_selection_list_view", [](const EntryArguments& a) {
    return int32_t(set_selection_list_view(int16_t(a.number(0))));
  });
  menus::register_named_entry_point("set_image_list_view", [](const EntryArguments& a) {
    return int32_t(set_image_list_view(int16_t(a.number(0))));
  });
  menus::register_named_entry_point(
      "selection_list_view", [](const EntryArguments&) { return int32_t(selection_list_view()); });
  menus::register_named_entry_point(
      "image_list_view", [](const EntryArguments&) { return int32_t(image_list_view()); });
  // The selection library's list lives here: its menu commands too.
  menus::register_named_entry_point("choose_selection_library", [](const EntryArguments&) {
    return int32_t(open_selection_library_command());
  });
  menus::register_named_entry_point("refresh_selection_library_list", [](const EntryArguments&) {
    refresh_selection_list();
    return 1;
  });
}

void reset_palette_menus_for_tests() {
  palette_menus_detail::list_views() = {};
}
