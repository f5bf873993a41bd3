#include "app/framework/mac/Timer.h"

#include "platform/os/clock.h"

namespace Quarn::Brushwerk::Framework {

Timer::Timer(ITimerClient* client, int32_t interval_ms)
    : impl_(new Mac::Timer(client, interval_ms)) {}

Timer::~Timer() {
  delete impl_;
}

namespace Mac {

Timer::Timer(ITimerClient* client, int32_t interval_ms) : ITimerImpl(client) {
  Install(interval_ms);
}

Timer::~Timer() {
  if (timer_ != 0) bw::platform::RemoveEventLoopTimer(timer_);
}

void Timer::Install(int32_t interval_ms) {
  // Single precision, as the interval has always been converted.
  const double seconds = double(float(interval_ms) / 1000.0F);
  timer_ = bw::platform::InstallEventLoopTimer(seconds, seconds, &TimerProc, this);
}

void TimerProc(void* timer) {
  auto* self = static_cast<Timer*>(timer);
  if (self != nullptr && self->client() != nullptr) self->client()->OnTimer();
}

bool StartEventLoopTimer(EventLoopTimerRef* timer, double interval_ms, void* data,
                         EventLoopTimerProc proc) {
  if (timer == nullptr || proc == nullptr) return false;
  // A timer the variable already holds would otherwise tick on unreachable.
  StopEventLoopTimer(timer);
  const double seconds = interval_ms / 1000.0;
  *timer = bw::platform::InstallEventLoopTimer(seconds, seconds, proc, data);
  return *timer != 0;
}

int32_t StopEventLoopTimer(EventLoopTimerRef* timer) {
  if (timer == nullptr || *timer == 0) return 0;
  bw::platform::RemoveEventLoopTimer(*timer);
  *timer = 0;
  return 0;
}

double GetMilliseconds() {
  return double(bw::platform::Microseconds()) / 1000.0;
}

}  // namespace Mac

}  // namespace Quarn::Brushwerk::Framework
