// A small animation mechanism for window types: a value moved linearly from
// one end to the other over a duration, on a repeating 41 ms event-loop
// timer of the main loop. Each tick hands the value reached to a step member
// of the owner; once the duration has passed the end value goes to a finish
// member instead, and the timer stops. Either member may be null.
//
// Flags: bit 0 sends the steps through the call dispatcher, bit 1 sends the
// end through it and makes a duration that is not positive finish at once,
// without a timer. Starting again abandons a running animation without its
// finish. A timer that cannot be installed finishes at once.
//
// Time is the system's microsecond clock divided by 1000 (milliseconds), so
// the virtual clock of tests drives it. No allocation after construction:
// a tick reads and writes only the fields below. Main thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "app/framework/mac/Timer.h"

namespace Quarn::Brushwerk::Framework {

class ICallDispatcherCallback {
 public:
  virtual ~ICallDispatcherCallback() = default;
  virtual bool Step() = 0;
  virtual bool Finish() = 0;
};

class BaseCallDispatcher {
 public:
  virtual ~BaseCallDispatcher() = default;
  // Without a callback false; else the callback's Finish or Step.
  virtual bool Dispatch(ICallDispatcherCallback* callback, bool finish) {
    if (callback == nullptr) return false;
    return finish ? callback->Finish() : callback->Step();
  }
};

template <typename T, typename V>
class AnimationTimerImplement {
 public:
  using StepMember = bool (T::*)(V);
  using FinishMember = void (T::*)(V);

  static constexpr uint32_t kStepThroughDispatcher = 1u << 0;
  static constexpr uint32_t kFinishThroughDispatcher = 1u << 1;

  class AnimatedData : public ICallDispatcherCallback {
   public:
    // False once the duration has passed: the end follows through Finish
    // and that tick is not applied as a step.
    bool Step() override {
      const double elapsed = Mac::GetMilliseconds() - startTime;
      const auto t = static_cast<float>(elapsed / (static_cast<double>(duration) * 1000.0));
      if (t >= 1.0f) return false;
      if (stepMember == nullptr || target == nullptr) return true;
      const V value = from + (to - from) * t;
      return (target->*stepMember)(value);
    }
    bool Finish() override {
      if (finishMember == nullptr || target == nullptr) return false;
      (target->*finishMember)(to);
      return false;
    }

    uint32_t flags = 0;
    StepMember stepMember = nullptr;
    FinishMember finishMember = nullptr;
    V from{};
    V to{};
    double startTime = 0;
    float duration = 0;
    T* target = nullptr;
  };

  AnimationTimerImplement(uint32_t flags, StepMember step, FinishMember finish) {
    data_.flags = flags;
    data_.stepMember = step;
    data_.finishMember = finish;
  }
  virtual ~AnimationTimerImplement() { Stop(); }
  AnimationTimerImplement(const AnimationTimerImplement&) = delete;
  AnimationTimerImplement& operator=(const AnimationTimerImplement&) = delete;

  // The object the members are called on: the timer itself when it is a
  // T, which in practice it is not, so only an owner-bound timer animates
  // anything.
  virtual T* GetTarget() {
    if constexpr (std::is_polymorphic_v<T>)
      return dynamic_cast<T*>(this);
    else
      return nullptr;
  }

  void Start(V from, V to, float seconds) {
    Stop();
    data_.from = from;
    data_.to = to;
    data_.target = GetTarget();
    data_.startTime = Mac::GetMilliseconds();
    data_.duration = seconds;
    if (seconds > 0 || (data_.flags & kFinishThroughDispatcher) == 0) {
      if (!Mac::StartEventLoopTimer(&timer_, intervalMs_, this, &OnTick)) data_.Finish();
      return;
    }
    data_.Finish();
  }

  void Stop() { Mac::StopEventLoopTimer(&timer_); }
  bool IsRunning() const { return timer_ != 0; }
  const AnimatedData& Data() const { return data_; }

  static constexpr int32_t kIntervalMs = 41;

 private:
  static void OnTick(void* user) {
    auto* self = static_cast<AnimationTimerImplement*>(user);
    AnimatedData& data = self->data_;
    const bool more = (data.flags & kStepThroughDispatcher) != 0
                          ? self->dispatcher_.Dispatch(&data, false)
                          : data.Step();
    if (more) return;
    self->Stop();
    if ((data.flags & kFinishThroughDispatcher) != 0)
      self->dispatcher_.Dispatch(&data, true);
    else
      data.Finish();
  }

  int32_t intervalMs_ = kIntervalMs;
  Mac::EventLoopTimerRef timer_ = 0;
  BaseCallDispatcher dispatcher_;
  AnimatedData data_;

 public:
  // Tests and benchmarks: one tick as the event loop would run it.
  void TickForTests() { OnTick(this); }
};

template <typename T, typename V>
class AnimationTimer : public AnimationTimerImplement<T, V> {
 public:
  using Base = AnimationTimerImplement<T, V>;
  AnimationTimer(uint32_t flags, typename Base::StepMember step, typename Base::FinishMember finish,
                 T* owner)
      : Base(flags, step, finish), owner_(owner) {}
  ~AnimationTimer() override { Base::Stop(); }
  T* GetTarget() override { return owner_; }

 private:
  T* owner_;
};

}  // namespace Quarn::Brushwerk::Framework
