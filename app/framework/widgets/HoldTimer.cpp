#include "app/framework/widgets/HoldTimer.h"

namespace Quarn::Brushwerk::Framework {

uint32_t HoldSchedule::MillisecondsToTicks(int32_t ms) {
  if (ms <= 0) return 0;
  return static_cast<uint32_t>((static_cast<int64_t>(ms) * 60 + 500) / 1000);
}

void HoldSchedule::Start(uint32_t now, int32_t holdMs, int32_t intervalMs) {
  running_ = true;
  next_ = now + MillisecondsToTicks(holdMs);
  repeats_ = intervalMs > 0;
  interval_ = repeats_ ? MillisecondsToTicks(intervalMs) : 0;
  if (repeats_ && interval_ == 0) interval_ = 1;
}

bool HoldSchedule::TakeDue(uint32_t now) {
  // Tick counts wrap; the signed difference orders them across the wrap.
  if (!running_ || static_cast<int32_t>(now - next_) < 0) return false;
  if (repeats_)
    next_ += interval_;
  else
    running_ = false;
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
