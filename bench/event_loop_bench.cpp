// The event loop's costs: dispatching one injected event (bound: 50 us),
// start-up to the loop and back with the shipped resources (bound: 1 s
// wall), and the processor share of an idle loop on the real clock (bound:
// 1 %: the loop sleeps 30 ticks between idle passes instead of polling).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/shell/EventLoop.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_DispatchInjectedEvent(benchmark::State& state) {
  wire_application();
  LoopState loop;
  bw::platform::EventRecord key;
  key.what = bw::platform::kKeyDownEvent;
  key.message = 'a';
  for (auto _ : state) {
    bw::platform::PostEvent(key);
    bw::platform::EventRecord event;
    bw::platform::wait_next_event(bw::platform::kEveryEvent, 0, nullptr, &event);
    benchmark::DoNotOptimize(get_main_dispatcher().Dispatch(event, &loop));
  }
}
BENCHMARK(BM_DispatchInjectedEvent);

void BM_StartupAndTeardown(benchmark::State& state) {
  for (auto _ : state) {
    InitToolbox();
    benchmark::DoNotOptimize(StartApplication());
    end_application(true);
  }
}
BENCHMARK(BM_StartupAndTeardown)->Unit(benchmark::kMillisecond);

// Ten seconds of an idle loop on the real clock, in a started application
// (its palettes and windows shown); the counter is the process's processor
// time as a share of the wall time, in percent. The loop never runs over a
// torn-down application: its palettes outlive the teardown, but not the
// menus their pop-ups show.
void BM_IdleLoopProcessorShare(benchmark::State& state) {
  static double until;
  for (auto _ : state) {
    InitToolbox();
    StartApplication();
    loop_globals().quit_flag = false;
    until = bw::platform::MonotonicSeconds() + 10.0;
    set_loop_idle_hook([](LoopState*) {
      if (bw::platform::MonotonicSeconds() >= until) loop_globals().quit_flag = true;
    });
    const double cpu0 = process_cpu_seconds();
    const double wall0 = bw::platform::MonotonicSeconds();
    RunEventLoop(true);
    state.counters["cpu_percent"] =
        100.0 * (process_cpu_seconds() - cpu0) / (bw::platform::MonotonicSeconds() - wall0);
    set_loop_idle_hook(nullptr);
    end_application(true);
  }
}
BENCHMARK(BM_IdleLoopProcessorShare)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
