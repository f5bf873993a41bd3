#pragma once

#include <cstdint>

// The kinds of undo entry (the exchange of each is in undo/UndoExchange.cpp).
// New kinds are added here.
enum UndoKind : int16_t {
  kUndoPixels = 1,
  kUndoSelection = 2,
  kUndoFloaterAdded = 3,
  kUndoFloaterRemoved = 4,
  kUndoFloaterMoved = 5,
  kUndoPixelsFloaterAdded = 6,
  kUndoPixelsFloaterRemoved = 7,
  kUndoFloaterReplaced = 8,
  kUndoDropped = 9,
  kUndoLifted = 10,
  kUndoFloatersReplaced = 11,
  kUndoGrouped = 12,
  kUndoUngrouped = 13,
  kUndoIntoGroups = 14,
  kUndoOutOfGroups = 15,
  kUndoLayerAttributes = 16,
  kUndoLayerMasking = 17,
  kUndoLayerOpacity = 18,
  kUndoLayerFeather = 19,
  kUndoCompositeMethod = 20,
  kUndoWholePicture = 21,
  kUndoResize = 22,
  kUndoResolution = 23,
  kUndoMosaicLaid = 24,
  kUndoMosaicErased = 25,
  kUndoMosaicColours = 26,
  kUndoMosaicInit = 27,
  kUndoGroutColour = 28,
  kUndoNothing = 29,
  kUndoPrepared = 30,
  kUndoPreparedRedone = 31,
  kUndoShapeAttributes = 32,
  kUndoChannelAdded = 33,
  kUndoChannelRemoved = 34,
  kUndoChannelAttributes = 35,
  kUndoLayerMaskAdded = 36,
  kUndoLayerMaskRemoved = 37,
  kUndoMaskFromTransparency = 38,
  kUndoTransparencyFromMask = 39,
  kUndoApplyLayerMask = 40,
  kUndoWholePicture2 = 41,
  kUndoWholePicture3 = 42,
};

// The commands that name an undo entry (the Edit menu's "Undo <name>") where
// no script command gives the number.
inline constexpr int16_t kUndoCommandSwapColourSetColours = 155;
