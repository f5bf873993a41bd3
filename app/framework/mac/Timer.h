// The user-interface framework's clock: a Timer calls one client at a fixed
// interval for as long as the Timer object lives. Its platform side is a
// repeating event-loop timer, so every tick runs on the main thread between
// events (and inside the toolbox's nested loops), never inside another
// tick. The first tick comes one interval after construction; none comes
// after destruction. The client must outlive its timer.
//
// The free helpers serve the window layer's animation timers: a repeating
// event-loop timer held in a variable, and the time in milliseconds.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Framework {

class ITimerClient {
 public:
  virtual ~ITimerClient() = default;
  virtual void OnTimer() = 0;
};

// The platform's half of a Timer.
class ITimerImpl {
 public:
  explicit ITimerImpl(ITimerClient* client) : client_(client) {}
  ITimerImpl(const ITimerImpl&) = delete;
  ITimerImpl& operator=(const ITimerImpl&) = delete;
  // Not virtual in the model: the Timer owns a Mac::Timer and deletes it
  // as one.
  ~ITimerImpl() = default;

  ITimerClient* client() const { return client_; }

 private:
  ITimerClient* client_;
};

namespace Mac {
class Timer;
}

// Runs from construction to destruction; it cannot be paused or re-timed.
class Timer {
 public:
  Timer(ITimerClient* client, int32_t interval_ms);
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

 private:
  Mac::Timer* impl_;
};

namespace Mac {

using bw::platform::EventLoopTimerProc;
using bw::platform::EventLoopTimerRef;

class Timer : public ITimerImpl {
 public:
  Timer(ITimerClient* client, int32_t interval_ms);
  virtual ~Timer();

  EventLoopTimerRef timer_ref() const { return timer_; }

 private:
  void Install(int32_t interval_ms);

  EventLoopTimerRef timer_ = 0;
};

// The event-loop procedure of every Mac::Timer: one tick of its client.
void TimerProc(void* timer);

// Installs a repeating timer (first delay and interval both `interval_ms`)
// into *timer; true when one was stored. A timer the variable already
// holds is removed first, so none is left ticking unreachable.
bool StartEventLoopTimer(EventLoopTimerRef* timer, double interval_ms, void* data,
                         EventLoopTimerProc proc);
// Removes the variable's timer and empties it; 0 (and nothing done) when it
// holds none.
int32_t StopEventLoopTimer(EventLoopTimerRef* timer);
// The monotonic clock in milliseconds (virtual in tests).
double GetMilliseconds();

// Bracket modal stretches and passes over objects that ticks also reach.
// Ticks never run inside another user-interface call here, so there is
// nothing to hold off.
inline void TimerModalStateChanged(bool /*modal*/) {}
inline void BeginTimerSection() {}
inline void EndTimerSection() {}

}  // namespace Mac

}  // namespace Quarn::Brushwerk::Framework
