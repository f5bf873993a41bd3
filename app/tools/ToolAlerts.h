// The alerts the stroke and tool code shows (through the document's alert
// service), one name per number.
#pragma once

#include <cstdint>

// The current layer is locked: a stroke cannot paint on it.
inline constexpr int16_t kAlertPaintTargetLocked = 606;
// A cloning variant without a clone source.
inline constexpr int16_t kAlertNoCloneSource = 30;
// A watercolour variant while a mask channel or layer mask is edited.
inline constexpr int16_t kAlertWatercolourOnChannel = 218;
// A variant that paints into the depth plane on a watercolour layer.
inline constexpr int16_t kAlertDepthOnWatercolourLayer = 641;
// A non-watercolour variant on a watercolour layer while a channel is edited.
inline constexpr int16_t kAlertNotWatercolourOnChannel = 130;
// A liquid-ink variant while a mask channel or layer mask is edited.
inline constexpr int16_t kAlertLiquidInkOnChannel = 625;
// A non-liquid-ink variant on a liquid-ink layer.
inline constexpr int16_t kAlertNotLiquidInkOnLayer = 627;
// A digital watercolour or marker variant while a channel is edited.
inline constexpr int16_t kAlertDigitalWetOnChannel = 643;
// The channel being edited is hidden.
inline constexpr int16_t kAlertHiddenChannel = 301;
// The current layer is a group.
inline constexpr int16_t kAlertPaintOnGroup = 219;
// An image-hose variant without a nozzle loaded.
inline constexpr int16_t kAlertNoNozzle = 136;
// Cloning without a clone source while a script plays (stop alert; the
// answer 2 stops the script).
inline constexpr int16_t kAlertNoCloneSourceStop = 110;
// The watercolour layer did not take the stroke's paint (caution alert).
inline constexpr int16_t kAlertWetPaintRefused = 29;
// Some of the stroke's changes could not be saved for undo.
inline constexpr int16_t kAlertStrokeUndoIncomplete = 249;
// A plug-in brush on a layer-bound channel of an image or wet-media target.
inline constexpr int16_t kAlertPluginBrushOnChannel = 588;
// No memory to keep the user's variant while a substituted tool's variant
// paints: the stroke is refused.
inline constexpr int16_t kAlertVariantSwapOutOfMemory = 11;
