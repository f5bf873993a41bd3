#include "app/services/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "platform/display/progress_window.h"
#include "platform/os/clock.h"

namespace {

namespace pf = bw::platform;

// The dialog's bar (item 3) in dialog coordinates: room for the 201-pixel
// scale with the marker's 5-pixel lead and its half width on either side.
constexpr ProgressRect kProgressBarItem{
    int16_t(pf::kProgressBarRect.top), int16_t(pf::kProgressBarRect.left),
    int16_t(pf::kProgressBarRect.bottom), int16_t(pf::kProgressBarRect.right)};
// A terminal that does not say its width.
constexpr int kDefaultTerminalColumns = 80;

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
  std::FILE* terminal = nullptr;
  // The line on the terminal: how many columns it covers (0: none shown),
  // its percentage and when it was written.
  size_t line_columns = 0;
  int line_percent = -1;
  uint32_t line_tick = 0;
};

ProgressService& progress_service() {
  static ProgressService service;
  return service;
}

int16_t marker_x(const ProgressState& s) {
  return int16_t(s.bar.left + int32_t(std::trunc(s.last_fraction * kProgressBarScale)) + 5);
}

// The text of the line, cut to the terminal's width less one column (so
// that no terminal wraps it), on a whole UTF-8 character.
std::string line_text(const ProgressService& p, int percent) {
  std::string text = p.current.message + " " + std::to_string(percent) + "%";
  int columns = kDefaultTerminalColumns;
  winsize size{};
  if (::ioctl(::fileno(p.terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
    columns = size.ws_col;
  size_t cut = 0, shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((uint8_t(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (shown == size_t(columns - 1)) break;
    ++shown;
    cut = i + 1;
    while (cut < text.size() && (uint8_t(text[cut]) & 0xC0) == 0x80) ++cut;
  }
  text.resize(cut);
  return text;
}

size_t text_columns(const std::string& text) {
  size_t n = 0;
  for (const char c : text)
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  return n;
}

void write_line(ProgressService& p, bool force) {
  if (p.terminal == nullptr || p.depth == 0 || p.current.dialog != ProgressDialogState::kShown)
    return;
  const int percent = int(std::trunc(p.current.last_fraction * 100.0f));
  const uint32_t now = TickCount();
  if (percent == p.line_percent && p.line_columns > 0) return;
  if (!force && p.line_columns > 0 && percent < 100 && now - p.line_tick < kProgressCursorTicks)
    return;
  const std::string text = line_text(p, percent);
  const size_t columns = text_columns(text);
  // A shorter line covers what the longer one left.
  const std::string pad(p.line_columns > columns ? p.line_columns - columns : 0, ' ');
  std::fprintf(p.terminal, "\r%s%s", text.c_str(), pad.c_str());
  if (!pad.empty()) std::fprintf(p.terminal, "\r%s", text.c_str());
  std::fflush(p.terminal);
  p.line_columns = columns;
  p.line_percent = percent;
  p.line_tick = now;
}

void clear_line(ProgressService& p) {
  if (p.terminal == nullptr || p.line_columns == 0) return;
  std::fprintf(p.terminal, "\r%s\r", std::string(p.line_columns, ' ').c_str());
  std::fflush(p.terminal);
  p.line_columns = 0;
  p.line_percent = -1;
}

void draw_progress(ProgressService& p) {
  if (p.depth == 0) return;
  p.current.marker_position = marker_x(p.current);
  ++p.draws;
  pf::move_progress_marker(p.current.marker_position);
}

void create_progress_dialog(ProgressService& p) {
  if (p.depth == 0) return;
  p.current.dialog = ProgressDialogState::kShown;
  p.current.bar = kProgressBarItem;
  pf::show_progress_window(p.current.message, marker_x(p.current));
  // The line of the level below gives way to this level's.
  clear_line(p);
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
    write_line(p, false);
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
  write_line(p, false);
  return false;
}

bool update_progress_fixed(uint16_t fraction, bool allow_cancel) {
  return update_progress(float((fraction + 0.5) / 65535.0), allow_cancel);
}

bool update_progress_clamped(int32_t fraction, bool allow_cancel) {
  return update_progress_fixed(uint16_t(std::clamp<int32_t>(fraction, 0, 65535)), allow_cancel);
}

void end_progress() {
  ProgressService& p = progress_service();
  if (p.begins.empty()) return;
  const bool saved_level = p.begins.back();
  p.begins.pop_back();
  if (!saved_level || p.depth == 0) return;
  const bool shown = p.current.dialog == ProgressDialogState::kShown;
  if (shown && !p.suppressed) update_progress(1.0f, true);
  p.current.dialog = ProgressDialogState::kNone;
  pop_progress_state(p);
  if (!shown) return;
  // The level below shows its own dialog again, where it left it.
  if (p.depth > 0 && p.current.dialog == ProgressDialogState::kShown) {
    pf::show_progress_window(p.current.message, p.current.marker_position);
    clear_line(p);
    write_line(p, true);
  } else {
    pf::hide_progress_window();
    clear_line(p);
  }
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

void set_progress_terminal(std::FILE* stream) {
  ProgressService& p = progress_service();
  clear_line(p);
  p.terminal = stream != nullptr && ::isatty(::fileno(stream)) ? stream : nullptr;
}

void reset_progress_for_tests() {
  pf::hide_progress_window();
  progress_service() = ProgressService{};
}
