// The Brush Creator's menus and its scratch pad's background.
//
// While the Brush Creator window is open the application runs with the menu
// bar "BrushCreatorMenuBar" and the shortcut table
// "BrushCreatorShortcutKeyTable" (resources/CommandBars.xml,
// ShortcutKeyTable.xml) in place of "MainBrushwerkMenuBar" and
// "MainShortcutKeyTable"; the window calls SwapBrushCreatorMenuBar with on
// when it opens and with off when it closes.
//
// The background is what the scratch pad is painted on: one of five kinds,
//   1 none         the paper filled with `colour` (white: -1)
//   2 colour       filled with the picked colour (0xFF0000 until one is
//                  picked)
//   3 checkerboard squares of 11 pixels in 0xE6E6E6 and 0xCCCCCC, the first
//                  row and column of squares 10 pixels wide
//   4 pattern      tiled with the current pattern (the colour without one)
//   5 image        the picture of another document window, scaled to the
//                  scratch pad by nearest neighbour
// kept once per process (background_state()). Applying a background first
// drops the picture's layers and dries its wet paint, both with undo, and
// clears the impasto depth of the current picture; the fill itself is one
// undo step. The menu's window list ("MenuFile|Background_Image") names the
// document windows other than the Brush Creator's own, from 1 in window
// order; an image background does not survive a reopening of the Brush
// Creator (the list may have changed), it becomes kind 1.
//
// The menu commands of app/menus/BrushVariantCommands.cpp reach this file
// through the named entry points that install_brush_creator_menus binds.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/MenuBuilder.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

class canvas;

namespace Quarn::Brushwerk::BrushCreator {

using Menus::kMainMenuBar;
using Menus::kMainShortcutTable;
inline constexpr const char* kBrushCreatorMenuBar = "BrushCreatorMenuBar";
inline constexpr const char* kBrushCreatorShortcutTable = "BrushCreatorShortcutKeyTable";
inline constexpr const char* kBackgroundImageMenuKey = "MenuFile|Background_Image";
inline constexpr const char* kSetBackgroundImageKey = "BrushLab|SetBackgroundImage";

// Background kinds.
inline constexpr int16_t kBackgroundKindNone = 1;
inline constexpr int16_t kBackgroundKindColour = 2;
inline constexpr int16_t kBackgroundKindCheckerboard = 3;
inline constexpr int16_t kBackgroundKindPattern = 4;
inline constexpr int16_t kBackgroundKindImage = 5;
// Fill sources (the state's value): the colour, the current pattern.
inline constexpr int16_t kBackgroundFillColour = 0;
inline constexpr int16_t kBackgroundFillPattern = 2;

inline constexpr uint32_t kBackgroundCheckerLight = 0xE6E6E6;
inline constexpr uint32_t kBackgroundCheckerDark = 0xCCCCCC;
inline constexpr int32_t kBackgroundCheckerSize = 11;
inline constexpr int32_t kInitialPickedColour = 0xFF0000;
// Entry 19 of table 800: the colour picker's prompt.
inline constexpr int16_t kPickColourPrompt = 19;

struct BackgroundState {
  // Packed RGB; -1 (all bits) is white.
  int32_t colour = -1;
  int32_t picked_colour = kInitialPickedColour;
  int16_t kind = kBackgroundKindNone;
  int16_t value = kBackgroundFillColour;
  // 1-based position of the chosen window in the window list (kind 5).
  int16_t chosen_item = 0;
  bw::platform::WindowRef chosen_window = nullptr;
  bw::platform::WindowRef first_window = nullptr;
  bw::platform::MenuRef image_menu = nullptr;
};
BackgroundState& background_state();
void reset_background_state_for_tests();

// On: the main bar's menus out, the Brush Creator's in, its shortcut table
// current, then RebuildBackgroundImageMenu (picture, first window). Off:
// the other way round. The menu bar is redrawn on the next pass of the
// main loop either way.
void SwapBrushCreatorMenuBar(bool on, canvas* picture, bw::platform::WindowRef first_window);

// Command ids: 40 checkerboard, 41 colour, 42 none, 43 pattern, 44 pick a
// colour (the kind stays; a colour background shows the new colour); any
// other id re-applies the stored kind (the scratch pad's refresh, -1).
// Nothing for a null picture.
void DoBackgroundCommand(int16_t command, canvas* picture);
// The n-th listed window becomes the image background; fewer listed
// windows than n: nothing is applied.
void SelectBackgroundWindow(int16_t item, canvas* picture);
// Records the kind and value; with a picture, paints it (see above) and
// redraws its view.
void ApplyBackground(canvas* picture, int16_t value, int16_t kind);
// With a picture, an image background becomes none and is applied; the
// window list is made anew from `first_window` (the front document window
// when null) and nothing is chosen in it. Without the
// "MenuFile|Background_Image" menu no list is made.
void RebuildBackgroundImageMenu(canvas* picture, bw::platform::WindowRef first_window);

int32_t GetPickedColour();
void SetPickedColour(int32_t colour);

// The palettes round a Brush Creator that has no saved palette layout: the
// side bar (2) hidden, every palette's sections closed, the toolbox (1)
// shown at the top left under the new-window band, the current document's
// window beside it, and the shown palettes from 6 on in columns to its
// right, a column that would pass the display's bottom starting a new one.
void ArrangePalettesForBrushCreator();

// The background commands' entry points and the Clear command's, which on
// the scratch pad re-applies the background instead of clearing it.
void install_brush_creator_menus();

}  // namespace Quarn::Brushwerk::BrushCreator
