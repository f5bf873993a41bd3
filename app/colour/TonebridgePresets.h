// Tonebridge's memory of formulas: the history of the last eight formulas
// applied (recalled with Tab in the dialog) and presets saved by name as
// resources of type 'QZCM' in the settings resource file.
//
// A preset's data is little-endian: a signed 16-bit token count N, then N
// records of 46 bytes: 8 link bytes (written 0, ignored when read), the
// selected flag, the palette index, the code (16-bit), the value (16-bit)
// and the display name as a length byte and up to 31 bytes of the system
// encoding. In memory names are UTF-8.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/colour/TonebridgeCompiler.h"

inline constexpr uint32_t kTonebridgePresetType = 0x515A434Du;  // 'QZCM'
inline constexpr size_t kTonebridgeTokenBytes = 46;
inline constexpr int kTonebridgeHistorySize = 8;

// Appends an end token unless the formula already ends with one.
void tonebridge_terminate_formula(TonebridgeFormula* formula);
void tonebridge_clear_formula(TonebridgeFormula* formula);
void tonebridge_clear_selection(TonebridgeFormula* formula);

// --- History ---
// Copies the formula (selections cleared) into the ring; nothing for an
// empty formula.
void tonebridge_history_push(const TonebridgeFormula& formula);
// The dialog opens: recall starts at the newest entry.
void tonebridge_reset_history_cursor();
// Exchanges the formula with the entry at the cursor (so nothing is lost),
// then moves the cursor one entry older, from the oldest back to the
// newest. The recalled formula loses a trailing end token.
void tonebridge_history_recall(TonebridgeFormula* formula);
int tonebridge_history_count();
// Entry `age` (0 newest) as stored.
const TonebridgeFormula& tonebridge_history_entry(int age);
void reset_tonebridge_history_for_tests();

// --- Presets ---
std::vector<uint8_t> encode_tonebridge_preset(const TonebridgeFormula& formula);
// False for data whose size is not 2 + 46 x its count (nothing is
// appended then). Tokens come back unselected.
bool decode_tonebridge_preset(const uint8_t* data, size_t size, TonebridgeFormula* out);

// Under `name` in the settings file. An existing preset of that name asks
// caution alert 188 first: answer 2 keeps it and saves nothing. False when
// nothing was saved.
bool tonebridge_save_preset(const TonebridgeFormula& formula, const std::string& name);
// The preset names of the settings file, sorted, as displayed.
std::vector<std::string> tonebridge_preset_names();
// Pushes the current formula into the history and replaces it by the
// preset's tokens; false (and nothing changed) when there is no such preset
// or its data is damaged.
bool tonebridge_load_preset(const std::string& name, TonebridgeFormula* formula);

// Dialog 187 (the name, item 3) and dialog 189 (the list of presets, item
// 4); alert 217 when dialog 189 cannot be shown.
bool tonebridge_save_preset_dialog(const TonebridgeFormula& formula);
bool tonebridge_load_preset_dialog(TonebridgeFormula* formula);

inline constexpr int16_t kTonebridgeReplacePresetAlert = 188;
inline constexpr int16_t kTonebridgeNoLoadDialogAlert = 217;
inline constexpr int16_t kTonebridgeSaveDialog = 187;
inline constexpr int16_t kTonebridgeLoadDialog = 189;
