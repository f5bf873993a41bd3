// The schedule of a button's click-and-hold timer on the tick clock: the
// first firing after the hold time, then one every interval (none after the
// first when the interval is 0). The platform peer owns the real timer and
// only asks this schedule what is due, so every peer repeats the same way.
#pragma once

#include <cstdint>

namespace Quarn::Brushwerk::Framework {

class HoldSchedule {
 public:
  // Milliseconds to sixtieths of a second, rounded to the nearest tick; a
  // repeat interval never rounds down to 0 ticks, which would fire forever
  // within one tick.
  static uint32_t MillisecondsToTicks(int32_t ms);

  void Start(uint32_t now, int32_t holdMs, int32_t intervalMs);
  void Stop() { running_ = false; }
  bool IsRunning() const { return running_; }
  // True when a firing is due at `now`; it then counts as fired, and the
  // schedule moves to the next one (or stops after a single firing).
  bool TakeDue(uint32_t now);
  // Ticks from `now` to the next firing (0 when due or stopped).
  uint32_t TicksUntilNext(uint32_t now) const {
    return running_ && static_cast<int32_t>(next_ - now) > 0 ? next_ - now : 0;
  }

 private:
  bool running_ = false;
  bool repeats_ = false;
  uint32_t next_ = 0;
  uint32_t interval_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework
