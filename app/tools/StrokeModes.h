// The stroke modes: record-next-stroke (the next brush stroke is captured
// into the point list as it paints) and playback mode (a click replays the
// captured stroke), their three menu commands and four script records, and
// auto-playback, which replays the captured stroke at random places.
//
// Script records (header only, flags 0x2, unless stated):
//   68 "stroke_record"         record-next-stroke on, playback mode off
//   69 "stroke_playback"       playback mode on
//   70 "stroke_stop_playback"  playback mode off
//   72 "auto_playback %d"      a 4-byte payload: the number of strokes
// The text name of type 69 is also the click-playback record's (type 71,
// StrokeScriptRecords.h), which comes first in the command table: a line
// of the name alone is the playback mode's, one with a position the click
// playback's.
//
// A script's auto-playback count is held to kAutoPlaybackLimit and a run
// stops when the user cancels.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/scriptcore/ScriptCommands.h"
#include "platform/os/seams.h"

namespace Quarn::Brushwerk::Tools {

inline constexpr int16_t kCommandRecordStroke = 267;
inline constexpr int16_t kCommandPlaybackStroke = 574;
inline constexpr int16_t kCommandAutoPlayback = 26;
// The command whose controls show the playback mode.
inline constexpr int16_t kCommandPlaybackModeControls = 85;
// The most strokes a script's auto-playback replays.
inline constexpr int32_t kAutoPlaybackLimit = 10000;
inline constexpr int16_t kCursorBusy = 4;

struct StrokeModeState {
  bool record_next_stroke = false;
  bool playback_mode = false;
};
StrokeModeState& stroke_mode_state();
bool record_next_stroke_on();
void set_record_next_stroke(bool on);
bool playback_mode_on();

// --- Menu commands ---
// "MenuBrushPalette|Record_Stroke": record-next-stroke on, playback off.
void record_stroke_command();
// "MenuBrushPalette|Playback_Stroke": toggles playback mode.
void toggle_playback_stroke_command();
// "MenuBrushPalette|Auto_Playback".
void start_auto_playback();

struct StrokeModeMenuCommand {
  const char* key;
  int16_t id;
  void (*run)();
};
const std::vector<StrokeModeMenuCommand>& stroke_mode_menu_commands();
// Runs the command of a key of stroke_mode_menu_commands(); false for
// another key.
bool run_stroke_mode_menu_command(const std::string& key);

// --- Records ---
bool is_stroke_mode_record(int16_t type);
std::vector<uint8_t> encode_stroke_mode_record(int16_t type, int32_t count = 0);
// The declarations of "stroke_record", "stroke_playback" (the name alone),
// "stroke_stop_playback" and "auto_playback <count>" (a decimal 32-bit
// whole number, not shown in the script editor): read and printed from
// their fields.
std::span<const bw::scriptcore::ScriptCommandDecl> stroke_mode_field_commands();
// False for a malformed record.
bool play_stroke_mode_record(const uint8_t* bytes, size_t size);

// --- Auto-playback ---
// What the playback loop asks between strokes of an interactive series.
// The auto-painting, which sits above the tools, hands its behaviour in
// (set_auto_playback_behavior); this base answers as a process without
// one: no strokes.
class AutoPlaybackBehavior {
 public:
  virtual ~AutoPlaybackBehavior() = default;
  // True while an auto-painting run plays: each stroke is shaped first
  // (PrepareRandomStroke) and paced after (PaceStroke).
  virtual bool Playing() const { return false; }
  // How many random strokes the series paints (ceil, at least one); 0 or
  // less paints none (nothing to paint from).
  virtual float RandomStrokeCount() { return 0.0f; }
  // Writes the next stroke's points into the captured point list.
  virtual void PrepareRandomStroke() {}
  // Waits between strokes; false when the user stopped the series.
  virtual bool PaceStroke() { return true; }
  virtual bool ShouldStop() { return false; }
  // Whether the series paints smart strokes (planned from the clone source
  // by the behaviour) instead of random ones.
  virtual bool SmartStrokesOn() { return false; }
  // Plans and paints the series' smart strokes; answers how many.
  virtual int32_t PaintSmartStrokes() { return 0; }
};
// Null gives the base back.
void set_auto_playback_behavior(AutoPlaybackBehavior* behavior);
AutoPlaybackBehavior& auto_playback_behavior();

// Replays the captured stroke at random places of the picture, under one
// undo entry (kind 72): `count` times from a script (held to
// kAutoPlaybackLimit); interactively as the behaviour says (its smart
// strokes when SmartStrokesOn, else random ones), a series
// ending early when a stroke could not be played, the behaviour stops it
// or the user cancels. A series with no strokes to paint leaves no undo
// step and no record. Answers the strokes painted, which are also
// recorded.
int32_t RunAutoPlayback(bool from_script, int32_t count);

void reset_stroke_modes_for_tests();

}  // namespace Quarn::Brushwerk::Tools
