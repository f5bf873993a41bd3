// The shapes panel of the Preferences dialog (panel 5, dialog 309): the
// pen and quick-curve fill and stroke switches and those of closed paths,
// the point-marker switch, the three shape colours, the hit tolerance and
// whether hidden shapes are hit too, all of the shape
// settings (app/shapes/ShapePreferences.h).
//
// The shape settings are the shapes' own; the panel lives beside the other
// panels, whose frame (the panel pop-up, where the panels open) it shares,
// and answers the dialog's named entry point "shapes_preferences": 0 takes a
// copy of the settings, 1 runs the panel on it, 2 makes the copy current
// (saved, and the views brought up to date).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePreferences.h"

namespace bw::views {

inline constexpr int16_t kShapesPanelDialog = 309;

namespace shapes_item {
inline constexpr int16_t kOK = 1, kCancel = 2;
// Flag bits 0 to 3 of the settings.
inline constexpr int16_t kPenFills = 3, kPenStrokes = 4, kClosedFills = 5, kClosedStrokes = 6;
// The swatches of the colours at offsets 8, 12 and 16.
inline constexpr int16_t kOutlineColour = 7, kSecondColour = 8, kThirdColour = 9;
inline constexpr int16_t kLargeMarkers = 10;  // flag bit 4
inline constexpr int16_t kPanels = 21;
inline constexpr int16_t kTolerance = 25;        // whole pixels, 1 to 999
inline constexpr int16_t kHitHiddenShapes = 26;  // the byte at offset 60
}  // namespace shapes_item

// Runs the panel on `record`: 8 OK, 9 Cancel (also when the dialog cannot be
// shown), or the panel chosen in the pop-up. The switches and colours follow
// the hits; a tolerance that is no whole number from 1 to 999 is refused
// with the field's alert and the old one kept. A double click on a swatch
// opens the system colour dialog for it.
int16_t run_shape_preferences_page(ShapeSettings* record);

// Binds "shapes_preferences".
void register_shape_preferences_panel();
void reset_shape_preferences_panel_for_tests();

}  // namespace bw::views
