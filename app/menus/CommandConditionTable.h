// Which command conditions act on the elements bound to a command.
//
// Each bound command has one row: the conditions that disable, check or
// label its menu items and palette controls, and the one condition a caller
// asks when it wants to know whether the command is available (its query
// condition). Commands without a row are never disabled, checked or
// labelled by a condition.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Quarn::Brushwerk::Menus {

// Condition ids run 0 to kHighestCondition.
inline constexpr int16_t kConditionCount = 185;
inline constexpr int16_t kHighestCondition = kConditionCount - 1;
inline constexpr int16_t kNoCondition = -1;

// The conditions the menus answer themselves (the others are set by the code
// that owns their state, or answered by a provider). Ids are stored in the
// binding rows as numbers; the names say what holds.
enum Condition : int16_t {
  kConditionPictureOpen = 2,                 // a picture is open
  kConditionChannelEditable = 3,             // the current channel or layer takes paint
  kConditionSelectedLayersUnlocked = 4,      // no selected layer is locked
  kConditionNoLayerLocked = 5,               // no layer of the picture is locked
  kConditionPictureChanged = 6,              // the picture has unsaved changes
  kConditionPictureInFrameStack = 7,         // the picture is a frame of a movie
  kConditionPictureHasFileName = 9,          // the picture has a file name
  kConditionImpastoShown = 10,               // the picture shows its impasto depth
  kConditionTracingPaper = 11,               // tracing paper (labels; needs a clone source)
  kConditionSelectionActive = 16,            // the picture has an active selection
  kConditionSeveralLayersSelected = 17,      // more than one layer is selected
  kConditionSelectionFloating = 18,          // the selection floats
  kConditionMarqueeShown = 19,               // the selection marquee is shown
  kConditionSelectionNotFloating = 21,       // the selection does not float
  kConditionSelectionOnOneLayer = 23,        // a selection over the canvas or one pixel layer
  kConditionChannelNotCanvas = 25,           // the current channel is not the canvas (kinds 1 to 4)
  kConditionChannelLayerBound = 26,          // the current channel is bound to the layer (kind 1)
  kConditionSelectionOrLayer = 27,           // a selection or a current layer
  kConditionOneLayerNoSelection = 28,        // one pixel layer and no selection
  kConditionPictureHasLayers = 31,           // the picture has layers
  kConditionCurrentLayer = 32,               // the picture has a current layer
  kConditionGroupSelected = 33,              // a group is selected
  kConditionSelectedLayersAlike = 34,        // all shapes, all pixels or all plug-ins
  kConditionLayerLockLabel = 35,             // Lock or Unlock the current layer (label)
  kConditionLayerInFreeTransform = 37,       // the current layer is a reference layer
  kConditionPluginLayer = 38,                // the current layer is a plug-in layer
  kConditionTextLayer = 39,                  // the current layer is a text layer
  kConditionPluginFloaterActive = 42,        // the plug-in floater acts on the selection
  kConditionLayerHasOptions = 43,            // the current layer has options of its own
  kConditionLayerIndicatorsShown = 44,       // layer indicators are shown
  kConditionLayerDropWithMask = 45,          // dropped layers keep their masks
  kConditionShapeSelected = 46,              // a shape is selected
  kConditionOnlyShapesSelected = 47,         // only shapes are selected
  kConditionScriptRecordingLabel = 58,       // Record Script or stop recording (label)
  kConditionPalettesShown = 69,              // the palettes are shown
  kConditionPluginBrushOption = 76,          // the plug-in brush has its option 4
  kConditionPluginFloaterListed = 78,        // the plug-in floater is in the plug-in list
  kConditionClipboardHoldsSomething = 79,    // the clipboard or the pasteboard holds something
  kConditionWaterColourLayer = 80,           // the current layer is a watercolour layer
  kConditionDigitalWatercolourWet = 81,      // the target's digital watercolour is wet
  kConditionPictureHasDepth = 83,            // the picture has impasto depth
  kConditionPictureHasRulers = 87,           // the picture has a ruler record
  kConditionRulersShown = 89,                // the rulers are shown
  kConditionPictureHasGuides = 90,           // the picture has a guide record
  kConditionGuidesSnap = 91,                 // guides snap
  kConditionGuidesShown = 92,                // guides are shown
  kConditionGridLabel = 93,                  // Show or Hide the grid (label)
  kConditionPerspectiveGridLabel = 94,       // Show or Hide the perspective grid (label)
  kConditionCanUndo = 101,                   // the undo list is not empty
  kConditionCanRedo = 103,                   // the redo list is not empty
  kConditionUseStrokeData = 106,             // strokes are played from their recorded data
  kConditionReducedToolSet = 109,            // the current view keeps the toolbox reduced
  kConditionNoGroupOpen = 120,               // no selected group is open
  kConditionLayerMaskedOrUnmaskable = 174,   // the current layer has a mask or takes none
  kConditionLayerMaskedOrNotPixel = 175,     // the current layer has a mask or is not pixels
  kConditionLayerHasNoMask = 176,            // the current layer has no mask
  kConditionLayerHasMask = 177,              // the current layer has a mask
  kConditionChannelIsLayerMask = 178,        // the current channel is a layer mask (kind 4)
  kConditionLayersGroupable = 180,           // the selection can be grouped
  kConditionTransformTool = 182,             // the transform tool is current
  kConditionTransformPending = 183,          // the transform tool holds a transformation
  kConditionTransformReferencePlaced = 184,  // the user placed the transform reference
};

enum class ConditionUse : uint8_t {
  kNeeds,  // disabled while the condition does not hold
  kNot,    // disabled while it holds
  kLabel,  // the condition sets the element's text
  kCheck,  // check-marked while it holds
};

struct ConditionRef {
  int16_t condition = 0;
  ConditionUse use = ConditionUse::kNeeds;
};

struct CommandConditionRow {
  int16_t command = 0;
  int16_t query = kNoCondition;
  uint8_t count = 0;
  std::array<ConditionRef, 8> conditions{};

  std::span<const ConditionRef> uses() const { return {conditions.data(), count}; }
};

// The row of a command id, or null.
const CommandConditionRow* command_condition_row(int32_t command);
// Every row, in command id order.
std::span<const CommandConditionRow> command_condition_rows();

}  // namespace Quarn::Brushwerk::Menus
