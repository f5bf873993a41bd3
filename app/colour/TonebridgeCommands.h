// The two Tonebridge commands: "MenuOther|Tonebridge" applies a formula to
// the current picture (the current layer, reading the canvas as the second
// picture, or the canvas alone), "MenuOther|Tonebridge_Movie" to every
// frame of the current frame stack. Both run the dialog first.
//
// An apply that is cancelled or fails part way is rolled back through its
// undo entry, so the picture is never left half changed.
//
// The frame stacks (movies) are not in this build: their owner fills
// TonebridgeMovieFrames from its install function; until it does the movie
// command logs that it is not available.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/colour/TonebridgeEvaluator.h"

class canvas;
class picture;

inline constexpr int16_t kTonebridgeUndoKind = 131;
inline constexpr int16_t kTonebridgeCloneFrameAlert = 265;

// The rectangles of the paint target of `document` as the commands use
// them; false without a colour plane to work on.
struct TonebridgeTarget {
  picture* target = nullptr;  // the layer, or the canvas itself
  bool is_layer = false;
  TonebridgeRect source;
  TonebridgeRect second;
  bool has_second = false;
};
bool tonebridge_find_target(canvas* document, TonebridgeTarget* out);

enum class TonebridgeApplyResult { kApplied, kNothing, kFailed, kCancelled };
// Runs the program over the current picture's paint target under one undo
// entry; marks the document changed and redraws it when it was applied.
TonebridgeApplyResult tonebridge_apply_to_current(const TonebridgeProgram& program);

// Compiles the (terminated) formula, reporting errors; on success pushes it
// into the history and empties it. The program, or ok false.
TonebridgeProgram tonebridge_compile_for_apply(TonebridgeFormula* formula);

void tonebridge_command();
void tonebridge_movie_command();

// What the movie command needs of the frame stack of the current document
// and of its clone source.
struct TonebridgeMovieFrames {
  int32_t (*frame_count)() = nullptr;
  int32_t (*current_frame)() = nullptr;
  // Stores the frame shown into the stack; false when it could not.
  bool (*commit_frame)() = nullptr;
  // Shows frame i in the document (its picture becomes the canvas).
  bool (*load_frame)(int32_t i) = nullptr;
  void (*show_frame_number)(int32_t i) = nullptr;
  // The clone source when it is another open frame stack in use: its frame
  // count, current frame, whether it is to start at the current frame (the
  // request is cleared by asking), and its frame i as a picture.
  bool (*has_clone_source)() = nullptr;
  int32_t (*clone_frame_count)() = nullptr;
  int32_t (*clone_current_frame)() = nullptr;
  bool (*take_clone_start_request)() = nullptr;
  picture* (*load_clone_frame)(int32_t i) = nullptr;
  // 1 random grain position per frame, 2 a fixed step, else none; the step.
  int16_t (*grain_mode)() = nullptr;
  void (*grain_step)(int16_t* h, int16_t* v) = nullptr;
};
void set_tonebridge_movie_frames(const TonebridgeMovieFrames& frames);
void reset_tonebridge_commands_for_tests();

// The menu entry points "run_tonebridge_dialog" and "apply_tonebridge_to_movie".
void register_tonebridge_commands();
