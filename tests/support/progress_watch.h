// The application services' progress as a test sees it: the shell's cancel
// query answered by the test, on the virtual clock, which every cancel check
// moves past the dialog's delay so that the level's fraction is kept from
// its first update on (current_progress().last_fraction). `cancel` decides
// each check; `checks` counts them and `deepest` is the deepest level one
// saw.
//
// For test programs that link the application services; one at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "app/services/Progress.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/clock.h"
#include "platform/os/seams.h"

namespace bwtest {

class ProgressWatch {
 public:
  ProgressWatch() {
    current() = this;
    bw::platform::SetVirtualTickCount(ticks_);
    bw::seams::install(ServicesShellServices{&Check});
  }
  ~ProgressWatch() {
    bw::seams::install(ServicesShellServices{});
    bw::platform::ClearVirtualTickCount();
    current() = nullptr;
  }
  ProgressWatch(const ProgressWatch&) = delete;
  ProgressWatch& operator=(const ProgressWatch&) = delete;

  std::function<bool()> cancel;
  int checks = 0;
  int16_t deepest = 0;

 private:
  static ProgressWatch*& current() {
    static ProgressWatch* watch = nullptr;
    return watch;
  }
  static bool Check() {
    ProgressWatch* w = current();
    if (w == nullptr) return false;
    ++w->checks;
    if (progress_depth() > w->deepest) w->deepest = progress_depth();
    w->ticks_ += kProgressDialogDelayTicks + 1;
    bw::platform::SetVirtualTickCount(w->ticks_);
    return w->cancel && w->cancel();
  }
  uint32_t ticks_ = 1000;
};

}  // namespace bwtest
