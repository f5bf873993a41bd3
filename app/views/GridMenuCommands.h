// The view aids' menu records: the grid and the perspective grid, snapping
// to the grid, the rulers and their ticks, the guides, the two composition
// grids and the annotations. Most items toggle an option; their enablers
// say Show or Hide ("General" texts) or carry a check mark.
//
// The grid is one application-wide record (ViewOverlays.h) drawn either
// plain or as the perspective grid: "MenuGrid|Show_Grid" hides a shown
// plain grid and otherwise shows the plain grid, "MenuPerspGrid|Show_Grid"
// does the same for the perspective grid (choosing its tool when it shows).
// Showing either turns tracing paper off, as tracing paper hides the
// perspective grid.
//
// Annotations and the Grid Options dialog belong to the effects, which are
// not reachable from here: their records call the named entry points
// "toggle_annotations", "run_annotate" and "run_grid_options_dialog"
// (NamedEntryPoints.h), and the annotations' text reads the state
// "annotations_shown".
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/CommandTable.h"

// The two grid switches; each answers whether the grid is shown after it.
bool toggle_show_grid();
bool toggle_perspective_grid();
void toggle_snap_to_grid();
// Grid Options: the dialog's entry point, then with the grid shown a
// redraw of the current edit area when the user confirmed. Nothing
// without an edit area.
void run_grid_options_command();

// The view aids' enablers, by key (null for a key that is not one).
using GridItemEnabler = void (*)(Quarn::Brushwerk::Menus::CommandEnableRecord&);
GridItemEnabler grid_item_enabler(const char* key);

// The grid's line colours (0x00RRGGBB): the vertical lines' (also the
// dots') and the horizontal lines'. A change redraws the current edit area.
uint32_t get_grid_vertical_color();
void set_grid_vertical_color(uint32_t rgb);
uint32_t get_grid_horizontal_color();
void set_grid_horizontal_color(uint32_t rgb);

void register_grid_menu_commands();
