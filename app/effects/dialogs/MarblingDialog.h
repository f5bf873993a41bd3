// The Apply Marbling dialog (80): the recipe built step by step, each step
// a rake pass set by its direction (horizontal or vertical, pulling one way
// or the other) and its spacing, offset, waviness, wavelength, phase and
// pull; the quality; and a preview of the target under the tine paths of
// the values shown, drawn in marching dashes (the pen patterns 'PAT#' 2-5,
// one frame further at each redraw while the dialog idles). Recipes are
// kept by name in the settings file: the recipe list (dialog 203) loads
// or deletes one (after caution 206), Save Recipe (dialog 204) stores the
// working recipe (replacing one of that name only after caution 202).
//
// Fields stand for the sliders; a value outside a field's range is ignored
// until it is mended. OK makes a step of the values when the recipe has
// none, and the working recipe with the quality becomes the application's.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/ApplyMarbling.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kMarblingDialog = 80;
inline constexpr int16_t kMarblingRecipeListDialog = 203;
inline constexpr int16_t kMarblingRecipeNameDialog = 204;
inline constexpr int16_t kAlertReplaceMarblingRecipe = 202;
inline constexpr int16_t kAlertDeleteMarblingRecipe = 206;

// Items of dialog 80.
enum : int16_t {
  kMarblingHorizontalPositiveItem = 3,
  kMarblingHorizontalNegativeItem = 4,
  kMarblingVerticalPositiveItem = 5,
  kMarblingVerticalNegativeItem = 6,
  kMarblingPreviewItem = 7,
  kMarblingSpacingItem = 8,
  kMarblingOffsetItem = 9,
  kMarblingWavinessItem = 10,
  kMarblingWavelengthItem = 11,
  kMarblingPhaseItem = 12,
  kMarblingPullItem = 13,
  kMarblingQualityItem = 14,
  kMarblingAddStepItem = 15,
  kMarblingClearItem = 16,
  kMarblingPreviousItem = 17,
  kMarblingNextItem = 18,
  kMarblingStepNumberItem = 19,
  kMarblingStepCountItem = 20,
  kMarblingStoreItem = 21,
  kMarblingRecipesItem = 22,
  kMarblingSaveRecipeItem = 23,
};

// Runs the dialog over the target: true on OK (the application's recipe
// replaced), false on Cancel or when it cannot be shown.
bool run_marbling_dialog(const bw::effectsclassic::EffectTarget& target);

// The preview's tine paths for a step over a preview of width x height:
// the pixels each line passes through, line after line (for tests and the
// drawing alike).
struct TinePoint {
  int32_t x, y;
};
std::vector<std::vector<TinePoint>> marbling_tine_paths(const MarblingStep& step, int32_t width,
                                                        int32_t height);

}  // namespace bw::effectsdialogs
