// The script record types: the 16-bit type in a script record's header,
// named once here for every area that writes, reads or plays its records
// (some also name undo command ids), and the lengths and parameter indices
// the document's records share.
#pragma once

#include <cstdint>

namespace bw::scriptcore {

// Every record type by name (a number has several where its records mean
// different things to different readers). A parameter record
// (kRecordParameter, kRecordParameter32) carries its parameter index in the
// header's flags.
enum ScriptRecordType : int16_t {
  kRecordStrokeStart = 1,
  kRecordLayerMethods = 2,    // undo command id: composite and depth methods
  kRecordOldStrokePoint = 2,  // six fields, read only
  kRecordStrokeEnd = 3,
  kRecordOldPackedPoints = 53,      // six-field first point, read only
  kRecordStrokePoint7 = 295,        // seven fields, read only
  kRecordPackedPoints7 = 296,       // seven-field first point, read only
  kRecordStrokePoint = 334,         // one eight-field point
  kRecordPackedStrokePoints = 335,  // 2 .. 20 eight-field points
  kRecordStrokePlayback = 71,       // replay the captured stroke at a point
  kRecordStrokeRecordMode = 68,     // record the next stroke
  kRecordStrokePlaybackMode = 69,   // playback mode on
  kRecordStrokeStopPlayback = 70,   // playback mode off
  kRecordAutoPlayback = 72,         // strokes replayed at random places
  kRecordParameter = 6,
  kRecordTypeUndo = 35,
  // Type 30 with header flags 1 ends the document's selection; the same type
  // with flags 0 selects nothing of the layers.
  kRecordDeselect = 30,
  // The selection floated into a new layer (18 bytes: use_rect, copy and the
  // target rectangle); also the undo command id of the float.
  kRecordFloatSelection = 31,
  // The document's friskets and selection replaced by a packed set (rectangle,
  // feather and the block), and one packed frisket added, subtracted or put
  // in place of them (op, antialias and the block).
  kRecordFrisketSelection = 26,
  kRecordIncrementalFrisketSelection = 293,
  // The selection mask moved by whole pixels (12 bytes: 16-bit dx and dy).
  kRecordTranslateSelection = 291,
  // The Select menu's commands: Invert (also its undo id), the rectangle
  // selection (20 bytes: the rectangle, antialias and style; older records
  // 16 and 18), Transform Selection (also its undo id), the marquee shown or
  // hidden (header flags bit 0 set to hide), Select None and Reselect.
  kRecordInvertSelection = 279,
  kRecordRectangleSelection = 25,
  kRecordTransformSelection = 285,
  kRecordShowMarquee = 29,
  kRecordRemoveSelection = 327,
  kRecordReselect = 328,
  // The selection library: the open library switched (its file name), an
  // entry placed (16.16 offset and its name), and an entry's whole data carried
  // before it is placed (library and entry names, then the block).
  kRecordPathLibraryChange = 238,
  kRecordPlacePath = 233,
  kRecordPathBody = 236,
  // A layer deleted (no payload); also the undo command id of the delete.
  kRecordDeleteLayer = 33,
  kRecordCut = 37,
  kRecordCopy = 38,
  kRecordPaste = 39,
  kRecordPasteIntoNewPicture = 40,
  kRecordClear = 41,
  kRecordFlipVertical = 45,
  kRecordFlipHorizontal = 46,
  kRecordClearLayer = 49,
  kRecordScaleSelection = 78,
  kRecordDropAndSelect = 89,
  kRecordSelectFloater = 90,
  kRecordNameAndOptions = 91,
  kRecordOpenCloseGroup = 92,
  kRecordGroupItems = 93,
  kRecordFloaterTopBottom = 94,
  kRecordFloaterUpDown = 95,
  kRecordFeather = 97,
  kRecordOpacity = 98,
  kRecordMaskMode = 99,
  // Mask channels (also their undo command ids).
  kRecordNewMask = 269,
  kRecordDeleteMask = 270,
  kRecordCopyMask = 273,
  kRecordCopyMaskToFloater = 274,
  kRecordLoadSelection = 271,
  kRecordSaveSelection = 272,
  kRecordSelectMask = 282,
  kRecordMaskAttributes = 290,
  // Layer masks (also their undo command ids), header only, and the current
  // layer's transparency loaded as the selection (one 16-bit operation).
  kRecordNewLayerMask = 329,
  kRecordDeleteLayerMask = 330,
  kRecordApplyLayerMask = 331,
  kRecordNewLayerMaskFromTransparency = 332,
  kRecordLoadSelectionFromLayer = 333,
  kRecordDropAll = 100,
  kRecordRestoreFrisket = 101,
  kRecordTrim = 134,
  // The first record of a look's script ("is_brushwerk_3", header only) and
  // the script version ("script_version_number", one int16).
  kRecordIsBrushwerk3 = 132,
  kRecordScriptVersionNumber = 263,
  kRecordCollapse = 136,
  kRecordFloaterMove = 150,
  kRecordTypeRedo = 154,
  // A reserved type that only names the undo entry of the colour-set swap.
  kRecordSwapColourSetColours = 155,
  kRecordPlace = 179,
  kRecordScaleDrag = 180,
  kRecordRotateDrag = 181,
  kRecordSkewDrag = 182,
  kRecordSetTransform = 183,
  kRecordFreeTransform = 184,
  kRecordCommitTransform = 185,
  kRecordConvertToFloater = 195,
  kRecordShapeFill = 210,
  kRecordShapeCompositeMethod = 211,  // undo command id
  kRecordShapeOpacity = 212,          // undo command id
  kRecordStrokeWidth = 213,
  kRecordSetDuplicateTransform = 228,
  kRecordFloaterListAttributes = 256,
  kRecordCommitLayer = 284,  // plug-in, watercolour and liquid-ink layers
  kRecordCreateFloater = 288,
  // New Watercolour Layer ("create_new_water_color_layer"); also its undo command id.
  kRecordCreateWaterColorLayer = 307,
  kRecordTextOutput = 309,
  kRecordTextCreate = 309,
  kRecordConvertTextLayer = 312,
  kRecordTextToLayers = 312,
  kRecordRestoreCurrentVariant = 319,  // no payload
  // One watercolour time step ("diffuse_water_color_layer"), header only.
  kRecordDiffuseWaterColorLayer = 324,
  // Digital watercolour: "dry" dries the wet paint of the current layer or
  // canvas, "diffuse" spreads it; both header only. (Record type 65 is not the
  // parameter index 65 above: a parameter record's index sits in its flags.)
  kRecordDryDigitalWatercolor = 65,
  kRecordDiffuseDigitalWatercolor = 153,
  kRecordLiquidInkOptions = 325,
  kRecordCanvasRotate = 339,
  kRecordCopyMerged = 343,
  kRecordCreateReference = 347,
  // The other commands' record types, by their commands' names.
  kRecordVariant = 4,
  kRecordParameter32 = 5,
  kRecordColour = 7,
  kRecordTexture = 8,
  kRecordMotionBlur = 9,
  kRecordEnforcePrintables = 10,
  kRecordStartTime = 11,
  kRecordEndTime = 12,
  kRecordArtistName = 13,
  kRecordCanvasFill = 14,
  kRecordApplyScreen = 15,
  kRecordApplySurfaceTexture = 16,
  kRecordAdjustDyeConcentration = 17,
  kRecordColorOverlay = 18,
  kRecordNew = 19,
  kRecordSharpen = 20,
  kRecordSoften = 21,
  kRecordHighpass = 22,
  kRecordPosterize = 23,
  kRecordNegative = 24,
  kRecordClearFriskets = 27,
  kRecordFrisketDrawMode = 28,
  kRecordFloatMove = 32,
  kRecordLayerOffset = 32,
  kRecordDropFloatingSelection = 34,
  kRecordFade = 36,
  kRecordNewTool = 42,
  kRecordDistort = 43,
  kRecordRotate = 44,
  kRecordPlaybackSession = 47,
  kRecordFill = 48,
  kRecordDeleteCommand = 49,
  kRecordEqualize = 50,
  kRecordPaintBucketOptions = 51,
  kRecordPaintBucketClick = 52,
  kRecordReferenceRectangle = 54,
  kRecordOpenDocument = 55,
  kRecordCloneOpen = 56,
  kRecordCloseDocument = 57,
  kRecordClone = 58,
  kRecordChangeFile = 59,
  kRecordBlobs = 60,
  kRecordApplyMarbling = 61,
  kRecordApplyLighting = 62,
  kRecordGlassDistortion = 63,
  kRecordEnforceVideoLegal = 66,
  kRecordBrightnessContrast = 67,
  kRecordAutoClone = 73,
  kRecordGridPaper = 74,
  kRecordSeedFillData = 75,
  kRecordSetCloneSource = 76,
  kRecordPluginFilter = 77,
  kRecordResizeImage = 79,
  kRecordViewRotation = 80,
  kRecordInstructionString = 81,
  kRecordGrainPosition = 86,
  kRecordAnnotation = 87,
  kRecordPaintBucketLimitRect = 88,
  kRecordDuplicateFloatingSelection = 96,
  kRecordPortfolioChange = 102,
  kRecordPortfolioPlace = 103,
  kRecordGenerateMask = 104,
  kRecordStartRandom = 105,
  kRecordAutoVevUver = 106,
  kRecordGradation = 107,
  kRecordWeaving = 108,
  kRecordColorMask = 109,
  kRecordAdjustColors = 110,
  kRecordAdjustSelectedColors = 111,
  kRecordFeatherSelection = 112,
  kRecordImageWarp = 113,
  kRecordLoadNozzle = 114,
  kRecordFill3 = 115,
  kRecordPaintBucketOptions3 = 116,
  kRecordPaintBucketClick3 = 117,
  kRecordNewColorSet = 118,
  kRecordAddColor = 119,
  kRecordCaptureGradation = 120,
  kRecordGradationOptions = 121,
  kRecordOpenColorSet = 122,
  kRecordWeavingDraft = 123,
  kRecordCaptureBrush = 124,
  kRecordExpressInImage = 125,
  kRecordPosterizeColorSet = 126,
  kRecordSuperSoften = 127,
  kRecordCapturePattern = 128,
  kRecordDefinePattern = 129,
  kRecordCreateDropShadow = 130,
  kRecordColorSetSquareStore = 133,
  kRecordCanvasSize = 135,
  kRecordNew3 = 139,
  kRecordSaveDocument = 140,
  kRecordSaveDocumentAs = 141,
  kRecordClearTheMask = 142,
  kRecordInvertTheMask = 143,
  kRecordShiftPattern = 144,
  kRecordOpacFill3 = 145,
  kRecordMakeFractalTexture = 146,
  kRecordNewExpressInImage = 148,
  kRecordExpressTexture = 149,
  kRecordNewApplySurfaceTexture = 156,
  kRecordLayTiles = 157,
  kRecordEraseTiles = 158,
  kRecordColorTiles = 159,
  kRecordInitMosaic = 160,
  kRecordGroutColorChange = 161,
  kRecordNozzleChange = 162,
  kRecordPatternChange = 163,
  kRecordVariantBody = 164,
  kRecordPaperBody = 165,
  kRecordGradationBody = 166,
  kRecordPatternBody = 167,
  kRecordWeaveBody = 168,
  kRecordNozzleBody = 169,
  kRecordFloaterBody = 170,
  kRecordSaveAsEps = 171,
  kRecordAlign = 172,
  kRecordMakeCompoundPath = 173,
  kRecordReleaseCompoundPaths = 174,
  kRecordConvertToSelection = 175,
  kRecordMakeShape = 176,
  kRecordDeleteTextCharacter = 177,
  kRecordTypeTextCharacter = 178,
  kRecordQuickCurveData = 187,
  kRecordQuickCurveClose = 188,
  kRecordPenPoint = 189,
  kRecordWingChange = 191,
  kRecordDeleteBack = 192,
  kRecordCurveMove = 193,
  kRecordCornerClick = 194,
  kRecordControlPointMove = 196,
  kRecordDeleteControlPoints = 197,
  kRecordControlPointAdd = 198,
  kRecordControlPointSub = 199,
  kRecordScissorsClick = 200,
  kRecordJoin = 201,
  kRecordDuplicateShapes = 202,
  kRecordAdjustShapeHandles = 203,
  kRecordRotateShapes = 204,
  kRecordSkewShapes = 205,
  kRecordAveragePoints = 206,
  kRecordShapeFillColor = 207,
  kRecordShapeStrokeColor = 208,
  kRecordBlend = 209,
  kRecordSetShapeAttributes = 214,
  kRecordFullSelectionPath = 217,
  kRecordItemSelectionPath = 218,
  kRecordViewMask = 219,
  kRecordCorrectColors = 220,
  kRecordQuickWarp = 221,
  kRecordResetMosaic = 222,
  kRecordRerenderMosaic = 223,
  kRecordRenderTilesIntoMask = 224,
  kRecordRespectEdge = 225,
  kRecordAllocFd = 226,
  kRecordSetDefaultShapeAttributes = 227,
  kRecordConvertToShape = 229,
  kRecordRevertDocument = 230,
  kRecordSubTool = 237,
  kRecordPatternOptions = 253,
  kRecordCloneClick = 254,
  kRecordControlPointScan = 255,
  kRecordVariableBlurConcentration = 257,
  kRecordZoomBlur = 258,
  kRecordPathBlur = 259,
  kRecordMaze = 260,
  kRecordPlaceElements = 261,
  kRecordScriptVersion = 263,
  kRecordCrop = 265,
  kRecordPaintBucketOptions5 = 266,
  kRecordMagicWandDown = 267,
  kRecordMagicWandOptions = 268,
  kRecordPopArt = 275,
  kRecordCustomTile = 276,
  kRecordCloneSrcAdd = 277,
  kRecordCloneDestAdd = 278,
  kRecordCloneMove = 286,
  kRecordPluginMethod = 287,
  kRecordTogglePattern = 289,
  kRecordRevertToOriginal = 292,
  kRecordSetPaperColor = 294,
  kRecordSetPaperColour = 294,
  kRecordImpastoLighting = 297,
  kRecordImpastoToggle = 298,
  kRecordClearImpasto = 299,
  kRecordCheckOutNozzle = 301,
  kRecordCheckOutPattern = 302,
  kRecordWoodcut = 303,
  kRecordImageProcessor = 304,
  kRecordDistress = 305,
  kRecordSpotColor = 306,
  kRecordCreateLiquidInkLayer = 308,
  kRecordTextChar = 310,
  kRecordTextDelete = 311,
  kRecordTextToShapes = 313,
  kRecordTextParameterChange = 314,
  kRecordTextCurveChange = 315,
  kRecordTextCut = 316,
  kRecordTextPaste = 317,
  kRecordTextClear = 318,
  kRecordWindDirection = 320,
  kRecordDryWaterColorLayer = 321,
  kRecordWetEntireWaterColorLayer = 322,
  kRecordLoadBackgroundIntoWaterColorLayer = 323,
  kRecordSketch = 326,
  kRecordQuickClone = 336,
  kRecordFlipCanvasHorizontal = 337,
  kRecordFlipCanvasVertical = 338,
  kRecordTransformScript = 346,
};

inline constexpr int32_t kFloatRecordLength = 18;
inline constexpr int32_t kTranslateSelectionRecordLength = 12;
inline constexpr int32_t kRectangleSelectionRecordLength = 20;
// The undo command id of a drop (its record is type 34).
inline constexpr int16_t kUndoCommandDrop = 89;
// The undo command id of Drop All.
inline constexpr int16_t kUndoDropAll = 100;
// The undo command id of a canvas replaced as a whole from its clone source
// (auto-painting's copy of the source, the underpainting's commit).
inline constexpr int16_t kUndoCopyCloneSource = 341;
inline constexpr int16_t kRecordShowLayerIndicators = 65;     // a parameter
inline constexpr int16_t kRecordDropWithMask = 66;            // a parameter
inline constexpr int16_t kRecordCompositeMethod = 74;         // a parameter
inline constexpr int16_t kRecordAutoSelectLayer = 126;        // a parameter
inline constexpr int16_t kRecordPreserveTransparency = 127;   // a parameter
inline constexpr int16_t kRecordDepthMethod = 128;            // a parameter
inline constexpr int16_t kRecordPickUpUnderlyingColor = 129;  // a parameter

}  // namespace bw::scriptcore
