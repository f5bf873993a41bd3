// The one progress service of long operations: begin with a message, update
// with the fraction done (which also answers whether the user asked to
// cancel), end. Levels nest: each begin saves the level below and each end
// gives it back, so an inner operation shows its own progress and hands the
// outer one its dialog, message, timing and marker again.
//
// The busy cursor (colour cursors 300-307) turns at most every 6 ticks. The
// progress dialog waits: it appears at the first update more than 90 ticks
// (1.5 s) after the begin whose fraction is still below 0.75, so short or
// nearly finished operations show only the cursor. The dialog's bar is 201
// pixels; the marker moves only forwards, from bar left + 5 to bar left +
// 206, and is drawn only when it moves by a pixel. The dialog is a panel
// of the desktop (platform/display/progress_window.h), drawn from inside
// the operation and shown on the display at once. While a dialog is shown a
// terminal, when one is set, shows the same as one line rewritten in place
// ("Saving file 42%", carriage return first), cleared when the level ends.
//
// While progress is suppressed (start-up, batch readers) begin, update and
// end change nothing. Every begin is paired with its own end, whatever
// happens between them: a begin that could not save a level (more than 15
// deep) or came while suppressed is matched by an end that pops nothing, and
// an end whose begin saved a level pops it even when suppression was turned
// on in between. Main thread only.
#pragma once

#include "foundation/TVXStringUTF8.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int16_t kProgressDialogId = 99;
inline constexpr int16_t kProgressMaxDepth = 15;
inline constexpr uint32_t kProgressDialogDelayTicks = 90;
inline constexpr float kProgressDialogLateFraction = 0.75f;
inline constexpr uint32_t kProgressCursorTicks = 6;
inline constexpr int32_t kProgressFirstCursor = 300;
inline constexpr int32_t kProgressBarScale = 201;

enum class ProgressDialogState : uint8_t { kNone, kPending, kShown };

struct ProgressRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// One level of progress.
struct ProgressState {
  ProgressDialogState dialog = ProgressDialogState::kNone;
  float last_fraction = 0.0f;
  int16_t marker_position = 0;
  ProgressRect bar{};  // item 3 of the dialog
  bool delayed = true;
  uint32_t start_tick = 0;
  uint32_t last_cursor_tick = 0;
  int16_t cursor_frame = 0;
  std::string message;  // at most 255 bytes
};

// The message is cut to 255 bytes.
void begin_progress(const std::string& message);
void begin_progress(const TVXStringUTF8& message);
void begin_progress(const char* message);
// delayed false shows the dialog at once.
void begin_progress_ex(const std::string& message, bool delayed);
// True when the user asked to cancel (then nothing is drawn).
bool update_progress(float fraction, bool allow_cancel = true);
// fraction / 65535, rounded to the nearest.
bool update_progress_fixed(uint16_t fraction, bool allow_cancel = true);
// The row loops' form: `fraction` in 1/65536 of the work, held to 0..65535
// (a loop's own count may pass the end, or start below it) and passed to
// update_progress_fixed. True when the user cancelled and cancelling was
// allowed.
bool update_progress_clamped(int32_t fraction, bool allow_cancel = true);
void end_progress();

void set_progress_suppressed(bool suppressed);
bool progress_suppressed();
// Off: updates never check for a cancel request.
void set_progress_cancel_checking(bool on);

// The level in use and how many levels are saved below it.
const ProgressState& current_progress();
int16_t progress_depth();
// How often the marker was drawn (tests, benchmark).
uint32_t progress_draw_count();
// How many updates so far answered that the user cancelled: an operation
// that fails tells a cancel from a failure by this count changing.
uint32_t progress_cancel_count();
// How many operations began (suppressed ones too).
uint32_t progress_begin_count();

// The terminal the progress line goes to: `stream` when it is a terminal
// (isatty), else none, and none for null. The line is rewritten at most
// every 6 ticks, and only when its percentage changed.
void set_progress_terminal(std::FILE* stream);

// One level of progress for the length of a scope: begun with the message,
// ended however the scope is left.
class ProgressScope {
 public:
  explicit ProgressScope(const std::string& message, bool delayed = true) {
    begin_progress_ex(message, delayed);
  }
  ~ProgressScope() { end_progress(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  // The fraction done; true when the user asked to cancel.
  bool update(float fraction, bool allow_cancel = true) {
    return update_progress(fraction, allow_cancel);
  }
  // `done` of `total` (nothing is done of a total of 0 or less).
  bool update(int64_t done, int64_t total, bool allow_cancel = true) {
    return update_progress(total > 0 ? float(double(done) / double(total)) : 0.0f, allow_cancel);
  }
};

// Tests: back to idle.
void reset_progress_for_tests();
