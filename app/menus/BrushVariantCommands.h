// The records of the brush-variant and Brush Creator commands: saving,
// copying, deleting and restoring variants, importing a brush library,
// building the brush, showing and hiding the Brush Creator and choosing its
// preview background.
//
// The variant commands call the brush library directly. Capture Dab, Toggle
// Auto Build Brush and the Brush Creator's background belong to areas above
// the menus and go through named entry points (NamedEntryPoints.h; their
// names are among library_entry_point_names(), LibraryCommands.h);
// the background items are check-marked from the Brush Creator's answers
// to "brush_creator_background_mode" and
// "brush_creator_background_image_item", and stay unchecked while nobody
// answers.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/CommandTable.h"

class canvas;

namespace Quarn::Brushwerk::Menus {

// The Brush Creator's preview backgrounds, by the commands that choose
// them and the modes they give.
inline constexpr int32_t kBackgroundCheckerboardCommand = 40;
inline constexpr int32_t kBackgroundColourCommand = 41;
inline constexpr int32_t kBackgroundNoneCommand = 42;
inline constexpr int32_t kBackgroundPatternCommand = 43;
inline constexpr int32_t kBackgroundSelectColourCommand = 44;
inline constexpr int16_t kBackgroundNone = 1;
inline constexpr int16_t kBackgroundColour = 2;
inline constexpr int16_t kBackgroundCheckerboard = 3;
inline constexpr int16_t kBackgroundPattern = 4;
inline constexpr int16_t kBackgroundImage = 5;

// The Brush Creator's scratch document, as File New makes it for the Brush
// Creator: 354 by 498 pixels at 72 pixels per inch on white.
inline constexpr int16_t kBrushCreatorScratchWidth = 354;
inline constexpr int16_t kBrushCreatorScratchHeight = 498;

// The conditions answered here: the current brush does not need building;
// the auto-build preference is on.
inline constexpr int16_t kConditionBrushBuilt = 70;
inline constexpr int16_t kConditionAutoBuildBrush = 71;

// Show Brush Creator: the open Brush Creator (the first, front to back) is
// made current, wherever it stands among the windows; without one, the
// Align to Path controls are disabled and a Brush Creator is made. The
// Brush Creator's document, or null when none could be made or the current
// tool kept the windows as they are.
canvas* show_brush_creator();

void register_brush_variant_commands();

}  // namespace Quarn::Brushwerk::Menus
