// The alerts the document model shows (show_alert, run_caution_alert and
// show_alert_with_numbers of the application services), one name per
// number. Areas above the document use these names for the same alerts.
#pragma once

#include <cstdint>

// Memory (or tile memory) could not be had.
inline constexpr int16_t kAlertOutOfMemory = 11;
// The system clipboard could not be cleared.
inline constexpr int16_t kAlertClipboardClearFailed = 18;
// A clipboard flavour could not be written.
inline constexpr int16_t kAlertFlavorFailed = 63;
// The clipboard's picture could not be imported.
inline constexpr int16_t kAlertImportFailed = 64;
// The canvas could not be resized.
inline constexpr int16_t kAlertCannotResizeCanvas = 73;
// Caution: an item of that name is already in the portfolio (button 2 cancels).
inline constexpr int16_t kCautionReplacePortfolioItem = 131;
// Caution: delete all guides of the picture (button 1 deletes, 2 cancels).
inline constexpr int16_t kCautionDeleteAllGuides = 143;
inline constexpr int16_t kCautionDeleteButton = 1;
// An undo entry could not be made, or its tiles were not all saved (also
// shown when a layer copy cannot be made).
inline constexpr int16_t kAlertUndoFailed = 249;
// A name is too long.
inline constexpr int16_t kAlertNameTooLong = 335;
// A picture already has the most mask channels it can hold.
inline constexpr int16_t kAlertTooManyChannels = 569;
// The floater's feather cannot be changed (marquee shown or no outline).
inline constexpr int16_t kAlertFeatherRefused = 348;
// There is no active frisket to restore.
inline constexpr int16_t kAlertNoActiveFrisket = 359;
// Convert To Selection left open shapes, or shapes whose outline could not
// be made, as shapes.
inline constexpr int16_t kAlertShapesLeftAsShapes = 541;
// A layer path of a script cannot be read / names no floater.
inline constexpr int16_t kAlertUnreadableLayerPath = 551;
inline constexpr int16_t kAlertNoSuchLayer = 552;
// Only pixel layers go to the portfolio; the selection holds other layers,
// or only shapes.
// (540 is the brush library's broken-file alert, which shows its own texts.)
inline constexpr int16_t kAlertPortfolioPixelLayersOnly = 571;
inline constexpr int16_t kAlertPortfolioShapesOnly = 570;
// A layer could not be converted.
inline constexpr int16_t kAlertConversionFailed = 568;
// A new layer could not be made.
inline constexpr int16_t kAlertNewLayerFailed = 590;
