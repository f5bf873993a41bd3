// Panel 1 of the Preferences dialog (dialog 21): the default unit, the four
// library files opened at start, the brush cursor's shape, kind and colour,
// the brush ghost, the age limit of recorded sessions, the brush size step,
// a percentage and eight switches of the general preferences record. Also
// the brush-cursor id table's kinds.
//
// The percentage is stored as a 16.16 factor 1 + p / 100 and shown as
// round(100 f - 100); 0 .. 100 are accepted, so a stored factor of 1.0 (0)
// can be confirmed as it is. The brush size step is shown with its
// fraction when it has one, so confirming the panel keeps a step of 2.5.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/services/GeneralPreferencesRecord.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

inline constexpr int16_t kGeneralPanelDialog = 21;
inline constexpr int16_t kCursorKindMenu = 200;
inline constexpr int16_t kUnitMenu = 181;
inline constexpr int16_t kBrushCursorKinds = 7;

// Items of dialog 21.
namespace general_item {
inline constexpr int16_t kOK = 1, kCancel = 2;
inline constexpr int16_t kLabelBrush = 3, kLabelPaper = 5, kLabelSelection = 7, kLabelPortfolio = 9;
inline constexpr int16_t kFirstShape = 13, kLastShape = 20;
inline constexpr int16_t kPreview = 21;
inline constexpr int16_t kSwitch1 = 22, kSwitch2 = 23, kSwitch8 = 24, kSwitch3 = 25;
inline constexpr int16_t kShapeChoice = 26, kShapeOne = 27, kGhostEnabler = 28;
inline constexpr int16_t kCursorKind = 29, kSwatch = 31, kUnit = 36, kShapeLabel = 38;
inline constexpr int16_t kBrushFile = 51, kPaperFile = 52, kSelectionFile = 53, kPortfolioFile = 54;
inline constexpr int16_t kSessionDays = 56, kSizeStep = 57, kPercentage = 58;
// Plain frames (user items).
inline constexpr int16_t kFrames[] = {48, 49, 50, 59, 61, 66};
inline constexpr int16_t kPanels = 60;
inline constexpr int16_t kQuickClone1 = 62, kQuickClone2 = 63, kQuickClone3 = 64, kQuickClone4 = 65;
inline constexpr int16_t kBrushGhost = 68;
}  // namespace general_item

// Offsets in the general preferences record that this panel edits.
namespace gp_general {
inline constexpr size_t kCursorShape = 2;
inline constexpr size_t kCopiedWord = 68;
inline constexpr size_t kPercentageFactor = 644;
inline constexpr size_t kSkipWarning = 652;
inline constexpr size_t kSizeStep = 656;
inline constexpr size_t kGhostEnabler = gp::kShowBrushGhost;
inline constexpr size_t kQuickClone = 676;
inline constexpr size_t kCursorKind = 690;
inline constexpr size_t kCursorColour = 692;
inline constexpr size_t kSaveOption = 708;
}  // namespace gp_general

struct GeneralPanelRecord {
  std::string brush_file;  // the string preferences "brush_file" ...
  std::string paper_file;
  std::string selection_file;
  std::string portfolio_file;
  int16_t session_days = 0;
  float size_step = 1.0f;
  int16_t percentage = 0;
  bool switch1 = false;
  bool switch2 = false;
  bool switch3 = false;  // show the warning (the record keeps its opposite)
  bool ghost_enabler = false;
  bool brush_ghost = false;
  int16_t unit = 1;
  int16_t cursor_shape = 0;
  int16_t copied_word = 0;
  std::array<bool, 4> quick_clone{};
  int16_t cursor_kind = 1;
  uint32_t cursor_colour = 0;  // 0xRRGGBB
  bool switch8 = false;
};

void load_general_panel_record(GeneralPanelRecord* record);
// Writes the record back to the general preferences record and the string
// preferences, hands the scratch volume to the tile store and stores the
// general preferences.
void apply_general_panel_record(const GeneralPanelRecord* record);
int16_t run_general_preferences_panel(GeneralPanelRecord* record);

// The percentage shown for a stored factor, and the factor stored for one.
int16_t percentage_of_factor(int32_t factor);
int32_t factor_of_percentage(int16_t percentage);

// Writes the eight ids of cursor kind `kind` into entries 0 and 2..8 of the
// brush-cursor id table; entry 1 keeps 213.
void apply_cursor_type(int16_t kind);
// apply_cursor_type with the kind of the general preferences record.
void apply_current_cursor_type();
// The ids a kind writes, for entries 0, 2, 3, ... 8.
std::array<int32_t, 8> cursor_kind_ids(int16_t kind);

}  // namespace bw::views
