// Match Palette: the current picture (or its current layer) recoloured so
// that its colour statistics move towards those of another open document.
// Dialog 550 shows a live preview of the target's middle, the documents to
// take the colours from and five sliders; OK applies the match as one undo
// step (operation 342); Cancel puts every value back. The values last
// chosen stay for the next use while the application runs.
//
// Items of dialog 550: 1 OK, 2 Cancel, 3 Reset, 4 the preview, 5 the
// source pop-up's label, 6 the pop-up, 7 to 11 the sliders of the colour
// weight, colour spread, luminance weight, luminance spread and amount.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/autopaint/ColorMatching.h"
#include "rip/GeometryTypes.h"

class picture;

namespace bw::autopaint {

inline constexpr int16_t kMatchPaletteDialog = 550;
inline constexpr int16_t kUndoMatchPalette = 342;

inline constexpr int16_t kMatchItemReset = 3;
inline constexpr int16_t kMatchItemPreview = 4;
inline constexpr int16_t kMatchItemSource = 6;
inline constexpr int16_t kMatchItemColorWeight = 7;
inline constexpr int16_t kMatchItemColorSpread = 8;
inline constexpr int16_t kMatchItemLumWeight = 9;
inline constexpr int16_t kMatchItemLumSpread = 10;
inline constexpr int16_t kMatchItemAmount = 11;

struct MatchPaletteValues {
  double colorWeight = 0.0;
  double colorSpread = 0.0;
  double lumWeight = 0.0;
  double lumSpread = 0.0;
  double amount = 1.0;
  // 1-based: the listed open document the colours come from.
  int16_t sourceIndex = 1;
};
MatchPaletteValues& match_palette_values();

// The match with the current values.
void match_palette_apply(picture* source, picture* destination, const QDRect& rect,
                         bool blendInSelection, PreviewCursor* preview);

// The command; true when the picture was matched.
bool run_match_palette();

// Binds "match_palette_command" to the command.
void register_match_palette();
void reset_match_palette_for_tests();

}  // namespace bw::autopaint
