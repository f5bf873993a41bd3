// The view modes of the portfolio palette's two lists, which its option
// menu switches: the stored selections and the image portfolio, each shown
// as a list (1) or as thumbnails (2, the start). A change tells the list's
// numeric data source (375, 377) so that the list redraws; choosing the
// mode a list already has tells nothing. A change is kept as the list's
// 'PRTS' view mode (id 2 for the selections, 1 for the images) in the
// primary resource file, which the list reads when it is made
// (app/palettes/ListPanel.h), and a list that is shown takes it at once.
//
// The menu's records call these through the named entry points
// "set_selection_list_view" and "set_image_list_view", and their check
// marks read the states "selection_list_view" and "image_list_view"
// (app/menus/NamedEntryPoints.h). The selection library's own commands,
// "choose_selection_library" (Open Selections Library) and
// "refresh_selection_library_list" (after its Mover changed something), are
// bound here too, beside its list.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int16_t kListViewList = 1;
inline constexpr int16_t kListViewThumbnails = 2;
inline constexpr int16_t kSelectionListSource = 375;
inline constexpr int16_t kImageListSource = 377;
inline constexpr int16_t kImageListViewResource = 1;
inline constexpr int16_t kSelectionListViewResource = 2;

int16_t selection_list_view();
int16_t image_list_view();
// False (nothing told) for the mode the list has or a mode other than 1
// or 2.
bool set_selection_list_view(int16_t mode);
bool set_image_list_view(int16_t mode);

void register_palette_menus();
void reset_palette_menus_for_tests();
