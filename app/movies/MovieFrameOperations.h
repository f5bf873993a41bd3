// The whole-movie painting commands of the Movie menu: Apply Script To
// Movie plays a script on every frame in turn, Apply Stroke To Movie
// spreads the captured stroke over the frames so that it advances through
// the movie, and Set Grain Position (dialog 172) says how the paper grain
// moves from frame to frame while they do so.
//
// Both painting commands visit frames 0 to count - 1 through the frame
// stack's switch (so every frame is committed before the next is read), the
// clone-source movie following each, the progress dialog open; they start
// with the paper's grain origin and its live position at 0 and move both
// after every frame painted: grain mode 0 keeps them, 1 takes a random
// offset within the grain for each frame, 2 adds the two steps. A frame
// that fails to paint or to commit, or a cancel, ends the pass; the frames
// already done stay painted. Afterwards the movie shows the frame that was
// current before.
//
// The grain settings (mode 0, vertical step 0, horizontal step 3 at start)
// live while the program runs. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/services/Status.h"

namespace movies {

inline constexpr int16_t kGrainPositionDialog = 172;
inline constexpr int16_t kMessageApplyingToMovie = 309;

enum class GrainMotion : int16_t { kStays = 0, kRandom = 1, kSteps = 2 };
struct GrainSettings {
  GrainMotion mode = GrainMotion::kStays;
  int16_t vertical_step = 0;
  int16_t horizontal_step = 3;
};
GrainSettings& grain_settings();

// Dialog 172: radios 3-5 the modes, fields 6 (horizontal step) and 7
// (vertical step) with their labels (8-12) shown for mode 2 only. OK stores
// the mode and the steps (a step that is no whole number from -32768 to
// 32767 beeps and keeps the dialog open); false when cancelled or the
// dialog cannot be loaded (alert 217).
bool set_grain_position_dialog();

// What a pass over every frame does beside painting: a script's pass makes
// the whole picture the selection before each frame when a selection was
// active at its start, and ends when the clone-source movie has no frame
// for the frame reached (alert 265 then comes back as its answer).
struct EveryFrameRules {
  bool reselect_whole_picture = false;
  bool stop_without_source_frame = false;
};

// The pass over every frame of the current movie: `paint` paints frame i
// (already read into the document) and answers false to end the pass
// (`why` then says why, when it can). Stops at a failed commit or a cancel.
Status paint_every_frame(int16_t progress_message,
                         const std::function<bool(int32_t frame, Status* why)>& paint,
                         EveryFrameRules rules = {});

// Apply Script To Movie with the script's records (a record stream's bytes,
// as an imported text script gives them): the script played on every frame
// with the recording of frames into a movie off; the menus stay disabled
// while it runs.
Status apply_script_to_movie(const std::vector<uint8_t>& script);
// The menu command: a text script chosen with the open dialog, imported and
// applied; kVXErrUserCancelled when nothing was chosen.
Status choose_and_apply_script_to_movie();

// Which captured points frame i of `frames` paints of a stroke of `points`:
// a window of 2m + l points (m = 0.25 P / (0.25 + 1.75 N), l = (P - m) / N
// - m) that steps on by m + l each frame, so that the windows of
// neighbouring frames overlap by about m points and the last ends at P.
struct StrokeWindow {
  int32_t first = 0, end = 0;  // points first .. end - 1
};
StrokeWindow stroke_window(int32_t points, int32_t frames, int32_t frame);

// Apply Stroke To Movie: needs a captured stroke and no capture in
// progress (kVXErrParameter otherwise).
Status apply_stroke_to_movie();

void reset_movie_frame_operations_for_tests();

}  // namespace movies
