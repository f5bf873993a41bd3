// The names publishers and followers agree on: data sources, events and
// event responders, the prefix that marks a responder reference in a layout,
// the unset sentinel and the unit colours.
//
// Every translation unit that includes this header sees the same constants;
// they are inline variables, so one that is defined before a static object
// of any translation unit is initialised before it (a static source may use
// them in its constructor). Names are compared exactly: case matters.
#pragma once

#include <cstdint>
#include <string>

namespace Quarn::Brushwerk::DataBinding {

// Unit colours: red, green, blue, each from 0 to 1.
struct Color3f {
  constexpr Color3f(float r, float g, float b) : red(r), green(g), blue(b) {}
  float red;
  float green;
  float blue;
};

inline constexpr Color3f ColorWhite(1.0f, 1.0f, 1.0f);
inline constexpr Color3f ColorBlack(0.0f, 0.0f, 0.0f);
inline constexpr Color3f ColorGrey(0.5f, 0.5f, 0.5f);
inline constexpr Color3f ColorRed(1.0f, 0.0f, 0.0f);
inline constexpr Color3f ColorGreen(0.0f, 1.0f, 0.0f);
inline constexpr Color3f ColorBlue(0.0f, 0.0f, 1.0f);

// Marks, at the front of a reference in a layout file, the name of a
// registered event responder (16 characters).
inline const std::string kEventResponderPrefix = "event-responder:";

// ---- Event responders ----

inline const std::string kResponderCurrentColorClick = "current-color-click";
inline const std::string kResponderCurrentPaperColorClick = "current-paper-color-click";
inline const std::string kResponderChangePaperColorClick = "change-paper-color-click";
inline const std::string kResponderPaperTextureClick = "paper-texture-click";
inline const std::string kResponderFillColorClick = "fill-color-click";
inline const std::string kResponderFillGradientClick = "fill-gradient-click";
inline const std::string kResponderBrushNozzleClick = "brush-nozzle-click";
inline const std::string kResponderBrushPatternClick = "brush-pattern-click";
inline const std::string kResponderBrushSelectorClick = "brush-selector-click";
inline const std::string kResponderBrushSizeSelectorClick = "brush-size-selector-click";
inline const std::string kResponderBrushOpacitySelectorClick = "brush-opacity-selector-click";
inline const std::string kResponderMediaSettingsClick = "media-settings-click";
inline const std::string kResponderVisibilityBadgeClick = "visibility-badge-click";
inline const std::string kResponderOnSketchbookSaveLocation = "onSketchbookSaveLocation";
inline const std::string kResponderOnSketchbookNavigatePage = "onSketchbookNavigatePage";
inline const std::string kResponderOnSelectLayer = "onSelectLayer";
inline const std::string kResponderAutopaintingPresetClick = "autopainting-preset-click";

// The value of an unset length or bound: the smallest 32-bit integer.
inline constexpr int32_t kUnsetValue = INT32_MIN;

// ---- Events ----
inline const std::string kEventApplicationLoaded = "application-loaded";
inline const std::string kEventMainFrameMove = "main-frame-move";
inline const std::string kEventMainFrameResize = "main-frame-resize";
inline const std::string kEventMainFrameResizeComplete = "main-frame-resize-complete";
inline const std::string kEventGroupLoaded = "group-loaded";
inline const std::string kEventDrawerResize = "drawer-resize";
inline const std::string kEventDrawerToggle = "drawer-toggle";
inline const std::string kEventDrawerDrag = "drawer-drag";
inline const std::string kEventShowModal = "show-modal";
inline const std::string kEventCloseModal = "close-modal";
inline const std::string kEventShowHideScrollbars = "show-hide-scrollbars";
inline const std::string kEventPointInside = "point-inside";
inline const std::string kEventApplicationRefresh = "application-refresh";
inline const std::string kEventPaletteVisibilityChange = "palette-visibility-change";

// ---- Data sources ----
inline const std::string kSourceBrushTrackerSource = "brush-tracker-source";
// Whether selections are anti-aliased (a persistent preference, on at
// first).
inline const std::string kSourceSelectionsAntiAlias = "Brushwerk/Selections/AntiAlias";
inline const std::string kSourceBrushFavoritesSource = "brush-favorites-source";
inline const std::string kSourceTextFontSource = "text-font-source";
inline const std::string kSourceTabModeSource = "tab-mode-source";
inline const std::string kSourcePaletteModeVisible = "palette-mode-visible";
inline const std::string kSourceEraserModeSource = "eraser-mode-source";
inline const std::string kSourceRubberStampModeSource = "rubber-stamp-mode-source";
inline const std::string kSourceBrushSubstitutionRadius = "brush-substitution-radius";
inline const std::string kSourceBrushSubstitutionOpacity = "brush-substitution-opacity";
inline const std::string kSourceCurrentVariantPicture = "current-variant-picture";
inline const std::string kSourceCurrentVariantName = "current-variant-name";
inline const std::string kSourcePaperTexturePicture = "paper-texture-picture";
inline const std::string kSourceCurrentTexturePreview = "current-texture-preview";
inline const std::string kSourceCurrentBrushPreview = "current-brush-preview";
inline const std::string kSourceCurrentBrushSizePreview = "current-brush-size-preview";
inline const std::string kSourceCurrentBrushOpacityPreview = "current-brush-opacity-preview";
inline const std::string kSourceTextureImageSource = "texture-image-source";
inline const std::string kSourceBrushImageSource = "brush-image-source";
inline const std::string kSourceBrushSizeImageSource = "brush-size-image-source";
inline const std::string kSourceBrushOpacityImageSource = "brush-opacity-image-source";
inline const std::string kSourceBrushOpacityEnabled = "brush-opacity-enabled";
inline const std::string kSourceCurrentColorPicture = "current-color-picture";
inline const std::string kSourceCurrentGrainBrush = "current-grain-brush";
inline const std::string kSourceCurrentNozzleBrush = "current-nozzle-brush";
inline const std::string kSourceCurrentPatternBrush = "current-pattern-brush";
inline const std::string kSourceCurrentBrush = "current-brush";
inline const std::string kSourceCurrentFillColor = "current-fill-color";
inline const std::string kSourceCurrentFillGradient = "current-fill-gradient";
inline const std::string kSourceCurrentFillColorPicture = "current-fill-color-picture";
inline const std::string kSourceCurrentFillGradientPicture = "current-fill-gradient-picture";
inline const std::string kSourceCurrentBrushNozzlePicture = "current-brush-nozzle-picture";
inline const std::string kSourceCurrentBrushPatternPicture = "current-brush-pattern-picture";
inline const std::string kSourceDockedPalettesWidth = "docked-palettes-width";
inline const std::string kSourceDockedPalettesHeight = "docked-palettes-height";
inline const std::string kSourceBackgroundWindowSource = "background-window-source";
inline const std::string kSourceDrawerOpenCloseButtonTooltip = "drawer-open-close-button-tooltip";
inline const std::string kSourcePalettesOpenCloseButtonTooltip =
    "palettes-open-close-button-tooltip";
inline const std::string kSourceEnableUndo = "enable-undo";
inline const std::string kSourceEnableRedo = "enable-redo";
inline const std::string kSourceDrawerOpenButtonVisible = "drawer-open-button-visible";
inline const std::string kSourceDrawerCloseButtonVisible = "drawer-close-button-visible";
inline const std::string kSourceDrawerActiveButtonVisible = "drawer-active-button-visible";
inline const std::string kSourceCurrentColor = "current-color";
inline const std::string kSourceCurrentColorRgb = "current-color-rgb";
inline const std::string kSourceCurrentPaperColor = "current-paper-color";
inline const std::string kSourceAnyBrushToolActive = "any-brush-tool-active";
inline const std::string kSourceAnyBrushToolUsingGrainActive = "any-brush-tool-using-grain-active";
inline const std::string kSourceDropperToolActive = "dropper-tool-active";
inline const std::string kSourceClonerToolActive = "cloner-tool-active";
inline const std::string kSourceJPEGFileTypeSelected = "JPEG-file-type-selected";
inline const std::string kSourceEnableCut = "enable-cut";
inline const std::string kSourceEnableCopy = "enable-copy";
inline const std::string kSourceEnablePaste = "enable-paste";
inline const std::string kSourceSketchbookThumbnailsImageSource =
    "sketchbook-thumbnails-image-source";
inline const std::string kSourceCurrentSketchbookPage = "current-sketchbook-page";
inline const std::string kSourceMoreThanOneSketchbookPage = "more-than-one-sketchbook-page";
inline const std::string kSourceLayersThumbnailSource = "layers-thumbnail-source";
inline const std::string kSourceCurrentLayer = "current-layer";
inline const std::string kSourceAutopaintingPresetImageSource = "autopainting-preset-image-source";
inline const std::string kSourceCurrentAutopaintingPreset = "current-autopainting-preset";
inline const std::string kSourceCurrentAutopaintingStyle = "current-autopainting-style";
inline const std::string kSourceAutopaintingEnabled = "autopainting-enabled";
inline const std::string kSourceAutopaintingPlaying = "autopainting-playing";
inline const std::string kSourceAutopaintingDone = "autopainting-done";
inline const std::string kSourceMixerNeedsUpdate = "mixer-needs-update";
inline const std::string kSourceCurrentMixerTool = "current-mixer-tool";
inline const std::string kSourcePaintingFocusCount = "painting-focus-count";
// The name typed in the "Add Preset" dialog: one source for every preset
// control, so the dialog always reaches the control that opened it.
inline const std::string kSourceAddPresetName = "Add-Preset-Name";
inline const std::string kSourcePropertyBarRestorationEdge = "PropertyBar-Restoration-Edge";
inline const std::string kSourceShowHidePanels = "show-hide-panels";
inline const std::string kSourceShowHidePanelsToggle = "show-hide-panels-toggle";
inline const std::string kSourceShowHidePanelsText = "show-hide-panels-text";
inline const std::string kSourceShowHidePanelsTooltip = "show-hide-panels-tooltip";

// ---- The default formatter sources (published by the value formatters) ----
inline const std::string kDefaultFloatFormatterSource = "Default Float Formatter Source";
inline const std::string kDefaultPathFormatterSource = "Default Path Formatter Source";
inline const std::string kDefaultStringFormatterSource = "Default String Formatter Source";
inline const std::string kDefaultExpFormatterSource = "Default Exp Formatter Source";
inline const std::string kDefaultPercentFormatterSource = "Default Percent Formatter Source";
inline const std::string kDefaultDegreeFormatterSource = "Default Degree Formatter Source";
inline const std::string kDefaultPresetFormatterSource = "Default Preset Formatter Source";

// Every name above, in header order, for checks and tools.
inline const std::string* const kAllResponderNames[] = {&kResponderCurrentColorClick,
                                                        &kResponderCurrentPaperColorClick,
                                                        &kResponderChangePaperColorClick,
                                                        &kResponderPaperTextureClick,
                                                        &kResponderFillColorClick,
                                                        &kResponderFillGradientClick,
                                                        &kResponderBrushNozzleClick,
                                                        &kResponderBrushPatternClick,
                                                        &kResponderBrushSelectorClick,
                                                        &kResponderBrushSizeSelectorClick,
                                                        &kResponderBrushOpacitySelectorClick,
                                                        &kResponderMediaSettingsClick,
                                                        &kResponderVisibilityBadgeClick,
                                                        &kResponderOnSketchbookSaveLocation,
                                                        &kResponderOnSketchbookNavigatePage,
                                                        &kResponderOnSelectLayer,
                                                        &kResponderAutopaintingPresetClick};
inline const std::string* const kAllEventNames[] = {
    &kEventApplicationLoaded,  &kEventMainFrameMove,
    &kEventMainFrameResize,    &kEventMainFrameResizeComplete,
    &kEventGroupLoaded,        &kEventDrawerResize,
    &kEventDrawerToggle,       &kEventDrawerDrag,
    &kEventShowModal,          &kEventCloseModal,
    &kEventShowHideScrollbars, &kEventPointInside,
    &kEventApplicationRefresh, &kEventPaletteVisibilityChange};
inline const std::string* const kAllDataSourceNames[] = {&kSourceBrushTrackerSource,
                                                         &kSourceBrushFavoritesSource,
                                                         &kSourceTextFontSource,
                                                         &kSourceTabModeSource,
                                                         &kSourcePaletteModeVisible,
                                                         &kSourceEraserModeSource,
                                                         &kSourceRubberStampModeSource,
                                                         &kSourceBrushSubstitutionRadius,
                                                         &kSourceBrushSubstitutionOpacity,
                                                         &kSourceCurrentVariantPicture,
                                                         &kSourceCurrentVariantName,
                                                         &kSourcePaperTexturePicture,
                                                         &kSourceCurrentTexturePreview,
                                                         &kSourceCurrentBrushPreview,
                                                         &kSourceCurrentBrushSizePreview,
                                                         &kSourceCurrentBrushOpacityPreview,
                                                         &kSourceTextureImageSource,
                                                         &kSourceBrushImageSource,
                                                         &kSourceBrushSizeImageSource,
                                                         &kSourceBrushOpacityImageSource,
                                                         &kSourceBrushOpacityEnabled,
                                                         &kSourceCurrentColorPicture,
                                                         &kSourceCurrentGrainBrush,
                                                         &kSourceCurrentNozzleBrush,
                                                         &kSourceCurrentPatternBrush,
                                                         &kSourceCurrentBrush,
                                                         &kSourceCurrentFillColor,
                                                         &kSourceCurrentFillGradient,
                                                         &kSourceCurrentFillColorPicture,
                                                         &kSourceCurrentFillGradientPicture,
                                                         &kSourceCurrentBrushNozzlePicture,
                                                         &kSourceCurrentBrushPatternPicture,
                                                         &kSourceDockedPalettesWidth,
                                                         &kSourceDockedPalettesHeight,
                                                         &kSourceBackgroundWindowSource,
                                                         &kSourceDrawerOpenCloseButtonTooltip,
                                                         &kSourcePalettesOpenCloseButtonTooltip,
                                                         &kSourceEnableUndo,
                                                         &kSourceEnableRedo,
                                                         &kSourceDrawerOpenButtonVisible,
                                                         &kSourceDrawerCloseButtonVisible,
                                                         &kSourceDrawerActiveButtonVisible,
                                                         &kSourceCurrentColor,
                                                         &kSourceCurrentColorRgb,
                                                         &kSourceCurrentPaperColor,
                                                         &kSourceAnyBrushToolActive,
                                                         &kSourceAnyBrushToolUsingGrainActive,
                                                         &kSourceDropperToolActive,
                                                         &kSourceClonerToolActive,
                                                         &kSourceJPEGFileTypeSelected,
                                                         &kSourceEnableCut,
                                                         &kSourceEnableCopy,
                                                         &kSourceEnablePaste,
                                                         &kSourceSketchbookThumbnailsImageSource,
                                                         &kSourceCurrentSketchbookPage,
                                                         &kSourceMoreThanOneSketchbookPage,
                                                         &kSourceLayersThumbnailSource,
                                                         &kSourceCurrentLayer,
                                                         &kSourceAutopaintingPresetImageSource,
                                                         &kSourceCurrentAutopaintingPreset,
                                                         &kSourceCurrentAutopaintingStyle,
                                                         &kSourceAutopaintingEnabled,
                                                         &kSourceAutopaintingPlaying,
                                                         &kSourceAutopaintingDone,
                                                         &kSourceMixerNeedsUpdate,
                                                         &kSourceCurrentMixerTool,
                                                         &kSourcePaintingFocusCount,
                                                         &kSourceShowHidePanels,
                                                         &kSourceShowHidePanelsToggle,
                                                         &kSourceShowHidePanelsText,
                                                         &kSourceShowHidePanelsTooltip};

}  // namespace Quarn::Brushwerk::DataBinding
