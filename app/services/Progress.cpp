#include "app/services/Progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "platform/clock.h"

namespace {

// The dialog's bar (item 3) in dialog coordinates: room for the 201-pixel
// scale with the marker's 5-pixel lead and its half width on either side.
constexpr ProgressRect kProgressBarItem{52, 16, 64, 232};

struct ProgressService {
  ProgressState current;
  ProgressState saved[kProgressMaxDepth + 1];  // slots 1..15
  int16_t depth = 0;
  // One entry per begin not yet ended: whether it saved a level.
  std::vector<bool> begins;
  bool suppressed = false;
  bool cancel_checking = true;
  uint32_t draws = 0;
  uint32_t cancels = 0;
  uint32_t begun = 0;
  std::FILE* text_stream = nullptr;
  uint32_t last_line_tick = 0;
  int last_line_percent = -1;
};

ProgressService& progress_service() {
  static ProgressService service;
  return service;
}

int16_t marker_x(const ProgressState& s) {
  return int16_t(s.bar.left + int32_t(std::trunc(s.last_fraction * kProgressBarScale)) + 5);
}

void write_progress_line(ProgressService& p) {
  if (p.text_stream == nullptr) return;
  const int percent = int(std::trunc(p.current.last_fraction * 100.0f));
  const uint32_t now = TickCount();
  if (percent == p.last_line_percent) return;
  if (p.last_line_percent >= 0 && percent < 100 && now - p.last_line_tick < 30) return;
  p.last_line_percent = percent;
  p.last_line_tick = now;
  std::fprintf(p.text_stream, "progress: %d%%\n", percent);
  std::fflush(p.text_stream);
}

void draw_progress(ProgressService& p) {
  if (p.depth == 0) return;
  p.current.marker_position = marker_x(p.current);
  ++p.draws;
  write_progress_line(p);
}

void create_progress_dialog(ProgressService& p) {
  if (p.depth == 0) return;
  p.current.dialog = ProgressDialogState::kShown;
  p.current.bar = kProgressBarItem;
  p.last_line_percent = -1;
}

void pop_progress_state(ProgressService& p) {
  p.current = p.saved[p.depth];
  p.saved[p.depth] = ProgressState{};
  --p.depth;
}

}  // namespace

void begin_progress(const std::string& message) {
  begin_progress_ex(message, true);
}

void begin_progress(const TVXStringUTF8& message) {
  begin_progress_ex(message.ToStdString(), true);
}

void begin_progress(const char* message) {
  begin_progress_ex(message != nullptr ? message : "", true);
}

void begin_progress_ex(const std::string& message, bool delayed) {
  ProgressService& p = progress_service();
  ++p.begun;
  if (p.suppressed || p.depth >= kProgressMaxDepth) {
    // Nothing is saved, so nothing changes: the operation reports into the
    // level that is showing, and its end pops nothing.
    p.begins.push_back(false);
    return;
  }
  p.begins.push_back(true);
  ++p.depth;
  p.saved[p.depth] = p.current;
  clear_user_cancelled();
  ProgressState& s = p.current;
  s = ProgressState{};
  s.message = message.substr(0, std::min<size_t>(message.size(), 255));
  s.delayed = delayed;
  s.start_tick = s.last_cursor_tick = TickCount();
  s.cursor_frame = 0;
  SetCursorById(kProgressFirstCursor, true, nullptr);
  if (delayed) {
    s.dialog = ProgressDialogState::kPending;
  } else {
    create_progress_dialog(p);
    draw_progress(p);
  }
}

bool update_progress(float fraction, bool allow_cancel) {
  ProgressService& p = progress_service();
  if (p.suppressed) return false;
  if (allow_cancel && p.cancel_checking && user_cancelled()) {
    ++p.cancels;
    return true;
  }
  if (!(fraction >= 0.0f)) fraction = 0.0f;  // NaN too
  if (fraction > 1.0f) fraction = 1.0f;
  ProgressState& s = p.current;
  if (p.depth == 0 || s.dialog == ProgressDialogState::kNone) return false;
  const uint32_t now = TickCount();
  if (now - s.last_cursor_tick > kProgressCursorTicks) {
    s.last_cursor_tick = now;
    s.cursor_frame = int16_t((s.cursor_frame + 1) % 8);
    SetCursorById(kProgressFirstCursor + s.cursor_frame, true, nullptr);
  }
  if (s.dialog == ProgressDialogState::kPending) {
    if (now - s.start_tick > kProgressDialogDelayTicks && fraction < kProgressDialogLateFraction)
      create_progress_dialog(p);
    else
      return false;
  }
  if (fraction > s.last_fraction) {
    s.last_fraction = fraction;
    if (marker_x(s) != s.marker_position) draw_progress(p);
  }
  return false;
}

bool update_progress_fixed(uint16_t fraction, bool allow_cancel) {
  return update_progress(float((fraction + 0.5) / 65535.0), allow_cancel);
}

void end_progress() {
  ProgressService& p = progress_service();
  if (p.begins.empty()) return;
  const bool saved_level = p.begins.back();
  p.begins.pop_back();
  if (!saved_level || p.depth == 0) return;
  if (p.current.dialog == ProgressDialogState::kShown && !p.suppressed) {
    update_progress(1.0f, true);
  }
  p.current.dialog = ProgressDialogState::kNone;
  pop_progress_state(p);
}

void set_progress_suppressed(bool suppressed) {
  progress_service().suppressed = suppressed;
}

bool progress_suppressed() {
  return progress_service().suppressed;
}

void set_progress_cancel_checking(bool on) {
  progress_service().cancel_checking = on;
}

const ProgressState& current_progress() {
  return progress_service().current;
}

int16_t progress_depth() {
  return progress_service().depth;
}

uint32_t progress_draw_count() {
  return progress_service().draws;
}

uint32_t progress_cancel_count() {
  return progress_service().cancels;
}

uint32_t progress_begin_count() {
  return progress_service().begun;
}

void set_progress_text_stream(std::FILE* stream) {
  progress_service().text_stream = stream;
}

void reset_progress_for_tests() {
  progress_service() = ProgressService{};
}
