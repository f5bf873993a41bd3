// Change signals: a lower area announces that something it owns has changed
// (a rectangle of a picture, the layer list, the current tool's settings) and
// any number of areas that use it listen.
//
// The emitting area declares the signal beside the state it announces, as an
// inline variable with its name:
//
//   inline bw::signals::Signal<canvas*, const QDRect&> picture_rect_changed{
//       "picture_rect_changed"};
//   ...
//   picture_rect_changed(c, rect);
//
// A listener connects from its own area's wiring.cpp:
//
//   picture_rect_changed.connect(&invalidate_views_of);
//
// Unlike a seam (platform/os/seams.h) a signal answers nothing and has no owner:
// with no listener, emitting does nothing, and that is the whole behaviour,
// not a provider missing. So the emitter never depends on who listens, and a
// call that needs an answer is never a signal.
//
// Listeners are called in the order they connected; connecting one twice
// changes nothing. A listener may connect or disconnect listeners while the
// signal is emitted: the emission calls those connected when it began, minus
// those disconnected since. reset_signals_for_tests() disconnects every
// listener of every signal that has had one.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bw::signals {

// Remembers a signal that has listeners, so that the reset between tests can
// disconnect them (and the start-up trace can list them).
struct SignalInfo {
  const char* name;
  size_t (*listener_count)(const void* signal);
  void (*disconnect_all)(void* signal);
  void* signal;
};
void note_connected(const SignalInfo& info);
// Every signal that has had a listener since the last reset, in the order of
// their first connection.
const std::vector<SignalInfo>& connected_signals();
void reset_signals_for_tests();

template <class... Args>
class Signal {
 public:
  using Listener = void (*)(Args...);

  explicit constexpr Signal(const char* name) : name_(name) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void connect(Listener listener) {
    if (listener == nullptr || connected(listener)) return;
    listeners_.push_back(listener);
    note_connected({name_, &count_of, &clear, this});
  }
  void disconnect(Listener listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    ++generation_;
  }
  bool connected(Listener listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }
  size_t listener_count() const { return listeners_.size(); }
  const char* name() const { return name_; }

  void operator()(Args... args) const {
    if (listeners_.empty()) return;
    if (listeners_.size() == 1 && emitting_ == 0) {
      // The common case: one listener, nothing to guard against.
      const Listener only = listeners_.front();
      ++emitting_;
      only(args...);
      --emitting_;
      return;
    }
    const std::vector<Listener> snapshot = listeners_;
    const unsigned generation = generation_;
    ++emitting_;
    for (Listener l : snapshot) {
      // Skips a listener disconnected by an earlier one of this emission.
      if (generation_ != generation && !connected(l)) continue;
      l(args...);
    }
    --emitting_;
  }

 private:
  static size_t count_of(const void* s) { return static_cast<const Signal*>(s)->listener_count(); }
  static void clear(void* s) {
    auto* self = static_cast<Signal*>(s);
    self->listeners_.clear();
    ++self->generation_;
  }

  const char* name_;
  std::vector<Listener> listeners_;
  unsigned generation_ = 0;
  mutable unsigned emitting_ = 0;
};

}  // namespace bw::signals
