// Turning friskets into selection coverage: a scan converter with 4 x 4
// samples per pixel that fills every selected frisket (with its holes, by the
// even-odd or the non-zero rule) and writes the covered fraction of each
// pixel into the top byte of a 32-bit plane. On the canvas that byte is the
// selection mask, on a layer its transparency; 0 is fully selected, 255 not
// at all. An ordinary frisket drives the bytes it covers toward 0, an
// inverted one toward 255; uncovered pixels keep their byte and the 24
// colour bits never change.
//
// The converter keeps no state between calls; it runs on the main thread.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"
#include "rip/GeometryTypes.h"

class picture;
class cruiser;
struct TilePicture;

// The name of the boolean setting that chooses anti-aliased coverage
// (initially on).
inline constexpr const char* kSelectionAntiAliasSetting = "Brushwerk/Selections/AntiAlias";

// Scan-converts one frisket (its holes included, no feathering) into `plane`,
// a plane of the picture's width and height. Answers the rectangle of pixels
// written; (0, 0, 0, 0) when none. A frisket whose work memory cannot be had
// writes nothing. Points are clamped to 0..16383 pixels.
QDRect rasterise_frisket(const picture* p, const frisket* f, TilePicture* plane);

// Draws every selected frisket of the list (groups through their members;
// friskets in the mask or curved are skipped) into the picture's colour
// plane and answers the union of the rectangles written. On a canvas a
// frisket with a feather radius is drawn through a temporary plane, softened
// and merged; on a layer the union is softened once with the radius of the
// last frisket drawn. On the current canvas the marquee bounds become the
// union. Sets the busy cursor and leaves restoring it to the caller.
QDRect render_friskets_to_mask(picture* p, ListLinks* list);
// The same for the floater's own friskets (a picture's; nothing for others).
void render_friskets_to_mask(cruiser* floater);

// Restore Frisket: drops the empty groups of the layer's frisket list,
// makes every frisket of it part of the selection (selected), sets the
// layer's frisket rectangle to the pixels its friskets cover and renders
// them into the layer's mask. Answers the rectangle written.
void prune_frisket_list(picture* p);
void mark_friskets(picture* p);
void update_frisket_area(picture* p);
QDRect restore_friskets_into_selection(picture* p);
// The same for a floater that is a picture; nothing for others.
void restore_friskets_into_selection(cruiser* floater);

// Chooses anti-aliased coverage (the setting, when it is registered).
void set_selection_antialias(bool on);

// Test hooks: the anti-aliasing choice without the data source (-1 reads the
// setting again), and the rectangle and oval interior shortcut turned off so
// that tests can compare it with the general path.
void set_frisket_antialias_for_tests(int antialias);
void set_frisket_interior_shortcut_for_tests(bool on);
void reset_frisket_raster_for_tests();
