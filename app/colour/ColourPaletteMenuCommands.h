// The option menus of the colour palettes and the Info palette: the groups
// "MenuColorsPal" (colour palette and colour wheel), "MenuColorSize" (the
// colour set's swatch size), "MenuColorSort" (its order), "MenuInfoRGB" and
// "MenuInfoPal" (how the Info palette shows values, which preview it shows).
//
// The colour wheel's layout mode, its tooltip switch and the colour set's
// sort order are kept here. The colour picker's square, the colour set's
// swatches and sorting, and the Info palette are not built: their records
// reach them through named entry points (app/menus/NamedEntryPoints.h).
// The two palette-size items run the palettes' section swap; this file
// gives them their check marks.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/CommandTable.h"

// The colour wheel's layout: the wheel and the colour information shown
// (1), the information hidden (7), the wheel hidden (8).
inline constexpr int16_t kColourWheelShowsBoth = 1;
inline constexpr int16_t kColourWheelInfoHidden = 7;
inline constexpr int16_t kColourWheelHidden = 8;
int16_t color_wheel_mode();
void set_color_wheel_mode(int16_t mode);
bool color_wheel_tooltips();

// The colour set's order: 0 saved, 1 hue-lightness-saturation, 2
// lightness-hue-saturation, 3 saturation-hue-lightness. It is published on
// data source 121; while the colour set is blocked against changes
// (condition 68) only the stored order is published again and alert 287
// explains why.
inline constexpr int32_t kSourceColourSetSortType = 121;
inline constexpr int16_t kColourSetLockedAlert = 287;
int16_t color_set_sort_order();
void sort_color_set(int16_t order);

// The enablers with their own shapes.
void EnableColourWheelItem(Quarn::Brushwerk::Menus::CommandEnableRecord& record);
void EnableColourInfoItem(Quarn::Brushwerk::Menus::CommandEnableRecord& record);

void register_colour_palette_menu_commands();
void reset_colour_palette_menu_commands_for_tests();
