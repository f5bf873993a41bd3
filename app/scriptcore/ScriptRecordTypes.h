// The script record types the document model writes, reads and names as
// undo command ids: the 16-bit type in a script record's header, one name
// per number. A parameter record (kRecordParameter) carries a further
// type, its parameter index, in the header's flags.
#pragma once

#include <cstdint>

namespace bw::scriptcore {

inline constexpr int16_t kRecordStrokeStart = 1;
inline constexpr int16_t kRecordLayerMethods = 2;    // undo command id: composite and depth methods
inline constexpr int16_t kRecordOldStrokePoint = 2;  // six fields, read only
inline constexpr int16_t kRecordStrokeEnd = 3;
inline constexpr int16_t kRecordOldPackedPoints = 53;      // six-field first point, read only
inline constexpr int16_t kRecordStrokePoint7 = 295;        // seven fields, read only
inline constexpr int16_t kRecordPackedPoints7 = 296;       // seven-field first point, read only
inline constexpr int16_t kRecordStrokePoint = 334;         // one eight-field point
inline constexpr int16_t kRecordPackedStrokePoints = 335;  // 2 .. 20 eight-field points
inline constexpr int16_t kRecordStrokePlayback = 71;       // replay the captured stroke at a point
inline constexpr int16_t kRecordStrokeRecordMode = 68;     // record the next stroke
inline constexpr int16_t kRecordStrokePlaybackMode = 69;   // playback mode on
inline constexpr int16_t kRecordStrokeStopPlayback = 70;   // playback mode off
inline constexpr int16_t kRecordAutoPlayback = 72;         // strokes replayed at random places
inline constexpr int16_t kRecordParameter = 6;
inline constexpr int16_t kRecordTypeUndo = 35;
// Type 30 with header flags 1 ends the document's selection; the same type
// with flags 0 selects nothing of the layers.
inline constexpr int16_t kRecordDeselect = 30;
// The selection floated into a new layer (18 bytes: use_rect, copy and the
// target rectangle); also the undo command id of the float.
inline constexpr int16_t kRecordFloatSelection = 31;
inline constexpr int32_t kFloatRecordLength = 18;
// The document's friskets and selection replaced by a packed set (rectangle,
// feather and the block), and one packed frisket added, subtracted or put
// in place of them (op, antialias and the block).
inline constexpr int16_t kRecordFrisketSelection = 26;
inline constexpr int16_t kRecordIncrementalFrisketSelection = 293;
// The selection mask moved by whole pixels (12 bytes: 16-bit dx and dy).
inline constexpr int16_t kRecordTranslateSelection = 291;
inline constexpr int32_t kTranslateSelectionRecordLength = 12;
// The Select menu's commands: Invert (also its undo id), the rectangle
// selection (20 bytes: the rectangle, antialias and style; older records
// 16 and 18), Transform Selection (also its undo id), the marquee shown or
// hidden (header flags bit 0 set to hide), Select None and Reselect.
inline constexpr int16_t kRecordInvertSelection = 279;
inline constexpr int16_t kRecordRectangleSelection = 25;
inline constexpr int32_t kRectangleSelectionRecordLength = 20;
inline constexpr int16_t kRecordTransformSelection = 285;
inline constexpr int16_t kRecordShowMarquee = 29;
inline constexpr int16_t kRecordRemoveSelection = 327;
inline constexpr int16_t kRecordReselect = 328;
// The selection library: the open library switched (its file name), an
// entry placed (16.16 offset and its name), and an entry's whole data carried
// before it is placed (library and entry names, then the block).
inline constexpr int16_t kRecordPathLibraryChange = 238;
inline constexpr int16_t kRecordPlacePath = 233;
inline constexpr int16_t kRecordPathBody = 236;
// The undo command id of a drop (its record is type 34).
inline constexpr int16_t kUndoCommandDrop = 89;
// The undo command id of Drop All.
inline constexpr int16_t kUndoDropAll = 100;
// A layer deleted (no payload); also the undo command id of the delete.
inline constexpr int16_t kRecordDeleteLayer = 33;
inline constexpr int16_t kRecordCut = 37;
inline constexpr int16_t kRecordCopy = 38;
inline constexpr int16_t kRecordPaste = 39;
inline constexpr int16_t kRecordPasteIntoNewPicture = 40;
inline constexpr int16_t kRecordClear = 41;
inline constexpr int16_t kRecordFlipVertical = 45;
inline constexpr int16_t kRecordFlipHorizontal = 46;
inline constexpr int16_t kRecordClearLayer = 49;
inline constexpr int16_t kRecordShowLayerIndicators = 65;  // a parameter
inline constexpr int16_t kRecordDropWithMask = 66;         // a parameter
inline constexpr int16_t kRecordCompositeMethod = 74;      // a parameter
inline constexpr int16_t kRecordScaleSelection = 78;
inline constexpr int16_t kRecordDropAndSelect = 89;
inline constexpr int16_t kRecordSelectFloater = 90;
inline constexpr int16_t kRecordNameAndOptions = 91;
inline constexpr int16_t kRecordOpenCloseGroup = 92;
inline constexpr int16_t kRecordGroupItems = 93;
inline constexpr int16_t kRecordFloaterTopBottom = 94;
inline constexpr int16_t kRecordFloaterUpDown = 95;
inline constexpr int16_t kRecordFeather = 97;
inline constexpr int16_t kRecordOpacity = 98;
inline constexpr int16_t kRecordMaskMode = 99;
// Mask channels (also their undo command ids).
inline constexpr int16_t kRecordNewMask = 269;
inline constexpr int16_t kRecordDeleteMask = 270;
inline constexpr int16_t kRecordCopyMask = 273;
inline constexpr int16_t kRecordCopyMaskToFloater = 274;
inline constexpr int16_t kRecordLoadSelection = 271;
inline constexpr int16_t kRecordSaveSelection = 272;
inline constexpr int16_t kRecordSelectMask = 282;
inline constexpr int16_t kRecordMaskAttributes = 290;
// Layer masks (also their undo command ids), header only, and the current
// layer's transparency loaded as the selection (one 16-bit operation).
inline constexpr int16_t kRecordNewLayerMask = 329;
inline constexpr int16_t kRecordDeleteLayerMask = 330;
inline constexpr int16_t kRecordApplyLayerMask = 331;
inline constexpr int16_t kRecordNewLayerMaskFromTransparency = 332;
inline constexpr int16_t kRecordLoadSelectionFromLayer = 333;
inline constexpr int16_t kRecordDropAll = 100;
inline constexpr int16_t kRecordRestoreFrisket = 101;
inline constexpr int16_t kRecordAutoSelectLayer = 126;        // a parameter
inline constexpr int16_t kRecordPreserveTransparency = 127;   // a parameter
inline constexpr int16_t kRecordDepthMethod = 128;            // a parameter
inline constexpr int16_t kRecordPickUpUnderlyingColor = 129;  // a parameter
inline constexpr int16_t kRecordTrim = 134;
// The first record of a look's script ("is_brushwerk_3", header only) and
// the script version ("script_version_number", one int16).
inline constexpr int16_t kRecordIsBrushwerk3 = 132;
inline constexpr int16_t kRecordScriptVersionNumber = 263;
inline constexpr int16_t kRecordCollapse = 136;
inline constexpr int16_t kRecordFloaterMove = 150;
inline constexpr int16_t kRecordTypeRedo = 154;
// A reserved type that only names the undo entry of the colour-set swap.
inline constexpr int16_t kRecordSwapColourSetColours = 155;
inline constexpr int16_t kRecordPlace = 179;
inline constexpr int16_t kRecordScaleDrag = 180;
inline constexpr int16_t kRecordRotateDrag = 181;
inline constexpr int16_t kRecordSkewDrag = 182;
inline constexpr int16_t kRecordSetTransform = 183;
inline constexpr int16_t kRecordFreeTransform = 184;
inline constexpr int16_t kRecordCommitTransform = 185;
inline constexpr int16_t kRecordConvertToFloater = 195;
inline constexpr int16_t kRecordShapeFill = 210;
inline constexpr int16_t kRecordShapeCompositeMethod = 211;  // undo command id
inline constexpr int16_t kRecordShapeOpacity = 212;          // undo command id
inline constexpr int16_t kRecordStrokeWidth = 213;
inline constexpr int16_t kRecordSetDuplicateTransform = 228;
inline constexpr int16_t kRecordFloaterListAttributes = 256;
inline constexpr int16_t kRecordCommitLayer = 284;  // plug-in, watercolour and liquid-ink layers
inline constexpr int16_t kRecordCreateFloater = 288;
// New Watercolour Layer ("create_new_water_color_layer"); also its undo command id.
inline constexpr int16_t kRecordCreateWaterColorLayer = 307;
inline constexpr int16_t kRecordTextOutput = 309;
inline constexpr int16_t kRecordConvertTextLayer = 312;
inline constexpr int16_t kRecordRestoreCurrentVariant = 319;  // no payload
// One watercolour time step ("diffuse_water_color_layer"), header only.
inline constexpr int16_t kRecordDiffuseWaterColorLayer = 324;
// Digital watercolour: "dry" dries the wet paint of the current layer or
// canvas, "diffuse" spreads it; both header only. (Record type 65 is not the
// parameter index 65 above: a parameter record's index sits in its flags.)
inline constexpr int16_t kRecordDryDigitalWatercolor = 65;
inline constexpr int16_t kRecordDiffuseDigitalWatercolor = 153;
inline constexpr int16_t kRecordLiquidInkOptions = 325;
inline constexpr int16_t kRecordCanvasRotate = 339;
inline constexpr int16_t kRecordCopyMerged = 343;
inline constexpr int16_t kRecordCreateReference = 347;

}  // namespace bw::scriptcore
