#include "app/movies/FramePlayback.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/databinding/PendingUpdates.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/formats/MovieCloneSource.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/menus/CommandConditions.h"
#include "app/movies/FrameWindow.h"
#include "app/services/Alerts.h"
#include "app/services/LegacyDialog.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace movies {
namespace frame_playback_detail {

namespace pf = bw::platform;

struct CloneCoupling {
  int16_t offset = 0;
  bool recompute = false;
  int16_t source_frame = 0;  // when it was chosen
};

struct PlaybackState {
  int32_t rate = kStartRate;
  bool playing = false;
  CloneCoupling coupling;
  std::function<void(int32_t, uint32_t)> observer;
};

PlaybackState& playback_state() {
  static PlaybackState s;
  return s;
}

// The clone-source movie the coupling moves: a canvas with a frame stack
// other than the movie that changes frames.
canvas* coupled_source(const FrameStack* destination) {
  if (!movie_clone_source()) return nullptr;
  auto* source = dynamic_cast<canvas*>(static_cast<picture*>(picture_globals().clone_source));
  if (source == nullptr || source->frame_stack == nullptr) return nullptr;
  if (destination != nullptr && source == destination->document) return nullptr;
  if (source == get_current_picture()) return nullptr;
  return source;
}

// Switches the current movie to n with the coupling around it.
bool switch_with_coupling(FrameStack* fs, int32_t n, bool clear) {
  couple_clone_source_before(fs);
  const Status switched = frame_stack_switch_frame(fs, n, clear);
  if (!switched.ok()) {
    report_failure(switched);
    return false;
  }
  couple_clone_source_after(fs->current_frame);
  update_frame_labels();
  return true;
}

bool is_command_period(const pf::EventRecord& e) {
  return e.what == pf::kKeyDownEvent && (e.modifiers & pf::kModifierCommand) != 0 &&
         (e.message & 0xFF) == '.';
}

constexpr uint16_t kMouseAndKeys =
    uint16_t((1u << pf::kMouseDownEvent) | (1u << pf::kMouseUpEvent) | (1u << pf::kKeyDownEvent) |
             (1u << pf::kKeyUpEvent) | (1u << pf::kAutoKeyEvent));

// Waits on the tick count without taking events out of the queue.
void wait_until_tick(uint32_t target) {
  for (uint32_t now = TickCount(); int32_t(target - now) > 0; now = TickCount()) {
    pf::EventRecord none;
    pf::wait_next_event(0, target - now, nullptr, &none);
  }
}

enum class StopRequest { kNone, kRestore, kKeepFrame };

// A click on the Stop button ends Play when it is released there; with the
// option key held at the click the frame shown stays.
StopRequest stop_requested() {
  if (pf::find_posted_event(&is_command_period)) {
    pf::FlushEvents(kMouseAndKeys);
    return StopRequest::kRestore;
  }
  pf::EventRecord down;
  while (pf::take_posted_event(uint16_t(1u << pf::kMouseDownEvent), nullptr, &down)) {
    LegacyDialog* dialog = frame_window_dialog();
    if (dialog == nullptr || dialog->window == nullptr) continue;
    int32_t h = down.h, v = down.v;
    pf::GlobalToLocal(dialog->window, &h, &v);
    if (frame_window_item_at(int16_t(h), int16_t(v)) != kItemStop) continue;
    pf::EventRecord up;
    bool inside = true;
    if (pf::take_posted_event(uint16_t(1u << pf::kMouseUpEvent), nullptr, &up)) {
      int32_t uh = up.h, uv = up.v;
      pf::GlobalToLocal(dialog->window, &uh, &uv);
      inside = frame_window_item_at(int16_t(uh), int16_t(uv)) == kItemStop;
    }
    pf::FlushEvents(kMouseAndKeys);
    if (!inside) continue;
    return (down.modifiers & pf::kModifierOption) != 0 ? StopRequest::kKeepFrame
                                                       : StopRequest::kRestore;
  }
  return StopRequest::kNone;
}

}  // namespace frame_playback_detail

using frame_playback_detail::playback_state;

int32_t& playback_rate() {
  return playback_state().rate;
}

bool movie_playing() {
  return playback_state().playing;
}

uint32_t play_frame_tick(int32_t g, int32_t frames_per_second) {
  const int32_t f = std::max(frames_per_second, 1);
  return uint32_t((int64_t(g) * 60 + f / 2) / f);
}

void set_movie_clone_source() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->frame_stack == nullptr) return;
  picture_globals().clone_source = document;
  set_pending_update_flags(kPendingUpdateCloneSource);
  inval_impasto(document);
  clone_source_changed();
  ::set_movie_clone_source(true);
  auto& c = playback_state().coupling;
  c.offset = 0;
  c.recompute = true;
  c.source_frame = int16_t(document->frame_stack->current_frame);
}

void couple_clone_source_before(const FrameStack* destination) {
  auto& c = playback_state().coupling;
  if (destination == nullptr || !c.recompute ||
      frame_playback_detail::coupled_source(destination) == nullptr)
    return;
  c.offset = int16_t(c.source_frame - destination->current_frame);
  c.recompute = false;
}

bool couple_clone_source_after(int32_t destination_frame, bool alert) {
  canvas* source = frame_playback_detail::coupled_source(current_frame_stack());
  if (source == nullptr) return true;
  const int32_t t = playback_state().coupling.offset + destination_frame;
  FrameStack* fs = source->frame_stack;
  if (t < 0 || t >= fs->header.frame_count) {
    if (alert) show_alert(kAlertNoSourceFrame);
    return false;
  }
  if (t == fs->current_frame) return true;
  const Status moved = frame_stack_switch_frame(fs, t, false);
  if (!moved.ok()) report_failure(moved);
  return true;
}

void frame_stack_reload_current() {
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || fs->document == nullptr) return;
  bool& composite = frame_stack_composite_on_write();
  const bool was = composite;
  composite = false;
  const Status committed = commit_frame_stack_frame(fs);
  composite = was;
  if (!committed.ok()) {
    report_failure(committed);
    return;
  }
  frame_stack_go_to_frame(fs, fs->current_frame, false);
  update_frame_labels();
}

bool frame_stack_next_frame(bool clear) {
  FrameStack* fs = current_frame_stack();
  bool switched = false;
  if (fs != nullptr && fs->current_frame <= fs->header.frame_count &&
      fs->current_frame + 1 <= kMostFrames)
    switched = frame_playback_detail::switch_with_coupling(fs, fs->current_frame + 1, clear);
  Quarn::Brushwerk::Menus::update_menus();
  return switched;
}

void previous_frame() {
  FrameStack* fs = current_frame_stack();
  if (fs != nullptr && fs->current_frame > 0)
    frame_playback_detail::switch_with_coupling(fs, fs->current_frame - 1, false);
  Quarn::Brushwerk::Menus::update_menus();
}

void first_frame() {
  if (FrameStack* fs = current_frame_stack())
    frame_playback_detail::switch_with_coupling(fs, 0, false);
  Quarn::Brushwerk::Menus::update_menus();
}

void last_frame() {
  FrameStack* fs = current_frame_stack();
  if (fs != nullptr && fs->header.frame_count > 0)
    frame_playback_detail::switch_with_coupling(fs, fs->header.frame_count - 1, false);
  Quarn::Brushwerk::Menus::update_menus();
}

bool go_to_frame(int32_t n) {
  FrameStack* fs = current_frame_stack();
  bool switched = false;
  if (fs != nullptr && n >= 0 && n < fs->header.frame_count)
    switched = frame_playback_detail::switch_with_coupling(fs, n, false);
  Quarn::Brushwerk::Menus::update_menus();
  return switched;
}

namespace frame_playback_detail {

struct GoToFrame {
  int32_t count = 0;
};

// OK with a number outside the movie beeps and keeps the dialog open.
bool go_to_filter(void* data, pf::ModalDialog& dialog, const pf::EventRecord& event,
                  int16_t* item) {
  const auto* g = static_cast<const GoToFrame*>(data);
  const bool confirm_key = event.what == pf::kKeyDownEvent &&
                           ((event.message & 0xFF) == 13 || (event.message & 0xFF) == 3);
  if (!confirm_key) return false;
  const pf::DialogItem* field = dialog.Find(3);
  char* end = nullptr;
  const long n = field != nullptr ? std::strtol(field->text.c_str(), &end, 10) : 0;
  const bool valid =
      field != nullptr && end != field->text.c_str() && *end == '\0' && n >= 1 && n <= g->count;
  if (valid) {
    *item = 1;
    return true;
  }
  Beep(1);
  *item = 0;
  return true;
}

}  // namespace frame_playback_detail

void go_to_frame_dialog() {
  namespace pf = bw::platform;
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr) return;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(kGoToFrameDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return;
  }
  frame_playback_detail::GoToFrame data{fs->header.frame_count};
  if (pf::DialogItem* field = dialog.Find(3)) {
    field->text = std::to_string(fs->current_frame + 1);
    field->select_text = true;
  }
  dialog.focus = 3;
  dialog.item_hit_data = &data;
  dialog.filter = &frame_playback_detail::go_to_filter;
  // A click on OK with a number outside the movie is refused the same way:
  // the run goes on after a beep.
  for (;;) {
    const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
    if (result == pf::ModalDialogResult::kUnavailable) {
      show_alert(kAlertDialogNotLoaded);
      return;
    }
    if (result != pf::ModalDialogResult::kConfirmed) return;
    const pf::DialogItem* field = dialog.Find(3);
    char* end = nullptr;
    const long n = field != nullptr ? std::strtol(field->text.c_str(), &end, 10) : 0;
    if (field != nullptr && end != field->text.c_str() && *end == '\0' && n >= 1 &&
        n <= fs->header.frame_count) {
      go_to_frame(int32_t(n - 1));
      return;
    }
    Beep(1);
    dialog.positioned = true;
  }
}

void play_movie() {
  namespace d = frame_playback_detail;
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || fs->document == nullptr || playback_state().playing) return;
  if (const Status committed = commit_frame_stack_frame(fs); !committed.ok()) {
    report_failure(committed);
    return;
  }
  // A movie without frames has nothing to show.
  if (fs->header.frame_count < 1) return;
  const int32_t remembered = fs->current_frame;
  const bool tracing = tracing_paper_shown();
  if (tracing) set_tracing_paper_shown(false);
  Quarn::Brushwerk::Menus::disable_menus(true);
  playback_state().playing = true;
  set_frame_window_playing(true);
  const int32_t f = (playback_rate() + 0x8000) >> 16;
  d::StopRequest stop = d::StopRequest::kNone;
  int32_t shown = remembered;
  while (stop == d::StopRequest::kNone) {
    const uint32_t start = TickCount();
    bool any_read = false;
    for (int32_t g = 0; g < fs->header.frame_count && stop == d::StopRequest::kNone; ++g) {
      // A frame that cannot be read is passed over: the others still play.
      if (!frame_stack_read_frame(fs, g, fs->document)) {
        stop = d::stop_requested();
        continue;
      }
      any_read = true;
      shown = g;
      fs->current_frame = g;
      fs->title.current_frame = g;
      update_frame_counter();
      d::wait_until_tick(start + play_frame_tick(g, f));
      inval_picture_view(fs->document);
      if (playback_state().observer) playback_state().observer(g, TickCount() - start);
      stop = d::stop_requested();
    }
    // A movie none of whose frames can be read has nothing to play.
    if (!any_read && stop == d::StopRequest::kNone) stop = d::StopRequest::kRestore;
  }
  playback_state().playing = false;
  set_frame_window_playing(false);
  if (tracing) set_tracing_paper_shown(true);
  const int32_t back = stop == d::StopRequest::kKeepFrame ? shown : remembered;
  // The document holds frame `shown` as stored: the switch writes nothing.
  fs->current_frame = shown;
  fs->title.current_frame = shown;
  if (const Status s = frame_stack_switch_frame(fs, back, false); !s.ok()) report_failure(s);
  update_frame_labels();
  Quarn::Brushwerk::Menus::disable_menus(false);
  Quarn::Brushwerk::Menus::update_menus();
}

void set_play_observer(std::function<void(int32_t, uint32_t)> observer) {
  playback_state().observer = std::move(observer);
}

void reset_frame_playback_for_tests() {
  playback_state() = frame_playback_detail::PlaybackState{};
}

}  // namespace movies
